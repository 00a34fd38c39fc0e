#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/object_numbers.h"
#include "app/program_state.h"
#include "app_fixture.h"
#include "files/atomic_file_fault.h"
#include "files/load_memory.h"
#include "files/save_action.h"
#include "modal_answers.h"
#include "support/hang_guard.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/image_store_fault.h"
#include "toolkit/menus.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A 3 x 2 24-bit BMP, bottom row first: top row red, green, blue; bottom
// row white, black, grey.
Bytes small_bmp()
{
    Bytes b = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,
               1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes bottom = {255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0};
    const Bytes top = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
    b.insert(b.end(), bottom.begin(), bottom.end());
    b.insert(b.end(), top.begin(), top.end());
    return b;
}

void write_file(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

class FileActions : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        char pattern[] = "/tmp/brivane-actions-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        atomic_file_fail_after(-1);
        pixel_blocks_refuse(false);
        EditorTest::TearDown();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    // Runs the command with its dialogs answered; the answers fail the test
    // on any dialog left over or unexpected.
    std::vector<ModalSeen> run_command(int item, std::vector<ModalAnswer> answers)
    {
        ModalAnswers script(std::move(answers));
        choose_menu_item(item);
        return script.seen();
    }

    std::vector<ModalSeen> open(const std::string& file, std::vector<ModalAnswer> more = {})
    {
        more.insert(more.begin(), ModalAnswer{ModalKind::FILE_CHOOSER, file});
        return run_command(MENU_OPEN, std::move(more));
    }

    // Clicks Reset, answering the boxes it shows; returns what was shown.
    // A box left over or unexpected fails the test.
    std::vector<ModalSeen> reset(std::vector<ModalAnswer> answers = {})
    {
        ModalAnswers script(std::move(answers));
        gtk_button_clicked(GTK_BUTTON(gadget_widget(RESET_BUTTON)));
        run_until_idle();
        return script.seen();
    }

    std::string folder_;
};

TEST_F(FileActions, OpenLoadsTheChosenFileAndShowsIt)
{
    write_file(path("small.bmp"), small_bmp());
    const auto seen = open(path("small.bmp"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Please choose an Image");
    EXPECT_EQ(current_path, path("small.bmp"));
    ASSERT_EQ(image_width(WORK_IMAGE), 3);
    ASSERT_EQ(image_height(WORK_IMAGE), 2);
    drawing_begin(WORK_IMAGE);
    EXPECT_EQ(pixel_read(0, 0), colour_rgb(255, 0, 0));
    EXPECT_EQ(pixel_read(2, 1), colour_rgb(128, 128, 128));
    drawing_end();
    EXPECT_EQ(image_width(VIEW_IMAGE), 3);
    EXPECT_TRUE(gtk_widget_is_sensitive(menu_item_widget(MAIN_MENU, MENU_SEPIA)));
}

TEST_F(FileActions, NonAsciiFileNameOpens)
{
    const std::string name = path("caf\xC3\xA9 \xE2\x82\xAC.bmp");
    write_file(name, small_bmp());
    open(name);
    EXPECT_EQ(current_path, name);
    EXPECT_EQ(image_width(WORK_IMAGE), 3);
}

TEST_F(FileActions, CancelKeepsTheImageButForgetsThePath)
{
    write_file(path("small.bmp"), small_bmp());
    open(path("small.bmp"));
    run_command(MENU_OPEN, {{ModalKind::FILE_CHOOSER, "", false}});
    EXPECT_EQ(current_path, "");
    EXPECT_EQ(image_width(WORK_IMAGE), 3);
    // Reset now has nothing to reload.
    reset();
    EXPECT_EQ(image_width(WORK_IMAGE), 3);
}

// Open starts where the user works: in the picture's folder, else (no
// picture's path, as after a cancelled open) where the last file was chosen,
// saves included.
TEST_F(FileActions, OpenStartsInThePictureFolderElseTheLastOne)
{
    ASSERT_EQ(::mkdir(path("a").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(path("b").c_str(), 0700), 0);
    write_file(path("a/one.bmp"), small_bmp());
    open(path("a/one.bmp"));
    run_command(MENU_SAVE, {{ModalKind::FILE_CHOOSER, path("b/copy.bmp")}});
    ASSERT_TRUE(exists(path("b/copy.bmp")));
    const ModalAnswer cancel{ModalKind::FILE_CHOOSER, "", false};
    const char* expected_folders[] = {"a", "b", "b"};
    for (const char* expected : expected_folders) {
        const auto seen = run_command(MENU_OPEN, {cancel});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].folder, path(expected));
    }
}

// What a failed open or reset must leave alone: the edited picture (the
// store gives a slot a new stamp on every change), its path, the zoom, what
// the zoom box shows and the commands on offer.
struct EditorState {
    std::uint64_t stamp;
    Bytes pixels;
    std::string path;
    float zoom;
    std::string zoom_box;
    bool save_offered;
    bool bottom_row_shown;

    static EditorState now()
    {
        const std::uint8_t* p = image_pixels_read(WORK_IMAGE);
        const std::size_t size = static_cast<std::size_t>(image_width(WORK_IMAGE)) * image_height(WORK_IMAGE) * 3;
        return EditorState{image_stamp(WORK_IMAGE),
                           p ? Bytes(p, p + size) : Bytes(),
                           current_path,
                           zoom_percent,
                           gadget_text_get(ZOOM_COMBO),
                           gtk_widget_is_sensitive(menu_item_widget(MAIN_MENU, MENU_SAVE)) != 0,
                           !gadget_is_hidden(RESET_BUTTON) && !gadget_is_hidden(INFO_BUTTON) &&
                               !gadget_is_hidden(ZOOM_COMBO)};
    }
    bool operator==(const EditorState& o) const
    {
        return stamp == o.stamp && pixels == o.pixels && path == o.path && zoom == o.zoom &&
               zoom_box == o.zoom_box && save_offered == o.save_offered &&
               bottom_row_shown == o.bottom_row_shown;
    }
};

TEST_F(FileActions, FailedLoadsSayWhichActionFailed)
{
    write_file(path("small.bmp"), small_bmp());
    write_file(path("notes.png"), Bytes{'h', 'e', 'l', 'l', 'o'});
    struct FailureCase {
        int language_item;
        const char* file;
        const char* title;
        const char* text;  // UTF-8
    };
    const FailureCase cases[] = {
        {MENU_ENGLISH, "notes.png", "Error", "Couldn't load the image-- open"},
        {MENU_FRENCH, "notes.png", "Erreur", "L'image n'a pas pu charger -- open"},
        {MENU_GERMAN, "notes.png", "Error", "Bild konnte nich geladen werden-- open"},
    };
    for (const FailureCase& c : cases) {
        choose_menu_item(c.language_item);
        open(path("small.bmp"));
        ASSERT_EQ(image_is_valid(WORK_IMAGE), 1);
        const auto seen = open(path(c.file), {{ModalKind::MESSAGE_BOX, ""}});
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].title, c.title);
        EXPECT_EQ(seen[1].text, c.text);
        EXPECT_EQ(image_width(WORK_IMAGE), 3);
    }
}

// The user has edited and zoomed a picture, then an open or a reset fails:
// the error box, and nothing else changes. Each case starts from a fresh
// edit of the picture.
TEST_F(FileActions, FailedOpenOrResetChangesNothing)
{
    struct FailureCase {
        const char* what;
        bool reset;
        std::function<void(const std::string& opened)> before;  // breaks the load
        const char* chosen;                                     // open: the file chosen
        const char* text;
    };
    auto garbage = [this](const std::string&) { write_file(path("notes.png"), Bytes{'h', 'i'}); };
    auto empty = [this](const std::string&) { write_file(path("empty.jpg"), Bytes()); };
    auto pipe = [this](const std::string&) { ASSERT_EQ(mkfifo(path("pipe.png").c_str(), 0600), 0); };
    // A PPM whose samples at bytes 12 to 16 read as a TGA header's 3 x 2
    // picture, and a TGA header of a picture with no pixel after it.
    auto ppm = [this](const std::string&) {
        const std::string head = "P6\n4 4\n255\n";
        Bytes bytes(head.begin(), head.end());
        bytes.resize(head.size() + 4 * 4 * 3, 0x80);
        const Bytes tga_fields = {3, 0, 2, 0, 24};
        std::copy(tga_fields.begin(), tga_fields.end(), bytes.begin() + 12);
        write_file(path("p.ppm"), bytes);
    };
    auto tga_header = [this](const std::string&) {
        write_file(path("header.tga"), Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 32, 32, 0, 24, 0});
    };
    auto tight_memory = [](const std::string&) { load_memory_limit_set(17); };
    // A TIFF that must be turned, and no memory for the turn: the decode
    // buffer is the allocator's, the turn's is the first block asked of
    // the store.
    auto turn_refused = [this](const std::string& opened) {
        ASSERT_EQ(std::system(("convert '" + opened + "' -compress none '" + path("side.tif") +
                               "' && tiffset -s 274 8 '" + path("side.tif") + "'")
                                  .c_str()),
                  0);
        pixel_blocks_refuse(true);
    };
    auto opened_gone = [](const std::string& opened) { unlink(opened.c_str()); };
    auto opened_garbage = [](const std::string& opened) { write_file(opened, Bytes{'B', 'M', 1}); };
    const FailureCase cases[] = {
        {"a file that is no picture", false, garbage, "notes.png", "Couldn't load the image-- open"},
        {"an empty file", false, empty, "empty.jpg", "Couldn't load the image-- open"},
        {"a binary PPM", false, ppm, "p.ppm", "Couldn't load the image-- open"},
        {"a TGA header and no pixel", false, tga_header, "header.tga", "Couldn't load the image-- open"},
        {"a named pipe", false, pipe, "pipe.png", "Couldn't load the image-- open"},
        {"a picture beyond the memory left", false, tight_memory, "other.bmp",
         "Couldn't load the image-- open"},
        {"a turn upright that finds no memory", false, turn_refused, "side.tif", "Couldn't load the image-- open"},
        {"reset after the file went", true, opened_gone, nullptr, "Couldn't load the image-- reset"},
        {"reset after the file was spoilt", true, opened_garbage, nullptr,
         "Couldn't load the image-- reset"},
    };
    const HangGuard guard(60, "a failed open");
    int round = 0;
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string opened = path("small" + std::to_string(++round) + ".bmp");
        write_file(opened, small_bmp());
        write_file(path("other.bmp"), small_bmp());
        open(opened);
        ASSERT_EQ(current_path, opened);
        choose_menu_item(MENU_SEPIA);
        choose_menu_item(MENU_ZOOM_150);
        const EditorState before = EditorState::now();
        ASSERT_EQ(before.zoom_box, "150");
        c.before(opened);
        const auto seen = c.reset ? reset({{ModalKind::MESSAGE_BOX, ""}})
                                  : open(path(c.chosen), {{ModalKind::MESSAGE_BOX, ""}});
        load_memory_limit_set(0);
        pixel_blocks_refuse(false);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().text, c.text);
        run_until_idle();
        EXPECT_TRUE(EditorState::now() == before);
        EXPECT_EQ(image_handle(VIEW_IMAGE), image_handle(WORK_IMAGE)) << "the view shows the edited picture";
    }
    // And the next open that works replaces the picture as before.
    open(path("other.bmp"));
    EXPECT_EQ(current_path, path("other.bmp"));
    EXPECT_EQ(image_width(WORK_IMAGE), 3);
    EXPECT_EQ(image_is_valid(LOAD_IMAGE), 0);
}

TEST(PathExtension, FollowsTheNameRules)
{
    struct ExtensionCase {
        const char* path;
        const char* extension;
    };
    const ExtensionCase cases[] = {
        {"/a/photo.jpg", "jpg"},       {"/a/photo.JPG", "jpg"},   {"/a/photo.PnG", "png"},
        {"/a/old.pictures/photo", ""}, {"photo", ""},             {".bmp", "bmp"},
        {"/a/x.tar.bmp", "bmp"},       {"/a/x.bmp\"y", "bmp"},    {"/a/x.", ""},
        {"/a/x.jpeg", "jpeg"},         {"/a/\xC3\x89T\xC3\x89.BMP", "bmp"},
    };
    for (const ExtensionCase& c : cases)
        EXPECT_EQ(path_extension(c.path), c.extension) << c.path;
}

class SaveAction : public FileActions {
protected:
    void SetUp() override
    {
        FileActions::SetUp();
        write_file(path("small.bmp"), small_bmp());
        open(path("small.bmp"));
    }
};

TEST_F(SaveAction, WritesTheFormatTheExtensionNames)
{
    struct SaveCase {
        const char* name;
        std::vector<ModalAnswer> more;  // after the chooser
        Bytes magic;
    };
    const SaveCase cases[] = {
        {"copy.bmp", {}, {'B', 'M'}},
        {"copy.PNG", {}, {0x89, 'P', 'N', 'G'}},
        {"best.jpg", {{ModalKind::INPUT_BOX, "10"}}, {0xFF, 0xD8, 0xFF}},
        {"plain.jpg", {{ModalKind::INPUT_BOX, ""}}, {0xFF, 0xD8, 0xFF}},
    };
    for (const SaveCase& c : cases) {
        std::vector<ModalAnswer> answers = {{ModalKind::FILE_CHOOSER, path(c.name)}};
        answers.insert(answers.end(), c.more.begin(), c.more.end());
        run_command(MENU_SAVE, answers);
        const Bytes written = read_file(path(c.name));
        ASSERT_GE(written.size(), c.magic.size()) << c.name;
        EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), written.begin())) << c.name;
    }
    // Saving changes neither the image nor the path Reset reloads.
    EXPECT_EQ(current_path, path("small.bmp"));
    EXPECT_EQ(image_width(WORK_IMAGE), 3);
    // An empty answer is the default quality: the same file as an answer of 7.
    run_command(MENU_SAVE, {{ModalKind::FILE_CHOOSER, path("seven.jpg")}, {ModalKind::INPUT_BOX, "7"}});
    EXPECT_EQ(read_file(path("seven.jpg")), read_file(path("plain.jpg")));
}

TEST_F(SaveAction, UnknownExtensionWritesNothingAndSaysSo)
{
    for (const char* name : {"photo.jpeg", "photo.tif", "photo"}) {
        const auto seen = run_command(MENU_SAVE, {{ModalKind::FILE_CHOOSER, path(name)},
                                                  {ModalKind::MESSAGE_BOX, ""}});
        ASSERT_EQ(seen.size(), 2u) << name;
        EXPECT_EQ(seen[1].title, "Error");
        EXPECT_EQ(seen[1].text, "Couldn't save the image-- savext");
        EXPECT_FALSE(exists(path(name))) << name;
    }
}

TEST_F(SaveAction, FailedWriteKeepsTheOldFileAndShowsTheFormatsBox)
{
    struct FailureCase {
        const char* name;
        std::vector<ModalAnswer> more;
        const char* text;
    };
    const FailureCase cases[] = {
        {"old.bmp", {}, "Couldn't save the image-- savbmp"},
        {"old.png", {}, "Couldn't save the image-- savpng"},
        {"old.jpg", {{ModalKind::INPUT_BOX, "9"}}, "Couldn't save the image-- savjpg"},
        // The default quality must not hide a failure either.
        {"quiet.jpg", {{ModalKind::INPUT_BOX, "0"}}, "Couldn't save the image-- savjpg"},
    };
    const Bytes old_bytes = {'o', 'l', 'd'};
    for (const FailureCase& c : cases) {
        write_file(path(c.name), old_bytes);
        atomic_file_fail_after(20);
        std::vector<ModalAnswer> answers = {{ModalKind::FILE_CHOOSER, path(c.name)},
                                            // GTK asks before it replaces the file.
                                            {ModalKind::MESSAGE_BOX, ""}};
        answers.insert(answers.end(), c.more.begin(), c.more.end());
        answers.push_back({ModalKind::MESSAGE_BOX, ""});
        const auto seen = run_command(MENU_SAVE, answers);
        atomic_file_fail_after(-1);
        ASSERT_EQ(seen.size(), answers.size()) << c.name;
        EXPECT_EQ(seen.back().text, c.text);
        EXPECT_EQ(read_file(path(c.name)), old_bytes) << c.name;
    }
}

// A phone's photo stored on its side opens upright, Reset opens it upright
// again, and saved as JPEG it keeps its camera and says it stands upright.
TEST_F(FileActions, PhotoOpensUprightAndSavesWithItsExif)
{
    write_file(path("small.bmp"), small_bmp());
    const std::string photo = path("photo.jpg");
    ASSERT_EQ(std::system(("cjpeg -quality 100 -sample 1x1 '" + path("small.bmp") + "' > '" + photo +
                           "' && exiftool -q -overwrite_original -Orientation#=8 -Make=Brivanecam '" + photo + "'")
                              .c_str()),
              0);
    open(photo);
    // Turned counter-clockwise: the stored top row, from its right end, is
    // the left column read downwards, blue at its top and red at its bottom.
    ASSERT_EQ(image_width(WORK_IMAGE), 2);
    ASSERT_EQ(image_height(WORK_IMAGE), 3);
    const std::vector<std::uint8_t> opened(image_pixels_read(WORK_IMAGE), image_pixels_read(WORK_IMAGE) + 2 * 3 * 3);
    drawing_begin(WORK_IMAGE);
    const Colour top_left = pixel_read(0, 0), bottom_left = pixel_read(0, 2);
    drawing_end();
    EXPECT_GT(colour_blue(top_left), 200);
    EXPECT_LT(colour_red(top_left), 50);
    EXPECT_GT(colour_red(bottom_left), 200);
    EXPECT_LT(colour_blue(bottom_left), 50);

    choose_menu_item(MENU_SEPIA);
    reset();
    ASSERT_EQ(image_width(WORK_IMAGE), 2);
    ASSERT_EQ(image_height(WORK_IMAGE), 3);
    EXPECT_TRUE(std::equal(opened.begin(), opened.end(), image_pixels_read(WORK_IMAGE)));

    run_command(MENU_SAVE, {{ModalKind::FILE_CHOOSER, path("saved.jpg")}, {ModalKind::INPUT_BOX, "10"}});
    const std::string tags = path("tags.txt");
    ASSERT_EQ(std::system(("exiftool -s3 -n -Make -Orientation -ExifImageWidth -ExifImageHeight '" + path("saved.jpg") +
                           "' > '" + tags + "'")
                              .c_str()),
              0);
    const Bytes text = read_file(tags);
    EXPECT_EQ(std::string(text.begin(), text.end()), "Brivanecam\n1\n2\n3\n");
}

}  // namespace
