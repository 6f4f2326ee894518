// SPDX-License-Identifier: MIT
// What the view reader's engines fill: a batch of views into the text, or
// into the batch's own scratch bytes for a value with dropped bytes inside.
#ifndef DNSARRAY_SRC_VIEWS_H
#define DNSARRAY_SRC_VIEWS_H

#include <DnsArray.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define DNSARRAY_FRESH_SCRATCH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DNSARRAY_FRESH_SCRATCH 1
#endif
#endif

namespace dnsarray_internal {

using View = DnsArray::View;

// The scratch bytes of a batch: grown by doubling, kept from one batch to the
// next. Under AddressSanitizer each batch takes fresh ones and frees those of
// the batch before, so that a view kept past its batch faults where it is read.
class Scratch {
public:
    std::size_t size() const noexcept { return size_; }
    char* data() noexcept { return bytes_.get(); }

    void clear() noexcept {
        size_ = 0;
#if defined(DNSARRAY_FRESH_SCRATCH)
        bytes_.reset();
        capacity_ = 0;
#endif
    }
    void resize(std::size_t size) {
        if (size > capacity_) {
            grow(size);
        }
        size_ = size;
    }
    void reserve(std::size_t capacity) {
        if (capacity > capacity_) {
            grow(capacity);
        }
    }

private:
    // Out of line: the engines' hot loops inline resize, and growing is rare.
    __attribute__((noinline)) void grow(std::size_t size) {
        const std::size_t capacity = std::max(size, 2 * capacity_);
        std::unique_ptr<char[]> bytes(new char[capacity]);
        if (size_ != 0) {
            std::memcpy(bytes.get(), bytes_.get(), size_);
        }
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The views of one batch. A value packed into `scratch` is recorded by its
// offset there and pointed at only when the batch is settled, since the
// scratch bytes may move while the batch grows.
struct ViewBatch {
    std::vector<View> views;
    Scratch scratch;
    std::vector<std::size_t> packed;  // the views whose data is an offset into scratch

    void clear() noexcept {
        views.clear();
        scratch.clear();
        packed.clear();
    }

    // A value that stands whole in the text.
    void text(const char* data, std::size_t size) { views.push_back(View{data, size}); }

    // Room for a value of `size` bytes in the scratch bytes, which the caller
    // fills before anything else is added.
    char* room(std::size_t size) {
        const std::size_t at = scratch.size();
        scratch.resize(at + size);
        packed.push_back(views.size());
        views.push_back(View{reinterpret_cast<const char*>(at), size});  // an offset until settled
        return scratch.data() + at;
    }

    // The value last given room holds `size` bytes, no more than its room.
    void shrink(std::size_t size) noexcept {
        scratch.resize(scratch.size() - views.back().size + size);
        views.back().size = size;
    }

    void copy(const char* data, std::size_t size) {
        char* to = room(size);
        if (size != 0) {
            std::memcpy(to, data, size);
        }
    }

    void settle() noexcept {
        for (const std::size_t i : packed) {
            views[i].data = scratch.data() + reinterpret_cast<std::size_t>(views[i].data);
        }
        packed.clear();
    }
};

// The plain rule's engine (Reader.cpp), a batch at a time: the text must stay
// as it is while it reads.
class PlainViews {
public:
    PlainViews(const char* text, std::size_t length);
    ~PlainViews();
    PlainViews(const PlainViews&) = delete;
    PlainViews& operator=(const PlainViews&) = delete;

    // Appends the views of the next values, stopping at a block boundary once
    // `batch` holds at least `atLeast` of them; gives false once the text is
    // read (the last values may come with that call).
    bool fill(ViewBatch& batch, std::size_t atLeast);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The number of values of text[0, length) under the plain rule: the reader's
// own pass, building nothing.
std::size_t countPlain(const char* text, std::size_t length) noexcept;

}  // namespace dnsarray_internal

#endif
