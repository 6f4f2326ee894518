// SPDX-License-Identifier: MIT
// What the statement reader's readings come to: a list looked up by its path
// (and, when none is found, the candidates and the message), the lists and
// blocks listed or selected by a pattern, and the whole-file check with a
// message for each finding.
#include <DnsArray.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Located.h"
#include "StatementParser.h"
#include "Statements.h"

namespace dnsarray_internal {

namespace {

// The lines and columns of findings in text order; the finding of a limit that
// stopped the read, the last one, may stand before others.
void settle(const char* text, std::size_t length, std::vector<Finding>& findings, bool whole) {
    // With `whole` false, `findings` must hold at least the limit's finding: `end() - 1` here and
    // `back()` below both count on it. With `whole` true it may be empty, and the loop then does
    // nothing.
    const auto end = whole ? findings.end() : findings.end() - 1;
    // One Locator serves the findings that come in ascending offsets. The limit's finding gets a
    // Locator of its own below, because its offset may lie before the ones already located.
    Locator at(text, length);
    for (auto f = findings.begin(); f != end; ++f) {
        at.locate(f->offset, f->line, f->column);
    }
    if (!whole) {
        Locator(text, length).locate(findings.back().offset, findings.back().line, findings.back().column);
    }
}

// Fills in line and column from the offset of each element's StatementList. `listOf` maps an
// element to that list, so that blocks, pointers to blocks, bare lists and includes can share the
// loop; it must return a reference into the element, since the results are written through it. One
// Locator goes through them all, so sorting comes before this call.
template <class Blocks, class ListOf>
void locate(const char* text, std::size_t length, Blocks& blocks, ListOf listOf) {
    Locator at(text, length);
    for (auto& b : blocks) {
        StatementList& l = listOf(b);
        at.locate(l.offset, l.line, l.column);
    }
}

// In the text order of their '{' (a nested list closes before the list around it).
void inTextOrder(std::vector<Block>& blocks) {
    const auto byOpen = [](const Block& a, const Block& b) { return a.list.open < b.list.open; };
    // Numbering and locating both depend on this order. The check spares blocks that are already
    // in order a sort; an inner list with its '{' at 20, handed over before its outer list with
    // '{' at 5, makes the sort run.
    if (!std::is_sorted(blocks.begin(), blocks.end(), byOpen)) {
        std::sort(blocks.begin(), blocks.end(), byOpen);  // each '{' its own offset: no ties
    }
}

// Tells apart the blocks that the same words lead to, with `#N` in text
// order; DNS names compare without case, so the key decides.
void numberDuplicates(std::vector<Block*>& blocks) {
    // 0 stands for a path that stays without a number; a rank starts at 1.
    std::vector<std::size_t> number(blocks.size(), 0);
    {
        // The views borrow the bytes that keyOf gives, so the map is confined to this scope and is
        // gone before the last loop changes the paths.
        std::unordered_map<std::string_view, std::size_t> seen;
        seen.reserve(blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // The rank counts the blocks of this key up to and including this one. Whether a first
            // block needs a number is known after the whole pass, hence the second loop: keys A,
            // B, A get 1, 1, 2, then B falls back to 0 because its count is 1, and the paths end
            // in ` #1`, nothing and ` #2`.
            number[i] = ++seen[keyOf(*blocks[i])];
        }
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (seen[keyOf(*blocks[i])] == 1) {
                number[i] = 0;
            }
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (number[i] != 0) {
            blocks[i]->list.path += " #" + std::to_string(number[i]);
        }
    }
}

// The blocks a pattern selects (every block without one; lists only unless
// `statements`), numbered, in text order, located. Lists of the same words
// are selected alike (the pattern looks at the words, a DNS name folded as
// the key folds it), so numbering the selected among themselves numbers them
// as among all. With `values`, the lists are read instead, and numbered
// likewise.
std::vector<Block> allBlocks(const char* text, std::size_t length, std::vector<Finding>& findings,
                             const StatementRules& rules, bool statements, const Path* pattern, bool& whole,
                             std::vector<FoundList>* values = nullptr, bool spans = false,
                             std::vector<Include>* includes = nullptr) {
    // Stays empty when `values` is given: the lists then come back through `values`, and the
    // caller must look there.
    std::vector<Block> blocks;
    StatementParser parser(text, length, rules, findings);
    if (includes != nullptr) {
        parser.includesInto(*includes);
    }
    if (values == nullptr) {
        parser.listInto(blocks, statements);
    } else {
        parser.readInto(*values, spans);
    }
    // The pattern has to be set before run(), as do the sinks above. Without one the parser is
    // left to its own choice of every block.
    if (pattern != nullptr) {
        parser.select(*pattern);
    }
    whole = parser.run();
    if (values != nullptr) {
        // The same order as inTextOrder gives, by the offset of the '{', since `#N` is counted in
        // it and the lists are located in it.
        std::sort(values->begin(), values->end(), [](const FoundList& a, const FoundList& b) {
            return a.block.list.open < b.block.list.open;
        });
        // Pointers let lists with values and plain blocks share numberDuplicates. They are taken
        // after the sort, which moves the elements, and `values` is not resized while they are in
        // use.
        std::vector<Block*> read;
        read.reserve(values->size());
        for (FoundList& l : *values) {
            read.push_back(&l.block);
        }
        numberDuplicates(read);
        locate(text, length, read, [](Block* b) -> StatementList& { return b->list; });
        return blocks;
    }
    inTextOrder(blocks);
    std::vector<Block*> listed;
    listed.reserve(blocks.size());
    for (Block& b : blocks) {
        listed.push_back(&b);
    }
    // Numbers go on after inTextOrder, because the rank is the position among blocks of the same
    // key. `listed` points into `blocks`, which from here on changes in its elements but not in
    // its size or order.
    numberDuplicates(listed);
    locate(text, length, blocks, [](Block& b) -> StatementList& { return b.list; });
    return blocks;
}

// Takes a new Locator for one offset, so that calls may come with offsets in any order. Meant for
// the single positions in a message; runs of positions go through locate.
std::string lineColumnOf(const char* text, std::size_t length, std::size_t offset) {
    std::size_t line = 0, column = 0;
    Locator(text, length).locate(offset, line, column);
    return lineColumn(line, column);
}

constexpr std::size_t kNamed = 10;  // the lists a message names, at most

// "`PATH` (LINE:COL), ..." for at most ten lists, and how many more.
std::string nameLists(const std::vector<StatementList>& lists, std::size_t total) {
    std::string out;
    for (std::size_t i = 0; i < lists.size() && i < kNamed; ++i) {
        out +=
            (i == 0 ? "`" : ", `") + lists[i].path + "` (" + lineColumn(lists[i].line, lists[i].column) + ")";
    }
    // `total` may exceed what `lists` holds, as the callers keep no more than kNamed. With a total
    // of 13 and ten lists kept, ten are named and the text ends in ", and 3 more".
    if (total > kNamed) {
        out += ", and " + std::to_string(total - kNamed) + " more";
    }
    return out;
}

// Cuts at the last " #", so that `acl x #2` becomes `acl x`; a path without one comes back whole.
// likelyLists needs this to compare the end of a path with a word.
std::string unnumbered(const std::string& path) {
    const std::size_t hash = path.rfind(" #");
    return hash == std::string::npos ? path : path.substr(0, hash);
}

// The lists a message names, chosen as the lists of the file stream by: the
// first ten in text order, and how many there are. A path error on a file
// of a million lists so holds ten paths, never the million.
class Chosen {
public:
    // Keeps the kNamed lists whose '{' come first, whatever order they arrive in. An outer list
    // can arrive after the lists inside it, so a late arrival may still belong among the first ten
    // and then takes the place of the kept one that opens last. The total counts the lists that
    // are not kept too.
    void offer(const Block& b) {
        ++total_;
        if (kept_.size() < kNamed) {
            kept_.push_back(b);
            return;
        }
        auto last = std::max_element(kept_.begin(), kept_.end(), byOpen);
        if (b.list.open < last->list.open) {
            *last = b;
        }
    }
    std::size_t total() const { return total_; }
    bool empty() const { return total_ == 0; }

    // The lists kept, in text order, each numbered `#N` as listPaths numbers
    // it (one more pass over the text, counting the lists of the same words)
    // and located.
    std::vector<StatementList> lists(const char* text, std::size_t length, const StatementRules& rules) {
        std::sort(kept_.begin(), kept_.end(), byOpen);
        // For each kept list, `same` counts the lists of the text with its key, itself included,
        // and `before` counts those among them that open earlier. If one key opens at 100, 300 and
        // 500 and the list at 300 is kept, same is 3 and before is 1, which gives ` #2`, the
        // number it would get from numberDuplicates.
        std::vector<std::size_t> same(kept_.size(), 0), before(kept_.size(), 0);
        if (!kept_.empty()) {
            std::vector<Finding> ignored;
            StatementParser parser(text, length, rules, ignored);
            // Counts over every list of the text and not over the kept ones, since a list of the
            // same words may have been dropped or not offered at all. Offsets are compared instead
            // of counting arrivals because a nested list arrives before the one around it.
            parser.streamInto([&](const Block& b) {
                for (std::size_t i = 0; i < kept_.size(); ++i) {
                    const std::string& key = keyOf(b);
                    if (key.size() == keyOf(kept_[i]).size() && key == keyOf(kept_[i])) {
                        ++same[i];
                        before[i] += b.list.open < kept_[i].list.open ? 1 : 0;
                    }
                }
            });
            parser.run();
        }
        std::vector<StatementList> out;
        for (std::size_t i = 0; i < kept_.size(); ++i) {
            out.push_back(kept_[i].list);
            // A list that shares its key with no other counts itself alone, so same is 1 and its
            // path gets no number.
            if (same[i] > 1) {
                out.back().path += " #" + std::to_string(before[i] + 1);
            }
        }
        locate(text, length, out, [](StatementList& l) -> StatementList& { return l; });
        return out;
    }

private:
    static bool byOpen(const Block& a, const Block& b) { return a.list.open < b.list.open; }
    std::vector<Block> kept_;
    std::size_t total_ = 0;
};

// Streams every list of the text to `offer`.
template <class Offer>
void everyList(const char* text, std::size_t length, const StatementRules& rules, Offer offer) {
    // These findings are thrown away: the lookup that leads here has made its own read of the text
    // and reports the findings of that one.
    std::vector<Finding> ignored;
    StatementParser parser(text, length, rules, ignored);
    parser.streamInto(offer);
    parser.run();
}

// Fills the message and candidates of a lookup from what `chosen` kept.
void name(ListLookup& out, Chosen& chosen, const char* text, std::size_t length,
          const StatementRules& rules) {
    // Replaces the candidates but appends to the message, so the caller puts the lead-in there
    // first. The total comes from `chosen` and not from the candidates, as it also counts lists
    // that were offered and not kept.
    out.candidates = chosen.lists(text, length, rules);
    out.message += nameLists(out.candidates, chosen.total());
}

// The lists a person most likely meant by a path that selects none: the lists
// of the one block of statements that all its words but the last lead to,
// else those that end in its last word, else those that start with its
// first, else all.
void likelyLists(ListLookup& out, const Path& path, const char* text, std::size_t length,
                 const StatementRules& rules) {
    // Both words are compared below with the ends of a list's path as text, so they are written by
    // appendPathWord, not taken raw. The path must have at least one word, as back() and front()
    // are taken from it.
    std::string last, first;
    appendPathWord(last, path.words.back());
    appendPathWord(first, path.words.front());
    // An open of kNoPosition means that no single enclosing block was found; the test in the
    // stream below then leaves `inBlock` empty.
    Named block{kNoPosition, kNoPosition, kNoPosition};
    std::string head;
    // Looks for the block that the path without its last word leads to. For `zone example.com
    // mastrs` that is `zone example.com`; if those words lead to exactly one block of statements,
    // the lists in it are the best guess. A path of one word has nothing left to look for.
    if (path.words.size() > 1) {
        Path words = path;
        // words, kinds and nested run in parallel, one entry a word, so all three lose their last
        // entry together.
        words.words.pop_back();
        words.kinds.pop_back();
        words.nested.pop_back();
        std::vector<Finding> ignored;
        StatementParser parser(text, length, rules, ignored);
        parser.seek(words);
        parser.run();
        const std::vector<Named>& named = parser.notLists();
        // An open of kNoPosition here is a statement without a block, which has no lists inside.
        // Two or more blocks would leave open which of them was meant, so they count as none.
        if (parser.matches().empty() && named.size() == 1 && named.front().open != kNoPosition) {
            block = named.front();
            head = pathOf(words);
        }
    }
    // Which group is named depends on whether the better ones are empty, and that is known at the
    // end of the text. So one pass fills all four, each of them holding at most kNamed blocks.
    Chosen inBlock, ending, under, all;
    everyList(text, length, rules, [&](const Block& b) {
        if (block.open != kNoPosition && b.list.open > block.open && b.list.open < block.close) {
            inBlock.offer(b);
        }
        const std::string p = unnumbered(b.list.path);
        // Matches whole words at the end: with `masters` as the last word, `zone x masters`
        // matches and `zone x also-masters` does not, because a '-' and not a space stands before
        // it. The test for equal sizes comes first, so that the index of the byte before is not
        // taken when there is no such byte.
        if (p.size() >= last.size() && p.compare(p.size() - last.size(), last.size(), last) == 0 &&
            (p.size() == last.size() || p[p.size() - last.size() - 1] == ' ')) {
            ending.offer(b);
        }
        // The same at the start: `acl` matches `acl x` but not `aclx`. When p is shorter than the
        // word, compare gives nonzero, so p[first.size()] is read just when p is longer.
        if (p.compare(0, first.size(), first) == 0 && (p.size() == first.size() || p[first.size()] == ' ')) {
            under.offer(b);
        }
        all.offer(b);
    });
    // From the nearest guess to the widest. `all` holds every list of the text, so once it is
    // known not to be empty the last branch has something to name.
    if (all.empty()) {
        out.message += "the text holds no list";
    } else if (!inBlock.empty()) {
        out.message += "lists of `" + head + "`: ";
        name(out, inBlock, text, length, rules);
    } else if (!ending.empty()) {
        out.message += "lists ending in `" + last + "`: ";
        name(out, ending, text, length, rules);
    } else if (!under.empty()) {
        out.message += "lists under `" + first + "`: ";
        name(out, under, text, length, rules);
    } else {
        out.message += "the lists: ";
        name(out, all, text, length, rules);
    }
}

// A hint for a path error that may come from a statement's missing ';'.
std::string missingSemicolonHint(const char* text, std::size_t length, const std::vector<Note>& notes) {
    // Gives the hint for the first run-on note and leaves the others out. Without one the result
    // is empty, so the caller can append it unconditionally.
    for (const Note& n : notes) {
        if (n.kind == kRunOnStatement) {
            return " (did you miss a ';' after `" + wordsOf(text, length, n.begin, n.end) + "` at " +
                   lineColumnOf(text, length, n.begin) + "?)";
        }
    }
    return "";
}

// Settles a lookup that found no single list: its outcome, message and
// candidates, in memory of the candidates it names.
void explain(ListLookup& out, const StatementParser& parser, const Path& path, const char* text,
             std::size_t length, const StatementRules& rules) {
    // Goes from the most that the parser found to the least: several lists, a `#N` beyond the last
    // match, words that lead to something other than a list, and nothing at all. readList calls it
    // after leftOut has given up, with the parser of the main read, whose matches and notLists it
    // uses.
    const std::string named = pathOf(path);
    const std::vector<Named>& matches = parser.matches();
    if (path.index == 0 && matches.size() > 1) {
        out.outcome = ListLookup::severalLists;
        // `#N` is the position in `matches` plus 1, the same index by which readList picks
        // `matches[index - 1]`, so a candidate's path can be used as it stands to select that
        // list. Line and column are 0 until locate fills them in.
        for (std::size_t i = 0; i < matches.size() && i < kNamed; ++i) {
            out.candidates.push_back(StatementList{named + " #" + std::to_string(i + 1), matches[i].first, 0,
                                                   0, matches[i].open, matches[i].close});
        }
        locate(text, length, out.candidates, [](StatementList& l) -> StatementList& { return l; });
        out.message = "`" + named + "` selects " + std::to_string(matches.size()) +
                      " lists: " + nameLists(out.candidates, matches.size());
        return;
    }
    // readList has already taken one match without an index and an index within range, so what
    // comes here is an index too high, such as `#5` where the words select 2 lists.
    if (!matches.empty()) {
        out.outcome = ListLookup::noList;
        out.message = "no list at `" + named + "`: its words select " + std::to_string(matches.size()) +
                      (matches.size() == 1 ? " list: " : " lists: ");
        // A match holds positions but no path, so the text is streamed once more to get the
        // matched lists as blocks with their paths. A list is recognised by the offset of its '{',
        // which no other list shares.
        Chosen chosen;
        everyList(text, length, rules, [&](const Block& b) {
            // The matches, never one inside another, stand in text order.
            const auto m = std::lower_bound(matches.begin(), matches.end(), b.list.open,
                                            [](const Named& n, std::size_t open) { return n.open < open; });
            if (m != matches.end() && m->open == b.list.open) {
                chosen.offer(b);
            }
        });
        name(out, chosen, text, length, rules);
        return;
    }
    if (!parser.notLists().empty()) {
        const Named& n = parser.notLists().front();
        const std::string at = lineColumnOf(text, length, n.first);
        out.outcome = ListLookup::notAList;
        // No '{' to look behind, so the message ends here; for a block, the lists between its
        // braces are named below.
        if (n.open == kNoPosition) {
            out.message = "`" + named + "` at " + at + " is a statement with no block";
            return;
        }
        out.message = "`" + named + "` at " + at + " is a block of statements, not a list";
        Chosen inside;
        everyList(text, length, rules, [&](const Block& b) {
            // Strictly between the two braces, at any depth: lists in nested blocks count as well.
            if (b.list.open > n.open && b.list.open < n.close) {
                inside.offer(b);
            }
        });
        if (!inside.empty()) {
            out.message += "; its lists: ";
            name(out, inside, text, length, rules);
        }
        return;
    }
    out.outcome = ListLookup::noList;
    out.message = "no list at `" + named + "`; ";
    likelyLists(out, path, text, length, rules);
}

// A pattern's lookup: found when it selects exactly one list.
ListLookup lookUpPattern(Elements& elements, const char* text, std::size_t length, const Path& path,
                         const StatementRules& rules, std::vector<ElementSpan>* spans,
                         std::size_t* elementCount = nullptr) {
    // Reads the values of the selected lists in the same pass that finds them, so that a single
    // hit needs no further read. `elements`, `spans` and `elementCount` are written when exactly
    // one list is found and are left alone otherwise.
    ListLookup out;
    std::vector<FoundList> found;
    bool whole = true;
    allBlocks(text, length, out.findings, rules, false, &path, whole, &found, spans != nullptr);
    settle(text, length, out.findings, whole);
    const std::string named = pathOf(path);
    if (!whole) {
        // back() is the finding of the limit: a read that stopped has it last, and settle has just
        // given it its line and column.
        const Finding& last = out.findings.back();
        out.outcome = ListLookup::stopped;
        out.message = "the read stopped at " + findingAt(last);
        return out;
    }
    if (found.size() != 1) {
        // allBlocks has already sorted, numbered and located these, so the first ten can be named
        // without the extra pass that Chosen makes.
        for (std::size_t i = 0; i < found.size() && i < kNamed; ++i) {
            out.candidates.push_back(found[i].block.list);
        }
        out.outcome = found.empty() ? ListLookup::noList : ListLookup::severalLists;
        out.message = found.empty() ? "no list at `" + named + "`: the pattern selects none"
                                    : "`" + named + "` selects " + std::to_string(found.size()) +
                                          " lists: " + nameLists(out.candidates, found.size());
        // No values are handed out here, so a finding must not go on pointing at one by its index.
        for (Finding& f : out.findings) {
            f.value = kNoPosition;
        }
        return out;
    }
    out.outcome = ListLookup::found;
    out.list = found.front().block.list;
    FoundList& list = found.front();
    if (elementCount != nullptr) {
        *elementCount = list.block.elements;
    }
    out.places = std::move(list.places);
    if (spans != nullptr) {
        *spans = std::move(list.elements);
    }
    // Adds the values behind what `elements` already holds and leaves list.values empty; the
    // strings are not copied.
    elements.splice(elements.end(), list.values);
    return out;
}

// A path that selects nothing as written may leave out words of a statement
// (the class `IN`, a `port` and its number): its words, in order, each word
// of a statement kept whole, naming exactly one list find that list. Not
// when a ';' seems to be missing, whose words would then read as left out.
bool leftOut(ListLookup& out, Elements& elements, const StatementParser& parser, const Path& path,
             const std::vector<Note>& notes, const char* text, std::size_t length,
             const StatementRules& rules, std::vector<ElementSpan>* spans, std::size_t* elementCount) {
    // The second try is for plain paths that found nothing at all, neither a list nor a block or
    // statement, and that carry no `#N`. The pattern built below has 2n - 1 words for a path of n,
    // which the limit of 2n <= kMaxPatternWords leaves room for.
    if (!parser.matches().empty() || !parser.notLists().empty() || path.index != 0 ||
        path.words.size() * 2 > kMaxPatternWords ||
        std::any_of(notes.begin(), notes.end(), [](const Note& n) { return n.kind == kRunOnStatement; })) {
        return false;
    }
    // Puts a `**` between neighbouring words: `zone example.com masters` becomes `zone **
    // example.com ** masters`, which also finds a list whose statement has `IN` after the name.
    // kinds and nested get an entry for each `**` to stay in step with words.
    Path loose;
    for (std::size_t i = 0; i < path.words.size(); ++i) {
        if (i != 0) {
            loose.words.emplace_back("**");
            loose.kinds.push_back(PathWord::kAny);
            loose.nested.push_back(0);
        }
        loose.words.push_back(path.words[i]);
        loose.kinds.push_back(path.kinds[i]);
        loose.nested.push_back(path.nested[i]);
    }
    loose.pattern = true;
    // Kept apart from `elements` until it is sure that exactly one list was found.
    Elements values;
    ListLookup found = lookUpPattern(values, text, length, loose, rules, spans, elementCount);
    if (found.outcome == ListLookup::found) {
        // The list goes by the path that was asked for, not by the fuller one it has in the text.
        // Then `out` is replaced as a whole, with the findings of this second read in place of the
        // first one's.
        found.list.path = pathOf(path);
        elements.splice(elements.end(), values);
        out = std::move(found);
        return true;
    }
    // Of the second read just the candidates and the message are taken over; the findings in `out`
    // stay those of the first read.
    if (found.outcome == ListLookup::severalLists) {
        out.outcome = ListLookup::severalLists;
        out.candidates = std::move(found.candidates);
        out.message = "`" + pathOf(path) + "` leaves out words of " + std::to_string(out.candidates.size()) +
                      " lists: " + nameLists(out.candidates, out.candidates.size());
        return true;
    }
    // Selecting none, or stopping at a limit, counts as no answer, and the caller goes on to
    // explain with `out` as it was.
    return false;
}

// The message of a finding of the whole-file check.
std::string messageOf(const char* text, std::size_t length, const Finding& f, const Note* note) {
    // `note` may be null, for a finding that has no words to go with it; `words` is then empty and
    // the cases below fall back to a general sentence.
    const std::string words = note != nullptr ? wordsOf(text, length, note->begin, note->end) : "";
    switch (f.kind) {
        case Finding::unbalancedBrace:
            // One kind covers both directions, and the byte at the offset tells them apart. The
            // bound is checked first, as an offset at the end of the text has no byte.
            if (f.offset < length && text[f.offset] == '{') {
                return words.empty()
                           ? "this '{' is never closed"
                           : "the { of " + words + " at " + lineColumn(f.line, f.column) + " is never closed";
            }
            return "a '}' with no '{' open";
        case Finding::missingSemicolon:
            if (note != nullptr) {
                return "no ';' ends the statement `" + words +
                       " { ... }`: a statement with a block ends with '};'";
            }
            // The offset is where the ';' was expected, so the byte before it shows what it should
            // have followed: a '}' means a block, anything else an element.
            if (f.offset > 0 && f.offset <= length && text[f.offset - 1] == '}') {
                return "no ';' after this '}': a block ends with '};'";
            }
            return "no ';' after the last element before the '}'";
        case kRunOnStatement:
            return "a ';' likely missing after `" + words +
                   "`: its words run across a line end into the next statement's block";
        case kJoinedAddresses:
            return "a ';' likely missing: `" + words + "` holds two addresses in one element";
        default:
            return Finding::describe(f.kind);
    }
}

}  // namespace

namespace {

// A list found by a pattern, or by words left out, comes as strings: handed
// to `sink` as views of them.
void handStrings(const StatementList& list, const Elements& values, const std::vector<Place>& places,
                 std::size_t elements, const ChosenSink& sink) {
    // The views point into the strings of `values`, and the vector of views ends with this call,
    // so the sink must copy what it wants to keep. A single size is handed over for views and
    // places, so the two must run in step.
    std::vector<DnsArray::View> views;
    views.reserve(values.size());
    for (const std::string& v : values) {
        views.push_back(DnsArray::View{v.data(), v.size()});
    }
    sink(list, views.data(), places.data(), views.size(), elements);
}

}  // namespace

// Two routes: a pattern goes to lookUpPattern, a plain path is sought by one parser and may fall
// back to leftOut and explain. With a `sink` the values of a found list go to it and `elements` is
// not touched; without one they are added behind what `elements` holds.
ListLookup readList(Elements& elements, const char* text, std::size_t length, const char* path,
                    std::size_t pathLength, const StatementRules& rules, std::vector<ElementSpan>* spans,
                    const ChosenSink* sink) {
    ListLookup out;
    // The pointer alone is replaced, so a null text has to come with a length of 0. The same holds
    // for the path below.
    if (text == nullptr) {
        text = "";
    }
    if (path == nullptr) {
        path = "";
    }
    Path parsed;
    std::string error;
    const bool valid = parsePath(path, pathLength, parsed, error);
    if (valid && parsed.pattern) {
        if (sink == nullptr) {
            return lookUpPattern(elements, text, length, parsed, rules, spans);
        }
        Elements values;
        std::size_t count = 0;
        out = lookUpPattern(values, text, length, parsed, rules, spans, &count);
        // The sink hears of a found list; other outcomes are told by `out` alone. The places are
        // cleared once handed over, because the values they belong to end with this block.
        if (out.outcome == ListLookup::found) {
            handStrings(out.list, values, out.places, count, *sink);
            out.places.clear();
        }
        return out;
    }
    std::vector<Note> notes;
    StatementParser parser(text, length, rules, out.findings);
    parser.noteInto(notes);
    parser.keepSpans(spans != nullptr);
    // A bad path still lets the parser run over the whole text: the caller gets its findings, and
    // no list is sought.
    if (valid) {
        parser.seek(parsed);
    }
    const bool whole = parser.run();
    settle(text, length, out.findings, whole);
    const std::size_t matches = parser.matches().size();
    // The stop is asked about first, ahead of a bad path and of the matches: after a stop the rest
    // of the text is unread, so the number of matches says nothing sure.
    if (!whole) {
        const Finding& last = out.findings.back();
        out.outcome = ListLookup::stopped;
        out.message = "the read stopped at " + findingAt(last);
    } else if (!valid) {
        out.outcome = ListLookup::badPath;
        out.message = "bad path `" + std::string(path, pathLength) + "`: " + error;
    } else if (parsed.index != 0 ? matches >= parsed.index : matches == 1) {
        // Without `#N` there must be exactly one match, and it is taken. With `#3` at least three
        // are needed, and the one at position 2 is taken; further matches do no harm, as the index
        // has settled the choice.
        const Named& m = parser.matches()[parsed.index != 0 ? parsed.index - 1 : 0];
        out.outcome = ListLookup::found;
        out.list = StatementList{pathOf(parsed), m.first, 0, 0, m.open, m.close};
        Locator(text, length).locate(m.first, out.list.line, out.list.column);
        if (spans != nullptr) {
            *spans = std::move(parser.spans());
        }
        // The parser hands the chosen values to the sink itself, so no strings are put into
        // `elements` on this route.
        if (sink != nullptr) {
            parser.handChosen(out.list, *sink);
            return out;
        }
        out.places = std::move(parser.places());
        parser.takeValues(elements);
        return out;
    } else {
        // leftOut makes a read of its own, so its values and count are held here and not mixed
        // with what the first parser read.
        Elements values;
        std::size_t count = 0;
        if (!leftOut(out, values, parser, parsed, notes, text, length, rules, spans, &count)) {
            explain(out, parser, parsed, text, length, rules);
            out.message += missingSemicolonHint(text, length, notes);
        } else if (sink != nullptr) {
            handStrings(out.list, values, out.places, count, *sink);
            out.places.clear();
            return out;
        } else {
            elements.splice(elements.end(), values);
            return out;
        }
    }
    // Reached when the read stopped, the path was bad or explain settled the lookup. No values are
    // returned then, so the findings that name one by index lose that index.
    for (const std::size_t i : parser.valueFindings()) {
        out.findings[i].value = kNoPosition;
    }
    return out;
}

std::vector<StatementList> listPaths(const char* text, std::size_t length, std::vector<Finding>* findings,
                                     const StatementRules& rules, bool* whole) {
    if (text == nullptr) {
        text = "";
    }
    std::vector<Finding> found;
    // allBlocks sets this to false when a limit stops the read; settle needs it even when the
    // caller passes no `whole`.
    bool read = true;
    std::vector<Block> blocks = allBlocks(text, length, found, rules, false, nullptr, read);
    // Line and column are worked out just for a caller who wants the findings, and these are added
    // behind those already in the vector.
    if (findings != nullptr) {
        settle(text, length, found, read);
        findings->insert(findings->end(), found.begin(), found.end());
    }
    if (whole != nullptr) {
        *whole = read;
    }
    std::vector<StatementList> lists;
    lists.reserve(blocks.size());
    // Moves out the public part of each block; the key that served for numbering goes away with
    // `blocks`.
    for (Block& b : blocks) {
        lists.push_back(std::move(b.list));
    }
    return lists;
}

Selection select(const char* text, std::size_t length, const char* pattern, std::size_t patternLength,
                 bool statements, bool values, const StatementRules& rules) {
    Selection out;
    if (text == nullptr) {
        text = "";
    }
    Path path;
    if (pattern == nullptr && values) {
        pattern = "**";  // every list is read: each a target
        patternLength = 2;
    }
    // parsePath writes its reason into out.error, which is then wrapped with the pattern. An error
    // that is not empty is also how publicSelection recognises a bad pattern, and the blocks and
    // lists stay empty.
    if (pattern != nullptr && !parsePath(pattern, patternLength, path, out.error)) {
        out.error = "bad pattern `" + std::string(pattern, patternLength) + "`: " + out.error;
        return out;
    }
    // Null without a pattern, so that allBlocks selects nothing out and lists every block. When
    // values are read it is not null, as the pattern has been set to `**` above.
    const Path* const chosen = pattern != nullptr ? &path : nullptr;
    // Values belong to lists, so `statements` has no effect when they are asked for. The result is
    // then in out.lists, and out.blocks stays empty.
    out.blocks = allBlocks(text, length, out.findings, rules, statements && !values, chosen, out.whole,
                           values ? &out.lists : nullptr, false, &out.includes);
    settle(text, length, out.findings, out.whole);
    locate(text, length, out.includes, [](Include& i) -> StatementList& { return i.place; });
    return out;
}

FileCheck checkStatements(const char* text, std::size_t length, const StatementRules& rules) {
    FileCheck out;
    if (text == nullptr) {
        text = "";
    }
    std::vector<Note> notes;
    StatementParser parser(text, length, rules, out.findings);
    parser.noteInto(notes);
    out.whole = parser.run();
    settle(text, length, out.findings, out.whole);
    // Brings the notes into the order of the findings, so that the loop below can walk the two
    // side by side instead of searching all notes for each finding.
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.offset < b.offset; });
    std::size_t n = 0;
    for (const Finding& f : out.findings) {
        // Stops at the first note of the finding's offset and does not pass it, so that a second
        // finding at the same offset can look through the same notes. With notes at 10, 40 and 40,
        // a finding at 40 sets n to 1 and tries the notes 1 and 2 for its kind.
        while (n < notes.size() && notes[n].offset < f.offset) {
            ++n;
        }
        const Note* note = nullptr;
        for (std::size_t k = n; k < notes.size() && notes[k].offset == f.offset; ++k) {
            if (notes[k].kind == f.kind) {
                note = &notes[k];
                break;
            }
        }
        // One message for each finding, at the same index, also when no note matches.
        out.messages.push_back(messageOf(text, length, f, note));
    }
    return out;
}

namespace {

// The `#N` of the lists that the same words lead to, for a read that hands
// lists out as it passes them: a first read hashes every selected list's key
// (8 bytes a list), and only keys whose hash comes again are counted by
// their bytes, in one more read when there are any, so that a hash shared by
// two different keys numbers nothing.
class Numbering {
public:
    // Counts the keys that `read` hands to its sink; `read` runs a parser.
    template <class Read>
    void count(Read read) {
        // In blocks, not one array that doubles: its copy while growing would
        // double the peak on a file of many short lists.
        std::deque<std::uint64_t> hashes;
        // The number needs to be known to be needed when a list is handed out, before later lists
        // of its key are seen; that is why counting comes as a separate read.
        read([&](const std::string& key) { hashes.push_back(hashOf(key)); });
        std::sort(hashes.begin(), hashes.end());
        // Equal hashes are neighbours after the sort. Comparing with back() takes each repeated
        // hash once: 3, 5, 5, 5, 9 leaves just 5. repeated_ comes out sorted, which the binary
        // search in mayRepeat depends on.
        for (std::size_t i = 1; i < hashes.size(); ++i) {
            if (hashes[i] == hashes[i - 1] && (repeated_.empty() || repeated_.back() != hashes[i])) {
                repeated_.push_back(hashes[i]);
            }
        }
        if (repeated_.empty()) {
            return;
        }
        // The second read must hand over the same keys as the first. Whole keys are stored for
        // repeated hashes alone, so a text without duplicates costs neither this read nor the map.
        read([&](const std::string& key) {
            if (mayRepeat(key)) {
                ++totals_[key].first;
            }
        });
    }

    // Numbers `b`'s path when another list has its key; in text order.
    void number(Block& b) {
        // repeated_ is also empty when count was not called, so an unused Numbering leaves every
        // path as it is.
        if (repeated_.empty() || !mayRepeat(keyOf(b))) {
            return;
        }
        const auto at = totals_.find(keyOf(b));
        // Two different keys with one hash each have a total of 1 here and get no number. For a
        // key with a total of 3 the second counter goes 1, 2, 3 over the calls, so each block must
        // be passed just once.
        if (at != totals_.end() && at->second.first > 1) {
            b.list.path += " #" + std::to_string(++at->second.second);
        }
    }

private:
    static std::uint64_t hashOf(const std::string& key) { return std::hash<std::string>()(key); }
    bool mayRepeat(const std::string& key) const {
        return std::binary_search(repeated_.begin(), repeated_.end(), hashOf(key));
    }
    std::vector<std::uint64_t> repeated_;
    std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> totals_;  // (lists, numbered so far)
};

// The pattern as `select` reads it: null for every list, or its error.
bool patternOf(const char*& pattern, std::size_t& patternLength, bool lists, Path& path, std::string& error) {
    // Pattern and length are references because the default is written back. Afterwards a pattern
    // that is not null means `path` is filled in, and a null one means that no selection is
    // wanted.
    if (pattern == nullptr && lists) {
        pattern = "**";
        patternLength = 2;
    }
    if (pattern != nullptr && !parsePath(pattern, patternLength, path, error)) {
        error = "bad pattern `" + std::string(pattern, patternLength) + "`: " + error;
        return false;
    }
    return true;
}

// Runs a read whose findings count for nothing, handing the key of each
// block it selects to its sink, to number them.
std::function<void(std::function<void(const std::string&)>)> firstRead(const char* text, std::size_t length,
                                                                       const StatementRules& rules,
                                                                       const Path* path, bool statements) {
    // Copies the rules but holds `text` and `path` as pointers, so both must outlive the returned
    // function. Each call runs a parser of its own, which lets Numbering::count read the text
    // twice.
    return [=](std::function<void(const std::string&)> sink) {
        std::vector<Finding> ignored;
        StatementRules counting = rules;
        counting.maxValues = 0;  // a limit on values, not on the lists counted
        StatementParser parser(text, length, counting, ignored);
        if (path != nullptr) {
            parser.select(*path);
        }
        parser.keysInto(std::move(sink), statements);
        parser.run();
    };
}

}  // namespace

Selection visitLists(const char* text, std::size_t length, const char* pattern, std::size_t patternLength,
                     const std::function<bool(const ListRead&, Block&)>& visit, const StatementRules& rules,
                     bool numbered) {
    Selection out;
    if (text == nullptr) {
        text = "";
    }
    Path path;
    if (!patternOf(pattern, patternLength, true, path, out.error)) {
        return out;
    }
    // Has to be complete before the read below starts, as a list's number goes on while the list
    // is handed out. With `numbered` false the extra read is saved and no path gets a `#N`.
    Numbering numbering;
    if (numbered) {
        numbering.count(firstRead(text, length, rules, &path, false));
    }
    Locator at(text, length);
    StatementParser parser(text, length, rules, out.findings);
    parser.includesInto(out.includes);
    parser.select(path);
    // Number and position are put on the block before the visitor sees it. The visitor's answer is
    // passed back to the parser, which is how it can end the read early.
    parser.visitInto([&](const ListRead& read) {
        Block& block = read.block;
        numbering.number(block);
        at.locate(block.list.offset, block.list.line, block.list.column);
        return visit(read, block);
    });
    // A read that the visitor ended is counted as whole: no limit stopped it, so there need not be
    // a limit's finding at the end, which settle and publicSelection would take from back() if
    // `whole` were false.
    out.whole = parser.run() || parser.halted();
    settle(text, length, out.findings, out.whole);
    locate(text, length, out.includes, [](Include& i) -> StatementList& { return i.place; });
    return out;
}

Selection visitBlocks(const char* text, std::size_t length, const char* pattern, std::size_t patternLength,
                      bool statements, const std::function<bool(Block&)>& visit,
                      const StatementRules& rules) {
    Selection out;
    if (text == nullptr) {
        text = "";
    }
    Path path;
    if (!patternOf(pattern, patternLength, false, path, out.error)) {
        return out;
    }
    // Unlike in visitLists, a missing pattern stays missing, and both reads then pass every block,
    // or every list when `statements` is false.
    const Path* const chosen = pattern != nullptr ? &path : nullptr;
    Numbering numbering;
    // The same pattern and the same `statements` as in the read below, so that the blocks counted
    // are the blocks handed out; otherwise the numbers would not fit.
    numbering.count(firstRead(text, length, rules, chosen, statements));
    Locator at(text, length);
    StatementParser parser(text, length, rules, out.findings);
    parser.includesInto(out.includes);
    if (chosen != nullptr) {
        parser.select(*chosen);
    }
    parser.visitBlocks(
        [&](Block& block) {
            numbering.number(block);
            at.locate(block.list.offset, block.list.line, block.list.column);
            return visit(block);
        },
        statements);
    out.whole = parser.run() || parser.halted();
    settle(text, length, out.findings, out.whole);
    locate(text, length, out.includes, [](Include& i) -> StatementList& { return i.place; });
    return out;
}

}  // namespace dnsarray_internal

DnsArray::ListLookup DnsArray::readList(const char* text, std::size_t length, const char* path,
                                        std::size_t pathLength, const StatementRules& rules) {
    return dnsarray_internal::readList(elements_, text, length, path, pathLength, rules);
}

DnsArray::ListLookup DnsArray::visitList(const char* text, std::size_t length, const char* path,
                                         std::size_t pathLength, ListVisit visit, void* context,
                                         const StatementRules& rules) {
    dnsarray_internal::Elements none;
    // The values and places come as pointers from the reader and are passed on uncopied, so the
    // visitor has them for the length of its call. `none` is there to fill the parameter: with a
    // sink set, the values do not go into it.
    const dnsarray_internal::ChosenSink sink = [&](const StatementList& found, const View* values,
                                                   const Place* places, std::size_t size,
                                                   std::size_t elements) {
        const ListView list{StatementBlock{found, false, elements}, values, places, size};
        visit(context, list);
    };
    return dnsarray_internal::readList(none, text, length, path, pathLength, rules, nullptr, &sink);
}

std::vector<DnsArray::StatementList> DnsArray::listPaths(const char* text, std::size_t length,
                                                         std::vector<Finding>* findings,
                                                         const StatementRules& rules) {
    return dnsarray_internal::listPaths(text, length, findings, rules, nullptr);
}

namespace {

// Takes over the path by move and leaves the block's key behind, which has no place in the public
// type.
DnsArray::StatementBlock publicBlock(dnsarray_internal::Block&& b) {
    return DnsArray::StatementBlock{std::move(b.list), b.statements, b.elements};
}

DnsArray::Selection publicSelection(dnsarray_internal::Selection&& in) {
    DnsArray::Selection out;
    out.findings = std::move(in.findings);
    // A bad pattern is asked about first, since nothing was read then. A read that is not whole
    // has the limit's finding last, and the message is built from it; in any other case the
    // outcome keeps its default.
    if (!in.error.empty()) {
        out.outcome = DnsArray::Selection::badPattern;
        out.message = std::move(in.error);
    } else if (!in.whole) {
        const DnsArray::Finding& last = out.findings.back();
        out.outcome = DnsArray::Selection::stopped;
        out.message = "the read stopped at " + dnsarray_internal::findingAt(last);
    }
    out.blocks.reserve(in.blocks.size());
    for (dnsarray_internal::Block& b : in.blocks) {
        out.blocks.push_back(publicBlock(std::move(b)));
    }
    out.includes.reserve(in.includes.size());
    for (dnsarray_internal::Include& i : in.includes) {
        out.includes.push_back(DnsArray::StatementInclude{std::move(i.file), i.place.path, i.place.offset,
                                                          i.place.line, i.place.column});
    }
    out.lists.reserve(in.lists.size());
    for (dnsarray_internal::FoundList& l : in.lists) {
        DnsArray::ListValues values;
        values.block = publicBlock(std::move(l.block));
        values.values.reserve(l.values.size());
        // The values are moved one string at a time, as they go from one kind of container to
        // another; the bytes are not copied.
        for (std::string& v : l.values) {
            values.values.push_back(std::move(v));
        }
        values.places = std::move(l.places);
        out.lists.push_back(std::move(values));
    }
    return out;
}

}  // namespace

DnsArray::Selection DnsArray::selectBlocks(const char* text, std::size_t length, const char* pattern,
                                           std::size_t patternLength, bool statements,
                                           const StatementRules& rules) {
    return publicSelection(
        dnsarray_internal::select(text, length, pattern, patternLength, statements, false, rules));
}

DnsArray::Selection DnsArray::readLists(const char* text, std::size_t length, const char* pattern,
                                        std::size_t patternLength, const StatementRules& rules) {
    return publicSelection(
        dnsarray_internal::select(text, length, pattern, patternLength, false, true, rules));
}

DnsArray::Selection DnsArray::visitLists(const char* text, std::size_t length, const char* pattern,
                                         std::size_t patternLength, ListVisit visit, void* context,
                                         const StatementRules& rules, bool numbered) {
    // One ListView serves every list of the read and is overwritten for each. A visitor that wants
    // to keep a path, values or places has to copy them before it returns.
    ListView list{StatementBlock(), nullptr, nullptr, 0};
    return publicSelection(dnsarray_internal::visitLists(
        text, length, pattern, patternLength,
        [&](const dnsarray_internal::ListRead& read, dnsarray_internal::Block& block) {
            list.block.list.path.assign(block.list.path);  // its bytes kept from one list to the next
            list.block.list.offset = block.list.offset;
            list.block.list.line = block.list.line;
            list.block.list.column = block.list.column;
            list.block.list.open = block.list.open;
            list.block.list.close = block.list.close;
            list.block.statements = false;
            list.block.elements = block.elements;
            list.values = read.values;
            list.places = read.places;
            list.size = read.size;
            return visit(context, list);
        },
        rules, numbered));
}

DnsArray::Selection DnsArray::visitBlocks(const char* text, std::size_t length, const char* pattern,
                                          std::size_t patternLength, bool statements, BlockVisit visit,
                                          void* context, const StatementRules& rules) {
    // One block is reused for the whole read, as in visitLists, so the reference given to the
    // visitor shows the next block after it returns.
    StatementBlock b{StatementList(), false, 0};
    return publicSelection(dnsarray_internal::visitBlocks(
        text, length, pattern, patternLength, statements,
        [&](dnsarray_internal::Block& block) {
            b.list.path.assign(block.list.path);  // its bytes kept from one block to the next
            b.list.offset = block.list.offset;
            b.list.line = block.list.line;
            b.list.column = block.list.column;
            b.list.open = block.list.open;
            b.list.close = block.list.close;
            b.statements = block.statements;
            b.elements = block.elements;
            return visit(context, b);
        },
        rules));
}

DnsArray::StatementCheck DnsArray::checkStatements(const char* text, std::size_t length,
                                                   const StatementRules& rules) {
    dnsarray_internal::FileCheck in = dnsarray_internal::checkStatements(text, length, rules);
    StatementCheck out;
    out.findings = std::move(in.findings);
    out.messages = std::move(in.messages);
    out.whole = in.whole;
    return out;
}
