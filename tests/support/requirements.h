// What a test does when this machine lacks something it needs (the public
// test images, a tmpfs it may mount, an address space without a hard
// limit, a vector level): it is skipped with the reason, unless the run
// requires everything (BRIVANE_REQUIRE_ALL set and not 0, as on CI), in
// which case it fails with the same reason.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// True when a missing capability must fail the run instead of skipping.
inline bool everything_required()
{
    const char* value = std::getenv("BRIVANE_REQUIRE_ALL");
    return value && *value && std::string(value) != "0";
}

// Ends the test for want of something, skipped or failed as above. The
// reason is streamed: SKIP_FOR_WANT_OF("no AVX2 on this processor").
#define SKIP_FOR_WANT_OF(reason)                                                   \
    do {                                                                           \
        if (everything_required())                                                 \
            FAIL() << reason << " and BRIVANE_REQUIRE_ALL is set";                 \
        GTEST_SKIP() << reason;                                                    \
    } while (0)
