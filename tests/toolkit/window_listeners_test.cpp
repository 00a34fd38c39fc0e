#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "support/gtk_test_support.h"
#include "toolkit/gadgets.h"
#include "toolkit/menus.h"
#include "toolkit/windows.h"

// The window table knows nothing of gadgets or menus: they learn through
// their listeners when a window opens, what they must let go of when it
// closes, and tell how far their texts reach. Each of these is checked
// against what GTK itself holds.

namespace {

const int MAIN = 0;
const int DIALOG = 1;

class WindowListeners : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_table_init();
        gadget_table_init();
        menu_table_init();
        ASSERT_EQ(window_open(MAIN, 0, 0, 200, 100, "main", WINDOW_SIZEABLE, nullptr), 1);
    }
    void TearDown() override
    {
        window_close(DIALOG);
        window_close(MAIN);
    }
};

TEST_F(WindowListeners, AWindowJustOpenedTakesTheGadgetsMadeNext)
{
    // A fixed size smaller than the text: the window must grow to show it.
    ASSERT_EQ(window_open(DIALOG, 0, 0, 60, 40, "d", 0, window_handle(MAIN)), 1);
    const std::string text(40, 'W');
    ASSERT_EQ(text_gadget(7, 5, 6, 20, 10, text, 0), 1);
    GtkWidget* label = gadget_widget(7);
    EXPECT_EQ(gtk_widget_get_toplevel(label), window_handle(DIALOG));
    GtkRequisition needed;
    gtk_widget_size_request(label, &needed);
    int width = 0;
    int height = 0;
    gtk_widget_get_size_request(window_handle(DIALOG), &width, &height);
    EXPECT_GT(needed.width, 60);
    EXPECT_GE(width, 5 + needed.width);
    EXPECT_GE(height, 6 + needed.height);
}

TEST_F(WindowListeners, AClosedWindowTakesItsGadgetsAndMenuBarAlong)
{
    ASSERT_EQ(button_gadget(3, 0, 0, 50, 20, "stays"), 1);
    ASSERT_EQ(window_open(DIALOG, 0, 0, 200, 100, "d", 0, window_handle(MAIN)), 1);
    ASSERT_EQ(button_gadget(4, 0, 0, 50, 20, "goes"), 1);
    ASSERT_EQ(menu_create(2, window_handle(DIALOG)), 1);
    ASSERT_EQ(menu_title("menu"), 1);
    ASSERT_EQ(menu_item(1, "item"), 1);
    GtkWidget* button = gadget_widget(4);
    GtkWidget* bar = menu_bar_widget(2);
    g_object_add_weak_pointer(G_OBJECT(button), reinterpret_cast<gpointer*>(&button));
    g_object_add_weak_pointer(G_OBJECT(bar), reinterpret_cast<gpointer*>(&bar));

    window_close(DIALOG);
    gtk_settle();
    EXPECT_EQ(button, nullptr);
    EXPECT_EQ(bar, nullptr);
    EXPECT_EQ(gadget_kind(4), GADGET_NONE);
    EXPECT_EQ(gadget_widget(4), nullptr);
    EXPECT_EQ(menu_bar_widget(2), nullptr);
    EXPECT_EQ(menu_item_widget(2, 1), nullptr);
    // The other window's gadget is untouched, and a new dialog may use
    // the numbers again.
    EXPECT_EQ(gadget_kind(3), GADGET_BUTTON);
    ASSERT_EQ(window_open(DIALOG, 0, 0, 200, 100, "d", 0, window_handle(MAIN)), 1);
    EXPECT_EQ(button_gadget(4, 0, 0, 50, 20, "again"), 1);
    EXPECT_EQ(menu_create(2, window_handle(DIALOG)), 1);
}

}  // namespace
