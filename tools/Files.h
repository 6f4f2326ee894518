// SPDX-License-Identifier: MIT
// The files the command writes: every write checked, a file replaced whole or
// not at all with its owner, mode, ACL and extended attributes, edits of one
// file serialised by a lock, and no temporary file left behind.
#ifndef DNSARRAY_TOOLS_FILES_H
#define DNSARRAY_TOOLS_FILES_H

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tool {

// Writes all of data[0, size) to `fd`, waiting when it would block; an error
// ends the command, since a script must not take a full disk for success.
void writeAll(int fd, const char* data, std::size_t size, const std::string& name);

// What `path` names through the /proc links that stand for open descriptors
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N, or a link to one of them): the
// descriptor number, kNoDescriptor for an ordinary path, kOtherProcess for a
// descriptor of another process.
constexpr int kNoDescriptor = -1;
constexpr int kOtherProcess = -2;
int descriptorNamed(const std::string& path);

class Replacement;

// A file replaced whole or not at all (for --output): written to a temporary
// file beside it, flushed, and renamed over it, keeping what the original had
// (see Replacement). A symbolic link is followed, so that the link stays. An
// existing file is locked until the end, as --in-place locks its files.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int fd() const;

    // Puts the new content in place.
    void commit();

private:
    std::string name_;
    int original_ = -1;  // locked; -1 for a new file
    std::unique_ptr<Replacement> replacement_;
};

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
    };
    void lockAll();
    bool unchanged(const File& file) const;

    std::vector<File> files_;
};

// Output held back until the input is accepted: in memory up to a bound,
// then in an unnamed temporary file, so that its size costs no memory.
class HeldOutput {
public:
    HeldOutput() = default;
    ~HeldOutput();
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    void put(const char* data, std::size_t size);
    // Writes all that is held to `fd`, and holds nothing after.
    void release(int fd, const std::string& name);

private:
    static constexpr std::size_t kInMemory = std::size_t{1} << 20;
    std::string memory_;
    int spill_ = -1;
    std::string spillName_;  // the directory, for a message
};

}  // namespace tool

#endif
