// SPDX-License-Identifier: MIT
// The files the command writes: every write checked, and a file replaced
// whole or not at all.
#ifndef DNSARRAY_TOOLS_FILES_H
#define DNSARRAY_TOOLS_FILES_H

#include <cstddef>
#include <string>

namespace tool {

// Writes all of data[0, size) to `fd`, waiting when it would block; an error
// ends the command, since a script must not take a full disk for success.
void writeAll(int fd, const char* data, std::size_t size, const std::string& name);

// A file replaced whole or not at all: written to a temporary file beside it,
// flushed, and renamed over it, keeping its mode (and owner, as root). A
// symbolic link is followed, so that the link stays.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

    // Keeps the original as target then `suffix` (when not empty) and puts the
    // new content in its place.
    void commit(const std::string& suffix);

private:
    std::string name_;
    std::string target_;
    std::string directory_;  // named before the rename, after which nothing may fail
    std::string temporary_;
    int fd_ = -1;
};

}  // namespace tool

#endif
