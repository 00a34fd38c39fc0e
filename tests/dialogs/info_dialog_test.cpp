#include <gtk/gtk.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <string>

#include "app/object_numbers.h"
#include "app/program_state.h"
#include "dialog_test_support.h"
#include "dialogs/dialog_gadgets.h"
#include "dialogs/info_dialog.h"
#include "support/hang_guard.h"
#include "toolkit/events.h"
#include "toolkit/gadgets.h"
#include "toolkit/windows.h"

namespace {

class InfoDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        folder_ = g_dir_make_tmp("brivane-info-XXXXXX", nullptr);
        ASSERT_NE(folder_, nullptr);
    }
    void TearDown() override
    {
        for (const std::string& file : files_)
            g_remove(file.c_str());
        g_rmdir(folder_);
        g_free(folder_);
        DialogTest::TearDown();
    }
    // A file of the given size; name in the file system's own bytes.
    std::string make_file(const std::string& name, std::size_t size)
    {
        const std::string path = std::string(folder_) + "/" + name;
        const std::string bytes(size, 'x');
        EXPECT_TRUE(g_file_set_contents(path.c_str(), bytes.data(), static_cast<gssize>(size),
                                        nullptr));
        files_.push_back(path);
        return path;
    }
    std::string folder() const { return folder_; }

private:
    gchar* folder_ = nullptr;
    std::vector<std::string> files_;
};

std::string info_label()
{
    return gtk_label_get_text(GTK_LABEL(gadget_widget(INFO_TEXT)));
}

struct InfoCase {
    const char* name;      // file system bytes (UTF-8 names here)
    int file_bytes;        // -1: no file
    const char* shown;     // the name as the label shows it, UTF-8
    const char* size_line;
};

const InfoCase INFO_CASES[] = {
    {"plain.bmp", 1234, "plain.bmp", "Size: 1234 Bytes"},
    {"caf\xC3\xA9 na\xC3\xAFve.bmp", 7, "caf\xC3\xA9 na\xC3\xAFve.bmp", "Size: 7 Bytes"},
    {"gone.bmp", -1, "gone.bmp", "Size: -1 Bytes"},
    // Beyond ISO-8859-15 too: the name is shown as the file system has it.
    {"\xD0\xBA\xD0\xBE\xD1\x82 \xE2\x82\xAC \xE5\x86\x99.bmp", 3,
     "\xD0\xBA\xD0\xBE\xD1\x82 \xE2\x82\xAC \xE5\x86\x99.bmp", "Size: 3 Bytes"},
};

TEST_F(InfoDialog, ShowsPathImageSizeAndFileSize)
{
    load_random_image(64, 48, 13);
    for (const InfoCase& c : INFO_CASES) {
        SCOPED_TRACE(c.name);
        current_path = c.file_bytes < 0 ? folder() + "/" + c.name : make_file(c.name, c.file_bytes);
        const std::string expected =
            "Path: " + folder() + "/" + c.shown + "\nImage Size: 64 x 48\n" + c.size_line;
        run_dialog(EDIT_INFO,
                   {[] { return gtk_widget_get_mapped(window_handle(EDIT_WINDOW)); },
                    act([&] {
                        GtkWindow* window = GTK_WINDOW(window_handle(EDIT_WINDOW));
                        EXPECT_STREQ(gtk_window_get_title(window), "Information");
                        EXPECT_TRUE(gtk_window_get_resizable(window));
                        EXPECT_FALSE(widget_sensitive(MAIN_WINDOW));
                        EXPECT_EQ(info_label(), expected);
                        GtkRequisition size;
                        gtk_widget_size_request(gadget_widget(PREVIEW_GADGET), &size);
                        EXPECT_EQ(size.width, 64);
                        EXPECT_EQ(size.height, 48);
                        // A click on the preview does not end the dialog.
                        event_post(EVENT_GADGET, PREVIEW_GADGET, EDIT_WINDOW);
                    }),
                    act([] { window_close_button(EDIT_WINDOW); })});
        EXPECT_TRUE(widget_sensitive(MAIN_WINDOW));
    }
}

// Opening a named pipe to measure it would wait for a writer; the size is
// given as unreadable at once.
TEST_F(InfoDialog, NamedPipeShowsUnreadableWithoutWaiting)
{
    load_random_image(10, 10, 15);
    current_path = folder() + "/pipe.bmp";
    ASSERT_EQ(mkfifo(current_path.c_str(), 0600), 0);
    const HangGuard guard(30, "the Info dialog on a named pipe");
    run_dialog(EDIT_INFO, {act([&] {
                   EXPECT_EQ(info_label(), "Path: " + current_path + "\nImage Size: 10 x 10\nSize: -1 Bytes");
                   window_close_button(EDIT_WINDOW);
               })});
    g_remove(current_path.c_str());
}

// A path as wide as the screen allows is shown whole; beyond that,
// characters go from the middle of its folders, never from the name. The
// width here is one pixel a character.
TEST(InfoPathFitted, ShortensTheFoldersInTheMiddle)
{
    const auto characters = [](const std::string& line) {
        return static_cast<int>(g_utf8_strlen(line.c_str(), -1));
    };
    struct Case {
        const char* path;
        int room;
        const char* shown;
    } cases[] = {
        {"/home/anna/photo.jpg", 26, "Path: /home/anna/photo.jpg"},
        {"/home/anna/photo.jpg", 25, "Path: /home\u2026nna/photo.jpg"},
        {"/home/anna/photo.jpg", 17, "Path: /\u2026photo.jpg"},
        {"/home/anna/photo.jpg", 3, "Path: \u2026photo.jpg"},
        {"/home/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC/x.png", 18,
         "Path: /ho\u2026 \xE2\x82\xAC/x.png"},
        {"photo.jpg", 3, "Path: photo.jpg"},
        {"", 3, "Path: "},
    };
    for (const Case& c : cases) {
        const std::string shown = info_path_fitted("Path: ", c.path, c.room, characters);
        EXPECT_EQ(shown, c.shown) << c.path << " in " << c.room;
        EXPECT_TRUE(g_utf8_validate(shown.c_str(), -1, nullptr)) << c.path;
    }
}

TEST_F(InfoDialog, EmptyPathShowsTheLabelAlone)
{
    load_random_image(10, 10, 14);
    current_path.clear();
    run_dialog(EDIT_INFO, {act([] {
                   EXPECT_EQ(info_label(), "Path: \nImage Size: 10 x 10\nSize: -1 Bytes");
                   window_close_button(EDIT_WINDOW);
               })});
}

}  // namespace
