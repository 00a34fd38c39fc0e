// Resampling an image slot to a new size.
#pragma once

enum ResizeMode {
    RESIZE_SMOOTH = 0,  // separable Mitchell-Netravali cubic
    RESIZE_RAW = 1,     // nearest source pixel in 16.16 fixed point
};

// Resamples the slot to width x height. Any mode other than RESIZE_RAW is
// smooth. Returns 0 and leaves the slot as it was when it is empty, the size
// is unchanged, the new size is not one the store can hold (0, negative or
// above 32767), or memory runs out; non-zero when the slot was changed.
int image_resize(int slot, int width, int height, int mode = RESIZE_SMOOTH);
