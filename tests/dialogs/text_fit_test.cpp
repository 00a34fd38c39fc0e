// Every text of the main window and of every dialog shown whole, in every
// language: each label, button, check box and option is measured in its
// own font and compared with the room the window gives it on screen, and
// each dialog's title with its window's width.
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/object_numbers.h"
#include "app/program_state.h"
#include "dialog_test_support.h"
#include "dialogs/dialog_gadgets.h"
#include "toolkit/gadgets.h"
#include "toolkit/windows.h"

namespace {

// What a window manager's title bar takes beside the title's text: its
// icon, three buttons and borders (Openbox gives a dialog three buttons).
const int TITLE_BAR_BUTTONS = 120;

struct Language {
    int item;
    const char* name;
};
const Language LANGUAGES[] = {
    {MENU_ENGLISH, "English"}, {MENU_GERMAN, "German"}, {MENU_FRENCH, "French"}};

const EditMode DIALOGS[] = {EDIT_BRIGHTNESS, EDIT_CONTRAST,      EDIT_RGB,
                            EDIT_RESIZE,     EDIT_MIRROR_ROTATE, EDIT_INFO};

// The highest gadget number any window uses.
const int GADGET_NUMBERS = 32;

struct PixelSize {
    int width;
    int height;
};

PixelSize text_size(GtkWidget* widget, const char* text)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, text);
    PixelSize size{0, 0};
    pango_layout_get_pixel_size(layout, &size.width, &size.height);
    g_object_unref(layout);
    return size;
}

GtkWidget* gadget_label(int number)
{
    GtkWidget* widget = gadget_widget(number);
    if (gadget_kind(number) == GADGET_TEXT)
        return widget;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    return GTK_IS_LABEL(child) ? child : nullptr;
}

bool shows_text(int number)
{
    const GadgetKind kind = gadget_kind(number);
    return kind == GADGET_BUTTON || kind == GADGET_CHECKBOX || kind == GADGET_OPTION ||
           kind == GADGET_TEXT;
}

// The rectangle the label's text takes on screen, in its window's gadget
// area, placed as the label places it.
GdkRectangle text_rectangle(GtkWidget* label, PixelSize text)
{
    gfloat xalign = 0, yalign = 0;
    gint xpad = 0, ypad = 0;
    gtk_misc_get_alignment(GTK_MISC(label), &xalign, &yalign);
    gtk_misc_get_padding(GTK_MISC(label), &xpad, &ypad);
    const GtkAllocation& a = label->allocation;
    const int spare_x = std::max(0, a.width - 2 * xpad - text.width);
    const int spare_y = std::max(0, a.height - 2 * ypad - text.height);
    return GdkRectangle{a.x + xpad + static_cast<int>(spare_x * xalign),
                        a.y + ypad + static_cast<int>(spare_y * yalign), text.width, text.height};
}

bool overlap(const GdkRectangle& a, const GdkRectangle& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The window has taken the size it asks for and given its gadgets theirs.
bool window_settled(int window)
{
    GtkWidget* handle = window_handle(window);
    if (!handle || !gtk_widget_get_mapped(handle))
        return false;
    int width = 0, height = 0;
    gtk_widget_get_size_request(handle, &width, &height);
    if ((width > 0 && handle->allocation.width != width) ||
        (height > 0 && handle->allocation.height != height))
        return false;
    for (int number = 0; number < GADGET_NUMBERS; ++number) {
        GtkWidget* widget = gadget_widget(number);
        if (widget && gtk_widget_get_toplevel(widget) == handle && !gadget_is_hidden(number) &&
            widget->allocation.width <= 1)
            return false;
    }
    return true;
}

// The resizable information window has taken the size it asked for once
// it has grown past the size it opened with.
bool info_grown()
{
    GtkWidget* handle = window_handle(EDIT_WINDOW);
    return window_settled(EDIT_WINDOW) && handle->allocation.width == window_width(EDIT_WINDOW) &&
           handle->allocation.height == window_height(EDIT_WINDOW) &&
           handle->allocation.width > 400;
}

// Checks every text of the window.
void texts_whole(int window, bool check_title)
{
    GtkWidget* handle = window_handle(window);
    ASSERT_NE(handle, nullptr);
    const GtkAllocation area = window_gadget_area(window)->allocation;
    std::vector<std::pair<int, GdkRectangle>> shown;
    for (int number = 0; number < GADGET_NUMBERS; ++number) {
        if (!shows_text(number) || gtk_widget_get_toplevel(gadget_widget(number)) != handle ||
            gadget_is_hidden(number))
            continue;
        GtkWidget* label = gadget_label(number);
        ASSERT_NE(label, nullptr) << "gadget " << number;
        const char* text = gtk_label_get_text(GTK_LABEL(label));
        const PixelSize size = text_size(label, text);
        SCOPED_TRACE(std::string("gadget ") + std::to_string(number) + " \"" + text + "\"");
        GtkRequisition requested;
        gtk_widget_size_request(gadget_widget(number), &requested);
        EXPECT_GE(requested.width, size.width);
        EXPECT_GE(requested.height, size.height);
        EXPECT_GE(label->allocation.width, size.width) << "the label is given less than its text";
        EXPECT_GE(label->allocation.height, size.height);
        const GdkRectangle place = text_rectangle(label, size);
        EXPECT_LE(place.x + place.width, area.width) << "the text runs out of the window";
        EXPECT_LE(place.y + place.height, area.height) << "the text runs out of the window";
        for (const auto& [other, other_place] : shown)
            EXPECT_FALSE(overlap(place, other_place)) << "covers the text of gadget " << other;
        shown.emplace_back(number, place);
    }
    EXPECT_FALSE(shown.empty()) << "no text was looked at";
    if (check_title) {
        const char* title = gtk_window_get_title(GTK_WINDOW(handle));
        EXPECT_LE(text_size(handle, title).width + TITLE_BAR_BUTTONS, handle->allocation.width)
            << "the title \"" << title << "\" is cut";
    }
}

// The information text's first line holds the path, shortened in the
// middle of its folders when the screen is too narrow for it, never at
// the file's name.
void info_path_shown_with_its_name(const std::string& name)
{
    const std::string text = gtk_label_get_text(GTK_LABEL(gadget_widget(INFO_TEXT)));
    const std::string first_line = text.substr(0, text.find('\n'));
    EXPECT_GE(first_line.size(), name.size());
    EXPECT_EQ(first_line.substr(first_line.size() - name.size()), name);
    EXPECT_NE(first_line.find("\u2026"), std::string::npos) << first_line;
}

class TextFit : public DialogTest {};

TEST_F(TextFit, EveryTextIsWholeInEveryLanguage)
{
    load_random_image(640, 480, 3);
    // A path longer than the screen is wide: the information box shows it
    // shortened.
    current_path = "/tmp";
    for (int depth = 0; depth < 12; ++depth)
        current_path += "/Photos de vacances en Bretagne";
    current_path += "/picture.png";
    for (const Language& language : LANGUAGES) {
        SCOPED_TRACE(language.name);
        choose_menu_item(language.item);
        run_until([] { return window_settled(MAIN_WINDOW); }, "the main window laid out");
        run_until_idle();
        {
            SCOPED_TRACE("main window");
            texts_whole(MAIN_WINDOW, false);
        }
        for (const EditMode mode : DIALOGS) {
            SCOPED_TRACE(std::string("dialog ") + std::to_string(mode));
            run_dialog(mode, {[mode] {
                                  return mode == EDIT_INFO ? info_grown()
                                                           : window_settled(EDIT_WINDOW);
                              },
                              act([] { texts_whole(EDIT_WINDOW, true); }),
                              act([mode] {
                                  if (mode == EDIT_INFO)
                                      info_path_shown_with_its_name("/picture.png");
                              }),
                              act([] { window_close_button(EDIT_WINDOW); })});
        }
    }
}

}  // namespace
