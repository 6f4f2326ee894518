// SPDX-License-Identifier: MIT
// The one reference model of the text form and of the element rules, written
// as directly as possible: the unit tests, the fuzz targets and the benchmark's
// "literal" contender all hold the library against it.
#ifndef DNSARRAY_TESTS_REFERENCE_H
#define DNSARRAY_TESTS_REFERENCE_H

#include <DnsArray.h>

#include <string>
#include <vector>

namespace reference {

// The bytes that the reader drops wherever they stand.
inline bool isDropped(char c) { return c == ' ' || c == '{' || c == '}'; }

// The reader taken literally: erase each dropped byte where it stands, then cut
// at every ';' and keep the non-empty pieces. Quadratic, and obviously right.
template <typename Values = std::vector<std::string>>
Values read(std::string text) {
    for (const char dropped : {' ', '{', '}'}) {
        std::size_t pos = 0;
        while ((pos = text.find(dropped, pos)) != std::string::npos) {
            text.erase(pos, 1);
        }
    }
    Values values;
    std::size_t start = text.find_first_not_of(';');
    while (start != std::string::npos) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        values.emplace_back(text, start, end - start);
        start = text.find_first_not_of(';', end);
    }
    return values;
}

// The written form: each value up to its first NUL byte.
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

inline std::vector<std::string> values(const DnsArray& array) { return {array.begin(), array.end()}; }

// Reading under rules, taken literally as well: drop a leading byte-order mark,
// cut out the comments left to right, drop white space and braces, split as
// `read` does, then stop at the first value past a limit.
struct RulesRead {
    std::vector<std::string> values;
    unsigned stoppedBy = 0;  // tooManyValues or valueTooLong when a limit stopped the read
};

inline RulesRead readRules(std::string text, const DnsArray::ReadRules& rules) {
    const bool ascii = rules.whiteSpace == DnsArray::WhiteSpace::ascii;
    if (ascii && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }
    if (rules.comments) {
        std::string kept;
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] == '#' || text.compare(i, 2, "//") == 0) {
                i = text.find('\n', i);  // the line end itself stays
            } else if (text.compare(i, 2, "/*") == 0) {
                i = text.find("*/", i + 2);
                i = i == std::string::npos ? i : i + 2;
            } else {
                kept += text[i++];
            }
        }
        text = kept;
    }
    std::string stripped;
    for (const char c : text) {
        const bool white =
            c == ' ' || (ascii && (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'));
        if (!white && c != '{' && c != '}') {
            stripped += c;
        }
    }
    RulesRead result;
    for (std::string& value : read(stripped)) {
        if (rules.maxValues != 0 && result.values.size() == rules.maxValues) {
            result.stoppedBy = DnsArray::Finding::tooManyValues;
            break;
        }
        if (rules.maxValueBytes != 0 && value.size() > rules.maxValueBytes) {
            result.stoppedBy = DnsArray::Finding::valueTooLong;
            break;
        }
        result.values.push_back(std::move(value));
    }
    return result;
}

}  // namespace reference

#endif
