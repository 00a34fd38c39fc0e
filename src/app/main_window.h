// The main window: menu bar, shortcuts, the "Info" and "Reset" buttons, the
// zoom box and the scrollable image view.
#pragma once

// Opens the 500 x 500 window titled "Brivane", centred on the screen; a
// file dropped on it posts EVENT_WINDOW_DROP.
void main_window_open();
// Builds the menu bar and the bottom row of gadgets from the current texts.
void main_controls_build();
// Creates the scroll area with the image view inside it; done once. A click
// on the picture gives it the keyboard focus, and the arrow, Page Up, Page
// Down, Home and End keys then scroll it; Control+wheel over it zooms and
// Shift+wheel scrolls it sideways.
void main_view_create();
// Gives the picture the keyboard focus, for a picture just shown.
void view_keys_give();
// Binds Control+O, Control+S and Control+Q to their menu items.
void main_shortcuts_add();
// Places the gadgets for the window's size and shows the zoomed image; the
// zoom box then shows the zoom in effect, unless its text is still pending
// (zoom_box_pending).
void main_window_layout();
// Shows the zoom the picture is shown at in the zoom box: zoom_percent, or
// 100 where the picture is shown unscaled because that zoom cannot be.
void zoom_box_show();
// Marks "Maximize window" when the main window is maximised and clears the
// mark when it is not, for the times its events did not reach the main loop.
void maximize_mark_update();
// Greys out the image commands and hides the bottom row while no image is loaded.
void image_commands_update();
