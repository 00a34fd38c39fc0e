// The main of every test program that needs a real GTK on an X display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does) needs no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("these tests need an X display (run them through scripts/test.sh)\n", stderr);
        return 1;
    }
    return RUN_ALL_TESTS();
}
