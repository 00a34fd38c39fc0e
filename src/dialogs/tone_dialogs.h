// The brightness, contrast and RGB dialogs: each amount as a track bar and a
// spin box kept equal, a preview on the reduced copy, OK filters WORK_IMAGE.
#pragma once

#include "dialogs/framed_mode.h"

void tone_dialog_build(EditMode mode);
void tone_dialog_gadget(EditMode mode, int number);
void tone_dialog_apply(EditMode mode);
