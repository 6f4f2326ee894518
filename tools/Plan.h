// SPDX-License-Identifier: MIT
// The edit plan: which values go and which are added, from the edits in the
// order given, and the values seen so far for --unique.
#ifndef DNSARRAY_TOOLS_PLAN_H
#define DNSARRAY_TOOLS_PLAN_H

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Options.h"

namespace tool {

inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equality and hashing by bytes, or by bytes with ASCII letters folded.
struct Compare {
    bool ignoreCase;
    // noexcept, so that the sets keep no hash beside each value
    std::size_t operator()(std::string_view s) const noexcept {
        std::size_t h = 1469598103934665603ULL;
        for (const char c : s) {
            h = (h ^ static_cast<unsigned char>(ignoreCase ? lower(c) : c)) * 1099511628211ULL;
        }
        return h;
    }
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        if (!ignoreCase) {
            return a == b;
        }
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
    }
};
using ValueSet = std::unordered_set<std::string_view, Compare, Compare>;

struct Plan {
    explicit Plan(const Options& options)
        : removed(0, Compare{options.ignoreCase}, Compare{options.ignoreCase}) {
        take(options.edits);
    }
    bool keeps(std::string_view value) const { return removed.empty() || removed.count(value) == 0; }

    ValueSet removed;                        // views of the options' strings
    std::vector<std::string_view> appended;  // likewise

private:
    void take(const std::vector<Edit>& edits);
};

// The values seen so far, for --unique: a copy of each distinct one, packed
// into large blocks, so that one costs its bytes and a set node.
class Seen {
public:
    explicit Seen(bool ignoreCase) : set_(0, Compare{ignoreCase}, Compare{ignoreCase}) {}
    // True the first time `value` (or an equal one) comes.
    bool first(std::string_view value) {
        if (set_.count(value) != 0) {
            return false;
        }
        set_.insert(keep(value));
        return true;
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    std::string_view keep(std::string_view value);

    std::vector<std::unique_ptr<char[]>> blocks_;  // the last one is being filled
    std::size_t used_ = 0;
    std::vector<std::unique_ptr<char[]>> long_;
    ValueSet set_;
};

}  // namespace tool

#endif
