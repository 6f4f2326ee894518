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

// An element's words, each quoted one that holds only bytes a bare word may
// hold unquoted: the statement file's equality, written plainly.
std::vector<std::string> wordsOf(const std::string& v) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!quoted && v[i] == ' ') {
            words.push_back(word);
            word.clear();
            continue;
        }
        if (v[i] == '"') {
            quoted = !quoted;
        } else if (quoted && v[i] == '\\' && i + 1 < v.size()) {
            word += v[i++];
        }
        word += v[i];
    }
    words.push_back(word);
    for (std::string& w : words) {
        const std::string inner =
            w.size() >= 2 && w.front() == '"' && w.back() == '"' ? w.substr(1, w.size() - 2) : "";
        const bool bare =
            !inner.empty() && inner[0] != '!' && inner.find("//") == std::string::npos &&
            inner.find("/*") == std::string::npos && std::all_of(inner.begin(), inner.end(), [](char c) {
                const auto b = static_cast<unsigned char>(c);
                return b > 0x20 && b != 0x7f && std::string("\";{}\\#").find(c) == std::string::npos;
            });
        if (bare) {
            w = inner;
        }
    }
    return words;
}

// Whether `option` matches element `v`: bytes alike in a bare list; under a
// path words alike, or one address followed by port, key or tls words.
bool matches(const std::string& option, const std::string& v, bool byWords) {
    if (!byWords) {
        return option == v;
    }
    const std::vector<std::string> o = wordsOf(option);
    const std::vector<std::string> w = wordsOf(v);
    std::string next = w.size() > 1 ? w[1] : "";
    std::transform(next.begin(), next.end(), next.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return o == w || (o.size() == 1 && w.size() > 1 && o[0] == w[0] &&
                      (next == "port" || next == "key" || next == "tls"));
}

// The values an edit intends: those of `before` that no remove matches,
// then each add, unless addIfAbsent finds it there already.
std::vector<std::string> intended(const std::vector<std::string>& before, const DnsArray::Edits& e,
                                  bool byWords = false) {
    std::vector<std::string> out;
    for (const std::string& v : before) {
        if (std::none_of(e.remove.begin(), e.remove.end(),
                         [&](const std::string& r) { return matches(r, v, byWords); })) {
            out.push_back(v);
        }
    }
    const std::size_t kept = out.size();
    for (const std::string& v : e.add) {
        const auto present = [&](const std::string& o) { return matches(v, o, byWords); };
        if (!e.addIfAbsent ||
            (std::none_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(kept), present) &&
             std::find(out.begin() + static_cast<std::ptrdiff_t>(kept), out.end(), v) == out.end())) {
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
    require(valuesOf(after) == intended(valuesOf(before), e, true), "an edit by path reads to other values");
    require(!e.add.empty() || onlyCut(text, r.text), "a removal put bytes in");
    // A nested list is one element of the list around it: removing it takes
    // its own lists along, and an edit inside it changes that element of
    // every list around it. Every other list stays as it was, matched in
    // order, since a list of the same words elsewhere can change its path
    // (#N) when a list the edit removed took one of the numbers.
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

// Every list at once (`**`), edited in one run, as each would be alone: a
// list that holds no nested list reads to its own values edited. Removals are
// of plain values, so that no list goes and the lists stay matched in order.
// With `create`, through editOrCreatePaths, which creates nothing under `**`
// (no block lacks what its last word names) and so must edit as editPaths.
void everyList(const std::string& text, const std::uint8_t* control) {
    const DnsArray::Selection before = DnsArray::readLists(text, "**");
    if (before.outcome != DnsArray::Selection::selected) {
        return;
    }
    std::vector<std::string> plain;
    for (const DnsArray::ListValues& list : before.lists) {
        for (const std::string& v : list.values) {
            if (v.find('{') == std::string::npos) {
                plain.push_back(v);
            }
        }
    }
    const DnsArray::Edits e = editsFrom(control, plain);
    const std::vector<std::string> paths(1, "**");
    std::vector<DnsArray::EditReport> reports;
    const DnsArray::EditResult r =
        (control[3] & 1) != 0 ? DnsArray::editOrCreatePaths(text.data(), text.size(), paths, e,
                                                            DnsArray::StatementRules(), nullptr, &reports)
                              : DnsArray::editPaths(text.data(), text.size(), paths, e,
                                                    DnsArray::StatementRules(), nullptr, &reports);
    if (r.outcome != Outcome::edited) {
        require(r.text.empty() && !r.message.empty(), "a refusal gives a message and no text");
        return;
    }
    require(reports.size() == 1 && reports[0].lists == before.lists.size(), "a list went unedited");
    const DnsArray::Selection after = DnsArray::readLists(r.text, "**");
    require(after.lists.size() == before.lists.size(), "an edit of every list changed their number");
    for (std::size_t i = 0; i < before.lists.size() && i < after.lists.size(); ++i) {
        const std::vector<std::string>& was = before.lists[i].values;
        if (std::none_of(was.begin(), was.end(),
                         [](const std::string& v) { return v.find('{') != std::string::npos; })) {
            require(after.lists[i].values == intended(was, e, true),
                    "an edit of every list reads to other values");
        }
    }
    require(!e.add.empty() || onlyCut(text, r.text), "a removal put bytes in");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);
    if ((data[2] & 4) != 0) {
        byPath(text, data);
        if ((data[2] & 8) != 0) {
            everyList(text, data);
        }
    } else {
        bare(text, data);
    }
    return 0;
}
