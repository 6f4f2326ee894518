// SPDX-License-Identifier: MIT
// The reading engine under rules, for every reader that reads under them; its
// design and figures are at the head of Rules.cpp.
#ifndef DNSARRAY_SRC_RULESREADER_H
#define DNSARRAY_SRC_RULESREADER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Classify.h"
#include "Views.h"
#include "internal.h"

namespace dnsarray_internal {

// The open value's kept bytes: grown by doubling, never filled ahead, so that
// a block's kept bytes are packed straight into it (through a buffer on the
// stack and an append they cost 55 instructions more a block).
class OpenBytes {
public:
    const char* data() const noexcept { return bytes_ != nullptr ? bytes_.get() : ""; }
    std::size_t size() const noexcept { return size_; }
    void clear() noexcept { size_ = 0; }
    void release() noexcept {
        bytes_.reset();
        size_ = capacity_ = 0;
    }
    void append(const char* from, std::size_t count) {
        if (count != 0) {
            std::memcpy(room(count), from, count);
            size_ += count;
        }
    }
    // Room for `count` more bytes; added() then says how many were written.
    char* room(std::size_t count) {
        if (capacity_ - size_ < count) {
            grow(size_ + count);
        }
        return bytes_.get() + size_;
    }
    void added(std::size_t count) noexcept { size_ += count; }

private:
    __attribute__((noinline)) void grow(std::size_t size) {
        const std::size_t capacity = std::max(size, 2 * capacity_);
        std::unique_ptr<char[]> bytes(new char[capacity]);
        if (size_ != 0) {
            std::memcpy(bytes.get(), bytes_.get(), size_);
        }
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The reading state carried from one piece of a text to the next, for
// DnsArray::Reader, dnsarray_reader and every whole-text read under rules:
// 64-byte blocks, with the bytes that need the lexer, and the values that may
// hold a finding when findings are asked for, handed to the byte engine.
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

    // Values go to `batch` instead of the list given to feed and finish: as
    // views into the pieces, which must then stay as they are, or copies in
    // the batch's scratch bytes. Null: to the list again.
    void viewInto(ViewBatch* batch) noexcept { views_ = batch; }

    std::size_t offset() const { return offset_; }
    std::size_t line() const { return line_; }
    std::size_t column() const { return offset_ - lineStart_ + 1; }

private:
    struct Pos {
        std::size_t offset;
        std::size_t line;
        std::size_t column;
    };
    enum class Lex : unsigned char { kNormal, kSlash, kLineComment, kBlockComment, kBlockStar };

    void reset() noexcept;
    const char* byteOrderMark(const char* p, const char* end);
    bool replayByteOrderMark();
    bool run(const char* p, const char* end);
    const char* inLexer(const char* p, const char* end);
    const char* token(const char* p, const char* end);
    const char* skipComment(const char* p, const char* end);
    // What the block path keeps up: values alone, positions too, places as
    // well, or findings and places.
    enum Mode { kBare, kPositions, kPlaced, kChecked };
    template <Mode mode>
    bool fast(const char* p, const char* end);
    template <bool ascii, bool comments, Mode mode>
    bool fastUnder(const char* p, const char* end);
    // The lines of a block the block path read, for the positions of its bytes.
    struct BlockLines {
        std::size_t blockAt;     // the block's offset
        std::uint64_t newlines;  // the line feeds read in it
        std::size_t lineBefore;  // line_ and lineStart_ before them
        std::size_t lineStartBefore;
        Pos at(std::size_t i) const;
    };
    // The braces the block path drops by mask, and where they leave the depth.
    struct BraceRun {
        std::uint64_t bits = 0;
        std::size_t depth = 0;            // braces open after them
        std::size_t lastClose = kBlock;   // the last '}' that closed one
        std::size_t listClosed = kBlock;  // the last '}' that closed the last one
    };
    BraceRun bracesByMask(const RuleClasses& classes) const;
    void settleBraces(const RuleClasses& classes, const BraceRun& run, std::size_t plain, bool openBefore);
    template <Mode mode>
    std::size_t fastBlock(const char* p, std::size_t count, const RuleClasses& classes, std::uint64_t braces);
    template <Mode mode>
    std::size_t closeValues(const char* p, std::size_t blockAt, std::uint64_t semicolons, std::uint64_t kept,
                            std::size_t count, std::size_t& from);
    template <Mode mode>
    bool closeValue(Elements& into, const char* p, std::size_t blockAt, std::uint64_t bits,
                    std::size_t semicolon);
    template <bool positions>
    BlockLines countLines(std::size_t blockAt, std::uint64_t newlines);
    template <Mode mode>
    std::size_t carryTail(const char* p, const BlockLines& lines, std::uint64_t tail, std::uint64_t whiteTail,
                          std::uint64_t braceTail, std::size_t from, std::size_t count,
                          std::uint64_t newlines);
    // Not inline: inlined in the block path, where its call is a twentieth of
    // the command's instructions on long text, it grew the path past what the
    // inliner allows, and the list's append became a call (6-13% more
    // instructions a value read into a list on typical and short text).
    void appendBits(const char* block, std::uint64_t bits);
    // The check inline: the block path asks before each block of a long
    // value, and the call alone was 2.5% of the command's instructions there.
    void materialize() {
        if (pending_ != nullptr) {
            materializeRun();
        }
    }
    void materializeRun();
    void appendRuns(const char* block, std::uint64_t bits);
    bool continues(const char* p, std::uint64_t bits) const;
    bool kept(const char* bytes, std::size_t count, Pos at);
    void notable(char c, Pos at);
    void dropped(bool white, bool brace, Pos at);
    void openBrace(Pos at);
    void closeBrace(Pos at);
    void semicolon(Pos at);
    void endValue(std::size_t semicolon);
    // A value done: `inPiece` when its bytes stand in the piece being read.
    __attribute__((always_inline)) void put(Elements& into, const char* bytes, std::size_t size,
                                            bool inPiece) {
        if (views_ == nullptr) {
            into.emplace_back(bytes, size);
        } else if (inPiece) {
            views_->text(bytes, size);
        } else {
            views_->copy(bytes, size);
        }
    }
    bool stop(Finding::Kind kind, Pos at);
    void emit(Finding::Kind kind, Pos at, std::size_t value);
    void give(const Finding& finding);
    void hold(Finding::Kind kind, Pos at);
    void holdFirst(const Finding& finding);
    void flushHeld();
    std::size_t openValueIndex() const { return valueOpen_ ? valuesAppended_ : Finding::noValue; }
    Pos here(const char* p) const {
        const std::size_t at = base_ + static_cast<std::size_t>(p - data_);
        return {at, line_, at - lineStart_ + 1};
    }
    void newline(const char* p) {
        ++line_;
        lineStart_ = base_ + static_cast<std::size_t>(p - data_) + 1;
    }

    ReadRules rules_;
    const ByteClass* classes_;  // the byte engine's table for rules_
    bool positions_;
    ViewBatch* views_ = nullptr;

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
    Pos slash_;                 // a '/' that may start a comment
    Pos comment_;               // where the open comment started
    unsigned char bomMatched_;  // bytes of a byte-order mark seen at the start
    bool bomDone_;              // the start is past: no byte-order mark to look for

    std::size_t depth_;  // braces open
    bool justClosed_;    // a '}' closed a brace and nothing was kept since: one ';' ends the statement

    bool valueOpen_;              // kept bytes since the last ';'
    bool gap_;                    // dropped bytes since the open value's last kept byte
    bool gapWhite_;               // white space among them
    bool gapBrace_;               // a brace among them
    bool missingGiven_;           // missingSemicolon already given for the open value
    unsigned kindsGiven_;         // the kinds given once a value that it has had (Finding bits)
    char firstByte_;              // '/' when the open value starts with it (a comment-like start), else 0
    std::size_t openLength_;      // the open value's kept bytes
    std::size_t valuesAppended_;  // values this read appended
    bool stopped_;                // a limit stopped the read
    Pos valueAt_;                 // the open value's first kept byte
    Pos gapAt_;                   // the gap's first byte
    Pos after_;                   // just past the open value's last kept byte
    OpenBytes openBytes_;         // the open value's kept bytes, but for a pending run
    // Within a fast read: the open value's kept bytes are openBytes_ and then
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
    bool shuffle_;           // the CPU runs the byte shuffle
    std::size_t given_ = 0;  // findings given since the read began
};

}  // namespace dnsarray_internal

#endif
