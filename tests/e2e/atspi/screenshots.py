"""What the editor shows on screen, and the three screenshots of the
README: the main window with a picture, the brightness dialog after
Preview, and the German Edit menu opened.

The display is checked before each shot: the view shows the opened
picture pixel for pixel, and the preview shows the reduced picture with
exactly the brightness added. The shots go to screenshots/ beside the
binary and, when BRIVANE_SCREENSHOTS_DIR is set, are copied there."""

import os
import shutil
import subprocess

from editor import (Editor, Failure, descendant, extents, grab_screen, read_picture,
                    save_screen, scenario)
from edit_dialogs import brightness

# A landscape: sky, sun, two rows of hills with some texture.
SCENE = [
    "-size", "640x420", "gradient:#2d6fc4-#f6dcae",
    "(", "-size", "640x420", "xc:none", "-fill", "#fff6d0", "-draw", "circle 470,120 470,150",
    "-blur", "0x2", ")", "-composite",
    "(", "-seed", "5", "-size", "640x420", "plasma:fractal", "-colorspace", "gray", "-blur", "0x3",
    "+level-colors", "#3d5a78,#93a9bd", ")",
    "(", "-size", "640x420", "xc:black", "-fill", "white", "-draw",
    "path 'M 0,230 C 90,170 180,200 260,180 S 420,150 500,200 S 600,190 640,205 "
    "L 640,420 L 0,420 Z'", "-blur", "0x2", ")", "-composite",
    "(", "-seed", "3", "-size", "640x420", "plasma:fractal", "-colorspace", "gray",
    "-blur", "0x1.5", "+level-colors", "#24501f,#a3bb58", ")",
    "(", "-size", "640x420", "xc:black", "-fill", "white", "-draw",
    "path 'M 0,290 C 120,230 220,330 340,270 S 520,220 640,280 L 640,420 L 0,420 Z'",
    "-blur", "0x1.5", ")", "-composite", "-depth", "8",
]

# The main window's size for the shot: the whole picture fits in the view.
WINDOW = (660, 520)
BRIGHTNESS = 60


def shown(editor, node):
    """The pixels on screen where the node is."""
    return grab_screen(*extents(node))


def uniform(picture):
    return picture is None or len(set(picture.pixels)) == 1


def main(binary, work):
    out = os.path.join(os.path.dirname(os.path.abspath(binary)), "screenshots")
    os.makedirs(out, exist_ok=True)
    path = os.path.join(work, "landscape.png")
    subprocess.run(["convert"] + SCENE + [path], check=True)
    picture = read_picture(path)
    shots = []

    with Editor(binary, work) as editor:
        # Resized by the window manager, the window lays its gadgets out
        # again: the view grows with it.
        subprocess.run(["xdotool", "windowsize", str(editor.x_window("Brivane")),
                        str(WINDOW[0]), str(WINDOW[1])], check=True)
        editor.wait("the gadget area at the new width",
                    lambda: extents(editor.gadget_area())[2] == WINDOW[0])
        editor.open_file(path)
        editor.wait_view_size(picture.width, picture.height)
        editor.wait("the view to show the picture pixel for pixel",
                    lambda: shown(editor, editor.view()) == picture)
        shots.append(("main-window.png", extents(editor.main_frame())))
        save_screen(os.path.join(out, shots[-1][0]), *shots[-1][1])

        title = "Change the brightness"
        editor.choose("Edit", "Brightness")
        dialog = editor.window(title)
        preview = editor.wait("the preview", lambda: descendant(dialog, "unknown"))
        reduced = editor.wait("the preview to be drawn",
                              lambda: (lambda p: None if uniform(p) else p)(
                                  shown(editor, preview)))
        editor.set_value(title, "slider", 0, BRIGHTNESS)
        editor.wait("the spin box to follow", lambda: editor.value(title, "spin button", 0)
                    == BRIGHTNESS)
        editor.click(title, "Preview")
        brighter = reduced.map(brightness(BRIGHTNESS))
        editor.wait("the preview to show brightness %d" % BRIGHTNESS,
                    lambda: shown(editor, preview) == brighter)
        shots.append(("brightness-preview.png", extents(dialog)))
        save_screen(os.path.join(out, shots[-1][0]), *shots[-1][1])
        editor.click(title, "Cancel")
        editor.window_gone(title)

        editor.choose("Languages", "German (Deutsch)")
        editor.wait("the German menus", lambda: editor.menu_titles()[0].name == "Datei")
        edit_menu = editor.menu_entry(("Bearbeiten",))
        edit_menu.doActionNamed("click")
        items = [n for n in edit_menu.children if n.roleName == "menu item"]

        # A closed menu's items have no place on screen; the open menu's
        # window is painted once its text shows.
        def on_screen(node):
            return extents(node)[0] > -10000
        editor.wait("the Edit menu to open", lambda: all(on_screen(n) for n in items))
        first = extents(items[0])
        last = extents(items[-1])
        menu_box = (first[0], first[1], max(first[2], last[2]), last[1] + last[3] - first[1])
        editor.wait("the menu to be drawn", lambda: not uniform(grab_screen(*menu_box)))
        frame = extents(editor.main_frame())
        right = max(frame[0] + frame[2], menu_box[0] + menu_box[2])
        bottom = max(frame[1] + frame[3], menu_box[1] + menu_box[3])
        shots.append(("german-menu.png", (frame[0], frame[1], right - frame[0],
                                          bottom - frame[1])))
        save_screen(os.path.join(out, shots[-1][0]), *shots[-1][1])
        # The open menu holds the keyboard: Escape reaches it wherever the focus is.
        subprocess.run(["xdotool", "key", "Escape"], check=True)

        status = editor.quit(("Datei", "Schließen Strg + Q"))
        if status != 0:
            raise Failure("File > Close ended the editor with status %d" % status)

    copy_to = os.environ.get("BRIVANE_SCREENSHOTS_DIR")
    if copy_to:
        os.makedirs(copy_to, exist_ok=True)
        for name, _ in shots:
            shutil.copy(os.path.join(out, name), os.path.join(copy_to, name))


if __name__ == "__main__":
    scenario(main)
