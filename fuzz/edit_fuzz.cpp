// SPDX-License-Identifier: MIT
// Arbitrary text through the layout-keeping edit: whatever the text, an edit
// either gives a text that reads to exactly the values intended (the kept ones
// in order, then the added ones) or is refused; a removal alone only cuts
// bytes; and by path, every other list of the file keeps its values.
#include <DnsArray.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "require.h"

namespace {

using Outcome = DnsArray::EditResult::Outcome;

std::vector<std::string> valuesOf(const DnsArray& a) { return std::vector<std::string>(a.begin(), a.end()); }

// The values an edit intends: those of `before` that no remove names, then
// each add, unless addIfAbsent finds it there already.
std::vector<std::string> intended(const std::vector<std::string>& before, const DnsArray::Edits& e) {
    std::vector<std::string> out;
    for (const std::string& v : before) {
        if (std::find(e.remove.begin(), e.remove.end(), v) == e.remove.end()) {
            out.push_back(v);
        }
    }
    for (const std::string& v : e.add) {
        if (!e.addIfAbsent || std::find(out.begin(), out.end(), v) == out.end()) {
            out.push_back(v);
        }
    }
    return out;
}

// Whether `cut` is `text` with some bytes taken out and none put in.
bool onlyCut(const std::string& text, const std::string& cut) {
    std::size_t at = 0;
    for (const char c : cut) {
        at = text.find(c, at);
        if (at == std::string::npos) {
            return false;
        }
        ++at;
    }
    return true;
}

// Removes of values the text holds (picked by the control bytes), adds of
// plain words that any list can hold.
DnsArray::Edits editsFrom(const std::uint8_t* control, const std::vector<std::string>& values) {
    static const char* const kWords[] = {"a", "b", "192.0.2.9", "key \"k\"", "ns1.example.net"};
    DnsArray::Edits e;
    for (int i = 0; i < 2; ++i) {
        if (!values.empty() && (control[i] & 1) != 0) {
            e.remove.push_back(values[control[i] / 2 % values.size()]);
        }
        if ((control[i] & 2) != 0) {
            e.add.push_back(kWords[control[i] / 4 % (sizeof kWords / sizeof *kWords)]);
        }
    }
    e.addIfAbsent = (control[2] & 1) != 0;
    return e;
}

void bare(const std::string& text, const std::uint8_t* control) {
    DnsArray::ReadRules rules = DnsArray::ReadRules::configuration();
    rules.comments = (control[2] & 2) != 0;
    DnsArray before;
    before.read(text, rules);
    DnsArray::Edits e = editsFrom(control, valuesOf(before));
    e.add.erase(std::remove_if(e.add.begin(), e.add.end(),
                               [](const std::string& v) { return v.find(' ') != std::string::npos; }),
                e.add.end());
    const DnsArray::EditResult r = DnsArray::editList(text, rules, e);
    if (r.outcome != Outcome::edited) {
        require(r.text.empty() && !r.message.empty(), "a refusal gives a message and no text");
        return;
    }
    DnsArray after;
    after.read(r.text, rules);
    require(valuesOf(after) == intended(valuesOf(before), e), "a bare edit reads to other values");
    require(!e.add.empty() || onlyCut(text, r.text), "a removal put bytes in");
}

void byPath(const std::string& text, const std::uint8_t* control) {
    const std::vector<DnsArray::StatementList> lists = DnsArray::listPaths(text);
    if (lists.empty()) {
        return;
    }
    const std::string path = lists[control[3] % lists.size()].path;
    DnsArray before;
    before.readList(text, path);
    const DnsArray::Edits e = editsFrom(control, valuesOf(before));
    const DnsArray::EditResult r = DnsArray::editAt(text, path, e);
    if (r.outcome != Outcome::edited) {
        require(r.text.empty() && !r.message.empty(), "a refusal gives a message and no text");
        return;
    }
    DnsArray after;
    require(after.readList(r.text, path).outcome == DnsArray::ListLookup::found, "the list is gone");
    require(valuesOf(after) == intended(valuesOf(before), e), "an edit by path reads to other values");
    require(!e.add.empty() || onlyCut(text, r.text), "a removal put bytes in");
    // A nested list is one element of the list around it: removing it takes
    // its own lists along, one removed before it renumbers theirs, and an
    // edit inside it changes that element of every list around it. Every
    // other list stays as it was.
    const auto related = [](const DnsArray::StatementList& a, const DnsArray::StatementList& b) {
        const auto inside = [](const DnsArray::StatementList& inner, const DnsArray::StatementList& outer) {
            return outer.open < inner.open && inner.open < outer.close;
        };
        return a.open == b.open || inside(a, b) || inside(b, a);
    };
    const auto unrelated = [&related](const std::vector<DnsArray::StatementList>& all,
                                      const std::string& edited) {
        std::vector<DnsArray::StatementList> others;
        const auto at = std::find_if(all.begin(), all.end(), [&edited](const DnsArray::StatementList& list) {
            return list.path == edited;
        });
        for (const DnsArray::StatementList& list : all) {
            if (at == all.end() || !related(list, *at)) {
                others.push_back(list);
            }
        }
        return others;
    };
    // Matched in their order: a list of the same words elsewhere can change
    // its path (#N) when a list the edit removed took one of the numbers.
    const std::vector<DnsArray::StatementList> others = unrelated(lists, path);
    const std::vector<DnsArray::StatementList> kept = unrelated(DnsArray::listPaths(r.text), path);
    require(kept.size() == others.size(), "an edit changed the lists of the file");
    for (std::size_t i = 0; i < others.size() && i < kept.size(); ++i) {
        DnsArray was, is;
        was.readList(text, others[i].path);
        is.readList(r.text, kept[i].path);
        require(was == is, "an edit changed another list");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);
    if ((data[2] & 4) != 0) {
        byPath(text, data);
    } else {
        bare(text, data);
    }
    return 0;
}
