// The File > Open command and the "Reset" button.
#pragma once

// Asks for a file and loads it into the working image; a cancelled dialog
// forgets the current path.
void open_action();
// Loads the working image again from the file it was opened from.
void reset_action();
