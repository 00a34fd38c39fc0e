// The zoomed copy of the working image that the main window shows.
#pragma once

// Makes VIEW_IMAGE a copy of WORK_IMAGE resampled raw to zoom_percent. A zoom
// that would make the view 0 or less, or larger than the store can hold, in
// either direction shows the image unscaled. Unscaled, VIEW_IMAGE shares
// WORK_IMAGE's pixels (image_share) instead of copying them. When neither WORK_IMAGE's
// content nor the view's size has changed since the last render, and
// VIEW_IMAGE still holds that render, nothing is done: a window resize does
// not resample again.
void view_render();
// 1 if VIEW_IMAGE holds an image, else 0.
int view_image_exists();
