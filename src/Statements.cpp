// SPDX-License-Identifier: MIT
// The statement reader: whole configuration files of statements, the lists in
// them, and the paths that name those lists.
//
// One pass over the bytes, a token at a time (a word, '{', '}', ';'), with the
// open blocks on an explicit stack, so that nesting costs memory in proportion
// and never the call stack. The words of the entry being read are kept as
// spans into the text; what they are (an element, a statement with or without
// a block) is settled by the token that ends them. Only the list being read is
// copied: every other word is looked at once and left where it stands.
// Whether a block is a list is known only when it closes (one entry with a
// block makes it a block of statements), so the values of a candidate are
// collected on the way and dropped if it turns out to hold statements.
//
// Positions are byte offsets while reading; lines and columns are counted
// once at the end, over the offsets reported, in text order.
#include "Statements.h"

#include <DnsArray.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dnsarray_internal {

namespace {

constexpr std::size_t kNone = Finding::noValue;

enum Class : unsigned char { cWord, cNul, cSpace, cOpen, cClose, cSemicolon, cQuote, cHash, cSlash };

struct Classes {
    unsigned char of[256];
};

constexpr Classes makeClasses() {
    Classes table{};
    for (unsigned char& c : table.of) {
        c = cWord;
    }
    table.of[0] = cNul;
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
        table.of[static_cast<unsigned char>(c)] = cSpace;
    }
    table.of[static_cast<unsigned char>('{')] = cOpen;
    table.of[static_cast<unsigned char>('}')] = cClose;
    table.of[static_cast<unsigned char>(';')] = cSemicolon;
    table.of[static_cast<unsigned char>('"')] = cQuote;
    table.of[static_cast<unsigned char>('#')] = cHash;
    table.of[static_cast<unsigned char>('/')] = cSlash;
    return table;
}

constexpr Classes kClasses = makeClasses();

inline unsigned char classOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

// A word as written, [begin, end), its quotes included.
struct Span {
    std::size_t begin;
    std::size_t end;
    bool quoted;
    bool closed;  // a quoted word's closing '"' is there
};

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

bool sameWord(const char* text, const Span& w, const std::string& word) {
    std::size_t i = 0;
    const bool prefix = eachByte(text, w, [&](char c) { return i < word.size() && word[i++] == c; });
    return prefix && i == word.size();
}

// Whether a word must be quoted to read back as one word of a path or a file.
bool needsQuotes(const std::string& word) {
    if (word.empty()) {
        return true;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        const unsigned char cls = kClasses.of[c];
        if (c < 0x20 || c == 0x7f || c == '\\' || (cls != cWord && cls != cSlash)) {
            return true;
        }
        if (c == '/' && i + 1 < word.size() && (word[i + 1] == '/' || word[i + 1] == '*')) {
            return true;
        }
    }
    return false;
}

// Appends `word` to a path: after one space unless first, bare when it can be.
void appendPathWord(std::string& path, const std::string& word) {
    if (!path.empty()) {
        path += ' ';
    }
    if (!needsQuotes(word)) {
        path += word;
        return;
    }
    path += '"';
    for (const char c : word) {
        if (c == '"' || c == '\\') {
            path += '\\';
        }
        path += c;
    }
    path += '"';
}

// A parsed path: its words and the N of a last word `#N` (0 when none).
struct Path {
    std::vector<std::string> words;
    std::size_t index = 0;
};

// Parses `text` as a path; on a malformed one gives false and why in `error`.
bool parsePath(const char* text, std::size_t length, Path& path, std::string& error) {
    const char* p = text;
    const char* const end = text + length;
    bool indexed = false;
    while (true) {
        while (p < end && classOf(*p) == cSpace) {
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
            path.words.push_back(std::move(word));
            continue;
        }
        const char* const start = p;
        while (p < end && classOf(*p) != cSpace && *p != '"') {
            ++p;
        }
        if (*start == '#') {
            std::size_t n = 0;
            const char* digit = start + 1;
            for (; digit < p && *digit >= '0' && *digit <= '9' && n < kNone / 20; ++digit) {
                n = n * 10 + static_cast<std::size_t>(*digit - '0');
            }
            if (digit != p || n == 0) {
                error = "`" + std::string(start, p) + "` is no index: a last word #N, N from 1, picks a list";
                return false;
            }
            path.index = n;
            indexed = true;
            continue;
        }
        path.words.emplace_back(start, p);
    }
    if (path.words.empty()) {
        error = "a path names at least one word";
        return false;
    }
    return true;
}

std::string pathOf(const Path& path) {
    std::string out;
    for (const std::string& word : path.words) {
        appendPathWord(out, word);
    }
    if (path.index != 0) {
        out += " #" + std::to_string(path.index);
    }
    return out;
}

// The lexer, free of side effects, so that a span can be read again. Inlined
// into the reading loop, where a call per word and per gap cost a fifth more
// instructions (bench/README.md).
#define DNSARRAY_LEXER_INLINE inline __attribute__((always_inline))

// Past white space and comments from `p`; a "/*" never closed sets
// `openComment` to its start and gives `end`.
DNSARRAY_LEXER_INLINE const char* pastSpace(const char* p, const char* end, const char*& openComment) {
    while (p < end) {
        const unsigned char cls = classOf(*p);
        if (cls == cSpace) {
            ++p;
        } else if (cls == cHash || (cls == cSlash && p + 1 < end && p[1] == '/')) {
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            p = nl != nullptr ? static_cast<const char*>(nl) : end;
        } else if (cls == cSlash && p + 1 < end && p[1] == '*') {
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
        const unsigned char cls = classOf(*p);
        if (cls == cWord) {
            ++p;
        } else if (cls == cNul) {
            nul = nul != nullptr ? nul : p;
            ++p;
        } else if (cls == cSlash && !(p + 1 < end && (p[1] == '/' || p[1] == '*'))) {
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

// Lines and columns of offsets given in non-decreasing order, counted once.
class Locator {
public:
    Locator(const char* text, std::size_t length) : text_(text), length_(length) {}

    void locate(std::size_t offset, std::size_t& line, std::size_t& column) {
        const std::size_t to = std::min(offset, length_);
        while (at_ < to) {
            const void* nl = std::memchr(text_ + at_, '\n', to - at_);
            if (nl == nullptr) {
                at_ = to;
                break;
            }
            at_ = static_cast<std::size_t>(static_cast<const char*>(nl) - text_) + 1;
            ++line_;
            lineStart_ = at_;
        }
        line = line_;
        column = offset - lineStart_ + 1;
    }

private:
    const char* text_;
    std::size_t length_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    std::size_t lineStart_ = 0;
};

// Where a statement that the path's words name stands: a list they select (a
// match), or a statement that is no list (a block of statements, or one with
// no block: open and close kNone).
struct Named {
    std::size_t first;  // its first word
    std::size_t open;   // its '{'
    std::size_t close;  // its '}', kNone when never closed
};
using Match = Named;
using NotAList = Named;

class StatementParser {
public:
    StatementParser(const char* text, std::size_t length, const StatementRules& rules,
                    std::vector<Finding>& findings)
        : text_(text), length_(length), rules_(rules), findings_(findings) {}

    // To read the list `path` selects: matches, and the values of the chosen one.
    void seek(const Path& path) { path_ = &path; }
    // To list every list, its path unnumbered.
    void listInto(std::vector<StatementList>& lists) { lists_ = &lists; }

    // Reads the whole text; false when a limit stopped it.
    bool run();

    const std::vector<Match>& matches() const { return matches_; }
    const std::vector<NotAList>& notLists() const { return notLists_; }
    Elements& values() { return chosenValues_; }
    std::vector<Place>& places() { return chosenPlaces_; }
    // The findings that name a value of the chosen list.
    const std::vector<std::size_t>& valueFindings() const { return valueFindings_; }

private:
    struct Level {
        std::size_t pathAt;    // path words the statements around it matched, or kNone
        std::size_t pathText;  // listing: the length of pathText_ before its words
        std::size_t first;     // its statement's first word
        std::size_t open;      // its '{'
        bool statements;       // an entry of its own has words and a block
        bool target;           // the path's words lead exactly here
        bool collect;          // a target whose values are the ones asked for
    };

    const char* skipSpace(const char* p);
    const char* bareWord(const char* p);
    const char* quotedWord(const char* p);
    void word(const Span& w, const char* nul);
    void openBrace(std::size_t at);
    void closeBrace(std::size_t at);
    void semicolon(std::size_t at);
    void endEntry(std::size_t semicolon);
    void closeLevel(std::size_t close);
    void endOfText();
    void addValue(std::size_t semicolon);
    void dropCollected();
    void clearEntry();
    void appendEntryToPath();
    void emit(Finding::Kind kind, std::size_t at, std::size_t value = kNone);
    // The finding of the limit comes last, wherever it stands.
    void stop(Finding::Kind kind, std::size_t at) {
        if (!stopped_) {
            findings_.push_back(Finding{kind, at, 0, 0, kNone});
            stopped_ = true;
        }
    }
    std::size_t depth() const { return levels_.size() - 1 + skip_; }
    std::size_t valueIndex() const {
        return levels_.back().collect && skip_ == 0 ? collected_.size() : kNone;
    }

    const char* const text_;
    const std::size_t length_;
    const StatementRules rules_;
    std::vector<Finding>& findings_;
    const Path* path_ = nullptr;
    std::vector<StatementList>* lists_ = nullptr;

    std::vector<Level> levels_;
    // The open entry: its words are looked at as they come, never kept.
    std::size_t entryWords_ = 0;
    std::size_t entryFirst_ = 0;  // its first word
    std::size_t entryEnd_ = 0;    // past its last word
    std::size_t entryMatch_ = 0;  // path words matched with it, or kNone
    bool entryReaches_ = false;   // the path's words ran out within its words
    std::string value_;           // the list being read: the element so far
    std::string scratch_;
    std::size_t skip_ = 0;     // depth inside a nested anonymous block, left untouched
    bool afterBlock_ = false;  // a '}' closed a block: a ';' ends its statement
    std::size_t blockEnd_ = 0;
    bool stopped_ = false;
    std::string pathText_;

    std::size_t matchCount_ = 0;
    std::vector<Match> matches_;
    std::vector<NotAList> notLists_;
    Elements collected_;
    std::vector<Place> collectedPlaces_;
    std::vector<std::size_t> collectedFindings_;
    Elements chosenValues_;
    std::vector<Place> chosenPlaces_;
    std::vector<std::size_t> valueFindings_;
};

// Findings are kept in text order as they come. A few come after one that
// stands later (a comment never closed, read before the '}' that shows a ';'
// missing before it): those move back past just those few.
void StatementParser::emit(Finding::Kind kind, std::size_t at, std::size_t value) {
    if (stopped_) {
        return;
    }
    if (rules_.maxFindings != 0 && findings_.size() >= rules_.maxFindings) {
        stop(Finding::tooManyFindings, at);
        return;
    }
    auto later = findings_.end();
    while (later != findings_.begin() && (later - 1)->offset > at) {
        --later;
    }
    const std::size_t index = static_cast<std::size_t>(later - findings_.begin());
    findings_.insert(later, Finding{kind, at, 0, 0, value});
    if (index + 1 != findings_.size()) {
        for (std::vector<std::size_t>* moved : {&collectedFindings_, &valueFindings_}) {
            for (std::size_t& i : *moved) {
                i += i >= index ? 1 : 0;
            }
        }
    }
    if (value != kNone) {
        collectedFindings_.push_back(index);
    }
}

bool StatementParser::run() {
    levels_.push_back(Level{0, 0, 0, 0, true, false, false});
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
            case cOpen:
                openBrace(at);
                ++p;
                break;
            case cClose:
                closeBrace(at);
                ++p;
                break;
            case cSemicolon:
                semicolon(at);
                ++p;
                break;
            case cQuote:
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
    return !stopped_;
}

// Past white space and comments; an unclosed "/*" is reported and ends the text.
const char* StatementParser::skipSpace(const char* p) {
    const char* openComment = nullptr;
    p = pastSpace(p, text_ + length_, openComment);
    if (openComment != nullptr) {
        emit(Finding::openComment, static_cast<std::size_t>(openComment - text_));
    }
    return p;
}

const char* StatementParser::bareWord(const char* p) {
    const char* nul = nullptr;
    const char* const end = bareEnd(p, text_ + length_, nul);
    word(Span{static_cast<std::size_t>(p - text_), static_cast<std::size_t>(end - text_), false, false}, nul);
    return end;
}

const char* StatementParser::quotedWord(const char* p) {
    bool closed = false;
    const char* const end = quotedEnd(p, text_ + length_, closed);
    if (!closed) {
        emit(Finding::openQuote, static_cast<std::size_t>(p - text_));
    }
    const void* nul = std::memchr(p, 0, static_cast<std::size_t>(end - p));
    word(Span{static_cast<std::size_t>(p - text_), static_cast<std::size_t>(end - text_), true, closed},
         static_cast<const char*>(nul));
    return end;
}

void StatementParser::word(const Span& w, const char* nul) {
    if (rules_.maxValueBytes != 0 && w.end - w.begin > rules_.maxValueBytes) {
        stop(Finding::valueTooLong, w.begin + rules_.maxValueBytes);
        return;
    }
    if (skip_ != 0) {
        return;
    }
    if (afterBlock_) {
        emit(Finding::missingSemicolon, blockEnd_);
        afterBlock_ = false;
    }
    if (nul != nullptr) {
        emit(Finding::nulByte, static_cast<std::size_t>(nul - text_), valueIndex());
    }
    const Level& level = levels_.back();
    if (entryWords_ == 0) {
        entryFirst_ = w.begin;
        entryMatch_ = path_ != nullptr ? level.pathAt : kNone;
        entryReaches_ = false;
    }
    ++entryWords_;
    entryEnd_ = w.end;
    if (entryMatch_ != kNone) {
        if (entryMatch_ < path_->words.size() && sameWord(text_, w, path_->words[entryMatch_])) {
            entryReaches_ = ++entryMatch_ == path_->words.size();
        } else {
            entryMatch_ = kNone;
        }
    }
    if (level.collect) {
        const std::size_t joined = value_.size() + (entryWords_ > 1 ? 1 : 0);
        if (rules_.maxValueBytes != 0 && joined + (w.end - w.begin) > rules_.maxValueBytes) {
            stop(Finding::valueTooLong,
                 w.begin + (rules_.maxValueBytes > joined ? rules_.maxValueBytes - joined : 0));
            return;
        }
        if (entryWords_ > 1) {
            value_ += ' ';
        }
        value_.append(text_ + w.begin, w.end - w.begin);
    }
}

void StatementParser::clearEntry() {
    entryWords_ = 0;
    value_.clear();
}

// Listing: appends the open entry's words to the path. They are read again
// from the text here, for the few entries that have a block, rather than
// copied as they come for every element.
void StatementParser::appendEntryToPath() {
    const char* const end = text_ + length_;
    const char* p = text_ + entryFirst_;
    while (p < text_ + entryEnd_) {
        bool closed = true;
        const bool quoted = *p == '"';
        const char* nul = nullptr;
        const char* const wordEnd = quoted ? quotedEnd(p, end, closed) : bareEnd(p, end, nul);
        const Span w{static_cast<std::size_t>(p - text_), static_cast<std::size_t>(wordEnd - text_), quoted,
                     closed};
        scratch_.clear();
        eachByte(text_, w, [&](char c) {
            scratch_ += c;
            return true;
        });
        appendPathWord(pathText_, scratch_);
        const char* openComment = nullptr;
        p = pastSpace(wordEnd, text_ + entryEnd_, openComment);
    }
}

void StatementParser::semicolon(std::size_t at) {
    if (skip_ != 0) {
        return;
    }
    if (afterBlock_) {
        afterBlock_ = false;
    } else if (entryWords_ == 0) {
        emit(Finding::emptyValue, at);
    } else {
        endEntry(at);
    }
}

// The open entry ends with no block: an element, or a statement with no block.
void StatementParser::endEntry(std::size_t semicolon) {
    const Level& level = levels_.back();
    if (level.collect) {
        addValue(semicolon);
    }
    if (entryReaches_) {
        notLists_.push_back(NotAList{entryFirst_, kNone, kNone});
    }
    clearEntry();
}

// The open entry of the list being read is an element: its value is kept.
void StatementParser::addValue(std::size_t semicolon) {
    if (rules_.maxValues != 0 && collected_.size() >= rules_.maxValues) {
        stop(Finding::tooManyValues, entryFirst_);
        return;
    }
    collectedPlaces_.push_back(Place{entryFirst_, entryEnd_, semicolon});
    collected_.push_back(std::move(value_));
}

void StatementParser::dropCollected() {
    collected_.clear();
    collectedPlaces_.clear();
    value_.clear();
    for (const std::size_t i : collectedFindings_) {
        findings_[i].value = kNone;
    }
    collectedFindings_.clear();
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
        emit(Finding::missingSemicolon, blockEnd_);
        afterBlock_ = false;
    }
    if (entryWords_ == 0) {
        emit(Finding::nestedList, at);
        skip_ = 1;
        return;
    }
    Level& parent = levels_.back();
    parent.statements = true;
    if (parent.collect) {
        parent.collect = false;
        dropCollected();
    }
    Level next{entryMatch_, pathText_.size(), entryFirst_, at, false, false, false};
    if (path_ != nullptr) {
        next.target = next.pathAt == path_->words.size();
        const std::size_t wanted = path_->index != 0 ? path_->index : 1;
        next.collect = next.target && matchCount_ + 1 == wanted;
    }
    if (lists_ != nullptr) {
        appendEntryToPath();
        if (rules_.maxValueBytes != 0 && pathText_.size() > rules_.maxValueBytes) {
            stop(Finding::valueTooLong, entryFirst_);
            return;
        }
    }
    levels_.push_back(next);
    clearEntry();
}

void StatementParser::closeBrace(std::size_t at) {
    if (skip_ != 0) {
        if (--skip_ == 0) {
            afterBlock_ = true;
            blockEnd_ = at + 1;
        }
        return;
    }
    if (afterBlock_) {
        emit(Finding::missingSemicolon, blockEnd_);
        afterBlock_ = false;
    }
    if (entryWords_ != 0) {
        emit(Finding::missingSemicolon, entryEnd_, valueIndex());
        endEntry(kNone);
        if (stopped_) {
            return;
        }
    }
    if (levels_.size() == 1) {
        emit(Finding::unbalancedBrace, at);
    } else {
        closeLevel(at);
    }
    // A stray "};" is one mistake, not two.
    afterBlock_ = true;
    blockEnd_ = at + 1;
}

void StatementParser::closeLevel(std::size_t close) {
    const Level level = levels_.back();
    levels_.pop_back();
    if (!level.statements) {
        if (lists_ != nullptr) {
            if (rules_.maxValues != 0 && lists_->size() >= rules_.maxValues) {
                stop(Finding::tooManyValues, level.first);
                return;
            }
            lists_->push_back(StatementList{pathText_, level.first, 0, 0, level.open, close});
        }
        if (level.target) {
            ++matchCount_;
            matches_.push_back(Match{level.first, level.open, close});
        }
        if (level.collect) {
            chosenValues_.swap(collected_);
            chosenPlaces_.swap(collectedPlaces_);
            valueFindings_.swap(collectedFindings_);
        }
    } else if (level.target) {
        notLists_.push_back(NotAList{level.first, level.open, close});
    }
    if (lists_ != nullptr) {
        pathText_.resize(level.pathText);
    }
}

void StatementParser::endOfText() {
    if (skip_ == 0) {
        if (afterBlock_) {
            emit(Finding::missingSemicolon, blockEnd_);
        }
        if (entryWords_ != 0) {
            emit(Finding::missingSemicolon, entryEnd_, valueIndex());
            endEntry(kNone);
        }
    }
    if (levels_.size() > 1 || skip_ != 0) {
        emit(Finding::unbalancedBrace, length_);
    }
    skip_ = 0;
    while (!stopped_ && levels_.size() > 1) {
        closeLevel(kNone);
    }
}

// The lines and columns of findings in text order; the finding of a limit that
// stopped the read, the last one, may stand before others.
void settle(const char* text, std::size_t length, std::vector<Finding>& findings, bool whole) {
    const auto end = whole ? findings.end() : findings.end() - 1;
    Locator at(text, length);
    for (auto f = findings.begin(); f != end; ++f) {
        at.locate(f->offset, f->line, f->column);
    }
    if (!whole) {
        Locator(text, length).locate(findings.back().offset, findings.back().line, findings.back().column);
    }
}

void locateLists(const char* text, std::size_t length, std::vector<StatementList>& lists) {
    Locator at(text, length);
    for (StatementList& list : lists) {
        at.locate(list.offset, list.line, list.column);
    }
}

// Tells apart the lists that the same words lead to, with `#N` in text order.
void numberDuplicates(std::vector<StatementList>& lists) {
    std::vector<std::size_t> number(lists.size(), 0);
    {
        std::unordered_map<std::string_view, std::size_t> seen;
        seen.reserve(lists.size());
        for (std::size_t i = 0; i < lists.size(); ++i) {
            number[i] = ++seen[lists[i].path];
        }
        for (std::size_t i = 0; i < lists.size(); ++i) {
            if (seen[lists[i].path] == 1) {
                number[i] = 0;
            }
        }
    }
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (number[i] != 0) {
            lists[i].path += " #" + std::to_string(number[i]);
        }
    }
}

std::vector<StatementList> allLists(const char* text, std::size_t length, std::vector<Finding>& findings,
                                    const StatementRules& rules, bool& whole) {
    std::vector<StatementList> lists;
    StatementParser parser(text, length, rules, findings);
    parser.listInto(lists);
    whole = parser.run();
    numberDuplicates(lists);
    locateLists(text, length, lists);
    return lists;
}

std::string lineColumn(std::size_t line, std::size_t column) {
    return std::to_string(line) + ":" + std::to_string(column);
}

// "`PATH` (LINE:COL), ..." for at most ten lists, and how many more.
std::string nameLists(const std::vector<StatementList>& lists) {
    constexpr std::size_t kNamed = 10;
    std::string out;
    for (std::size_t i = 0; i < lists.size() && i < kNamed; ++i) {
        out +=
            (i == 0 ? "`" : ", `") + lists[i].path + "` (" + lineColumn(lists[i].line, lists[i].column) + ")";
    }
    if (lists.size() > kNamed) {
        out += ", and " + std::to_string(lists.size() - kNamed) + " more";
    }
    return out;
}

// The lists a person most likely meant by a path that selects none: those
// that end in its last word, else those that start with its first, else all.
std::vector<StatementList> likelyLists(std::vector<StatementList> lists, const Path& path,
                                       std::string& which) {
    std::string last, first;
    appendPathWord(last, path.words.back());
    appendPathWord(first, path.words.front());
    auto endsIn = [&](const StatementList& l) {
        std::string_view p = l.path;
        const std::size_t hash = p.rfind(" #");
        if (hash != std::string_view::npos) {
            p = p.substr(0, hash);
        }
        return p.size() >= last.size() && p.substr(p.size() - last.size()) == last &&
               (p.size() == last.size() || p[p.size() - last.size() - 1] == ' ');
    };
    auto startsWith = [&](const StatementList& l) {
        return l.path.compare(0, first.size(), first) == 0 &&
               (l.path.size() == first.size() || l.path[first.size()] == ' ');
    };
    std::vector<StatementList> chosen;
    std::copy_if(lists.begin(), lists.end(), std::back_inserter(chosen), endsIn);
    which = "lists ending in `" + last + "`: ";
    if (chosen.empty()) {
        std::copy_if(lists.begin(), lists.end(), std::back_inserter(chosen), startsWith);
        which = "lists under `" + first + "`: ";
    }
    if (chosen.empty()) {
        chosen = std::move(lists);
        which = "the lists: ";
    }
    return chosen;
}

// Settles a lookup that found no single list: its outcome, message and candidates.
void explain(ListLookup& out, const StatementParser& parser, const Path& path, const char* text,
             std::size_t length, const StatementRules& rules) {
    const std::string named = pathOf(path);
    std::vector<Finding> ignored;
    bool whole = true;
    std::vector<StatementList> lists = allLists(text, length, ignored, rules, whole);
    const std::vector<Match>& matches = parser.matches();
    if (path.index == 0 && matches.size() > 1) {
        out.outcome = ListLookup::severalLists;
        for (std::size_t i = 0; i < matches.size(); ++i) {
            out.candidates.push_back(StatementList{named + " #" + std::to_string(i + 1), matches[i].first, 0,
                                                   0, matches[i].open, matches[i].close});
        }
        locateLists(text, length, out.candidates);
        out.message = "`" + named + "` selects " + std::to_string(matches.size()) +
                      " lists: " + nameLists(out.candidates);
        return;
    }
    if (!matches.empty()) {
        out.outcome = ListLookup::noList;
        // Both in text order: one walk finds each match among the lists.
        std::size_t m = 0;
        for (const StatementList& l : lists) {
            if (m < matches.size() && l.open == matches[m].open) {
                out.candidates.push_back(l);
                ++m;
            }
        }
        out.message = "no list at `" + named + "`: its words select " + std::to_string(matches.size()) +
                      (matches.size() == 1 ? " list: " : " lists: ") + nameLists(out.candidates);
        return;
    }
    if (!parser.notLists().empty()) {
        const NotAList& n = parser.notLists().front();
        std::size_t line = 0, column = 0;
        Locator(text, length).locate(n.first, line, column);
        out.outcome = ListLookup::notAList;
        if (n.open == kNone) {
            out.message = "`" + named + "` at " + lineColumn(line, column) + " is a statement with no block";
            return;
        }
        for (const StatementList& l : lists) {
            if (l.open > n.open && l.open < n.close) {
                out.candidates.push_back(l);
            }
        }
        out.message =
            "`" + named + "` at " + lineColumn(line, column) + " is a block of statements, not a list";
        if (!out.candidates.empty()) {
            out.message += "; its lists: " + nameLists(out.candidates);
        }
        return;
    }
    out.outcome = ListLookup::noList;
    out.message = "no list at `" + named + "`; ";
    if (lists.empty()) {
        out.message += "the text holds no list";
        return;
    }
    std::string which;
    out.candidates = likelyLists(std::move(lists), path, which);
    out.message += which + nameLists(out.candidates);
}

}  // namespace

ListLookup readList(Elements& elements, const char* text, std::size_t length, const char* path,
                    std::size_t pathLength, const StatementRules& rules) {
    ListLookup out;
    if (text == nullptr) {
        text = "";
    }
    if (path == nullptr) {
        path = "";
    }
    Path parsed;
    std::string error;
    const bool valid = parsePath(path, pathLength, parsed, error);
    StatementParser parser(text, length, rules, out.findings);
    if (valid) {
        parser.seek(parsed);
    }
    const bool whole = parser.run();
    settle(text, length, out.findings, whole);
    const std::size_t matches = parser.matches().size();
    if (!whole) {
        const Finding& last = out.findings.back();
        out.outcome = ListLookup::stopped;
        out.message =
            "the read stopped at " + lineColumn(last.line, last.column) + ": " + Finding::describe(last.kind);
    } else if (!valid) {
        out.outcome = ListLookup::badPath;
        out.message = "bad path `" + std::string(path, pathLength) + "`: " + error;
    } else if (parsed.index != 0 ? matches >= parsed.index : matches == 1) {
        const Match& m = parser.matches()[parsed.index != 0 ? parsed.index - 1 : 0];
        out.outcome = ListLookup::found;
        out.list = StatementList{pathOf(parsed), m.first, 0, 0, m.open, m.close};
        Locator(text, length).locate(m.first, out.list.line, out.list.column);
        out.places = std::move(parser.places());
        elements.splice(elements.end(), parser.values());
        return out;
    } else {
        explain(out, parser, parsed, text, length, rules);
    }
    for (const std::size_t i : parser.valueFindings()) {
        out.findings[i].value = kNone;
    }
    return out;
}

std::vector<StatementList> listPaths(const char* text, std::size_t length, std::vector<Finding>* findings,
                                     const StatementRules& rules, bool* whole) {
    if (text == nullptr) {
        text = "";
    }
    std::vector<Finding> found;
    bool read = true;
    std::vector<StatementList> lists = allLists(text, length, found, rules, read);
    if (findings != nullptr) {
        settle(text, length, found, read);
        findings->insert(findings->end(), found.begin(), found.end());
    }
    if (whole != nullptr) {
        *whole = read;
    }
    return lists;
}

}  // namespace dnsarray_internal

DnsArray::ListLookup DnsArray::readList(const char* text, std::size_t length, const char* path,
                                        std::size_t pathLength, const StatementRules& rules) {
    return dnsarray_internal::readList(elements_, text, length, path, pathLength, rules);
}

std::vector<DnsArray::StatementList> DnsArray::listPaths(const char* text, std::size_t length,
                                                         std::vector<Finding>* findings,
                                                         const StatementRules& rules) {
    return dnsarray_internal::listPaths(text, length, findings, rules, nullptr);
}
