#include "app/main_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "app/main_window.h"
#include "app/object_numbers.h"
#include "app/program_state.h"
#include "app/view_place.h"
#include "dialogs/edit_dialog.h"
#include "dialogs/preview_reduction.h"
#include "files/open_action.h"
#include "files/save_action.h"
#include "imageops/tone_filters.h"
#include "text/catalogue.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/events.h"
#include "toolkit/file_drop.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/menus.h"
#include "toolkit/text_number.h"
#include "toolkit/windows.h"

namespace {

struct LanguageItem {
    MenuItem item;
    Language language;
};
constexpr LanguageItem LANGUAGE_ITEMS[] = {
    {MENU_ENGLISH, LANGUAGE_ENGLISH},
    {MENU_GERMAN, LANGUAGE_GERMAN},
    {MENU_FRENCH, LANGUAGE_FRENCH},
};

int zoom_item_of(int percent)
{
    for (const ZoomFactor& factor : ZOOM_FACTORS)
        if (factor.percent == percent)
            return factor.item;
    return 0;
}

// The zoom change itself, as zoom_set without its zoom box.
void zoom_apply(int percent, ViewAnchor anchor = VIEW_CENTRE)
{
    const int old = static_cast<int>(std::nearbyint(zoom_percent));
    const bool picture = image_is_valid(WORK_IMAGE) != 0;
    const ViewSize before = view_shown_size();
    const ViewPlace place = picture ? view_place_read(before, anchor) : ViewPlace{0.5, 0.5, anchor};
    percent = std::clamp(percent, -ZOOM_PERCENT_LIMIT, ZOOM_PERCENT_LIMIT);
    zoom_percent = static_cast<float>(percent);
    if (const int item = zoom_item_of(old))
        menu_item_set_checked(MAIN_MENU, item, 0);
    if (const int item = zoom_item_of(percent))
        menu_item_set_checked(MAIN_MENU, item, 1);
    // Without a picture the layout is instant: the busy cursor would only
    // load the cursor theme, which the first layout at start-up would pay for.
    std::optional<BusyCursor> busy;
    if (picture)
        busy.emplace();
    main_window_layout();
    const ViewSize after = view_shown_size();
    if (picture && (after.width != before.width || after.height != before.height))
        view_place_keep(place);
}

// The user is typing into the zoom box: a change of its text while its
// field has the keyboard focus, neither chosen from its list nor confirmed
// with Return or by leaving the field.
bool zoom_box_is_typed_into()
{
    return gadget_has_focus(ZOOM_COMBO) && gadget_state_get(ZOOM_COMBO) < 0 &&
           event_subkind() != GADGET_EVENT_COMMIT;
}

void language_change(MenuItem chosen, Language language)
{
    if (menu_item_is_checked(MAIN_MENU, chosen))
        return;
    language_load(language);
    main_controls_build();
    main_window_layout();
    for (const LanguageItem& entry : LANGUAGE_ITEMS)
        menu_item_set_checked(MAIN_MENU, entry.item, entry.item == chosen ? 1 : 0);
}

void maximize_toggle()
{
    // The mark is left alone here: it follows the window's real state
    // through the maximise and restore events.
    if (menu_item_is_checked(MAIN_MENU, MENU_MAXIMIZE))
        window_set_state(MAIN_WINDOW, WINDOW_STATE_NORMAL);
    else
        window_set_state(MAIN_WINDOW, WINDOW_STATE_MAXIMIZE);
}

void menu_dispatch(int item)
{
    switch (item) {
    case MENU_OPEN:
        open_action();
        return;
    case MENU_SAVE:
        save_action();
        return;
    case MENU_BRIGHTNESS:
        edit_dialog(EDIT_BRIGHTNESS);
        return;
    case MENU_CONTRAST:
        edit_dialog(EDIT_CONTRAST);
        return;
    case MENU_RGB_VALUES:
        edit_dialog(EDIT_RGB);
        return;
    case MENU_RESIZE:
        edit_dialog(EDIT_RESIZE);
        return;
    case MENU_MIRROR_ROTATE:
        edit_dialog(EDIT_MIRROR_ROTATE);
        return;
    case MENU_CLOSE:
        last_event_kind = EVENT_CLOSE_WINDOW;
        return;
    case MENU_BLACK_WHITE: {
        BusyCursor busy;
        filter_grey(WORK_IMAGE);
        main_window_layout();
        return;
    }
    case MENU_SEPIA: {
        BusyCursor busy;
        filter_sepia(WORK_IMAGE);
        main_window_layout();
        return;
    }
    case MENU_ENGLISH:
    case MENU_GERMAN:
    case MENU_FRENCH:
        for (const LanguageItem& entry : LANGUAGE_ITEMS)
            if (entry.item == item)
                language_change(entry.item, entry.language);
        return;
    case MENU_MAXIMIZE:
        maximize_toggle();
        return;
    default:
        break;
    }
    for (const ZoomFactor& factor : ZOOM_FACTORS)
        if (factor.item == item)
            zoom_set(factor.percent);
}

void gadget_dispatch(int gadget)
{
    switch (gadget) {
    case RESET_BUTTON:
        reset_action();
        return;
    case INFO_BUTTON:
        edit_dialog(EDIT_INFO);
        return;
    case ZOOM_COMBO:
        // The layout shows the zoom in effect, unless the user is typing.
        zoom_box_pending = zoom_box_is_typed_into();
        zoom_apply(static_cast<std::int32_t>(
            static_cast<std::uint32_t>(text_to_integer(gadget_text_get(ZOOM_COMBO)))));
        return;
    default:
        return;
    }
}

}  // namespace

void zoom_set(int percent, ViewAnchor anchor)
{
    zoom_box_pending = false;
    zoom_apply(percent, anchor);
}

int main_loop_pass(int wait_ms)
{
    image_commands_update();
    preview_reduction_ahead();
    last_event_kind = event_wait(wait_ms);
    // Anything the user does but typing into the zoom box ends the typing.
    // (A selection that main_controls_build made is a zoom box event too.)
    if (last_event_kind == EVENT_MENU || last_event_kind == EVENT_WINDOW_DROP ||
        (last_event_kind == EVENT_GADGET && event_gadget() != ZOOM_COMBO))
        zoom_box_pending = false;
    switch (last_event_kind) {
    case EVENT_MENU:
        menu_dispatch(event_menu());
        break;
    case EVENT_GADGET:
        gadget_dispatch(event_gadget());
        break;
    case EVENT_WINDOW_DROP:
        open_path(event_dropped_file());
        break;
    case EVENT_SIZE_WINDOW:
        main_window_layout();
        break;
    case EVENT_MAXIMIZE_WINDOW:
        main_window_layout();
        menu_item_set_checked(MAIN_MENU, MENU_MAXIMIZE, 1);
        break;
    case EVENT_RESTORE_WINDOW:
        main_window_layout();
        menu_item_set_checked(MAIN_MENU, MENU_MAXIMIZE, 0);
        break;
    default:
        break;
    }
    return last_event_kind;
}

void main_loop()
{
    // Passes without an event change nothing, so the wait blocks inside
    // GTK until something happens.
    while (main_loop_pass(EVENT_WAIT_FOREVER) != EVENT_CLOSE_WINDOW) {
    }
}
