/*
 * Shows modal boxes over the main window. Each function builds a GTK dialog and converts program
 * text to UTF-8 for GTK. It runs the dialog in GTK's nested loop until there is a response, then
 * destroys it and tells the busy cursor that a top-level window has closed. input_box converts the
 * entry's text back to program text only when the response was OK.
 */
#include "toolkit/boxes.h"

#include <gtk/gtk.h>

#include "toolkit/busy_cursor.h"

#include "toolkit/text_codec.h"
#include "toolkit/windows.h"

namespace {

// Boxes stand over the main window when there is one.
GtkWindow* box_parent()
{
    GtkWidget* main_window = window_handle(0);
    // With no main window the box has no parent, so centring on the parent has nothing to centre
    // on.
    return main_window ? GTK_WINDOW(main_window) : nullptr;
}

}  // namespace

void message_box(const std::string& title, const std::string& text)
{
    GtkWidget* box = gtk_message_dialog_new(box_parent(), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                            GTK_BUTTONS_OK, "%s", text_to_utf8(text).c_str());
    gtk_window_set_title(GTK_WINDOW(box), text_to_utf8(title).c_str());
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    // This comes after the destroy, so the next busy cursor waits for the window manager to remove
    // this box's frame before it redraws.
    busy_cursor_window_closed();
}

std::string input_box(const std::string& title, const std::string& prompt,
                      const std::string& default_text)
{
    GtkWidget* box = gtk_dialog_new_with_buttons(text_to_utf8(title).c_str(), box_parent(),
                                                 GTK_DIALOG_MODAL, GTK_STOCK_OK,
                                                 GTK_RESPONSE_OK, nullptr);
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(box));
    GtkWidget* label = gtk_label_new(text_to_utf8(prompt).c_str());
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), text_to_utf8(default_text).c_str());
    // Return in the field fires the default response set above, so it acts like pressing OK.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 6);
    gtk_box_pack_start(GTK_BOX(area), entry, FALSE, FALSE, 6);
    gtk_widget_show_all(area);
    std::string answer;
    if (gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_OK)
        answer = text_from_utf8(gtk_entry_get_text(GTK_ENTRY(entry)));
    gtk_widget_destroy(box);
    busy_cursor_window_closed();
    return answer;
}
