// SPDX-License-Identifier: MIT
// Arbitrary bytes through the statement reader: the lists it gives, their
// places and values, agree with the plain model of statements_model.h; every
// listed path reads back to its list; findings stand in text order at their
// lines and columns; a limit only ever cuts the listing short (lists count
// as they close); the whole-file check gives the listing's findings, a
// message each; `**` reads every list with the model's values, and the
// visits give what the selections hold.
#include <DnsArray.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "require.h"
#include "statements_model.h"

namespace {

using Finding = DnsArray::Finding;

void lineAndColumn(const std::string& text, std::size_t offset, std::size_t& line, std::size_t& column) {
    line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    column = offset - start + 1;
}

void checkFindings(const std::string& text, const std::vector<Finding>& findings, bool whole) {
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const bool limit = !whole && i + 1 == findings.size();
        require(limit || i == 0 || findings[i - 1].offset <= findings[i].offset,
                "findings out of text order");
        require(findings[i].offset <= text.size(), "a finding past the text");
        std::size_t line = 0, column = 0;
        lineAndColumn(text, findings[i].offset, line, column);
        require(findings[i].line == line && findings[i].column == column,
                "a finding's line or column is wrong");
    }
}

void againstTheModel(const std::string& text, const std::vector<DnsArray::StatementList>& listed) {
    const std::vector<statements_model::List> model = statements_model::lists(text);
    require(listed.size() == model.size(), "another number of lists than the model's");
    for (std::size_t i = 0; i < model.size(); ++i) {
        std::size_t index = 0;
        require(statements_model::pathWords(listed[i].path, index) == model[i].path, "a path's words differ");
        require(listed[i].offset == model[i].first && listed[i].open == model[i].open &&
                    listed[i].close == model[i].close,
                "a list stands elsewhere than in the model");
        DnsArray values;
        const DnsArray::ListLookup at = values.readList(text, listed[i].path);
        require(at.outcome == DnsArray::ListLookup::found, "a listed path selects no list");
        require(at.list.open == model[i].open && at.list.close == model[i].close,
                "a path selects another list");
        require(std::vector<std::string>(values.begin(), values.end()) == model[i].values, "values differ");
        require(at.places.size() == model[i].values.size(), "a place per value");
        for (std::size_t v = 0; v < at.places.size(); ++v) {
            require(at.places[v].begin == model[i].begins[v] && at.places[v].end == model[i].ends[v] &&
                        at.places[v].semicolon == model[i].semicolons[v],
                    "a place differs from the model's");
        }
    }
}

}  // namespace

// Byte 0 picks the limits for a second listing; the rest is the text, and its
// first line is also tried as a path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<Finding> findings;
    const std::vector<DnsArray::StatementList> listed = DnsArray::listPaths(text, &findings);
    checkFindings(text, findings, true);
    if (statements_model::depth(text) <= 256) {
        againstTheModel(text, listed);
    }

    DnsArray::StatementRules rules;
    rules.maxValues = data[0] & 3;
    rules.maxDepth = (data[0] >> 2) & 7;
    rules.maxValueBytes = (data[0] >> 5) * 4;
    std::vector<Finding> limited;
    const std::vector<DnsArray::StatementList> cut = DnsArray::listPaths(text, &limited, rules);
    // Lists count as they close (a nested list before the list around it),
    // so a limit gives some of the lists, each as the whole listing has it.
    require(cut.size() <= listed.size(), "a limit gave more lists");
    std::size_t next = 0;
    for (const DnsArray::StatementList& list : cut) {
        while (next < listed.size() && listed[next].open != list.open) {
            ++next;
        }
        require(next < listed.size(), "a limit gave other lists");
    }
    const bool stopped = !limited.empty() && (limited.back().kind == Finding::tooDeep ||
                                              limited.back().kind == Finding::tooManyValues ||
                                              limited.back().kind == Finding::valueTooLong);
    checkFindings(text, limited, !stopped);

    DnsArray a;
    const std::string path = text.substr(0, text.find('\n'));
    const DnsArray::ListLookup at = a.readList(text, path);
    require((at.outcome == DnsArray::ListLookup::found) == at.message.empty(),
            "a message exactly on failure");
    require(at.outcome == DnsArray::ListLookup::found || a.empty(), "values appended without a list found");

    // The whole-file check: the listing's findings, each with a message.
    const DnsArray::StatementCheck check = DnsArray::checkStatements(text);
    require(check.whole && check.findings.size() == findings.size() &&
                check.messages.size() == check.findings.size(),
            "the check gives the file's findings, a message each");
    for (std::size_t i = 0; i < findings.size(); ++i) {
        require(check.findings[i].kind == findings[i].kind &&
                    check.findings[i].offset == findings[i].offset && !check.messages[i].empty(),
                "the check's findings are the listing's");
    }
    // Every list at once, in one read: the lists listed, each with the values
    // its path reads; and the first line as a pattern never breaks a rule.
    const DnsArray::Selection every = DnsArray::readLists(text, "**");
    require(every.lists.size() == listed.size(), "`**` reads every list");
    for (std::size_t i = 0; i < listed.size(); ++i) {
        require(every.lists[i].block.list.path == listed[i].path &&
                    every.lists[i].block.list.open == listed[i].open,
                "`**` reads the lists listed, in their order");
    }
    if (statements_model::depth(text) <= 256) {
        const std::vector<statements_model::List> model = statements_model::lists(text);
        for (std::size_t i = 0; i < model.size() && i < every.lists.size(); ++i) {
            require(every.lists[i].values == model[i].values, "`**` reads each list's values");
        }
    }
    const DnsArray::Selection chosen = DnsArray::selectBlocks(text, path, true);
    require(chosen.outcome != DnsArray::Selection::selected || chosen.message.empty(),
            "a message only on failure");

    // A visit hands out what a selection holds, in the same order: `**` and
    // the first line as a pattern, lists with their values and places, and
    // blocks of statements too.
    for (const std::string& pattern : {std::string("**"), path}) {
        const DnsArray::Selection held = pattern == "**" ? every : DnsArray::readLists(text, pattern);
        std::size_t i = 0;
        const DnsArray::Selection visited =
            DnsArray::visitLists(text, pattern, [&](const DnsArray::ListView& l) {
                require(i < held.lists.size(), "a visit gives more lists than the selection");
                const DnsArray::ListValues& h = held.lists[i++];
                require(l.block.list.path == h.block.list.path && l.block.list.open == h.block.list.open &&
                            l.block.list.line == h.block.list.line &&
                            l.block.list.column == h.block.list.column &&
                            l.block.elements == h.block.elements && l.size == h.values.size(),
                        "a visit gives another list than the selection, or elsewhere");
                for (std::size_t v = 0; v < l.size; ++v) {
                    require(l.values[v].str() == h.values[v] && l.places[v].begin == h.places[v].begin &&
                                l.places[v].semicolon == h.places[v].semicolon,
                            "a visit gives another value than the selection");
                }
                return true;
            });
        require(i == held.lists.size() && visited.outcome == held.outcome &&
                    visited.findings.size() == held.findings.size(),
                "a visit gives every list the selection holds, and its findings");
    }
    std::size_t b = 0;
    struct Each {
        const DnsArray::Selection& chosen;
        std::size_t& at;
        static bool on(void* context, const DnsArray::StatementBlock& block) {
            Each& e = *static_cast<Each*>(context);
            require(e.at < e.chosen.blocks.size(), "a visit gives more blocks than the selection");
            const DnsArray::StatementBlock& h = e.chosen.blocks[e.at++];
            require(block.list.path == h.list.path && block.list.open == h.list.open &&
                        block.list.line == h.list.line && block.statements == h.statements &&
                        block.elements == h.elements,
                    "a visit gives another block than the selection");
            return true;
        }
    } each{chosen, b};
    const DnsArray::Selection blocks =
        DnsArray::visitBlocks(text.data(), text.size(), path.data(), path.size(), true, &Each::on, &each,
                              DnsArray::StatementRules());
    require(b == chosen.blocks.size() && blocks.outcome == chosen.outcome, "a visit gives every block");
    return 0;
}
