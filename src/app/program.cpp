/*
 * Starts and ends a run. program_startup brings up GTK, then the toolkit's tables, then resets the
 * shared state and builds the main window in that order. program_shutdown frees the images, then
 * closes both windows.
 */
#include "app/program.h"

#include <gtk/gtk.h>

#include "app/main_window.h"
#include "app/object_numbers.h"
#include "app/program_state.h"
#include "files/image_formats.h"
#include "text/catalogue.h"
#include "toolkit/events.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/menus.h"
#include "toolkit/windows.h"

bool program_startup(int* argc, char*** argv)
{
    // GTK is checked before any table or state is touched, so a false return leaves nothing to
    // undo.
    if (!gtk_init_check(argc, argv))
        return false;
    event_queue_init();
    image_store_init();
    gadget_table_init();
    window_table_init();
    menu_table_init();
    zoom_percent = 100.0f;
    image_formats_register();
    current_path.clear();
    save_path.clear();
    jpeg_quality = 0;
    last_event_kind = EVENT_NONE;
    zoom_box_pending = false;
    // The texts load before the window is built because the menu and buttons take their labels
    // from the current language.
    language_load(LANGUAGE_ENGLISH);
    main_window_open();
    main_controls_build();
    main_view_create();
    view_keys_give();
    main_shortcuts_add();
    // No layout here: the first comes from the zoom box's selection event,
    // which the main loop handles on one of its first passes.
    return true;
}

void program_shutdown()
{
    image_store_shutdown();
    // After each close, the GTK events queued so far are run before the next window closes.
    for (int number = MAIN_WINDOW; number <= EDIT_WINDOW; ++number) {
        window_close(number);
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
    }
}
