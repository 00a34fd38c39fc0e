# Shared helpers for driving the real binary with xdotool. Every wait has a
# time-out; a failure prints what it waited for and ends the script.
#
# After every step a script calls settle: it waits until the editor has
# handled all that was sent to it and then looks at the editor's visible
# top-level windows. A window the step did not expect (an error box, a
# question, a menu left open) ends the script at once with its title,
# instead of leaving the next step to wait behind a modal box.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Debian's own interpreter: it starts in a tenth of a second and has ctypes.
python=/usr/bin/python3

# How long any one wait may take before the script fails, in seconds.
# Generous, since the sanitizer build and a busy machine are several times
# slower; a passing run never waits this long.
wait_limit=${BRIVANE_E2E_WAIT:-60}

# wait_for <seconds> <command...>: retries the command until it succeeds.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.05
  done
}

# main_window_id: the editor's visible top-level window titled exactly "Brivane".
main_window_id() {
  xdotool search --all --onlyvisible --pid "$editor_pid" --name '^Brivane$' 2>/dev/null | head -n 1
}

has_main_window() {
  [ -n "$(main_window_id)" ]
}

# off_screen <window>: the window lies wholly outside the screen, as GTK's
# helper window for drags and selections does (1 x 1 at -100,-100, titled
# after the program): it shows nothing and waits for nobody.
off_screen() {
  local x y w h
  read -r x y w h < <(xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
  [ -n "$h" ] && { [ $((x + w)) -le 0 ] || [ $((y + h)) -le 0 ]; }
}

# stray_window <allowed>: prints the title and number of the first visible
# top-level window of the editor that is neither the main window nor one
# whose title matches the regular expression <allowed> (empty: none is);
# fails when there is none. Windows are found by the editor's pid, since
# GTK's small boxes (the overwrite question) have an empty title, and its
# open menus are windows titled after the program.
stray_window() {
  local id title
  for id in $(xdotool search --all --onlyvisible --pid "$editor_pid" 2>/dev/null); do
    # A window that went away since the search is no stray.
    title=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    [ "$title" = Brivane ] && continue
    [ -n "$1" ] && [[ $title =~ $1 ]] && continue
    [ "$title" = brivane ] && off_screen "$id" && continue
    printf '"%s" (window %s)' "$title" "$id"
    return 0
  done
  return 1
}

# no_stray <allowed>: fails, naming it, when a stray window is showing.
no_stray() {
  local stray
  if stray=$(stray_window "$1"); then
    fail "unexpected window $stray"
  fi
}

# wait_until <seconds> <allowed> <command...>: retries the command until it
# succeeds, like wait_for; but while it does not, a stray window (see
# stray_window) or the end of the editor fails the script at once.
wait_until() {
  local seconds=$1 allowed=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    kill -0 "$editor_pid" 2>/dev/null || fail "the editor ended while waiting for: $*"
    no_stray "$allowed"
    [ $SECONDS -lt $end ] || return 1
    sleep 0.05
  done
}

# editor_sync: returns once the editor has handled everything sent to it so
# far. GTK answers a _NET_WM_PING from its main loop, but it reads the ping
# together with the input before it; the second ping is only read on the
# loop's next turn, after the work that input started (and the editor's own
# queued events) is done.
editor_sync() {
  "$python" - "$window" "$wait_limit" <<'EOF' || fail "the editor did not answer within $wait_limit seconds"
import ctypes, os, sys, time
from ctypes import c_char_p, c_int, c_long, c_ulong, c_void_p

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", c_void_p), ("window", c_ulong), ("message_type", c_ulong),
                ("format", c_int), ("l", c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("type", c_int), ("xclient", ClientMessage), ("pad", c_long * 24)]

CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY = 1 << 19
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = c_void_p
x.XOpenDisplay.argtypes = [c_char_p]
x.XInternAtom.restype = c_ulong
x.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]
x.XDefaultRootWindow.restype = c_ulong
x.XDefaultRootWindow.argtypes = [c_void_p]
x.XSelectInput.argtypes = [c_void_p, c_ulong, c_long]
x.XSendEvent.argtypes = [c_void_p, c_ulong, c_int, c_long, ctypes.POINTER(Event)]
x.XFlush.argtypes = [c_void_p]
x.XPending.argtypes = [c_void_p]
x.XNextEvent.argtypes = [c_void_p, ctypes.POINTER(Event)]

window, end = int(sys.argv[1], 0), time.monotonic() + float(sys.argv[2])
display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
ping = x.XInternAtom(display, b"_NET_WM_PING", 0)
# The answer goes to the root window, to whoever listens for its children.
x.XSelectInput(display, x.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY)

def answered(token):
    event = Event()
    while x.XPending(display):
        x.XNextEvent(display, ctypes.byref(event))
        if (event.type == CLIENT_MESSAGE and event.xclient.message_type == protocols
                and event.xclient.l[0] == ping and event.xclient.l[1] == token):
            return True
    return False

for token in (os.getpid() * 2, os.getpid() * 2 + 1):
    event = Event()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = protocols
    event.xclient.format = 32
    event.xclient.l[0] = ping
    event.xclient.l[1] = token  # the time stamp field, sent back unchanged
    event.xclient.l[2] = window
    x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x.XFlush(display)
    while not answered(token):
        if time.monotonic() > end:
            sys.exit("no answer to _NET_WM_PING")
        time.sleep(0.005)
EOF
}

# settle [allowed]: waits until the editor is idle, then fails if a window
# other than the main window and those matching <allowed> is showing.
settle() {
  kill -0 "$editor_pid" 2>/dev/null || fail "the editor has ended"
  editor_sync
  no_stray "${1:-}"
}

# start_editor <binary>: starts it in the work folder with a private HOME
# and waits for its window.
start_editor() {
  export HOME="$work/home"
  export XDG_CONFIG_HOME="$HOME/.config"
  mkdir -p "$HOME/.config/gtk-2.0" "$HOME/.local/share"
  printf '[Filechooser Settings]\nLocationMode=filename-entry\nStartupMode=cwd\n' \
    >"$HOME/.config/gtk-2.0/gtkfilechooser.ini"
  # The chooser starts in the editor's folder: the small work folder lists
  # at once.
  local binary_path
  binary_path=$(realpath "$1")
  (cd "$work" && exec "$binary_path") &
  editor_pid=$!
  wait_until "$wait_limit" '' has_main_window || fail "the main window did not appear"
  window=$(main_window_id)
  settle
}

# wait_exit <seconds>: waits for the editor to end and sets exit_status.
wait_exit() {
  local end=$((SECONDS + $1))
  while kill -0 "$editor_pid" 2>/dev/null; do
    if [ $SECONDS -ge $end ]; then
      kill -9 "$editor_pid" 2>/dev/null
      fail "the editor did not end"
    fi
    sleep 0.05
  done
  wait "$editor_pid"
  exit_status=$?
}

# quit_editor: Control+Q ends the editor with status 0.
quit_editor() {
  main_keys ctrl+q
  wait_exit "$wait_limit"
  [ "$exit_status" -eq 0 ] || fail "Control+Q ended the editor with status $exit_status"
}

# Stops a leftover editor when the script ends.
cleanup_editor() {
  [ -n "${editor_pid:-}" ] && kill -9 "$editor_pid" 2>/dev/null
  rm -rf "$work"
}

# window_named <regex>: the editor's first visible window whose title matches.
window_named() {
  xdotool search --all --onlyvisible --pid "$editor_pid" --name "$1" 2>/dev/null | head -n 1
}

has_window_named() {
  [ -n "$(window_named "$1")" ]
}

no_window_named() {
  [ -z "$(window_named "$1")" ]
}

# wait_window <title> [allowed]: waits for the window titled exactly <title>
# and activates it; any other window but those matching <allowed> fails.
wait_window() {
  wait_until "$wait_limit" "^$1\$${2:+|$2}" has_window_named "^$1\$" || fail "the window \"$1\" did not appear"
  xdotool windowactivate --sync "$(window_named "^$1\$")"
}

# wait_closed <title> [allowed]: waits until the window titled <title> is gone.
wait_closed() {
  wait_until "$wait_limit" "^$1\$${2:+|$2}" no_window_named "^$1\$" || fail "the window \"$1\" did not close"
}

# main_keys <key...>: presses keys in the main window. Any other window
# showing then is a stray: a modal box would keep the main window from
# being activated.
main_keys() {
  no_stray ''
  xdotool windowactivate --sync "$window" key --clearmodifiers "$@"
}

# menu_walk <menu> <item> [submenu item]: chooses an item of the menu bar
# with the keyboard: F10 opens the first menu, Right moves to the <menu>-th
# (from 0), Down walks to the <item>-th (from 1); a submenu item is reached
# with Right, which opens the submenu on its first item, and Down.
menu_walk() {
  local keys=(F10) i
  for ((i = 0; i < $1; i++)); do keys+=(Right); done
  for ((i = 0; i < $2; i++)); do keys+=(Down); done
  if [ $# -ge 3 ]; then
    keys+=(Right)
    for ((i = 1; i < $3; i++)); do keys+=(Down); done
  fi
  main_keys "${keys[@]}" Return
}

# choose_file <dialog title> <path> [allowed]: types the path into the real
# GTK file chooser (location field), confirms it and waits for the chooser
# to close; <allowed> names the windows that may follow it at once.
choose_file() {
  chooser_type "$1" "$2"
  wait_closed "$1" "${3:-}"
}

# chooser_type <dialog title> <path>: types the path into the chooser and
# presses Return. The chooser gives its location field the focus while it
# handles Control+L: once the editor is idle again, the keys that follow
# go there.
chooser_type() {
  wait_window "$1"
  xdotool key --clearmodifiers ctrl+l
  editor_sync
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 -- "$2"
  xdotool key --clearmodifiers Return
}

# open_picture <path>: Control+O and the path typed into the open dialog.
open_picture() {
  main_keys ctrl+o
  choose_file "Please choose an Image" "$1"
  settle
}

# save_picture <name> [answer]: Control+S and the name (in the work folder)
# typed into the save dialog; a .jpg name is asked its compression, and
# gets the keys of <answer> there, then Return.
save_picture() {
  main_keys ctrl+s
  choose_file "Save your image" "$work/$1" '^JPG Compression$'
  if [[ $1 == *.jpg ]]; then
    wait_window "JPG Compression"
    # shellcheck disable=SC2086
    [ -n "${2:-}" ] && xdotool key --clearmodifiers $2
    xdotool key --clearmodifiers Return
    wait_closed "JPG Compression"
  fi
  settle
  [ -s "$work/$1" ] || fail "$1 was not written"
}

# dismiss_box <title>: the message box titled <title> is showing; Return
# closes it.
dismiss_box() {
  wait_window "$1"
  xdotool key --clearmodifiers Return
  wait_closed "$1"
  settle
}

# same_pixels <a> <b>: the two image files hold the same RGB pixels and size.
same_pixels() {
  [ "$(identify -format '%w %h' "$1")" = "$(identify -format '%w %h' "$2")" ] &&
    cmp -s <(convert "$1" -depth 8 rgb:-) <(convert "$2" -depth 8 rgb:-)
}

# random_picture <width> <height> <seed> <file> [mask]: a picture of random
# pixels, each channel ANDed with <mask> (255: any value).
random_picture() {
  "$python" - "$@" <<'EOF' | convert ppm:- -depth 8 "$4"
import random, sys
width, height, seed = (int(a) for a in sys.argv[1:4])
mask = int(sys.argv[5]) if len(sys.argv) > 5 else 255
rng = random.Random(seed)
pixels = bytes(rng.randrange(256) & mask for _ in range(width * height * 3))
sys.stdout.buffer.write(b"P6 %d %d 255\n" % (width, height) + pixels)
EOF
}

# view_extent <colour>: the size (WxH) of the part of the main window that
# shows the colour, as it is on screen now; a screenshot of the window with
# every other colour made black, trimmed to what is left.
view_extent() {
  import -window "$window" png:- 2>/dev/null |
    convert png:- -alpha off -fill black +opaque "$1" -fill white -opaque "$1" \
      -format '%@ %[fx:mean*w*h]' info: 2>/dev/null
}

# view_shows <colour> <W>x<H>: the view shows exactly a W x H area of the
# colour: its bounding box has that size and is full.
view_shows() {
  local extent
  extent=$(view_extent "$1")
  local size=${extent%%+*} count=${extent##* }
  [ "$size" = "$2" ] && [ "$count" = "$((${2%x*} * ${2#*x}))" ]
}

# filter_picture <filter> <amounts> <picture> <result>: the picture with a
# colour filter applied to every pixel: brightness <d> adds d to each
# channel, rgb <r,g,b> one amount per channel, contrast <a> maps c to
# c + (c - 128) f, where f is a/100 in single precision, rounded half to
# even; grey gives each channel (r + g + b) / 3 rounded down, sepia adds
# (50, 25, 0) to that. Channels are clamped to 0..255.
filter_picture() {
  local size
  size=$(identify -format '%wx%h' "$3")
  convert "$3" -depth 8 rgb:- | "$python" -c '
import struct, sys
name, amounts = sys.argv[1], [int(a) for a in sys.argv[2].split(",") if a]
f = struct.unpack("f", struct.pack("f", amounts[0] / 100))[0] if amounts else 0
rules = {
    "brightness": lambda p: [c + amounts[0] for c in p],
    "rgb": lambda p: [c + a for c, a in zip(p, amounts)],
    "contrast": lambda p: [round(c + (c - 128) * f) for c in p],
    "grey": lambda p: [sum(p) // 3] * 3,
    "sepia": lambda p: [sum(p) // 3 + a for a in (50, 25, 0)],
}
rgb = sys.stdin.buffer.read()
out = bytearray()
for at in range(0, len(rgb), 3):
    out += bytes(min(255, max(0, c)) for c in rules[name](list(rgb[at:at + 3])))
sys.stdout.buffer.write(out)
' "$1" "$2" | convert -size "$size" -depth 8 rgb:- "$4"
}
