/*
 * Runs GTK's modal file chooser for opening or saving. file_dialog_run builds the dialog and sets
 * where it starts from the default file or the last folder. It then adds the filters parsed from
 * the pattern string and runs the dialog. Afterwards it records the chosen file's folder and the
 * filter in use, which persist across dialogs. file_filters_parse walks the pattern string,
 * switching between a name field and pattern fields at each "|".
 */
#include "toolkit/file_dialog.h"

#include <gtk/gtk.h>

#include <memory>

#include "toolkit/busy_cursor.h"
#include "toolkit/text_codec.h"

namespace {

// Stays 0 until a dialog has ended, and is updated even when the user cancels.
int last_filter_index = 0;
// The folder of the last file chosen in either dialog: where a dialog with
// no default file starts, so the user finds the place of the last choice.
std::string last_folder;

struct GFree {
    void operator()(gchar* p) const { g_free(p); }
};
using OwnedString = std::unique_ptr<gchar, GFree>;

enum class DialogKind { OPEN, SAVE };

void filters_add(GtkFileChooser* chooser, const std::string& pattern, int pattern_index)
{
    GtkFileFilter* initial = nullptr;
    const std::vector<FileFilter> filters = file_filters_parse(pattern);
    for (std::size_t i = 0; i < filters.size(); ++i) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, text_to_utf8(filters[i].name).c_str());
        for (const std::string& glob : filters[i].patterns)
            gtk_file_filter_add_pattern(filter, text_to_utf8(glob).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
        // An index that matches no filter selects none here, leaving the choice to GTK.
        if (static_cast<int>(i) == pattern_index)
            initial = filter;
    }
    if (initial)
        gtk_file_chooser_set_filter(chooser, initial);
}

void default_file_set(GtkFileChooser* chooser, const std::string& default_file)
{
    if (default_file.empty()) {
        if (!last_folder.empty())
            gtk_file_chooser_set_current_folder(chooser, last_folder.c_str());
        return;
    }
    // A trailing "/" marks a folder: the dialog opens inside it with no name filled in.
    if (default_file.back() == '/') {
        gtk_file_chooser_set_current_folder(chooser, default_file.c_str());
        return;
    }
    // When GTK does not take the whole name, the folder and the shown name are set separately
    // below.
    if (gtk_file_chooser_set_filename(chooser, default_file.c_str()))
        return;
    // The name field takes UTF-8; a name in another encoding is shown as
    // readably as GLib can.
    OwnedString shown(g_filename_display_basename(default_file.c_str()));
    OwnedString folder(g_path_get_dirname(default_file.c_str()));
    // A bare name such as "pic.png" has the dirname ".", so the folder is set only when the path
    // names one.
    if (default_file.find('/') != std::string::npos)
        gtk_file_chooser_set_current_folder(chooser, folder.get());
    gtk_file_chooser_set_current_name(chooser, shown.get());
}

int filter_index(GtkFileChooser* chooser)
{
    GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    // g_slist_index gives -1 for a filter not in the list; that case, and having no current
    // filter, both report 0.
    const int index = current ? g_slist_index(filters, current) : 0;
    g_slist_free(filters);
    return index < 0 ? 0 : index;
}

std::string file_dialog_run(DialogKind kind, const std::string& title,
                            const std::string& default_file, const std::string& pattern,
                            int pattern_index)
{
    const bool save = kind == DialogKind::SAVE;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        text_to_utf8(title).c_str(), nullptr,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, GTK_STOCK_CANCEL,
        GTK_RESPONSE_CANCEL, save ? GTK_STOCK_SAVE : GTK_STOCK_OPEN, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    // The dialog has no parent window, but modal still blocks input to the program's other windows
    // while it runs.
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // Replacing a file without asking could lose a picture.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, save);
    default_file_set(chooser, default_file);
    filters_add(chooser, pattern, pattern_index);

    std::string chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // The file system's own bytes, so any name that exists can be opened.
        OwnedString name(gtk_file_chooser_get_filename(chooser));
        if (name) {
            chosen = name.get();
            OwnedString folder(g_path_get_dirname(chosen.c_str()));
            last_folder = folder.get();
        }
    }
    // This must run before the destroy, which frees the chooser and its filters.
    last_filter_index = filter_index(chooser);
    gtk_widget_destroy(dialog);
    // The flag is set whether the user accepted or cancelled, since either way a window has
    // closed.
    busy_cursor_window_closed();
    return chosen;
}

}  // namespace

std::vector<FileFilter> file_filters_parse(const std::string& pattern)
{
    std::vector<FileFilter> filters;
    bool in_patterns = false;
    std::string field;
    // filters is never empty here: in_patterns only becomes true after a push_back.
    auto add_pattern = [&] { filters.back().patterns.push_back(field == "*.*" ? "*" : field); };
    for (char c : pattern) {
        // Trace of "A|*.*|B": "A" becomes a filter name, "*.*" is stored as "*" at the second "|",
        // and "B" is left with no "|" after it, so it makes no filter.
        if (c == '|') {
            if (in_patterns) {
                add_pattern();
                in_patterns = false;
            } else {
                filters.push_back(FileFilter{field, {}});
                in_patterns = true;
            }
            field.clear();
        } else if (c == ';' && in_patterns) {
            add_pattern();
            field.clear();
        } else {
            field += c;
        }
    }
    // A pattern field that ends the string still counts, even when empty: "A|" gives filter "A"
    // with one empty pattern.
    if (in_patterns)
        add_pattern();
    return filters;
}

std::string open_file_dialog(const std::string& title, const std::string& default_file,
                             const std::string& pattern, int pattern_index)
{
    return file_dialog_run(DialogKind::OPEN, title, default_file, pattern, pattern_index);
}

std::string save_file_dialog(const std::string& title, const std::string& default_file,
                             const std::string& pattern, int pattern_index)
{
    return file_dialog_run(DialogKind::SAVE, title, default_file, pattern, pattern_index);
}

int file_dialog_last_filter()
{
    return last_filter_index;
}
