// SPDX-License-Identifier: MIT
// The path syntax of statement files: how a path or a pattern is written,
// read, and matched a word at a time against the words of a file.
#ifndef DNSARRAY_SRC_STATEMENTPATH_H
#define DNSARRAY_SRC_STATEMENTPATH_H

#include <DnsArray.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Classify.h"
#include "internal.h"

namespace dnsarray_internal {

// What each byte is to the statement reader and to paths: byteClass's
// classes with every white space dropped and comments on, its notable bytes
// told apart where statements give them a meaning (a quote opens a word, a
// NUL is reported).
enum class StatementClass : unsigned char {
    kWord,
    kNul,
    kSpace,
    kOpen,
    kClose,
    kSemicolon,
    kQuote,
    kHash,
    kSlash
};

constexpr StatementClass statementClass(unsigned char c) {
    switch (byteClass(c, true, true)) {
        case kSpace:
            return StatementClass::kSpace;
        case kOpen:
            return StatementClass::kOpen;
        case kClose:
            return StatementClass::kClose;
        case kSemicolon:
            return StatementClass::kSemicolon;
        case kHash:
            return StatementClass::kHash;
        case kSlash:
            return StatementClass::kSlash;
        case kNotable:
            return c == '"' ? StatementClass::kQuote : c == 0 ? StatementClass::kNul : StatementClass::kWord;
        case kPlain:
            break;
    }
    return StatementClass::kWord;
}

struct StatementClasses {
    StatementClass of[256];
};

constexpr StatementClasses makeStatementClasses() {
    StatementClasses table{};
    for (unsigned c = 0; c < 256; ++c) {
        table.of[c] = statementClass(static_cast<unsigned char>(c));
    }
    return table;
}

inline constexpr StatementClasses kStatementClasses = makeStatementClasses();

// The bytes that statements give a meaning of their own must be bytes that
// byteClass sets apart: a quote or NUL that it took for a plain value byte
// would be read as one here too, and the two readers would part.
constexpr bool statementClassesHeld() {
    for (unsigned c = 0; c < 256; ++c) {
        const StatementClass own = kStatementClasses.of[c];
        const ByteClass base = byteClass(static_cast<unsigned char>(c), true, true);
        if ((own == StatementClass::kQuote || own == StatementClass::kNul) !=
            (base == kNotable && (c == '"' || c == 0))) {
            return false;
        }
        if ((own == StatementClass::kWord) != (base == kPlain || (base == kNotable && c != '"' && c != 0))) {
            return false;
        }
    }
    return kStatementClasses.of[static_cast<unsigned char>('"')] == StatementClass::kQuote &&
           kStatementClasses.of[0] == StatementClass::kNul;
}
static_assert(statementClassesHeld(), "the statement classes are byteClass's");

inline StatementClass classOf(char c) { return kStatementClasses.of[static_cast<unsigned char>(c)]; }

// What a word of a path stands for.
enum class PathWord : unsigned char {
    kLiteral,  // a word of the file, as written (quoted or bare)
    kNested,   // bare `{N}`: the N-th nested list of the list before it
    kOne,      // bare `*`: any one word
    kAny,      // bare `**`: any run of words, none included
};

// A parsed path: its words, what each stands for, and the N of a last word
// `#N` (0 when none).
struct Path {
    std::vector<std::string> words;
    std::vector<PathWord> kinds;
    std::vector<std::size_t> nested;  // for a nested word, its N
    std::size_t index = 0;
    bool pattern = false;  // holds `*` or `**`: it may select many lists
};

// A pattern is matched by a set of positions, one bit each.
constexpr std::size_t kMaxPatternWords = 63;

// Parses `text` as a path; on a malformed one gives false and why in `error`.
bool parsePath(const char* text, std::size_t length, Path& path, std::string& error);

// The path written back, as listPaths writes paths.
std::string pathOf(const Path& path);

// Appends `word` to a path: after one space unless first, bare when it can be.
void appendPathWord(std::string& path, const std::string& word);
void appendPathWord(std::string& path, const char* word, std::size_t size);

// The word a nested list stands for in a path: `{N}`.
void appendNestedWord(std::string& path, std::size_t n);

// Whether the bytes of `word` compare equal to `wanted`, ASCII case aside
// when `fold`.
inline bool sameBytes(char a, char b, bool fold) {
    if (fold) {
        a = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
        b = (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : b;
    }
    return a == b;
}

// The positions a pattern reaches past `**` words, from `mask`.
inline std::uint64_t closure(const Path& path, std::uint64_t mask) {
    for (std::size_t i = 0; i < path.words.size(); ++i) {
        if ((mask >> i & 1u) != 0 && path.kinds[i] == PathWord::kAny) {
            mask |= std::uint64_t(1) << (i + 1);
        }
    }
    return mask;
}

// The positions of a pattern after one word of the file; `equal(i)` says
// whether the file's word is the literal word i.
template <class Equal>
std::uint64_t step(const Path& path, std::uint64_t mask, bool nestedWord, std::size_t nestedN, Equal equal) {
    std::uint64_t next = 0;
    for (std::size_t i = 0; i < path.words.size(); ++i) {
        if ((mask >> i & 1u) == 0) {
            continue;
        }
        bool moves = false;
        switch (path.kinds[i]) {
            case PathWord::kAny:
                next |= std::uint64_t(1) << i;
                break;
            case PathWord::kOne:
                moves = true;
                break;
            case PathWord::kNested:
                moves = nestedWord && path.nested[i] == nestedN;
                break;
            case PathWord::kLiteral:
                moves = !nestedWord && equal(i);
                break;
        }
        if (moves) {
            next |= std::uint64_t(1) << (i + 1);
        }
    }
    return closure(path, next);
}

}  // namespace dnsarray_internal

#endif
