// The information dialog: the reduced preview, the path of the opened file,
// the image size and the file size. It changes nothing.
#pragma once

#include <string>

// Opens the resizable information window, shows the text and returns when
// the user closes the window.
void info_dialog_run();

// The three lines, separated by carriage returns, in UTF-8.
std::string info_text_utf8();
