"""Opening, saving, Info and Reset through AT-SPI, with the files' bytes
checked, the picture Info shows read from the screen, and every error box
read back: a file no reader takes (in the three languages), a name with no
format, Reset after the file changed on disk and after it was deleted."""

import os
import struct
import subprocess

from editor import (Editor, Failure, Picture, descendant, extents, grab_screen, is_sensitive,
                    is_showing, read_picture, scenario, text_of)

# Answers to the compression prompt and the quality the JPEG is written
# at: ten times the value; an empty answer means the default 7.
JPEG_ANSWERS = [("4", 40), ("", 70)]

# A file no reader takes, opened in each language: the box's title and text.
OPEN_ERRORS = [
    ("English", ("File", "Open  Ctrl + O"), "Please choose an Image",
     "Error", "Couldn't load the image-- open"),
    ("German", ("Datei", "Öffnen  Strg + O"), "Wählen Sie ein Bild aus",
     "Error", "Bild konnte nich geladen werden-- open"),
    ("French", ("Fichier", "Ouvrir"), "Choisisez une image",
     "Erreur", "L'image n'a pas pu charger -- open"),
]
LANGUAGE_ITEMS = {"German": ("Languages", "German (Deutsch)"),
                  "French": ("Sprachen", "Französisch (Français)")}


def check_bmp(path, picture):
    """A 24-bit uncompressed BMP, bottom-up, rows padded to 4 bytes, holding
    exactly the picture."""
    data = open(path, "rb").read()
    row = (picture.width * 3 + 3) // 4 * 4
    header = struct.unpack("<2sIHHIIiiHHIIiiII", data[:54])
    expected = (b"BM", 54 + row * picture.height, 0, 0, 54, 40, picture.width, picture.height,
                1, 24, 0)
    if header[:11] != expected or len(data) != header[1]:
        raise Failure("the BMP header reads %s, not %s..." % (header, expected))
    for y in range(picture.height):
        start = 54 + (picture.height - 1 - y) * row
        stored = data[start:start + picture.width * 3]
        wanted = bytes(c for x in range(picture.width) for c in reversed(picture.at(x, y)))
        if stored != wanted:
            raise Failure("the BMP's row %d differs from the picture" % y)


def check_png(path, picture):
    """8-bit RGB without interlace, holding exactly the picture."""
    data = open(path, "rb").read()
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", data[16:29])
    if (width, height, depth, colour, interlace) != (picture.width, picture.height, 8, 2, 0):
        raise Failure("the PNG header reads %s" % ((width, height, depth, colour, interlace),))
    difference = picture.first_difference(read_picture(path))
    if difference:
        raise Failure("the saved PNG's %s" % difference)


def check_jpeg(path, picture, quality):
    decoded = subprocess.run(["djpeg", "-pnm", path], capture_output=True, check=True).stdout
    size = decoded.split(b"\n")[1].split()
    if [int(n) for n in size] != [picture.width, picture.height]:
        raise Failure("the JPEG decodes to %s" % size)
    estimated = subprocess.run(["identify", "-format", "%Q", path], capture_output=True,
                               check=True, text=True).stdout
    if int(estimated) != quality:
        raise Failure("the JPEG's tables are those of quality %s, not %d" % (estimated, quality))


def info_lines(editor, picture):
    """Opens Info, waits for its preview to show the picture as it is, reads
    its three lines, closes it with the close button; the main window is
    insensitive meanwhile."""
    editor.main_gadget("push button", "Info").doActionNamed("click")
    info = editor.window("Information")
    editor.wait("the main window to become insensitive",
                lambda: not is_sensitive(editor.main_frame()))
    # The preview is the window's one gadget that AT-SPI knows no role for.
    preview = editor.wait("the preview in 'Information'", lambda: descendant(info, "unknown"))
    editor.wait("the preview to show the %dx%d picture" % (picture.width, picture.height),
                lambda: grab_screen(*extents(preview)) == picture,
                state=lambda: "it is %d x %d at (%d, %d)" % (extents(preview)[2:]
                                                              + extents(preview)[:2]))
    label = next(n for n in info.findChildren(lambda n: n.roleName == "label") if n.name)
    lines = label.name.splitlines()
    editor.close_window("Information")
    editor.wait("the main window to become sensitive again",
                lambda: is_sensitive(editor.main_frame()))
    editor.settled()
    return lines


def check_info(editor, path, picture):
    wanted = ["Path: %s" % path, "Image Size: %d x %d" % (picture.width, picture.height),
              "Size: %d Bytes" % os.path.getsize(path)]
    lines = info_lines(editor, picture)
    if lines != wanted:
        raise Failure("Info reads %s, not %s" % (lines, wanted))


def main(binary, work):
    picture = Picture(37, 23, [(x * 6, 255 - y * 9, (x * y) % 256) for y in range(23)
                               for x in range(37)])
    path = os.path.join(work, "picture.png")
    picture.write(path)
    notes = os.path.join(work, "notes.png")
    with open(notes, "w") as f:
        f.write("not a picture\n")

    with Editor(binary, work) as editor:
        editor.open_file(path)
        editor.wait_view_size(picture.width, picture.height)
        check_info(editor, path, picture)

        saved = os.path.join(work, "copy.bmp")
        editor.save_file(saved)
        check_bmp(saved, picture)
        saved = os.path.join(work, "copy.png")
        editor.save_file(saved)
        check_png(saved, picture)
        for answer, quality in JPEG_ANSWERS:
            saved = os.path.join(work, "copy%d.jpg" % quality)
            editor.choose("File", "Save  Ctrl + S")
            editor.choose_file("Save your image", saved, "Save")
            prompt = editor.window("JPG Compression")
            texts = [n.name for n in prompt.findChildren(lambda n: n.roleName == "label")]
            if texts != ["Compression Value  (1-10), (10 highest Quality) "]:
                raise Failure("the compression prompt reads %s" % texts)
            if text_of(editor.gadget("JPG Compression", "text")) != "7":
                raise Failure("the compression prompt does not propose 7")
            editor.set_text("JPG Compression", 0, answer)
            editor.click("JPG Compression", "OK")
            editor.window_gone("JPG Compression")
            editor.wait("%s to be written" % saved, lambda: os.path.exists(saved))
            editor.settled()
            check_jpeg(saved, picture, quality)

        # A name with no format the editor writes: nothing written, a box.
        unknown = os.path.join(work, "copy.gif")
        editor.choose("File", "Save  Ctrl + S")
        editor.choose_file("Save your image", unknown, "Save")
        text = editor.box("Error")
        if text != "Couldn't save the image-- savext":
            raise Failure("saving as .gif gave the message %r" % text)
        if os.path.exists(unknown):
            raise Failure("saving as .gif wrote a file")
        editor.settled()

        # Reset reads the file again: a changed file replaces the edited image.
        other = Picture(20, 30, [(200, x * 12, y * 8) for y in range(30) for x in range(20)])
        other.write(path)
        editor.choose("Edit", "Black'n White")
        editor.main_gadget("push button", "Reset").doActionNamed("click")
        editor.wait_view_size(other.width, other.height)
        saved = os.path.join(work, "reset.bmp")
        editor.save_file(saved)
        check_bmp(saved, other)
        check_info(editor, path, other)

        # Reset after the file is gone: the box, and the picture stays with
        # every command that works on it.
        os.remove(path)
        editor.main_gadget("push button", "Reset").doActionNamed("click")
        text = editor.box("Error")
        if text != "Couldn't load the image-- reset":
            raise Failure("Reset of a deleted file gave the message %r" % text)
        editor.settled()
        if not is_sensitive(editor.menu_entry(("File", "Save  Ctrl + S"))):
            raise Failure("Save is greyed out after a failed Reset")
        if not is_showing(editor.main_gadget("push button", "Info")):
            raise Failure("Info is gone after a failed Reset")

        for language, menu, chooser, title, message in OPEN_ERRORS:
            if language != "English":
                editor.choose(*LANGUAGE_ITEMS[language])
                editor.wait("the %s menus" % language,
                            lambda: editor.menu_titles()[0].name == menu[0])
            editor.open_file(notes, menu, chooser)
            text = editor.box(title)
            if text != message:
                raise Failure("in %s a file no reader takes gave %r" % (language, text))
            editor.settled()

        status = editor.quit(("Fichier", "Fermer"))
        if status != 0:
            raise Failure("File > Close ended the editor with status %d" % status)


if __name__ == "__main__":
    scenario(main)
