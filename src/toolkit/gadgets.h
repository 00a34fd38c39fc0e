// Numbered gadgets: one numbering for all windows.
//
// A gadget goes into the current gadget list (a window's gadget area, or the
// inner area of a scroll area) at a fixed position. Creating a gadget under
// a number in use destroys the old gadget first. Every user action on a
// gadget posts EVENT_GADGET with its number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkPixbuf GdkPixbuf;

enum GadgetKind {
    GADGET_NONE,
    GADGET_BUTTON,
    GADGET_CHECKBOX,
    GADGET_OPTION,
    GADGET_TEXT,
    GADGET_STRING,
    GADGET_SPIN,
    GADGET_TRACKBAR,
    GADGET_IMAGE,
    GADGET_COMBO_BOX,
    GADGET_SCROLL_AREA,
};

// The subkinds of a gadget event: any user action, and for the text field
// of an editable combo box also its text confirmed, by Return or by the
// keyboard focus leaving it.
enum GadgetEventSubkind {
    GADGET_EVENT_CHANGE = 0,
    GADGET_EVENT_COMMIT = 1,
};

// Image gadget flag: a sunken frame around the image.
constexpr int IMAGE_GADGET_FRAMED = 1;
// Combo box flag: the text field accepts any text.
constexpr int COMBO_BOX_EDITABLE = 1;
// Scroll area flag: a sunken border around the area.
constexpr int SCROLL_AREA_BORDER = 1;
// Text gadget flag: centred; without it the text is left-aligned. Either way
// it is centred vertically, and a carriage return breaks the line.
constexpr int TEXT_GADGET_CENTERED = 2;
// Spin box flag: the text always shows the value in decimal.
constexpr int SPIN_GADGET_NUMERIC = 8;

void gadget_table_init();

int button_gadget(int number, int x, int y, int width, int height, const std::string& text);
int checkbox_gadget(int number, int x, int y, int width, int height, const std::string& text);
// Option gadgets created one after another, with no other gadget between
// them, form a group in which selecting one deselects the others; the first
// of a group is selected when it is created.
int option_gadget(int number, int x, int y, int width, int height, const std::string& text);
int text_gadget(int number, int x, int y, int width, int height, const std::string& text,
                int flags);
// A one-line text field. Return in it presses its window's default button
// (gadget_default_set).
int string_gadget(int number, int x, int y, int width, int height, const std::string& text);
// Whole numbers from minimum to maximum. The arrows change the value by 1 and
// post an event; so does a value set by the program when it changes the
// shown text, and typed text once it is committed (Return, or the field
// losing the focus, or the program reading the value). A committed number
// outside the range becomes the nearest end of it, in the text as well.
// Return commits the text, then presses the window's default button.
int spin_gadget(int number, int x, int y, int width, int height, int minimum, int maximum,
                int flags);
// A horizontal slider of whole numbers. Moving it posts an event; a value set
// by the program posts none.
int trackbar_gadget(int number, int x, int y, int width, int height, int minimum, int maximum);
int combo_box_gadget(int number, int x, int y, int width, int height, int flags);
// The scroll area becomes the current gadget list until gadget_list_close.
int scroll_area_gadget(int number, int x, int y, int width, int height, int inner_width,
                       int inner_height, int step, int flags);
int image_gadget(int number, int x, int y, int width, int height, GdkPixbuf* image, int flags);

// Combo box: position -1 appends, any other inserts before that position.
int gadget_item_add(int number, int position, const std::string& text);
// Combo box: selects the item. Check box, option: ticks (non-zero) or
// clears. Spin box, track bar: sets the value, kept within the range.
int gadget_state_set(int number, int state);
// Image gadget: shows the image (null shows none) and takes its size.
int gadget_state_set(int number, GdkPixbuf* image);
// Paints the rectangle (x, y, width, height) of a picture into rgb: rows of
// stride bytes, 3 bytes (red, green, blue) per pixel. False when there is
// nothing to paint.
using ImagePainter = bool (*)(void* data, int x, int y, int width, int height, std::uint8_t* rgb,
                              std::size_t stride);
// Image gadget: shows a width x height picture that painter draws, with
// data, on demand: only the exposed part, a band at a time. The gadget takes
// the picture's size, as for an image, and is drawn again.
int gadget_painter_set(int number, int width, int height, ImagePainter painter, void* data);
int gadget_state_get(int number);
std::string gadget_text_get(int number);
int gadget_text_set(int number, const std::string& text);
// As gadget_text_set, without posting an event: what the program shows is
// no action of the user.
int gadget_text_show(int number, const std::string& text);
// As gadget_text_set, for text that is already UTF-8, such as a file name
// shown the way GLib displays it.
int gadget_text_set_utf8(int number, const std::string& utf8);
int gadget_hide(int number, int hidden);
// The name assistive technologies read for the gadget.
int gadget_accessible_name_set(int number, const std::string& text);
// Gives the gadget the keyboard focus (an editable combo box: its text field).
int gadget_focus_set(int number);
// 1 when the gadget holds its window's keyboard focus, whether or not that
// window is the active one.
int gadget_has_focus(int number);
// Makes the button its window's default: Return presses it wherever the
// focus is in that window, on other buttons, check boxes and options too,
// except on a button made to take Return itself (gadget_return_own).
int gadget_default_set(int number);
// With the focus on this button (a Cancel button), Return presses it, not
// the default: the user pointed at it.
int gadget_return_own(int number);
// Moves the gadget; the size changes only when both values are above 0.
int gadget_resize(int number, int x, int y, int width, int height);

// Makes the gadget area of the window whose handle is given the current list.
int gadget_list_use(GtkWidget* window);
// Makes the list that was current before the last scroll area current again.
void gadget_list_close();

struct GadgetGeometry {
    int x;
    int y;
    int width;
    int height;
};
// Where the program last placed the gadget, and the size it gave it. A
// button, check box, option or text whose text needs more room than that
// size takes the room it needs.
GadgetGeometry gadget_geometry(int number);
// How far to the right and down the texts of the window's gadgets reach,
// each from its gadget's place over the room it needs (gadgets in a scroll
// area are left out).
struct GadgetExtent {
    int right;
    int bottom;
};
GadgetExtent gadgets_text_extent(int window);
GadgetKind gadget_kind(int number);
int gadget_is_hidden(int number);
// The real widget that takes the user's input, for tests and the toolkit.
GtkWidget* gadget_widget(int number);

void gadgets_destroy_window(int window);
