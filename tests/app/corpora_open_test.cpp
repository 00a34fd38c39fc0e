// Every file of the public test suites, whatever its name says, fed to the
// editor's load path: each one is shown or refused with the load error box,
// and the editor goes on. The sanitizer build looks for leaks here as in
// every test program, so a reader that leaks on a broken file fails here.
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/object_numbers.h"
#include "app/program_state.h"
#include "app_fixture.h"
#include "modal_answers.h"
#include "support/corpora.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"

namespace {

std::vector<std::string> corpora_files()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpora_folder())) {
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool has_extension(const std::string& path, const char* extension)
{
    return std::filesystem::path(path).extension() == extension;
}

class CorporaInTheEditor : public EditorTest {};

// The Reset button loads the current path through the same load as Open,
// without the file chooser in between.
TEST_F(CorporaInTheEditor, EveryFileIsShownOrRefusedWithTheErrorBox)
{
    SKIP_WITHOUT_CORPORA();
    const std::vector<std::string> files = corpora_files();
    ASSERT_GE(files.size(), 300u) << "the public test images are incomplete under " << corpora_folder();
    int shown = 0;
    int refused = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        current_path = file;
        // A refused file leaves the picture before it in place: start empty.
        image_free(WORK_IMAGE);
        ModalAnswers script({{ModalKind::MESSAGE_BOX, ""}});
        gtk_button_clicked(GTK_BUTTON(gadget_widget(RESET_BUTTON)));
        run_until_idle();
        // The error box comes only for a file refused.
        const std::size_t no_box = script.withdraw_unused();
        if (image_is_valid(WORK_IMAGE)) {
            ++shown;
            EXPECT_EQ(no_box, 1u);
            EXPECT_TRUE(script.seen().empty());
            EXPECT_EQ(image_width(VIEW_IMAGE), image_width(WORK_IMAGE));
            EXPECT_EQ(image_height(VIEW_IMAGE), image_height(WORK_IMAGE));
        } else {
            ++refused;
            EXPECT_EQ(no_box, 0u);
            ASSERT_EQ(script.seen().size(), 1u) << "refused without the error box";
            EXPECT_EQ(script.seen()[0].title, "Error");
            EXPECT_EQ(script.seen()[0].text, "Couldn't load the image-- reset");
        }
        // Text files are never taken for pictures.
        if (has_extension(file, ".md") || has_extension(file, ".txt")) {
            EXPECT_FALSE(image_is_valid(WORK_IMAGE));
        }
    }
    // Most of the suites are good pictures; the broken ones are a minority.
    EXPECT_GT(shown, 250);
    EXPECT_GT(refused, 10);
}

}  // namespace
