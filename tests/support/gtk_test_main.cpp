// The main of every test program that needs a real GTK on an X display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("these tests need an X display (run them through scripts/test.sh)\n", stderr);
        return 1;
    }
    return RUN_ALL_TESTS();
}
