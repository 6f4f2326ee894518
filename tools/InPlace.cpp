// SPDX-License-Identifier: MIT
#include "InPlace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Files.h"
#include "Input.h"
#include "Messages.h"
#include "Plan.h"

namespace tool {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }
bool isBlank(char c) { return isSpace(c) || c == '\r'; }  // a CR before a line's LF too

// Replaces text[at, at + length) with `insert`.
struct Splice {
    std::size_t at;
    std::size_t length;
    std::string insert;
};

// Where the list's closing brace stands: the first '}' after `from` that the
// reading rules do not drop as part of a comment, or npos. Nothing after the
// last value is a value, so a '}' is outside comments exactly when a value
// put right after it reads.
std::size_t closingBrace(const std::string& text, std::size_t from, const DnsArray::ReadRules& rules) {
    for (std::size_t at = text.find('}', from); at != std::string::npos; at = text.find('}', at + 1)) {
        DnsArray probe;
        probe.read(text.substr(from, at - from) + " x;", rules);
        if (probe.size() != 0) {
            return at;
        }
    }
    return std::string::npos;
}

std::size_t lineStartOf(const std::string& text, std::size_t at) {
    const std::size_t newline = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    return newline == std::string::npos ? 0 : newline + 1;
}

// The edits that remove the values marked in `removed` and add `added`, each
// keeping the rest of `text` byte for byte.
std::vector<Splice> editsOf(const std::string& text, const std::vector<DnsArray::Place>& places,
                            const std::vector<bool>& removed, const std::vector<std::string_view>& added,
                            const DnsArray::ReadRules& rules) {
    std::vector<Splice> splices;
    // Each removed value with its ';' and the blanks after it, in text order.
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (removed[i]) {
            const DnsArray::Place& place = places[i];
            std::size_t stop =
                place.semicolon != DnsArray::Finding::noValue ? place.semicolon + 1 : place.end;
            while (stop < text.size() && isSpace(text[stop])) {
                ++stop;
            }
            cuts.emplace_back(place.begin, stop);
        }
    }
    // A line that the cuts leave blank goes whole, its line end too.
    for (std::size_t k = 0; k < cuts.size();) {
        const std::size_t lineStart = lineStartOf(text, cuts[k].first);
        std::size_t lineEnd = std::min(text.find('\n', cuts[k].second), text.size());
        std::size_t m = k + 1;
        for (; m < cuts.size() && cuts[m].first < lineEnd; ++m) {
            lineEnd = std::min(text.find('\n', cuts[m].second), text.size());
        }
        bool blank = true;
        std::size_t at = lineStart;
        for (std::size_t q = k; q <= m; ++q) {
            const std::size_t to = q < m ? cuts[q].first : lineEnd;
            blank = blank && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                                         text.begin() + static_cast<std::ptrdiff_t>(to), isBlank);
            at = q < m ? cuts[q].second : at;
        }
        if (blank) {
            splices.push_back({lineStart, std::min(lineEnd + 1, text.size()) - lineStart, ""});
        } else {
            for (std::size_t q = k; q < m; ++q) {
                std::size_t start = cuts[q].first;
                const std::size_t end = cuts[q].second;
                if (end == text.size() || text[end] == '\n' || text.compare(end, 2, "\r\n") == 0) {
                    // last on its line: the blanks before it go instead of after
                    const std::size_t floor = q > k ? cuts[q - 1].second : lineStart;
                    while (start > floor && isSpace(text[start - 1])) {
                        --start;
                    }
                }
                splices.push_back({start, cuts[q].second - start, ""});
            }
        }
        k = m;
    }
    if (added.empty()) {
        return splices;
    }
    // The last value kept, or none, and where the added ones go: never inside
    // a removed one.
    const DnsArray::Place* last = nullptr;
    for (std::size_t i = places.size(); i-- > 0;) {
        if (!removed[i]) {
            last = &places[i];
            break;
        }
    }
    const std::size_t anchor = last == nullptr                                 ? 0
                               : last->semicolon != DnsArray::Finding::noValue ? last->semicolon + 1
                                                                               : last->end;
    if (last != nullptr && last->semicolon == DnsArray::Finding::noValue) {
        splices.push_back({last->end, 0, ";"});
    }
    // The closing brace is sought past every value read, removed ones too.
    std::size_t open;
    if (places.empty()) {  // the values go after the opening brace
        const std::size_t brace = text.find('{');
        open = brace == std::string::npos ? 0 : brace + 1;
    } else {
        const DnsArray::Place& final = places.back();
        open = final.semicolon != DnsArray::Finding::noValue ? final.semicolon + 1 : final.end;
    }
    const std::size_t brace = closingBrace(text, open, rules);
    std::string insert;
    if (brace == std::string::npos) {
        if (last == nullptr) {  // no list at all: write one
            insert = text.empty() || text.back() == '\n' ? "{" : " {";
            for (const std::string_view value : added) {
                insert += " " + std::string(value) + ";";
            }
            insert += " }\n";
            splices.push_back({text.size(), 0, insert});
        } else {
            for (const std::string_view value : added) {
                insert += " " + std::string(value) + ";";
            }
            splices.push_back({anchor, 0, insert});
        }
    } else if (text.find('\n', places.empty() ? open : places.front().begin) < brace) {  // over several lines
        const std::size_t braceLine = lineStartOf(text, brace);
        std::string indent;
        if (last != nullptr) {
            const std::size_t valueLine = lineStartOf(text, last->begin);
            for (std::size_t k = valueLine; k < last->begin && (text[k] == ' ' || text[k] == '\t'); ++k) {
                indent += text[k];
            }
        } else {
            for (std::size_t k = braceLine; k < brace && (text[k] == ' ' || text[k] == '\t'); ++k) {
                indent += text[k];
            }
            indent += "    ";
        }
        const bool crlf = braceLine >= 2 && text[braceLine - 2] == '\r';
        // Before the brace's line when nothing kept stands before the brace on
        // it, else on lines of their own after the last value.
        bool braceAlone = true;
        for (std::size_t k = braceLine; k < brace && braceAlone; ++k) {
            braceAlone =
                isBlank(text[k]) || std::any_of(splices.begin(), splices.end(), [k](const Splice& cut) {
                    return cut.at <= k && k < cut.at + cut.length;
                });
        }
        if (braceAlone || last == nullptr) {
            for (const std::string_view value : added) {
                insert += indent + std::string(value) + (crlf ? ";\r\n" : ";\n");
            }
            splices.push_back({braceLine, 0, insert});
        } else {
            for (const std::string_view value : added) {
                insert += (crlf ? "\r\n" : "\n") + indent + std::string(value) + ";";
            }
            splices.push_back({anchor, 0, insert});
        }
    } else if (last != nullptr) {  // one line: after the last value
        for (const std::string_view value : added) {
            insert += " " + std::string(value) + ";";
        }
        splices.push_back({anchor, 0, insert});
    } else {  // an empty one-line list
        insert = brace > 0 && text[brace - 1] == ' ' ? "" : " ";
        for (const std::string_view value : added) {
            insert += std::string(value) + "; ";
        }
        splices.push_back({brace, 0, insert});
    }
    return splices;
}

std::string applied(const std::string& text, std::vector<Splice> splices) {
    std::stable_sort(splices.begin(), splices.end(),
                     [](const Splice& a, const Splice& b) { return a.at < b.at; });
    std::string result;
    result.reserve(text.size() + 64);
    std::size_t from = 0;
    for (const Splice& splice : splices) {
        // An insertion that falls inside a removed stretch goes at its end.
        const std::size_t at = std::max(splice.at, from);
        result.append(text, from, at - from);
        result += splice.insert;
        from = at + splice.length;
    }
    result.append(text, from, std::string::npos);
    return result;
}

}  // namespace

int editInPlace(const Options& options) {
    const Plan plan(options);
    const DnsArray::ReadRules rules = options.rules();
    EditedFiles files(options.files);  // locked until the end
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = named(files.path(i));
        Seen seen(options.ignoreCase);  // each file is a list of its own
        const std::string& text = files.text(i);
        DnsArray values;
        std::vector<DnsArray::Finding> findings;
        std::vector<DnsArray::Place> places;
        DnsArray::Reader reader(rules);
        std::vector<DnsArray::Finding>* const found = options.strict ? &findings : nullptr;
        reader.feed(values, text.data(), text.size(), found, &places);
        reader.finish(values, found, &places);
        if (!findings.empty()) {
            fail(findingLine(path, findings.front()));
        }
        std::vector<bool> removed;
        removed.reserve(places.size());
        for (const std::string& value : values) {
            removed.push_back(!plan.keeps(value) || (options.unique && !seen.first(value)));
        }
        std::vector<std::string_view> added;
        for (const std::string_view value : plan.appended) {
            if (!options.unique || seen.first(value)) {
                added.push_back(value);
            }
        }
        std::string edited = applied(text, editsOf(text, places, removed, added, rules));
        if (edited != text) {
            files.replace(i, std::move(edited));
        }
    }
    files.commit(options.suffix);
    return 0;
}

}  // namespace tool
