// Files dropped on the main window, handed over as GTK hands over a drop
// from a file manager: the text/uri-list arrives in "drag-data-received"
// on the window. What opens is compared with djpeg's and ImageMagick's
// decodes of the same files.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/object_numbers.h"
#include "app/program_state.h"
#include "app_fixture.h"
#include "modal_answers.h"
#include "support/hang_guard.h"
#include "toolkit/image_store.h"
#include "toolkit/scroll_view.h"
#include "toolkit/windows.h"

// Last: Xlib's macros would clash with names in the test framework.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes working_pixels()
{
    const std::uint8_t* p = image_pixels_read(WORK_IMAGE);
    if (!p)
        return Bytes();
    return Bytes(p, p + static_cast<std::size_t>(image_width(WORK_IMAGE)) * image_height(WORK_IMAGE) * 3);
}

struct DragContextUnref {
    void operator()(GdkDragContext* context) const { g_object_unref(context); }
};

// The drag source's side of a drop, a window on a connection of its own:
// the answer that ends the drop (XdndFinished) comes to it through the X
// server as it comes to a file manager.
class DragSource {
public:
    DragSource()
    {
        display_ = XOpenDisplay(nullptr);
        if (display_)
            window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        if (window_)
            XSync(display_, False);
    }
    ~DragSource()
    {
        if (window_)
            XDestroyWindow(display_, window_);
        if (display_)
            XCloseDisplay(display_);
    }
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

    Window window() const { return window_; }

    enum Answer { NONE, ACCEPTED, REFUSED, SEVERAL };
    // How the drops since the last call were ended, once the editor's
    // display connection has sent all it had.
    Answer answer()
    {
        gdk_display_sync(gdk_display_get_default());
        XSync(display_, False);
        const Atom finished = XInternAtom(display_, "XdndFinished", False);
        int count = 0;
        Answer answer = NONE;
        XEvent event;
        while (XCheckTypedWindowEvent(display_, window_, ClientMessage, &event)) {
            if (event.xclient.message_type != finished)
                continue;
            ++count;
            answer = (event.xclient.data.l[1] & 1) ? ACCEPTED : REFUSED;
        }
        return count > 1 ? SEVERAL : answer;
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

// What a drop that does not open must leave alone: the edited picture (a
// new stamp on every change), its path, the zoom and where the view stands.
struct EditorState {
    std::uint64_t stamp;
    std::string path;
    float zoom;
    double view_x;
    double view_y;

    static EditorState now()
    {
        const ScrollView view = scroll_area_view(VIEW_SCROLL_AREA);
        return EditorState{image_stamp(WORK_IMAGE), current_path, zoom_percent, view.x, view.y};
    }
    bool operator==(const EditorState& o) const
    {
        return stamp == o.stamp && path == o.path && zoom == o.zoom && view_x == o.view_x &&
               view_y == o.view_y;
    }
};

class FileDrop : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        char pattern[] = "/tmp/brivane-drop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    void shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    // The RGB pixels of the file as another decoder reads them: djpeg for
    // a JPEG, ImageMagick for the rest.
    Bytes reference_pixels(const std::string& file)
    {
        const std::string out = path("reference.rgb");
        const bool jpeg = file.size() > 4 && file.compare(file.size() - 4, 4, ".jpg") == 0;
        shell(jpeg ? "djpeg -ppm '" + file + "' | convert ppm:- -depth 8 rgb:'" + out + "'"
                   : "convert '" + file + "' -depth 8 rgb:'" + out + "'");
        return read_file(out);
    }

    // Opens the file with File > Open, makes an edit, zooms in and scrolls
    // away from the top-left corner: the state a drop finds.
    void picture_in_work(const std::string& file)
    {
        {
            ModalAnswers answers({{ModalKind::FILE_CHOOSER, file}});
            choose_menu_item(MENU_OPEN);
        }
        ASSERT_EQ(current_path, file);
        choose_menu_item(MENU_SEPIA);
        choose_menu_item(MENU_ZOOM_150);
        scroll_area_scroll_to(VIEW_SCROLL_AREA, 60, 40);
        run_until_idle();
        const ScrollView view = scroll_area_view(VIEW_SCROLL_AREA);
        ASSERT_GT(view.x, 0);
        ASSERT_GT(view.y, 0);
    }

    // Hands the window the data of a drop as GTK does once it has fetched
    // it from the drag source; length -1 is a transfer that failed.
    void drop(const std::string& data, const char* target = "text/uri-list", bool failed = false)
    {
        const std::unique_ptr<GdkDragContext, DragContextUnref> context(gdk_drag_context_new());
        context->protocol = GDK_DRAG_PROTO_XDND;
        context->is_source = FALSE;
        context->source_window = gdk_window_foreign_new(source_.window());
        context->dest_window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_handle(MAIN_WINDOW))));
        context->action = GDK_ACTION_COPY;
        GtkSelectionData selection{};
        selection.selection = gdk_atom_intern_static_string("XdndSelection");
        selection.target = gdk_atom_intern(target, FALSE);
        selection.display = gdk_display_get_default();
        gtk_selection_data_set(&selection, selection.target, 8,
                               reinterpret_cast<const guchar*>(data.data()), static_cast<gint>(data.size()));
        if (failed) {
            g_free(selection.data);
            selection.data = nullptr;
            selection.length = -1;
        }
        g_signal_emit_by_name(window_handle(MAIN_WINDOW), "drag-data-received", context.get(), 10, 10,
                              &selection, 0u, static_cast<guint>(GDK_CURRENT_TIME));
        g_free(selection.data);
        run_until_idle();
    }

    std::string folder_;
    DragSource source_;
};

enum class Outcome { OPENS, ERROR_BOX, NOTHING };

struct DropCase {
    const char* what;
    std::string list;        // the text/uri-list; FOLDER stands for the test's folder
    Outcome outcome;
    const char* opened;      // OPENS: the file that opens
    const char* target = "text/uri-list";
    bool failed = false;
    bool window_disabled = false;  // as while a dialog is open over it
};

std::string with_folder(std::string text, const std::string& folder)
{
    for (std::size_t at; (at = text.find("FOLDER")) != std::string::npos;)
        text.replace(at, 6, folder);
    return text;
}

TEST_F(FileDrop, OpensTheFirstLocalFileAndRefusesEverythingElse)
{
    // Larger than the view at 150%, so that the view can stand elsewhere
    // than the top-left corner.
    const std::string spaced = "caf\xC3\xA9 \xE2\x82\xAC.png";
    shell("convert -size 420x380 plasma:fractal -seed 3 '" + path("base.bmp") + "' && convert -size 400x360 "
          "plasma:fractal -seed 5 -quality 90 '" + path("photo.jpg") + "' && convert -size 390x350 "
          "plasma:fractal -seed 9 -depth 8 '" + path("picture.png") + "' && cp '" + path("picture.png") + "' '" +
          path(spaced) + "'");
    {
        std::ofstream notes(path("notes.txt"));
        notes << "not a picture\n";
    }
    const DropCase cases[] = {
        {"a JPEG", "file://FOLDER/photo.jpg\r\n", Outcome::OPENS, "photo.jpg"},
        {"a PNG named on a line without its end", "file://FOLDER/picture.png", Outcome::OPENS, "picture.png"},
        {"a name with a space and non-ASCII letters, %-escaped",
         "file://FOLDER/caf%C3%A9%20%E2%82%AC.png\r\n", Outcome::OPENS, "caf\xC3\xA9 \xE2\x82\xAC.png"},
        {"several files: the first", "file://FOLDER/photo.jpg\r\nfile://FOLDER/picture.png\r\n", Outcome::OPENS,
         "photo.jpg"},
        {"a comment before the file", "# dragged\r\nfile://FOLDER/picture.png\r\n", Outcome::OPENS, "picture.png"},
        {"this machine named as the host", "file://localhostFOLDER/photo.jpg\r\n", Outcome::OPENS, "photo.jpg"},
        {"a text file", "file://FOLDER/notes.txt\r\n", Outcome::ERROR_BOX, nullptr},
        {"a folder", "file://FOLDER\r\n", Outcome::ERROR_BOX, nullptr},
        {"a web address", "http://example.com/photo.jpg\r\n", Outcome::NOTHING, nullptr},
        {"a web address first, a file after it", "http://example.com/a.jpg\r\nfile://FOLDER/photo.jpg\r\n",
         Outcome::NOTHING, nullptr},
        {"another machine's file", "file://elsewhere.example/FOLDER/photo.jpg\r\n", Outcome::NOTHING, nullptr},
        {"an escape that does not decode", "file://FOLDER/photo%zz.jpg\r\n", Outcome::NOTHING, nullptr},
        {"an escaped slash", "file://FOLDER%2Fphoto.jpg\r\n", Outcome::NOTHING, nullptr},
        {"an empty list", "", Outcome::NOTHING, nullptr},
        {"only a comment", "# nothing\r\n", Outcome::NOTHING, nullptr},
        {"garbage", std::string("\xFF\xFE\x01 \x00 photo", 11), Outcome::NOTHING, nullptr},
        {"a bare path, no URI", "FOLDER/photo.jpg\r\n", Outcome::NOTHING, nullptr},
        {"a file offered as plain text", "file://FOLDER/photo.jpg\r\n", Outcome::NOTHING, nullptr, "text/plain"},
        {"a transfer that failed", "file://FOLDER/photo.jpg\r\n", Outcome::NOTHING, nullptr, "text/uri-list",
         true},
        {"a window that takes no input now", "file://FOLDER/photo.jpg\r\n", Outcome::NOTHING, nullptr,
         "text/uri-list", false, true},
    };
    const HangGuard guard(120, "a drop");
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.what);
        picture_in_work(path("base.bmp"));
        const EditorState before = EditorState::now();
        std::vector<ModalSeen> seen;
        {
            std::vector<ModalAnswer> answers;
            if (c.outcome == Outcome::ERROR_BOX)
                answers.push_back({ModalKind::MESSAGE_BOX, ""});
            ModalAnswers script(answers);
            window_disable(MAIN_WINDOW, c.window_disabled);
            drop(with_folder(c.list, folder_), c.target, c.failed);
            window_disable(MAIN_WINDOW, 0);
            run_until_idle();
            seen = script.seen();
        }
        EXPECT_EQ(source_.answer(), c.outcome == Outcome::NOTHING ? DragSource::REFUSED : DragSource::ACCEPTED)
            << "the drop was not ended once, accepted as it should be";
        if (c.outcome != Outcome::OPENS) {
            if (c.outcome == Outcome::ERROR_BOX) {
                ASSERT_EQ(seen.size(), 1u);
                EXPECT_EQ(seen[0].title, "Error");
                EXPECT_EQ(seen[0].text, "Couldn't load the image-- open");
            } else {
                EXPECT_TRUE(seen.empty());
            }
            EXPECT_TRUE(EditorState::now() == before) << "the drop changed the editor";
            EXPECT_EQ(image_handle(VIEW_IMAGE), image_handle(WORK_IMAGE)) << "the view shows the edited picture";
            continue;
        }
        const std::string opened = path(c.opened);
        EXPECT_EQ(current_path, opened);
        EXPECT_TRUE(working_pixels() == reference_pixels(opened)) << "the picture is not " << c.opened;
        EXPECT_EQ(image_is_valid(LOAD_IMAGE), 0);
        EXPECT_EQ(zoom_percent, before.zoom);
        const ScrollView view = scroll_area_view(VIEW_SCROLL_AREA);
        EXPECT_EQ(view.x, 0);
        EXPECT_EQ(view.y, 0);
    }
}

}  // namespace
