// SPDX-License-Identifier: MIT
// Plain models of the array, written as directly as possible, for the fuzzers
// to hold the library against.
#ifndef DNSARRAY_FUZZ_REFERENCE_H
#define DNSARRAY_FUZZ_REFERENCE_H

#include <DnsArray.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace reference {

// The reader taken literally: erase each dropped byte where it stands, then cut
// at every ';' and keep the non-empty pieces. Quadratic, and obviously right.
inline std::vector<std::string> read(std::string text) {
    for (const char dropped : {' ', '{', '}'}) {
        std::size_t pos = 0;
        while ((pos = text.find(dropped, pos)) != std::string::npos) {
            text.erase(pos, 1);
        }
    }
    std::vector<std::string> values;
    std::size_t start = text.find_first_not_of(';');
    while (start != std::string::npos) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        values.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(';', end);
    }
    return values;
}

inline std::string write(const std::vector<std::string>& values) {
    std::string text = "{ ";
    for (const std::string& value : values) {
        text += value.c_str();
        text += "; ";
    }
    return text + "}";
}

// Non-overlapping occurrences, left to right in the original text.
inline std::string removeAll(const std::string& text, const std::string& pattern) {
    if (pattern.empty()) {
        return text;
    }
    std::string kept;
    std::size_t from = 0;
    std::size_t found;
    while ((found = text.find(pattern, from)) != std::string::npos) {
        kept.append(text, from, found - from);
        from = found + pattern.size();
    }
    return kept.append(text, from, std::string::npos);
}

inline std::vector<std::string> values(DnsArray& array) { return {array.begin(), array.end()}; }

// Aborts with a message: libFuzzer keeps the input that got here.
inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace reference

#endif
