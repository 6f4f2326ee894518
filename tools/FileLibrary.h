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

// A statement file and the files its includes reach (the library's rule).
class IncludedFiles {
public:
    // `text` null: the library reads `path`; `path` null: standard input.
    // Under an edit, the texts are the edit's once it has them.
    IncludedFiles(const char* path, const char* text, std::size_t length, const char* root, bool follow) {
        char* message = nullptr;
        const int rc = dnsarray_includes_open(path, text, length, root, follow ? DNSARRAY_INCLUDES_FOLLOW : 0,
                                              &tree_, &message);
        check(rc, message);
        dnsarray_includes_files(tree_, &files_, &count_);
        dnsarray_includes_problems(tree_, &problems_, &problemCount_);
    }
    ~IncludedFiles() { dnsarray_includes_close(tree_); }
    IncludedFiles(const IncludedFiles&) = delete;
    IncludedFiles& operator=(const IncludedFiles&) = delete;

    std::size_t size() const { return count_; }
    const dnsarray_included_file& file(std::size_t i) const { return files_[i]; }
    std::string_view text(std::size_t i) const { return std::string_view(files_[i].text, files_[i].length); }
    std::size_t problems() const { return problemCount_; }
    const dnsarray_include_problem& problem(std::size_t i) const { return problems_[i]; }
    // The files that hold what `path` names (dnsarray_includes_holding).
    std::vector<std::size_t> holding(std::string_view path) const {
        std::vector<std::size_t> holders(count_);
        std::size_t n = 0;
        char* message = nullptr;
        const int rc =
            dnsarray_includes_holding(tree_, path.data(), path.size(), holders.data(), &n, &message);
        check(rc, message);
        holders.resize(n);
        return holders;
    }
    // What `path` of the whole is inside file `i` (dnsarray_includes_paths).
    // `standing` one of the file's standings, or (size_t)-1 for all.
    std::vector<std::string> localPaths(std::string_view path, std::size_t i,
                                        std::size_t standing = static_cast<std::size_t>(-1)) const {
        char* all = nullptr;
        std::size_t n = 0;
        char* message = nullptr;
        check(dnsarray_includes_paths(tree_, path.data(), path.size(), i, standing, &all, &n, &message),
              message);
        std::vector<std::string> out;
        const char* at = all;
        for (std::size_t k = 0; k < n; ++k) {
            out.emplace_back(at);
            at += out.back().size() + 1;
        }
        std::free(all);
        return out;
    }
    // A file included inside file `i`'s list `path`, else (size_t)-1.
    std::size_t includedInList(std::size_t i, std::string_view path) const {
        std::size_t included = static_cast<std::size_t>(-1);
        dnsarray_includes_in_list(tree_, i, path.data(), path.size(), &included);
        return included;
    }
    // For an edit, which takes the texts read over (dnsarray_includes_edit).
    dnsarray_include_tree* tree() { return tree_; }

private:
    dnsarray_include_tree* tree_ = nullptr;
    const dnsarray_included_file* files_ = nullptr;
    std::size_t count_ = 0;
    const dnsarray_include_problem* problems_ = nullptr;
    std::size_t problemCount_ = 0;
};

// The files of an in-place edit, locked from construction to destruction.
class InPlaceFiles {
public:
    // Every file of the trees, as they were read (dnsarray_includes_edit).
    explicit InPlaceFiles(const std::vector<IncludedFiles*>& trees) {
        std::vector<dnsarray_include_tree*> handles;
        for (IncludedFiles* tree : trees) {
            handles.push_back(tree->tree());
            for (std::size_t i = 0; i < tree->size(); ++i) {
                paths_.push_back(tree->file(i).path);
            }
        }
        char* message = nullptr;
        const int rc = dnsarray_includes_edit(handles.data(), handles.size(), &files_, &message);
        check(rc, message);
    }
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
    // The same, the spans asked of `fill(spans, room)` a batch at a time, so
    // that they are never all held.
    template <typename Fill>
    void replaceFrom(std::size_t i, Fill& fill) {
        char* message = nullptr;
        const dnsarray_span_source next = [](void* context, dnsarray_span* spans, size_t room) {
            return (*static_cast<Fill*>(context))(spans, room);
        };
        const int rc = dnsarray_files_replace_from(files_, i, next, &fill, &message);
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
