// The program's only top-level event loop and the dispatch of every event
// of the main window.
#pragma once

// Runs passes until the main window's close event or the Close item.
void main_loop();
// One pass: the availability rule, one event_wait with the given time-out,
// the dispatch. Returns the last event kind.
int main_loop_pass(int wait_ms);

// Makes percent the current zoom, moves the zoom marks and lays out again.
void zoom_set(int percent);
