/*
 * The single shared state starts at 100 percent zoom, with empty paths and nothing pending.
 */
#include "app/program_state.h"

std::string current_path;
float zoom_percent = 100.0f;
std::string save_path;
int jpeg_quality = 0;
int last_event_kind = EVENT_NONE;
bool zoom_box_pending = false;
