// SPDX-License-Identifier: MIT
#include "counting_alloc.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Routes malloc, strdup and operator new through one counting helper over glibc's own entry
// points, which the replaced malloc and free can call without recursing into themselves.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void __libc_free(void* block);

namespace {

// Running totals, never reset: a caller subtracts an earlier reading from a later one.
std::size_t allocationCount = 0;
std::size_t allocatedBytes = 0;

void* counted(std::size_t size) {
    ++allocationCount;
    allocatedBytes += size;
    // Zero becomes one byte, so that null means failure alone, as operator new relies on.
    return __libc_malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace counting_alloc {

std::size_t allocations() { return allocationCount; }

std::size_t bytes() { return allocatedBytes; }

}  // namespace counting_alloc

extern "C" void* malloc(std::size_t size) noexcept { return counted(size); }

extern "C" void free(void* block) noexcept { __libc_free(block); }

extern "C" char* strdup(const char* text) noexcept {
    // Includes the NUL: "abc" counts as one allocation of 4 bytes.
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(counted(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

void* operator new(std::size_t size) {
    void* block = counted(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void operator delete(void* block) noexcept { __libc_free(block); }

void operator delete(void* block, std::size_t) noexcept { __libc_free(block); }
