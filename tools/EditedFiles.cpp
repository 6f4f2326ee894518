// SPDX-License-Identifier: MIT
#include "EditedFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "Failing.h"
#include "Files.h"

namespace tool {
namespace {

// Reads `fd` from its start to its end.
std::string readWhole(int fd, const std::string& name, std::size_t expected) {
    // `expected` only sizes the reservation. The loop runs until a read gives 0, so a file that
    // grew or shrank since it was measured is still read to its actual end.
    std::string text;
    text.reserve(expected);
    char block[65536];
    for (off_t at = 0;;) {
        // Reading at an explicit offset leaves the descriptor's own position alone, so the same
        // descriptor can be read from the start again later.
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

// The nanoseconds count too: two writes within one second differ only there.
bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

std::string readFile(const std::string& path, const std::string& name) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        fail(name + ": " + std::strerror(errno));
    }
    // Closes the descriptor on every way out, including when the read throws.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st;
    // Only a hint for the reservation: a failed fstat or an irregular file gives 0, and the text
    // grows as it is read.
    const std::size_t size =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
    return readWhole(fd, name, size);
}

EditedFiles::EditedFiles(const std::vector<std::string>& paths) {
    // Sized once and never grown after, so the pointers that lockAll() takes into `files_` stay
    // valid.
    files_.resize(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        files_[i].path = paths[i];
    }
    try {
        lockAll();
    } catch (...) {
        // No destructor runs for what never was: the locks go here.
        for (File& file : files_) {
            if (file.fd >= 0) {
                close(file.fd);
            }
        }
        throw;
    }
}

EditedFiles::~EditedFiles() {
    for (File& file : files_) {
        // Dropped before the close, because the replacement was built with this descriptor and the
        // lock should outlast it.
        file.made.reset();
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
                // No system call failed here, so errno is set by hand: the file library passes it
                // on together with the message.
                errno = EPERM;
                fail(name + ": names an open file descriptor, not a file that can be replaced");
            }
            file.target = resolved(file.path);
            // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the
            // check for a regular file could refuse it.
            file.fd = open(file.target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            if (file.fd < 0) {
                fail(name + ": " + std::strerror(errno));
            }
            if (fstat(file.fd, &file.state) != 0 || !S_ISREG(file.state.st_mode)) {
                errno = EPERM;
                fail(name + ": not a regular file, so it cannot be replaced");
            }
            // Looks only at the files before this one, whose states this pass has already filled;
            // later ones hold zeros or a previous attempt's values. Device and inode are compared
            // rather than paths, so a hard link or another spelling of the path is found as well.
            for (const File& other : files_) {
                if (&other == &file) {
                    break;
                }
                if (other.state.st_dev == file.state.st_dev && other.state.st_ino == file.state.st_ino) {
                    errno = EINVAL;
                    fail(name + ": the same file as " + named(other.path) + "; name it once");
                }
            }
        }
        // One order for every run, so that two runs never wait on each other.
        std::vector<File*> order;
        for (File& file : files_) {
            order.push_back(&file);
        }
        // Sorts pointers, not the files, because callers index `files_` in the order they gave.
        // Device decides first, then inode: (1, 9) is locked before (2, 3), whichever was named
        // first.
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
        // Compares what the name leads to now with what was opened. A name that has vanished makes
        // stat fail and counts as replaced too.
        for (const File& file : files_) {
            struct stat now;
            current = current && stat(file.target.c_str(), &now) == 0 && now.st_dev == file.state.st_dev &&
                      now.st_ino == file.state.st_ino;
        }
        if (current) {
            return;
        }
        // Every lock is let go, even on files that are still current, so the next attempt starts
        // from none and again locks in sorted order. The -1 keeps the constructor's cleanup from
        // closing a number that is no longer ours.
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
        // The state is taken again after the read, and unchanged() compares with this one. A write
        // that slips in between the two leaves the times equal but is caught by the comparison of
        // bytes.
        if (fstat(file.fd, &file.state) != 0) {
            fail(named(file.path) + ": " + std::strerror(errno));
        }
        file.read = true;
    }
    return file.text;
}

bool EditedFiles::adopt(std::size_t i, std::string& read) {
    File& file = files_[i];
    // Content already held is only compared; `read` is then left to the caller, as it is whenever
    // the answer is false.
    if (file.read) {
        return text(i) == read;
    }
    char block[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t got = pread(file.fd, block, sizeof block, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail(named(file.path) + ": " + std::strerror(errno));
        }
        const std::size_t from = static_cast<std::size_t>(at);
        // Ends the loop on the first difference or at the end of the file. With 10 bytes in
        // `read`, a file of 12 fails at once as 12 > 10; a file of 8 matches its 8 bytes, then
        // ends with `from` at 8, not 10, and fails too.
        if (got == 0 || from + static_cast<std::size_t>(got) > read.size() ||
            read.compare(from, static_cast<std::size_t>(got), block, static_cast<std::size_t>(got)) != 0) {
            if (got != 0 || from != read.size()) {
                return false;
            }
            break;
        }
        at += got;
    }
    if (fstat(file.fd, &file.state) != 0) {
        fail(named(file.path) + ": " + std::strerror(errno));
    }
    file.text = std::move(read);
    file.read = true;
    return true;
}

void EditedFiles::replace(std::size_t i, const dnsarray_span* spans, std::size_t count) {
    std::size_t given = 0;
    // Hands the array on in batches: with a room of 1024, 2500 spans go as 1024, 1024 and 452, and
    // the next call gives 0, which ends the content.
    replace(i, [&](dnsarray_span* batch, std::size_t room) {
        const std::size_t n = std::min(room, count - given);
        std::copy(spans + given, spans + given + n, batch);
        given += n;
        return n;
    });
}

void EditedFiles::replace(std::size_t i, const SpanSource& next) {
    File& file = files_[i];
    text(i);  // what the change check compares with
    file.made.reset();
    // Held as the file's only once whole and flushed: a content cut short by
    // a failure must not be installed by a later commit.
    file.made.reset(new Replacement(named(file.path), file.target, file.fd));
    try {
        dnsarray_span batch[IOV_MAX];  // one writev's worth, refilled
        for (;;) {
            const std::size_t got = next(batch, IOV_MAX);
            // Tested ahead of the range check, so that giving up gets its own message and is not
            // taken for a count.
            if (got == DNSARRAY_SPANS_FAILED) {
                errno = ECANCELED;
                fail(named(file.path) + ": its new content was given up; nothing written");
            }
            if (got > IOV_MAX) {
                errno = EINVAL;
                fail(named(file.path) + ": more spans given than the room for them; nothing written");
            }
            if (got == 0) {
                break;
            }
            writeSpans(file.made->fd(), batch, got, named(file.path));
        }
        file.made->sync();
    } catch (...) {
        file.made.reset();
        throw;
    }
}

// Whether `file` is still what it was when read: the same file at its name,
// not written since (by its times and size), and the same bytes.
bool EditedFiles::unchanged(const File& file) const {
    struct stat now;
    struct stat there;
    // `now` is the locked file and `there` is whatever bears its name; they must be one file. The
    // change time also catches a writer that set the modification time back, and it moves on a
    // mere change of mode or owner, which therefore counts as a change.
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
        // A read error counts as changed, and so does a file that ends before the held text does.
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
    // All files are checked before the first is prepared, so one changed file stops the commit for
    // all. Files without new content are not checked.
    for (const File& file : files_) {
        if (file.made && !unchanged(file)) {
            errno = EAGAIN;
            fail(named(file.path) +
                 ": changed by another writer while it was being edited; no file was replaced");
        }
    }
    for (File& file : files_) {
        if (file.made) {
            // Beside the name given, as the user named it, a link or not.
            file.made->prepare(suffix.empty() ? std::string() : file.path + suffix);
        }
    }
    {
        const SignalsHeld held;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            // install() gives an empty text on success, else the message, with errno telling why.
            // The first failure stops the loop, and files already renamed stay replaced: if the
            // second of three fails, the message names the first.
            const std::string failed = files_[i].made ? files_[i].made->install() : std::string();
            if (!failed.empty()) {
                // Building the list allocates, which may overwrite errno, so it is kept aside and
                // put back for fail().
                const int error = errno;
                std::string done;
                for (std::size_t k = 0; k < i; ++k) {
                    done += files_[k].made ? " " + named(files_[k].path) : std::string();
                }
                errno = error;
                fail(failed + (done.empty()
                                   ? "; no file was replaced"
                                   : "; replaced already:" + done + "; the others are as they were"));
            }
        }
    }
    // Comes after all the renames, since a directory flushed earlier would not yet hold the new
    // names.
    for (const File& file : files_) {
        if (file.made) {
            file.made->syncDirectory();
        }
    }
}

OutputFile::OutputFile(const std::string& path) : name_(named(path)) {
    const std::string target = resolved(path);
    original_ = open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat link;
    if (original_ < 0 && errno == ENOENT && lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // Creating what a dangling link names would write where anyone who
        // could plant the link chose.
        fail(name_ + ": a symbolic link to no file; name the file to create, or create it first");
    }
    // ENOENT alone means a new file. Any other error, such as an original that may not be read,
    // ends here rather than losing its attributes.
    if (original_ < 0 && errno != ENOENT) {
        fail(name_ + ": " + std::strerror(errno) + "; it is needed to keep its attributes");
    }
    if (original_ >= 0) {
        lockWhole(original_, target, name_);
    }
    // For a new file `original_` is still -1, which tells the replacement that there is nothing to
    // take over.
    replacement_.reset(new Replacement(name_, target, original_));
}

OutputFile::~OutputFile() {
    replacement_.reset();
    if (original_ >= 0) {
        close(original_);
    }
}

void OutputFile::commit() {
    // The caller has written through fd() by now. The content is flushed before the rename, so
    // that the name never leads to data not yet on disk.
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

}  // namespace tool
