// SPDX-License-Identifier: MIT
// The view reader held to the list readers: for one text under one set of
// rules, the values, places, findings and the end that `read`, `readChecked`
// and `Reader` give, through every way the view reader walks. Shared by the
// reading tests and the fuzz target.
#ifndef DNSARRAY_TESTS_VIEWS_CHECK_H
#define DNSARRAY_TESTS_VIEWS_CHECK_H

#include <DnsArray.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

namespace views_check {

using Finding = DnsArray::Finding;
using Place = DnsArray::Place;
using Views = DnsArray::Views;

struct Read {
    std::vector<std::string> values;
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> places;
    std::vector<std::tuple<unsigned, std::size_t, std::size_t, std::size_t, std::size_t>> findings;
    bool complete = true;

    bool operator==(const Read& o) const {
        return values == o.values && places == o.places && findings == o.findings && complete == o.complete;
    }
};

inline void addPlace(Read& read, const Place& p) { read.places.emplace_back(p.begin, p.end, p.semicolon); }
inline void addFinding(Read& read, const Finding& f) {
    read.findings.emplace_back(f.kind, f.offset, f.line, f.column, f.value);
}

// A batch at a time, copying each value while its view is valid.
inline Read byBatches(const std::string& text, const DnsArray::CheckRules& rules, unsigned asks) {
    Read read;
    Views views(text.data(), text.size(), rules, asks);
    while (views.next()) {
        for (std::size_t i = 0; i < views.size(); ++i) {
            read.values.push_back(views.values()[i].str());
            if ((asks & Views::withPlaces) != 0) {
                addPlace(read, views.places()[i]);
            }
        }
        for (std::size_t i = 0; i < views.findingCount(); ++i) {
            addFinding(read, views.findings()[i]);
        }
    }
    read.complete = views.complete();
    return read;
}

// What a Reader fed the whole text gives, as a Read.
inline Read byReader(const std::string& text, const DnsArray::CheckRules& rules, bool places, bool findings) {
    DnsArray array;
    std::vector<Place> p;
    std::vector<Finding> f;
    DnsArray::Reader reader(rules);
    const bool fed =
        reader.feed(array, text.data(), text.size(), findings ? &f : nullptr, places ? &p : nullptr);
    const bool finished = reader.finish(array, findings ? &f : nullptr, places ? &p : nullptr);
    Read read;
    read.values.assign(array.begin(), array.end());
    for (const Place& place : p) {
        addPlace(read, place);
    }
    for (const Finding& finding : f) {
        addFinding(read, finding);
    }
    read.complete = fed && finished;
    return read;
}

// Empty when the view reader agrees with the list readers on `text` under
// `rules` (with at most `maxFindings` findings); else what disagrees.
inline std::string disagreement(const std::string& text, const DnsArray::ReadRules& rules,
                                std::size_t maxFindings = 0) {
    const DnsArray::CheckRules checkRules(rules, maxFindings);
    DnsArray read;
    Read expected;
    expected.complete = read.read(text, rules);
    expected.values.assign(read.begin(), read.end());
    if (!(byBatches(text, DnsArray::CheckRules(rules), Views::valuesAlone) == expected)) {
        return "values alone";
    }
    if (Views::count(text.data(), text.size(), rules) != expected.values.size()) {
        return "count";
    }
    Read ranged;
    Views range(text.data(), text.size(), rules);
    for (DnsArray::View v : range) {
        ranged.values.push_back(v.str());
    }
    ranged.complete = range.complete();
    if (!(ranged == expected)) {
        return "the range";
    }
    Read visited;
    Views visitor(text.data(), text.size(), rules);
    visited.complete = visitor.each([&](DnsArray::View v) { visited.values.push_back(v.str()); });
    if (!(visited == expected)) {
        return "the visitor";
    }
    if (!(byBatches(text, DnsArray::CheckRules(rules), Views::withPlaces) ==
          byReader(text, DnsArray::CheckRules(rules), true, false))) {
        return "places";
    }
    const unsigned all = Views::withPlaces | Views::withFindings;
    if (!(byBatches(text, checkRules, all) == byReader(text, checkRules, true, true))) {
        return "places and findings";
    }
    // Findings alone, as readChecked gives them.
    DnsArray checked;
    Read found;
    for (const Finding& f : checked.readChecked(text, checkRules)) {
        addFinding(found, f);
    }
    found.values.assign(checked.begin(), checked.end());
    Read viewed = byBatches(text, checkRules, Views::withFindings);
    viewed.complete = true;  // readChecked says it by its last finding
    if (!(viewed == found)) {
        return "findings";
    }
    return "";
}

}  // namespace views_check

#endif
