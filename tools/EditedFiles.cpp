// SPDX-License-Identifier: MIT
#include "EditedFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "Files.h"
#include "Messages.h"
#include "Replacement.h"

namespace tool {
namespace {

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
            lockWhole(file->fd, file->target, named(file->path));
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

void EditedFiles::replace(std::size_t i, std::vector<DnsArray::EditSplice> splices) {
    files_[i].splices = std::move(splices);
    files_[i].spliced = true;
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
            if (file.spliced) {
                std::vector<Span> spans;
                spans.reserve(2 * file.splices.size() + 1);
                std::size_t from = 0;
                for (const DnsArray::EditSplice& splice : file.splices) {
                    spans.push_back({file.text.data() + from, splice.at - from});
                    spans.push_back({splice.insert.data(), splice.insert.size()});
                    from = splice.at + splice.length;
                }
                spans.push_back({file.text.data() + from, file.text.size() - from});
                writeSpans(made[i]->fd(), spans, named(file.path));
            } else {
                writeAll(made[i]->fd(), file.content.data(), file.content.size(), named(file.path));
            }
            made[i]->sync();
            std::string().swap(file.content);
            std::vector<DnsArray::EditSplice>().swap(file.splices);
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

}  // namespace tool
