// SPDX-License-Identifier: MIT
/// @file
/// The edits to make to one list (DnsArray::Edits) and what an edit gave
/// (DnsArray::EditResult, DnsArray::EditSplice). Included by <DnsArray.h>, the one header to
/// include; `editList` and `editAt`, and what they keep and refuse, are
/// declared there.
// The class comes first, whole: DnsArray.h defines it, then includes this.
#include <DnsArray.h>

#ifndef DNSARRAY_EDITS_H
#define DNSARRAY_EDITS_H

#include <dnsarray/reading.h>  // the findings and places these hold

/// The edits to make to one list. The removals apply to the list's
/// elements, the additions come after them: a value both removed and
/// added moves to the end. Equality is byte for byte, or with ASCII
/// letters folded when `ignoreCase` is set.
///
/// Example:
/// @code
///   DnsArray::Edits e;
///   e.add.push_back("NS1.example.net");
///   e.add.push_back("ns2.example.net");
///   e.addIfAbsent = true;
///   e.ignoreCase = true;
///   DnsArray::editList("{ ns1.example.net; }", DnsArray::ReadRules(), e).text;
///   // "{ ns1.example.net; ns2.example.net; }"
/// @endcode
struct DnsArray::Edits {
    std::vector<std::string> add;     ///< values appended after those kept, in order
    std::vector<std::string> remove;  ///< every element equal to one of these goes
    bool unique;                      ///< keep the first of equal values, the added ones included
    bool addIfAbsent;                 ///< an added value already kept, or added before, is not added
    bool ignoreCase;                  ///< fold ASCII letters in remove, unique and addIfAbsent

    /// No edit at all.
    Edits() : add(), remove(), unique(false), addIfAbsent(false), ignoreCase(false) {}
};

/// What an edit gave, or why it gave nothing.
struct DnsArray::EditResult {
    /// What the edit came to.
    enum Outcome : unsigned {
        edited,        ///< `text` is the new text (the old one when no edit applied)
        misread,       ///< the reading has a finding that makes an edit unsafe: `finding`
        noRoom,        ///< no list to add to, and the text ends inside an unclosed comment: `finding`
        notReadBack,   ///< the new text would not read back to the intended values
        noList,        ///< editAt: the path matches no statement, as ListLookup says
        severalLists,  ///< editAt: the path selects several lists
        notAList,      ///< editAt: the path names a statement with no block, or a block of statements
        badPath,       ///< editAt: the path itself is malformed
        stopped,       ///< editAt: a limit stopped the read before the whole file was seen
    };
    Outcome outcome;      ///< what the edit came to
    std::string text;     ///< for `edited`: the new text
    std::string message;  ///< for anything but `edited`: one sentence, LINE:COL first
                          ///< where it points into the text
    Finding finding;      ///< for misread and noRoom: the finding that refuses the edit

    EditResult() : outcome(edited), text(), message(), finding() {}
};

/// One change that an edit makes (`editListSplices`, `editAtSplices`):
/// text[at, at + length) becomes `insert`, in the offsets of the text edited.
struct DnsArray::EditSplice {
    std::size_t at;      ///< where the change starts in the old text
    std::size_t length;  ///< how many of its bytes go
    std::string insert;  ///< what stands in their place
};

/// What an edit did to the lists of one path (or to a bare list), beside
/// its result: `editList` and `editAt` with a report, `editPaths`. A script
/// that removes a retired address learns here that it was not there, and
/// what stood nearest to it.
///
/// Example:
/// @code
///   DnsArray::Edits e;
///   e.remove.push_back("lab");
///   e.remove.push_back("192.0.2.7");
///   DnsArray::EditReport report;
///   DnsArray::editAt("zone \"lab.example\" { allow-transfer { \"lab\"; 192.0.2.70; }; };",
///                    "zone lab.example allow-transfer", e, DnsArray::StatementRules(), report);
///   // report.removed == 1; report.unmatched.size() == 1;
///   // report.unmatched[0] == "192.0.2.7"; report.nearest[0] == "192.0.2.70"
/// @endcode
struct DnsArray::EditReport {
    std::string path;                    ///< the path as given; empty for a bare list
    std::size_t lists;                   ///< the lists it selected, each edited once
    std::size_t removed;                 ///< the elements removed from them
    std::size_t added;                   ///< the values appended to them
    std::vector<std::string> unmatched;  ///< each of `Edits::remove` that matched no element, in order
    std::vector<std::string> nearest;    ///< beside each unmatched: the element most like it, or ""

    /// Nothing done yet.
    EditReport() : path(), lists(0), removed(0), added(0), unmatched(), nearest() {}
};

#endif  // DNSARRAY_EDITS_H
