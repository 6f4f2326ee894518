// SPDX-License-Identifier: MIT
#include "failing_alloc.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void __libc_free(void* block);

namespace {

bool armed = false;
long failAt = 0;
long attemptCount = 0;
bool fired = false;

// Blocks handed out while armed, so that a release is only counted for them and
// memory from before the scope cannot hide a leak. Open addressing; tests stay
// far below its size.
constexpr std::size_t kSlots = std::size_t{1} << 16;
void* tracked[kSlots];
long liveCount = 0;

std::size_t slotOf(const void* block) {
    return (reinterpret_cast<std::size_t>(block) >> 4U) * 0x9E3779B97F4A7C15ULL % kSlots;
}

void track(void* block) {
    for (std::size_t i = slotOf(block);; i = (i + 1) % kSlots) {
        if (tracked[i] == nullptr || tracked[i] == reinterpret_cast<void*>(1)) {
            tracked[i] = block;
            ++liveCount;
            return;
        }
    }
}

void untrack(void* block) {
    if (liveCount == 0) {
        return;
    }
    for (std::size_t i = slotOf(block); tracked[i] != nullptr; i = (i + 1) % kSlots) {
        if (tracked[i] == block) {
            tracked[i] = reinterpret_cast<void*>(1);  // tombstone keeps probe chains intact
            --liveCount;
            return;
        }
    }
}

// Null when this allocation is the one to fail.
void* allocate(std::size_t size) {
    if (armed) {
        ++attemptCount;
        if (attemptCount == failAt) {
            fired = true;
            errno = ENOMEM;  // as malloc does: callers such as realpath report it
            return nullptr;
        }
        if (liveCount + 1 >= static_cast<long>(kSlots / 2)) {
            std::fputs("failing_alloc: too many live blocks\n", stderr);
            std::abort();
        }
    }
    void* block = __libc_malloc(size == 0 ? 1 : size);
    if (armed && block != nullptr) {
        track(block);
    }
    return block;
}

void release(void* block) {
    if (block != nullptr) {
        untrack(block);
        __libc_free(block);
    }
}

}  // namespace

namespace failing_alloc {

Scope::Scope(long k) {
    std::memset(tracked, 0, sizeof tracked);
    liveCount = 0;
    failAt = k;
    attemptCount = 0;
    fired = false;
    armed = true;
}

Scope::~Scope() { armed = false; }

bool Scope::failed() const { return fired; }

long Scope::live() const { return liveCount; }

}  // namespace failing_alloc

extern "C" void* malloc(std::size_t size) noexcept { return allocate(size); }

extern "C" void free(void* block) noexcept { release(block); }

extern "C" char* strdup(const char* text) noexcept {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(allocate(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

void* operator new(std::size_t size) {
    void* block = allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void* operator new[](std::size_t size) { return operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }

void operator delete(void* block) noexcept { release(block); }

void operator delete[](void* block) noexcept { release(block); }

void operator delete(void* block, std::size_t) noexcept { release(block); }

void operator delete[](void* block, std::size_t) noexcept { release(block); }
