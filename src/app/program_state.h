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
// The kind returned by the latest event_wait of the main loop.
extern int last_event_kind;
