// The File > Open command and the "Reset" button.
#pragma once

// Asks for a file and loads it as the working image, shown from its
// top-left corner; a cancelled dialog forgets the current path. A file that
// cannot be loaded changes nothing but shows the error box.
void open_action();
// Loads the working image again from the file it was opened from; the view
// keeps its place. A failure changes nothing but shows the error box.
void reset_action();
