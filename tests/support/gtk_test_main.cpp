// The main of every test program that needs a real GTK on an X display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <ftw.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string private_home;

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

void private_home_remove()
{
    if (!private_home.empty())
        nftw(private_home.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// GTK keeps settings and recently used files under HOME: give every test
// program a fresh one, so no run depends on what an earlier one left.
void private_home_use()
{
    char pattern[] = "/tmp/brivane-test-home-XXXXXX";
    if (!mkdtemp(pattern))
        return;
    const std::string home = pattern;
    private_home = home;
    std::atexit(private_home_remove);
    g_mkdir_with_parents((home + "/.local/share").c_str(), 0700);
    g_mkdir_with_parents((home + "/.config").c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does) needs no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    private_home_use();
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("these tests need an X display (run them through scripts/test.sh)\n", stderr);
        return 1;
    }
    return RUN_ALL_TESTS();
}
