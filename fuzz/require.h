// SPDX-License-Identifier: MIT
#ifndef DNSARRAY_FUZZ_REQUIRE_H
#define DNSARRAY_FUZZ_REQUIRE_H

#include <cstdio>
#include <cstdlib>

// Aborts with a message: libFuzzer keeps the input that got here, and the
// replay tests fail on it.
inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

#endif
