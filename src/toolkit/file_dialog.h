// The modal file chooser, with filters made from a pattern string.
//
// A pattern string alternates filter names and pattern lists, separated by
// "|": "Image Files |*.bmp;*.jpg;*.png;" is one filter named "Image Files "
// (blank included) holding "*.bmp", "*.jpg", "*.png" and an empty pattern.
#pragma once

#include <string>
#include <vector>

struct FileFilter {
    std::string name;                   // program text
    std::vector<std::string> patterns;  // glob patterns, "*.*" already made "*"
};

// The filters a pattern string defines, in order. A name that no "|"
// follows makes no filter; a string without "|" makes none at all.
std::vector<FileFilter> file_filters_parse(const std::string& pattern);

// Title, default file and pattern are program text; the default file is
// the file system's own bytes, a folder when it ends in "/". Without one
// the dialog starts in the folder of the last file chosen in either dialog. The chosen path comes back as the file
// system's own bytes, or "" when the user cancels or closes the dialog.
std::string open_file_dialog(const std::string& title, const std::string& default_file,
                             const std::string& pattern, int pattern_index);
// As open_file_dialog; GTK asks before an existing file is replaced.
std::string save_file_dialog(const std::string& title, const std::string& default_file,
                             const std::string& pattern, int pattern_index);
// The index of the filter in use when the last file dialog ended.
int file_dialog_last_filter();
