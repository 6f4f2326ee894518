// SPDX-License-Identifier: MIT
// The statement reader's engine, for the files that read with it.
#ifndef DNSARRAY_SRC_STATEMENTPARSER_H
#define DNSARRAY_SRC_STATEMENTPARSER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "StatementPath.h"
#include "Statements.h"

namespace dnsarray_internal {

constexpr Finding::Kind kRunOnStatement = Finding::runOnStatement;
constexpr Finding::Kind kJoinedAddresses = Finding::joinedAddresses;

// A word as written, [begin, end), its quotes included.
struct Span {
    std::size_t begin;
    std::size_t end;
    bool quoted;
    bool closed;  // a quoted word's closing '"' is there
};

// The words a finding is about, kept for its message: [begin, end) of the
// text, blocks inside left out.
struct Note {
    std::size_t offset;  // of its finding
    Finding::Kind kind;
    std::size_t begin;
    std::size_t end;
};

// Lines and columns of offsets given in non-decreasing order, counted once.
class Locator {
public:
    Locator(const char* text, std::size_t length) : text_(text), length_(length) {}

    void locate(std::size_t offset, std::size_t& line, std::size_t& column) {
        const std::size_t to = offset < length_ ? offset : length_;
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

// The words of text[begin, end) joined by one space, each as the file writes
// it, the contents of blocks left out; at most about `most` bytes, "..."
// standing for the rest.
std::string wordsOf(const char* text, std::size_t length, std::size_t begin, std::size_t end,
                    std::size_t most = 60);

// Where a statement that the path's words name stands: a list they select (a
// match), or a statement that is no list (a block of statements, or one with
// no block: open and close kNoPosition).
struct Named {
    std::size_t first;  // its first word
    std::size_t open;   // its '{'
    std::size_t close;  // its '}', kNoPosition when never closed
};

// Handed each value of the lists a parser collects as it reads it, and each
// such list's end, in place of keeping them: an edit of a list of any size, or
// of every list of a file, then holds no list's values. `list` is the list's
// depth among those being collected (a nested list inside a collected one is
// collected too); `value` lives until the call returns.
class ListStream {
public:
    virtual void value(std::size_t list, const Place& place, std::string_view value) = 0;
    // close is kNoPosition for a list the text never closes.
    virtual void closed(std::size_t list, std::size_t first, std::size_t open, std::size_t close) = 0;
    // The list turned out a block of statements: forget it.
    virtual void dropped(std::size_t list) = 0;

protected:
    ~ListStream() = default;
};

// A value while its list is read: its bytes in the text, or, when the file
// does not spell it as one run (words apart by more than one space, a nested
// list), in its list's scratch bytes, `at` marked by kInScratch. Nothing is
// allocated for a value that the text spells as it reads.
struct ValueRef {
    std::size_t at;
    std::size_t size;
};
constexpr std::size_t kInScratch = ~(~std::size_t{0} >> 1);

// A list handed to a visitor as it is read: its values as views into the
// text or the parser's scratch bytes, their places, and (when asked) every
// element's kind and span, valid for the call. The block's path is not yet
// numbered, nor its line and column set.
struct ListRead {
    Block& block;  // the visit may number it
    const DnsArray::View* values;
    const Place* places;
    std::size_t size;
    const ElementSpan* elements;
    std::size_t elementCount;
};

class StatementParser {
public:
    StatementParser(const char* text, std::size_t length, const StatementRules& rules,
                    std::vector<Finding>& findings)
        : text_(text), length_(length), rules_(rules), findings_(findings) {}

    // To read the one list a literal path selects: its matches, and the
    // values of the chosen one.
    void seek(const Path& path) { seek_ = &path; }
    // To keep only the blocks a path or pattern selects.
    void select(const Path& path) { select_ = &path; }
    // To list blocks (of statements too when `statements`), in close order.
    void listInto(std::vector<Block>& blocks, bool statements) {
        blocks_ = &blocks;
        statementBlocks_ = statements;
    }
    // To hand each list (not kept) to `sink`, in close order: what a lookup's
    // message names is chosen from them in constant memory.
    void streamInto(std::function<void(const Block&)> sink) { sink_ = std::move(sink); }
    // To read the values of every list selected, in close order.
    void readInto(std::vector<FoundList>& lists, bool spans = false) {
        found_ = &lists;
        spans_ = spans;
    }
    // To hand the values of every list selected (or of the one a literal path
    // seeks) to `stream` as they are read, none kept.
    void streamValuesInto(ListStream& stream) { stream_ = &stream; }
    // To hand every list selected to `visit` as it is read, in text order
    // (a nested list, which closes first, after the list that holds it),
    // keeping none: only a list that holds nested lists waits for them. A
    // visit that gives false ends the read (`halted`).
    void visitInto(std::function<bool(const ListRead&)> visit, bool spans = false) {
        listVisit_ = std::move(visit);
        spans_ = spans;
    }
    // To hand every block selected (lists, and blocks of statements too when
    // `statements`) to `visit` in text order, keeping only those that wait
    // for a block around them to be settled. False from it ends the read.
    void visitBlocks(std::function<bool(Block&)> visit, bool statements) {
        blockVisit_ = std::move(visit);
        statementBlocks_ = statements;
    }
    // To hand the key of every block selected (lists, and blocks of
    // statements too when `statements`, marked as keyOf marks them) to
    // `visit`, in close order: what numbering needs, and no Block built.
    void keysInto(std::function<void(const std::string&)> visit, bool statements) {
        keyVisit_ = std::move(visit);
        statementBlocks_ = statements;
    }
    // A visit ended the read.
    bool halted() const { return halted_; }
    // Whether the chosen list keeps each element's kind and span (40 bytes
    // an element, which only the edit engine reads).
    void keepSpans(bool spans) { spans_ = spans; }
    // To keep every include statement or element, in text order.
    void includesInto(std::vector<Include>& includes) { includes_ = &includes; }
    // To keep the words of the findings that name them.
    void noteInto(std::vector<Note>& notes) { notes_ = &notes; }

    // Reads the whole text; false when a limit stopped it.
    bool run();

    const std::vector<Named>& matches() const { return matches_; }
    const std::vector<Named>& notLists() const { return notLists_; }
    // The values of the chosen list, as strings of their own, appended.
    void takeValues(Elements& values) const;
    // The chosen list, `list`, handed to `sink` with its values as views.
    void handChosen(const StatementList& list, const ChosenSink& sink);
    std::vector<Place>& places() { return chosen_.places; }
    std::vector<ElementSpan>& spans() { return chosen_.spans; }
    // The findings that name a value of the chosen list.
    const std::vector<std::size_t>& valueFindings() const { return chosen_.findings; }

private:
    struct Level {
        std::size_t pathAt;      // a literal path's words the statements around it matched, or kNoPosition
        std::uint64_t mask;      // a pattern's positions reached
        std::size_t pathText;    // listing: the length of pathText_ before its words
        std::size_t pathKey;     // and of pathKey_
        std::size_t first;       // its statement's first word
        std::size_t column;      // of that word, 0-based
        std::size_t open;        // its '{'
        std::size_t nested;      // nested lists in it so far
        std::size_t elements;    // its elements (or statements) so far
        std::size_t buildFrom;   // building: where its spelling starts in build_
        std::size_t collection;  // in collections_, or kNoPosition
        bool statements;         // a block of statements: by its keyword, or by a block inside
        bool keyword;            // its statement's keyword opens blocks of statements
        bool target;             // the path leads exactly here
        bool nestedList;         // a nested list: an element of the list around it
        bool negated;            // a nested list written `!{`
        bool building;           // its spelling is part of a value being read
    };

    struct Collection {
        std::vector<ValueRef> values;
        std::string scratch;
        std::vector<Place> places;
        std::vector<ElementSpan> spans;
        std::vector<std::size_t> findings;
        std::size_t streamed = 0;  // values handed to stream_, not kept
    };

    // The token loop's own steps, inlined into it (Statements.cpp).
    inline const char* skipSpace(const char* p);
    inline const char* bareWord(const char* p);
    inline const char* quotedWord(const char* p);
    void word(const Span& w, const char* nul);
    bool wordAfterBlock(const Span& w);
    void keepWord(const Span& w);
    inline void startEntry(const Span& w);
    inline void matchWord(const Span& w);
    void openBrace(std::size_t at);
    void openNested(std::size_t at);
    void closeBrace(std::size_t at);
    inline void semicolon(std::size_t at);
    void endEntry(std::size_t semicolon);
    void endNested(std::size_t semicolon);
    void endAfterBlock();
    void closeLevel(std::size_t close);
    void endOfText();
    void addElement(Collection& into, ElementKind kind, std::size_t begin, std::size_t end,
                    std::size_t semicolon, const ValueRef* value);
    const char* bytesOf(const Collection& c, const ValueRef& r) const {
        return (r.at & kInScratch) != 0 ? c.scratch.data() + (r.at & ~kInScratch) : text_ + r.at;
    }
    void handOut(Block& block, const Collection& c);
    std::size_t openCollection();
    void closeCollection();
    void closeList(const Level& level, std::size_t close);
    void closeBlock(const Level& level, std::size_t close, bool list);
    void releaseLists();
    void releaseBlocks();
    bool blockAround() const;
    void dropCollection(Level& level);
    void clearEntry();
    void appendEntryToPath();
    bool firstIsKeyword();
    bool firstIsName() const;
    void releasePath();
    bool emit(Finding::Kind kind, std::size_t at, std::size_t value = kNoPosition);
    void note(Finding::Kind kind, std::size_t at, std::size_t begin, std::size_t end);
    void emitUnclosed();
    // A block's key: empty when its path is its key (no DNS name folded), so
    // that most lists cost no second string; a block of statements marked.
    std::string keyOf(bool list) const {
        if (!list) {
            return "\x01" + pathKey_;
        }
        return pathKey_ == pathText_ ? std::string() : pathKey_;
    }
    // Settled once a read, since each block asks.
    bool keepsPath() const { return keepsPath_; }
    bool readsEvery() const { return readsEvery_; }
    void halt() {
        halted_ = true;
        stopped_ = true;
    }
    // The finding of the limit comes last, wherever it stands.
    void stop(Finding::Kind kind, std::size_t at) {
        if (!stopped_) {
            findings_.push_back(Finding{kind, at, 0, 0, kNoPosition});
            stopped_ = true;
        }
    }
    std::size_t depth() const { return levels_.size() - 1 + skip_; }
    std::size_t valueIndex() const {
        const Level& level = levels_.back();
        if (level.collection == kNoPosition || skip_ != 0) {
            return kNoPosition;
        }
        const Collection& c = collections_[level.collection];
        return c.values.size() + c.streamed;
    }

    const char* const text_;
    const std::size_t length_;
    const StatementRules rules_;
    std::vector<Finding>& findings_;
    const Path* seek_ = nullptr;
    const Path* select_ = nullptr;
    std::vector<Block>* blocks_ = nullptr;
    std::function<void(const Block&)> sink_;
    std::size_t streamed_ = 0;
    bool statementBlocks_ = false;
    std::vector<FoundList>* found_ = nullptr;
    ListStream* stream_ = nullptr;
    bool spans_ = true;  // the elements' kinds and spans are kept (for the edit engine)
    std::vector<Note>* notes_ = nullptr;
    std::vector<Include>* includes_ = nullptr;
    std::function<bool(const ListRead&)> listVisit_;
    std::function<bool(Block&)> blockVisit_;  // may number the block it is given
    std::function<void(const std::string&)> keyVisit_;
    bool every_ = false;  // the pattern is `**`: every block is selected
    bool keepsPath_ = false;
    bool readsEvery_ = false;
    std::size_t visited_ = 0;  // blocks handed to blockVisit_
    bool halted_ = false;
    // Visits: what waits for the list or block around it, in close order.
    std::vector<std::pair<Block, Collection>> heldLists_;
    std::vector<Block> heldBlocks_;
    std::vector<DnsArray::View> views_;
    std::vector<Collection> spare_;  // a visit's lists read, their storage for the next
    Block visiting_{};

    std::vector<Level> levels_;
    std::vector<Collection> collections_;
    Collection chosen_;
    std::size_t chosenElements_ = 0;

    // The open entry: its words are looked at as they come, never kept.
    std::size_t entryWords_ = 0;
    std::size_t entryFirst_ = 0;      // its first word
    std::size_t entryEnd_ = 0;        // past its last word
    std::size_t entryColumn_ = 0;     // of its first word, 0-based
    std::size_t entryWordsFrom_ = 0;  // listing: where the words of its next block's path start
    std::size_t entryBreak_ = 0;      // past the word before a line end at its own column, or kNoPosition
    std::size_t entryMatch_ = 0;      // literal path words matched with it, or kNoPosition
    std::uint64_t entryMask_ = 0;     // a pattern's positions reached with it
    std::size_t entryAddress_ = 0;    // the last word that looks like an address, or kNoPosition
    std::size_t entryJoined_ = 0;     // past an address that another follows, or kNoPosition
    std::size_t entryJoinedEnd_ = 0;
    bool entryReaches_ = false;  // the path's words ran out within its words
    Span entryFirstWord_{};
    Span entrySecondWord_{};         // kept when includes are
    bool entryKeyword_ = false;      // words after a block: its statement's keyword opens statements
    bool entryBlocks_ = false;       // it had a block already (words after a '}')
    std::size_t entryPathBase_ = 0;  // listing, words after a block: the path's length before the statement
    std::size_t entryKeyBase_ = 0;
    ValueRef value_{0, 0};  // a list being read: the element so far (size 0: none yet)
    std::string build_;     // the spelling of nested lists being read as values
    std::string scratch_;
    std::size_t skip_ = 0;      // depth inside an anonymous block left untouched
    std::size_t skipOpen_ = 0;  // the '{' of the outermost such block
    bool afterBlock_ = false;   // a '}' closed a block: a ';' ends its statement
    bool afterNested_ = false;  // that block was a nested list: an element to end
    std::size_t blockEnd_ = 0;
    std::size_t lineStart_ = 0;  // of the line of the token being read
    bool stopped_ = false;
    std::string pathText_;
    std::string pathKey_;

    // What a statement whose block just closed leaves for words after it.
    struct After {
        std::size_t first = kNoPosition;  // kNoPosition: no statement goes on after it
        std::size_t column = 0;
        std::size_t open = 0;
        std::size_t pathAt = kNoPosition;
        std::uint64_t mask = 0;
        bool keyword = false;
        // Listing: the path keeps the statement's words until the next token
        // says whether the statement goes on; then it is cut back to these.
        bool held = false;
        std::size_t pathText = 0;
        std::size_t pathKey = 0;
    } after_;
    // The nested list just closed: its element, until its ';'.
    struct Pending {
        std::size_t begin = 0;
        std::size_t end = 0;
        ElementKind kind = ElementKind::kList;
        std::string value;
    } pending_;

    std::size_t matchCount_ = 0;
    std::vector<Named> matches_;
    std::vector<Named> notLists_;
};

}  // namespace dnsarray_internal

#endif
