// SPDX-License-Identifier: MIT
// Preloaded into a command that a test runs: counts the reads of standard
// input, those that found it empty, and the waits (a poll that may block) in
// between, so that a test can tell waiting from spinning without a clock. The
// first empty read writes "empty" on standard error, for the test to go on
// from there; the counts follow at exit as "reads: R empty: E waits: W".
// With FORTIFY, <unistd.h> and <poll.h> would define read and poll inline
// themselves, and these definitions would clash with theirs.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

long reads = 0;
long empty = 0;
long waits = 0;

template <typename Function>
Function next(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    if (found == nullptr) {
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

void counted(int fd, ssize_t got) {
    if (fd != 0) {
        return;
    }
    ++reads;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        const int saved = errno;
        if (++empty == 1) {
            (void)!write(2, "empty\n", 6);
        }
        errno = saved;
    }
}

void countWait(const pollfd* fds, nfds_t count, int timeout) {
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].fd == 0 && timeout != 0) {
            ++waits;
        }
    }
}

__attribute__((destructor)) void report() {
    char line[96];
    const int size =
        std::snprintf(line, sizeof line, "reads: %ld empty: %ld waits: %ld\n", reads, empty, waits);
    (void)!write(2, line, static_cast<std::size_t>(size));
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, std::size_t size) {
    static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
    const ssize_t got = real(fd, buffer, size);
    counted(fd, got);
    return got;
}

// FORTIFY's checked form, which a hardened build calls instead.
ssize_t __read_chk(int fd, void* buffer, std::size_t size, std::size_t bufferSize) {
    static const auto real = next<ssize_t (*)(int, void*, std::size_t, std::size_t)>("__read_chk");
    const ssize_t got = real(fd, buffer, size, bufferSize);
    counted(fd, got);
    return got;
}

int poll(pollfd* fds, nfds_t count, int timeout) {
    static const auto real = next<int (*)(pollfd*, nfds_t, int)>("poll");
    countWait(fds, count, timeout);
    return real(fds, count, timeout);
}

int __poll_chk(pollfd* fds, nfds_t count, int timeout, std::size_t fdsLength) {
    static const auto real = next<int (*)(pollfd*, nfds_t, int, std::size_t)>("__poll_chk");
    countWait(fds, count, timeout);
    return real(fds, count, timeout, fdsLength);
}

}  // extern "C"
