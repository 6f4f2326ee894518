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

#endif  // DNSARRAY_EDITS_H
