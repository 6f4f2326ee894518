// SPDX-License-Identifier: MIT
// The path syntax, read and written. The rule users learn is in the public
// header, once; this file is its one implementation.
#include "StatementPath.h"

#include <string>
#include <utility>

namespace dnsarray_internal {

namespace {

// The bytes that a bare word of a path holds as they are: a word byte of
// the file, but no control byte, DEL or backslash. A '/' may stand too,
// unless it opens a comment.
struct BareBytes {
    bool of[256];
};
constexpr BareBytes makeBareBytes() {
    BareBytes t{};
    for (unsigned c = 0; c < 256; ++c) {
        t.of[c] = kStatementClasses.of[c] == StatementClass::kWord && c >= 0x20 && c != 0x7f && c != '\\';
    }
    return t;
}
constexpr BareBytes kBareBytes = makeBareBytes();

// Whether a word must be quoted to read back as one word of a path or a file:
// a bare `*`, `**` or `{N}` in a path stands for something else. Asked for
// every word of every block's statement while listing, so a byte is told by
// one table, and a comment's start looked for only at a '/'.
bool needsQuotes(const char* word, std::size_t size) {
    if (size == 0 || (word[0] == '*' && (size == 1 || (size == 2 && word[1] == '*')))) {
        return true;
    }
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (kBareBytes.of[c]) {
            continue;
        }
        if (kStatementClasses.of[c] != StatementClass::kSlash ||
            commentAt(word + i, word + size) != CommentStart::kNone) {
            return true;
        }
    }
    return false;
}

// The N of a bare `{N}`, N from 1, or 0 when `word` is no such word.
std::size_t nestedNumber(const std::string& word) {
    if (word.size() < 3 || word.front() != '{' || word.back() != '}') {
        return 0;
    }
    std::size_t n = 0;
    for (std::size_t i = 1; i + 1 < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9' || n >= kNoPosition / 20) {
            return 0;
        }
        n = n * 10 + static_cast<std::size_t>(word[i] - '0');
    }
    return n;
}

}  // namespace

void appendPathWord(std::string& path, const char* word, std::size_t size) {
    if (!path.empty()) {
        path += ' ';
    }
    if (!needsQuotes(word, size)) {
        path.append(word, size);
        return;
    }
    path += '"';
    for (std::size_t i = 0; i < size; ++i) {
        const char c = word[i];
        if (c == '"' || c == '\\') {
            path += '\\';
        }
        path += c;
    }
    path += '"';
}

void appendPathWord(std::string& path, const std::string& word) {
    appendPathWord(path, word.data(), word.size());
}

void appendNestedWord(std::string& path, std::size_t n) {
    if (!path.empty()) {
        path += ' ';
    }
    path += '{';
    path += std::to_string(n);
    path += '}';
}

bool parsePath(const char* text, std::size_t length, Path& path, std::string& error) {
    const char* p = text;
    const char* const end = text + length;
    bool indexed = false;
    auto add = [&](std::string word, PathWord kind, std::size_t n) {
        path.words.push_back(std::move(word));
        path.kinds.push_back(kind);
        path.nested.push_back(n);
    };
    while (true) {
        while (p < end && classOf(*p) == StatementClass::kSpace) {
            ++p;
        }
        if (p == end) {
            break;
        }
        if (indexed) {
            error = "#N must be the last word";
            return false;
        }
        std::string word;
        if (*p == '"') {
            ++p;
            while (p < end && *p != '"') {
                if (*p == '\\' && p + 1 < end) {
                    ++p;
                }
                word += *p++;
            }
            if (p == end) {
                error = "a quote never closed";
                return false;
            }
            ++p;
            add(std::move(word), PathWord::kLiteral, 0);
            continue;
        }
        const char* const start = p;
        while (p < end && classOf(*p) != StatementClass::kSpace && *p != '"') {
            ++p;
        }
        word.assign(start, p);
        if (*start == '#') {
            std::size_t n = 0;
            const char* digit = start + 1;
            for (; digit < p && *digit >= '0' && *digit <= '9' && n < kNoPosition / 20; ++digit) {
                n = n * 10 + static_cast<std::size_t>(*digit - '0');
            }
            if (digit != p || n == 0) {
                error = "`" + word + "` is no index: a last word #N, N from 1, picks a list";
                return false;
            }
            path.index = n;
            indexed = true;
            continue;
        }
        if (word == "*" || word == "**") {
            path.pattern = true;
            const PathWord kind = word.size() == 1 ? PathWord::kOne : PathWord::kAny;
            add(std::move(word), kind, 0);
        } else if (const std::size_t n = nestedNumber(word)) {
            add(std::move(word), PathWord::kNested, n);
        } else if (word.front() == '{') {
            error = "`" + word + "` is no nested list: a bare {N}, N from 1, names the N-th nested list";
            return false;
        } else {
            add(std::move(word), PathWord::kLiteral, 0);
        }
    }
    if (path.words.empty()) {
        error = "a path names at least one word";
        return false;
    }
    if (path.pattern && path.index != 0) {
        error = "a pattern selects every list it matches: it takes no #N";
        return false;
    }
    if (path.pattern && path.words.size() > kMaxPatternWords) {
        error = "a pattern holds at most " + std::to_string(kMaxPatternWords) + " words";
        return false;
    }
    return true;
}

std::string pathOf(const Path& path) {
    std::string out;
    for (std::size_t i = 0; i < path.words.size(); ++i) {
        if (path.kinds[i] == PathWord::kLiteral) {
            appendPathWord(out, path.words[i]);
        } else {
            out += out.empty() ? "" : " ";
            out += path.words[i];
        }
    }
    if (path.index != 0) {
        out += " #" + std::to_string(path.index);
    }
    return out;
}

}  // namespace dnsarray_internal
