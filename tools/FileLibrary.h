// SPDX-License-Identifier: MIT
// The command's side of the file library (include/dnsarray/files.h): the
// same replacement as Python's edit_file, each failure the command's message
// and exit status 2.
#ifndef DNSARRAY_TOOLS_FILELIBRARY_H
#define DNSARRAY_TOOLS_FILELIBRARY_H

#include <dnsarray/files.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Failing.h"

namespace tool {

// Fails with the library's message for a failed call.
inline void check(int rc, char* message) {
    if (rc == 0) {
        return;
    }
    if (message == nullptr) {  // no memory left for it
        throw std::bad_alloc();
    }
    const std::string text = message;
    std::free(message);
    fail(text);
}

// The files of an in-place edit, locked from construction to destruction.
class InPlaceFiles {
public:
    explicit InPlaceFiles(const std::vector<std::string>& paths) : paths_(paths) {
        std::vector<const char*> names;
        for (const std::string& path : paths_) {
            names.push_back(path.c_str());
        }
        char* message = nullptr;
        const int rc = dnsarray_files_open(names.data(), names.size(), &files_, &message);
        check(rc, message);
    }
    ~InPlaceFiles() { dnsarray_files_close(files_); }
    InPlaceFiles(const InPlaceFiles&) = delete;
    InPlaceFiles& operator=(const InPlaceFiles&) = delete;

    std::size_t size() const { return paths_.size(); }
    const std::string& path(std::size_t i) const { return paths_[i]; }
    // File `i`'s content, the library's until the files close.
    std::string_view text(std::size_t i) {
        const char* data = nullptr;
        std::size_t length = 0;
        char* message = nullptr;
        const int rc = dnsarray_files_text(files_, i, &data, &length, &message);
        check(rc, message);
        return std::string_view(data, length);
    }
    // Writes file `i`'s new content beside it at once.
    void replace(std::size_t i, const std::vector<dnsarray_span>& spans) {
        char* message = nullptr;
        const int rc = dnsarray_files_replace(files_, i, spans.data(), spans.size(), &message);
        check(rc, message);
    }
    void commit(const std::string& suffix) {
        char* message = nullptr;
        const int rc = dnsarray_files_commit(files_, suffix.c_str(), &message);
        check(rc, message);
    }

private:
    std::vector<std::string> paths_;
    dnsarray_edited_files* files_ = nullptr;
};

// A file written anew (for --output), replaced whole at commit.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path) {
        char* message = nullptr;
        const int rc = dnsarray_output_open(path.c_str(), &file_, &fd_, &message);
        check(rc, message);
    }
    ~AtomicFile() { dnsarray_output_close(file_); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int fd() const { return fd_; }
    void commit() {
        char* message = nullptr;
        const int rc = dnsarray_output_commit(file_, &message);
        check(rc, message);
    }

private:
    dnsarray_output_file* file_ = nullptr;
    int fd_ = -1;
};

}  // namespace tool

#endif
