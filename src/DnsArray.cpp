// SPDX-License-Identifier: MIT
#include <DnsArray.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

DnsArray::DnsArray() = default;

DnsArray::DnsArray(const DnsArray& other) = default;

DnsArray& DnsArray::operator=(const DnsArray& other) {
    if (this != &other) {
        // Copy first, then swap: a failed copy leaves this array untouched.
        std::list<std::string> copy(other.elements_);
        elements_.swap(copy);
    }
    return *this;
}

DnsArray::DnsArray(DnsArray&& other) noexcept : elements_(std::move(other.elements_)) {
    // A moved-from list is only "valid but unspecified"; callers are promised empty.
    other.elements_.clear();
}

DnsArray& DnsArray::operator=(DnsArray&& other) noexcept {
    if (this != &other) {
        elements_ = std::move(other.elements_);
        other.elements_.clear();
    }
    return *this;
}

DnsArray::~DnsArray() = default;

void DnsArray::add(std::string value) {
    // The parameter is already the caller's copy; moving it into the node cannot
    // throw, so a failed node allocation leaves the list as it was.
    elements_.push_back(std::move(value));
}

void DnsArray::remove(std::string value) { elements_.remove(value); }

bool DnsArray::isPresent(std::string value) {
    return std::find(elements_.begin(), elements_.end(), value) != elements_.end();
}

std::size_t DnsArray::size() { return elements_.size(); }

DnsArray::iterator DnsArray::begin() { return elements_.begin(); }

DnsArray::iterator DnsArray::end() { return elements_.end(); }

char** DnsArray::toArray() {
    const std::size_t count = elements_.size();
    auto** block = static_cast<char**>(std::malloc(count * sizeof(char*)));
    if (count == 0) {
        return block;  // whatever malloc(0) gives is the empty result, null included
    }
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    std::size_t filled = 0;
    for (const std::string& element : elements_) {
        char* copy = ::strdup(element.c_str());
        if (copy == nullptr) {
            // A block with a hole in it would be a failure reported as success.
            while (filled > 0) {
                std::free(block[--filled]);
            }
            std::free(block);
            throw std::bad_alloc();
        }
        block[filled++] = copy;
    }
    return block;
}
