// SPDX-License-Identifier: MIT
#include "Files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Messages.h"

namespace tool {
namespace {

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void writeAll(int fd, const char* data, std::size_t size, const std::string& name) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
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
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

AtomicFile::AtomicFile(const std::string& path) : name_(path) {
    const std::unique_ptr<char, void (*)(void*)> resolved(realpath(path.c_str(), nullptr), std::free);
    if (resolved == nullptr && errno == ENOMEM) {
        throw std::bad_alloc();
    }
    target_ = resolved != nullptr ? resolved.get() : path;  // a new file, named as given
    struct stat st;
    const bool exists = stat(target_.c_str(), &st) == 0;
    directory_ = directoryOf(target_);
    temporary_ = directory_ + "/.dnsarray-XXXXXX";
    // Named for removal before it exists: no allocation may come between.
    pendingTemporary = temporary_;
    fd_ = mkstemp(&pendingTemporary[0]);
    if (fd_ < 0) {
        pendingTemporary.clear();
        fail(name_ + ": cannot create a temporary file beside it: " + std::strerror(errno));
    }
    temporary_.assign(pendingTemporary);  // same length: no allocation
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
        if (geteuid() == 0 && fchown(fd_, st.st_uid, st.st_gid) != 0) {
            fail(name_ + ": cannot keep the owner: " + std::strerror(errno));
        }
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd_, mode) != 0) {
        fail(name_ + ": cannot keep the mode: " + std::strerror(errno));
    }
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
    if (!pendingTemporary.empty() && pendingTemporary == temporary_) {
        unlink(temporary_.c_str());
        pendingTemporary.clear();
    }
}

void AtomicFile::commit(const std::string& suffix) {
    if (fsync(fd_) != 0 || close(fd_) != 0) {
        fd_ = -1;
        fail("cannot write " + name_ + ": " + std::strerror(errno));
    }
    fd_ = -1;
    if (!suffix.empty()) {
        const std::string backup = target_ + suffix;
        if ((unlink(backup.c_str()) != 0 && errno != ENOENT) || link(target_.c_str(), backup.c_str()) != 0) {
            fail(name_ + ": cannot keep the original as " + backup + ": " + std::strerror(errno));
        }
    }
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail("cannot replace " + name_ + ": " + std::strerror(errno));
    }
    pendingTemporary.clear();
    const int dir = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)fsync(dir);  // the rename itself lasts
        close(dir);
    }
}

}  // namespace tool
