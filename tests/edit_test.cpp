// SPDX-License-Identifier: MIT
// Layout-keeping edits, byte for byte: one row per layout, the text before
// and after, and the refusals.
#include <DnsArray.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Outcome = DnsArray::EditResult::Outcome;

// Feeds small configuration texts and edits to DnsArray's list-editing calls and compares the
// outcome, the returned text, the message and the reports. The calls range from editing one bare
// list, through lists picked by a path or a pattern, to creating a list that its block lacks. The
// two file-level tables of rows serve twice: once against text written out by hand, and once to
// check that the splice forms agree with the whole-text forms. Wherever a refusal is checked for
// its text, that text must be empty, so a caller cannot take a half-made edit for a result.
// Everything works on strings in memory.
struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> add;
    std::vector<std::string> remove;
    std::string edited;  // for Outcome::edited
    // Defaulted, like the member after it, so that a row for a successful edit can stop at the
    // expected text.
    Outcome outcome = Outcome::edited;
    bool comments = true;  // else ASCII white space alone
};

// Starts from the configuration rules and changes the comment switch alone, so the rows run under
// the same rules apart from that.
DnsArray::ReadRules rulesOf(bool comments) {
    DnsArray::ReadRules rules = DnsArray::ReadRules::configuration();
    rules.comments = comments;
    return rules;
}

// In each row the additions come before the removals. New values take the layout around them: in
// the tab-indented empty list the brace stands after one tab and the new value after two. Removing
// the tail of a text with no final line end also takes the line end before it, so "a;\r\nb;\r\nc;"
// without b and c is "a;" and not "a;\r\n". Two brace groups count as one list, so c joins the
// second group when a leaves the first, and gets its own line because the list spans several.
const Case kCases[] = {
    {"one line: remove", "{ a; b; c; }", {}, {"b"}, "{ a; c; }"},
    {"one line: add", "{ a; }", {"b"}, {}, "{ a; b; }"},
    {"one line: empty", "{ }", {"a"}, {}, "{ a; }"},
    {"one line: empty, no space", "{}", {"a", "b"}, {}, "{ a; b; }"},
    {"one line: every value replaced", "{ a; b; }", {"c"}, {"a", "b"}, "{ c; }"},
    {"last value without its ';'", "{ a; b }", {"c"}, {}, "{ a; b; c; }"},
    {"lines: LF", "{\n    a;\n    b;\n}\n", {"c"}, {"a"}, "{\n    b;\n    c;\n}\n"},
    {"lines: CRLF and tabs", "{\r\n\ta;\r\n\tb;\r\n}\r\n", {"c"}, {"a"}, "{\r\n\tb;\r\n\tc;\r\n}\r\n"},
    {"lines: every value removed, then one added", "{\n  a;\n}\n", {"b"}, {"a"}, "{\n  b;\n}\n"},
    {"lines: empty, tab-indented brace", "\t{\n\t}\n", {"a"}, {}, "\t{\n\t\ta;\n\t}\n"},
    {"lines: brace after the last value", "{ a;\n  b; }", {"c"}, {}, "{ a;\n  b;\n  c; }"},
    {"lines: the value before the brace removed", "{ a;\n  b; }", {"c"}, {"b"}, "{ a;\n  c;\n  }"},
    {"byte-order mark", "\xEF\xBB\xBF{ a; b; }\n", {"c"}, {"a"}, "\xEF\xBB\xBF{ b; c; }\n"},
    {"no final line end", "{\n  a;\n  b;\n}", {"c"}, {}, "{\n  a;\n  b;\n  c;\n}"},
    {"no braces, last line removed, no final line end", "a;\nb;", {}, {"b"}, "a;"},
    {"no braces, last line removed, no final line end, CRLF", "a;\r\nb;", {}, {"b"}, "a;"},
    {"last two lines removed, no final line end, CRLF", "a;\r\nb;\r\nc;", {}, {"b", "c"}, "a;"},
    {"no braces: add", "a; b; # c", {"d"}, {}, "a; b; d; # c"},
    {"removed with its own trailing comment", "{\n  a; # old\n  b;\n}\n", {}, {"a"}, "{\n  b;\n}\n"},
    {"removed with a // comment, CRLF", "{\r\n  a; // old\r\n  b;\r\n}\r\n", {}, {"a"}, "{\r\n  b;\r\n}\r\n"},
    {"removed with a closed /* */ comment", "{\n  a; /* old */\n  b;\n}\n", {}, {"a"}, "{\n  b;\n}\n"},
    {"a comment over several lines stays",
     "{\n  a; /* old\n  */ b;\n}\n",
     {},
     {"a"},
     "{\n  /* old\n  */ b;\n}\n"},
    {"a comment shared with a kept value stays", "{\n  a; b; # both\n}\n", {}, {"a"}, "{\n  b; # both\n}\n"},
    {"a comment alone on the line above goes with its element",
     "{\n  # office\n  a;\n  b;\n}",
     {},
     {"a"},
     "{\n  b;\n}"},
    {"a comment line above a kept element stays",
     "{\n  # office\n  a;\n  b;\n}",
     {},
     {"b"},
     "{\n  # office\n  a;\n}"},
    {"a comment right before an element goes with it",
     "{ 192.0.2.2; /* retired */ 203.0.113.99; 198.51.100.2; }",
     {},
     {"203.0.113.99"},
     "{ 192.0.2.2; 198.51.100.2; }"},
    {"a comment before an element, alone on its line",
     "{\n  a;\n  /* old */ b;\n  c;\n}\n",
     {},
     {"b"},
     "{\n  a;\n  c;\n}\n"},
    {"a tab before a kept trailing comment stays a tab",
     "{\n  a; b;\t# both\n}\n",
     {},
     {"b"},
     "{\n  a;\t# both\n}\n"},
    {"braces in a comment after the last value", "{ a; /* } } */ }", {"b"}, {}, "{ a; b; /* } } */ }"},
    {"many removals on one line", "{ a; x; b; x; x; c; x; }", {}, {"x"}, "{ a; b; c; }"},
    {"no text", "", {"a"}, {}, "{ a; }\n"},
    {"comment-only text, no final line end", "# header only", {"a"}, {}, "# header only\n{ a; }\n"},
    {"comment-only text", "# header only\n", {"a"}, {}, "# header only\n{ a; }\n"},
    {"comment-only text, CRLF", "// one\r\n# two", {"a"}, {}, "// one\r\n# two\r\n{ a; }\r\n"},
    {"unclosed comment, nothing to add to", "/* open", {"a"}, {}, "", Outcome::noRoom},
    {"unclosed comment after the list", "{ a; b; } /* open", {}, {"a"}, "{ b; } /* open"},
    {"a remove of nothing present", "{\r\n a;\r\n}", {}, {"z"}, "{\r\n a;\r\n}"},
    {"comment-like value, comments not read", "{ a; # b;\n}", {}, {"a"}, "", Outcome::misread, false},
    {"nested brace", "{ a; { b; }; }", {}, {"a"}, "", Outcome::misread},
    {"unbalanced brace", "{ a; b;", {"c"}, {}, "", Outcome::misread},
    {"two brace groups read as one list", "{ a; }\n{ b; }\n", {"c"}, {"a"}, "{ }\n{ b;\n    c; }\n"},
    {"text before the brace", "servers { a; };", {}, {"a"}, "", Outcome::misread},
    {"an added value that would not read back", "{ a; }", {"b;c"}, {}, "", Outcome::notReadBack},
    {"an added comment start", "{ a; }", {"b#c"}, {}, "", Outcome::notReadBack},
};

TEST(EditList, KeepsTheLayoutByteForByte) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DnsArray::Edits edits;
        edits.add = c.add;
        edits.remove = c.remove;
        const DnsArray::EditResult r = DnsArray::editList(c.text, rulesOf(c.comments), edits);
        // The message is streamed so that an unexpected refusal shows its reason beside the row's
        // name.
        EXPECT_EQ(r.outcome, c.outcome) << r.message;
        // Text and message exclude each other: an edit gives its text and no message, a refusal a
        // message and no text. The text of a refused row is therefore not compared with c.edited,
        // which is left empty there.
        if (c.outcome == Outcome::edited) {
            EXPECT_EQ(r.text, c.edited);
            EXPECT_TRUE(r.message.empty());
        } else {
            EXPECT_TRUE(r.text.empty());
            EXPECT_FALSE(r.message.empty());
        }
    }
}

TEST(EditList, RefusalsSayWhere) {
    DnsArray::Edits edits;
    edits.remove = {"a"};
    const DnsArray::EditResult nested = DnsArray::editList("{ a;\n  { b; }; }", rulesOf(true), edits);
    EXPECT_EQ(nested.outcome, Outcome::misread);
    EXPECT_EQ(nested.finding.kind, DnsArray::Finding::nestedBrace);
    EXPECT_EQ(nested.finding.line, 2u);
    EXPECT_EQ(nested.finding.column, 3u);
    // rfind with start 0 can match only at the beginning, so this tests that the message starts
    // with the position.
    EXPECT_EQ(nested.message.rfind("2:3: ", 0), 0u) << nested.message;

    // The removal of "a" is still set. The text holds no list, and one written after the open
    // comment would become part of that comment, so there is no room for it. With closed comments
    // alone, as in the "# header only" row above, a list is written after them.
    edits.add = {"b"};
    const DnsArray::EditResult open = DnsArray::editList("# a\n/* b", rulesOf(true), edits);
    EXPECT_EQ(open.outcome, Outcome::noRoom);
    EXPECT_EQ(open.finding.kind, DnsArray::Finding::openComment);
    EXPECT_EQ(open.finding.line, 2u);
}

TEST(EditList, UniqueIgnoreCaseAndIdempotentAdd) {
    struct Row {
        const char* name;
        const char* text;
        std::vector<std::string> add;
        std::vector<std::string> remove;
        // The rows give these three in this order, so { ..., true, false, false, ... } means
        // unique alone.
        bool unique, addIfAbsent, ignoreCase;
        const char* edited;
    };
    // Removals come first for addIfAbsent: removing a from { a; } and adding it back gives { a; },
    // since by then a is absent. Without addIfAbsent the same addition gives { a; a; }. With
    // unique the first occurrence stays, in its own spelling: { A; b; a; } with case folded
    // becomes { A; b; }. The additions count as later occurrences, so a, b, b added to { a; }
    // leave one a and one b.
    const Row rows[] = {
        {"unique keeps the first", "{ a; b; a; b; c; }", {}, {}, true, false, false, "{ a; b; c; }"},
        {"unique drops an add already there", "{ a; }", {"a", "b", "b"}, {}, true, false, false, "{ a; b; }"},
        {"an add twice without addIfAbsent", "{ a; }", {"a"}, {}, false, false, false, "{ a; a; }"},
        {"addIfAbsent: present", "{ a; }", {"a"}, {}, false, true, false, "{ a; }"},
        {"addIfAbsent: added once", "{ a; }", {"b", "b"}, {}, false, true, false, "{ a; b; }"},
        {"addIfAbsent: a removed value is absent", "{ a; }", {"a"}, {"a"}, false, true, false, "{ a; }"},
        {"addIfAbsent with case folded", "{ Host; }", {"host"}, {}, false, true, true, "{ Host; }"},
        {"remove with case folded", "{ A; b; a; }", {}, {"a"}, false, false, true, "{ b; }"},
        {"unique with case folded", "{ A; b; a; }", {}, {}, true, false, true, "{ A; b; }"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DnsArray::Edits edits;
        edits.add = row.add;
        edits.remove = row.remove;
        edits.unique = row.unique;
        edits.addIfAbsent = row.addIfAbsent;
        edits.ignoreCase = row.ignoreCase;
        const DnsArray::EditResult r = DnsArray::editList(row.text, rulesOf(true), edits);
        EXPECT_EQ(r.outcome, Outcome::edited) << r.message;
        EXPECT_EQ(r.text, row.edited);
    }
}

// Case folding pairs each ASCII capital with its small letter and nothing
// else: the bytes 0x20 apart that are not letters stay apart. Each letter in
// values of one, five and fourteen bytes, which the hash takes in different
// words; the list holds one case, the removals the other.
struct Folding {
    std::string elements;  // "a; ...; " for a list
    // The same letters in the other case, followed by the partners of the non-letters, which must
    // remove nothing.
    std::vector<std::string> remove;
    std::string kept;   // the elements that stay
    std::string apart;  // "`; ...; ": the non-letters that fold to none of them
};

Folding everyLetter() {
    Folding f;
    for (char upper = 'A'; upper <= 'Z'; ++upper) {
        const char lower = static_cast<char>(upper - 'A' + 'a');
        // Alternates the direction: the list holds "A" and the removal "a", then the list holds
        // "b" and the removal "B". Folding that worked from one case only would leave half of the
        // letters behind.
        const bool even = (upper - 'A') % 2 == 0;
        for (const std::string& shape :
             {std::string("@"), std::string("ns@-1"), std::string("host-@.example")}) {
            std::string inList = shape;
            std::string removal = shape;
            // The @ in a shape only marks the letter's place and is replaced in both strings, so
            // "ns@-1" gives "nsA-1" in the list and "nsa-1" among the removals.
            std::replace(inList.begin(), inList.end(), '@', even ? upper : lower);
            std::replace(removal.begin(), removal.end(), '@', even ? lower : upper);
            f.elements += inList + "; ";
            f.remove.push_back(removal);
        }
    }
    // In each pair the second byte is the first plus 0x20, as with a capital and its small letter:
    // @ is 0x40 and ` is 0x60. A fold that merely set that bit would match them. The pair [ and {
    // has the same distance, but a brace is list syntax and cannot stand as a plain value.
    for (const char* const pair : {"@`", "\\|", "^~", "\xc1\xe1"}) {
        f.elements += std::string(1, pair[0]) + "; ";
        f.kept += std::string(1, pair[0]) + "; ";
        f.remove.emplace_back(1, pair[1]);
        f.apart += std::string(1, pair[1]) + "; ";
    }
    return f;
}

TEST(EditList, IgnoreCaseFoldsEveryLetterAndNothingElse) {
    const Folding f = everyLetter();
    DnsArray::Edits edits;
    edits.remove = f.remove;
    edits.ignoreCase = true;
    const DnsArray::EditResult bare = DnsArray::editList("{ " + f.elements + "}", rulesOf(true), edits);
    // The elements and the kept part both end in "; ", so the closing brace follows without a
    // blank of its own. What remains is the first byte of the four pairs.
    EXPECT_EQ(bare.text, "{ " + f.kept + "}") << bare.message;
    // The same list under a path, where elements are matched by words and not by their bytes, has
    // to fold in the same way.
    const DnsArray::EditResult at = DnsArray::editAt("acl a { " + f.elements + "};", "acl a", edits);
    EXPECT_EQ(at.text, "acl a { " + f.kept + "};") << at.message;
    // Unique: each letter's second spelling goes, the non-letters' stays.
    edits.remove.clear();
    // ignoreCase is still set, so the unique pass compares folded values.
    edits.unique = true;
    std::string twice;
    // Writes the second spellings after the first ones. All 78 letter values are then duplicates
    // and go, while the four non-letters are new values and stay, which makes the expected list
    // f.elements followed by f.apart.
    for (const std::string& removal : f.remove) {
        twice += removal + "; ";
    }
    const DnsArray::EditResult unique =
        DnsArray::editList("{ " + f.elements + twice + "}", rulesOf(true), edits);
    EXPECT_EQ(unique.text, "{ " + f.elements + f.apart + "}") << unique.message;
}

// The same edit made twice: the second finds nothing to do.
TEST(EditList, AnIdempotentEditTwiceIsTheEditOnce) {
    DnsArray::Edits edits;
    edits.add = {"192.0.2.9"};
    edits.remove = {"192.0.2.1"};
    edits.addIfAbsent = true;
    DnsArray::ReadRules rules = rulesOf(true);
    const DnsArray::EditResult first =
        DnsArray::editList("{\r\n\t192.0.2.1; // old\r\n\t192.0.2.2;\r\n}", rules, edits);
    // Stops the test here on failure, because first.text is the input of the second edit.
    ASSERT_EQ(first.outcome, Outcome::edited) << first.message;
    EXPECT_EQ(first.text, "{\r\n\t192.0.2.2;\r\n\t192.0.2.9;\r\n}");
    const DnsArray::EditResult second = DnsArray::editList(first.text, rules, edits);
    ASSERT_EQ(second.outcome, Outcome::edited);
    EXPECT_EQ(second.text, first.text);
}

}  // namespace

namespace {

// Editing one list of a statement file: the rest of the file, other lists
// included, stays byte for byte.
const char kOptions[] =
    "// resolver\r\n"
    "options {\r\n"
    "\tdirectory \"/var/cache\";\r\n"
    "\tallow-query { trusted; localhost; };\r\n"
    "\tforwarders {\r\n"
    "\t\t192.0.2.53;   # primary\r\n"
    "\t\t198.51.100.53;\r\n"
    "\t};\r\n"
    "};\r\n";

// The text ends right after the last ';' with no line feed, so the rows built on it also show that
// no final line end is added.
const char kZone[] =
    "zone \"example.com\" IN {\n"
    "    type primary;\n"
    "    allow-transfer { key \"xfr-key\"; 192.0.2.2; };\n"
    "};\n"
    "zone \"0/26.2.0.192.in-addr.arpa\" { allow-transfer { 192.0.2.2; }; };";

// As Case, with a path that says which list of the text to edit. There is no comment switch, since
// the calls under a path take their default rules.
struct PathCase {
    const char* name;
    std::string text;
    std::string path;
    std::vector<std::string> add;
    std::vector<std::string> remove;
    std::string edited;
    Outcome outcome = Outcome::edited;
};

// A path is the words of the enclosing statements and then of the list, without their quotes:
// "zone example.com IN allow-transfer" picks the list inside zone "example.com" IN. The class word
// has to be given. When the same words lead to two lists the edit is refused, unless "#2" picks
// the second. A nested anonymous list stays as it is here, while editList refuses one as misread.
// An unbalanced brace anywhere refuses the edit, even when the list itself is well formed.
const PathCase kPathCases[] = {
    {"a list beside others, CRLF and tabs",
     kOptions,
     "options forwarders",
     {"203.0.113.53"},
     {"192.0.2.53"},
     "// resolver\r\noptions {\r\n\tdirectory \"/var/cache\";\r\n\tallow-query { trusted; localhost; };\r\n"
     "\tforwarders {\r\n\t\t198.51.100.53;\r\n\t\t203.0.113.53;\r\n\t};\r\n};\r\n"},
    {"a one-line list beside others",
     kOptions,
     "options allow-query",
     {"192.0.2.0/24"},
     {"localhost"},
     "// resolver\r\noptions {\r\n\tdirectory \"/var/cache\";\r\n\tallow-query { trusted; 192.0.2.0/24; "
     "};\r\n"
     "\tforwarders {\r\n\t\t192.0.2.53;   # primary\r\n\t\t198.51.100.53;\r\n\t};\r\n};\r\n"},
    {"a value of words, quotes kept",
     kZone,
     "zone example.com IN allow-transfer",
     {},
     {"key \"xfr-key\""},
     "zone \"example.com\" IN {\n    type primary;\n    allow-transfer { 192.0.2.2; };\n};\n"
     "zone \"0/26.2.0.192.in-addr.arpa\" { allow-transfer { 192.0.2.2; }; };"},
    {"a classless reverse zone, no final line end",
     kZone,
     "zone 0/26.2.0.192.in-addr.arpa allow-transfer",
     {"key \"xfr-key\""},
     {},
     "zone \"example.com\" IN {\n    type primary;\n    allow-transfer { key \"xfr-key\"; 192.0.2.2; };\n};\n"
     "zone \"0/26.2.0.192.in-addr.arpa\" { allow-transfer { 192.0.2.2; key \"xfr-key\"; }; };"},
    {"an acl: removed with its own comment",
     "acl \"trusted\" {\n  192.0.2.0/24; // office\n  localhost;\n};\n",
     "acl trusted",
     {},
     {"192.0.2.0/24"},
     "acl \"trusted\" {\n  localhost;\n};\n"},
    {"an empty list",
     "options { allow-transfer { }; };\n",
     "options allow-transfer",
     {"none"},
     {},
     "options { allow-transfer { none; }; };\n"},
    {"the same words twice, picked by #2",
     "acl a { x; };\nacl a { x; };\n",
     "acl a #2",
     {},
     {"x"},
     "acl a { x; };\nacl a { };\n"},
    {"a nested anonymous list is kept",
     "acl a { x; { y; }; z; };",
     "acl a",
     {},
     {"z"},
     "acl a { x; { y; }; };"},
    {"no such list", kOptions, "options allow-recursion", {"x"}, {}, "", Outcome::noList},
    {"several lists", "acl a { x; };\nacl a { y; };\n", "acl a", {}, {"x"}, "", Outcome::severalLists},
    {"a statement with no block", kOptions, "options directory", {"x"}, {}, "", Outcome::notAList},
    {"an unbalanced brace elsewhere",
     "acl a { x; };\noptions { allow-query { y; };\n",
     "acl a",
     {},
     {"x"},
     "",
     Outcome::misread},
    {"an added value that would not read back",
     "acl a { x; };",
     "acl a",
     {"y; z"},
     {},
     "",
     Outcome::notReadBack},
};

TEST(EditAt, KeepsTheFileByteForByte) {
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE(c.name);
        DnsArray::Edits edits;
        edits.add = c.add;
        edits.remove = c.remove;
        const DnsArray::EditResult r = DnsArray::editAt(c.text, c.path, edits);
        EXPECT_EQ(r.outcome, c.outcome) << r.message;
        // Compared for refusals too: their rows have an empty expected text, so a refusal that
        // returned text would fail.
        EXPECT_EQ(r.text, c.edited);
        // Holds both ways: a message on a successful edit fails, and so does a refusal without
        // one.
        EXPECT_EQ(r.message.empty(), c.outcome == Outcome::edited) << r.message;
    }
}

// The text that `splices` make of `text`, checking that they come in order
// and within it.
std::string spliced(const std::string& text, const std::vector<DnsArray::EditSplice>& splices) {
    std::string out;
    std::size_t from = 0;
    for (const DnsArray::EditSplice& s : splices) {
        EXPECT_GE(s.at, from);
        EXPECT_LE(s.at + s.length, text.size());
        // The expectations above record a failure but do not stop. Going on would wrap s.at - from
        // around below zero or read past the end, so the function returns a text that no row
        // expects.
        if (s.at < from || s.at + s.length > text.size()) {
            return "(splices out of order)";
        }
        out.append(text, from, s.at - from);
        out += s.insert;
        // Continues after the replaced bytes. For example, a splice at 5 of length 3 with nothing
        // to insert copies "{ a; " from "{ a; b; c; }", skips "b; " and goes on with "c; }",
        // giving "{ a; c; }".
        from = s.at + s.length;
    }
    return out.append(text, from, std::string::npos);
}

// The splices give the text, outcome and message of every row above, read
// back the same way: a refusal of the new text refuses them too.
TEST(EditSplices, MakeWhatTheEditGives) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DnsArray::Edits edits;
        edits.add = c.add;
        edits.remove = c.remove;
        // Starts with a leftover splice, so the test fails unless the call clears the vector
        // itself, on a refusal as well as on success.
        std::vector<DnsArray::EditSplice> splices(1, {0, 0, "stale"});
        const DnsArray::EditResult r =
            DnsArray::editListSplices(c.text.data(), c.text.size(), rulesOf(c.comments), edits, splices);
        const DnsArray::EditResult whole = DnsArray::editList(c.text, rulesOf(c.comments), edits);
        EXPECT_EQ(r.outcome, whole.outcome);
        EXPECT_EQ(r.message, whole.message);
        // The text stays empty even on success, since here the splices carry the result.
        EXPECT_TRUE(r.text.empty());
        if (r.outcome == Outcome::edited) {
            EXPECT_EQ(spliced(c.text, splices), whole.text);
            // No splices means no change, and the reverse: a row that removes nothing present must
            // not yield a splice that writes the same bytes back.
            EXPECT_EQ(splices.empty(), whole.text == c.text);
        } else {
            EXPECT_TRUE(splices.empty());
        }
    }
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE(c.name);
        DnsArray::Edits edits;
        edits.add = c.add;
        edits.remove = c.remove;
        std::vector<DnsArray::EditSplice> splices(1, {0, 0, "stale"});
        const DnsArray::EditResult r = DnsArray::editAtSplices(c.text.data(), c.text.size(), c.path.data(),
                                                               c.path.size(), edits, splices);
        const DnsArray::EditResult whole = DnsArray::editAt(c.text, c.path, edits);
        EXPECT_EQ(r.outcome, whole.outcome);
        EXPECT_EQ(r.message, whole.message);
        EXPECT_TRUE(r.text.empty());
        // For a refusal whole.text is empty, so both sides are compared as empty strings and the
        // stale splice is not applied.
        EXPECT_EQ(r.outcome == Outcome::edited ? spliced(c.text, splices) : std::string(), whole.text);
        EXPECT_EQ(splices.empty(), whole.text.empty() || whole.text == c.text);
    }
}

// A long text is read back a piece at a time across the splices: a value
// cut by a piece's end, or made by joining an insert to its neighbours, still
// reads as one.
TEST(EditSplices, ReadBackAcrossPieces) {
    std::string text = "{\n";
    // Lines take 15 to 19 bytes. The first 10000 of them, v0 to v9999, take 178890 bytes, well
    // under the limit, so the three values removed below are all in the list.
    for (int i = 0; text.size() < 300000; ++i) {
        text += "    v" + std::to_string(i) + "; # host\n";
    }
    text += "}\n";
    DnsArray::Edits edits;
    // One near the start, two far apart in the middle, so the splices fall a long way from each
    // other and from the addition at the end.
    edits.remove = {"v7", "v5000", "v9999"};
    edits.add = {"new"};
    std::vector<DnsArray::EditSplice> splices;
    const DnsArray::ReadRules rules = rulesOf(true);
    const DnsArray::EditResult r = DnsArray::editListSplices(text.data(), text.size(), rules, edits, splices);
    ASSERT_EQ(r.outcome, Outcome::edited) << r.message;
    // Three removals and one addition, none of them merged with another, as they are not
    // neighbours.
    EXPECT_EQ(splices.size(), 4u);
    EXPECT_EQ(spliced(text, splices), DnsArray::editList(text, rules, edits).text);
    // Replaces the addition only; the three removals still stand. The vector also still holds the
    // four splices of the first call, which the refusal has to clear.
    edits.add = {"a;b"};  // two values once written: refused however far the pieces go
    EXPECT_EQ(DnsArray::editListSplices(text.data(), text.size(), rules, edits, splices).outcome,
              Outcome::notReadBack);
    EXPECT_TRUE(splices.empty());
}

TEST(EditAt, NamesTheCandidates) {
    DnsArray::Edits edits;
    edits.add = {"x"};
    // The last word is misspelt on purpose. The refusal has to list the paths that do exist in the
    // block, which the searches below look for in its message.
    const DnsArray::EditResult r = DnsArray::editAt(kOptions, "options allow-qery", edits);
    EXPECT_EQ(r.outcome, Outcome::noList);
    EXPECT_NE(r.message.find("options allow-query"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("options forwarders"), std::string::npos) << r.message;
}

}  // namespace

namespace {

// Under a path, elements match word for word: quoted and bare words holding
// the same bytes are one word, and an address matches its element whatever
// port, key or tls words follow it. What matched nothing is reported, with
// the element nearest to it.
TEST(EditAt, ElementsMatchByWordsAndMissesAreReported) {
    struct Row {
        const char* name;
        const char* text;
        std::vector<std::string> remove;
        const char* edited;
        // Counts the elements taken out, not the requested values.
        std::size_t removed;
        // The removals that matched no element, in the order given. nearest runs parallel to it:
        // entry i is the closest element to unmatched[i], or an empty string when none is close.
        std::vector<std::string> unmatched;
        std::vector<std::string> nearest;
    };
    const Row rows[] = {
        {"a quoted element, a bare removal",
         "zone lab.example { allow-transfer { \"lab\"; x; }; };",
         {"lab"},
         "zone lab.example { allow-transfer { x; }; };",
         1,
         {},
         {}},
        {"a bare element, a quoted removal",
         "acl a { key k; x; };",
         {"key \"k\""},
         "acl a { x; };",
         1,
         {},
         {}},
        {"an address with port and key words",
         "zone z { primaries { 192.0.2.1 port 5353 key \"xfr\"; 192.0.2.2 key k; 192.0.2.3; }; };",
         {"192.0.2.1", "192.0.2.2"},
         "zone z { primaries { 192.0.2.3; }; };",
         2,
         {},
         {}},
        {"a word after an address that is no modifier",
         "acl a { 192.0.2.1 lab; };",
         {"192.0.2.1"},
         "acl a { 192.0.2.1 lab; };",
         0,
         {"192.0.2.1"},
         {"192.0.2.1 lab"}},
        {"a quoted word that cannot stand bare stays quoted",
         "acl a { \"a b\"; a; };",
         {"a b"},
         "acl a { \"a b\"; a; };",
         0,
         {"a b"},
         {"\"a b\""}},
        {"a miss names the nearest element",
         "acl a { 192.0.2.70; 198.51.100.1; };",
         {"192.0.2.7", "10.0.0.1"},
         "acl a { 192.0.2.70; 198.51.100.1; };",
         0,
         {"192.0.2.7", "10.0.0.1"},
         {"192.0.2.70", ""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DnsArray::Edits edits;
        edits.remove = row.remove;
        DnsArray::EditReport report;
        const std::string text = row.text;
        // Builds the path from the row's own text: the words before the first " {", then the inner
        // list's keyword if the text has one. The first row gives "zone lab.example
        // allow-transfer". An acl row has no inner keyword and gives "acl a " with a blank at the
        // end, which the next statement cuts off.
        const std::string path = text.substr(0, text.find(" {")) + " " +
                                 (text.find("allow-transfer") != std::string::npos ? "allow-transfer"
                                  : text.find("primaries") != std::string::npos    ? "primaries"
                                                                                   : "");
        const std::string trimmed = path.back() == ' ' ? path.substr(0, path.size() - 1) : path;
        const DnsArray::EditResult r =
            DnsArray::editAt(text, trimmed, edits, DnsArray::StatementRules(), report);
        // A removal that matches nothing is no refusal: the outcome is still an edit, and the
        // report alone tells of the miss.
        ASSERT_EQ(r.outcome, Outcome::edited) << r.message;
        EXPECT_EQ(r.text, row.edited);
        EXPECT_EQ(report.lists, 1u);
        EXPECT_EQ(report.removed, row.removed);
        EXPECT_EQ(report.unmatched, row.unmatched);
        EXPECT_EQ(report.nearest, row.nearest);
    }
    // A bare list compares bytes: the quotes are the value's own.
    DnsArray::Edits edits;
    // Neither value matches: the first lacks the quotes, the second differs in case and ignoreCase
    // is off. Both are close enough to be named as nearest.
    edits.remove = {"lab", "ns3.example"};
    DnsArray::EditReport report;
    const DnsArray::EditResult r =
        DnsArray::editList("{ \"lab\"; NS3.example; }", rulesOf(true), edits, report);
    EXPECT_EQ(r.text, "{ \"lab\"; NS3.example; }");
    EXPECT_EQ(report.unmatched, (std::vector<std::string>{"lab", "ns3.example"}));
    EXPECT_EQ(report.nearest, (std::vector<std::string>{"\"lab\"", "NS3.example"}));
}

// Many lists in one run: by several paths and by pattern, each list edited
// on its own, once however many paths select it, all or nothing.
TEST(EditPaths, EditsEveryListSelectedOrNone) {
    const std::string conf =
        "zone \"a.example\" {\r\n\ttype secondary;\r\n\talso-notify { 192.0.2.1; };\r\n};\r\n"
        "zone \"B.example\" IN {\r\n\talso-notify {\r\n\t\t192.0.2.10;\r\n\t};\r\n};\r\n"
        "acl trusted { 192.0.2.1; };\r\n";
    // The addition is what B.example already holds, so with addIfAbsent that list is selected and
    // counted but left as it stands.
    DnsArray::Edits edits;
    edits.add = {"192.0.2.10"};
    edits.remove = {"192.0.2.1"};
    edits.addIfAbsent = true;
    std::vector<DnsArray::EditReport> reports;
    // The pattern selects both zones, since ** stands for one word in the first and for the name
    // and class in the second. The second path names a list the pattern has already taken. The
    // null pointer is the place for splices; without them the result comes as text.
    const DnsArray::EditResult r = DnsArray::editPaths(
        conf.data(), conf.size(), {"zone ** also-notify", "zone a.example also-notify", "acl trusted"}, edits,
        DnsArray::StatementRules(), nullptr, &reports);
    ASSERT_EQ(r.outcome, Outcome::edited) << r.message;
    EXPECT_EQ(r.text,
              "zone \"a.example\" {\r\n\ttype secondary;\r\n\talso-notify { 192.0.2.10; };\r\n};\r\n"
              "zone \"B.example\" IN {\r\n\talso-notify {\r\n\t\t192.0.2.10;\r\n\t};\r\n};\r\n"
              "acl trusted { 192.0.2.10; };\r\n");
    // Stops here on a wrong size, since the reports are indexed below. There is one report for
    // each path, in the order of the paths, even for a path that edits nothing.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].lists, 2u);  // the pattern's two; the second path's list is the first's
    EXPECT_EQ(reports[0].removed, 1u);
    // Of the two lists only a.example gains the value; the other had it.
    EXPECT_EQ(reports[0].added, 1u);
    // A list is counted under the first path that selects it, so this path has none left.
    EXPECT_EQ(reports[1].lists, 0u);
    EXPECT_EQ(reports[2].removed, 1u);
    // The same edit again changes nothing.
    const DnsArray::EditResult again =
        DnsArray::editPaths(r.text.data(), r.text.size(), {"zone ** also-notify", "acl trusted"}, edits,
                            DnsArray::StatementRules(), nullptr, nullptr);
    EXPECT_EQ(again.text, r.text);
    // One path that selects nothing refuses the whole run.
    for (const char* bad : {"zone c.example also-notify", "view * also-notify"}) {
        SCOPED_TRACE(bad);
        // "acl trusted" would succeed alone, so the empty text below shows that its edit is not
        // handed back when the other path fails. One of the bad paths is literal, the other a
        // pattern, and both are refused alike.
        const DnsArray::EditResult none =
            DnsArray::editPaths(conf.data(), conf.size(), {"acl trusted", bad}, edits,
                                DnsArray::StatementRules(), nullptr, nullptr);
        EXPECT_EQ(none.outcome, Outcome::noList) << none.message;
        EXPECT_TRUE(none.text.empty());
    }
}

// Each list read back where its splices fall: removals at either end and
// between kept values, a comment going with its value, a last value with no
// ';', a nested list edited inside the list that holds it; and each list's
// edit on its own, with nothing seen in the list before it.
TEST(EditPaths, EachListOnItsOwnWhereverItsValuesStand) {
    struct Row {
        const char* name;
        std::string text;
        const char* path;
        std::vector<std::string> remove;
        std::vector<std::string> add;
        bool unique;
        std::string edited;
        // Placed last with a default, so the rows that do not need it can leave it out.
        bool addIfAbsent = false;
    };
    // In the first row y and x stay in acl b although acl a holds them too: duplicates count
    // within a list. The path ** selects nested lists as well as the ones around them, so in the
    // nested row 9 is added three times: once in each inner list and once at the end of the outer
    // one. Removing 3 takes "3 port 53" with it. A last value without its ';' can be removed and
    // the addition still ends in one.
    const Row rows[] = {
        {"unique in each list alone",
         "acl a { x; y; };\nacl b { y; y; x; };",
         "acl *",
         {},
         {},
         true,
         "acl a { x; y; };\nacl b { y; x; };"},
        {"first, between and last, one without ';'",
         "acl big {\n\t1; # one\n\t2;\n\t/* three */ 3;\n\t4;\n\t5\n};",
         "acl big",
         {"1", "3", "5"},
         {"6"},
         false,
         "acl big {\n\t2;\n\t4;\n\t6;\n};"},
        {"every list, an address with port words",
         "acl big { 1; 2; 3 port 53; 4; 5; }; acl c { 1; };",
         "**",
         {"1", "3", "5"},
         {},
         false,
         "acl big { 2; 4; }; acl c { };"},
        {"a nested list and the list around it",
         "acl big { !{ 1; 2; }; 3; { 4; }; };",
         "**",
         {"1", "4"},
         {"9"},
         false,
         "acl big { !{ 2; 9; }; 3; { 9; }; 9; };"},
        {"every value of a list",
         "acl a {\r\n\t1;\r\n\t2;\r\n};\r\n",
         "acl a",
         {"1", "2"},
         {},
         false,
         "acl a {\r\n};\r\n"},
        // What the plan compares an addition by is made once, not once a list.
        {"if absent, by words, list after list",
         "zone a { allow-transfer { }; };\nzone b { allow-transfer { key k; }; };\n"
         "zone c { allow-transfer { }; };\nzone d { allow-transfer { }; };",
         "zone * allow-transfer",
         {},
         {"key \"k\"", "key \"j\""},
         false,
         "zone a { allow-transfer { key \"k\"; key \"j\"; }; };\nzone b { allow-transfer { key k; key \"j\"; "
         "}; };\n"
         "zone c { allow-transfer { key \"k\"; key \"j\"; }; };\nzone d { allow-transfer { key \"k\"; key "
         "\"j\"; }; };",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DnsArray::Edits edits;
        edits.remove = row.remove;
        edits.add = row.add;
        edits.unique = row.unique;
        edits.addIfAbsent = row.addIfAbsent;
        const DnsArray::EditResult r =
            DnsArray::editPaths(row.text.data(), row.text.size(), {row.path}, edits,
                                DnsArray::StatementRules(), nullptr, nullptr);
        ASSERT_EQ(r.outcome, Outcome::edited) << r.message;
        EXPECT_EQ(r.text, row.edited);
    }
}

}  // namespace

// A list missing from its block is created there, laid out as the block's
// statements are; a block missing or in doubt, or nothing to add, creates none.
TEST(EditOrCreate, CreatesTheListInItsBlockOrRefuses) {
    struct Row {
        const char* name;
        std::string text;
        std::string path;
        std::string edited;  // for Outcome::edited
        Outcome outcome = Outcome::edited;
        bool removeOnly = false;  // an edit that adds nothing
    };
    const std::string z = "zone \"b.example\" ";
    // The new list takes the indentation of the block's own statements: in the second row four
    // blanks as for type, not the eight of the value inside allow-query. An empty block has no
    // statement to copy, so the list goes one tab in. A block on one line stays on one line. A
    // missing block is not created, two blocks of the same words leave the choice open, and acl a
    // holds plain values, so a named list has no place in it.
    const std::vector<Row> rows = {
        {"tabs", z + "{\n\ttype primary;\n\tfile \"db.b\";\n};\n", "zone b.example also-notify",
         z + "{\n\ttype primary;\n\tfile \"db.b\";\n\talso-notify { 192.0.2.10; };\n};\n"},
        {"spaces, a nested list deeper",
         z + "{\n    type primary;\n    allow-query {\n        any;\n    };\n};\n",
         "zone b.example also-notify",
         z + "{\n    type primary;\n    allow-query {\n        any;\n    };\n    also-notify { 192.0.2.10; "
             "};\n};\n"},
        {"crlf", "options {\r\n  directory \"/var\";\r\n};\r\n", "options also-notify",
         "options {\r\n  directory \"/var\";\r\n  also-notify { 192.0.2.10; };\r\n};\r\n"},
        {"one-line block", "zone \"b\" { type primary; };\n", "zone b also-notify",
         "zone \"b\" { type primary; also-notify { 192.0.2.10; }; };\n"},
        {"one-line, no blanks", "zone \"b\" {type primary;};", "zone b also-notify",
         "zone \"b\" {type primary; also-notify { 192.0.2.10; };};"},
        {"empty block", "zone \"b\" {\n};\n", "zone b also-notify",
         "zone \"b\" {\n\talso-notify { 192.0.2.10; };\n};\n"},
        {"present: a plain edit", z + "{ also-notify { 192.0.2.1; }; };", "zone b.example also-notify",
         z + "{ also-notify { 192.0.2.1; 192.0.2.10; }; };"},
        {"block missing", z + "{ type primary; };", "zone c.example also-notify", "", Outcome::noList},
        {"two blocks", "zone \"b\" { };\nzone \"b\" { };\n", "zone b also-notify", "", Outcome::severalLists},
        {"a list of values", "acl a { 192.0.2.1; };", "acl a x", "", Outcome::notAList},
        {"nothing to add", z + "{ also-notify { 192.0.2.10; }; };\nzone \"c\" { };", "zone c also-notify", "",
         Outcome::noList, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DnsArray::Edits edits;
        edits.add.push_back("192.0.2.10");
        // Turns the edit into a removal. The row's zone c has no list, and with nothing to add
        // there is no reason to create one, so the outcome is that of a missing list.
        if (row.removeOnly) {
            edits.add.clear();
            edits.remove.push_back("192.0.2.10");
        }
        const DnsArray::EditResult r = DnsArray::editOrCreateAt(row.text, row.path, edits);
        EXPECT_EQ(r.outcome, row.outcome) << r.message;
        if (row.outcome == Outcome::edited) {
            EXPECT_EQ(r.text, row.edited);
            // The created list is found where it was created, and editAt
            // agrees on the text as it now stands.
            DnsArray list;
            EXPECT_EQ(list.readList(r.text, row.path).outcome, DnsArray::ListLookup::found);
            // An edit with nothing to add or remove still has to read the text and find the list
            // at the path, so its success shows that the new text is well formed for the plain
            // call too.
            EXPECT_EQ(DnsArray::editAt(r.text, row.path, DnsArray::Edits()).outcome, Outcome::edited);
        } else {
            EXPECT_FALSE(r.message.empty());
            EXPECT_TRUE(r.text.empty());
        }
    }
}

namespace {

// Zones of mixed case and class, in a view and not, with CRLF line ends and
// comments; some have also-notify, some not, one in a form the pattern misses.
const std::string kZones =
    "options {\r\n\tdirectory \"/var/cache/bind\";\r\n};\r\n"
    "zone \"A.example\" IN {\r\n\ttype secondary;\r\n\tprimaries { 192.0.2.1; };\r\n"
    "\talso-notify { 192.0.2.7; }; # old\r\n};\r\n"
    "zone \"b.example\" {\r\n\ttype primary;\r\n\tfile \"db.b\"; // no list yet\r\n};\r\n"
    "zone \"C.EXAMPLE\" in { type secondary; };\r\n"
    "view \"inside\" {\r\n\tzone \"d.example\" {\r\n\t\ttype primary;\r\n\t};\r\n"
    "\tzone \"e.example\" {\r\n\t\talso-notify {\r\n\t\t\t192.0.2.10;\r\n\t\t};\r\n\t};\r\n};\r\n"
    "zone \"f.example\" { also-notify port 5300 { 192.0.2.3; }; };\r\n";

// The edit shared by the tests below. With addIfAbsent a zone that already has the address is left
// alone, and a second run finds nothing to do.
DnsArray::Edits addingOnce() {
    DnsArray::Edits edits;
    edits.add.push_back("192.0.2.10");
    edits.addIfAbsent = true;
    return edits;
}

// The text after editOrCreateAt at each path in turn, or "" when one fails.
std::string oneAtATime(std::string text, const std::vector<std::string>& paths,
                       const DnsArray::Edits& edits) {
    // Each call gets the text the call before it made, so a list created earlier is part of the
    // input of the later ones.
    for (const std::string& path : paths) {
        const DnsArray::EditResult r = DnsArray::editOrCreateAt(text, path, edits);
        if (r.outcome != Outcome::edited) {
            return "";
        }
        text = r.text;
    }
    return text;
}

}  // namespace

// Every selected block gains the list it lacks, in one run: the same text as
// creating or editing each zone's list one call at a time.
TEST(EditOrCreate, PatternsAndSeveralPathsAsOneAtATime) {
    // The five zones that the pattern selects, with the class word as each one is written and the
    // view's words in front. f.example is not among them: its list is headed also-notify port
    // 5300, which these paths do not name.
    const std::vector<std::string> each = {
        "zone A.example IN also-notify", "zone b.example also-notify", "zone C.EXAMPLE in also-notify",
        "view inside zone d.example also-notify", "view inside zone e.example also-notify"};
    struct Row {
        const char* name;
        std::vector<std::string> paths;
    };
    // In the first row the leading ** matches nothing for the zones at the top and "view inside"
    // for the two in the view. The last row selects those two zones by both paths, and each must
    // still gain no more than one list.
    const Row rows[] = {
        {"a pattern over views and classes", {"** zone ** also-notify"}},
        {"several literal paths", each},
        {"a pattern and a path it also selects",
         {"view inside zone * also-notify", "** zone ** also-notify"}},
    };
    // Made by the call for single paths and not written out by hand, so this test checks that the
    // two agree; the layout itself is checked by the rows of the test before.
    const std::string expected = oneAtATime(kZones, each, addingOnce());
    ASSERT_FALSE(expected.empty());
    // The zone whose list the pattern misses keeps its one list.
    EXPECT_NE(expected.find("zone \"f.example\" { also-notify port 5300 { 192.0.2.3; }; };\r\n"),
              std::string::npos);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<DnsArray::EditReport> reports;
        std::vector<DnsArray::EditSplice> splices;
        const DnsArray::EditResult r =
            DnsArray::editOrCreatePaths(kZones.data(), kZones.size(), row.paths, addingOnce(),
                                        DnsArray::StatementRules(), &splices, &reports);
        ASSERT_EQ(r.outcome, Outcome::edited) << r.message;
        std::string made;
        std::size_t from = 0;
        // Puts the new text together by hand: the bytes up to each splice, its insert, then on
        // from behind the replaced part. This needs splices that ascend and do not overlap;
        // otherwise the result differs from the expected text.
        for (const DnsArray::EditSplice& s : splices) {
            made += kZones.substr(from, s.at - from) + s.insert;
            from = s.at + s.length;
        }
        EXPECT_EQ(made + kZones.substr(from), expected);
        ASSERT_EQ(reports.size(), row.paths.size());
        // Summed over all paths, because a list that two paths select is reported under one of
        // them. The total is thus the same for all three rows, however the work is shared out.
        std::size_t added = 0;
        for (const DnsArray::EditReport& report : reports) {
            added += report.added;
        }
        EXPECT_EQ(added, 4U);  // e.example had the value: four zones gain it
        // Run again: nothing more to create or add.
        const DnsArray::EditResult again =
            DnsArray::editOrCreatePaths(expected.data(), expected.size(), row.paths, addingOnce(),
                                        DnsArray::StatementRules(), nullptr, nullptr);
        // No splices are asked for here, so the text comes back whole. It has to equal the input,
        // which also shows that the lists created by the first run are found as existing ones.
        EXPECT_EQ(again.text, expected) << again.message;
    }
}

// A path that cannot create refuses the whole run, its outcome the first
// refusal's, and gives no text.
TEST(EditOrCreate, PatternsRefuseAllOrNothing) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> paths;
        Outcome outcome;
    };
    // The last word of a path is the keyword of the list to create, so a pattern there names
    // nothing that could be written, and a quoted word with a blank in it is no keyword. In the
    // row without ';' the new list would follow "type primary" and be read as part of that
    // statement, so reading the new text back refuses it. The first two rows pair a path that
    // would work with one that does not.
    const Row rows[] = {
        {"a pattern's last word names no list",
         kZones,
         {"zone b.example also-notify", "zone * *"},
         Outcome::badPath},
        {"a literal block missing",
         kZones,
         {"** zone ** also-notify", "zone g.example also-notify"},
         Outcome::noList},
        {"a literal block twice",
         "zone \"b\" { };\nzone \"b\" { };\n",
         {"zone b also-notify"},
         Outcome::severalLists},
        {"a pattern selecting no block", kZones, {"acl * also-notify"}, Outcome::noList},
        {"a block ending without ';'",
         "zone \"b\" {\n\ttype primary\n};\n",
         {"zone * also-notify"},
         Outcome::notReadBack},
        {"a keyword of two words", kZones, {"zone * \"also notify\""}, Outcome::badPath},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Called without splices, so a partial result would show up in r.text, which has to be
        // empty.
        const DnsArray::EditResult r =
            DnsArray::editOrCreatePaths(row.text.data(), row.text.size(), row.paths, addingOnce(),
                                        DnsArray::StatementRules(), nullptr, nullptr);
        EXPECT_EQ(r.outcome, row.outcome) << r.message;
        EXPECT_FALSE(r.message.empty());
        EXPECT_TRUE(r.text.empty());
    }
}
