// Pictures that fit open one after another under a modest address space
// limit, as in a session started with ulimit -v: the blocks the editor
// keeps for reuse after a turn are no reason to refuse the next picture.
//
// Not in the sanitizer build: its allocator keeps freed memory in
// quarantine and reserves address space of its own, so no limit there
// says what the editor itself needs.
#if !defined(__SANITIZE_ADDRESS__)

#include <gtk/gtk.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/object_numbers.h"
#include "app/program_state.h"
#include "app_fixture.h"
#include "imageops/mirror_rotate.h"
#include "app/main_window.h"
#include "modal_answers.h"
#include "support/resident_memory.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"

namespace {

std::uint64_t address_space_in_use()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Lowers the soft address space limit while it lives.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::uint64_t bytes)
    {
        getrlimit(RLIMIT_AS, &saved_);
        struct rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    bool set() const { return set_; }

private:
    struct rlimit saved_;
    bool set_ = false;
};

class OpenUnderALimit : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        char pattern[] = "/tmp/brivane-limit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    // A JPEG of the size, made by ImageMagick.
    std::string picture(const std::string& name, int width, int height)
    {
        const std::string path = folder_ + "/" + name;
        const std::string command = "/usr/bin/convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " gradient:'#203040-#f0c080' -quality 90 '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    // Opens a file as Open does once it is chosen: its path set, then the
    // Reset button loads it. Not through the file chooser: the chooser
    // reads the folder in GLib's worker threads, started as it needs them
    // and each with 8 MB of stack, and how many run by the time a limit is
    // set or a picture is turned depends on the scheduler (under load,
    // seven more once started after the limit and left no room for the
    // turn). The editor's own blocks are what these tests measure.
    // True when the picture loaded; an error box fails the test.
    bool open(const std::string& path)
    {
        current_path = path;
        return reset();
    }

    // Opens a file that may be refused: true when it loaded, false when
    // the error box came.
    bool open_or_refuse(const std::string& path)
    {
        current_path = path;
        ModalAnswers script({{ModalKind::MESSAGE_BOX, ""}});
        gtk_button_clicked(GTK_BUTTON(gadget_widget(RESET_BUTTON)));
        run_until_idle();
        return script.withdraw_unused() == 1;
    }

    bool reset()
    {
        ModalAnswers script({});
        gtk_button_clicked(GTK_BUTTON(gadget_widget(RESET_BUTTON)));
        run_until_idle();
        return script.seen().empty() && image_is_valid(WORK_IMAGE);
    }

    std::string folder_;
};

// Each picture is 36 MB of pixels. The limit leaves room for the picture
// shown, one more and 18 MB besides: enough for every step, but not if the
// block the turn gave back counted as taken.
TEST_F(OpenUnderALimit, OpenTurnOpenResetOpenAllSucceed)
{
    const std::string first = picture("first.jpg", 4000, 3000);
    const std::string second = picture("second.jpg", 3000, 4000);
    const std::string third = picture("third.jpg", 3464, 3464);
    const std::uint64_t picture_bytes = 4000ull * 3000 * 3;
    // A small picture first, so that the window's gadgets and their fonts
    // (and the font library's thread) are all there before the limit.
    ASSERT_TRUE(open(picture("small.jpg", 64, 48)));
    run_until_idle();
    const AddressSpaceLimit limit(address_space_in_use() + 2 * picture_bytes + (18ull << 20));
    ASSERT_TRUE(limit.set());

    ASSERT_TRUE(open(first));
    mirror_rotate(WORK_IMAGE, ROTATE_CLOCKWISE);
    main_window_layout();
    run_until_idle();
    ASSERT_EQ(image_width(WORK_IMAGE), 3000);
    EXPECT_TRUE(open(second));
    EXPECT_EQ(image_height(WORK_IMAGE), 4000);
    mirror_rotate(WORK_IMAGE, ROTATE_CLOCKWISE);
    main_window_layout();
    EXPECT_TRUE(reset());
    EXPECT_EQ(image_width(WORK_IMAGE), 3000);
    EXPECT_TRUE(open(third));
    EXPECT_EQ(image_width(WORK_IMAGE), 3464);
}

// A JPEG 2000 codestream is decoded whole before its pixels are laid out.
// At every limit around what it needs, the load is either refused before
// the decode or succeeds: it never decodes (for seconds, on a large
// picture) and is then refused.
TEST_F(OpenUnderALimit, Jpeg2000DecodedIsNeverRefusedAfterwards)
{
    const std::string ppm = folder_ + "/j2k.ppm";
    const std::string codestream = folder_ + "/lossless.j2k";
    ASSERT_EQ(std::system(("/usr/bin/convert -size 1200x900 plasma:fractal -seed 7 '" + ppm + "' && opj_compress -i '" +
                           ppm + "' -o '" + codestream + "' >/dev/null")
                              .c_str()),
              0);
    ASSERT_TRUE(open(picture("small.jpg", 64, 48)));
    run_until_idle();
    const std::uint64_t decoded_bytes = 1200ull * 900 * 3 * 4;
    int opened = 0;
    for (std::uint64_t headroom = 8ull << 20; headroom <= (34ull << 20); headroom += 2ull << 20) {
        SCOPED_TRACE(headroom);
        resident_peak_reset();
        const std::uint64_t before = resident_peak();
        bool loaded = false;
        {
            const AddressSpaceLimit limit(address_space_in_use() + headroom);
            ASSERT_TRUE(limit.set());
            loaded = open_or_refuse(codestream);
        }
        const bool decoded = resident_peak() - before >= decoded_bytes;
        EXPECT_TRUE(loaded || !decoded) << "decoded, then refused";
        opened += loaded;
    }
    // The largest limits are plenty.
    EXPECT_GT(opened, 0);
}

}  // namespace

#endif
