// SPDX-License-Identifier: MIT
// Preloaded into a command that a test runs: makes one chosen call of the
// steps that write and replace a file fail, raise a signal, or first run a
// shell command, so that every step between creating a temporary file and
// renaming it can be tried without timing.
//
// DNSARRAY_FAULT holds one or more CALL:N:ACTION, comma-separated: CALL is
// one of tmpfile (an open with O_TMPFILE), write (write or writev, to a descriptor above 2),
// fsync, fchown, fsetxattr, flock, linkat, link, rename; N counts that call
// from 1; ACTION is an errno name (EIO, ENOSPC, EPERM, EXDEV, EOPNOTSUPP, EBADF, ENOLCK), "short"
// (a write that takes half its bytes; a writev, its first span and half the second), a
// signal name (SIGINT, SIGTERM, SIGHUP, SIGKILL), raised just before the
// call, "run", which runs DNSARRAY_FAULT_RUN with /bin/sh and then makes
// the call, or "rewrite", which rewrites the file DNSARRAY_FAULT_FILE in place
// with as many bytes (each letter a to y one further) and from then on shows
// it with the times it had, as another writer in the same timestamp tick
// would leave it. The variables and LD_PRELOAD leave the environment at
// start, so that nothing the command starts inherits them.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
    char call[16];
    long at;
    int error;   // or 0
    int signal;  // or 0
    bool run;
    bool cut;  // "short"
    bool rewrite;
};

Fault faults[8];
int faultCount = 0;
char command[4096];
char rewritten[4096];

// The file rewritten, and the times it keeps showing.
struct Held {
    bool on;
    dev_t dev;
    ino_t ino;
    timespec mtime;
    timespec ctime;
} held;

int errnoNamed(const char* name) {
    static const struct {
        const char* name;
        int value;
    } kErrors[] = {{"EIO", EIO},      {"ENOSPC", ENOSPC},         {"EPERM", EPERM},
                   {"EXDEV", EXDEV},  {"EOPNOTSUPP", EOPNOTSUPP}, {"EBADF", EBADF},
                   {"ENOLCK", ENOLCK}};
    for (const auto& e : kErrors) {
        if (std::strcmp(name, e.name) == 0) {
            return e.value;
        }
    }
    return 0;
}

int signalNamed(const char* name) {
    static const struct {
        const char* name;
        int value;
    } kSignals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGKILL", SIGKILL}};
    for (const auto& s : kSignals) {
        if (std::strcmp(name, s.name) == 0) {
            return s.value;
        }
    }
    return 0;
}

__attribute__((constructor)) void arm() {
    const char* wanted = std::getenv("DNSARRAY_FAULT");
    if (const char* run = std::getenv("DNSARRAY_FAULT_RUN")) {
        std::strncpy(command, run, sizeof command - 1);
    }
    if (const char* file = std::getenv("DNSARRAY_FAULT_FILE")) {
        std::strncpy(rewritten, file, sizeof rewritten - 1);
    }
    if (wanted != nullptr) {
        char copy[512];
        std::strncpy(copy, wanted, sizeof copy - 1);
        copy[sizeof copy - 1] = '\0';
        char* rest = copy;
        while (char* one = strsep(&rest, ",")) {
            char action[32] = {};
            Fault& f = faults[faultCount];
            f = Fault{};
            const char* colon = std::strchr(one, ':');
            if (colon == nullptr || faultCount == 8 ||
                static_cast<std::size_t>(colon - one) >= sizeof f.call) {
                continue;
            }
            std::memcpy(f.call, one, static_cast<std::size_t>(colon - one));
            char* end = nullptr;
            f.at = std::strtol(colon + 1, &end, 10);
            if (end == nullptr || *end != ':') {
                continue;
            }
            std::strncpy(action, end + 1, sizeof action - 1);
            f.error = errnoNamed(action);
            f.signal = signalNamed(action);
            f.run = std::strcmp(action, "run") == 0;
            f.cut = std::strcmp(action, "short") == 0;
            f.rewrite = std::strcmp(action, "rewrite") == 0;
            ++faultCount;
        }
    }
    unsetenv("DNSARRAY_FAULT");
    unsetenv("DNSARRAY_FAULT_RUN");
    unsetenv("DNSARRAY_FAULT_FILE");
    unsetenv("LD_PRELOAD");
}

// The calls of each name made so far.
long countOf(const char* call) {
    static struct {
        const char* name;
        long calls;
    } counts[16];
    for (auto& c : counts) {
        if (c.name == nullptr) {
            c.name = call;  // each caller passes a literal
        }
        if (std::strcmp(c.name, call) == 0) {
            return ++c.calls;
        }
    }
    return 0;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void rewrite() {
    const int saved = errno;
    const int fd = next<int (*)(const char*, int, ...)>("open")(rewritten, O_RDWR);
    struct stat st;
    char bytes[4096];
    if (fd < 0 || next<int (*)(int, struct stat*)>("fstat")(fd, &st) != 0) {
        (void)!::write(2, "fault: cannot rewrite the file\n", 31);
        return;
    }
    const ssize_t size = pread(fd, bytes, sizeof bytes, 0);
    for (ssize_t i = 0; i < size; ++i) {
        if (bytes[i] >= 'a' && bytes[i] < 'z') {
            ++bytes[i];
        }
    }
    if (size < 0 || pwrite(fd, bytes, static_cast<std::size_t>(size), 0) != size) {
        (void)!::write(2, "fault: cannot rewrite the file\n", 31);
    }
    close(fd);
    held = Held{true, st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
    errno = saved;
}

int holdTimes(int rc, struct stat* st) {
    if (rc == 0 && held.on && st->st_dev == held.dev && st->st_ino == held.ino) {
        st->st_mtim = held.mtime;
        st->st_ctim = held.ctime;
    }
    return rc;
}

// What strike gives for "short": the write takes half its bytes (at least one).
constexpr int kShort = -1;

// Counts a call of `call`; gives the errno it is to fail with, kShort, or 0 to go on.
int strike(const char* call) {
    const long n = countOf(call);
    for (int i = 0; i < faultCount; ++i) {
        const Fault& f = faults[i];
        if (std::strcmp(f.call, call) != 0 || n != f.at) {
            continue;
        }
        if (f.signal != 0) {
            raise(f.signal);
        }
        if (f.rewrite) {
            rewrite();
        }
        if (f.run) {
            const int saved = errno;
            if (std::system(command) != 0) {
                (void)!write(2, "fault: the command failed\n", 26);
            }
            errno = saved;
        }
        return f.cut ? kShort : f.error;
    }
    return 0;
}

int failWith(int error) {
    errno = error;
    return -1;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        if (const int error = strike("tmpfile")) {
            return failWith(error);
        }
    }
    return next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return open(path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd > 2) {
        if (const int error = strike("write")) {
            return error == kShort ? real(fd, data, size > 1 ? size / 2 : size) : failWith(error);
        }
    }
    return real(fd, data, size);
}

// A gathered write is a write: the same count, the same faults; a short one
// takes its first span and half the second (or half the only one).
ssize_t writev(int fd, const struct iovec* spans, int count) {
    const auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (fd > 2) {
        if (const int error = strike("write")) {
            if (error != kShort || count < 1) {
                return failWith(error);
            }
            struct iovec cut[2] = {spans[0], count > 1 ? spans[1] : spans[0]};
            const int last = count > 1 ? 1 : 0;
            cut[last].iov_len = cut[last].iov_len > 1 ? cut[last].iov_len / 2 : cut[last].iov_len;
            return real(fd, cut, last + 1);
        }
    }
    return real(fd, spans, count);
}

int fsync(int fd) {
    if (const int error = strike("fsync")) {
        return failWith(error);
    }
    return next<int (*)(int)>("fsync")(fd);
}

int fchown(int fd, uid_t uid, gid_t gid) {
    if (const int error = strike("fchown")) {
        return failWith(error);
    }
    return next<int (*)(int, uid_t, gid_t)>("fchown")(fd, uid, gid);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    if (const int error = strike("fsetxattr")) {
        return failWith(error);
    }
    return next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr")(fd, name, value, size,
                                                                                  flags);
}

int flock(int fd, int operation) {
    if (const int error = strike("flock")) {
        return failWith(error);
    }
    return next<int (*)(int, int)>("flock")(fd, operation);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    if (const int error = strike("linkat")) {
        return failWith(error);
    }
    return next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
    if (const int error = strike("link")) {
        return failWith(error);
    }
    return next<int (*)(const char*, const char*)>("link")(from, to);
}

int fstat(int fd, struct stat* st) {
    return holdTimes(next<int (*)(int, struct stat*)>("fstat")(fd, st), st);
}

int stat(const char* path, struct stat* st) {
    return holdTimes(next<int (*)(const char*, struct stat*)>("stat")(path, st), st);
}

int rename(const char* from, const char* to) {
    if (const int error = strike("rename")) {
        return failWith(error);
    }
    return next<int (*)(const char*, const char*)>("rename")(from, to);
}
}
