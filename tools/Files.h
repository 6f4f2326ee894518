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

// Writes `spans` in order, as writeAll writes one: a file's unchanged
// stretches and its edits go out where they stand, gathered by writev.
struct Span {
    const char* data;
    std::size_t size;
};
void writeSpans(int fd, const std::vector<Span>& spans, const std::string& name);

// `path` with its symbolic links resolved, or as given when it does not
// exist yet; a resolution that runs out of memory throws.
std::string resolved(const std::string& path);

// What `path` names through the /proc links that stand for open descriptors
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N, or a link to one of them): the
// descriptor number, kNoDescriptor for an ordinary path, kOtherProcess for a
// descriptor of another process.
constexpr int kNoDescriptor = -1;
constexpr int kOtherProcess = -2;
int descriptorNamed(const std::string& path);

// Takes an exclusive advisory lock (flock) on the open file `fd`, waiting
// for it; reopens it for writing where the file system needs that (NFS).
void lockWhole(int& fd, const std::string& target, const std::string& name);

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

}  // namespace tool

#endif
