// SPDX-License-Identifier: MIT
// The statement reader: the shapes of real statement files, the path syntax
// and its errors, the findings, and bad input, checked against the plain
// model of statements_model.h where it applies.
#include <DnsArray.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "statements_model.h"

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Lookup = DnsArray::ListLookup;
using Kind = DnsArray::Finding::Kind;
using Finding = DnsArray::Finding;

namespace {

// Copies the elements out as plain strings, so that the matchers and EXPECT_EQ can set an array
// beside a vector of expected values.
std::vector<std::string> values(const DnsArray& a) { return std::vector<std::string>(a.begin(), a.end()); }

// Flattens each listed list to one string, `LINE:COL: path`, so a row such as `1:9: acl x {1}`
// checks place, path and order together. The line and column are those of the first word of the
// list's own statement, not of the blocks around it.
std::vector<std::string> paths(const std::string& text) {
    std::vector<std::string> out;
    for (const DnsArray::StatementList& l : DnsArray::listPaths(text)) {
        out.push_back(std::to_string(l.line) + ":" + std::to_string(l.column) + ": " + l.path);
    }
    return out;
}

// The visits hand out what the selections hold, in the same order: every
// list's path, place and values, every block, the findings and includes.
void visitsAsSelected(const std::string& text, const char* pattern) {
    // A null pattern stands for every list, so the trace needs words of its own for it.
    SCOPED_TRACE(pattern != nullptr ? pattern : "(every list)");
    // strlen must not be given a null pointer, so the null pattern gets length 0 here. The calls
    // below take pointer and length together and are given the same pair throughout.
    const std::size_t patternLength = pattern != nullptr ? std::strlen(pattern) : 0;
    const DnsArray::StatementRules rules;
    // This read is the reference: what the visit hands out is compared with it, item by item.
    const DnsArray::Selection read =
        DnsArray::readLists(text.data(), text.size(), pattern, patternLength, rules);
    std::vector<DnsArray::ListValues> visited;
    // The comparison runs after the visit has returned, so the view is copied while the callback
    // has it: the places by their range, each value through `str()` into a string of its own.
    // Nothing compared later depends on how long the view's pointers last.
    auto keep = [&visited](const DnsArray::ListView& l) {
        DnsArray::ListValues copy{l.block, {}, std::vector<DnsArray::Place>(l.places, l.places + l.size)};
        for (std::size_t i = 0; i != l.size; ++i) {
            copy.values.push_back(l.values[i].str());
        }
        visited.push_back(copy);
        // True asks for the next list; false would end the visit and leave `visited` short of what
        // was read.
        return true;
    };
    using Keep = decltype(keep);
    // A lambda with captures does not convert to a function pointer, so this static function
    // stands in as the callback and gets the lambda back from the context pointer. The cast must
    // name the very type whose address is passed, which is what the alias of the closure type is
    // for.
    struct Call {
        static bool on(void* context, const DnsArray::ListView& l) {
            return (*static_cast<Keep*>(context))(l);
        }
    };
    // The last argument asks for numbered paths, so that duplicates read `acl x #1` and `acl x #2`
    // as they do in the selection. With false the paths would come without `#N` and the comparison
    // of paths below would fail on texts with duplicates.
    const DnsArray::Selection v =
        DnsArray::visitLists(text.data(), text.size(), pattern, patternLength, &Call::on, &keep, rules, true);
    EXPECT_EQ(v.outcome, read.outcome);
    EXPECT_EQ(v.message, read.message);
    // The lists went to the callback alone, so the returned selection carries just the outcome,
    // message, findings and includes.
    EXPECT_TRUE(v.lists.empty());
    // The loop below indexes both vectors by one counter, so unequal sizes have to end the check
    // here. A failed ASSERT returns from this helper only; the calling test goes on with its next
    // text or pattern.
    ASSERT_EQ(visited.size(), read.lists.size());
    for (std::size_t i = 0; i < visited.size(); ++i) {
        const DnsArray::ListValues& a = visited[i];
        const DnsArray::ListValues& b = read.lists[i];
        SCOPED_TRACE(b.block.list.path);
        EXPECT_EQ(a.block.list.path, b.block.list.path);
        EXPECT_EQ(a.block.list.offset, b.block.list.offset);
        EXPECT_EQ(a.block.list.line, b.block.list.line);
        EXPECT_EQ(a.block.list.column, b.block.list.column);
        EXPECT_EQ(a.block.list.open, b.block.list.open);
        EXPECT_EQ(a.block.list.close, b.block.list.close);
        EXPECT_EQ(a.block.elements, b.block.elements);
        EXPECT_EQ(a.values, b.values);
        // The same guard one level down: the places are compared pairwise, so their counts must
        // agree first.
        ASSERT_EQ(a.places.size(), b.places.size());
        for (std::size_t k = 0; k < a.places.size(); ++k) {
            EXPECT_EQ(a.places[k].begin, b.places[k].begin);
            EXPECT_EQ(a.places[k].semicolon, b.places[k].semicolon);
        }
    }
    // Findings and includes are compared in order as well, so a visit that reports the same
    // mistakes in another order fails.
    ASSERT_EQ(v.findings.size(), read.findings.size());
    for (std::size_t i = 0; i < v.findings.size(); ++i) {
        EXPECT_EQ(v.findings[i].kind, read.findings[i].kind);
        EXPECT_EQ(v.findings[i].offset, read.findings[i].offset);
        EXPECT_EQ(v.findings[i].line, read.findings[i].line);
    }
    ASSERT_EQ(v.includes.size(), read.includes.size());
    for (std::size_t i = 0; i < v.includes.size(); ++i) {
        EXPECT_EQ(v.includes[i].file, read.includes[i].file);
        EXPECT_EQ(v.includes[i].within, read.includes[i].within);
        EXPECT_EQ(v.includes[i].line, read.includes[i].line);
    }
    // Both kinds of selection are walked: false gives lists only, true adds blocks of statements,
    // where the `statements` flag and the count of elements also have something to tell apart.
    for (const bool statements : {false, true}) {
        const DnsArray::Selection selected =
            DnsArray::selectBlocks(text.data(), text.size(), pattern, patternLength, statements, rules);
        std::vector<DnsArray::StatementBlock> blocks;
        auto take = [&blocks](const DnsArray::StatementBlock& b) {
            blocks.push_back(b);
            return true;
        };
        using Take = decltype(take);
        // The same bridge from function pointer to lambda as above, with a type of its own because
        // the context is now a different closure and the callback takes a block instead of a list.
        struct Each {
            static bool on(void* context, const DnsArray::StatementBlock& b) {
                return (*static_cast<Take*>(context))(b);
            }
        };
        const DnsArray::Selection listed = DnsArray::visitBlocks(
            text.data(), text.size(), pattern, patternLength, statements, &Each::on, &take, rules);
        EXPECT_EQ(listed.outcome, selected.outcome);
        EXPECT_EQ(listed.findings.size(), selected.findings.size());
        EXPECT_EQ(listed.includes.size(), selected.includes.size());
        // The streamed flag prints as 0 or 1 and tells which of the two rounds failed, as no trace
        // is set for it.
        ASSERT_EQ(blocks.size(), selected.blocks.size()) << statements;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].list.path, selected.blocks[i].list.path);
            EXPECT_EQ(blocks[i].list.line, selected.blocks[i].list.line);
            EXPECT_EQ(blocks[i].list.column, selected.blocks[i].list.column);
            EXPECT_EQ(blocks[i].list.open, selected.blocks[i].list.open);
            EXPECT_EQ(blocks[i].statements, selected.blocks[i].statements);
            EXPECT_EQ(blocks[i].elements, selected.blocks[i].elements);
        }
    }
}

// Every list the model sees: listed in the same order, at the same places,
// its path read back to the same words, and read by that path to the same
// values and places.
void agreesWithModel(const std::string& text) {
    // The model's walk records a list before it goes down into its nested lists, so an outer list
    // stands before the ones inside it. The reader must list them in that order too, since both
    // results are matched by index.
    const std::vector<statements_model::List> model = statements_model::lists(text);
    const std::vector<DnsArray::StatementList> listed = DnsArray::listPaths(text);
    // Ends the check before `listed[i]` could run past the end when the reader found fewer lists
    // than the model.
    ASSERT_EQ(listed.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
        SCOPED_TRACE(listed[i].path);
        std::size_t index = 0;
        // The model's paths hold unquoted words and no number, so the listed path is read back to
        // that form first: `acl "a b"` gives `acl` and `a b`, and `zone a.EXAMPLE also-notify #2`
        // gives its three words with 2 in `index`. The index itself is not compared; the read by
        // path below shows whether it picks the right list.
        EXPECT_EQ(statements_model::pathWords(listed[i].path, index), model[i].path);
        EXPECT_EQ(listed[i].offset, model[i].first);
        EXPECT_EQ(listed[i].open, model[i].open);
        // For a list whose brace is not closed the model holds npos, the largest size_t, and the
        // reader has to report that same value.
        EXPECT_EQ(listed[i].close, model[i].close);
        // A read appends to what the array holds, so each list gets an empty one; otherwise the
        // values of earlier lists would stand in front.
        DnsArray a;
        const Lookup at = a.readList(text, listed[i].path);
        // `found` means that the path selects exactly one list, so this also checks that
        // duplicates were listed with a number that tells them apart.
        ASSERT_EQ(at.outcome, Lookup::found) << at.message;
        EXPECT_EQ(at.list.open, model[i].open);
        EXPECT_EQ(at.list.close, model[i].close);
        // Values keep the spelling of the text, quotes included, with the words of an element
        // joined by one space; a nested list such as `{b;c;}` comes as `{ b; c; }`.
        EXPECT_THAT(values(a), ElementsAreArray(model[i].values));
        ASSERT_EQ(at.places.size(), model[i].values.size());
        for (std::size_t v = 0; v < at.places.size(); ++v) {
            EXPECT_EQ(at.places[v].begin, model[i].begins[v]);
            // An end is one past the element's last byte. For a nested list that is the byte after
            // its `}`, or the end of the text when the brace is not closed.
            EXPECT_EQ(at.places[v].end, model[i].ends[v]);
            // An element with no `;` of its own, like `y` in `acl a { x; y };`, has npos here in
            // the model, and the reader must give the same.
            EXPECT_EQ(at.places[v].semicolon, model[i].semicolons[v]);
        }
    }
}

// One row per shape of the files administrators keep, from a small fixture each.
struct Shape {
    // Shown in the trace when a row fails, so it says what is special about the row.
    const char* name;
    std::string text;
    // The one list whose values the row spells out. It may be written otherwise than the file has
    // it, without quotes, in another case or without the class word, which is how the rules of
    // matching are tested. The other lists of the text are left to the model.
    const char* path;
    // The elements as the array gives them: quotes stay, as in `key "xfr-key"`, and nested lists
    // come in their one spelling.
    std::vector<std::string> values;
};

// Shared by the test of reads and the test of visits. Each row's list must have its closing brace
// and a `;` after each element, because the read test indexes the text at those offsets. In the
// row with the byte-order mark the literal is split after `\xBF`: joined, the escape would go on
// into the `ac` of `acl`, which are hex digits too.
const Shape kShapes[] = {
    {"an ACL with comments of all three kinds",
     "acl \"trusted\" {\n  192.0.2.0/24; // office\n  localhost; # this host\n  /* lab */ "
     "198.51.100.0/24;\n};\n",
     "acl trusted",
     {"192.0.2.0/24", "localhost", "198.51.100.0/24"}},
    {"an options file with lists side by side",
     "options {\n  directory \"/var/cache/named\";\n  allow-query { trusted; localhost; };\n"
     "  forwarders { 192.0.2.53; 198.51.100.53; };\n  allow-transfer { key \"xfr-key\"; 192.0.2.2; };\n};\n",
     "options forwarders",
     {"192.0.2.53", "198.51.100.53"}},
    {"elements of several words, quotes kept",
     "zone \"example.com\" {\n  type primary;\n  allow-transfer { key \"xfr-key\"; 192.0.2.2; !192.0.2.66; "
     "};\n"
     "  also-notify { 192.0.2.53 port 53; };\n};\n",
     "zone \"example.com\" allow-transfer",
     {"key \"xfr-key\"", "192.0.2.2", "!192.0.2.66"}},
    {"a list nested in options",
     "options {\n  forwarders {\n    192.0.2.53 port 5353;\n  };\n};\n",
     "options forwarders",
     {"192.0.2.53 port 5353"}},
    {"a dotted zone name, bare in the path",
     "zone \"example.com\" { allow-update { none; }; };\nzone \"example.com.\" { allow-update { any; }; };\n",
     "zone example.com allow-update",
     {"none"}},
    {"a classless reverse zone",
     "zone \"0/26.2.0.192.in-addr.arpa\" IN {\n  allow-update { 192.0.2.1; };\n};\n",
     "zone 0/26.2.0.192.in-addr.arpa IN allow-update",
     {"192.0.2.1"}},
    {"CRLF line ends",
     "acl a {\r\n  192.0.2.1;\r\n  192.0.2.2; // two\r\n};\r\n",
     "acl a",
     {"192.0.2.1", "192.0.2.2"}},
    {"tabs",
     "options\t{\n\tallow-query\t{\ttrusted;\tany; };\n};\n",
     "options allow-query",
     {"trusted", "any"}},
    {"a byte-order mark",
     "\xEF\xBB\xBF"
     "acl a { 192.0.2.1; };\n",
     "acl a",
     {"192.0.2.1"}},
    {"no final newline", "acl a { 192.0.2.1; }; # end", "acl a", {"192.0.2.1"}},
    {"an escaped quote in a name",
     "zone \"we\\\"ird\" { also-notify { 192.0.2.9; }; };",
     "zone \"we\\\"ird\" also-notify",
     {"192.0.2.9"}},
    {"a comment between an element's words",
     "masters { 192.0.2.1 /* primary */ key k; };",
     "masters",
     {"192.0.2.1 key k"}},
    {"a nested list, one element in its own spelling",
     "allow-query { a; {b;c;}; d; };",
     "allow-query",
     {"a", "{ b; c; }", "d"}},
    {"a negated nested list: what the list excludes stays marked as excluded",
     "acl \"x\" {\n  !{ 10.1.5.10; 10.1.5.11; };\n  10.0.0.0/8;\n};\n",
     "acl x",
     {"!{ 10.1.5.10; 10.1.5.11; }", "10.0.0.0/8"}},
    {"a nested list's own path", "acl a { x; ! { y; { z; }; }; };", "acl a {1}", {"y", "{ z; }"}},
    {"nested twice", "acl a { x; ! { y; { z; }; }; };", "acl a {1} {1}", {"z"}},
    {"an include is no address",
     "acl a {\n  include \"more.acl\";\n  192.0.2.1;\n};",
     "acl a",
     {"192.0.2.1"}},
    {"a banner comment closes", "/*****/\nacl a { 192.0.2.1; /**/ };\n/*** end ***/", "acl a", {"192.0.2.1"}},
    {"a zone name in any case",
     "zone \"EXAMPLE.Info\" { also-notify { 192.0.2.9; }; };",
     "zone example.info also-notify",
     {"192.0.2.9"}},
    {"the class word left out",
     "zone \"example.com\" IN { allow-transfer { none; }; };",
     "zone example.com allow-transfer",
     {"none"}},
    {"words after a block go on with its statement",
     "controls {\n  inet 127.0.0.1 allow { localhost; } keys { \"k\"; };\n};\n",
     "controls inet 127.0.0.1 allow keys",
     {"\"k\""}},
    {"a statement's words and blocks over several lines",
     "controls {\n  inet 127.0.0.1 port 953\n      allow { 127.0.0.1; }\n      keys { rndc; };\n};\n",
     "controls inet 127.0.0.1 port 953 allow",
     {"127.0.0.1"}},
    {"braces and semicolons inside quotes and comments",
     "acl \"a;b{\" { \"x}y;\"; # }\n /* { ; */ z; };",
     "acl \"a;b{\"",
     {"\"x}y;\"", "z"}},
};

TEST(Statements, ReadsEachShape) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        DnsArray a;
        const Lookup at = a.readList(shape.text, shape.path);
        ASSERT_EQ(at.outcome, Lookup::found) << at.message;
        EXPECT_THAT(values(a), ElementsAreArray(shape.values));
        // Offsets count from the first byte of the text, a byte-order mark included: in that row
        // `acl a {` starts at 3 and its brace is at 9.
        EXPECT_EQ(shape.text[at.list.open], '{');
        EXPECT_EQ(shape.text[at.list.close], '}');
        for (std::size_t v = 0; v < at.places.size(); ++v) {
            EXPECT_EQ(shape.text[at.places[v].semicolon], ';');
        }
        // The row names one list; this checks each list of the same text, with its exact places.
        agreesWithModel(shape.text);
    }
}

TEST(Statements, GivesTheExactPlaces) {
    // Offsets are bytes from 0, and `\r`, `\n` and `\t` count one each: the brace at 6, three
    // bytes of white space, then the address from 10 to 19. The second element ends at 28 but its
    // `;` is at 29, so the blank between them shows that `end` and `semicolon` are found
    // separately.
    const std::string text = "acl a {\r\n\t192.0.2.1; key \"k\" ;\r\n}; ";
    DnsArray a;
    const Lookup at = a.readList(text, "acl a");
    ASSERT_EQ(at.outcome, Lookup::found);
    // The offset is that of the statement's first word, `acl`, while `open` is the brace six bytes
    // further on.
    EXPECT_EQ(at.list.offset, 0U);
    EXPECT_EQ(at.list.open, 6U);
    EXPECT_EQ(at.list.close, 32U);
    EXPECT_EQ(at.list.path, "acl a");
    ASSERT_EQ(at.places.size(), 2U);
    EXPECT_EQ(at.places[0].begin, 10U);
    EXPECT_EQ(at.places[0].end, 19U);
    EXPECT_EQ(at.places[0].semicolon, 19U);
    EXPECT_EQ(at.places[1].begin, 21U);
    EXPECT_EQ(at.places[1].end, 28U);
    EXPECT_EQ(at.places[1].semicolon, 29U);
    EXPECT_TRUE(at.findings.empty());
}

// The rows show what counts as a list and how its path is written. Blocks of `options`, `key` or
// `channel` hold statements, so they are not listed though their entries look like elements. A
// word is quoted when, bare, it would be read as path syntax or fall apart: `"{1}"`, `"*"`,
// `"#x"`, `"a b"` and the empty word.
TEST(Statements, ListsEveryPathOnce) {
    struct Case {
        std::string text;
        std::vector<std::string> listed;
    };
    // Numbers appear only where two lists share a path. `acl "x"` and `acl x` are the same words,
    // and zone names match in any case, so both pairs get `#1` and `#2`. In `a { b { c; }; };`
    // followed by `a b { c { d; }; };` the second `a b` is no list, as it holds a named block, so
    // the first stays without a number.
    const Case cases[] = {
        {"", {}},
        {"options { directory \"/var\"; recursion no; };", {}},
        {"key \"k\" { algorithm hmac-sha256; secret \"c2VjcmV0\"; };", {}},
        {"acl x { !{ a; b; }; c; { d; }; };", {"1:1: acl x", "1:9: acl x {1}", "1:24: acl x {2}"}},
        {"acl x { a; };\nacl \"{1}\" { b; };\nacl \"*\" { c; };",
         {"1:1: acl x", "2:1: acl \"{1}\"", "3:1: acl \"*\""}},
        {"zone \"A.example\" { also-notify { x; }; };\nzone \"a.EXAMPLE\" { also-notify { y; }; };",
         {"1:20: zone A.example also-notify #1", "2:20: zone a.EXAMPLE also-notify #2"}},
        {"options {\n  allow-query { any; };\n  forwarders { 192.0.2.53; };\n};\n",
         {"2:3: options allow-query", "3:3: options forwarders"}},
        {"view \"inside\" {\n zone \"example.com\" IN {\n  allow-transfer { none; };\n };\n};",
         {"3:3: view inside zone example.com IN allow-transfer"}},
        {"acl \"a b\" { x; };\nacl \"\" { y; };\nacl \"q\\\"\\\\\" { z; };\nacl \"#x\" { w; };\nacl \"a//b\" "
         "{ v; };",
         {"1:1: acl \"a b\"", "2:1: acl \"\"", "3:1: acl \"q\\\"\\\\\"", "4:1: acl \"#x\"",
          "5:1: acl \"a//b\""}},
        {"zone \"0/26.2.0.192.in-addr.arpa\" { allow-update { none; }; };",
         {"1:36: zone 0/26.2.0.192.in-addr.arpa allow-update"}},
        {"options { allow-query { a; }; };\noptions { allow-query { b; }; };\nacl \"x\" { c; };\nacl x { d; "
         "};",
         {"1:11: options allow-query #1", "2:11: options allow-query #2", "3:1: acl x #1", "4:1: acl x #2"}},
        {"a { b { c; }; };\na b { c { d; }; };", {"1:5: a b", "2:7: a b c"}},
        {"logging { channel main { file \"x\"; }; category default { main; }; };",
         {"1:39: logging category default"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(paths(c.text), ElementsAreArray(c.listed));
        agreesWithModel(c.text);
    }
}

TEST(Statements, PathSyntaxAndErrors) {
    const std::string text =
        "options {\n  directory \"/var\";\n  allow-query { any; };\n  forwarders { 192.0.2.53; };\n};\n"
        "zone \"example.com\" IN { allow-transfer { none; }; };\n"
        "acl trusted { 192.0.2.0/24; };\nacl trusted { 198.51.100.0/24; };\n";
    struct Case {
        const char* path;
        Lookup::Outcome outcome;
        std::vector<std::string> values;
        // A fragment that the message must contain, not the whole message. The empty fragment of
        // the found rows fits any text, so the emptiness of their message is checked separately.
        const char* message;
    };
    // Matching is strict in one place and loose in another: `ZONE` does not match `zone`, while
    // `EXAMPLE.COM` matches the zone's name and `IN` may be left out. Failed paths are told apart
    // by outcome: a path that cannot be parsed, words that select nothing, words that select
    // several lists, and words that name something other than a list.
    const Case cases[] = {
        {"options allow-query", Lookup::found, {"any"}, ""},
        {"  options\t\"allow-query\"  ", Lookup::found, {"any"}, ""},
        {"\"zone\" \"example.com\" IN allow-transfer", Lookup::found, {"none"}, ""},
        {"acl trusted #2", Lookup::found, {"198.51.100.0/24"}, ""},
        {"acl trusted",
         Lookup::severalLists,
         {},
         "`acl trusted` selects 2 lists: `acl trusted #1` (7:1), `acl trusted #2` (8:1)"},
        {"acl trusted #3",
         Lookup::noList,
         {},
         "no list at `acl trusted #3`: its words select 2 lists: `acl trusted #1` (7:1), `acl trusted #2` "
         "(8:1)"},
        {"options allow-qery",
         Lookup::noList,
         {},
         "no list at `options allow-qery`; lists of `options`: `options allow-query` (3:3), "
         "`options forwarders` (4:3)"},
        {"allow-transfer",
         Lookup::noList,
         {},
         "no list at `allow-transfer`; lists ending in `allow-transfer`: "
         "`zone example.com IN allow-transfer` (6:25)"},
        {"zone example.com allow-transfer", Lookup::found, {"none"}, ""},
        {"zone EXAMPLE.COM allow-transfer", Lookup::found, {"none"}, ""},
        {"ZONE example.com IN allow-transfer",
         Lookup::noList,
         {},
         "lists ending in `allow-transfer`: `zone example.com IN allow-transfer` (6:25)"},
        {"zone example.com IN allow-transfr",
         Lookup::noList,
         {},
         "lists of `zone example.com IN`: `zone example.com IN allow-transfer` (6:25)"},
        {"acl trusted {1}", Lookup::noList, {}, "no list at `acl trusted {1}`"},
        {"acl {x}", Lookup::badPath, {}, "`{x}` is no nested list"},
        {"** allow-query", Lookup::found, {"any"}, ""},
        {"acl *",
         Lookup::severalLists,
         {},
         "`acl *` selects 2 lists: `acl trusted #1` (7:1), `acl trusted #2` (8:1)"},
        {"acl * #1", Lookup::badPath, {}, "a pattern selects every list it matches: it takes no #N"},
        {"zone example.com IN",
         Lookup::notAList,
         {},
         "is a block of statements, not a list; its lists: `zone"},
        {"zone nothing", Lookup::noList, {}, "lists under `zone`: `zone example.com IN allow-transfer`"},
        {"nothing here", Lookup::noList, {}, "the lists: `options allow-query` (3:3),"},
        {"options",
         Lookup::notAList,
         {},
         "`options` at 1:1 is a block of statements, not a list; its lists: `options allow-query` (3:3), "
         "`options forwarders` (4:3)"},
        {"options directory",
         Lookup::notAList,
         {},
         "`options directory` at 2:3 is a statement with no block"},
        {"options directory \"/var\"", Lookup::notAList, {}, "at 2:3 is a statement with no block"},
        {"", Lookup::badPath, {}, "bad path ``: a path names at least one word"},
        {"acl \"trusted", Lookup::badPath, {}, "a quote never closed"},
        {"acl #1 trusted", Lookup::badPath, {}, "#N must be the last word"},
        {"acl trusted #0", Lookup::badPath, {}, "`#0` is no index"},
        {"acl trusted #x", Lookup::badPath, {}, "`#x` is no index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DnsArray a;
        // An element put in beforehand shows two things at once: a read that succeeds appends
        // after it, and one that fails leaves it standing alone.
        a.add("before");
        const Lookup at = a.readList(text, c.path);
        EXPECT_EQ(at.outcome, c.outcome) << at.message;
        std::vector<std::string> expected = {"before"};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_THAT(values(a), ElementsAreArray(expected)) << "nothing appended unless found";
        EXPECT_THAT(at.message, HasSubstr(c.message));
        // Message and outcome go together: a found list has no message, and each other outcome
        // must explain itself.
        EXPECT_EQ(at.message.empty(), c.outcome == Lookup::found);
        // The text has no mistakes, so a wrong path must not turn up as a finding; path errors
        // live in the outcome and message alone.
        EXPECT_TRUE(at.findings.empty());
    }
    // The candidates are those the message names, each a path that selects it.
    DnsArray a;
    const Lookup several = a.readList(text, "acl trusted");
    ASSERT_EQ(several.candidates.size(), 2U);
    for (const DnsArray::StatementList& candidate : several.candidates) {
        // The opening brace tells lists apart, as no two share an offset, so comparing it is
        // enough to show that `acl trusted #1` or `#2` leads back to its own candidate.
        EXPECT_EQ(DnsArray().readList(text, candidate.path).list.open, candidate.open);
    }
}

// A finding cut down to kind and place, so that expected findings can be written as short rows.
struct Located {
    Kind kind;
    std::size_t line;
    std::size_t column;
    // The element matchers compare with this operator, so a field left out of it would go
    // unchecked.
    bool operator==(const Located& o) const { return kind == o.kind && line == o.line && column == o.column; }
};

// GoogleTest finds this by argument-dependent lookup when it prints a mismatch, so it has to stay
// in the namespace of `Located`; without it a failure would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Located& l) {
    return out << Finding::describe(l.kind) << " at " << l.line << ":" << l.column;
}

std::vector<Located> located(const std::vector<Finding>& findings) {
    std::vector<Located> out;
    for (const Finding& f : findings) {
        out.push_back({f.kind, f.line, f.column});
    }
    return out;
}

// A missing `;` is reported where it would go, one past what it should follow: `acl a { x; }` is
// 12 columns long, so 1:13. A brace without its partner is reported at the brace itself. Each text
// contains `acl a`, because the same row is also read by that path.
TEST(Statements, FindingsOfTheWholeFile) {
    struct Case {
        std::string text;
        std::vector<Located> found;
    };
    const Case cases[] = {
        {"acl a { x; };", {}},
        {"acl a { x; }\nacl b { y; };", {{Finding::missingSemicolon, 1, 13}}},
        {"acl a { x; y };", {{Finding::missingSemicolon, 1, 13}}},
        {"acl a { x; };\n};", {{Finding::unbalancedBrace, 2, 1}}},
        {"acl a { x;\n", {{Finding::unbalancedBrace, 1, 7}}},
        {"acl a { x; \"open\n};",
         {{Finding::unbalancedBrace, 1, 7}, {Finding::openQuote, 1, 12}, {Finding::missingSemicolon, 2, 3}}},
        {"acl a { x; };\n/* open", {{Finding::openComment, 2, 1}}},
        {"acl a { x; ; };;", {{Finding::emptyValue, 1, 12}, {Finding::emptyValue, 1, 16}}},
        {"acl a { x; };\n{ y; };", {{Finding::nestedList, 2, 1}}},
        {"acl a { x; };\noptions { { y; }; };", {{Finding::nestedList, 2, 11}}},
        {std::string("acl a { x\0y; };", 15), {{Finding::nulByte, 1, 10}}},
        {"acl a { x; } acl b { y; };", {{Finding::missingSemicolon, 1, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Finding> found;
        DnsArray::listPaths(c.text, &found);
        EXPECT_THAT(located(found), ElementsAreArray(c.found));
        // Reading a list gives the same findings, whatever the path.
        EXPECT_THAT(located(DnsArray().readList(c.text, "acl a").findings), ElementsAreArray(c.found));
        agreesWithModel(c.text);
    }
    // A finding about an element of the list read names it.
    const Lookup at = DnsArray().readList(std::string("acl a { x; y\0z };", 17), "acl a");
    // Both findings are about the second element, `y` NUL `z`: the NUL inside it and the `;`
    // missing after it. Their `value` is its index in the list, counted from 0.
    ASSERT_EQ(at.findings.size(), 2U);
    EXPECT_EQ(at.findings[0].value, 1U);
    EXPECT_EQ(at.findings[1].value, 1U);
    EXPECT_EQ(at.findings[1].kind, Finding::missingSemicolon);
}

TEST(Statements, BadInputEndsInAFindingNeverACrash) {
    // 1M nested blocks, anonymous and named: no recursion, so no stack to exhaust.
    const std::size_t deep = 1000000;
    std::string anonymous = "acl a { x; };\n" + std::string(deep, '{') + std::string(deep, '}');
    std::vector<Finding> found;
    EXPECT_EQ(DnsArray::listPaths(anonymous, &found).size(), 1U);
    EXPECT_THAT(located(found), ElementsAreArray({Located{Finding::nestedList, 2, 1},
                                                  Located{Finding::missingSemicolon, 2, 2000001}}));
    std::string named;
    for (std::size_t i = 0; i < deep; ++i) {
        named += "a{";
    }
    named += "x;";
    DnsArray a;
    Lookup at = a.readList(named, "a");
    // Only the innermost of these blocks is a list; the outermost `a` holds another named block,
    // so its path leads to a block of statements.
    EXPECT_EQ(at.outcome, Lookup::notAList);
    EXPECT_EQ(at.findings.back().kind, Finding::unbalancedBrace);
    const std::vector<DnsArray::StatementList> innermost = DnsArray::listPaths(named);
    ASSERT_EQ(innermost.size(), 1U);
    // The path is the letter `a` a million times with a blank between each two: 1000000 + 999999
    // bytes.
    EXPECT_EQ(innermost[0].path.size(), 2 * deep - 1);
    // No brace of this text is closed, so there is no offset to give for the end of the list.
    EXPECT_EQ(innermost[0].close, Finding::noValue);
    // Under a depth limit the read stops at the first block too deep.
    DnsArray::StatementRules rules;
    rules.maxDepth = 64;
    at = a.readList(named, "a", rules);
    EXPECT_EQ(at.outcome, Lookup::stopped);
    EXPECT_EQ(at.findings.back().kind, Finding::tooDeep);
    // Each `a{` takes two columns, so the nth brace is at column 2n. With 64 levels allowed, the
    // 65th brace is the first too deep, at column 130.
    EXPECT_EQ(at.findings.back().column, 2 * 64 + 2);
    EXPECT_THAT(at.message, HasSubstr("the read stopped at 1:130"));

    // A word of 100 MB, in the list read and in a statement's name (the text
    // made in place, so that the test holds it and the value alone).
    const std::size_t huge = std::size_t{100} << 20;
    std::string big = "acl a { ";
    big.append(huge, 'w');
    big += "; small; };\nacl \"";
    big.append(huge, 'n');
    big += "\" { x; };\n";
    at = a.readList(big, "acl a");
    ASSERT_EQ(at.outcome, Lookup::found);
    // Two elements in all: the reads of the deep text before this ended as `notAList` and
    // `stopped`, and neither appended anything to `a`.
    EXPECT_EQ(a.size(), 2U);
    EXPECT_EQ(a.front().size(), huge);
    a.clear();
    // Fresh rules, so that the depth limit set above does not carry over and each limit is tested
    // alone.
    rules = DnsArray::StatementRules();
    rules.maxValueBytes = std::size_t{1} << 20;
    found.clear();
    // The limit is passed inside the first list, before that list is complete, so nothing is
    // listed.
    EXPECT_EQ(DnsArray::listPaths(big, &found, rules).size(), 0U);
    EXPECT_EQ(found.back().kind, Finding::valueTooLong);
    // The long word starts at offset 8, right after `acl a { `, so this is the first byte beyond
    // the limit: the read stops there and does not first look for the end of the word.
    EXPECT_EQ(found.back().offset, 8U + rules.maxValueBytes);
    rules = DnsArray::StatementRules();
    rules.maxValueBytes = 1000;
    DnsArray limited;
    at = limited.readList(big, "acl a", rules);
    EXPECT_EQ(at.outcome, Lookup::stopped);
    // A stopped read appends nothing, not even the part of the value that was within the limit.
    EXPECT_TRUE(limited.empty());
    EXPECT_EQ(at.findings.back().kind, Finding::valueTooLong);
    EXPECT_EQ(at.findings.back().offset, 8U + 1000);

    // The values of the list read and the lists listed are bounded too.
    rules = DnsArray::StatementRules();
    rules.maxValues = 2;
    at = limited.readList("acl a { 1; 2; 3; };", "acl a", rules);
    EXPECT_EQ(at.outcome, Lookup::stopped);
    EXPECT_EQ(at.findings.back().kind, Finding::tooManyValues);
    // The elements start at columns 9, 12 and 15; the third is the first over the limit of two.
    EXPECT_EQ(at.findings.back().column, 15U);
    found.clear();
    // When listing, the same limit counts lists instead of elements. The two listed before the
    // stop are kept, unlike the values of a stopped read.
    EXPECT_EQ(DnsArray::listPaths("a { 1; }; b { 2; }; c { 3; };", &found, rules).size(), 2U);
    EXPECT_EQ(found.back().kind, Finding::tooManyValues);

    // So are the findings: a text of nothing but mistakes costs no more than the limit.
    rules = DnsArray::StatementRules();
    rules.maxFindings = 3;
    at = limited.readList(std::string(1000000, ';') + "acl a { 1; };", "acl a", rules);
    EXPECT_EQ(at.outcome, Lookup::stopped);
    // Three findings are within the limit, and one more says that the limit was passed. Each `;`
    // at the start of the text is a mistake of its own, so that last finding stands at the fourth,
    // column 4.
    ASSERT_EQ(at.findings.size(), 4U);
    EXPECT_EQ(at.findings.back().kind, Finding::tooManyFindings);
    EXPECT_EQ(at.findings.back().column, 4U);

    // A NUL byte is a word byte; the text is read to its end.
    const std::string nul("acl a { x\0y; z; };", 18);
    at = limited.readList(nul, "acl a");
    ASSERT_EQ(at.outcome, Lookup::found);
    // `front()` is the value of this read only because the stopped reads before it left `limited`
    // empty.
    EXPECT_EQ(limited.front(), std::string("x\0y", 3));
}

// The kinds are bits, so a new one must not overlap the mask `allKinds`; code that tests a finding
// against that mask would otherwise take a statement's finding for one of its own.
TEST(Statements, TheStatementKindsAreDescribed) {
    for (const Kind kind : {Finding::openQuote, Finding::nestedList, Finding::tooDeep}) {
        EXPECT_STRNE(Finding::describe(kind), "unknown finding");
        EXPECT_EQ(kind & Finding::allKinds, 0U) << "allKinds keeps its meaning";
    }
}

}  // namespace

namespace {

// The whole-file check: the valid shapes administrators keep stay silent, and
// each common mistake is named at its place with what to fix.
TEST(Statements, TheWholeFileCheck) {
    // The rows with nothing in `found` matter as much as the others: they are shapes that lie
    // close to a mistake, such as words after a block or a list with no elements, and a check that
    // reported them would be useless on real files.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> found;  // "LINE:COL: message"
    };
    const Case cases[] = {
        {"controls with two blocks in a statement",
         "controls {\n  inet 127.0.0.1 allow { localhost; } keys { \"k\"; };\n  inet * port 953\n"
         "      allow { 10.0.0.0/8; }\n      keys { \"k\"; };\n};\n",
         {}},
        {"words after a block", "options {\n  response-policy { zone \"rpz\"; } break-dnssec yes;\n};\n", {}},
        {"empty lists", "acl a { };\nacl b {};\nacl c { /* none */ };\n", {}},
        {"elements of an address and words",
         "masters m { 192.0.2.53 port 53; 2001:db8::1 port 53 key \"x\"; key \"x\"; };\n",
         {}},
        {"include statements alone", "include \"/etc/named/a.conf\";\ninclude \"b.conf\";\n", {}},
        {"a negated nested list and a banner comment",
         "/************/\nacl \"x\" { !{ 10.1.5.10; 10.1.5.11; }; 10.0.0.0/8; };\n",
         {}},
        {"a ';' missing after a statement, its block on the next line",
         "options {\n  recursion yes\n  allow-query { any; };\n};\n",
         {"2:16: a ';' likely missing after `recursion yes`: its words run across a line end into the next "
          "statement's block"}},
        {"a ';' missing between two addresses",
         "acl a {\n  192.0.2.1 192.0.2.2;\n};\n",
         {"2:12: a ';' likely missing: `192.0.2.1 192.0.2.2` holds two addresses in one element"}},
        {"a '{' never closed",
         "options {\n  directory \"/var\";\n",
         {"1:9: the { of options at 1:9 is never closed"}},
        {"no ';' after a statement's block",
         "acl a { x; }\nacl b { y; };\n",
         {"1:13: no ';' ends the statement `acl a { ... }`: a statement with a block ends with '};'"}},
        {"a stray '}'", "acl a { x; };\n};\n", {"2:1: a '}' with no '{' open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DnsArray::StatementCheck check = DnsArray::checkStatements(c.text);
        // Messages and findings run in parallel, one message for each finding, and the loop below
        // joins them by index.
        ASSERT_EQ(check.messages.size(), check.findings.size());
        std::vector<std::string> found;
        for (std::size_t i = 0; i < check.findings.size(); ++i) {
            found.push_back(std::to_string(check.findings[i].line) + ":" +
                            std::to_string(check.findings[i].column) + ": " + check.messages[i]);
        }
        EXPECT_THAT(found, ElementsAreArray(c.found));
        // Expected for each row, even those with a brace left open: a mistake in the text does not
        // keep the check from reaching its end.
        EXPECT_TRUE(check.whole);
        // The same findings as listing the file gives.
        std::vector<Finding> listed;
        DnsArray::listPaths(c.text, &listed);
        EXPECT_EQ(listed.size(), check.findings.size());
        agreesWithModel(c.text);
    }
    // A path error that such a mistake explains says so.
    const Lookup at = DnsArray().readList("options {\n  recursion yes\n  allow-query { any; };\n};\n",
                                          "options allow-query");
    // Without the `;` the statement's words are `recursion yes allow-query`, so its list has the
    // path `options recursion yes allow-query` and the path asked for selects nothing.
    EXPECT_EQ(at.outcome, Lookup::noList);
    EXPECT_THAT(at.message, HasSubstr("lists of `options`: `options recursion yes allow-query` (2:3)"));
    EXPECT_THAT(at.message, HasSubstr("(did you miss a ';' after `recursion yes` at 2:3?)"));
}

// The limits hold for what is new: a nested list's spelling and an element
// of several words count against maxValueBytes whole, not word by word.
TEST(Statements, LimitsHoldForWholeElements) {
    DnsArray::StatementRules rules;
    rules.maxValueBytes = 12;
    struct Case {
        const char* text;
        Lookup::Outcome outcome;
    };
    // A nested list is measured in its one spelling: `!{ 1; 2; 3; 4; }` is 3 bytes of opening, 4
    // times 3 for the elements and 1 to close, 16 in all and too long, while `!{ 1; }` has 7.
    const Case cases[] = {
        {"acl a { 192.0.2.1; };", Lookup::found},
        {"acl a { 192.0.2.1 port 53; };", Lookup::stopped},  // each word fits, the element does not
        {"acl a { !{ 1; 2; 3; 4; }; };", Lookup::stopped},
        {"acl a { !{ 1; }; };", Lookup::found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DnsArray a;
        const Lookup at = a.readList(c.text, "acl a", rules);
        EXPECT_EQ(at.outcome, c.outcome) << at.message;
        if (c.outcome == Lookup::stopped) {
            EXPECT_EQ(at.findings.back().kind, Finding::valueTooLong);
            EXPECT_TRUE(a.empty());
        }
    }
}

// Patterns: the lists they select in a fixture of views, zones of mixed
// case and class, `port` words and nested lists.
TEST(Statements, PatternsSelectManyLists) {
    // The order matters, as selections are expected in the order of the text. `zone "c.example"`
    // holds only a statement, so it is there for the search for blocks of statements and must not
    // turn up among the lists.
    const std::string text =
        "acl trusted { 192.0.2.0/24; !{ 10.1.5.10; }; };\n"
        "view \"inside\" {\n"
        "  zone \"Example.com\" IN { allow-transfer { 192.0.2.2; }; also-notify { 192.0.2.10; }; };\n"
        "  zone \"b.example\" { also-notify port 5300 { 192.0.2.11; }; };\n"
        "};\n"
        "zone \"c.example\" { type primary; };\n"
        "options { allow-transfer { none; }; };\n";
    struct Case {
        const char* pattern;
        std::vector<std::string> paths;
    };
    // A pattern has to account for a path from its first word to its last. `** also-notify` misses
    // `also-notify port 5300`, which needs a `**` at the end; `*` takes one word, here the `IN`;
    // and `zone **` selects nothing, since the zones with lists are inside a view and their paths
    // start with `view`.
    const Case cases[] = {
        {"** also-notify", {"view inside zone Example.com IN also-notify"}},
        {"** also-notify **",
         {"view inside zone Example.com IN also-notify", "view inside zone b.example also-notify port 5300"}},
        {"** allow-transfer", {"view inside zone Example.com IN allow-transfer", "options allow-transfer"}},
        {"view inside **",
         {"view inside zone Example.com IN allow-transfer", "view inside zone Example.com IN also-notify",
          "view inside zone b.example also-notify port 5300"}},
        {"view inside zone example.com * also-notify", {"view inside zone Example.com IN also-notify"}},
        {"acl * {1}", {"acl trusted {1}"}},
        {"**",
         {"acl trusted", "acl trusted {1}", "view inside zone Example.com IN allow-transfer",
          "view inside zone Example.com IN also-notify", "view inside zone b.example also-notify port 5300",
          "options allow-transfer"}},
        {"zone **", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const DnsArray::Selection s = DnsArray::selectBlocks(text, c.pattern);
        // A pattern that matches nothing is still `selected`, with no blocks, unlike a path for
        // one list, which ends in `noList`.
        EXPECT_EQ(s.outcome, DnsArray::Selection::selected) << s.message;
        std::vector<std::string> paths;
        for (const DnsArray::StatementBlock& b : s.blocks) {
            paths.push_back(b.list.path);
            EXPECT_EQ(DnsArray().readList(text, b.list.path).list.open, b.list.open)
                << "a path that selects it";
        }
        EXPECT_THAT(paths, ElementsAreArray(c.paths));
        // Reading them all at once gives what reading each by its path gives.
        const DnsArray::Selection read = DnsArray::readLists(text, c.pattern);
        ASSERT_EQ(read.lists.size(), c.paths.size());
        for (const DnsArray::ListValues& l : read.lists) {
            // A new array for each list, since a read appends.
            DnsArray one;
            one.readList(text, l.block.list.path);
            EXPECT_EQ(l.values, values(one)) << l.block.list.path;
        }
    }
    // Blocks of statements only when asked, each saying what it is.
    const DnsArray::Selection zones = DnsArray::selectBlocks(text, "** zone *", true);
    // `zone "Example.com" IN` is not among them: `*` takes the name alone and nothing in the
    // pattern is left for `IN`. The count of elements of `c.example` is its one statement, `type
    // primary`.
    ASSERT_EQ(zones.blocks.size(), 2U);
    EXPECT_TRUE(zones.blocks[0].statements);
    EXPECT_EQ(zones.blocks[0].list.path, "view inside zone b.example");
    EXPECT_EQ(zones.blocks[1].list.path, "zone c.example");
    EXPECT_EQ(zones.blocks[1].elements, 1U);
    // A number picks one list out of several, which contradicts a pattern that selects them all,
    // so the two together are refused.
    EXPECT_EQ(DnsArray::selectBlocks(text, "acl * #1").outcome, DnsArray::Selection::badPattern);

    // Every include, for a caller that follows them: the file named, its place and its block.
    const DnsArray::Selection included = DnsArray::selectBlocks(
        "include \"a.conf\";\nview \"in\" { include \"zones/\\\"b\\\".conf\"; };\nacl x { include \"c\"; "
        "};\n",
        "**");
    ASSERT_EQ(included.includes.size(), 3U);
    EXPECT_EQ(included.includes[0].file, "a.conf");
    // An include at the top of the file is in no block, so the path of its block is empty.
    EXPECT_EQ(included.includes[0].within, "");
    // The file name comes without its quotes and with the escapes resolved, ready to open, while
    // elements of a list keep theirs.
    EXPECT_EQ(included.includes[1].file, "zones/\"b\".conf");
    EXPECT_EQ(included.includes[1].within, "view in");
    EXPECT_EQ(included.includes[1].line, 2U);
    EXPECT_EQ(included.includes[1].column, 13U);
    EXPECT_EQ(included.includes[2].within, "acl x");
}

// A visit hands out what a selection holds, on every shape: nested lists in
// lists (which close first, yet come after), words apart by runs of white
// space and comments (values not spelt as one run), duplicate paths, blocks
// inside blocks, findings, includes, a bad pattern.
TEST(Statements, VisitsGiveWhatSelectionsHold) {
    // The fourth text breaks off inside a block and lacks a `;` as well, so a visit must report
    // the same findings on broken input; the empty text checks that neither way hands out
    // anything.
    const std::string texts[] = {
        "acl x { !{ a; { b;  c; }; }; d  e; { f; }; };\nacl x { g /* c */ h; };\n",
        "view \"in\" {\n zone \"A.example\" IN { also-notify port 53 { 192.0.2.1;\t192.0.2.2; }; };\n"
        " zone \"a.EXAMPLE\" { also-notify { 192.0.2.3 port\n 53; }; include \"z\"; };\n};\n"
        "options { allow-query { any; }; };\noptions { allow-query { none; }; };\n",
        "a { { n; }; b { c; }; { m; }; };\nkey \"k\" { secret \"s\"; };\n"
        "controls { inet 127.0.0.1 allow { localhost; } keys { \"k\"; }; };\n",
        "acl x { a; b\nacl y { c; };\nzone \"z\" { also-notify { 192.0.2.1 192.0.2.2; }; ",
        "",
    };
    // Each pattern meets each text, 35 pairs, so many select nothing, and then both sides must
    // agree on that too. The null pointer asks for every list, and `acl * #2` is the bad pattern,
    // where outcome and message are what is compared.
    const char* const patterns[] = {nullptr,      "**",     "acl x {1} **", "** also-notify **",
                                    "view in **", "zone *", "acl * #2"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        for (const char* pattern : patterns) {
            visitsAsSelected(text, pattern);
        }
    }
    for (const Shape& shape : kShapes) {
        // One pattern is enough here: `**` selects each list of the shape, and the patterns
        // themselves are tried on the texts above.
        visitsAsSelected(shape.text, "**");
    }
}

// One list by path as views: what readList gives, by a literal path, a
// pattern and words left out, and no visit when no list is found.
TEST(Statements, OneListVisitedAsReadListReadsIt) {
    const std::string text =
        "zone \"a.example\" IN { also-notify port 53 { 192.0.2.1;  192.0.2.2 port 53; !{ x; }; }; };\n"
        "acl x { 1; };\nacl x { 2; };\n";
    // The last three paths select no single list: `acl x` has two, `acl y` none, and `"open` lacks
    // its closing quote. No outcome is written down here; what `readList` says about the same path
    // is the expectation.
    for (const char* path : {"zone a.example IN also-notify port 53", "zone a.example also-notify",
                             "zone * ** also-notify **", "acl x #2", "acl x", "acl y", "\"open"}) {
        SCOPED_TRACE(path);
        DnsArray read;
        const Lookup want = read.readList(text, path);
        std::vector<std::string> got;
        std::vector<std::size_t> begins;
        std::size_t calls = 0;
        // The callback is a plain function and cannot capture, so this struct carries the locals
        // it writes to. It holds references, so it must not outlive this round of the loop.
        struct Seen {
            std::vector<std::string>& got;
            std::vector<std::size_t>& begins;
            std::size_t& calls;
            // Filled before the visit starts, because the callback compares each list with it
            // while the view is at hand.
            const Lookup* want;
            static bool on(void* context, const DnsArray::ListView& l) {
                Seen& s = *static_cast<Seen*>(context);
                ++s.calls;
                for (std::size_t i = 0; i != l.size; ++i) {
                    // Copied during the call, so that the values can be compared as strings once
                    // the visit is over.
                    s.got.push_back(l.values[i].str());
                    s.begins.push_back(l.places[i].begin);
                }
                EXPECT_EQ(l.block.list.path, s.want->list.path);
                EXPECT_EQ(l.block.list.open, s.want->list.open);
                EXPECT_EQ(l.block.list.line, s.want->list.line);
                return true;
            }
        } seen{got, begins, calls, &want};
        const Lookup at = DnsArray::visitList(text.data(), text.size(), path, std::strlen(path), &Seen::on,
                                              &seen, DnsArray::StatementRules());
        EXPECT_EQ(at.outcome, want.outcome);
        EXPECT_EQ(at.message, want.message);
        EXPECT_EQ(at.findings.size(), want.findings.size());
        // The places were handed out with the view, so the returned lookup does not hold them a
        // second time.
        EXPECT_TRUE(at.places.empty());
        // Exactly one call for a list that was found. Any other outcome must leave the callback
        // alone, so that a caller does not act on one of several candidates.
        EXPECT_EQ(calls, want.outcome == Lookup::found ? 1U : 0U);
        // When nothing is found both sides are empty, as `readList` appends nothing then.
        EXPECT_EQ(got, values(read));
        ASSERT_EQ(begins.size(), want.places.size());
        for (std::size_t i = 0; i < begins.size(); ++i) {
            EXPECT_EQ(begins[i], want.places[i].begin);
        }
    }
}

TEST(Statements, AVisitEndsWhenAsked) {
    // Four lists: `acl a`, `acl b`, the nested list in `acl b`, and `acl a` again, so that one
    // path is a duplicate and one list is left over in the middle.
    const std::string text = "acl a { 1; };\nacl b { 2; { 3; }; };\nacl a { 4; };\n";
    std::vector<std::string> seen;
    const DnsArray::Selection s = DnsArray::visitLists(text, "**", [&](const DnsArray::ListView& l) {
        seen.push_back(l.block.list.path);
        // True after the first list and false after the second, as the path is stored before the
        // size is tested: the second list is still handed out and the visit ends with it.
        return seen.size() < 2;
    });
    // Ending a visit early is the caller's choice and no failure, so the outcome is the same as
    // for a full visit.
    EXPECT_EQ(s.outcome, DnsArray::Selection::selected);
    // The first path already has its `#1` though the visit ends before the second `acl a`: numbers
    // come from knowing the whole text beforehand, not from counting along the way.
    EXPECT_THAT(seen, ElementsAreArray({"acl a #1", "acl b"}));
    // Unnumbered, the first read is left out and so is each `#N`.
    seen.clear();
    // A lambda without captures converts to a function pointer, so here the vector goes straight
    // in as the context. The 5 is the length of the pattern `acl *`, and the final false asks for
    // paths without numbers.
    DnsArray::visitLists(
        text.data(), text.size(), "acl *", 5,
        [](void* context, const DnsArray::ListView& l) {
            static_cast<std::vector<std::string>*>(context)->push_back(l.block.list.path);
            return true;
        },
        &seen, DnsArray::StatementRules(), false);
    // The two `acl a` now look alike, so these paths no longer select one list each. The list
    // inside `acl b` is not visited, as its path has a third word, `{1}`, which `acl *` does not
    // cover.
    EXPECT_THAT(seen, ElementsAreArray({"acl a", "acl b", "acl a"}));
}

}  // namespace
