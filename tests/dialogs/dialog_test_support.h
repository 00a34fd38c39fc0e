// Driving an edit dialog from inside its own loop, as a user would, on the
// real widgets, with the real editor around it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/modal_answers.h"
#include "app/view_on_screen.h"
#include "dialogs/edit_dialog.h"
#include "toolkit/colour.h"

// One step of a script: tried on each timer tick until it returns true.
// A tick comes only while the dialog's loop waits inside GTK, so every
// event that the previous step caused has been handled by then.
using DialogStep = std::function<bool()>;

// A step that does something once.
DialogStep act(std::function<void()> action);
// A step that waits until the window system reports the window's size.
DialogStep window_size_is(int window, int width, int height);
// The same for a window of fixed size that may grow to show its title and
// texts whole: it has taken the size it asks for, at least width x height.
DialogStep window_size_fits(int window, int width, int height);

// Acting on the real widget behind a gadget number.
void trackbar_move(int number, int value);        // as dragging it would
void spin_arrow(int number, bool up);             // one click on an arrow
void spin_type(int number, const std::string& text);  // typed, not yet committed
void spin_commit(int number);                     // the field left: its text committed
void string_type(int number, const std::string& text);
void option_select(int number);
void button_click(int number);
void window_close_button(int window);             // the close button of the title bar

// What the widgets show, read without touching them.
int trackbar_shown(int number);
int spin_shown(int number);
std::string spin_text(int number);
bool widget_sensitive(int window);

// A snapshot of a slot: its size and every pixel.
struct SlotImage {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;
    bool operator==(const SlotImage& other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
};
// Read through the reading call, so a slot that shares another's pixels
// keeps sharing them.
SlotImage slot_image(int slot);
// What operation gives when run on a copy of slot, the slot left as it is.
SlotImage slot_after(int slot, const std::function<void(int)>& operation);

class DialogTest : public EditorTest {
protected:
    // Noise that no mirror, turn or swap of channels leaves unchanged.
    void load_random_image(int width, int height, unsigned seed);
    // Runs edit_dialog(mode) with the script, then checks that every step
    // ran and that the modal boxes came as answered. A step that never
    // finishes fails the test and the dialog is closed; a box that nobody
    // expected is closed and fails the test. Returns the boxes seen.
    std::vector<ModalSeen> run_dialog(EditMode mode, std::vector<DialogStep> steps,
                                      std::vector<ModalAnswer> answers = {});
    // The part of the view in sight, read back from the screen, is that
    // part of expected (at 100 %).
    void expect_screen_shows(const SlotImage& expected);
};
