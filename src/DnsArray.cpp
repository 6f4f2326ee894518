// SPDX-License-Identifier: MIT
#include <DnsArray.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "internal.h"

// Implements an ordered container of strings on top of a std::list, elements_, to which most
// members pass straight through. Removing duplicates and exporting to C arrays are done by
// dnsarray_internal functions that work on a bare list, and the members hand them elements_.
// Exported arrays are built with malloc and strdup and belong to the caller, who gives them back
// through the freeArray overload that matches how they were made.
DnsArray::DnsArray() = default;

DnsArray::DnsArray(const DnsArray& other) = default;

DnsArray& DnsArray::operator=(const DnsArray& other) {
    if (this != &other) {
        // Copy first, then swap: a failed copy leaves this array untouched.
        std::list<std::string> copy(other.elements_);
        // The old nodes leave with `copy` and are destroyed on return, which ends iterators and
        // references into the former contents.
        elements_.swap(copy);
    }
    return *this;
}

DnsArray::DnsArray(DnsArray&& other) noexcept : elements_(std::move(other.elements_)) {
    // A moved-from list is only "valid but unspecified"; callers are promised empty.
    other.elements_.clear();
}

DnsArray& DnsArray::operator=(DnsArray&& other) noexcept {
    // Without this test, a self-move would reach the clear() below and lose the elements.
    if (this != &other) {
        elements_ = std::move(other.elements_);
        other.elements_.clear();
    }
    return *this;
}

DnsArray::~DnsArray() = default;

DnsArray DnsArray::fromValues(std::initializer_list<std::string> values) {
    return fromValues(values.begin(), values.end());
}

void DnsArray::add(std::string value) {
    // The parameter is already the caller's copy; moving it into the node cannot
    // throw, so a failed node allocation leaves the list as it was.
    elements_.push_back(std::move(value));
}

// Takes out every equal element, not just the first. `value` is a copy, so an element of this same
// array may be passed while nodes are being erased.
void DnsArray::remove(std::string value) { elements_.remove(value); }

DnsArray::iterator DnsArray::erase(const_iterator position) { return elements_.erase(position); }

void DnsArray::clear() noexcept { elements_.clear(); }

DnsArray::iterator DnsArray::erase(const_iterator first, const_iterator last) {
    return elements_.erase(first, last);
}

void DnsArray::push_back(const std::string& value) { elements_.push_back(value); }

void DnsArray::push_back(std::string&& value) { elements_.push_back(std::move(value)); }

// Inserts before `position` and returns the new element's place; iterators already held stay
// valid, as list nodes do not move.
DnsArray::iterator DnsArray::insert(const_iterator position, std::string value) {
    return elements_.insert(position, std::move(value));
}

// front() and back() need a non-empty array; nothing here checks for that.
DnsArray::reference DnsArray::front() { return elements_.front(); }

DnsArray::const_reference DnsArray::front() const { return elements_.front(); }

DnsArray::reference DnsArray::back() { return elements_.back(); }

DnsArray::const_reference DnsArray::back() const { return elements_.back(); }

// Nodes change owner without being copied, so iterators to elements stay valid and now belong to
// the other array.
void DnsArray::swap(DnsArray& other) noexcept { elements_.swap(other.elements_); }

std::size_t DnsArray::removeDuplicates() { return dnsarray_internal::removeDuplicates(elements_); }

// Keeps the first of equal elements and the order of the rest, and returns how many went: a, b, a,
// c, b becomes a, b, c and gives 2.
std::size_t dnsarray_internal::removeDuplicates(Elements& elements) {
    // Every allocation (the set of views, the list of what goes) happens before
    // the first erase, so bad_alloc leaves the list whole; erasing cannot fail.
    std::unordered_set<std::string_view> seen;
    seen.reserve(elements.size());
    std::vector<Elements::const_iterator> repeats;
    for (Elements::const_iterator it = elements.cbegin(); it != elements.cend(); ++it) {
        // The views point into the list's own strings, which stay put while the set is in use;
        // insert reports false when an equal text is already there.
        if (!seen.insert(*it).second) {
            repeats.push_back(it);
        }
    }
    // Erasing a list node invalidates only iterators to that node, so the places still waiting in
    // `repeats` remain good.
    for (const Elements::const_iterator& it : repeats) {
        elements.erase(it);
    }
    return repeats.size();
}

bool DnsArray::isPresent(std::string value) {
    return std::find(elements_.begin(), elements_.end(), value) != elements_.end();
}

bool DnsArray::isPresent(const std::string& value) const {
    return std::find(elements_.begin(), elements_.end(), value) != elements_.end();
}

std::size_t DnsArray::size() { return elements_.size(); }

std::size_t DnsArray::size() const { return elements_.size(); }

bool DnsArray::empty() const { return elements_.empty(); }

DnsArray::iterator DnsArray::begin() { return elements_.begin(); }

DnsArray::const_iterator DnsArray::begin() const { return elements_.begin(); }

DnsArray::const_iterator DnsArray::cbegin() const { return elements_.cbegin(); }

DnsArray::iterator DnsArray::end() { return elements_.end(); }

DnsArray::const_iterator DnsArray::end() const { return elements_.end(); }

DnsArray::const_iterator DnsArray::cend() const { return elements_.cend(); }

DnsArray::reverse_iterator DnsArray::rbegin() { return elements_.rbegin(); }

DnsArray::const_reverse_iterator DnsArray::rbegin() const { return elements_.rbegin(); }

DnsArray::reverse_iterator DnsArray::rend() { return elements_.rend(); }

DnsArray::const_reverse_iterator DnsArray::rend() const { return elements_.rend(); }

// Order counts: a, b is not equal to b, a.
bool DnsArray::operator==(const DnsArray& other) const { return elements_ == other.elements_; }

bool DnsArray::operator!=(const DnsArray& other) const { return elements_ != other.elements_; }

// Returns a malloc'd block of strdup'd strings that the caller owns, or throws std::bad_alloc with
// nothing left allocated.
char** dnsarray_internal::exportArray(const Elements& elements, bool nullTerminated) {
    const std::size_t count = elements.size();
    // Three elements take 3 slots, or 4 with the terminator; an empty list with a terminator still
    // gets one slot, holding null.
    const std::size_t slots = count + (nullTerminated ? 1 : 0);
    auto** block = static_cast<char**>(std::malloc(slots * sizeof(char*)));
    // Tested before the null check, since malloc(0) may return null without memory having run out.
    if (slots == 0) {
        return block;  // whatever malloc(0) gives is the empty result, null included
    }
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    // Counts the slots that hold a finished copy; on failure just these are freed, as the later
    // ones are uninitialised.
    std::size_t filled = 0;
    for (const std::string& element : elements) {
        char* copy = ::strdup(element.c_str());
        if (copy == nullptr) {
            // A block with a hole in it would be a failure reported as success.
            DnsArray::freeArray(block, filled);
            throw std::bad_alloc();
        }
        block[filled++] = copy;
    }
    if (nullTerminated) {
        block[count] = nullptr;
    }
    return block;
}

// The result has no end mark, so the caller must keep the size for freeArray(array, count).
char** DnsArray::toArray() { return dnsarray_internal::exportArray(elements_, false); }

char** DnsArray::toArray() const { return dnsarray_internal::exportArray(elements_, false); }

char** DnsArray::toNullTerminatedArray() const { return dnsarray_internal::exportArray(elements_, true); }

// `count` must not exceed the slots that were filled; null entries among them do no harm, as free
// ignores null.
void DnsArray::freeArray(char** array, std::size_t count) noexcept {
    if (array == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::free(array[i]);
    }
    std::free(array);
}

// For null-terminated arrays alone: the walk stops at the null slot, which a toArray() result does
// not have.
void DnsArray::freeArray(char** array) noexcept {
    if (array == nullptr) {
        return;
    }
    for (char** slot = array; *slot != nullptr; ++slot) {
        std::free(*slot);
    }
    std::free(array);
}
