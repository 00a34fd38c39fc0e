// Standing a picture upright by the orientation its file records.
#pragma once

// The stored pixels of a picture whose Exif (or TIFF) Orientation is
// orientation, rearranged in the slot so that the slot holds the picture as
// it is meant to be seen:
//   1 as stored               5 transposed: new (x, y) = old (y, x)
//   2 mirrored left to right  6 turned clockwise
//   3 turned half way         7 transversed: new (x, y) = old (W-1-y, H-1-x)
//   4 mirrored top to bottom  8 turned counter-clockwise
// Any other value changes nothing. False when a step found no memory (a
// turn needs a second block of the picture's size): the picture is then
// not upright, and a load refuses it.
bool picture_orientation_apply(int slot, int orientation);

// Whether the orientation swaps width and height, which takes a second
// block of the picture's size while it is done.
bool picture_orientation_turns(int orientation);
