// SPDX-License-Identifier: MIT
// The files of an in-place edit, locked, read, and replaced together, and a
// file written anew: the file library's engine (include/dnsarray/files.h).
#ifndef DNSARRAY_TOOLS_EDITEDFILES_H
#define DNSARRAY_TOOLS_EDITEDFILES_H

#include <dnsarray/files.h>
#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Replacement.h"

namespace tool {

// The whole of the file `path`, read once, unlocked: what an edit reads to
// learn which files it takes. `name` is how messages show it.
std::string readFile(const std::string& path, const std::string& name);

// The files of an in-place edit: each opened, locked and read whole, then all
// replaced together. Every new content is written and flushed before any file
// is renamed, and a file changed by another writer since it was read is not
// replaced (nor is any other).
class EditedFiles {
public:
    // Opens and locks every file; an irregular file, a descriptor name or one
    // file named twice fails. Concurrent edits lock in one order, so that they
    // serialise without a deadlock.
    explicit EditedFiles(const std::vector<std::string>& paths);
    ~EditedFiles();
    EditedFiles(const EditedFiles&) = delete;
    EditedFiles& operator=(const EditedFiles&) = delete;

    std::size_t size() const { return files_.size(); }
    // The content of file `i` (read once, then held).
    const std::string& text(std::size_t i);
    // Takes `read`, file `i`'s content as read before it was locked, as its
    // content when the file still holds those bytes (compared a block at a
    // time, so that the file is never held twice); gives whether it did.
    bool adopt(std::size_t i, std::string& read);
    // Writes and flushes file `i`'s new content, the spans in order, beside it.
    // On a failure the file is given no new content, so that a commit keeps it.
    void replace(std::size_t i, const dnsarray_span* spans, std::size_t count);
    // The same, the spans asked of `next` a batch at a time (it fills at most
    // `room` and gives how many, 0 at the end, DNSARRAY_SPANS_FAILED to give
    // up), so that a content of many spans is never held whole.
    using SpanSource = std::function<std::size_t(dnsarray_span* spans, std::size_t room)>;
    void replace(std::size_t i, const SpanSource& next);

    // Replaces the files given new contents, keeping each original as its
    // name as given then `suffix` when that is not empty.
    void commit(const std::string& suffix);

private:
    struct File {
        std::string path;    // as given
        std::string target;  // with its links resolved: what is replaced
        int fd = -1;         // locked
        struct stat state {};
        bool read = false;
        std::string text;
        std::unique_ptr<Replacement> made;
    };
    void lockAll();
    bool unchanged(const File& file) const;

    std::vector<File> files_;
    const TemporariesOnSignals guard_;
};

// A file replaced whole (the command's -o): written to a temporary file beside
// it, flushed, and renamed over it, keeping what the original had. A
// symbolic link is followed, so that the link stays; a dangling one fails. An
// existing file is locked until the end.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return replacement_->fd(); }
    void commit();

private:
    std::string name_;
    int original_ = -1;  // locked; -1 for a new file
    const TemporariesOnSignals guard_;
    std::unique_ptr<Replacement> replacement_;
};

}  // namespace tool

#endif
