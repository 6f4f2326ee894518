// SPDX-License-Identifier: MIT
#include "Files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Messages.h"
#include "Replacement.h"

namespace tool {
namespace {

// `path` with its symbolic links resolved, or as given when it does not
// exist yet; a resolution that runs out of memory throws.
std::string resolved(const std::string& path) {
    const std::unique_ptr<char, void (*)(void*)> real(realpath(path.c_str(), nullptr), std::free);
    if (real == nullptr && errno == ENOMEM) {
        throw std::bad_alloc();
    }
    return real != nullptr ? std::string(real.get()) : path;
}

// Whether `directory` (resolved) is a process's descriptor directory,
// /proc/PID/fd or /proc/PID/task/TID/fd, and which process's.
bool descriptorDirectory(const std::string& directory, bool& own) {
    const std::string proc = "/proc/";
    if (directory.compare(0, proc.size(), proc) != 0 || directory.size() < proc.size() + 4 ||
        directory.compare(directory.size() - 3, 3, "/fd") != 0) {
        return false;
    }
    const std::string middle = directory.substr(proc.size(), directory.size() - proc.size() - 3);
    const std::size_t digits = middle.find_first_not_of("0123456789");
    const std::string pid = middle.substr(0, digits);
    if (pid.empty() || (digits != std::string::npos &&
                        (middle.compare(digits, 6, "/task/") != 0 || middle.size() == digits + 6 ||
                         middle.find_first_not_of("0123456789", digits + 6) != std::string::npos))) {
        return false;
    }
    own = pid == std::to_string(getpid());
    return true;
}

// Reads `fd` from its start to its end.
std::string readWhole(int fd, const std::string& name, std::size_t expected) {
    std::string text;
    text.reserve(expected);
    char block[65536];
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, block, sizeof block, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail(name + ": " + std::strerror(errno));
        }
        if (got == 0) {
            return text;
        }
        text.append(block, static_cast<std::size_t>(got));
        at += got;
    }
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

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

int descriptorNamed(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        const auto slash = at.rfind('/');
        const std::string directory = slash == std::string::npos ? "."
                                      : slash == 0               ? "/"
                                                                 : at.substr(0, slash);
        const std::string last = slash == std::string::npos ? at : at.substr(slash + 1);
        bool own = false;
        if (!last.empty() && last.find_first_not_of("0123456789") == std::string::npos &&
            descriptorDirectory(resolved(directory), own)) {
            return own ? std::atoi(last.c_str()) : kOtherProcess;
        }
        struct stat st;
        char link[4096];
        ssize_t size;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) ||
            (size = readlink(at.c_str(), link, sizeof link)) <= 0 || size == sizeof link) {
            return kNoDescriptor;
        }
        const std::string to(link, static_cast<std::size_t>(size));
        at = to[0] == '/' ? to : directory + "/" + to;
    }
    return kNoDescriptor;
}

AtomicFile::AtomicFile(const std::string& path) : name_(named(path)) {
    const std::string target = resolved(path);
    original_ = open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (original_ < 0 && errno != ENOENT) {
        fail(name_ + ": " + std::strerror(errno) + "; it is needed to keep its attributes");
    }
    while (original_ >= 0 && flock(original_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            fail(name_ + ": cannot lock it: " + std::strerror(errno));
        }
    }
    replacement_.reset(new Replacement(name_, target, original_));
}

AtomicFile::~AtomicFile() {
    replacement_.reset();
    if (original_ >= 0) {
        close(original_);
    }
}

int AtomicFile::fd() const { return replacement_->fd(); }

void AtomicFile::commit() {
    replacement_->sync();
    replacement_->prepare("");
    {
        const SignalsHeld held;
        const std::string failed = replacement_->install();
        if (!failed.empty()) {
            fail(failed);
        }
    }
    replacement_->syncDirectory();
}

EditedFiles::EditedFiles(const std::vector<std::string>& paths) {
    files_.resize(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        files_[i].path = paths[i];
    }
    lockAll();
}

EditedFiles::~EditedFiles() {
    for (File& file : files_) {
        if (file.fd >= 0) {
            close(file.fd);
        }
    }
}

void EditedFiles::lockAll() {
    for (int attempt = 0;; ++attempt) {
        for (File& file : files_) {
            const std::string name = named(file.path);
            if (descriptorNamed(file.path) != kNoDescriptor) {
                fail(name + ": names an open file descriptor, not a file that can be replaced");
            }
            file.target = resolved(file.path);
            file.fd = open(file.target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            if (file.fd < 0) {
                fail(name + ": " + std::strerror(errno));
            }
            if (fstat(file.fd, &file.state) != 0 || !S_ISREG(file.state.st_mode)) {
                fail(name + ": not a regular file, so it cannot be replaced");
            }
            for (const File& other : files_) {
                if (&other == &file) {
                    break;
                }
                if (other.state.st_dev == file.state.st_dev && other.state.st_ino == file.state.st_ino) {
                    fail(name + ": the same file as " + named(other.path) + "; name it once");
                }
            }
        }
        // One order for every run, so that two runs never wait on each other.
        std::vector<File*> order;
        for (File& file : files_) {
            order.push_back(&file);
        }
        std::sort(order.begin(), order.end(), [](const File* a, const File* b) {
            return a->state.st_dev != b->state.st_dev ? a->state.st_dev < b->state.st_dev
                                                      : a->state.st_ino < b->state.st_ino;
        });
        for (File* file : order) {
            while (flock(file->fd, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    fail(named(file->path) + ": cannot lock it: " + std::strerror(errno));
                }
            }
        }
        // A run that held a lock before us may have replaced the file since
        // it was opened: then the lock is on the old one, and all starts again.
        bool current = true;
        for (const File& file : files_) {
            struct stat now;
            current = current && stat(file.target.c_str(), &now) == 0 && now.st_dev == file.state.st_dev &&
                      now.st_ino == file.state.st_ino;
        }
        if (current) {
            return;
        }
        for (File& file : files_) {
            close(file.fd);
            file.fd = -1;
        }
        if (attempt == 1000) {
            fail(named(files_.front().path) + ": replaced by other writers again and again; try again");
        }
    }
}

const std::string& EditedFiles::text(std::size_t i) {
    File& file = files_[i];
    if (!file.read) {
        file.text = readWhole(file.fd, named(file.path), static_cast<std::size_t>(file.state.st_size));
        if (fstat(file.fd, &file.state) != 0) {
            fail(named(file.path) + ": " + std::strerror(errno));
        }
        file.read = true;
    }
    return file.text;
}

void EditedFiles::replace(std::size_t i, std::string content) {
    files_[i].content = std::move(content);
    files_[i].replaced = true;
}

// Whether `file` is still what it was when read: the same file at its name,
// not written since (by its times and size), and the same bytes.
bool EditedFiles::unchanged(const File& file) const {
    struct stat now;
    struct stat there;
    if (fstat(file.fd, &now) != 0 || stat(file.target.c_str(), &there) != 0 || there.st_dev != now.st_dev ||
        there.st_ino != now.st_ino || now.st_ino != file.state.st_ino || now.st_size != file.state.st_size ||
        !sameTime(now.st_mtim, file.state.st_mtim) || !sameTime(now.st_ctim, file.state.st_ctim)) {
        return false;
    }
    // Times tick coarsely: a write in the same tick shows only in the bytes.
    char block[65536];
    std::size_t at = 0;
    for (;;) {
        const ssize_t got = pread(file.fd, block, sizeof block, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0 && at == file.text.size();
        }
        if (file.text.compare(at, static_cast<std::size_t>(got), block, static_cast<std::size_t>(got)) != 0) {
            return false;
        }
        at += static_cast<std::size_t>(got);
    }
}

void EditedFiles::commit(const std::string& suffix) {
    std::vector<std::unique_ptr<Replacement>> made(files_.size());
    for (std::size_t i = 0; i < files_.size(); ++i) {
        File& file = files_[i];
        if (file.replaced) {
            made[i].reset(new Replacement(named(file.path), file.target, file.fd));
            writeAll(made[i]->fd(), file.content.data(), file.content.size(), named(file.path));
            made[i]->sync();
            std::string().swap(file.content);
        }
    }
    for (const File& file : files_) {
        if (file.replaced && !unchanged(file)) {
            fail(named(file.path) +
                 ": changed by another writer while it was being edited; no file was replaced");
        }
    }
    for (const std::unique_ptr<Replacement>& replacement : made) {
        if (replacement) {
            replacement->prepare(suffix);
        }
    }
    {
        const SignalsHeld held;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            const std::string failed = made[i] ? made[i]->install() : std::string();
            if (!failed.empty()) {
                std::string done;
                for (std::size_t k = 0; k < i; ++k) {
                    done += made[k] ? " " + named(files_[k].path) : std::string();
                }
                fail(failed + (done.empty()
                                   ? "; no file was replaced"
                                   : "; replaced already:" + done + "; the others are as they were"));
            }
        }
    }
    for (const std::unique_ptr<Replacement>& replacement : made) {
        if (replacement) {
            replacement->syncDirectory();
        }
    }
}

HeldOutput::~HeldOutput() {
    if (spill_ >= 0) {
        close(spill_);
    }
}

void HeldOutput::put(const char* data, std::size_t size) {
    if (spill_ < 0 && memory_.size() + size <= kInMemory) {
        memory_.append(data, size);
        return;
    }
    if (spill_ < 0) {
        const char* const tmpdir = std::getenv("TMPDIR");
        spillName_ = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
        spill_ = open(spillName_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (spill_ < 0) {
            // Named for a moment only.
            std::string name = spillName_ + "/.dnsarray-held-XXXXXX";
            spill_ = mkstemp(&name[0]);
            if (spill_ >= 0) {
                (void)unlink(name.c_str());
            }
        }
        if (spill_ < 0) {
            fail("cannot hold the output in " + named(spillName_) + ": " + std::strerror(errno));
        }
        spillName_ = "the output held in " + named(spillName_);
    }
    writeAll(spill_, data, size, spillName_);
}

void HeldOutput::release(int fd, const std::string& name) {
    writeAll(fd, memory_.data(), memory_.size(), name);
    std::string().swap(memory_);
    if (spill_ < 0) {
        return;
    }
    char block[65536];
    for (off_t at = 0;;) {
        const ssize_t got = pread(spill_, block, sizeof block, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail("cannot read " + spillName_ + ": " + std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        writeAll(fd, block, static_cast<std::size_t>(got), name);
        at += got;
    }
    close(spill_);
    spill_ = -1;
}

}  // namespace tool
