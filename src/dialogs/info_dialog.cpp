#include "dialogs/info_dialog.h"

#include <glib.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/object_numbers.h"
#include "app/program_state.h"
#include "dialogs/dialog_gadgets.h"
#include "text/catalogue.h"
#include "toolkit/events.h"
#include "toolkit/file_size.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/text_codec.h"
#include "toolkit/text_number.h"
#include "toolkit/windows.h"

namespace {

constexpr int INFO_WIDTH = 400;
constexpr int INFO_HEIGHT = 150;
constexpr int TEXT_X = 180;
constexpr int TEXT_Y = 20;
constexpr int EDGE_ROOM = 20;

// current_path holds the file system's own bytes, which need not be the
// program's ISO-8859-15: the name is shown as GLib displays file names, in
// UTF-8, and the rest of the text is converted around it.
std::string path_display(const std::string& path)
{
    gchar* shown = g_filename_display_name(path.c_str());
    std::string result = shown;
    g_free(shown);
    return result;
}

// The folder with all but `kept` of its characters taken from its middle,
// an ellipsis in their place, then the name.
std::string path_shortened(const std::string& folder, long kept, const std::string& name)
{
    const long characters = g_utf8_strlen(folder.c_str(), -1);
    const char* head_end = g_utf8_offset_to_pointer(folder.c_str(), (kept + 1) / 2);
    const char* tail = g_utf8_offset_to_pointer(folder.c_str(), characters - kept / 2);
    return std::string(folder.c_str(), head_end) + "\u2026" + tail + name;
}

}  // namespace

std::string info_path_label()
{
    return text_to_utf8(text(TEXT_PATH) + ": ");
}

std::string info_text_utf8(const std::string& path_line)
{
    return path_line + text_to_utf8("\r" + text(TEXT_IMAGE_SIZE) + ": " +
                        integer_to_text(image_width(WORK_IMAGE)) + " x " +
                        integer_to_text(image_height(WORK_IMAGE)) + "\r" + text(TEXT_SIZE) +
                        ": " + integer_to_text(file_size(current_path)) + " Bytes");
}

std::string info_path_fitted(const std::string& label, const std::string& path, int room,
                             const std::function<int(const std::string&)>& width_of)
{
    const std::string::size_type slash = path.rfind('/');
    if (width_of(label + path) <= room || slash == std::string::npos)
        return label + path;
    const std::string folder = path.substr(0, slash + 1);
    const std::string name = path.substr(slash + 1);
    // The most characters of the folder, from both its ends, that fit.
    long fits = 0;
    long too_many = g_utf8_strlen(folder.c_str(), -1);
    while (too_many - fits > 1) {
        const long kept = (fits + too_many) / 2;
        if (width_of(label + path_shortened(folder, kept, name)) <= room)
            fits = kept;
        else
            too_many = kept;
    }
    return label + path_shortened(folder, fits, name);
}

namespace {

// The box grows to its texts, from the size it opened with up to what the
// work area holds.
void info_window_fit()
{
    const GadgetExtent extent = gadgets_text_extent(EDIT_WINDOW);
    const int width = std::min(std::max(INFO_WIDTH, extent.right + EDGE_ROOM),
                               std::max(INFO_WIDTH, window_room_width(EDIT_WINDOW)));
    const int height = std::min(std::max(INFO_HEIGHT, extent.bottom + EDGE_ROOM),
                                std::max(INFO_HEIGHT, window_room_height(EDIT_WINDOW)));
    window_resize(EDIT_WINDOW, TOOLKIT_KEEP, TOOLKIT_KEEP, width, height);
}

}  // namespace

void info_dialog_run()
{
    window_open(EDIT_WINDOW, 0, 0, INFO_WIDTH, INFO_HEIGHT, text(TEXT_INFORMATION),
                WINDOW_PARENT_CENTERED | WINDOW_SIZEABLE, window_handle(MAIN_WINDOW));
    image_gadget(PREVIEW_GADGET, 20, 20, 150, 100, image_handle(PREVIEW_IMAGE),
                 IMAGE_GADGET_FRAMED);
    text_gadget(INFO_TEXT, TEXT_X, TEXT_Y, INFO_WIDTH - TEXT_X - EDGE_ROOM, 80, "", 0);
    // A path too long for the screen loses characters from the middle of
    // its folders, never from the file's name.
    const int room = window_room_width(EDIT_WINDOW) - TEXT_X - EDGE_ROOM;
    const std::string path_line =
        info_path_fitted(info_path_label(), path_display(current_path), room,
                         [](const std::string& line) { return window_text_width(EDIT_WINDOW, line); });
    gadget_text_set_utf8(INFO_TEXT, info_text_utf8(path_line));
    info_window_fit();
    // Only the close button or Escape ends it; clicks on the preview are ignored.
    window_close_on_escape(EDIT_WINDOW);
    while (event_wait(EVENT_WAIT_FOREVER) != EVENT_CLOSE_WINDOW) {
    }
}
