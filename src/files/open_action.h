// The File > Open command, a file dropped on the main window and the
// "Reset" button.
#pragma once

#include <string>

// Asks for a file and loads it as the working image, shown from its
// top-left corner; a cancelled dialog forgets the current path. A file that
// cannot be loaded changes nothing but shows the error box.
void open_action();
// Loads the file as the working image and shows it from its top-left
// corner, as Open does with the file chosen; a file that cannot be loaded
// changes nothing but shows the error box. True when it was loaded.
bool open_path(const std::string& path);
// Loads the working image again from the file it was opened from; the view
// keeps its place. A failure changes nothing but shows the error box.
void reset_action();
