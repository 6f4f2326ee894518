// SPDX-License-Identifier: MIT
// Texts that end where readable memory ends: the page after them has no access
// rights, so reading one byte past a text faults at once, in every build, with
// or without a sanitizer.
#ifndef DNSARRAY_TESTS_PAGE_END_H
#define DNSARRAY_TESTS_PAGE_END_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

class PageEnd {
public:
    // Room for texts of up to `capacity` bytes.
    explicit PageEnd(std::size_t capacity = 4096)
        : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
          readable_((capacity + 1 + page_ - 1) / page_ * page_) {
        void* mapped =
            mmap(nullptr, readable_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::runtime_error("PageEnd: mmap failed");
        }
        base_ = static_cast<char*>(mapped);
        if (mprotect(base_ + readable_, page_, PROT_NONE) != 0) {
            munmap(base_, readable_ + page_);
            throw std::runtime_error("PageEnd: mprotect failed");
        }
    }
    ~PageEnd() { munmap(base_, readable_ + page_); }
    PageEnd(const PageEnd&) = delete;
    PageEnd& operator=(const PageEnd&) = delete;

    // A copy of `text` whose last byte is the last readable one.
    const char* place(const std::string& text) { return copy(text, false); }

    // A copy of `text` followed by a NUL byte, which is the last readable one.
    const char* placeTerminated(const std::string& text) { return copy(text, true); }

private:
    const char* copy(const std::string& text, bool terminated) {
        const std::size_t size = text.size() + (terminated ? 1 : 0);
        if (size > readable_) {
            throw std::length_error("PageEnd: text longer than its capacity");
        }
        char* at = base_ + readable_ - size;
        std::memcpy(at, text.data(), text.size());
        if (terminated) {
            at[text.size()] = '\0';
        }
        return at;
    }

    std::size_t page_;
    std::size_t readable_;
    char* base_;
};

#endif
