"""Drives the real editor as a person would and reads its widgets back
through AT-SPI (dogtail), with the pixel helpers the scenarios share.

Every wait polls a condition with a time-out; a failure names what was
awaited and the windows that were open then. After each step a scenario
calls `settled`, which also fails at once on a window that the step did
not expect, so a box left open ends the scenario instead of freezing it.
"""

import ctypes
import ctypes.util
import fractions
import os
import signal
import subprocess
import sys
import time

from dogtail.config import config

# No session settings to check on a private bus, no log files, no delays
# between actions, and a dogtail search that retries gives up after 5 s.
config.checkForA11y = False
config.logDebugToFile = False
config.logDebugToStdOut = False
config.actionDelay = 0
config.defaultDelay = 0
config.typingDelay = 0
config.searchBackoffDuration = 0.25
config.searchCutoffCount = 20

from dogtail import tree  # noqa: E402  (after the configuration above)
import pyatspi  # noqa: E402

# dogtail sends uncaught exceptions to its own log, which is off: give them
# back to Python so that a broken scenario shows its traceback.
sys.excepthook = sys.__excepthook__

# A condition the editor must reach. Generous, since the sanitizer build is
# several times slower; a passing run never waits this long.
WAIT = float(os.environ.get("BRIVANE_E2E_WAIT", "60"))
POLL = 0.05

# Roles of the windows the editor can open: its frames, its dialogs and
# boxes, the file chooser.
WINDOW_ROLES = {"frame", "dialog", "alert", "file chooser", "window"}


class Failure(Exception):
    pass


def log(message):
    print(message, flush=True)


def poll(what, condition, timeout=WAIT, describe=None):
    """Calls condition() until it gives a true value and returns that value.
    An AT-SPI error while widgets come and go counts as not yet."""
    end = time.monotonic() + timeout
    while True:
        try:
            result = condition()
        except Failure:
            raise
        except Exception:  # noqa: BLE001  (defunct objects, D-Bus time-outs)
            result = None
        if result:
            return result
        if time.monotonic() > end:
            extra = describe() if describe else ""
            raise Failure("timed out after %g s waiting for %s%s" % (timeout, what, extra))
        time.sleep(POLL)


def states(node):
    return node.getState()


def is_showing(node):
    return states(node).contains(pyatspi.STATE_SHOWING)


def is_sensitive(node):
    return states(node).contains(pyatspi.STATE_SENSITIVE)


def is_checked(node):
    return states(node).contains(pyatspi.STATE_CHECKED)


def descendant(node, role, name=None, showing=True):
    """The first descendant with that role (and name), or None."""
    def matches(n):
        return (n.roleName == role and (name is None or n.name == name)
                and (not showing or is_showing(n)))
    return pyatspi.utils.findDescendant(node, matches)


def descendants(node, role, showing=True):
    return pyatspi.utils.findAllDescendants(
        node, lambda n: n.roleName == role and (not showing or is_showing(n)))


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


# --- X11: closing a window as its close button does -------------------------

class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessage),
                ("pad", ctypes.c_long * 24)]


_xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XInternAtom.restype = ctypes.c_ulong
_xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(_Event)]
_xlib.XFlush.argtypes = [ctypes.c_void_p]
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xlib.XDefaultRootWindow.restype = ctypes.c_ulong
_xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_xlib.XPending.argtypes = [ctypes.c_void_p]
_xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]


def send_delete_window(window_id):
    """WM_DELETE_WINDOW, what the window manager sends for the close button."""
    display = _xlib.XOpenDisplay(None)
    if not display:
        raise Failure("cannot open the X display")
    try:
        event = _Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window_id
        event.xclient.message_type = _xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = _xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        _xlib.XSendEvent(display, window_id, 0, 0, ctypes.byref(event))
        _xlib.XFlush(display)
    finally:
        _xlib.XCloseDisplay(display)


def ping_answered(window_id, timeout=WAIT):
    """Returns once the window's program has handled everything sent to it
    so far. GTK answers a _NET_WM_PING from its main loop, but reads it
    together with the input before it: the second ping is read on the
    loop's next turn, after the work that input started."""
    display = _xlib.XOpenDisplay(None)
    if not display:
        raise Failure("cannot open the X display")
    try:
        protocols = _xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        ping = _xlib.XInternAtom(display, b"_NET_WM_PING", 0)
        # The answer goes to the root window, to whoever listens for its children.
        _xlib.XSelectInput(display, _xlib.XDefaultRootWindow(display), 1 << 19)
        end = time.monotonic() + timeout
        for token in (os.getpid() * 2, os.getpid() * 2 + 1):
            event = _Event()
            event.xclient.type = 33  # ClientMessage
            event.xclient.window = window_id
            event.xclient.message_type = protocols
            event.xclient.format = 32
            event.xclient.data[0] = ping
            event.xclient.data[1] = token  # the time stamp field, sent back unchanged
            event.xclient.data[2] = window_id
            _xlib.XSendEvent(display, window_id, 0, 0, ctypes.byref(event))
            _xlib.XFlush(display)
            answer = _Event()
            while True:
                if _xlib.XPending(display):
                    _xlib.XNextEvent(display, ctypes.byref(answer))
                    if (answer.type == 33 and answer.xclient.message_type == protocols
                            and answer.xclient.data[0] == ping
                            and answer.xclient.data[1] == token):
                        break
                    continue
                if time.monotonic() > end:
                    raise Failure("no answer to _NET_WM_PING within %g s" % timeout)
                time.sleep(0.005)
    finally:
        _xlib.XCloseDisplay(display)


# --- pictures ----------------------------------------------------------------

class Picture:
    """8-bit RGB pixels, rows top first."""

    def __init__(self, width, height, pixels):
        assert len(pixels) == width * height
        self.width, self.height, self.pixels = width, height, list(pixels)

    def __eq__(self, other):
        return isinstance(other, Picture) and self.first_difference(other) is None

    def at(self, x, y):
        return self.pixels[y * self.width + x]

    def map(self, rule):
        return Picture(self.width, self.height, [rule(*p) for p in self.pixels])

    def remap(self, width, height, source):
        """A picture whose pixel (x, y) is this one's at source(x, y)."""
        return Picture(width, height, [self.at(*source(x, y))
                                       for y in range(height) for x in range(width)])

    def raw(self):
        return bytes(c for p in self.pixels for c in p)

    @staticmethod
    def from_raw(width, height, data):
        return Picture(width, height, [tuple(data[i:i + 3]) for i in range(0, len(data), 3)])

    def write(self, path):
        subprocess.run(["convert", "-size", "%dx%d" % (self.width, self.height), "-depth", "8",
                        "rgb:-", path], input=self.raw(), check=True)

    def first_difference(self, other):
        if (self.width, self.height) != (other.width, other.height):
            return "size %dx%d, not %dx%d" % (other.width, other.height, self.width, self.height)
        for i, (mine, theirs) in enumerate(zip(self.pixels, other.pixels)):
            if mine != theirs:
                return "pixel (%d, %d) is %s, not %s" % (i % self.width, i // self.width,
                                                         theirs, mine)
        return None


def image_size(path):
    out = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                         check=True, text=True).stdout
    width, height = out.split()
    return int(width), int(height)


def read_picture(path):
    width, height = image_size(path)
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout
    return Picture.from_raw(width, height, data)


def clamp(value):
    return 0 if value < 0 else 255 if value > 255 else value


def round_half_even(value):
    """value is exact (a Fraction or a float); ties go to the even integer."""
    return round(fractions.Fraction(value))


def grab_screen(x, y, width, height):
    """The display's pixels in that rectangle (screen coordinates)."""
    data = subprocess.run(["import", "-window", "root", "-crop",
                           "%dx%d+%d+%d" % (width, height, x, y), "+repage", "-depth", "8",
                           "rgb:-"], capture_output=True, check=True).stdout
    if len(data) != width * height * 3:
        return None
    return Picture.from_raw(width, height, data)


def save_screen(path, x, y, width, height):
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                    "+repage", path], check=True)


# --- the editor ----------------------------------------------------------------

class Editor:
    """One run of the binary with a private HOME, found on the AT-SPI bus by
    its process id. Use as a context manager: the process never outlives
    the scenario."""

    def __init__(self, binary, work):
        self.binary = os.path.abspath(binary)
        self.work = work
        self.process = None
        self.app = None
        self.expected = {"Brivane"}

    # Starting and ending.

    def __enter__(self):
        home = os.path.join(self.work, "home")
        settings = os.path.join(home, ".config", "gtk-2.0")
        os.makedirs(settings, exist_ok=True)
        os.makedirs(os.path.join(home, ".local", "share"), exist_ok=True)
        # The chooser opens on the working folder with its location field
        # showing, whatever an earlier run left behind.
        with open(os.path.join(settings, "gtkfilechooser.ini"), "w") as f:
            f.write("[Filechooser Settings]\nLocationMode=filename-entry\nStartupMode=cwd\n")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   GTK_MODULES="gail:atk-bridge", NO_AT_BRIDGE="0")
        self.process = subprocess.Popen([self.binary], cwd=self.work, env=env)
        self.app = poll("the editor on the accessibility bus", self._find_app,
                        describe=self._exit_note)
        self.main_frame()
        return self

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def _find_app(self):
        if self.process.poll() is not None:
            raise Failure("the editor ended with status %d at start" % self.process.returncode)
        for app in tree.root.applications():
            if app.get_process_id() == self.process.pid:
                return app
        return None

    def _exit_note(self):
        return "" if self.process.poll() is None else "; the editor ended"

    def wait_exit(self):
        """Waits for the process to end and gives its exit status."""
        poll("the editor to end", lambda: self.process.poll() is not None,
             describe=self.describe)
        return self.process.returncode

    # Windows.

    def windows(self):
        """(role, title) of every window of the editor on screen."""
        if self.process.poll() is not None:
            raise Failure("the editor ended with status %d" % self.process.returncode)
        found = []
        for child in self.app.children:
            if child is not None and child.roleName in WINDOW_ROLES and is_showing(child):
                found.append((child.roleName, child.name))
        return found

    def describe(self):
        try:
            return "; windows open: %s" % ", ".join("%s %r" % w for w in self.windows())
        except Exception as error:  # noqa: BLE001
            return "; %s" % error

    def wait(self, what, condition, timeout=WAIT, state=None):
        """poll() naming the open windows on failure, and what state() gives."""
        def describe():
            try:
                extra = "; %s" % state() if state else ""
            except Exception as error:  # noqa: BLE001
                extra = "; %s" % error
            return extra + self.describe()
        return poll(what, condition, timeout, describe=describe)

    def settled(self):
        """Fails at once on a window that the scenario does not expect."""
        unexpected = [w for w in self.windows() if w[1] not in self.expected]
        if unexpected:
            raise Failure("unexpected window %s" % ", ".join("%s %r" % w for w in unexpected)
                          + self.describe())

    def window(self, title):
        """Waits for the window with that title and expects it from now on."""
        self.expected.add(title)

        def find():
            for child in self.app.children:
                if child is not None and child.name == title and is_showing(child):
                    return child
            return None
        return self.wait("the window %r" % title, find)

    def shown(self, title):
        """Waits for the window with that title until every gadget in it
        shows. The bridge reports each gadget's state on its own, some time
        after the window is found, so a lookup by place among the showing
        gadgets could otherwise take a neighbour of the one it means."""
        window = self.window(title)
        self.wait("every gadget of %r to show" % title, lambda: all(
            is_showing(n) for n in pyatspi.utils.findAllDescendants(window, lambda n: True)))
        return window

    def window_gone(self, title):
        self.wait("the window %r to close" % title,
                  lambda: all(w[1] != title for w in self.windows()))
        if title != "Brivane":
            self.expected.discard(title)

    def x_window(self, title):
        """The X window id of the editor's window with that title."""
        def find():
            out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                  str(self.process.pid), "--name", "^%s$" % title],
                                 capture_output=True, text=True).stdout.split()
            return int(out[0]) if out else None
        return self.wait("the X window %r" % title, find)

    def close_window(self, title):
        """As the window's close button does."""
        send_delete_window(self.x_window(title))
        self.window_gone(title)

    # The main window.

    def main_frame(self):
        return self.window("Brivane")

    def menu_bar(self):
        return self.wait("the menu bar", lambda: descendant(self.main_frame(), "menu bar"))

    def menu_titles(self):
        return [m for m in self.menu_bar().children if m.roleName == "menu"]

    def menus(self):
        """[(title, [entry, ...]), ...] as the menu bar shows them, a submenu's
        row following the row that holds it."""
        rows = []

        def walk(menu):
            row = (menu.name, [])
            rows.append(row)
            for child in menu.children:
                if child.roleName in ("menu item", "menu"):
                    row[1].append(child.name)
                if child.roleName == "menu":
                    walk(child)
        for title in self.menu_titles():
            walk(title)
        return rows

    def greyed_out(self):
        """The names of the menu entries that cannot be chosen."""
        return sorted(n.name for n in pyatspi.utils.findAllDescendants(
            self.menu_bar(), lambda n: n.roleName in ("menu item", "menu")
            and not is_sensitive(n)))

    def menu_entry(self, path):
        """The menu entry at that path of names, e.g. ("View", "Zoom", "25%")."""
        def find():
            node = self.menu_bar()
            for name in path:
                node = next(c for c in node.children
                            if c.roleName in ("menu", "menu item") and c.name == name)
            return node
        return self.wait("the menu entry %s" % " > ".join(path), find)

    def choose(self, *path):
        entry = self.menu_entry(path)
        if not is_sensitive(entry):
            raise Failure("%s is greyed out" % " > ".join(path))
        entry.doActionNamed("click")

    def gadget_area(self):
        """The main window's area below the menu bar, where the gadgets sit."""
        bar = self.menu_bar()
        return self.wait("the gadget area", lambda: next(
            c for c in bar.parent.children if c.roleName == "panel"))

    def main_gadget(self, role, name):
        return self.wait("%s %r in the main window" % (role, name),
                         lambda: descendant(self.main_frame(), role, name, showing=False))

    def view(self):
        return self.main_gadget("unknown", "Image")

    def view_size(self):
        return extents(self.view())[2:]

    def wait_view_size(self, width, height):
        self.wait("the view at %d x %d" % (width, height),
                  lambda: self.view_size() == (width, height),
                  state=lambda: "it is %d x %d" % self.view_size())

    def zoom_box(self):
        return self.main_gadget("combo box", "Zoom")

    def zoom_text(self):
        return text_of(descendant(self.zoom_box(), "text", showing=False))

    def type_zoom(self, value):
        descendant(self.zoom_box(), "text").queryEditableText().setTextContents(value)

    # Gadgets of any window.

    def gadget(self, window, role, name=None, index=0):
        """The index-th showing gadget of that role (and name) in the window."""
        def find():
            found = [n for n in descendants(self.window(window), role)
                     if name is None or n.name == name]
            return found[index] if len(found) > index else None
        return self.wait("%s %s in %r" % (role, "%r" % name if name else "#%d" % index, window),
                         find)

    def click(self, window, name, role="push button"):
        button = self.gadget(window, role, name)
        button.doActionNamed("click")

    def set_value(self, window, role, index, value):
        """Moves a track bar (role "slider") or sets a spin box ("spin button")."""
        self.gadget(window, role, index=index).queryValue().currentValue = value

    def value(self, window, role, index):
        return self.gadget(window, role, index=index).queryValue().currentValue

    def set_text(self, window, index, value):
        """Replaces the text of the window's index-th text field."""
        def find():
            fields = [n for n in descendants(self.window(window), "text")
                      if "EditableText" in n.get_interfaces()]
            return fields[index] if len(fields) > index else None
        field = self.wait("text field #%d in %r" % (index, window), find)
        field.queryEditableText().setTextContents(value)
        self.wait("text field #%d in %r to read %r" % (index, window, value),
                  lambda: text_of(field) == value)

    # Boxes and the file chooser.

    def box(self, title):
        """Reads the message box with that title, answers it with OK and
        gives its text."""
        box = self.window(title)
        labels = [n.name for n in descendants(box, "label") if n.name]
        self.click(title, "OK")
        self.window_gone(title)
        return "\n".join(labels)

    def choose_file(self, title, path, button):
        """Puts the whole path in the chooser's name field and confirms."""
        self.window(title)
        self.set_text(title, 0, path)
        self.click(title, button)
        self.window_gone(title)

    def open_file(self, path, menu=("File", "Open  Ctrl + O"), title="Please choose an Image"):
        self.choose(*menu)
        self.choose_file(title, path, "Open")

    def save_file(self, path, quality=None):
        """File > Save to path; quality answers the compression prompt."""
        if os.path.exists(path):
            os.remove(path)
        self.choose("File", "Save  Ctrl + S")
        self.choose_file("Save your image", path, "Save")
        if quality is not None:
            self.window("JPG Compression")
            self.set_text("JPG Compression", 0, str(quality))
            self.click("JPG Compression", "OK")
            self.window_gone("JPG Compression")
        # The file appears under its name only once it is complete.
        self.wait("%s to be written" % path, lambda: os.path.exists(path))
        self.settled()

    def quit(self, menu=("File", "Close  Ctrl + Q")):
        """File > Close; the status the process ends with."""
        self.choose(*menu)
        return self.wait_exit()


def scenario(main):
    """Runs main(binary, work) and turns a failure into a message and
    status 1."""
    binary, work = sys.argv[1], sys.argv[2]
    # A hung AT-SPI call must not outlast the wait it stands in.
    pyatspi.setTimeout(int(WAIT * 1000), int(WAIT * 1000))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAIL: stopped from outside"))
    try:
        main(binary, work)
    except Failure as error:
        log("FAIL: %s" % error)
        sys.exit(1)
    log("PASS")
