// The reduced copy of the working image that a dialog previews on.
#pragma once

// Copies WORK_IMAGE into PREVIEW_IMAGE reduced to at most about 150 x 100
// pixels (never enlarged), and that reduced copy into PREVIEW_SOURCE_IMAGE,
// from which every preview starts again.
void preview_prepare();
