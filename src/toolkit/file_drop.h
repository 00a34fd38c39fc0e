// Files dropped on a window from a file manager.
#pragma once

#include <string>

// Makes the window a drop target for lists of files (text/uri-list, copied).
// A drop whose first file is a local one is accepted and posts
// EVENT_WINDOW_DROP for the window; any other drop (another place than a
// local file, a name that does not decode, no file at all, a window that
// is insensitive) is refused and posts nothing. Several files: the first
// one counts, as the user sees it first in the list.
int window_file_drop_enable(int number);

// The local path (the file system's own bytes) of the first file of a
// text/uri-list, or "" when the list holds none: comments and blank lines
// skipped, the URI's %-escapes decoded by GLib; a URI of another scheme or
// of another host, or one that does not decode, gives "".
std::string uri_list_first_local_path(const char* uris, int length);

// The file of the drop last taken from the queue with event_wait.
std::string event_dropped_file();
