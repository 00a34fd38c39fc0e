// The zoomed copy of the working image that the main window shows.
#pragma once

// Makes VIEW_IMAGE a copy of WORK_IMAGE resampled raw to zoom_percent. A zoom
// that would make the view 0 or less, or larger than the store can hold, in
// either direction shows the image unscaled.
void view_render();
// 1 if VIEW_IMAGE holds an image, else 0.
int view_image_exists();
