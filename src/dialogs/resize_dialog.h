// The resize dialog: a new width and height typed into two fields, smooth
// or raw resampling.
#pragma once

#include "dialogs/framed_mode.h"

void resize_dialog_build(EditMode mode);
void resize_dialog_apply(EditMode mode);
