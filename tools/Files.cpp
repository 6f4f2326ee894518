// SPDX-License-Identifier: MIT
#include "Files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Failing.h"

namespace tool {
namespace {

// Whether `directory` (resolved) is a process's descriptor directory,
// /proc/PID/fd or /proc/PID/task/TID/fd, and which process's.
bool descriptorDirectory(const std::string& directory, bool& own) {
    const std::string proc = "/proc/";
    // The shortest match is ten characters, /proc/1/fd. A shorter name such as /proc/fd would pass
    // both compares, and the length below, 8 - 6 - 3, would wrap.
    if (directory.compare(0, proc.size(), proc) != 0 || directory.size() < proc.size() + 4 ||
        directory.compare(directory.size() - 3, 3, "/fd") != 0) {
        return false;
    }
    const std::string middle = directory.substr(proc.size(), directory.size() - proc.size() - 3);
    // For /proc/12/task/34/fd the middle is 12/task/34: digits is 2, pid is 12, and what follows
    // /task/ must be digits to the end. For /proc/12/fd digits is npos and the whole middle is the
    // pid.
    const std::size_t digits = middle.find_first_not_of("0123456789");
    const std::string pid = middle.substr(0, digits);
    if (pid.empty() || (digits != std::string::npos &&
                        (middle.compare(digits, 6, "/task/") != 0 || middle.size() == digits + 6 ||
                         middle.find_first_not_of("0123456789", digits + 6) != std::string::npos))) {
        return false;
    }
    // The task form counts as own by its PID alone, whichever thread it names. A false result
    // leaves own untouched.
    own = pid == std::to_string(getpid());
    return true;
}

}  // namespace

// `path` with its symbolic links resolved, or as given when it does not
// exist yet; a resolution that runs out of memory throws.
std::string resolved(const std::string& path) {
    // realpath given no buffer allocates its result with malloc, so std::free releases it.
    const std::unique_ptr<char, void (*)(void*)> real(realpath(path.c_str(), nullptr), std::free);
    if (real == nullptr && errno == ENOMEM) {
        throw std::bad_alloc();
    }
    return real != nullptr ? std::string(real.get()) : path;
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& name) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A full non-blocking descriptor is waited for, not failed. The result of poll does not
        // matter: the next write is tried either way and meets any real error itself.
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{fd, POLLOUT, 0};
            (void)poll(&wait, 1, -1);
            continue;
        }
        if (put < 0) {
            fail("cannot write " + name + ": " + std::strerror(errno));
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void writeSpans(int fd, const dnsarray_span* spans, std::size_t count, const std::string& name) {
    std::vector<iovec> batch;
    batch.reserve(std::min<std::size_t>(count, IOV_MAX));
    std::size_t next = 0;  // the first span not yet in a batch
    for (;;) {
        if (batch.empty()) {
            // writev refuses more than IOV_MAX entries. Empty spans are left out, so a batch still
            // empty after this loop means that nothing remains to write.
            for (; next < count && batch.size() < IOV_MAX; ++next) {
                if (spans[next].length > 0) {
                    batch.push_back({const_cast<char*>(spans[next].data), spans[next].length});
                }
            }
            if (batch.empty()) {
                return;
            }
        }
        ssize_t put = ::writev(fd, batch.data(), static_cast<int>(batch.size()));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{fd, POLLOUT, 0};
            (void)poll(&wait, 1, -1);
            continue;
        }
        if (put < 0) {
            fail("cannot write " + name + ": " + std::strerror(errno));
        }
        // A short write: drop what went, and go on from inside the span it stopped in.
        std::size_t done = 0;
        // With spans of 4 and 6 bytes and 7 written, the first is dropped and put falls to 3; the
        // second then starts 3 bytes on, with 3 left. After the loop put is less than the front
        // span's length, so no emptied span stays in the batch.
        while (done < batch.size() && static_cast<std::size_t>(put) >= batch[done].iov_len) {
            put -= static_cast<ssize_t>(batch[done].iov_len);
            ++done;
        }
        batch.erase(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(done));
        if (!batch.empty()) {
            batch.front().iov_base = static_cast<char*>(batch.front().iov_base) + put;
            batch.front().iov_len -= static_cast<std::size_t>(put);
        }
    }
}

int descriptorNamed(const std::string& path) {
    std::string at = path;
    // Each hop follows one link of the last name; links in the directory part are left to
    // resolved(). The bound ends a cycle of links.
    for (int hop = 0; hop < 40; ++hop) {
        const auto slash = at.rfind('/');
        const std::string directory = slash == std::string::npos ? "."
                                      : slash == 0               ? "/"
                                                                 : at.substr(0, slash);
        const std::string last = slash == std::string::npos ? at : at.substr(slash + 1);
        bool own = false;
        // Asked before the link is read: an entry of a descriptor directory is itself a link, and
        // following it would lose the number. If /dev/stdout leads to /proc/self/fd/1, the second
        // hop finds 1 in a directory that resolves to /proc/PID/fd.
        if (!last.empty() && last.find_first_not_of("0123456789") == std::string::npos &&
            descriptorDirectory(resolved(directory), own)) {
            return own ? std::atoi(last.c_str()) : kOtherProcess;
        }
        struct stat st;
        char link[4096];
        ssize_t size;
        // readlink cuts a long target without an error, so a full buffer counts as no answer.
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) ||
            (size = readlink(at.c_str(), link, sizeof link)) <= 0 || size == sizeof link) {
            return kNoDescriptor;
        }
        const std::string to(link, static_cast<std::size_t>(size));
        // A relative target counts from the directory that holds the link.
        at = to[0] == '/' ? to : directory + "/" + to;
    }
    return kNoDescriptor;
}

void lockWhole(int& fd, const std::string& target, const std::string& name) {
    bool reopened = false;
    while (flock(fd, LOCK_EX) != 0) {
        // Saved because the calls below may change errno before the message is made.
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        // NFS takes an exclusive lock only on a file open for writing: the
        // same file, open so once.
        const int writable = error == EBADF && !reopened
                                 ? open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)
                                 : -1;
        struct stat was;
        struct stat now;
        // The path may name another file by now, and a lock on that one would not guard the file
        // behind fd, so device and inode must agree.
        if (writable < 0 || fstat(fd, &was) != 0 || fstat(writable, &now) != 0 || was.st_dev != now.st_dev ||
            was.st_ino != now.st_ino) {
            if (writable >= 0) {
                close(writable);
            }
            fail(name + ": cannot lock it: " + std::strerror(error));
        }
        // The caller's descriptor changes here, so a copy of the old number is stale. The loop
        // then asks for the lock again, and a second EBADF fails.
        close(fd);
        fd = writable;
        reopened = true;
    }
}

}  // namespace tool
