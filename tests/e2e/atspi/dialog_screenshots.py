"""Every dialog in German and in French, on screen and whole: each is
opened from its menu item (Info from its button) in that language, each
of its buttons, options, check boxes and labels shows its text inside the
window,
and a screenshot of the window with its title bar is taken once it is
drawn. The shots go to screenshots/ beside the binary and, when
BRIVANE_SCREENSHOTS_DIR is set, are copied there (doc/screenshots holds
the ones the README shows):

    BRIVANE_SCREENSHOTS_DIR=$PWD/doc/screenshots scripts/with_display.sh \\
        tests/e2e/atspi/run.sh build/brivane tests/e2e/atspi/dialog_screenshots.py"""

import os
import shutil
import subprocess

import pyatspi

from editor import Editor, Failure, descendants, extents, grab_screen, save_screen, scenario
from screenshots import SCENE, uniform

# Per language: the menu item that switches to it (from the language before),
# the Edit menu's title, and per dialog its item and its window's title.
LANGUAGES = [
    ("de", ("Languages", "German (Deutsch)"), "Bearbeiten", "Sprachen", [
        ("brightness", "Helligleit", "Helligkeit \u00e4ndern"),
        ("contrast", "Kontrast", "Kontrast \u00e4ndern"),
        ("rgb", "RGB Werte", "RGB Werte \u00e4ndern"),
        ("mirror-rotate", "Bild drehen/kippen", "Bild Drehen und Kippen"),
        ("resize", "Bild Skalieren", "Bild Skalieren"),
        ("info", None, "Information"),
    ]),
    ("fr", ("Sprachen", "Franz\u00f6sisch (Fran\u00e7ais)"), "Edition", "Langues", [
        ("brightness", "Clart\u00e9", "Changer la clart\u00e9"),
        ("contrast", "Contraste", "Changer le contraste"),
        ("rgb", "RGB valeurs", "Changer les RGB valeurs"),
        ("mirror-rotate", "Miroiter ou tourner", "Miroiter ou tourner l'image"),
        ("resize", "Dimension", "Dimension"),
        ("info", None, "Information"),
    ]),
]

TEXT_ROLES = ("push button", "check box", "radio button", "label")


def frame_extents(window_id):
    """The window manager's frame around the window: left, right, top, bottom."""
    out = subprocess.run(["xprop", "-id", str(window_id), "_NET_FRAME_EXTENTS"],
                         capture_output=True, text=True).stdout
    if "=" not in out:
        return None
    return tuple(int(v) for v in out.split("=")[1].split(","))


def text_box(node):
    """Where the gadget's text is on screen: the whole text's box, as the
    gadget reads it out; the gadget's own box where it has no text to read."""
    try:
        text = node.queryText()
        return tuple(text.getRangeExtents(0, text.characterCount, pyatspi.DESKTOP_COORDS))
    except NotImplementedError:
        return extents(node)


def inside(inner, outer):
    return (inner[0] >= outer[0] and inner[1] >= outer[1] and
            inner[0] + inner[2] <= outer[0] + outer[2] and
            inner[1] + inner[3] <= outer[1] + outer[3])


def shoot(editor, name, title, out, shots):
    dialog = editor.window(title)
    editor.wait("%r to be placed" % title, lambda: extents(dialog)[2] > 1)

    def texts():
        return [n for role in TEXT_ROLES for n in descendants(dialog, role)
                # The information text reaches past the window's edge by design.
                if not (title == "Information" and role == "label")]
    if title != "Information":
        editor.wait("the buttons and texts of %r" % title, texts)
    gadgets = texts()

    def outside():
        return ["%s %r at %s" % (n.roleName, n.name, text_box(n)) for n in gadgets
                if not inside(text_box(n), extents(dialog))]
    editor.wait("every text of %r inside it" % title, lambda: not outside(),
                state=lambda: "outside %s: %s" % (extents(dialog), "; ".join(outside())))
    window_id = editor.x_window(title)
    frame = editor.wait("the frame of %r" % title, lambda: frame_extents(window_id))
    editor.wait("%r to be drawn" % title, lambda: not uniform(grab_screen(*extents(dialog))))
    editor.settled()
    left, right, top, bottom = frame
    box = extents(dialog)
    shot = (box[0] - left, box[1] - top, box[2] + left + right, box[3] + top + bottom)
    path = os.path.join(out, name)
    save_screen(path, *shot)
    shots.append(name)
    editor.close_window(title)


def main(binary, work):
    out = os.path.join(os.path.dirname(os.path.abspath(binary)), "screenshots")
    os.makedirs(out, exist_ok=True)
    path = os.path.join(work, "landscape.png")
    subprocess.run(["convert"] + SCENE + [path], check=True)
    shots = []

    with Editor(binary, work) as editor:
        editor.open_file(path)
        editor.wait_view_size(640, 420)
        for language, switch, edit, languages_menu, dialogs in LANGUAGES:
            editor.choose(*switch)
            editor.wait("the %s menus" % language,
                        lambda: any(m.name == languages_menu for m in editor.menu_titles()))
            for name, item, title in dialogs:
                if item is None:
                    editor.main_gadget("push button", "Info").doActionNamed("click")
                else:
                    editor.choose(edit, item)
                shoot(editor, "%s-%s.png" % (language, name), title, out, shots)
        status = editor.quit(("Fichier", "Fermer"))
        if status != 0:
            raise Failure("Fichier > Fermer ended the editor with status %d" % status)

    copy_to = os.environ.get("BRIVANE_SCREENSHOTS_DIR")
    if copy_to:
        os.makedirs(copy_to, exist_ok=True)
        for name in shots:
            shutil.copy(os.path.join(out, name), os.path.join(copy_to, name))


if __name__ == "__main__":
    scenario(main)
