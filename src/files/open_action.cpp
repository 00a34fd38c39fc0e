#include "files/open_action.h"

#include <string>

#include "app/main_window.h"
#include "app/object_numbers.h"
#include "app/program_state.h"
#include "files/image_load.h"
#include "files/image_metadata.h"
#include "text/catalogue.h"
#include "toolkit/boxes.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/file_dialog.h"
#include "toolkit/image_store.h"
#include "toolkit/scroll_view.h"

namespace {

// The one place where a loaded picture becomes the working image: whatever
// belongs to the picture moves with it from LOAD_IMAGE.
void work_image_take_loaded()
{
    image_move(LOAD_IMAGE, WORK_IMAGE);
    image_metadata_move(LOAD_IMAGE, WORK_IMAGE);
}

// The file goes into LOAD_IMAGE first: the working picture, its edits and
// everything shown stay as they were until the new picture is whole. The
// old picture is held meanwhile, as the view showed it anyway.
bool work_image_load(const std::string& path)
{
    BusyCursor busy;
    if (!image_load(LOAD_IMAGE, path)) {
        image_free(LOAD_IMAGE);
        return false;
    }
    work_image_take_loaded();
    // The layout shows the new picture at the current zoom.
    main_window_layout();
    return true;
}

bool work_image_replace(const std::string& path, const char* failure_suffix)
{
    if (work_image_load(path))
        return true;
    message_box(text(TEXT_ERROR), text(TEXT_LOAD_FAILED) + failure_suffix);
    return false;
}

// The chooser starts in the folder of the picture being edited, else (no
// picture, or the path forgotten by a cancelled open) where the last file
// was chosen. Only the folder is given: the name field stays empty.
std::string open_start_folder()
{
    if (current_path.empty())
        return "";
    const std::string::size_type slash = current_path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return current_path.substr(0, slash + 1);
}

}  // namespace

void open_action()
{
    const std::string chosen =
        open_file_dialog(text(TEXT_OPEN_TITLE), open_start_folder(), text(TEXT_OPEN_PATTERN), 0);
    if (chosen.empty()) {
        current_path.clear();
        return;
    }
    open_path(chosen);
}

bool open_path(const std::string& path)
{
    if (!work_image_replace(path, "-- open"))
        return false;
    current_path = path;
    scroll_area_scroll_to(VIEW_SCROLL_AREA, 0, 0);
    view_keys_give();
    return true;
}

void reset_action()
{
    if (current_path.empty())
        return;
    if (work_image_replace(current_path, "-- reset"))
        view_keys_give();
}
