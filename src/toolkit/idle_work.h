// Work that the program does while it waits for the user: a task run a
// short stretch at a time by the toolkit's event loop whenever no event is
// waiting, after every window is drawn.
#pragma once

// Has step called again and again while the program is idle, until it
// returns false or idle_work_stop is called. A task already running is
// replaced.
void idle_work_start(bool (*step)());
void idle_work_stop();
// True while a task is running.
bool idle_work_running();
// How many times a task's step has been called since the program started.
long idle_work_steps();
