// SPDX-License-Identifier: MIT
// Deliberately includes no C string header: with FORTIFY, it would define
// these functions inline itself.
#include "operation_count.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

bool counting = false;
long long count = 0;
long long allocated = 0;

void add(std::size_t bytes) {
    if (counting) {
        count += 1 + static_cast<long long>(bytes);
    }
}

// The C library's own function, found once; it stands after this executable
// in the lookup order.
template <typename Function>
Function next(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    if (found == nullptr) {
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

}  // namespace

namespace operation_count {

void start() {
    count = 0;
    allocated = 0;
    counting = true;
}

long long stop() {
    counting = false;
    return count;
}

long long allocatedBytes() { return allocated; }

}  // namespace operation_count

extern "C" {

void* memcpy(void* to, const void* from, std::size_t size) noexcept {
    static const auto real = next<void* (*)(void*, const void*, std::size_t)>("memcpy");
    add(size);
    return real(to, from, size);
}

void* memmove(void* to, const void* from, std::size_t size) noexcept {
    static const auto real = next<void* (*)(void*, const void*, std::size_t)>("memmove");
    add(size);
    return real(to, from, size);
}

void* memset(void* to, int byte, std::size_t size) noexcept {
    static const auto real = next<void* (*)(void*, int, std::size_t)>("memset");
    add(size);
    return real(to, byte, size);
}

int memcmp(const void* a, const void* b, std::size_t size) noexcept {
    static const auto real = next<int (*)(const void*, const void*, std::size_t)>("memcmp");
    add(size);
    return real(a, b, size);
}

int bcmp(const void* a, const void* b, std::size_t size) noexcept {
    static const auto real = next<int (*)(const void*, const void*, std::size_t)>("bcmp");
    add(size);
    return real(a, b, size);
}

// Counted as far as it looks: to the byte found, or the whole span.
void* memchr(const void* from, int byte, std::size_t size) noexcept {
    static const auto real = next<void* (*)(const void*, int, std::size_t)>("memchr");
    void* found = real(from, byte, size);
    add(found == nullptr
            ? size
            : static_cast<std::size_t>(static_cast<const char*>(found) - static_cast<const char*>(from)));
    return found;
}

std::size_t strlen(const char* text) noexcept {
    static const auto real = next<std::size_t (*)(const char*)>("strlen");
    const std::size_t length = real(text);
    add(length);
    return length;
}

}  // extern "C"

void* operator new(std::size_t size) {
    add(0);
    if (counting) {
        allocated += static_cast<long long>(size);
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

// The C interface allocates without exceptions; its blocks come back through
// the same delete, so they must come from the same malloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    add(0);
    if (counting) {
        allocated += static_cast<long long>(size);
    }
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }
