// The information dialog: the reduced preview, the path of the opened file,
// the image size and the file size. It changes nothing.
#pragma once

#include <functional>
#include <string>

// Opens the resizable information window, shows the text and returns when
// the user closes the window.
void info_dialog_run();

// "Path: " in the language in use, in UTF-8.
std::string info_path_label();
// The three lines, separated by carriage returns, in UTF-8, the first
// being path_line.
std::string info_text_utf8(const std::string& path_line);
// The label and the path (both UTF-8) as one line at most room pixels wide
// as width_of measures it: characters go from the middle of the folders,
// an ellipsis in their place, never from the file's name. A name too wide
// on its own is kept whole after the ellipsis.
std::string info_path_fitted(const std::string& label, const std::string& path, int room,
                             const std::function<int(const std::string&)>& width_of);
