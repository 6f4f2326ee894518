// SPDX-License-Identifier: MIT
// Preloaded into a command that a test runs: the failing allocator of
// failing_alloc.cpp armed for the whole run, failing allocation number
// DNSARRAY_FAIL_AT. At exit it says on standard error whether that allocation
// was reached and how many blocks allocated since are still live.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "failing_alloc.h"

namespace {

alignas(failing_alloc::Scope) unsigned char storage[sizeof(failing_alloc::Scope)];
failing_alloc::Scope* scope = nullptr;

// After the C++ runtime's own start-up, which this library does not depend
// on, and before the command's.
__attribute__((constructor)) void arm() {
    if (const char* k = std::getenv("DNSARRAY_FAIL_AT")) {
        scope = new (storage) failing_alloc::Scope(std::atol(k));
    }
}

__attribute__((destructor)) void report() {
    if (scope == nullptr) {
        return;
    }
    char line[64];
    const int size = std::snprintf(line, sizeof line, "failing_alloc: %s, %ld live\n",
                                   scope->failed() ? "failed" : "passed", scope->live());
    scope->~Scope();
    scope = nullptr;
    (void)!write(2, line, static_cast<std::size_t>(size));
}

}  // namespace
