// SPDX-License-Identifier: MIT
/// @file
/// Statement files, the configuration files made of statements, and the
/// lists inside them: DnsArray::StatementRules (the limits of a read),
/// DnsArray::StatementList (a list and the path that selects it) and
/// DnsArray::ListLookup (what a lookup by path found). Included by
/// <DnsArray.h>, the one header to include; `readList`, `listPaths` and
/// `editAt` are declared there.
///
/// The file: a sequence of statements. A statement is one or more words,
/// then optionally a block `{ ... }` holding statements or elements, then
/// `;`. A word is bare (a run of bytes other than ASCII white space, '"',
/// ';', '{', '}' and a comment's start) or quoted: from '"' to the next '"'
/// not escaped by a backslash, the quotes part of the word. Comments (`#`
/// and `//` to the end of the line, `/* ... */` not nested) count as white
/// space anywhere outside quotes; a UTF-8 byte-order mark at the very start
/// is dropped. Words or a block after a '}' with no ';' between start a new
/// statement, with a missingSemicolon finding: so the few statements that
/// hold two blocks (`inet 127.0.0.1 allow { ... } keys { ... };`) read as
/// two, the second one's path ending in `keys`.
///
/// A list is a block whose entries are elements: words and ';', no block of
/// their own. A block with at least one entry that has words and a block is
/// a block of statements; a block with no words before it, standing as an
/// entry (a nested anonymous list), is reported (Finding::nestedList), left
/// as it stands and gives no value. An element's value is its words as
/// written, quotes kept, joined by one space:
///
/// @code
///     allow-transfer { key "xfr-key"; !192.0.2.66; 192.0.2.53 port 53; };
/// @endcode
///
/// holds the values `key "xfr-key"`, `!192.0.2.66` and `192.0.2.53 port 53`.
///
/// Paths. A path names a list by the words of the statements that lead to
/// it, from the top level down, all of each statement's words in order:
///
/// @code
///     options allow-query                    options { allow-query { ... }; };
///     acl trusted                            acl "trusted" { ... };
///     zone "example.com" allow-transfer      zone "example.com" { allow-transfer { ... }; };
///     zone example.com IN allow-transfer     zone "example.com" IN { allow-transfer { ... }; };
///     zone 0/26.2.0.192.in-addr.arpa allow-update
///     options allow-query #2                 the second of two such lists
/// @endcode
///
/// The path's words are separated by ASCII white space and written as the
/// file writes words: bare, or in double quotes where a backslash escapes
/// the next byte. Words compare by what they hold, not how they are
/// written: `"trusted"` and `trusted` are one word, so quotes are needed
/// only for a word that holds white space, '"', '\\', ';', a brace, '#' or
/// a comment's start, or is empty. Dots and '/' are word bytes like any
/// other; bytes compare exactly, case included. When the words lead to
/// several lists, a last word `#N` (N from 1, in text order) picks one; no
/// bare word of a file starts with '#', which opens a comment there.
/// A path matches a list when it holds exactly the words of the list's
/// statement and of every statement around it, so the split into
/// statements needs no marking.
// The class comes first, whole: DnsArray.h defines it, then includes this.
#include <DnsArray.h>

#ifndef DNSARRAY_STATEMENTS_H
#define DNSARRAY_STATEMENTS_H

#include <dnsarray/reading.h>  // the findings and places these hold

/// Limits for reading untrusted statement files, 0 for none. `maxValues`
/// and `maxValueBytes` mean what they mean in ReadRules, for the values of
/// the list read and for the lists listed (a word, value or listed path
/// longer than `maxValueBytes` stops the read); `maxDepth` bounds the
/// nesting of blocks, `maxFindings` the findings, as in CheckRules. The
/// first thing past a limit stops the read, with a finding (tooManyValues,
/// valueTooLong, tooDeep, tooManyFindings), the last one.
///
/// Memory without limits: the text is never copied; reading a list keeps
/// its values, an open block costs 40 bytes of stack, a finding 40, and
/// a listed list its path. The default has no limit.
struct DnsArray::StatementRules {
    std::size_t maxValues;      ///< at most this many values, or lists listed
    std::size_t maxValueBytes;  ///< at most this many bytes in a word, value or path
    std::size_t maxDepth;       ///< at most this many blocks one inside another
    std::size_t maxFindings;    ///< at most this many findings

    /// No limits.
    StatementRules() : maxValues(0), maxValueBytes(0), maxDepth(0), maxFindings(0) {}
    /// The limits of `rules` (its white-space and comment rules do not
    /// apply: a statement file is always read with both), no depth or
    /// findings limit.
    explicit StatementRules(const ReadRules& rules)
        : maxValues(rules.maxValues), maxValueBytes(rules.maxValueBytes), maxDepth(0), maxFindings(0) {}
};

/// A list of a statement file: the path that selects it and where it stands.
struct DnsArray::StatementList {
    std::string path;    ///< as `listPaths` writes it: exactly this list
    std::size_t offset;  ///< of its statement's first word
    std::size_t line;    ///< of that word, 1-based
    std::size_t column;  ///< 1-based, in bytes
    std::size_t open;    ///< offset of its '{'
    std::size_t close;   ///< offset of its '}', or Finding::noValue when never closed
};

/// What `readList` found, or why it found no single list.
///
/// Example:
/// @code
///   DnsArray a;
///   std::string conf = "options {\n  allow-query { any; };\n  allow-recursion { any; };\n};\n";
///   DnsArray::ListLookup at = a.readList(conf, "options allow-qury");
///   at.outcome == DnsArray::ListLookup::noList;  // true
///   at.candidates.size();  // 2
///   at.candidates[1].path;  // "options allow-recursion"
///   a.size();  // 0
/// @endcode
struct DnsArray::ListLookup {
    /// What the lookup came to.
    enum Outcome : unsigned {
        found,         ///< the path selects one list: its values were appended
        noList,        ///< the path selects no list (nor a statement), or fewer than its `#N`
        severalLists,  ///< the path selects more than one list (add `#N`)
        notAList,      ///< the path names a statement with no block, or a block of statements
        badPath,       ///< the path itself is malformed (an open quote, an empty path, a bad `#N`)
        stopped,       ///< a limit stopped the read before the whole text was seen
    };
    Outcome outcome;  ///< what the lookup came to
    /// For anything but `found`: one line, with LINE:COL where it points
    /// into the text, naming at most ten candidates, each as a path that
    /// selects it, such as
    /// "no list at `options allow-qury`; lists under `options`:
    /// `options allow-query` (2:5), `options forwarders` (3:5)".
    /// Empty for `found`.
    std::string message;
    /// The lists the message names, every one of them, in text order:
    /// for severalLists those selected, each path with its `#N`; for
    /// notAList the lists inside the block named; for noList those that
    /// end in the path's last word, else those under its first word, else
    /// every list.
    std::vector<StatementList> candidates;
    /// For `found`: the list, its path the one given, written as
    /// `listPaths` writes paths.
    StatementList list;
    /// For `found`: the place of each value appended, in order (the
    /// element's first and last word, and its ';' or Finding::noValue).
    std::vector<Place> places;
    /// The findings of the whole text, in text order, whatever the
    /// outcome (but the finding of a limit that stopped the read, which
    /// comes last). `Finding::value` indexes the values appended, so it is
    /// noValue in all but a `found` lookup's findings about an element.
    std::vector<Finding> findings;

    ListLookup() : outcome(noList), list(), places(), findings() {}
};

#endif  // DNSARRAY_STATEMENTS_H
