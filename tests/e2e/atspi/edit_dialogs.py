"""The Edit menu through AT-SPI: each dialog's title and gadgets read back,
amounts set on its track bars and spin boxes, Preview, Cancel and the
window's close button leaving the image alone, OK changing it. Every
change is checked in a BMP saved through File > Save against the same
rule computed here on a small picture, and the smooth resize against
ImageMagick's Mitchell filter of the picture saved before it."""

import os
import struct
import subprocess

from editor import (Editor, Failure, Picture, clamp, image_size, is_checked, read_picture,
                    scenario, text_of)


def brightness(delta):
    return lambda r, g, b: (clamp(r + delta), clamp(g + delta), clamp(b + delta))


def contrast(amount):
    # The factor is the single-precision float nearest to amount / 100; the
    # rest is exact in double precision and rounds ties to even.
    factor = struct.unpack("f", struct.pack("f", amount / 100))[0]
    return lambda *channels: tuple(clamp(round(c + (c - 128) * factor)) for c in channels)


def rgb_shift(red, green, blue):
    return lambda r, g, b: (clamp(r + red), clamp(g + green), clamp(b + blue))


def grey(r, g, b):
    v = (r + g + b) // 3
    return v, v, v


def sepia(r, g, b):
    v = (r + g + b) // 3
    return clamp(v + 50), clamp(v + 25), v


# Mirror/rotate options: new size and where new pixel (x, y) comes from, for
# a picture of width w and height h. "Vertical" names the mirror's axis.
MIRROR_ROTATE = [
    ("Vertical", lambda w, h: (w, h, lambda x, y: (w - 1 - x, y))),
    ("Horizontal", lambda w, h: (w, h, lambda x, y: (x, h - 1 - y))),
    ("Rotate clockwise", lambda w, h: (h, w, lambda x, y: (y, h - 1 - x))),
    ("Rotate counter clockwise", lambda w, h: (h, w, lambda x, y: (w - 1 - y, x))),
]

# Sizes the resize dialog refuses with its message, leaving the image alone.
INVALID_SIZES = [("0", None), ("abc", None), (None, "40000")]


class Session:
    def __init__(self, editor, work, picture):
        self.editor = editor
        self.work = work
        self.expected = picture
        self.saves = 0

    def check(self, what):
        """Saves the image as BMP, compares it with the expected picture and
        gives the file's path."""
        self.saves += 1
        path = os.path.join(self.work, "step%02d.bmp" % self.saves)
        self.editor.save_file(path)
        difference = self.expected.first_difference(read_picture(path))
        if difference:
            raise Failure("after %s the saved image's %s" % (what, difference))
        return path

    def dialog(self, item, title):
        self.editor.choose("Edit", item)
        self.editor.shown(title)
        self.editor.settled()
        return title

    def ok(self, title):
        self.editor.click(title, "OK")
        self.editor.window_gone(title)
        self.editor.settled()

    def cancel(self, title):
        self.editor.click(title, "Cancel")
        self.editor.window_gone(title)

    def pair(self, title, index, value, move):
        """Sets one amount on the track bar (move) or the spin box and waits
        for the other gadget of the pair to follow."""
        first, second = ("slider", "spin button") if move else ("spin button", "slider")
        self.editor.set_value(title, first, index, value)
        self.editor.wait("the %s #%d of %r to follow to %d" % (second, index, title, value),
                         lambda: self.editor.value(title, second, index) == value)

    def amounts_at_zero(self, title, count):
        for role in ("slider", "spin button"):
            for index in range(count):
                if self.editor.value(title, role, index) != 0:
                    raise Failure("%r opens with %s #%d at %s"
                                  % (title, role, index, self.editor.value(title, role, index)))


def tone_dialogs(s):
    # Brightness: Preview, then Cancel changes nothing; the second opening
    # starts at 0 again, and OK applies the spin box's amount once.
    title = s.dialog("Brightness", "Change the brightness")
    s.amounts_at_zero(title, 1)
    s.pair(title, 0, 37, move=True)
    s.editor.click(title, "Preview")
    s.cancel(title)
    s.dialog("Brightness", title)
    s.amounts_at_zero(title, 1)
    s.pair(title, 0, 37, move=False)
    s.ok(title)
    s.expected = s.expected.map(brightness(37))
    s.check("brightness 37")

    # Contrast: the window's close button is a Cancel.
    title = s.dialog("Contrast", "Change the contrast")
    s.pair(title, 0, 40, move=True)
    s.editor.click(title, "Preview")
    s.editor.close_window(title)
    s.dialog("Contrast", title)
    s.amounts_at_zero(title, 1)
    s.pair(title, 0, -30, move=False)
    s.ok(title)
    s.expected = s.expected.map(contrast(-30))
    s.check("contrast -30")

    # RGB: three pairs, set from either side; red is the first amount.
    # Preview, then Cancel changes nothing here either.
    title = s.dialog("RGB Values", "Change the RGB values")
    labels = [n.name for n in s.editor.window(title).findChildren(
        lambda n: n.roleName == "label")]
    if labels != ["Red", "Green", "Blue"]:
        raise Failure("the RGB dialog's labels read %s" % labels)
    s.pair(title, 1, 90, move=True)
    s.editor.click(title, "Preview")
    s.cancel(title)
    s.dialog("RGB Values", title)
    s.amounts_at_zero(title, 3)
    s.pair(title, 0, 10, move=True)
    s.pair(title, 1, -20, move=False)
    s.pair(title, 2, 5, move=True)
    s.editor.click(title, "Preview")
    s.ok(title)
    s.expected = s.expected.map(rgb_shift(10, -20, 5))
    s.check("the RGB shift 10, -20, 5")

    s.editor.choose("Edit", "Sepia")
    s.expected = s.expected.map(sepia)
    s.check("Sepia")
    s.editor.choose("Edit", "Black'n White")
    s.expected = s.expected.map(grey)
    s.check("Black'n White")


def mirror_rotate(s):
    title = "Mirror or Rotate the image"
    s.dialog("Mirror/Rotate Image", title)
    s.editor.click(title, "Rotate clockwise", role="radio button")
    s.cancel(title)
    for option, rule in MIRROR_ROTATE:
        s.dialog("Mirror/Rotate Image", title)
        checked = [n.name for n in s.editor.window(title).findChildren(
            lambda n: n.roleName == "radio button") if is_checked(n)]
        if checked != ["Vertical"]:
            raise Failure("the mirror/rotate dialog opens with %s selected" % checked)
        if option != "Vertical":
            s.editor.click(title, option, role="radio button")
            s.editor.wait("%r to be selected" % option, lambda: is_checked(
                s.editor.gadget(title, "radio button", option)))
        s.ok(title)
        width, height, source = rule(s.expected.width, s.expected.height)
        s.expected = s.expected.remap(width, height, source)
        s.check("the mirror/rotate option %r" % option)


def smooth_difference(before, after):
    """Where the saved smooth resize of the picture saved at before stands
    further than ImageMagick's Mitchell filter of the same picture to the
    same size allows (one level per channel, as ImageMagick's 0.5 % fuzz
    counts), or None."""
    width, height = image_size(after)
    mitchell = before + ".mitchell.png"
    subprocess.run(["convert", before, "-filter", "Mitchell", "-resize",
                    "%dx%d!" % (width, height), mitchell], check=True)
    differing = subprocess.run(["compare", "-metric", "AE", "-fuzz", "0.5%", mitchell, after,
                                "null:"], capture_output=True, text=True).stderr.strip()
    return None if differing == "0" else "differs from a Mitchell filter's in %s pixels" % differing


def resize(s, blocks, blocks_path, halved):
    title = "Resize Image"
    editor = s.editor

    def opened():
        """Opens the dialog; the fields show the image's size, Smooth ticked."""
        s.dialog("Resize Image", title)
        fields = [text_of(editor.gadget(title, "text", index=i)) for i in (0, 1)]
        if fields != [str(s.expected.width), str(s.expected.height)]:
            raise Failure("the resize dialog opens with %s for a %dx%d image"
                          % (fields, s.expected.width, s.expected.height))
        if not is_checked(editor.gadget(title, "check box", "Smooth")):
            raise Failure("the resize dialog opens with Smooth cleared")

    def clear_smooth():
        editor.click(title, "Smooth", role="check box")
        editor.wait("Smooth to be cleared",
                    lambda: not is_checked(editor.gadget(title, "check box", "Smooth")))

    # Cancel and the window's close button leave the image, whatever the
    # fields and the box held.
    for end in (s.cancel, editor.close_window):
        opened()
        editor.set_text(title, 0, "5")
        editor.set_text(title, 1, "5")
        clear_smooth()
        end(title)
        editor.settled()
    before = s.check("Cancel and the close button of the resize dialog")

    # The fields are independent of each other: a width typed alone keeps
    # the image's height.
    opened()
    editor.set_text(title, 0, " 26")
    if text_of(editor.gadget(title, "text", index=1)) != str(s.expected.height):
        raise Failure("typing the width changed the height field")
    s.ok(title)
    wide = os.path.join(s.work, "wide.bmp")
    editor.save_file(wide)
    if image_size(wide) != (26, s.expected.height):
        raise Failure("a width of 26 typed alone gave %dx%d" % image_size(wide))
    difference = smooth_difference(before, wide)
    if difference:
        raise Failure("the smooth resize to 26 x %d %s" % (s.expected.height, difference))

    # Both sides changed: the size asked and a Mitchell filter's pixels.
    s.expected = read_picture(wide)
    opened()
    editor.set_text(title, 0, "20")
    editor.set_text(title, 1, "9px")
    s.ok(title)
    saved = os.path.join(s.work, "smooth.bmp")
    editor.save_file(saved)
    if image_size(saved) != (20, 9):
        raise Failure("the smooth resize to 20 x 9 gave %dx%d" % image_size(saved))
    difference = smooth_difference(wide, saved)
    if difference:
        raise Failure("the smooth resize to 20 x 9 %s" % difference)

    # Refused sizes: the message, the dialog closed, the image as it was.
    s.expected = read_picture(saved)
    for width, height in INVALID_SIZES:
        s.dialog("Resize Image", title)
        if width is not None:
            editor.set_text(title, 0, width)
        if height is not None:
            editor.set_text(title, 1, height)
        editor.click(title, "OK")
        text = editor.box("Error")
        if text != "Invalid data-- resstr":
            raise Failure("width %r height %r gave the message %r" % (width, height, text))
        editor.window_gone(title)
        editor.settled()
    s.check("refused sizes")

    # Raw: halving a picture of 2 x 2 blocks keeps one pixel of each block.
    editor.open_file(blocks_path)
    editor.wait_view_size(blocks.width, blocks.height)
    s.expected = blocks
    opened()
    editor.set_text(title, 0, str(halved.width))
    editor.set_text(title, 1, str(halved.height))
    clear_smooth()
    s.ok(title)
    s.expected = halved
    s.check("the raw resize to %d x %d" % (halved.width, halved.height))


def main(binary, work):
    # Channels near both ends, so that the clamps show.
    width, height = 13, 7
    picture = Picture(width, height, [((x * 37 + y * 11) % 256, (x * 5 + y * 53 + 100) % 256,
                                       (250 - x * 19 - y * 7) % 256)
                                      for y in range(height) for x in range(width)])
    path = os.path.join(work, "picture.png")
    picture.write(path)
    halved = Picture(9, 6, [((x * 29 + y * 83) % 256, (x * 71) % 256, (y * 43 + x) % 256)
                            for y in range(6) for x in range(9)])
    blocks = halved.remap(18, 12, lambda x, y: (x // 2, y // 2))
    blocks_path = os.path.join(work, "blocks.png")
    blocks.write(blocks_path)

    with Editor(binary, work) as editor:
        editor.open_file(path)
        editor.wait_view_size(width, height)
        s = Session(editor, work, picture)
        tone_dialogs(s)
        mirror_rotate(s)
        resize(s, blocks, blocks_path, halved)
        status = editor.quit()
        if status != 0:
            raise Failure("File > Close ended the editor with status %d" % status)


if __name__ == "__main__":
    scenario(main)
