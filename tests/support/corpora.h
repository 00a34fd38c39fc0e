// Where the public test images lie, and what a test does when they are not
// there: it is skipped with the reason, unless the run requires everything
// (BRIVANE_REQUIRE_ALL set, as on CI), in which case it fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// $BRIVANE_CORPORA, else shared/corpora beside the checkout.
inline std::string corpora_folder()
{
    const char* named = std::getenv("BRIVANE_CORPORA");
    if (named && *named)
        return named;
    return (std::filesystem::path(BRIVANE_SOURCE_DIR).parent_path() / "shared" / "corpora").string();
}

inline bool corpora_present()
{
    std::error_code error;
    return std::filesystem::is_directory(corpora_folder(), error);
}

// True when a missing test resource must fail the run instead of skipping.
inline bool everything_required()
{
    const char* value = std::getenv("BRIVANE_REQUIRE_ALL");
    return value && *value && std::string(value) != "0";
}

// First statement of a test that reads the public test images.
#define SKIP_WITHOUT_CORPORA()                                                                  \
    do {                                                                                        \
        if (!corpora_present()) {                                                               \
            if (everything_required())                                                          \
                FAIL() << "the public test images are missing at " << corpora_folder()          \
                       << " and BRIVANE_REQUIRE_ALL is set";                                    \
            GTEST_SKIP() << "the public test images are not at " << corpora_folder()            \
                         << "; set BRIVANE_CORPORA to their folder to run this test";           \
        }                                                                                       \
    } while (0)
