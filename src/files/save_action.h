// The File > Save command.
#pragma once

#include <string>

// Asks for a file name and writes the working image in the format its
// extension names: "jpg" (after asking for a compression value), "png" or
// "bmp". Changes neither the image nor the current path.
void save_action();

// The extension of a path, lower-cased: the text after the last "." of the
// file name, up to the first double quote. A "/" met first means none.
std::string path_extension(const std::string& path);
