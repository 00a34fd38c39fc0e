"""The main window through AT-SPI: the menus as shown in each language, the
commands greyed out without an image, every zoom item and typed zoom
factors read back from the view's size, maximising, and the change of
language with its rebuild of the menu bar and the buttons."""

import os

from editor import Editor, Failure, Picture, extents, is_showing, round_half_even, scenario

ZOOMS = ["25%", "50%", "75%", "100%", "125%", "150%", "175%", "200%"]

# What the menu bar shows, in the order of its menus; the zoom submenu's
# row follows the View menu. Blanks and spellings are the program's own.
MENUS = {
    "English": [
        ("File", ["Open  Ctrl + O", "Save  Ctrl + S", "Close  Ctrl + Q"]),
        ("Edit", ["Brightness", "Contrast", "RGB Values", "Black'n White", "Sepia",
                  "Resize Image", "Mirror/Rotate Image"]),
        ("Languages", ["English", "German (Deutsch)", "French (Français)"]),
        ("View", ["Zoom", "Maximize window"]),
        ("Zoom", ZOOMS),
    ],
    "German": [
        ("Datei", ["Öffnen  Strg + O", "Speichern Strg + S", "Schließen Strg + Q"]),
        ("Bearbeiten", ["Helligleit", "Kontrast", "RGB Werte", "Schwarzweiß", "Sepia",
                        "Bild Skalieren", "Bild drehen/kippen"]),
        ("Sprachen", ["Englisch (English)", "Deutsch", "Französisch (Français)"]),
        ("Ansicht", ["Zoom", "Fenster Maximieren"]),
        ("Zoom", ZOOMS),
    ],
    "French": [
        ("Fichier", ["Ouvrir", "Sauvegarder", "Fermer"]),
        ("Edition", ["Clarté", "Contraste", "RGB valeurs", "Noir et Blanc", "Sépia ",
                     "Dimension", "Miroiter ou tourner"]),
        ("Langues", ["Anglais (English)", "Allemand (Deutsch)", "Français"]),
        ("Affichage", ["Zoom", "Agrandir la fenêtre"]),
        ("Zoom", ZOOMS),
    ],
}
BUTTONS = {"English": "Reset", "German": "Zurücksetzen", "French": "Remettre"}
LANGUAGE_ITEM = {"English": 0, "German": 1, "French": 2}

# Without an image: every command that needs one.
GREYED_WITHOUT_IMAGE = sorted(["Save  Ctrl + S"] + MENUS["English"][1][1] + ZOOMS)

WIDTH, HEIGHT = 37, 23


def view_size_at(percent):
    """The view's size at a zoom factor: the image size times the factor,
    ties to the even number (18.5 gives 18)."""
    return (round_half_even(WIDTH * percent / 100) if percent else WIDTH,
            round_half_even(HEIGHT * percent / 100) if percent else HEIGHT)


# Texts typed into the zoom box and the factor each gives: blanks skipped,
# a "%" after the digits ignored, "$" for hexadecimal; letters give 0,
# which shows the picture unscaled.
TYPED_ZOOMS = [("150%", 150), (" 75", 75), ("abc", 0), ("$32", 50)]


def check_menus(editor, language):
    shown = editor.menus()
    if shown != MENUS[language]:
        raise Failure("the %s menus read %s" % (language, shown))
    editor.main_gadget("push button", "Info")
    editor.main_gadget("push button", BUTTONS[language])


def image_gadgets(editor, language):
    return [editor.main_gadget("push button", "Info"),
            editor.main_gadget("push button", BUTTONS[language]), editor.zoom_box()]


def switch_language(editor, current, wanted):
    languages_menu = MENUS[current][2]
    editor.choose(languages_menu[0], languages_menu[1][LANGUAGE_ITEM[wanted]])
    first_title = MENUS[wanted][0][0]
    editor.wait("the %s menu bar" % wanted,
                lambda: editor.menu_titles()[0].name == first_title)
    check_menus(editor, wanted)
    editor.settled()


def main(binary, work):
    picture = Picture(WIDTH, HEIGHT, [(x * 6, y * 10, 128) for y in range(HEIGHT)
                                      for x in range(WIDTH)])
    path = os.path.join(work, "picture.png")
    picture.write(path)

    with Editor(binary, work) as editor:
        check_menus(editor, "English")
        if editor.greyed_out() != GREYED_WITHOUT_IMAGE:
            raise Failure("without an image the greyed-out items are %s" % editor.greyed_out())
        shown = [g.name for g in image_gadgets(editor, "English") if is_showing(g)]
        if shown:
            raise Failure("without an image %s are shown" % shown)

        editor.open_file(path)
        editor.wait_view_size(WIDTH, HEIGHT)
        editor.wait("the commands to become available", lambda: editor.greyed_out() == [])
        editor.wait("Info, Reset and the zoom box to show",
                    lambda: all(is_showing(g) for g in image_gadgets(editor, "English")))
        if editor.zoom_text() != "100":
            raise Failure("the zoom box reads %r at start" % editor.zoom_text())
        editor.settled()

        for item in ZOOMS:
            editor.choose("View", "Zoom", item)
            editor.wait_view_size(*view_size_at(int(item[:-1])))
            editor.settled()
        for typed, percent in TYPED_ZOOMS:
            editor.type_zoom(typed)
            editor.wait_view_size(*view_size_at(percent))
            editor.settled()

        # Maximised, the window fills the screen's width and the bottom row
        # follows its right edge; the second choice restores the window,
        # also when the menu bar was built again in between.
        frame = editor.main_frame()
        normal = extents(frame)[2:]
        editor.choose("View", "Maximize window")
        editor.wait("the window to be maximised", lambda: extents(frame)[2] > 1000)
        check_bottom_row(editor, "Reset")
        switch_language(editor, "English", "German")
        editor.choose("Ansicht", "Fenster Maximieren")
        editor.wait("the window to be restored", lambda: extents(frame)[2:] == normal)
        check_bottom_row(editor, "Zurücksetzen")
        switch_language(editor, "German", "English")
        editor.settled()

        # A change of language builds the menu bar and the buttons again
        # and brings the zoom back to 100 %.
        editor.choose("View", "Zoom", "150%")
        editor.wait_view_size(*view_size_at(150))
        switch_language(editor, "English", "German")
        editor.wait_view_size(WIDTH, HEIGHT)
        if editor.zoom_text() != "100":
            raise Failure("after the change of language the zoom box reads %r"
                          % editor.zoom_text())
        # Dialogs take the language too; the title is spelled otherwise
        # than the menu item.
        editor.choose("Bearbeiten", "Helligleit")
        editor.window("Helligkeit ändern")
        for name in ("Abbrechen", "OK", "Vorschau"):
            editor.gadget("Helligkeit ändern", "push button", name)
        editor.click("Helligkeit ändern", "Abbrechen")
        editor.window_gone("Helligkeit ändern")

        # Choosing the language already chosen builds nothing again: the
        # menu bar and the buttons stay the same objects.
        bar = editor.menu_bar()
        reset = editor.main_gadget("push button", BUTTONS["German"])
        editor.choose("Sprachen", "Deutsch")
        # The dialog opens only after the language item has been handled.
        editor.choose("Bearbeiten", "Kontrast")
        editor.window("Kontrast ändern")
        editor.click("Kontrast ändern", "Abbrechen")
        editor.window_gone("Kontrast ändern")
        if not (is_showing(bar) and is_showing(reset)):
            raise Failure("choosing German again rebuilt the menu bar or the buttons")

        switch_language(editor, "German", "French")
        switch_language(editor, "French", "English")
        status = editor.quit()
        if status != 0:
            raise Failure("File > Close ended the editor with status %d" % status)


def check_bottom_row(editor, reset_name):
    """Info 10 pixels from the left, Reset 115 and the zoom box 200 from
    the right edge of the gadget area, all on one row."""
    def placed():
        ax, _, aw, _ = extents(editor.gadget_area())
        info = extents(editor.main_gadget("push button", "Info"))
        reset = extents(editor.main_gadget("push button", reset_name))
        zoom = extents(editor.zoom_box())
        return (info[0] - ax == 10 and reset[0] - ax == aw - 115 and zoom[0] - ax == aw - 200
                and info[1] == reset[1] == zoom[1])
    editor.wait("the bottom row placed for the window's width", placed)


if __name__ == "__main__":
    scenario(main)
