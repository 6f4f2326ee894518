// SPDX-License-Identifier: MIT
// The statement reader, shared by DnsArray's members, the C interface and the
// edit engine.
#ifndef DNSARRAY_SRC_STATEMENTS_H
#define DNSARRAY_SRC_STATEMENTS_H

#include <DnsArray.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "internal.h"

namespace dnsarray_internal {

using StatementRules = DnsArray::StatementRules;
using StatementList = DnsArray::StatementList;
using ListLookup = DnsArray::ListLookup;

// What an element of a list is. A nested list, negated or not, is one element
// whose value is its canonical spelling ("{ a; b; }", "!{ a; }"); an include
// is an element with no value.
enum class ElementKind : unsigned char { kValue, kList, kNegatedList, kInclude };

// Where an element stands: [begin, end) from its first byte (its first word,
// a nested list's '!' or '{') to one past its last (its last word or '}'),
// and its ';' or kNoPosition. `value` indexes the values appended, kNoPosition for
// an include.
struct ElementSpan {
    ElementKind kind;
    std::size_t begin;
    std::size_t end;
    std::size_t semicolon;
    std::size_t value;
};

// A block of a statement file: a list of values or a block of statements.
struct Block {
    StatementList list;    // its path and place
    bool statements;       // a block of statements, not a list of values
    std::size_t elements;  // a list's elements, or a block's statements
    std::string key;       // its path with DNS names folded: equal keys, equal paths
};

inline const std::string& keyOf(const Block& b) { return b.key.empty() ? b.list.path : b.key; }

// A list that a pattern selects, with what it holds.
struct FoundList {
    Block block;
    Elements values;
    std::vector<Place> places;  // of each value
    std::vector<ElementSpan> elements;
};

// Takes the list a lookup found: its place, its values as views (valid for
// the call), their places, and its count of elements.
using ChosenSink = std::function<void(const StatementList& list, const DnsArray::View* values,
                                      const Place* places, std::size_t size, std::size_t elements)>;

// As DnsArray::readList: appends to `elements` only on a `found` outcome, and
// then gives each element's kind and span in `spans` (when not null). With
// `sink`, the list found goes to it instead, nothing appended and the
// lookup's places left empty. Throws std::bad_alloc with `elements` unchanged.
ListLookup readList(Elements& elements, const char* text, std::size_t length, const char* path,
                    std::size_t pathLength, const StatementRules& rules,
                    std::vector<ElementSpan>* spans = nullptr, const ChosenSink* sink = nullptr);

// As DnsArray::listPaths (the lists of values); `*whole` (when not null) says
// whether the whole text was read, no limit stopping it. Throws std::bad_alloc.
std::vector<StatementList> listPaths(const char* text, std::size_t length, std::vector<Finding>* findings,
                                     const StatementRules& rules, bool* whole);

// An `include "file";` statement or element: the file it names (its bytes,
// quotes and escapes resolved), where its `include` stands, and the path of
// the block it stands in ("" at the top level).
struct Include {
    std::string file;
    StatementList place;  // path: the block's; offset, line, column: of `include`
};

// What a pattern selects: its blocks in text order, or with `values` every
// list it selects read. `error` says why a malformed pattern selects nothing.
struct Selection {
    std::vector<Block> blocks;      // without `values`
    std::vector<FoundList> lists;   // with `values`
    std::vector<Finding> findings;  // of the whole text, LINE:COL set
    std::vector<Include> includes;  // listing: every include, in text order
    bool whole = true;              // no limit stopped the read
    std::string error;
};

// The blocks (or lists read) that `pattern` selects, every one when `pattern`
// is null; blocks of statements too when `statements`. Throws std::bad_alloc.
Selection select(const char* text, std::size_t length, const char* pattern, std::size_t patternLength,
                 bool statements, bool values, const StatementRules& rules);

struct ListRead;

// select(), handing each list out as it is read instead of keeping it: its
// block numbered and located, in text order, to `visit`, with what the parser
// read (ListRead). False from `visit` ends the read. `numbered` false leaves
// out the `#N` and the first read that finds them.
Selection visitLists(const char* text, std::size_t length, const char* pattern, std::size_t patternLength,
                     const std::function<bool(const ListRead&, Block&)>& visit, const StatementRules& rules,
                     bool numbered);
// select() of blocks, each handed to `visit` numbered and located, in text order.
Selection visitBlocks(const char* text, std::size_t length, const char* pattern, std::size_t patternLength,
                      bool statements, const std::function<bool(Block&)>& visit, const StatementRules& rules);

// The whole-file check: every finding, each with its message.
struct FileCheck {
    std::vector<Finding> findings;
    std::vector<std::string> messages;
    bool whole = true;
};
FileCheck checkStatements(const char* text, std::size_t length, const StatementRules& rules);

}  // namespace dnsarray_internal

#endif
