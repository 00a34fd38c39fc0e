// The program's global state, one instance of each.
#pragma once

#include <string>

#include "toolkit/events.h"

// The file last chosen in the open dialog, as the file system's own bytes.
extern std::string current_path;
// Always a whole number; a float because the zoomed view multiplies it.
extern float zoom_percent;
// The file name last given to the save dialog.
extern std::string save_path;
extern int jpeg_quality;
// The zoom box's text is still the user's or still to be applied: being
// typed (until it is confirmed or the user does something else), or just
// chosen by main_controls_build (until its event applies it). Layouts leave
// it as it is meanwhile.
extern bool zoom_box_pending;
// The kind returned by the latest event_wait of the main loop.
extern int last_event_kind;
