// Where the public test images lie, and what a test does when they are not
// there: it is skipped with the reason, unless the run requires everything
// (BRIVANE_REQUIRE_ALL set, as on CI), in which case it fails.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/requirements.h"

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

// First statement of a test that reads the public test images.
#define SKIP_WITHOUT_CORPORA()                                                                  \
    do {                                                                                        \
        if (!corpora_present())                                                                 \
            SKIP_FOR_WANT_OF("the public test images are not at "                               \
                             << corpora_folder()                                                \
                             << "; set BRIVANE_CORPORA to their folder to run this test");      \
    } while (0)
