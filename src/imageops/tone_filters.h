// Whole-image colour operations on one image slot, in place. None of them
// updates the screen; the caller lays the main window out again.
#pragma once

#include "imageops/channel_passes.h"

// Every pixel becomes (v, v, v), v = (r + g + b) / 3 truncated.
void filter_grey(int slot);
// The menu's Sepia: filter_grey, then filter_rgb_shift by (50, 25, 0), in
// one pass over the pixels.
void filter_sepia(int slot);
// Adds delta to every channel, clamped to 0..255.
void filter_brightness(int slot, int delta);
// Moves every channel away from 128 (amount > 0) or towards it (amount < 0):
// c + (c - 128) * f, f the float nearest to amount / 100, rounded half to
// even and clamped. Callers pass -100..100.
void filter_contrast(int slot, int amount);
// Adds a separate delta to each channel, clamped to 0..255.
void filter_rgb_shift(int slot, int red_delta, int green_delta, int blue_delta);

// The contrast rule for one channel value c in 0..255.
int contrast_channel(int c, int amount);

// The contrast rule as a line in hundredths: the same values as
// contrast_channel for amount -100..100.
HundredthsLine contrast_line(int amount);

// The same operations one pixel at a time through a drawing, each formula
// above taken literally; the fast ones above must give the same bytes.
void filter_grey_reference(int slot);
void filter_sepia_reference(int slot);
void filter_brightness_reference(int slot, int delta);
void filter_contrast_reference(int slot, int amount);
void filter_rgb_shift_reference(int slot, int red_delta, int green_delta, int blue_delta);
