// SPDX-License-Identifier: MIT
// What the C++ members and the C interface share inside the library; hidden
// from its users like everything that is not a DnsArray member or a dnsarray_
// function.
#ifndef DNSARRAY_SRC_INTERNAL_H
#define DNSARRAY_SRC_INTERNAL_H

#include <DnsArray.h>
#include <dnsarray/c.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace dnsarray_internal {

using Elements = std::list<std::string>;

// Appends the values of text[0, length) by the reading rules; NUL bytes are
// value bytes. Throws std::bad_alloc; the values appended before it stay.
void readInto(Elements& elements, const char* text, std::size_t length);

// An upper bound of the written form's length: exact unless an element holds a
// NUL byte, where its written form ends.
std::size_t writtenCapacity(const Elements& elements);

// Writes the written form into `out`, which has room for writtenCapacity bytes,
// and gives its length. Throws nothing.
std::size_t writeInto(const Elements& elements, char* out);

// A malloc'd block of strdup'd copies of the elements, with a null slot after
// them when `nullTerminated`. All or nothing: throws std::bad_alloc with
// nothing left allocated.
char** exportArray(const Elements& elements, bool nullTerminated);

// The C interface's one rule for a string argument, in every function: NULL
// with length 0 is the empty string; NULL with DNSARRAY_NUL_TERMINATED is no
// string, which reads as an empty text and is not a value (`absent` below);
// NULL with any other length is invalid (false). DNSARRAY_NUL_TERMINATED
// measures up to the first NUL. `text` becomes "" for NULL.
bool measureText(const char*& text, std::size_t& length);

// Whether a value argument is no string at all: adding it adds nothing, and
// looking for it finds nothing, as reading it reads nothing.
inline bool absent(const char* value, std::size_t length) {
    return value == nullptr && length == DNSARRAY_NUL_TERMINATED;
}

// Erases every element equal to an earlier one and gives the number erased.
// Throws std::bad_alloc with the list unchanged.
std::size_t removeDuplicates(Elements& elements);

struct RuleClasses;

using Finding = DnsArray::Finding;
using Place = DnsArray::Place;
using ReadRules = DnsArray::ReadRules;

// Reads text[0, length) under `rules` (the plain rules go to readInto) and gives
// false when a limit stopped it. Throws std::bad_alloc; the values appended
// before it stay.
bool readRules(Elements& elements, const char* text, std::size_t length, const ReadRules& rules);

// As readRules, appending every finding to `findings`, at most `maxFindings`
// of them (0: no limit) and then the tooManyFindings one that stops the read.
bool readChecked(Elements& elements, const char* text, std::size_t length, const ReadRules& rules,
                 std::vector<Finding>& findings, std::size_t maxFindings = 0);

// Appends the values of the text unless it has a finding of a kind in `failOn`
// or a limit stopped it: then stores that finding in `*first` (when not null),
// appends nothing and gives false. Throws std::bad_alloc; `elements` is then
// unchanged.
bool readStrict(Elements& elements, const char* text, std::size_t length, const ReadRules& rules,
                Finding* first, unsigned failOn);

// The reading state carried from one piece of a text to the next, for
// DnsArray::Reader, dnsarray_reader and every whole-text read under rules. One
// byte at a time when findings or places are asked for; else 64-byte blocks,
// with the bytes that need the lexer handed to the byte engine.
class RulesReader {
public:
    // Without `positions`, lines, columns and what only findings need are
    // not kept up in the block path: for a whole read that gives values alone.
    // `maxFindings` bounds the findings of all pieces (0: no limit).
    explicit RulesReader(const ReadRules& rules, bool positions = true, std::size_t maxFindings = 0) noexcept;

    // As DnsArray::Reader::feed and finish. On std::bad_alloc the reader starts
    // afresh; the values appended before it stay.
    bool feed(Elements& into, const char* data, std::size_t size, std::vector<Finding>* findings,
              std::vector<Place>* places);
    bool finish(Elements& into, std::vector<Finding>* findings, std::vector<Place>* places);

    std::size_t offset() const { return offset_; }
    std::size_t line() const { return line_; }
    std::size_t column() const { return offset_ - lineStart_ + 1; }

private:
    struct Pos {
        std::size_t offset;
        std::size_t line;
        std::size_t column;
    };
    enum class Lex : unsigned char { normal, slash, lineComment, blockComment, blockStar };

    void reset() noexcept;
    const char* byteOrderMark(const char* p, const char* end);
    bool replayByteOrderMark();
    bool run(const char* p, const char* end);
    const char* skipComment(const char* p, const char* end);
    // What the block path keeps up: values alone, positions too, places as
    // well, or findings and places.
    enum Mode { kBare, kPositions, kPlaced, kChecked };
    template <Mode mode>
    bool fast(const char* p, const char* end);
    template <bool ascii, bool comments, Mode mode>
    bool fastUnder(const char* p, const char* end);
    template <Mode mode>
    std::size_t fastBlock(const char* p, std::size_t count, const RuleClasses& classes);
    void appendBits(const char* block, std::uint64_t bits);
    void materialize();
    bool continues(const char* p, std::uint64_t bits) const;
    bool kept(const char* bytes, std::size_t count, Pos at);
    void notable(char c, Pos at);
    void dropped(bool white, bool brace, Pos at);
    void openBrace(Pos at);
    void closeBrace(Pos at);
    void semicolon(Pos at);
    void endValue(std::size_t semicolon);
    bool stop(Finding::Kind kind, Pos at);
    void emit(Finding::Kind kind, Pos at, std::size_t value);
    void give(const Finding& finding);
    void hold(Finding::Kind kind, Pos at);
    void holdFirst(const Finding& finding);
    void flushHeld();
    std::size_t openValue() const { return open_ ? appended_ : Finding::noValue; }
    Pos here(const char* p) const {
        const std::size_t at = base_ + static_cast<std::size_t>(p - data_);
        return {at, line_, at - lineStart_ + 1};
    }
    void newline(const char* p) {
        ++line_;
        lineStart_ = base_ + static_cast<std::size_t>(p - data_) + 1;
    }

    ReadRules rules_;
    const unsigned char* classes_;
    bool positions_;

    // Valid during one call.
    Elements* into_ = nullptr;
    std::vector<Finding>* findings_ = nullptr;
    std::vector<Place>* places_ = nullptr;
    const char* data_ = nullptr;
    std::size_t base_ = 0;

    std::size_t offset_;
    std::size_t line_;
    std::size_t lineStart_;

    Lex lex_;
    Pos slash_;    // a '/' that may start a comment
    Pos comment_;  // where the open comment started
    unsigned char bom_;
    bool bomDone_;

    std::size_t depth_;
    bool excuse_;  // a '}' closed a brace and nothing was kept since: one ';' ends the statement

    bool open_;  // kept bytes since the last ';'
    bool gap_;   // dropped bytes since the open value's last kept byte
    bool gapWhite_;
    bool gapBrace_;
    bool missing_;    // missingSemicolon already given for the open value
    unsigned flags_;  // kinds already given for the open value
    char first_;
    std::size_t kept_;
    std::size_t appended_;
    bool stopped_;
    Pos valueAt_;
    Pos gapAt_;
    Pos after_;  // just past the open value's last kept byte
    std::string value_;
    // Within a fast read: the open value's kept bytes are value_ and then
    // [pending_, pending_ + pendingLength_) of the piece, never both.
    const char* pending_ = nullptr;
    std::size_t pendingLength_ = 0;
    // Brace findings inside a gap, given once the gap is settled: a fixed
    // number one by one (and the gap's missingSemicolon before them), then
    // one moreBraces for the rest, so that a run of braces costs no memory.
    static constexpr std::size_t kHeldPerGap = 16;
    Finding held_[kHeldPerGap + 1];
    std::size_t heldCount_ = 0;
    bool heldMore_ = false;  // held_ was full: moreBraces_ stands for the rest
    Finding moreBraces_{};
    std::size_t maxFindings_;
    std::size_t given_ = 0;  // findings given since the read began
};

}  // namespace dnsarray_internal

// The C interface's object is the element list itself, so that C callers pay
// for no DnsArray around it and no temporary strings.
struct dnsarray {
    dnsarray_internal::Elements elements;
};

#endif
