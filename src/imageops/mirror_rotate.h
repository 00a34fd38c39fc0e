// Mirroring and quarter turns of an image slot, in place.
#pragma once

enum MirrorRotateMode {
    MIRROR_LEFT_RIGHT = 0,         // new (x, y) = old (W - 1 - x, y)
    MIRROR_TOP_BOTTOM = 1,         // new (x, y) = old (x, H - 1 - y)
    ROTATE_CLOCKWISE = 2,          // new (x, y) = old (y, H - 1 - x), H x W
    ROTATE_COUNTER_CLOCKWISE = 3,  // new (x, y) = old (W - 1 - y, x), H x W
};

// Rearranges the slot's pixels by mode; no colour changes. False, with the
// slot as it was, for any other mode, an empty slot, or memory running out
// (for a turn, a spare row, or the private copy of a slot that shares
// another's pixels).
bool mirror_rotate(int slot, int mode);
// The mappings above taken literally: a working copy of every pixel, then
// one write per pixel through a drawing; mirror_rotate must give the same image.
void mirror_rotate_reference(int slot, int mode);
