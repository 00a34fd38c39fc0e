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
// program's ISO-8859-15: the name is shown as GLib displays file names, in
// UTF-8, and the rest of the text is converted around it.
std::string path_display(const std::string& path)
{
    gchar* shown = g_filename_display_name(path.c_str());
    std::string result = shown;
    g_free(shown);
    return result;
}

}  // namespace

std::string info_text_utf8()
{
    return text_to_utf8(text(TEXT_PATH) + ": ") + path_display(current_path) +
           text_to_utf8("\r" + text(TEXT_IMAGE_SIZE) + ": " +
                        integer_to_text(image_width(WORK_IMAGE)) + " x " +
                        integer_to_text(image_height(WORK_IMAGE)) + "\r" + text(TEXT_SIZE) +
                        ": " + integer_to_text(file_size(current_path)) + " Bytes");
}

void info_dialog_run()
{
    window_open(EDIT_WINDOW, 0, 0, 400, 150, text(TEXT_INFORMATION),
                WINDOW_PARENT_CENTERED | WINDOW_SIZEABLE, window_handle(MAIN_WINDOW));
    image_gadget(PREVIEW_GADGET, 20, 20, 150, 100, image_handle(PREVIEW_IMAGE),
                 IMAGE_GADGET_FRAMED);
    // 1000 pixels wide: a long path runs past the window's edge and shows
    // when the user widens the window.
    text_gadget(INFO_TEXT, 180, 20, 1000, 80, "", 0);
    gadget_text_set_utf8(INFO_TEXT, info_text_utf8());
    // Only the close button or Escape ends it; clicks on the preview are ignored.
    window_close_on_escape(EDIT_WINDOW);
    while (event_wait(EVENT_WAIT_FOREVER) != EVENT_CLOSE_WINDOW) {
    }
}
