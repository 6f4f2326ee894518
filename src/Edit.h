// SPDX-License-Identifier: MIT
// The layout-keeping edit of one list in a text, shared by DnsArray's members
// and the C interface. The engine sees only where the list's braces and
// elements stand; which reader found them (a bare list under ReadRules, or a
// list of a statement file) is the caller's business.
#ifndef DNSARRAY_SRC_EDIT_H
#define DNSARRAY_SRC_EDIT_H

#include <DnsArray.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "EditPlan.h"
#include "internal.h"

namespace dnsarray_internal {

using Edits = DnsArray::Edits;
using EditResult = DnsArray::EditResult;
using EditReport = DnsArray::EditReport;

// Where the list to edit stands in the text, and what goes.
struct ListLayout {
    std::size_t open = kNoPosition;   // its '{', or kNoPosition when the text has none
    std::size_t close = kNoPosition;  // its closing '}', or kNoPosition
    bool comments = false;            // '#', '//' and '/* */' are comments in this text
    bool lineEnds = true;             // a line end is white space, not a value byte
    bool endsInLineComment = false;
    bool endsInBlockComment = false;
    bool hasElements = false;
    Place first{};  // the first element and the last, removed or not
    Place final{};
    bool hasKept = false;
    Place lastKept{};
    std::vector<Place> removed;  // the elements that go, in text order
};

// text[at, at + length) becomes `insert`: the caller's own type, so that the
// splices of every list of a file are handed over, not copied.
using Splice = DnsArray::EditSplice;

// The splices that remove layout.removed and append `added` (each a value as
// it is to be written), every other byte of `text` left as it stands. Gives
// false, with no splice, when the values cannot go anywhere: no list, and the
// text ends inside an unclosed comment. Linear in the text and the edits.
bool listSplices(std::string_view text, const ListLayout& layout, const std::vector<std::string_view>& added,
                 std::vector<Splice>& splices);

// `text` with `splices` (in text order, not overlapping) made.
std::string applySplices(std::string_view text, const std::vector<Splice>& splices);

// As DnsArray::editList; with `spliced`, as DnsArray::editListSplices.
EditResult editBare(std::string_view text, const ReadRules& rules, const Edits& edits,
                    std::vector<DnsArray::EditSplice>* spliced = nullptr, EditReport* report = nullptr);

// As DnsArray::editAt; with `spliced`, as DnsArray::editAtSplices; with
// `report`, what it did.
EditResult editPath(std::string_view text, std::string_view path, const DnsArray::StatementRules& rules,
                    const Edits& edits, std::vector<DnsArray::EditSplice>* spliced = nullptr,
                    EditReport* report = nullptr);

// As DnsArray::editOrCreateAt.
EditResult editOrCreate(std::string_view text, std::string_view path, const DnsArray::StatementRules& rules,
                        const Edits& edits);

// As DnsArray::editPaths: every list that `paths` select, edited in one
// all-or-nothing run; `reports`, when given, one for each path.
EditResult editPaths(std::string_view text, const std::vector<std::string_view>& paths,
                     const DnsArray::StatementRules& rules, const Edits& edits,
                     std::vector<DnsArray::EditSplice>* spliced, std::vector<EditReport>* reports);

// As DnsArray::editOrCreatePaths: editPaths, and each block that lacks a
// path's list given it.
EditResult editOrCreatePaths(std::string_view text, const std::vector<std::string_view>& paths,
                             const DnsArray::StatementRules& rules, const Edits& edits,
                             std::vector<DnsArray::EditSplice>* spliced, std::vector<EditReport>* reports);

}  // namespace dnsarray_internal

#endif
