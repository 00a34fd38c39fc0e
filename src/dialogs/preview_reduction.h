// The working image reduced to the size of a dialog's preview, made ahead
// of the dialog: while the program waits for the user, a short stretch at a
// time, after every change of the working image.
#pragma once

#include <cstdint>

struct PreviewSize {
    int width;
    int height;
};

// The size of the preview of a picture of the given size, never larger.
PreviewSize preview_size(int image_width, int image_height);

// Starts making the reduction in idle time when the working image has
// changed since the last one was begun, or goes on with one not finished.
// Nothing to do when there is no working image, or it is small enough.
void preview_reduction_ahead();
// True when the reduction of the working image as it is now is made (or
// there is nothing to make): the dialog will not wait for it.
bool preview_reduction_ready();
// The reduction of the working image as it is now, in rows of width * 3
// bytes: what was made ahead, finished (or made) now. Null when there is
// nothing to reduce (no working image, or one of the preview's size) or no
// memory for it. Valid until the next call of either function.
const std::uint8_t* preview_reduction_finish(PreviewSize& size);
