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
/// is dropped. Inside a block, words after a block on the same line, or on
/// a later line indented past the statement's first word, go on with that
/// statement (`inet 127.0.0.1 allow { ... } keys { ... };`,
/// `response-policy { ... } break-dnssec yes;`); anywhere else, words or a
/// block after a '}' with no ';' between start a new statement, with a
/// missingSemicolon finding.
///
/// Lists and blocks of statements. A block is a block of statements when
/// its statement's keyword opens one (`options`, `zone`, `view`, `key`,
/// `logging`, `channel`, `server`, `controls`, `statistics-channels`,
/// `dnssec-policy`, `tls`, `http`, `trust-anchors`, `managed-keys`,
/// `trusted-keys`, `plugin`, `dyndb`, `lwres`), or when an entry of its own
/// has words and a block; any other block is a list of values. So a key's
/// secret, a channel's file and an `options` of simple statements are never
/// read as lists.
///
/// Elements. An element's value is its words as written, quotes kept,
/// joined by one space:
///
/// @code
///     allow-transfer { key "xfr-key"; !192.0.2.66; 192.0.2.53 port 53; };
/// @endcode
///
/// holds the values `key "xfr-key"`, `!192.0.2.66` and `192.0.2.53 port 53`.
/// A nested list, a block with no words before it or only `!` inside a list
/// (`{ ...; };`, `!{ ...; };`), is one element of the list around it, its
/// value the one spelling "{ a; b; }" or "!{ a; b; }" (its elements each
/// followed by "; ", nested lists spelt alike), which reads back as itself:
/// `acl x { !{ 10.1.5.10; 10.1.5.11; }; 10.0.0.0/8; };` holds
/// `!{ 10.1.5.10; 10.1.5.11; }` and `10.0.0.0/8`. An `include "file";` in a
/// list is an element of its own kind, no value: its addresses are in
/// another file. A block with no words at the top level or in a block of
/// statements is reported (Finding::nestedList), left as it stands and
/// gives no value.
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
///     acl x {1}                              the first nested list of `acl x`
///     controls inet 127.0.0.1 allow keys     the `keys` list after `allow { ... }`
/// @endcode
///
/// The path's words are separated by ASCII white space and written as the
/// file writes words: bare, or in double quotes where a backslash escapes
/// the next byte. Words compare by what they hold, not how they are
/// written: `"trusted"` and `trusted` are one word, so quotes are needed
/// only for a word that holds white space, '"', '\\', ';', a brace, '#' or
/// a comment's start, is empty, or is `*` or `**`. Dots and '/' are word
/// bytes like any other; bytes compare exactly, case included, but for DNS
/// names: the word after `zone` or `view` compares without ASCII case. When
/// the words lead to several lists, a last word `#N` (N from 1, in text
/// order) picks one; no bare word of a file starts with '#', which opens a
/// comment there. A bare `{N}` (N from 1) names the N-th nested list of the
/// list before it. A path matches a list when it holds exactly the words of
/// the list's statement and of every statement around it, so the split
/// into statements needs no marking; a path that matches nothing so
/// selects the one list whose words hold its words in the same order, when
/// exactly one does: the class `IN`, a `port` and its number and the like
/// can be left out (`zone example.com allow-transfer`).
///
/// Patterns. A bare `*` in a path stands for any one word, a bare `**` for
/// any run of words, none included; such a path is a pattern and selects
/// every list it matches (`selectBlocks`, `readLists`), `#N` aside:
///
/// @code
///     zone * also-notify                     every top-level zone's also-notify (`zone "a" { ... }`)
///     ** zone ** also-notify                 every zone's, in a view or not, whatever its class
///     ** allow-transfer                      every allow-transfer list anywhere
///     view inside **                         every list of the view `inside`
///     **                                     every list of the file, nested lists included
/// @endcode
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
/// a listed list its path; a visit keeps the list at hand and 8 bytes a
/// list visited. The default has no limit.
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
    /// The lists the message names (at most ten: the message counts the
    /// rest), in text order: for severalLists those selected, each path
    /// with its `#N`; for notAList the lists inside the block named; for
    /// noList the lists of the one block that all the path's words but the
    /// last name, else those that end in its last word, else those under
    /// its first word, else every list. Memory: those ten, whatever the
    /// file holds.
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

/// A block of a statement file: a list of values or a block of statements.
struct DnsArray::StatementBlock {
    StatementList list;  ///< its path (for a list, one that `readList` selects exactly it by) and place
    bool statements;     ///< a block of statements (`options`, `zone`, `key`, ...), not a list of values
    std::size_t
        elements;  ///< a list's elements (a nested list or an include is one), or a block's statements
};

/// A list that a pattern selects, and what it holds.
struct DnsArray::ListValues {
    StatementBlock block;             ///< the list
    std::vector<std::string> values;  ///< its values, as `readList` gives them
    std::vector<Place> places;        ///< the place of each value
};

/// A list that `visitLists` hands out: its values are views into the text
/// (or, for a value that the file does not spell as one run of bytes, such
/// as words apart by more than one space or a nested list, into the
/// reader's own bytes), valid for the call alone. Copy what you keep.
struct DnsArray::ListView {
    StatementBlock block;  ///< the list, as `readLists` gives it
    const View* values;    ///< its values, `size` of them, as `readLists` gives them
    const Place* places;   ///< the place of each value
    std::size_t size;      ///< how many values
};

/// An `include "file";` of a statement file: what `selectBlocks` gives for
/// each, so that a caller can follow it (the library opens no file).
struct DnsArray::StatementInclude {
    std::string file;    ///< the file it names, quotes and escapes resolved
    std::string within;  ///< the path of the block it stands in, "" at the top level
    std::size_t offset;  ///< of its word `include`
    std::size_t line;    ///< of that word, 1-based
    std::size_t column;  ///< 1-based, in bytes
};

/// What `selectBlocks` and `readLists` found.
struct DnsArray::Selection {
    /// What the selection came to.
    enum Outcome : unsigned {
        selected,    ///< the pattern was read and matched against the whole text (perhaps nothing)
        badPattern,  ///< the pattern is malformed: nothing is selected
        stopped,     ///< a limit stopped the read: what it selected before stands
    };
    Outcome outcome;                         ///< what the selection came to
    std::string message;                     ///< why, for badPattern and stopped; empty for selected
    std::vector<StatementBlock> blocks;      ///< selectBlocks: the blocks selected
    std::vector<ListValues> lists;           ///< readLists: the lists selected, their values read
    std::vector<Finding> findings;           ///< of the whole text, as `listPaths` gives them
    std::vector<StatementInclude> includes;  ///< every include of the text, in text order

    Selection() : outcome(selected), message(), blocks(), lists(), findings(), includes() {}
};

/// What the whole-file check found: every finding of the text, each with
/// its message.
struct DnsArray::StatementCheck {
    std::vector<Finding> findings;      ///< in text order (a limit's, when it stopped the read, last)
    std::vector<std::string> messages;  ///< one a finding, saying what to fix
    bool whole;                         ///< the whole text was read: no limit stopped it

    StatementCheck() : findings(), messages(), whole(true) {}
};

template <class Visit>
inline DnsArray::Selection DnsArray::visitLists(const std::string& text, const std::string& pattern,
                                                Visit visit) {
    struct Call {
        static bool on(void* context, const ListView& list) { return (*static_cast<Visit*>(context))(list); }
    };
    return visitLists(text.data(), text.size(), pattern.data(), pattern.size(), &Call::on, &visit,
                      StatementRules(), true);
}

#endif  // DNSARRAY_STATEMENTS_H
