"""The real wheel and keyboard over the picture, sent through XTest: a
picture just opened with the chooser scrolls with the arrow keys and End
without a click first; Control+wheel zooms to the next entry of the zoom
list and the picture's point under the pointer stays under it (the screen's
pixel there keeps its colour; the picture's blocks each have their own)."""

import os
import subprocess

from editor import (Editor, Failure, Picture, descendant, descendants, extents, grab_screen,
                    ping_answered, scenario)

BLOCK = 60
WIDTH, HEIGHT = 1200, 900


def block_colour(x, y):
    return (12 * (x // BLOCK) + 8, 16 * (y // BLOCK) + 8, 100)


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def scroll_bars(editor):
    """(horizontal, vertical) scroll bars of the view."""
    bars = descendants(editor.main_frame(), "scroll bar")
    horizontal = [b for b in bars if extents(b)[2] > extents(b)[3]]
    vertical = [b for b in bars if extents(b)[2] < extents(b)[3]]
    if len(horizontal) != 1 or len(vertical) != 1:
        raise Failure("the view has %d scroll bars" % len(bars))
    return horizontal[0], vertical[0]


def position(editor):
    h, v = scroll_bars(editor)
    return h.queryValue().currentValue, v.queryValue().currentValue


def main(binary, work):
    path = os.path.join(work, "blocks.png")
    Picture(WIDTH, HEIGHT, [block_colour(x, y) for y in range(HEIGHT)
                            for x in range(WIDTH)]).write(path)
    with Editor(binary, work) as editor:
        editor.open_file(path)
        editor.wait_view_size(WIDTH, HEIGHT)
        editor.settled()
        window = editor.x_window("Brivane")

        # The keys, with no click on the picture first.
        xdotool("windowactivate", "--sync", window)
        ping_answered(window)
        keys = [("Right", lambda x, y: x == 10 and y == 0),
                ("End", lambda x, y: x > 10 and y > 0),
                ("Home", lambda x, y: x == 0 and y == 0)]
        for key, expected in keys:
            xdotool("key", "--clearmodifiers", key)
            ping_answered(window)
            editor.wait("%s to scroll the picture" % key, lambda: expected(*position(editor)),
                        timeout=10, state=lambda: "the view stands at %s" % (position(editor),))

        # Control+wheel with the pointer over one block, away from its edges.
        pane = descendant(editor.main_frame(), "scroll pane")
        px, py, _, _ = extents(pane)
        pointer = (px + 330, py + 210)
        xdotool("mousemove", "--sync", *pointer)
        ping_answered(window)
        before = grab_screen(*pointer, 1, 1).at(0, 0)
        steps = [(4, "125", (WIDTH * 5 // 4, HEIGHT * 5 // 4)),
                 (4, "150", (WIDTH * 3 // 2, HEIGHT * 3 // 2)),
                 (5, "125", (WIDTH * 5 // 4, HEIGHT * 5 // 4))]
        for button, zoom, size in steps:
            xdotool("keydown", "ctrl", "click", button, "keyup", "ctrl")
            ping_answered(window)
            editor.wait("the zoom box to read %s" % zoom, lambda: editor.zoom_text() == zoom,
                        timeout=10, state=lambda: "it reads %s" % editor.zoom_text())
            editor.wait_view_size(*size)
            editor.wait("the pixel under the pointer to keep its colour %s" % (before,),
                        lambda: grab_screen(*pointer, 1, 1).at(0, 0) == before, timeout=10,
                        state=lambda: "it is %s, the view at %s" % (
                            grab_screen(*pointer, 1, 1).at(0, 0), position(editor)))
            editor.settled()
        status = editor.quit()
        if status != 0:
            raise Failure("File > Close ended the editor with status %d" % status)


if __name__ == "__main__":
    scenario(main)
