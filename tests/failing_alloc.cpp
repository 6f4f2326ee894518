// SPDX-License-Identifier: MIT
#include "failing_alloc.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// glibc's own entry points. This file defines malloc and free itself, so calling those from here
// would recurse without end.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void __libc_free(void* block);

namespace {

// All of this state is constant-initialized, so it is ready for allocations made before main. It
// has no locking: a scope expects a single allocating thread.
bool armed = false;
// Counted from 1: the allocation that brings attemptCount to this number fails.
long failAt = 0;
long attemptCount = 0;
bool fired = false;
void (*onFailure)(void*) = nullptr;
void* onFailureContext = nullptr;

// Blocks handed out while armed, so that a release is only counted for them and
// memory from before the scope cannot hide a leak. Open addressing; tests stay
// far below its size.
constexpr std::size_t kSlots = std::size_t{1} << 16;
// A fixed array, because tracking must not allocate. A slot is null (not used since the scope
// began), 1 (released) or a live block.
void* tracked[kSlots];
long liveCount = 0;

// Drops the low four bits, which are zero in 16-byte aligned blocks, then multiplies to spread
// neighbours: address 0x10 gives slot 31765 and 0x20 gives 63530.
std::size_t slotOf(const void* block) {
    return (reinterpret_cast<std::size_t>(block) >> 4U) * 0x9E3779B97F4A7C15ULL % kSlots;
}

// Takes the first null or released slot. No search for a duplicate is needed, since a live address
// is not handed out twice.
void track(void* block) {
    for (std::size_t i = slotOf(block);; i = (i + 1) % kSlots) {
        if (tracked[i] == nullptr || tracked[i] == reinterpret_cast<void*>(1)) {
            tracked[i] = block;
            ++liveCount;
            return;
        }
    }
}

// Works whether or not a scope is armed, so blocks released after the scope ended still lower the
// count. A block that was not tracked reaches a null slot and is ignored.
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

// Blocks placed before a guard page, with the mapping each lives in; open
// addressing as above.
bool guarding = false;
// `length` covers the guard page too, as munmap needs the whole mapping.
struct Guarded {
    void* block;
    void* mapping;
    std::size_t length;
};
constexpr std::size_t kGuardSlots = 4096;
Guarded guarded[kGuardSlots];
long guardedCount = 0;

void* allocateGuarded(std::size_t size) {
    // Stops at 2047 blocks, under half the table, so that probing stays short.
    if (guardedCount + 1 >= static_cast<long>(kGuardSlots / 2)) {
        std::fputs("failing_alloc: too many guarded blocks\n", stderr);
        std::abort();
    }
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounding keeps the block 16-byte aligned, at the price of up to 15 unguarded bytes. With
    // 4096-byte pages, 17 bytes become 32 in one readable page, and the block starts at offset
    // 4064; a size of 32 ends exactly at the guard.
    const std::size_t rounded = (size + 15) / 16 * 16;
    const std::size_t readable = (rounded + page - 1) / page * page;
    void* mapping =
        mmap(nullptr, readable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        return nullptr;
    }
    char* guard = static_cast<char*>(mapping) + readable;
    if (mprotect(guard, page, PROT_NONE) != 0) {
        munmap(mapping, readable + page);
        return nullptr;
    }
    void* block = guard - rounded;
    std::size_t i = slotOf(block) % kGuardSlots;
    while (guarded[i].block != nullptr && guarded[i].block != reinterpret_cast<void*>(1)) {
        i = (i + 1) % kGuardSlots;
    }
    guarded[i] = {block, mapping, readable + page};
    ++guardedCount;
    return block;
}

// Whether `block` was placed before a guard page, and then releases it.
bool releaseGuarded(void* block) {
    // Tests the count, not `guarding`: blocks are often freed after the GuardPages object is gone
    // and must still be unmapped.
    if (guardedCount == 0) {
        return false;
    }
    for (std::size_t i = slotOf(block) % kGuardSlots; guarded[i].block != nullptr;
         i = (i + 1) % kGuardSlots) {
        if (guarded[i].block == block) {
            munmap(guarded[i].mapping, guarded[i].length);
            guarded[i].block = reinterpret_cast<void*>(1);
            --guardedCount;
            return true;
        }
    }
    return false;
}

// Null when this allocation is the one to fail.
void* allocate(std::size_t size) {
    if (armed) {
        ++attemptCount;
        // Equality makes exactly one allocation fail; those after it succeed, so cleanup and error
        // paths can allocate.
        if (attemptCount == failAt) {
            if (onFailure != nullptr) {
                // Called before the failure is reported, while the operation's state is still as
                // the failing allocation found it. An allocation made in the call has a later
                // number and is not failed again.
                onFailure(onFailureContext);
            }
            fired = true;
            errno = ENOMEM;  // as malloc does: callers such as realpath report it
            return nullptr;
        }
        // Aborts before half the slots are live, which keeps probing short and leaves room for
        // track to end.
        if (liveCount + 1 >= static_cast<long>(kSlots / 2)) {
            std::fputs("failing_alloc: too many live blocks\n", stderr);
            std::abort();
        }
    }
    // A size of 0 becomes 1, so that null means only failure, as operator new requires.
    void* block = guarding ? allocateGuarded(size == 0 ? 1 : size) : __libc_malloc(size == 0 ? 1 : size);
    if (armed && block != nullptr) {
        track(block);
    }
    return block;
}

void release(void* block) {
    if (block != nullptr) {
        untrack(block);
        // Guarded blocks come from mmap and must not reach glibc's free.
        if (!releaseGuarded(block)) {
            __libc_free(block);
        }
    }
}

}  // namespace

namespace failing_alloc {

// Starts from an empty table and count, so blocks from an earlier scope are forgotten. The state
// is shared by the whole program, so scopes must not overlap; arming comes last.
Scope::Scope(long k) {
    std::memset(tracked, 0, sizeof tracked);
    liveCount = 0;
    failAt = k;
    attemptCount = 0;
    fired = false;
    onFailure = nullptr;
    onFailureContext = nullptr;
    armed = true;
}

// The table, the count and `fired` are left alone, so that releases made afterwards are still seen
// and unreleased() can report what remains.
Scope::~Scope() {
    armed = false;
    onFailure = nullptr;
}

// Must follow the constructor, which clears the callback. `context` has to stay valid until the
// scope ends.
void Scope::atFailure(void (*call)(void*), void* context) {
    onFailure = call;
    onFailureContext = context;
}

GuardPages::GuardPages() { guarding = true; }

GuardPages::~GuardPages() { guarding = false; }

bool Scope::failed() const { return fired; }

long Scope::live() const { return liveCount; }

long Scope::unreleased() { return liveCount; }

}  // namespace failing_alloc

// Replaces malloc for the whole program, so the C library's users are counted along with the
// tests' own code.
extern "C" void* malloc(std::size_t size) noexcept { return allocate(size); }

extern "C" void free(void* block) noexcept { release(block); }

extern "C" char* strdup(const char* text) noexcept {
    const std::size_t size = std::strlen(text) + 1;
    // Goes straight to allocate, so a copy counts as one attempt, and a failing one gives null
    // with errno already set.
    auto* copy = static_cast<char*>(allocate(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

// The throwing form turns the null into std::bad_alloc; the nothrow forms below pass the null on.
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

// The size is not needed: release finds the block by its address.
void operator delete(void* block, std::size_t) noexcept { release(block); }

void operator delete[](void* block, std::size_t) noexcept { release(block); }
