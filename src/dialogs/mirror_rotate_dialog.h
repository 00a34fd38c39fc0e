// The mirror/rotate dialog: four options, OK applies the first selected.
#pragma once

#include "dialogs/framed_mode.h"

void mirror_rotate_dialog_build(EditMode mode);
void mirror_rotate_dialog_apply(EditMode mode);
