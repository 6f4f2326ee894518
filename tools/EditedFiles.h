// SPDX-License-Identifier: MIT
// The files of an in-place edit, locked, read, and replaced together.
#ifndef DNSARRAY_TOOLS_EDITEDFILES_H
#define DNSARRAY_TOOLS_EDITEDFILES_H

#include <DnsArray.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tool {

// The files of an in-place edit: each opened, locked and read whole, then all
// replaced together. Every new content is written and flushed before any file
// is renamed, and a file changed by another writer since it was read is not
// replaced (nor is any other).
class EditedFiles {
public:
    // Opens and locks every file; an irregular file, a descriptor name or one
    // file named twice ends the command. Concurrent edits lock in one order,
    // so that they serialise without a deadlock.
    explicit EditedFiles(const std::vector<std::string>& paths);
    ~EditedFiles();
    EditedFiles(const EditedFiles&) = delete;
    EditedFiles& operator=(const EditedFiles&) = delete;

    std::size_t size() const { return files_.size(); }
    // The name given for file `i`, and its content (read once, then held).
    const std::string& path(std::size_t i) const { return files_[i].path; }
    const std::string& text(std::size_t i);
    // File `i` gets `content` on commit.
    void replace(std::size_t i, std::string content);
    // File `i` gets its text with `splices` made on commit, written from the
    // text as it was read: no second copy of the file is made.
    void replace(std::size_t i, std::vector<DnsArray::EditSplice> splices);

    // Replaces the files given new contents, keeping each original as its
    // name then `suffix` when that is not empty.
    void commit(const std::string& suffix);

private:
    struct File {
        std::string path;    // as given
        std::string target;  // with its links resolved: what is replaced
        int fd = -1;         // locked
        struct stat state {};
        bool read = false;
        bool replaced = false;
        std::string text;
        std::string content;
        bool spliced = false;  // the content is text with `splices` made
        std::vector<DnsArray::EditSplice> splices;
    };
    void lockAll();
    bool unchanged(const File& file) const;

    std::vector<File> files_;
};

}  // namespace tool

#endif
