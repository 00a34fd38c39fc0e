#include "files/open_action.h"

#include "app/main_window.h"
#include "app/program_state.h"
#include "files/image_load.h"
#include "text/catalogue.h"
#include "toolkit/boxes.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/file_dialog.h"
#include "toolkit/image_store.h"

namespace {

bool work_image_load(const std::string& path)
{
    BusyCursor busy;
    if (image_is_valid(WORK_IMAGE))
        image_free(WORK_IMAGE);
    if (!image_load(WORK_IMAGE, path))
        return false;
    // The layout shows the new picture at the current zoom.
    main_window_layout();
    return true;
}

void work_image_open(const std::string& path, const char* failure_suffix)
{
    // The view keeps what it showed; the empty slot greys the commands.
    if (!work_image_load(path))
        message_box(text(TEXT_ERROR), text(TEXT_LOAD_FAILED) + failure_suffix);
}

}  // namespace

void open_action()
{
    current_path = open_file_dialog(text(TEXT_OPEN_TITLE), "", text(TEXT_OPEN_PATTERN), 0);
    if (current_path.empty())
        return;
    work_image_open(current_path, "-- open");
}

void reset_action()
{
    if (current_path.empty())
        return;
    work_image_open(current_path, "-- reset");
}
