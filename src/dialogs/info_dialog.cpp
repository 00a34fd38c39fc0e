#include "dialogs/info_dialog.h"

#include <glib.h>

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

// current_path holds the file system's own bytes, which need not be the
// program's ISO-8859-15: the name is first made UTF-8 the way GLib shows
// file names, then taken into program text character by character. A
// character that program text cannot hold becomes "?", so the rest of the
// path stays readable instead of being cut at it.
std::string path_text(const std::string& path)
{
    gchar* shown = g_filename_display_name(path.c_str());
    std::string result;
    for (const gchar* p = shown; *p; p = g_utf8_next_char(p)) {
        gchar one[8] = {};
        g_unichar_to_utf8(g_utf8_get_char(p), one);
        const std::string byte = text_from_utf8(one);
        result += byte.size() == 1 && text_to_utf8(byte) == one ? byte : std::string("?");
    }
    g_free(shown);
    return result;
}

}  // namespace

std::string info_text()
{
    return text(TEXT_PATH) + ": " + path_text(current_path) + "\r" + text(TEXT_IMAGE_SIZE) +
           ": " + integer_to_text(image_width(WORK_IMAGE)) + " x " +
           integer_to_text(image_height(WORK_IMAGE)) + "\r" + text(TEXT_SIZE) + ": " +
           integer_to_text(file_size(current_path)) + " Bytes";
}

void info_dialog_run()
{
    window_open(EDIT_WINDOW, 0, 0, 400, 150, text(TEXT_INFORMATION),
                WINDOW_PARENT_CENTERED | WINDOW_SIZEABLE, window_handle(MAIN_WINDOW));
    image_gadget(PREVIEW_GADGET, 20, 20, 150, 100, image_handle(PREVIEW_IMAGE),
                 IMAGE_GADGET_FRAMED);
    // 1000 pixels wide: a long path runs past the window's edge and shows
    // when the user widens the window.
    text_gadget(INFO_TEXT, 180, 20, 1000, 80, info_text(), 0);
    // Only the close button ends it; clicks on the preview are ignored.
    while (event_wait(EVENT_WAIT_FOREVER) != EVENT_CLOSE_WINDOW) {
    }
}
