#include "modal_answers.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <utility>
#include <vector>

namespace {

// How long a file chooser may take to check an answered name before the
// test fails; a passing run never waits this long.
constexpr gint64 CHECK_TIMEOUT = 60 * G_USEC_PER_SEC;
// How long a cancelled chooser is given to tell the folder it shows.
constexpr gint64 FOLDER_TIMEOUT = 2 * G_USEC_PER_SEC;

// The innermost mapped modal dialog: one that no other mapped modal dialog
// stands over. A dialog is answered only once it is on screen, as a user
// would.
GtkWidget* modal_dialog()
{
    std::vector<GtkWidget*> dialogs;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it; it = it->next) {
        GtkWidget* window = GTK_WIDGET(it->data);
        if (GTK_IS_DIALOG(window) && gtk_widget_get_mapped(window) &&
            gtk_window_get_modal(GTK_WINDOW(window)))
            dialogs.push_back(window);
    }
    g_list_free(windows);
    for (GtkWidget* candidate : dialogs) {
        bool covered = false;
        for (GtkWidget* other : dialogs)
            if (gtk_window_get_transient_for(GTK_WINDOW(other)) == GTK_WINDOW(candidate))
                covered = true;
        if (!covered)
            return candidate;
    }
    return nullptr;
}

GtkWidget* first_entry(GtkWidget* widget)
{
    if (GTK_IS_ENTRY(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* it = children; it && !found; it = it->next)
        found = first_entry(GTK_WIDGET(it->data));
    g_list_free(children);
    return found;
}

std::string message_text(GtkWidget* dialog)
{
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

ModalKind kind_of(GtkWidget* dialog)
{
    if (GTK_IS_FILE_CHOOSER_DIALOG(dialog))
        return ModalKind::FILE_CHOOSER;
    if (GTK_IS_MESSAGE_DIALOG(dialog))
        return ModalKind::MESSAGE_BOX;
    return ModalKind::INPUT_BOX;
}

const char* kind_name(ModalKind kind)
{
    switch (kind) {
    case ModalKind::FILE_CHOOSER:
        return "file chooser";
    case ModalKind::INPUT_BOX:
        return "input box";
    case ModalKind::MESSAGE_BOX:
        return "message box";
    }
    return "dialog";
}

void close_dialog(GtkWidget* dialog)
{
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
}


// The chooser takes a folder and a selection asynchronously: answer only
// once it reports the whole path as chosen.
std::string chooser_folder(GtkWidget* dialog)
{
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
    const std::string shown = folder ? folder : "";
    g_free(folder);
    return shown;
}

bool chooser_ready(GtkFileChooser* chooser, const std::string& path)
{
    gchar* selected = gtk_file_chooser_get_filename(chooser);
    const bool ready = selected && path == selected;
    g_free(selected);
    return ready;
}

}  // namespace

ModalAnswers::ModalAnswers(std::vector<ModalAnswer> answers) : answers_(std::move(answers))
{
    source_ = g_timeout_add(20, reinterpret_cast<GSourceFunc>(&ModalAnswers::on_tick), this);
}

ModalAnswers::~ModalAnswers()
{
    g_source_remove(source_);
    while (!answered_.empty())
        forget(answered_.front().dialog);
    for (const std::string& title : unexpected_)
        ADD_FAILURE() << "a dialog no answer expected: " << title;
    for (std::size_t n = next_; n < answers_.size(); ++n)
        ADD_FAILURE() << "an expected " << kind_name(answers_[n].kind) << " never came (answer "
                      << n + 1 << " of " << answers_.size() << ")";
}

std::size_t ModalAnswers::withdraw_unused()
{
    const std::size_t left = unused();
    answers_.resize(next_);
    return left;
}

// The dialog has passed the response on, or is gone: stop watching it.
void ModalAnswers::forget(void* dialog)
{
    g_signal_handlers_disconnect_by_data(dialog, this);
    for (auto it = answered_.begin(); it != answered_.end();) {
        if (it->dialog == dialog)
            it = answered_.erase(it);
        else
            ++it;
    }
}

// A file chooser stops the response while it checks the name (whether the
// folder exists, whether to ask before replacing the file) and gives it
// again when it is done; a handler connected after the chooser's own runs
// only for the response that gets through.
void ModalAnswers::respond(void* dialog, int response)
{
    answered_.push_back(Answered{dialog, g_get_monotonic_time()});
    auto gone = +[](GtkWidget* widget, gpointer self) {
        static_cast<ModalAnswers*>(self)->forget(widget);
    };
    auto passed = +[](GtkDialog* widget, int, gpointer self) {
        static_cast<ModalAnswers*>(self)->forget(widget);
    };
    g_signal_connect(dialog, "destroy", G_CALLBACK(gone), this);
    g_signal_connect(dialog, "response", G_CALLBACK(passed), this);
    gtk_dialog_response(GTK_DIALOG(dialog), response);
}

int ModalAnswers::on_tick(void* self)
{
    return static_cast<ModalAnswers*>(self)->tick() ? TRUE : FALSE;
}

bool ModalAnswers::tick()
{
    GtkWidget* dialog = modal_dialog();
    if (!dialog)
        return true;
    // A file chooser that was answered stays up while it checks the name;
    // it then closes or asks its own question.
    for (const Answered& done : answered_) {
        if (done.dialog != dialog)
            continue;
        if (g_get_monotonic_time() - done.since > CHECK_TIMEOUT) {
            const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
            unexpected_.push_back(std::string(title ? title : "(untitled)") +
                                  " (never took its answer)");
            forget(dialog);
            close_dialog(dialog);
        }
        return true;
    }
    const ModalKind kind = kind_of(dialog);
    if (handled_ != dialog) {
        if (next_ >= answers_.size() || answers_[next_].kind != kind) {
            const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
            std::string what = std::string(kind_name(kind)) + " \"" + (title ? title : "") + "\"";
            if (kind == ModalKind::MESSAGE_BOX)
                what += ": " + message_text(dialog);
            unexpected_.push_back(what);
            close_dialog(dialog);
            return true;
        }
        handled_ = dialog;
        handled_since_ = g_get_monotonic_time();
        const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
        seen_.push_back(ModalSeen{kind, title ? title : "",
                                  kind == ModalKind::MESSAGE_BOX ? message_text(dialog) : "",
                                  kind == ModalKind::FILE_CHOOSER ? chooser_folder(dialog) : ""});
        const ModalAnswer& answer = answers_[next_];
        if (kind == ModalKind::FILE_CHOOSER && answer.accept) {
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
            if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
                gchar* folder = g_path_get_dirname(answer.text.c_str());
                gchar* name = g_path_get_basename(answer.text.c_str());
                gchar* shown = g_filename_display_name(name);
                gtk_file_chooser_set_current_folder(chooser, folder);
                gtk_file_chooser_set_current_name(chooser, shown);
                g_free(shown);
                g_free(name);
                g_free(folder);
            } else {
                gtk_file_chooser_set_filename(chooser, answer.text.c_str());
            }
        }
        if (kind == ModalKind::INPUT_BOX) {
            if (GtkWidget* entry = first_entry(dialog))
                gtk_entry_set_text(GTK_ENTRY(entry), answer.text.c_str());
        }
    }
    const ModalAnswer& answer = answers_[next_];
    if (kind == ModalKind::FILE_CHOOSER && answer.accept &&
        !chooser_ready(GTK_FILE_CHOOSER(dialog), answer.text))
        return true;  // ask again on the next tick
    // A chooser learns the folder it was given a moment after it shows;
    // one that is cancelled is asked until it knows, or for a while.
    if (kind == ModalKind::FILE_CHOOSER && !answer.accept && seen_.back().folder.empty()) {
        seen_.back().folder = chooser_folder(dialog);
        if (seen_.back().folder.empty() &&
            g_get_monotonic_time() - handled_since_ < FOLDER_TIMEOUT)
            return true;
    }
    ++next_;
    handled_ = nullptr;
    // A message box has one button whatever it answers; GTK's question
    // before replacing a file takes this answer as "Replace".
    const int response = !answer.accept                  ? GTK_RESPONSE_DELETE_EVENT
                         : kind == ModalKind::INPUT_BOX ? GTK_RESPONSE_OK
                                                        : GTK_RESPONSE_ACCEPT;
    respond(dialog, response);
    return true;
}
