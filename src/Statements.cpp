// SPDX-License-Identifier: MIT
// The statement reader: whole configuration files of statements, the lists in
// them, and what each list holds.
//
// One pass over the bytes, a token at a time (a word, '{', '}', ';'), with the
// open blocks on an explicit stack, so that nesting costs memory in proportion
// and never the call stack. The words of the entry being read are kept as
// spans into the text; what they are (an element, a statement with or without
// a block) is settled by the token that ends them. Only the lists being read
// are copied: every other word is looked at once and left where it stands.
//
// A block is a block of statements when its statement's keyword says so
// (`options`, `zone`, `key`, ...) or when an entry of its own has words and a
// block; any other block is a list of values, which is known only when it
// closes, so the values of a candidate are collected on the way and dropped
// if it turns out to hold statements. A block with no words before it (or
// only `!`) inside a list is a nested list: one element of the list around it,
// whose value is its spelling, built on the way in `build_` for every nested
// list at once, each level keeping where its own spelling starts.
//
// Positions are byte offsets while reading; lines and columns are counted
// once at the end, over the offsets reported, in text order. The line start
// of the token being read is kept as the bytes pass (each byte looked at for
// a line end once), for the checks that compare columns.
#include <DnsArray.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "StatementParser.h"

namespace dnsarray_internal {

namespace {

// Calls `visit` on each byte a word holds: a quoted word's content with every
// backslash escape resolved. Gives false as soon as `visit` does.
template <class Visit>
bool eachByte(const char* text, const Span& w, Visit visit) {
    if (!w.quoted) {
        for (std::size_t i = w.begin; i < w.end; ++i) {
            if (!visit(text[i])) {
                return false;
            }
        }
        return true;
    }
    const std::size_t end = w.closed ? w.end - 1 : w.end;
    for (std::size_t i = w.begin + 1; i < end; ++i) {
        // A backslash that the text's end cuts off stands for itself.
        if (text[i] == '\\' && i + 1 < end) {
            ++i;
        }
        if (!visit(text[i])) {
            return false;
        }
    }
    return true;
}

bool sameWord(const char* text, const Span& w, const char* word, std::size_t size, bool fold = false) {
    if (!w.quoted && !fold) {  // the common case: the bytes as they stand
        return w.end - w.begin == size && std::memcmp(text + w.begin, word, size) == 0;
    }
    std::size_t i = 0;
    const bool prefix = eachByte(text, w, [&](char c) { return i < size && sameBytes(word[i++], c, fold); });
    return prefix && i == size;
}

bool sameWord(const char* text, const Span& w, const std::string& word, bool fold = false) {
    return sameWord(text, w, word.data(), word.size(), fold);
}

// The keywords whose blocks hold statements, never values: a loop over the
// addresses of every list must not meet a key's secret or a channel's file.
// Looked at for each entry's first word, so told by length and bytes at once.
bool isKeyword(const char* word, std::size_t size) {
    const auto is = [&](const char* keyword) { return std::memcmp(word, keyword, size) == 0; };
    switch (size) {
        case 3:
            return is("key") || is("tls");
        case 4:
            return is("zone") || is("view") || is("http");
        case 5:
            return is("dyndb") || is("lwres");
        case 6:
            return is("server") || is("plugin");
        case 7:
            return is("options") || is("logging") || is("channel");
        case 8:
            return is("controls");
        case 12:
            return is("managed-keys") || is("trusted-keys");
        case 13:
            return is("dnssec-policy") || is("trust-anchors");
        case 19:
            return is("statistics-channels");
        default:
            return false;
    }
}

// A bare word that reads as an IPv4 or IPv6 address or prefix, negated or not.
bool looksLikeAddress(const char* text, const Span& w) {
    if (w.quoted) {
        return false;
    }
    std::size_t i = w.begin + (text[w.begin] == '!' ? 1 : 0);
    std::size_t dots = 0, colons = 0, digits = 0, hex = 0;
    bool slash = false;
    for (; i < w.end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (!slash && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            ++hex;
        } else if (!slash && c == '.') {
            ++dots;
        } else if (!slash && c == ':') {
            ++colons;
        } else if (!slash && c == '/' && i + 1 < w.end) {
            slash = true;
        } else {
            return false;
        }
    }
    if (colons >= 2) {
        return digits + hex > 0 || colons == 2;
    }
    return hex == 0 && colons == 0 && digits > 0 && (dots == 3 || (dots >= 1 && slash));
}

// The lexer, free of side effects, so that a span can be read again. Inlined
// into the reading loop, where a call per word and per gap cost a fifth more
// instructions (bench/README.md).
#define DNSARRAY_LEXER_INLINE inline __attribute__((always_inline))

// Past white space and comments from `p`; a "/*" never closed sets
// `openComment` to its start and gives `end`. `lineStart` gets the byte after
// the last line end passed (so that columns cost no second look at the gap).
DNSARRAY_LEXER_INLINE const char* pastSpace(const char* p, const char* end, const char*& openComment,
                                            const char*& lineStart) {
    while (p < end) {
        if (classOf(*p) == StatementClass::kSpace) {
            if (*p == '\n') {
                lineStart = p + 1;
            }
            ++p;
            continue;
        }
        const CommentStart comment = commentAt(p, end);
        if (comment == CommentStart::kLine) {
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            p = nl != nullptr ? static_cast<const char*>(nl) : end;
        } else if (comment == CommentStart::kBlock) {
            const char* q = p + 2;
            while (true) {
                const void* star = std::memchr(q, '*', static_cast<std::size_t>(end - q));
                if (star == nullptr || static_cast<const char*>(star) + 1 >= end) {
                    openComment = p;
                    return end;
                }
                q = static_cast<const char*>(star) + 1;
                if (*q == '/') {
                    break;
                }
            }
            if (const void* nl = memrchr(p, '\n', static_cast<std::size_t>(q - p))) {
                lineStart = static_cast<const char*>(nl) + 1;
            }
            p = q + 1;
        } else {
            break;
        }
    }
    return p;
}

// The end of the bare word at `p`: before white space, '"', ';', a brace or a
// comment's start. NUL bytes are word bytes; `nul` gets the first.
DNSARRAY_LEXER_INLINE const char* bareEnd(const char* p, const char* end, const char*& nul) {
    while (p < end) {
        const StatementClass cls = classOf(*p);
        if (cls == StatementClass::kWord) {
            ++p;
        } else if (cls == StatementClass::kNul) {
            nul = nul != nullptr ? nul : p;
            ++p;
        } else if (cls == StatementClass::kSlash && commentAt(p, end) == CommentStart::kNone) {
            ++p;
        } else {
            break;
        }
    }
    return p;
}

// The end of the quoted word at `p`: past the first '"' that an even run of
// backslashes (none included) stands before, or `end` when none does.
DNSARRAY_LEXER_INLINE const char* quotedEnd(const char* p, const char* end, bool& closed) {
    closed = false;
    for (const char* q = p + 1; q < end;) {
        const void* quote = std::memchr(q, '"', static_cast<std::size_t>(end - q));
        if (quote == nullptr) {
            break;
        }
        const char* at = static_cast<const char*>(quote);
        std::size_t backslashes = 0;
        while (at - backslashes > p + 1 && at[-1 - static_cast<std::ptrdiff_t>(backslashes)] == '\\') {
            ++backslashes;
        }
        q = at + 1;
        if (backslashes % 2 == 0) {
            closed = true;
            return q;
        }
    }
    return end;
}

}  // namespace

std::string wordsOf(const char* text, std::size_t length, std::size_t begin, std::size_t end,
                    std::size_t most) {
    std::string out;
    const char* p = text + begin;
    const char* const stop = text + std::min(end, length);
    std::size_t depth = 0;
    while (p < stop) {
        const char* openComment = nullptr;
        const char* lineStart = nullptr;
        p = pastSpace(p, stop, openComment, lineStart);
        if (p >= stop) {
            break;
        }
        if (*p == '{' || *p == '}' || *p == ';') {
            depth = *p == '{' ? depth + 1 : *p == '}' && depth > 0 ? depth - 1 : depth;
            ++p;
            continue;
        }
        bool closed = true;
        const char* nul = nullptr;
        const char* const wordEnd = *p == '"' ? quotedEnd(p, stop, closed) : bareEnd(p, stop, nul);
        if (depth == 0) {
            if (out.size() >= most) {
                out += " ...";
                break;
            }
            out += out.empty() ? "" : " ";
            out.append(p, wordEnd);
        }
        p = wordEnd;
    }
    return out;
}

// Findings are kept in text order as they come. A few come after one that
// stands later (a comment never closed, read before the '}' that shows a ';'
// missing before it): those move back past just those few.
bool StatementParser::emit(Finding::Kind kind, std::size_t at, std::size_t value) {
    if (stopped_) {
        return false;
    }
    if (rules_.maxFindings != 0 && findings_.size() >= rules_.maxFindings) {
        stop(Finding::tooManyFindings, at);
        return false;
    }
    auto later = findings_.end();
    while (later != findings_.begin() && (later - 1)->offset > at) {
        --later;
    }
    const std::size_t index = static_cast<std::size_t>(later - findings_.begin());
    findings_.insert(later, Finding{kind, at, 0, 0, value});
    if (index + 1 != findings_.size()) {
        auto shift = [index](std::vector<std::size_t>& moved) {
            for (std::size_t& i : moved) {
                i += i >= index ? 1 : 0;
            }
        };
        for (Collection& c : collections_) {
            shift(c.findings);
        }
        shift(chosen_.findings);
    }
    if (value != kNoPosition) {
        collections_[levels_.back().collection].findings.push_back(index);
    }
    return true;
}

void StatementParser::note(Finding::Kind kind, std::size_t at, std::size_t begin, std::size_t end) {
    if (notes_ != nullptr) {
        notes_->push_back(Note{at, kind, begin, end});
    }
}

bool StatementParser::run() {
    const Path* const path = seek_ != nullptr ? seek_ : select_;
    Level top{};
    top.pathAt = path != nullptr && !path->pattern ? 0 : kNoPosition;
    keepsPath_ = blocks_ != nullptr || found_ != nullptr || sink_ != nullptr || listVisit_ != nullptr ||
                 blockVisit_ != nullptr || keyVisit_ != nullptr;
    readsEvery_ = found_ != nullptr || listVisit_ != nullptr;
    // `**` alone selects every block: nothing to match a word at a time.
    every_ = path != nullptr && path->pattern && path->words.size() == 1 && path->kinds[0] == PathWord::kAny;
    top.mask = path != nullptr && path->pattern && !every_ ? closure(*path, 1) : 0;
    top.collection = kNoPosition;
    top.statements = true;
    levels_.push_back(top);
    const char* p = text_;
    const char* const end = text_ + length_;
    if (length_ >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
        p += 3;
    }
    while (!stopped_) {
        p = skipSpace(p);
        if (p == end) {
            break;
        }
        const std::size_t at = static_cast<std::size_t>(p - text_);
        switch (classOf(*p)) {
            case StatementClass::kOpen:
                openBrace(at);
                ++p;
                break;
            case StatementClass::kClose:
                closeBrace(at);
                ++p;
                break;
            case StatementClass::kSemicolon:
                semicolon(at);
                ++p;
                break;
            case StatementClass::kQuote:
                p = quotedWord(p);
                break;
            default:
                p = bareWord(p);
                break;
        }
    }
    if (!stopped_) {
        endOfText();
    }
    if (!halted_) {  // a limit stopped it: what closed before stands
        if (!heldLists_.empty()) {
            releaseLists();
        }
        if (!heldBlocks_.empty()) {
            releaseBlocks();
        }
    }
    return !stopped_;
}

// Past white space and comments; an unclosed "/*" is reported and ends the text.
DNSARRAY_LEXER_INLINE const char* StatementParser::skipSpace(const char* p) {
    const char* openComment = nullptr;
    const char* lineStart = nullptr;
    p = pastSpace(p, text_ + length_, openComment, lineStart);
    if (lineStart != nullptr) {
        lineStart_ = static_cast<std::size_t>(lineStart - text_);
    }
    if (openComment != nullptr) {
        emit(Finding::openComment, static_cast<std::size_t>(openComment - text_));
    }
    return p;
}

DNSARRAY_LEXER_INLINE const char* StatementParser::bareWord(const char* p) {
    const char* nul = nullptr;
    const char* const end = bareEnd(p, text_ + length_, nul);
    word(Span{static_cast<std::size_t>(p - text_), static_cast<std::size_t>(end - text_), false, false}, nul);
    return end;
}

DNSARRAY_LEXER_INLINE const char* StatementParser::quotedWord(const char* p) {
    bool closed = false;
    const char* const end = quotedEnd(p, text_ + length_, closed);
    if (!closed) {
        emit(Finding::openQuote, static_cast<std::size_t>(p - text_));
    }
    const void* nul = std::memchr(p, 0, static_cast<std::size_t>(end - p));
    word(Span{static_cast<std::size_t>(p - text_), static_cast<std::size_t>(end - text_), true, closed},
         static_cast<const char*>(nul));
    if (const void* nl = memrchr(p, '\n', static_cast<std::size_t>(end - p))) {  // a word over lines
        lineStart_ = static_cast<std::size_t>(static_cast<const char*>(nl) - text_) + 1;
    }
    return end;
}

DNSARRAY_LEXER_INLINE void StatementParser::startEntry(const Span& w) {
    const Level& level = levels_.back();
    entryFirst_ = w.begin;
    entryColumn_ = w.begin - lineStart_;
    entryWordsFrom_ = w.begin;
    entryBreak_ = kNoPosition;
    entryMatch_ = level.pathAt;
    entryMask_ = level.mask;
    entryReaches_ = false;
    entryFirstWord_ = w;
    entryBlocks_ = false;
    entryAddress_ = kNoPosition;
    entryJoined_ = kNoPosition;
}

// The path's words against the entry's word: DNS names (the word after `zone`
// or `view`) compare without ASCII case.
DNSARRAY_LEXER_INLINE void StatementParser::matchWord(const Span& w) {
    const Path* const path = seek_ != nullptr ? seek_ : select_;
    if (path == nullptr) {
        return;
    }
    const bool fold = entryWords_ == 2 && firstIsName();
    if (path->pattern) {
        if (entryMask_ != 0) {
            entryMask_ = step(*path, entryMask_, false, 0,
                              [&](std::size_t i) { return sameWord(text_, w, path->words[i], fold); });
        }
        return;
    }
    if (entryMatch_ == kNoPosition) {
        return;
    }
    if (entryMatch_ < path->words.size() && path->kinds[entryMatch_] == PathWord::kLiteral &&
        sameWord(text_, w, path->words[entryMatch_], fold)) {
        entryReaches_ = ++entryMatch_ == path->words.size();
    } else {
        entryMatch_ = kNoPosition;
    }
}

// A word after a '}' with no ';' between: a statement going on, or a ';'
// missing. False when a limit stopped the read.
__attribute__((noinline)) bool StatementParser::wordAfterBlock(const Span& w) {
    afterBlock_ = false;
    if (afterNested_) {
        emit(Finding::missingSemicolon, blockEnd_);
        endNested(kNoPosition);
    } else if (after_.first != kNoPosition && levels_.size() > 1 &&
               (lineStart_ < blockEnd_ || w.begin - lineStart_ > after_.column)) {
        // Inside a block, words after a block on its line, or indented
        // under its statement, go on with that statement
        // (`allow { ... } keys { ... };`); no top-level statement does.
        entryWords_ = 1;
        entryFirst_ = after_.first;
        entryColumn_ = after_.column;
        entryWordsFrom_ = w.begin;
        entryEnd_ = blockEnd_;
        entryBreak_ = kNoPosition;
        entryMatch_ = after_.pathAt;
        entryMask_ = after_.mask;
        entryReaches_ = false;
        entryKeyword_ = after_.keyword;
        entryBlocks_ = true;
        entryAddress_ = kNoPosition;
        entryJoined_ = kNoPosition;
        entryPathBase_ = after_.pathText;
        entryKeyBase_ = after_.pathKey;
        after_.held = false;  // its words stay in the path, for its next block
    } else {
        releasePath();
        if (emit(Finding::missingSemicolon, blockEnd_) && after_.first != kNoPosition) {
            note(Finding::missingSemicolon, blockEnd_, after_.first, after_.open);
        }
    }
    return !stopped_;
}

// A word of a list being read, or of a nested list being spelt.
__attribute__((noinline)) void StatementParser::keepWord(const Span& w) {
    const Level& level = levels_.back();
    if (level.collection != kNoPosition) {
        const std::size_t size = w.end - w.begin;
        const std::size_t joined = value_.size != 0 ? value_.size + 1 : 0;
        if (rules_.maxValueBytes != 0 && joined + size > rules_.maxValueBytes) {
            stop(Finding::valueTooLong,
                 w.begin + (rules_.maxValueBytes > joined ? rules_.maxValueBytes - joined : 0));
            return;
        }
        if (value_.size == 0) {
            value_ = ValueRef{w.begin, size};
        } else if ((value_.at & kInScratch) == 0 && value_.at + value_.size + 1 == w.begin &&
                   text_[w.begin - 1] == ' ') {
            value_.size += 1 + size;  // still as the text spells it
        } else {
            std::string& scratch = collections_[level.collection].scratch;
            if ((value_.at & kInScratch) == 0) {
                const std::size_t from = scratch.size();
                scratch.append(text_ + value_.at, value_.size);
                value_.at = from | kInScratch;
            }
            scratch += ' ';
            scratch.append(text_ + w.begin, size);
            value_.size += 1 + size;
        }
    }
    if (level.building) {
        if (entryWords_ > 1) {
            build_ += ' ';
        }
        build_.append(text_ + w.begin, w.end - w.begin);
        if (rules_.maxValueBytes != 0 && build_.size() > rules_.maxValueBytes) {
            stop(Finding::valueTooLong, w.begin);
        }
    }
}

// The hot path keeps to what every word needs; the rest is called out.
void StatementParser::word(const Span& w, const char* nul) {
    if (rules_.maxValueBytes != 0 && w.end - w.begin > rules_.maxValueBytes) {
        stop(Finding::valueTooLong, w.begin + rules_.maxValueBytes);
        return;
    }
    if (skip_ != 0 || (afterBlock_ && !wordAfterBlock(w))) {
        return;
    }
    if (nul != nullptr) {
        emit(Finding::nulByte, static_cast<std::size_t>(nul - text_), valueIndex());
    }
    if (entryWords_ == 0) {
        startEntry(w);
    } else if (lineStart_ > entryEnd_ && w.begin - lineStart_ <= entryColumn_) {
        entryBreak_ = entryEnd_;
    }
    ++entryWords_;
    if (includes_ != nullptr && entryWords_ == 2) {
        entrySecondWord_ = w;
    }
    if (entryMatch_ != kNoPosition || entryMask_ != 0) {
        matchWord(w);
    }
    const Level& level = levels_.back();
    // Two words that each read as an address: looked at from an entry's
    // second word on, so that an element of one word costs nothing.
    if (entryWords_ > 1 && !level.keyword && !entryBlocks_) {
        if (entryWords_ == 2 && looksLikeAddress(text_, entryFirstWord_)) {
            entryAddress_ = entryFirstWord_.end;
        }
        if (looksLikeAddress(text_, w)) {
            if (entryAddress_ != kNoPosition && entryJoined_ == kNoPosition) {
                entryJoined_ = entryAddress_;
                entryJoinedEnd_ = w.end;
            }
            entryAddress_ = w.end;
        }
    }
    if (level.collection != kNoPosition || level.building) {
        keepWord(w);
        if (stopped_) {
            return;
        }
    }
    entryEnd_ = w.end;
}

void StatementParser::clearEntry() {
    entryBlocks_ = false;
    entryWords_ = 0;
    value_.size = 0;
}

// What the entry's first word says of it, looked at only when it matters: most
// entries end with ';' and never ask.
bool StatementParser::firstIsKeyword() {
    const Span& w = entryFirstWord_;
    if (!w.quoted) {
        return isKeyword(text_ + w.begin, w.end - w.begin);
    }
    scratch_.clear();
    eachByte(text_, w, [&](char c) {
        scratch_ += c;
        return true;
    });
    return isKeyword(scratch_.data(), scratch_.size());
}

bool StatementParser::firstIsName() const {
    return !entryBlocks_ &&
           (sameWord(text_, entryFirstWord_, "zone", 4) || sameWord(text_, entryFirstWord_, "view", 4));
}

// The statement whose block closed does not go on: its words leave the path.
void StatementParser::releasePath() {
    if (after_.held) {
        after_.held = false;
        pathText_.resize(after_.pathText);
        pathKey_.resize(after_.pathKey);
    }
}

// Listing: appends the open entry's words to the path. They are read again
// from the text here, for the few entries that have a block, rather than
// copied as they come for every element.
void StatementParser::appendEntryToPath() {
    const char* const end = text_ + length_;
    const char* p = text_ + entryWordsFrom_;
    std::size_t n = entryBlocks_ ? 2 : 0;
    while (p < text_ + entryEnd_) {
        bool closed = true;
        const bool quoted = *p == '"';
        const char* nul = nullptr;
        const char* const wordEnd = quoted ? quotedEnd(p, end, closed) : bareEnd(p, end, nul);
        const Span w{static_cast<std::size_t>(p - text_), static_cast<std::size_t>(wordEnd - text_), quoted,
                     closed};
        const char* word = text_ + w.begin;
        std::size_t size = w.end - w.begin;
        if (quoted) {
            const std::size_t inside = (w.closed ? w.end - 1 : w.end) - (w.begin + 1);
            if (std::memchr(text_ + w.begin + 1, '\\', inside) == nullptr) {
                word = text_ + w.begin + 1;  // no escape: its bytes as they stand
                size = inside;
            } else {
                scratch_.clear();
                eachByte(text_, w, [&](char c) {
                    scratch_ += c;
                    return true;
                });
                word = scratch_.data();
                size = scratch_.size();
            }
        }
        const std::size_t from = pathText_.size();
        appendPathWord(pathText_, word, size);
        if (++n == 2 && firstIsName()) {
            // The key: the name's ASCII case folded, its spelling in the path otherwise the same.
            const std::size_t to = pathKey_.size();
            pathKey_.append(pathText_, from, std::string::npos);
            for (std::size_t i = to; i < pathKey_.size(); ++i) {
                const char c = pathKey_[i];
                pathKey_[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            }
        } else {
            pathKey_.append(pathText_, from, std::string::npos);
        }
        const char* openComment = nullptr;
        const char* lineStart = nullptr;
        p = pastSpace(wordEnd, text_ + entryEnd_, openComment, lineStart);
    }
}

DNSARRAY_LEXER_INLINE void StatementParser::semicolon(std::size_t at) {
    if (skip_ != 0) {
        return;
    }
    if (afterBlock_) {
        afterBlock_ = false;
        releasePath();
        if (afterNested_) {
            endNested(at);
        }
    } else if (entryWords_ == 0) {
        emit(Finding::emptyValue, at);
    } else {
        endEntry(at);
    }
}

void StatementParser::addElement(Collection& into, ElementKind kind, std::size_t begin, std::size_t end,
                                 std::size_t semicolon, const ValueRef* value) {
    if (value == nullptr) {
        if (spans_) {
            into.spans.push_back(ElementSpan{kind, begin, end, semicolon, kNoPosition});
        }
        return;
    }
    if (rules_.maxValues != 0 && into.values.size() + into.streamed >= rules_.maxValues) {
        stop(Finding::tooManyValues, begin);
        return;
    }
    if (rules_.maxValueBytes != 0 && value->size > rules_.maxValueBytes) {
        stop(Finding::valueTooLong, begin);
        return;
    }
    if (stream_ != nullptr) {
        ++into.streamed;
        stream_->value(static_cast<std::size_t>(&into - collections_.data()), Place{begin, end, semicolon},
                       std::string_view(bytesOf(into, *value), value->size));
        if ((value->at & kInScratch) != 0) {  // spelt last: its bytes go with it
            into.scratch.resize(value->at & ~kInScratch);
        }
        return;
    }
    if (spans_) {
        into.spans.push_back(ElementSpan{kind, begin, end, semicolon, into.values.size()});
    }
    into.places.push_back(Place{begin, end, semicolon});
    into.values.push_back(*value);
}

// The open entry ends with no block: an element, or a statement with no block.
void StatementParser::endEntry(std::size_t semicolon) {
    if (entryBlocks_) {  // words after a block, as `break-dnssec yes` after `{ ... }`
        if (keepsPath()) {
            pathText_.resize(entryPathBase_);
            pathKey_.resize(entryKeyBase_);
        }
        clearEntry();
        return;
    }
    Level& level = levels_.back();
    ++level.elements;
    if (entryJoined_ != kNoPosition && emit(kJoinedAddresses, entryJoined_)) {
        note(kJoinedAddresses, entryJoined_, entryFirst_, entryJoinedEnd_);
    }
    const bool include = entryWords_ == 2 && levels_.size() > 1 && !level.keyword &&
                         !entryFirstWord_.quoted && sameWord(text_, entryFirstWord_, "include", 7);
    if (level.collection != kNoPosition) {
        addElement(collections_[level.collection], include ? ElementKind::kInclude : ElementKind::kValue,
                   entryFirst_, entryEnd_, semicolon, include ? nullptr : &value_);
    }
    if (level.building) {
        build_ += "; ";
    }
    if (entryReaches_) {
        notLists_.push_back(Named{entryFirst_, kNoPosition, kNoPosition});
    }
    if (includes_ != nullptr && entryWords_ == 2 && !entryFirstWord_.quoted &&
        sameWord(text_, entryFirstWord_, "include", 7)) {
        Include found;
        eachByte(text_, entrySecondWord_, [&](char c) {
            found.file += c;
            return true;
        });
        found.place = StatementList{
            keepsPath() ? pathText_ : std::string(), entryFirst_, 0, 0, kNoPosition, kNoPosition};
        includes_->push_back(std::move(found));
    }
    clearEntry();
}

// The nested list just closed ends as an element of the list around it.
void StatementParser::endNested(std::size_t semicolon) {
    afterNested_ = false;
    Level& level = levels_.back();
    if (level.collection != kNoPosition) {
        Collection& c = collections_[level.collection];
        const ValueRef spelt{c.scratch.size() | kInScratch, pending_.value.size()};
        c.scratch += pending_.value;
        addElement(c, pending_.kind, pending_.begin, pending_.end, semicolon, &spelt);
    }
    if (level.building) {
        build_ += "; ";
    }
}

// A block's missing ';' before the token at hand.
void StatementParser::endAfterBlock() {
    afterBlock_ = false;
    releasePath();
    if (emit(Finding::missingSemicolon, blockEnd_) && !afterNested_ && after_.first != kNoPosition) {
        note(Finding::missingSemicolon, blockEnd_, after_.first, after_.open);
    }
    if (afterNested_) {
        endNested(kNoPosition);
    }
}

void StatementParser::dropCollection(Level& level) {
    if (stream_ != nullptr) {
        stream_->dropped(collections_.size() - 1);
    }
    for (const std::size_t i : collections_.back().findings) {
        findings_[i].value = kNoPosition;
    }
    collections_.pop_back();
    level.collection = kNoPosition;
    value_.size = 0;
    if (collections_.empty() && !heldLists_.empty()) {
        releaseLists();
    }
}

void StatementParser::openBrace(std::size_t at) {
    if (rules_.maxDepth != 0 && depth() >= rules_.maxDepth) {
        stop(Finding::tooDeep, at);
        return;
    }
    if (skip_ != 0) {
        ++skip_;
        return;
    }
    if (afterBlock_) {
        endAfterBlock();
        if (stopped_) {
            return;
        }
    }
    Level& parent = levels_.back();
    const bool anonymous = entryWords_ == 0 || (entryWords_ == 1 && !entryBlocks_ &&
                                                entryEnd_ == entryFirst_ + 1 && text_[entryFirst_] == '!');
    if (anonymous) {
        if (levels_.size() == 1 || parent.keyword) {
            emit(Finding::nestedList, at);
            clearEntry();
            skip_ = 1;
            skipOpen_ = at;
            return;
        }
        openNested(at);
        return;
    }
    if (entryBreak_ != kNoPosition && emit(kRunOnStatement, entryBreak_)) {
        note(kRunOnStatement, entryBreak_, entryFirst_, entryBreak_);
    }
    // A block with statements is no list, and neither is a list that holds
    // it as a nested list, out to the first block that is no nested list.
    for (std::size_t i = levels_.size(); i-- > 0;) {
        Level& level = levels_[i];
        level.statements = true;
        if (level.collection != kNoPosition) {
            dropCollection(level);
        }
        if (!level.nestedList) {
            break;
        }
    }
    if (!entryBlocks_) {
        ++parent.elements;
    }
    const Path* const path = seek_ != nullptr ? seek_ : select_;
    Level next{};
    next.pathAt = entryMatch_;
    next.mask = entryMask_;
    next.pathText = entryBlocks_ ? entryPathBase_ : pathText_.size();
    next.pathKey = entryBlocks_ ? entryKeyBase_ : pathKey_.size();
    next.first = entryFirst_;
    next.column = entryColumn_;
    next.open = at;
    next.collection = kNoPosition;
    next.keyword = entryBlocks_ ? entryKeyword_ : firstIsKeyword();
    next.statements = next.keyword;
    if (path != nullptr) {
        next.target = every_ || (path->pattern ? (entryMask_ >> path->words.size() & 1u) != 0
                                               : entryMatch_ == path->words.size());
    }
    if (keepsPath()) {
        appendEntryToPath();
        if (rules_.maxValueBytes != 0 && pathText_.size() > rules_.maxValueBytes) {
            stop(Finding::valueTooLong, entryFirst_);
            return;
        }
    }
    const bool collect = next.target && !next.keyword &&
                         (readsEvery() || (stream_ != nullptr && seek_ == nullptr) ||
                          (seek_ != nullptr && matchCount_ + 1 == (seek_->index != 0 ? seek_->index : 1)));
    if (collect) {
        next.collection = openCollection();
    }
    levels_.push_back(next);
    clearEntry();
}

// A '{' with no words before it, or only `!`, inside a list: a nested list.
void StatementParser::openNested(std::size_t at) {
    Level& parent = levels_.back();
    const bool negated = entryWords_ == 1;
    const std::size_t n = ++parent.nested;
    ++parent.elements;
    const Path* const path = seek_ != nullptr ? seek_ : select_;
    Level next{};
    next.pathAt = kNoPosition;
    next.first = negated ? entryFirst_ : at;
    next.column = (negated ? entryFirst_ : at) - lineStart_;
    next.open = at;
    next.collection = kNoPosition;
    next.nestedList = true;
    next.negated = negated;
    next.pathText = pathText_.size();
    next.pathKey = pathKey_.size();
    if (every_) {
        next.target = true;
    } else if (path != nullptr && path->pattern) {
        next.mask =
            parent.mask != 0 ? step(*path, parent.mask, true, n, [](std::size_t) { return false; }) : 0;
        next.target = (next.mask >> path->words.size() & 1u) != 0;
    } else if (path != nullptr && parent.pathAt != kNoPosition && parent.pathAt < path->words.size() &&
               path->kinds[parent.pathAt] == PathWord::kNested && path->nested[parent.pathAt] == n) {
        next.pathAt = parent.pathAt + 1;
        next.target = next.pathAt == path->words.size();
    }
    next.building = parent.collection != kNoPosition || parent.building;
    if (next.building) {
        if (parent.building && negated) {
            next.buildFrom = build_.size() - 1;  // its '!', already spelled
            build_ += "{ ";
        } else {
            next.buildFrom = build_.size();
            build_ += negated ? "!{ " : "{ ";
        }
    }
    if (keepsPath()) {
        appendNestedWord(pathText_, n);
        appendNestedWord(pathKey_, n);
    }
    const bool collect =
        next.target && (readsEvery() || (stream_ != nullptr && seek_ == nullptr) ||
                        (seek_ != nullptr && matchCount_ + 1 == (seek_->index != 0 ? seek_->index : 1)));
    if (collect) {
        next.collection = openCollection();
    }
    levels_.push_back(next);
    clearEntry();
}

void StatementParser::closeBrace(std::size_t at) {
    if (skip_ != 0) {
        if (--skip_ == 0) {
            afterBlock_ = true;
            afterNested_ = false;
            after_.first = kNoPosition;
            blockEnd_ = at + 1;
        }
        return;
    }
    if (afterBlock_) {
        endAfterBlock();
        if (stopped_) {
            return;
        }
    }
    if (entryWords_ != 0) {
        if (emit(Finding::missingSemicolon, entryEnd_, entryBlocks_ ? kNoPosition : valueIndex()) &&
            entryBlocks_) {
            note(Finding::missingSemicolon, entryEnd_, entryFirst_, entryEnd_);
        }
        endEntry(kNoPosition);
        if (stopped_) {
            return;
        }
    }
    if (levels_.size() == 1) {
        emit(Finding::unbalancedBrace, at);
        // A stray "};" is one mistake, not two.
        afterBlock_ = true;
        afterNested_ = false;
        after_.first = kNoPosition;
        blockEnd_ = at + 1;
    } else {
        closeLevel(at);
    }
}

void StatementParser::closeLevel(std::size_t close) {
    const Level level = levels_.back();
    levels_.pop_back();
    const bool list = !level.statements;
    if (keepsPath_) {  // a listing of some kind
        if (keyVisit_ != nullptr && (list || statementBlocks_) && (select_ == nullptr || level.target)) {
            if (list) {
                keyVisit_(pathKey_);
            } else {
                scratch_.assign(1, '\x01').append(pathKey_);
                keyVisit_(scratch_);
            }
        }
        if (sink_ != nullptr && list && (select_ == nullptr || level.target)) {
            if (rules_.maxValues != 0 && streamed_++ >= rules_.maxValues) {
                stop(Finding::tooManyValues, level.first);
                return;
            }
            sink_(Block{StatementList{pathText_, level.first, 0, 0, level.open, close}, false, level.elements,
                        keyOf(true)});
        }
        if (blocks_ != nullptr && (list || statementBlocks_) && (select_ == nullptr || level.target)) {
            if (rules_.maxValues != 0 && blocks_->size() >= rules_.maxValues) {
                stop(Finding::tooManyValues, level.first);
                return;
            }
            // A list and a block of statements are numbered apart: `#N` counts lists among lists.
            blocks_->push_back(Block{StatementList{pathText_, level.first, 0, 0, level.open, close}, !list,
                                     level.elements, keyOf(list)});
        }
        if (blockVisit_ != nullptr) {
            closeBlock(level, close, list);
            if (stopped_) {
                return;
            }
        }
    }
    if (seek_ != nullptr && level.target) {
        if (list) {
            ++matchCount_;
            matches_.push_back(Named{level.first, level.open, close});
        } else {
            notLists_.push_back(Named{level.first, level.open, close});
        }
    }
    if (level.collection != kNoPosition) {
        Collection& c = collections_.back();
        if (stream_ != nullptr) {
            stream_->closed(level.collection, level.first, level.open, close);
            collections_.pop_back();
        } else if (found_ != nullptr) {
            FoundList found;
            found.block = Block{StatementList{pathText_, level.first, 0, 0, level.open, close}, false,
                                level.elements, keyOf(true)};
            for (const ValueRef& r : c.values) {
                found.values.emplace_back(bytesOf(c, r), r.size);
            }
            found.places.swap(c.places);
            found.elements.swap(c.spans);
            found_->push_back(std::move(found));
            collections_.pop_back();
        } else if (listVisit_ != nullptr) {
            closeList(level, close);
            if (stopped_) {
                return;
            }
        } else {
            chosen_ = std::move(c);
            chosenElements_ = level.elements;
            collections_.pop_back();
        }
    }
    if (keepsPath() && !level.nestedList && close != kNoPosition) {
        after_.held = true;
        after_.pathText = level.pathText;
        after_.pathKey = level.pathKey;
    } else if (keepsPath()) {
        pathText_.resize(level.pathText);
        pathKey_.resize(level.pathKey);
    }
    if (level.nestedList) {
        pending_.begin = level.first;
        pending_.end = close != kNoPosition ? close + 1 : length_;
        pending_.kind = level.negated ? ElementKind::kNegatedList : ElementKind::kList;
        pending_.value.clear();
        if (level.building) {
            build_ += '}';
            pending_.value.assign(build_, level.buildFrom, std::string::npos);
            if (!levels_.back().building) {
                build_.resize(level.buildFrom);
            }
        }
        afterNested_ = true;
    } else {
        afterNested_ = false;
        after_.first = level.first;
        after_.column = level.column;
        after_.open = level.open;
        after_.pathAt = level.pathAt;
        after_.mask = level.mask;
        after_.keyword = level.keyword;
    }
    afterBlock_ = true;
    blockEnd_ = close != kNoPosition ? close + 1 : length_;
    if (close == kNoPosition && level.nestedList) {
        afterBlock_ = false;
        endNested(kNoPosition);
    }
}

void StatementParser::takeValues(Elements& values) const {
    Elements read;
    for (const ValueRef& r : chosen_.values) {
        read.emplace_back(bytesOf(chosen_, r), r.size);
    }
    values.splice(values.end(), read);
}

// A visit reads list after list: each takes the storage of one read before.
std::size_t StatementParser::openCollection() {
    if (spare_.empty()) {
        collections_.emplace_back();
    } else {
        collections_.push_back(std::move(spare_.back()));
        spare_.pop_back();
    }
    return collections_.size() - 1;
}

void StatementParser::closeCollection() {
    Collection& c = collections_.back();
    if (listVisit_ != nullptr && spare_.size() < 8) {
        c.values.clear();
        c.scratch.clear();
        c.places.clear();
        c.spans.clear();
        c.findings.clear();
        spare_.push_back(std::move(c));
    }
    collections_.pop_back();
}

void StatementParser::handChosen(const StatementList& list, const ChosenSink& sink) {
    views_.clear();
    views_.reserve(chosen_.values.size());
    for (const ValueRef& r : chosen_.values) {
        views_.push_back(DnsArray::View{bytesOf(chosen_, r), r.size});
    }
    sink(list, views_.data(), chosen_.places.data(), views_.size(), chosenElements_);
}

void StatementParser::handOut(Block& block, const Collection& c) {
    views_.clear();
    views_.reserve(c.values.size());
    for (const ValueRef& r : c.values) {
        views_.push_back(DnsArray::View{bytesOf(c, r), r.size});
    }
    const ListRead read{block,
                        views_.data(),
                        c.places.data(),
                        views_.size(),
                        spans_ ? c.spans.data() : nullptr,
                        spans_ ? c.spans.size() : 0};
    if (!listVisit_(read)) {
        halt();
    }
}

// A list read closes: handed out at once unless a list around it is still
// being read, which comes first in text order; then what waited for it.
void StatementParser::closeList(const Level& level, std::size_t close) {
    Block& block = visiting_;  // its path's bytes kept from one list to the next
    block.list.path.assign(pathText_);
    block.list.offset = level.first;
    block.list.line = block.list.column = 0;
    block.list.open = level.open;
    block.list.close = close;
    block.statements = false;
    block.elements = level.elements;
    block.key = keyOf(true);
    if (collections_.size() > 1 || !heldLists_.empty()) {
        heldLists_.emplace_back(block, std::move(collections_.back()));
        collections_.pop_back();
        if (collections_.empty()) {
            releaseLists();
        }
        return;
    }
    handOut(block, collections_.back());
    closeCollection();
}

void StatementParser::releaseLists() {
    std::sort(heldLists_.begin(), heldLists_.end(),
              [](const std::pair<Block, Collection>& a, const std::pair<Block, Collection>& b) {
                  return a.first.list.open < b.first.list.open;
              });
    for (auto& held : heldLists_) {
        if (!halted_) {
            handOut(held.first, held.second);
        }
    }
    heldLists_.clear();
}

// Whether a block still open may yet be listed, and so comes before what
// closes inside it.
bool StatementParser::blockAround() const {
    for (std::size_t i = 1; i < levels_.size(); ++i) {
        if (statementBlocks_ || !levels_[i].statements) {
            return true;
        }
    }
    return false;
}

void StatementParser::closeBlock(const Level& level, std::size_t close, bool list) {
    const bool listed = (list || statementBlocks_) && (select_ == nullptr || level.target);
    if (listed) {
        if (rules_.maxValues != 0 && visited_++ >= rules_.maxValues) {
            stop(Finding::tooManyValues, level.first);
            return;
        }
        Block& block = visiting_;  // its path's bytes kept from one block to the next
        block.list.path.assign(pathText_);
        block.list.offset = level.first;
        block.list.line = block.list.column = 0;
        block.list.open = level.open;
        block.list.close = close;
        block.statements = !list;
        block.elements = level.elements;
        block.key = keyOf(list);
        if (heldBlocks_.empty() && !blockAround()) {
            if (!blockVisit_(block)) {
                halt();
            }
            return;
        }
        heldBlocks_.push_back(block);
    }
    if (!heldBlocks_.empty() && !blockAround()) {
        releaseBlocks();
    }
}

void StatementParser::releaseBlocks() {
    if (heldBlocks_.size() > 1) {
        std::sort(heldBlocks_.begin(), heldBlocks_.end(),
                  [](const Block& a, const Block& b) { return a.list.open < b.list.open; });
    }
    for (Block& b : heldBlocks_) {
        if (!halted_ && !blockVisit_(b)) {
            halt();
        }
    }
    heldBlocks_.clear();
}

// Every '{' still open at the end, reported at its own place: merged into the
// findings in one pass, so that a text of a million open braces costs linear
// time.
void StatementParser::emitUnclosed() {
    std::vector<Finding> batch;
    for (std::size_t i = 1; i < levels_.size(); ++i) {
        batch.push_back(Finding{Finding::unbalancedBrace, levels_[i].open, 0, 0, kNoPosition});
        note(Finding::unbalancedBrace, levels_[i].open, levels_[i].first, levels_[i].open);
    }
    if (skip_ != 0) {
        batch.push_back(Finding{Finding::unbalancedBrace, skipOpen_, 0, 0, kNoPosition});
    }
    if (batch.empty()) {
        return;
    }
    bool full = false;
    if (rules_.maxFindings != 0 && findings_.size() + batch.size() > rules_.maxFindings) {
        batch.resize(rules_.maxFindings > findings_.size() ? rules_.maxFindings - findings_.size() : 0);
        full = true;
    }
    const std::size_t limitAt = full ? (batch.empty() ? length_ : batch.back().offset) : 0;
    std::vector<Finding> merged;
    merged.reserve(findings_.size() + batch.size());
    std::vector<std::size_t> moved(findings_.size());
    std::size_t j = 0;
    for (std::size_t i = 0; i < findings_.size(); ++i) {
        while (j < batch.size() && batch[j].offset < findings_[i].offset) {
            merged.push_back(batch[j++]);
        }
        moved[i] = merged.size();
        merged.push_back(findings_[i]);
    }
    merged.insert(merged.end(), batch.begin() + static_cast<std::ptrdiff_t>(j), batch.end());
    findings_.swap(merged);
    for (Collection& c : collections_) {
        for (std::size_t& i : c.findings) {
            i = moved[i];
        }
    }
    for (std::size_t& i : chosen_.findings) {
        i = moved[i];
    }
    if (full) {
        stop(Finding::tooManyFindings, limitAt);
    }
}

void StatementParser::endOfText() {
    if (skip_ == 0) {
        if (afterBlock_) {
            endAfterBlock();
        }
        if (entryWords_ != 0) {
            emit(Finding::missingSemicolon, entryEnd_, entryBlocks_ ? kNoPosition : valueIndex());
            endEntry(kNoPosition);
        }
    }
    if (!stopped_) {
        emitUnclosed();
    }
    skip_ = 0;
    while (!stopped_ && levels_.size() > 1) {
        closeLevel(kNoPosition);
    }
}

}  // namespace dnsarray_internal
