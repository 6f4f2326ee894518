// SPDX-License-Identifier: MIT
// The layout-keeping edit: removals and additions as splices of the text, every
// other byte left as it stands, and the result read back before it is given.
#include "Edit.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

#include "Located.h"
#include "RulesReader.h"
#include "StatementParser.h"
#include "StatementPath.h"
#include "Statements.h"

namespace dnsarray_internal {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }
bool isBlank(char c) { return isSpace(c) || c == '\r'; }  // a CR before a line's LF too

std::size_t lineStartOf(std::string_view text, std::size_t at) {
    const std::size_t newline = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    return newline == std::string_view::npos ? 0 : newline + 1;
}

bool allBlank(std::string_view text, std::size_t from, std::size_t to) {
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                       text.begin() + static_cast<std::ptrdiff_t>(to), isBlank);
}

// Whether text[at, lineEnd) holds only blanks and comments that end on it.
bool blankToLineEnd(std::string_view text, std::size_t at, std::size_t lineEnd, bool comments) {
    const std::string_view line = text.substr(0, lineEnd);
    while (at < lineEnd) {
        if (isBlank(text[at])) {
            ++at;
            continue;
        }
        const CommentStart comment =
            comments ? commentAt(line.data() + at, line.data() + line.size()) : CommentStart::kNone;
        if (comment != CommentStart::kBlock) {
            return comment == CommentStart::kLine;
        }
        const std::size_t close = line.find("*/", at + 2);
        if (close == std::string_view::npos) {
            return false;
        }
        at = close + 2;
    }
    return true;
}

// The first '\n' at or past a position, asked for positions that never go
// back: a long line of many edits is scanned once, not once per edit.
class NextNewline {
public:
    explicit NextNewline(std::string_view text) : text_(text) {}
    std::size_t at(std::size_t from) {
        if (!known_ || from > found_) {
            found_ = std::min(text_.find('\n', from), text_.size());
            known_ = true;
        }
        return found_;
    }

private:
    std::string_view text_;
    bool known_ = false;
    std::size_t found_ = 0;
};

// The line end that `text` writes: CRLF when its first line ends so.
bool writesCrlf(std::string_view text) {
    const std::size_t newline = text.find('\n');
    return newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r';
}

// Each removed element with its ';' and the blanks after it; a line that the
// cuts leave blank (but for a comment after them) goes whole.
void cutRemoved(std::string_view text, const ListLayout& layout, std::vector<Splice>& splices) {
    const std::size_t size = text.size();
    // Made as needed, not held: a cut costs no memory beyond the place it is of.
    // A comment that ends right before an element, only blanks between, on
    // its line, says what the element is: it goes with it.
    const struct Cuts {
        std::string_view text;
        const std::vector<Place>& removed;
        bool comments;
        std::size_t size() const { return removed.size(); }
        std::pair<std::size_t, std::size_t> operator[](std::size_t q) const {
            const Place& place = removed[q];
            std::size_t stop = place.semicolon != kNoPosition ? place.semicolon + 1 : place.end;
            while (stop < text.size() && isSpace(text[stop])) {
                ++stop;
            }
            std::size_t begin = place.begin;
            std::size_t before = begin;
            while (before > 0 && isSpace(text[before - 1])) {
                --before;
            }
            if (comments && before >= 2 && text.compare(before - 2, 2, "*/") == 0) {
                const std::size_t open = text.rfind("/*", before - 2);
                const std::size_t floor = q > 0 ? removed[q - 1].end : 0;
                if (open != std::string_view::npos && open >= lineStartOf(text, before) && open >= floor) {
                    begin = open;
                }
            }
            return {begin, stop};
        }
    } cuts{text, layout.removed, layout.comments};
    NextNewline newline(text);
    for (std::size_t k = 0; k < cuts.size();) {
        const std::size_t lineStart = lineStartOf(text, cuts[k].first);
        std::size_t lineEnd = newline.at(cuts[k].second);
        std::size_t m = k + 1;
        for (; m < cuts.size() && cuts[m].first < lineEnd; ++m) {
            lineEnd = newline.at(cuts[m].second);
        }
        bool blank = true;
        std::size_t at = lineStart;
        for (std::size_t q = k; q < m && blank; ++q) {
            blank = allBlank(text, at, cuts[q].first);
            at = cuts[q].second;
        }
        if (blank && blankToLineEnd(text, at, lineEnd, layout.comments)) {
            std::size_t start = lineStart;
            // So does a comment alone on the line above, unless a cut took it.
            if (layout.comments && start > 0 &&
                (splices.empty() || splices.back().at + splices.back().length < start)) {
                const std::size_t above = lineStartOf(text, start - 1);
                std::size_t first = above;
                while (first < start - 1 && isBlank(text[first])) {
                    ++first;
                }
                if (first < start - 1 && (layout.open == kNoPosition || above > layout.open) &&
                    (text[first] == '#' || text.compare(first, 2, "//") == 0 ||
                     text.compare(first, 2, "/*") == 0) &&
                    blankToLineEnd(text, first, start - 1, true)) {
                    start = above;
                }
            }
            std::size_t stop = std::min(lineEnd + 1, size);
            // The text's last line, with no line end: the one before it goes
            // instead, so that the text still ends as it did; lines cut whole
            // just before it join its cut, which takes the line end before them.
            if (lineEnd == size && !splices.empty() && splices.back().at + splices.back().length == start) {
                start = splices.back().at;
                splices.pop_back();
            }
            if (lineEnd == size && start > 0) {
                --start;
                start -= start > 0 && text[start - 1] == '\r' ? 1 : 0;
                stop = size;
            }
            splices.push_back({start, stop - start, std::string()});
        } else {
            for (std::size_t q = k; q < m; ++q) {
                std::size_t start = cuts[q].first;
                std::size_t end = cuts[q].second;
                const Place& place = layout.removed[q];
                const std::size_t semicolon =
                    place.semicolon != kNoPosition ? place.semicolon + 1 : place.end;
                // Before a comment that stays, the blanks before the element go
                // and those after it stay, a tab a tab.
                const bool commentAfter =
                    layout.comments && end > semicolon && end < size &&
                    (text[end] == '#' || text.compare(end, 2, "//") == 0 || text.compare(end, 2, "/*") == 0);
                if (commentAfter && !allBlank(text, lineStart, start)) {
                    end = semicolon;
                    const std::size_t floor = q > k ? cuts[q - 1].second : lineStart;
                    while (start > floor && isSpace(text[start - 1])) {
                        --start;
                    }
                } else if (end == size || text[end] == '\n' || text.compare(end, 2, "\r\n") == 0) {
                    // last on its line: the blanks before it go instead of after
                    const std::size_t floor = q > k ? cuts[q - 1].second : lineStart;
                    while (start > floor && isSpace(text[start - 1])) {
                        --start;
                    }
                }
                if (!splices.empty() && splices.back().at + splices.back().length == start) {
                    splices.back().length += end - start;  // one cut for a run of removed values
                } else {
                    splices.push_back({start, end - start, std::string()});
                }
            }
        }
        k = m;
    }
}

// Whether nothing but blanks and removed bytes stand before the list's
// closing brace on its line (an insertion, of no length, covers nothing).
bool braceAlone(std::string_view text, std::size_t braceLine, std::size_t brace,
                const std::vector<Splice>& cuts) {
    std::size_t j = 0;
    for (std::size_t k = braceLine; k < brace; ++k) {
        while (j < cuts.size() && cuts[j].at + cuts[j].length <= k) {
            ++j;
        }
        if (!isBlank(text[k]) && !(j < cuts.size() && cuts[j].at <= k)) {
            return false;
        }
    }
    return true;
}

std::string leadingBlanks(std::string_view text, std::size_t lineStart, std::size_t stop) {
    std::size_t k = lineStart;
    while (k < stop && isSpace(text[k])) {
        ++k;
    }
    return std::string(text.substr(lineStart, k - lineStart));
}

void join(std::string& to, std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) {
        to.append(piece.data(), piece.size());
    }
}

// Puts `splice` among the others in text order, after those at the same offset.
void put(std::vector<Splice>& splices, Splice splice) {
    const auto at = std::upper_bound(splices.begin(), splices.end(), splice.at,
                                     [](std::size_t offset, const Splice& s) { return offset < s.at; });
    splices.insert(at, std::move(splice));
}

}  // namespace

bool listSplices(std::string_view text, const ListLayout& layout, const std::vector<std::string_view>& added,
                 std::vector<Splice>& splices) {
    splices.clear();
    cutRemoved(text, layout, splices);
    if (added.empty()) {
        return true;
    }
    const Place* const last = layout.hasKept ? &layout.lastKept : nullptr;
    const std::size_t anchor = last == nullptr                  ? 0
                               : last->semicolon != kNoPosition ? last->semicolon + 1
                                                                : last->end;
    if (last != nullptr && last->semicolon == kNoPosition) {
        put(splices, {last->end, 0, ";"});
    }
    const std::size_t brace = layout.close;
    std::string insert;
    if (brace == kNoPosition) {
        if (last != nullptr) {  // a list without braces: after its last value
            for (const std::string_view value : added) {
                join(insert, {" ", value, ";"});
            }
            put(splices, {anchor, 0, insert});
        } else {  // no list at all: write one, past any comment the text ends in
            if (layout.endsInBlockComment) {
                splices.clear();
                return false;
            }
            const char* const lineEnd = writesCrlf(text) ? "\r\n" : "\n";
            insert = layout.endsInLineComment              ? std::string(lineEnd) + "{"
                     : text.empty() || text.back() == '\n' ? "{"
                                                           : " {";
            for (const std::string_view value : added) {
                join(insert, {" ", value, ";"});
            }
            insert += std::string(" }") + (layout.lineEnds ? lineEnd : "");
            put(splices, {text.size(), 0, insert});
        }
    } else if (text.substr(0, brace).find('\n', layout.hasElements           ? layout.first.begin
                                                : layout.open == kNoPosition ? 0
                                                                             : layout.open + 1) !=
               std::string_view::npos) {  // over several lines: on lines of their own
        const std::size_t braceLine = lineStartOf(text, brace);
        const bool crlf = braceLine >= 2 && text[braceLine - 2] == '\r';
        const char* const lineEnd = crlf ? "\r\n" : "\n";
        // The indent of the last value kept, or else of the last one, when it
        // starts its line; else one step in from the brace's.
        std::string indent;
        const Place* const model = last != nullptr ? last : layout.hasElements ? &layout.final : nullptr;
        const std::size_t modelLine = model == nullptr ? 0 : lineStartOf(text, model->begin);
        if (model != nullptr && allBlank(text, modelLine, model->begin)) {
            indent = leadingBlanks(text, modelLine, model->begin);
        } else if (last != nullptr && layout.final.begin != last->begin &&
                   allBlank(text, lineStartOf(text, layout.final.begin), layout.final.begin)) {
            indent = leadingBlanks(text, lineStartOf(text, layout.final.begin), layout.final.begin);
        } else {
            indent = leadingBlanks(text, braceLine, brace);
            indent += indent.find('\t') != std::string::npos ? "\t" : "    ";
        }
        if (braceAlone(text, braceLine, brace, splices)) {  // before the brace's line
            for (const std::string_view value : added) {
                join(insert, {indent, value, ";", lineEnd});
            }
            put(splices, {braceLine, 0, insert});
        } else if (last != nullptr) {  // after the last value
            for (const std::string_view value : added) {
                join(insert, {lineEnd, indent, value, ";"});
            }
            put(splices, {anchor, 0, insert});
        } else {  // just before the brace, which may end a comment's line
            for (const std::string_view value : added) {
                join(insert, {" ", value, ";"});
            }
            put(splices, {brace, 0, insert + " "});
        }
    } else if (last != nullptr) {  // one line: after the last value
        for (const std::string_view value : added) {
            join(insert, {" ", value, ";"});
        }
        put(splices, {anchor, 0, insert});
    } else {  // an empty one-line list
        insert = brace > 0 && text[brace - 1] == ' ' ? "" : " ";
        for (const std::string_view value : added) {
            join(insert, {value, "; "});
        }
        put(splices, {brace, 0, insert});
    }
    return true;
}

std::vector<std::string_view> splicedSpans(std::string_view text, const std::vector<Splice>& splices) {
    std::vector<std::string_view> spans;
    spans.reserve(2 * splices.size() + 1);
    std::size_t from = 0;
    for (const Splice& splice : splices) {
        const std::size_t at = std::max(splice.at, from);  // an insertion inside a removal goes at its end
        if (at > from) {
            spans.emplace_back(text.data() + from, at - from);
        }
        if (!splice.insert.empty()) {
            spans.emplace_back(splice.insert);
        }
        from = at + splice.length;
    }
    if (from < text.size()) {
        spans.emplace_back(text.data() + from, text.size() - from);
    }
    return spans;
}

std::string applySplices(std::string_view text, const std::vector<Splice>& splices) {
    // The spans that the read-back read, joined: what is written is what was
    // checked, a removal that reaches past the end included.
    const std::vector<std::string_view> spans = splicedSpans(text, splices);
    std::size_t size = 0;
    for (const std::string_view span : spans) {
        size += span.size();
    }
    std::string result;
    result.reserve(size);
    for (const std::string_view span : spans) {
        result.append(span.data(), span.size());
    }
    return result;
}

// The values of a text under rules, one at a time, read a piece at a time, so
// that no more than a piece's values are held at once.
class ValuePull {
public:
    ValuePull(std::string_view text, const ReadRules& rules, unsigned refuse)
        : reader_(rules), text_(text), refuse_(refuse) {}
    // The text that `spans` make in order, gathered a piece at a time into a
    // buffer of a piece's size: the text itself is never put together.
    ValuePull(const std::vector<std::string_view>& spans, const ReadRules& rules, unsigned refuse)
        : reader_(rules), spans_(&spans), refuse_(refuse) {}

    // The next value and its place; false once the text (or a limit) ends it.
    bool next(std::string& value, Place* place = nullptr) {
        while (values_.empty()) {
            if (done_) {
                return false;
            }
            places_.clear();
            index_ = 0;
            std::vector<Finding>* const findings = refuse_ != 0 ? &findings_ : nullptr;
            if (spans_ != nullptr && !stopped_ && gather()) {
                stopped_ = !reader_.feed(values_, piece_.data(), piece_.size(), findings, &places_);
            } else if (spans_ == nullptr && at_ < text_.size() && !stopped_) {
                const std::size_t size = std::min(kPiece, text_.size() - at_);
                stopped_ = !reader_.feed(values_, text_.data() + at_, size, findings, &places_);
                at_ += size;
            } else {
                reader_.finish(values_, findings, &places_);
                done_ = true;
            }
            note();
        }
        value = std::move(values_.front());
        values_.pop_front();
        if (place != nullptr) {
            *place = index_ < places_.size() ? places_[index_] : Place{0, 0, kNoPosition};
        }
        ++index_;
        return true;
    }

    // The first finding of a refused kind, or null. A text with no brace at
    // all is a list without braces: its values stand outside none.
    const Finding* refusal(bool braced) const {
        return braced ? (refused_ ? &refusal_ : nullptr) : (refusedInside_ ? &refusalInside_ : nullptr);
    }
    const Finding* openComment() const { return open_ ? &openComment_ : nullptr; }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 16;

    // The next piece of the spans into piece_; false at their end.
    bool gather() {
        piece_.clear();
        while (piece_.size() < kPiece && span_ < spans_->size()) {
            const std::string_view span = (*spans_)[span_];
            const std::size_t take = std::min(kPiece - piece_.size(), span.size() - at_);
            piece_.append(span.data() + at_, take);
            at_ += take;
            if (at_ == span.size()) {
                ++span_;
                at_ = 0;
            }
        }
        return !piece_.empty();
    }

    void note() {
        for (const Finding& f : findings_) {
            if ((f.kind & refuse_) != 0 && (!refused_ || f.offset < refusal_.offset)) {
                refusal_ = f;
                refused_ = true;
            }
            if ((f.kind & refuse_ & ~Finding::outsideBraces) != 0 &&
                (!refusedInside_ || f.offset < refusalInside_.offset)) {
                refusalInside_ = f;
                refusedInside_ = true;
            }
            if (f.kind == Finding::openComment) {
                openComment_ = f;
                open_ = true;
            }
        }
        findings_.clear();
    }

    RulesReader reader_;
    std::string_view text_;
    const std::vector<std::string_view>* spans_ = nullptr;
    std::size_t span_ = 0;  // with spans_: the span being read, from at_
    std::string piece_;
    unsigned refuse_;
    std::size_t at_ = 0;
    bool stopped_ = false;
    bool done_ = false;
    Elements values_;
    std::size_t index_ = 0;
    std::vector<Place> places_;
    std::vector<Finding> findings_;
    bool refused_ = false;
    Finding refusal_{};
    bool refusedInside_ = false;
    Finding refusalInside_{};
    bool open_ = false;
    Finding openComment_{};
};

namespace {

// Kinds that leave a bare list's reading unfit to edit: the edit would cut or
// add where the reading misplaced a value, a brace or a comment.
constexpr unsigned kMisreadings = Finding::commentLike | Finding::nestedBrace | Finding::unbalancedBrace |
                                  Finding::outsideBraces | Finding::braceInValue | Finding::tooManyValues |
                                  Finding::valueTooLong | Finding::moreBraces;

// Kinds that leave a statement file's structure in doubt: where a block ends,
// and so which list a path selects.
constexpr unsigned kStatementMisreadings =
    Finding::unbalancedBrace | Finding::openQuote | Finding::openComment | Finding::tooDeep;

struct BraceScan {
    std::size_t open = kNoPosition;
    std::size_t close = kNoPosition;
    bool lineComment = false;  // the text ends inside one
    bool blockComment = false;
};

// The first '{' outside comments, the first '}' outside them at or past
// `after` once a '{' stood, and the comment the text ends in.
BraceScan scanBraces(std::string_view text, std::size_t after, bool comments) {
    BraceScan scan;
    const std::size_t n = text.size();
    const std::string_view stops = comments ? std::string_view("{}#/") : std::string_view("{}");
    for (std::size_t i = text.find_first_of(stops); i < n; i = text.find_first_of(stops, i + 1)) {
        const char c = text[i];
        if (c == '{') {
            scan.open = scan.open == kNoPosition ? i : scan.open;
        } else if (c == '}') {
            if (scan.open != kNoPosition && i >= after && scan.close == kNoPosition) {
                scan.close = i;
            }
        } else if (commentAt(text.data() + i, text.data() + n) == CommentStart::kLine) {
            i = text.find('\n', i);
            if (i == std::string_view::npos) {
                scan.lineComment = true;
                break;
            }
        } else if (commentAt(text.data() + i, text.data() + n) == CommentStart::kBlock) {
            i = text.find("*/", i + 2);
            if (i == std::string_view::npos) {
                scan.blockComment = true;
                break;
            }
            ++i;
        }
    }
    return scan;
}

EditResult refusedFor(EditResult::Outcome outcome, const Finding& finding, const std::string& why) {
    EditResult result;
    result.outcome = outcome;
    result.finding = finding;
    result.message = findingAt(finding) + why;
    return result;
}

EditResult notReadBack(const std::string& why) {
    EditResult result;
    result.outcome = EditResult::notReadBack;
    result.message = why;
    return result;
}

// The layout of a list as its values come in order, each kept or removed
// by the plan: what both kinds of list give the splice builder.
class LayoutOf {
public:
    LayoutOf(EditPlan& plan, ListLayout& layout) : plan_(plan), layout_(layout) {}

    void take(std::string_view value, const Place& place) {
        if (!layout_.hasElements) {
            layout_.first = place;
            layout_.hasElements = true;
        }
        layout_.final = place;
        const bool keeps = plan_.keeps(value);
        kept.push_back(keeps);
        if (keeps) {
            layout_.hasKept = true;
            layout_.lastKept = place;
        } else {
            layout_.removed.push_back(place);
        }
    }

    std::vector<bool> kept;  // of each value, in order

private:
    EditPlan& plan_;
    ListLayout& layout_;
};

// Why the values read back from an edit are not the kept values of the list
// before it, in order, then `added`; empty when they are. `before()` and
// `after()` give each next value, or null past the last.
template <typename Before, typename After>
std::string readBackFault(Before&& before, After&& after, const std::vector<bool>& kept,
                          const std::vector<std::string_view>& added, std::size_t index = 0) {
    for (std::size_t i = 0; const std::string* const a = before(); ++i) {
        if (i < kept.size() && kept[i]) {
            const std::string* const b = after();
            if (b == nullptr || *a != *b) {
                return "the edited text would not keep value " + std::to_string(index + 1) + " as it was";
            }
            ++index;
        }
    }
    for (const std::string_view value : added) {
        const std::string* const b = after();
        if (b == nullptr || *b != value) {
            std::string why = "the value added, \"";
            join(why, {value, "\", would not read back as itself"});
            return why;
        }
    }
    if (after() != nullptr) {
        return "the edited text would read more values than intended";
    }
    return std::string();
}

// ValuePull as readBackFault takes it.
struct Pulled {
    ValuePull& pull;
    std::string value;
    const std::string* operator()() { return pull.next(value) ? &value : nullptr; }
};

// The values of a list as readBackFault takes them.
struct Listed {
    Elements::const_iterator at;
    Elements::const_iterator end;
    const std::string* operator()() { return at == end ? nullptr : &*at++; }
};

// The splices as the caller gets them: each at or past the end of the one
// before, as applySplices makes them.
void give(std::vector<Splice>&& splices, std::vector<DnsArray::EditSplice>& out) {
    std::size_t from = 0;
    for (Splice& splice : splices) {
        splice.at = std::max(splice.at, from);
        from = splice.at + splice.length;
    }
    out.clear();
    out.swap(splices);
}

}  // namespace

namespace {

// How near `element` is to `removal`: more is nearer, 0 not near at all.
std::size_t nearness(std::string_view removal, std::string_view element) {
    const ValueCompare folded{true};
    if (folded(removal, element)) {
        return std::string_view::npos;
    }
    std::size_t common = 0;
    while (common < removal.size() && common < element.size() &&
           foldCase(removal[common]) == foldCase(element[common])) {
        ++common;
    }
    if (element.find(removal) != std::string_view::npos) {
        common = std::max(common, removal.size());
    }
    return 2 * common >= removal.size() && common > 0 ? common : 0;
}

}  // namespace

EditResult editBare(std::string_view text, const ReadRules& rules, const Edits& edits,
                    std::vector<DnsArray::EditSplice>* spliced, EditReport* report) {
    if (spliced != nullptr) {
        spliced->clear();
    }
    EditPlan plan(edits);
    ListLayout layout;
    layout.comments = rules.comments;
    layout.lineEnds = rules.whiteSpace == DnsArray::WhiteSpace::ascii;
    LayoutOf list(plan, layout);
    ValuePull in(text, rules, kMisreadings);
    std::string value;
    Place place{};
    while (in.next(value, &place)) {
        list.take(value, place);
    }
    const std::size_t after = !layout.hasElements                     ? 0
                              : layout.final.semicolon != kNoPosition ? layout.final.semicolon + 1
                                                                      : layout.final.end;
    const BraceScan scan = scanBraces(text, after, rules.comments);
    const Finding* const refusal = in.refusal(scan.open != kNoPosition || scan.close != kNoPosition);
    if (refusal != nullptr) {
        return refusedFor(EditResult::misread, *refusal, "; the reading of this text is not safe to edit");
    }
    const std::vector<std::string_view> added = plan.appended();
    if (report != nullptr) {
        *report = EditReport();
        report->lists = 1;
        report->removed = plan.removed;
        report->added = plan.added;
        std::vector<std::size_t> best;
        for (std::size_t r = 0; r < edits.remove.size(); ++r) {
            if (!plan.matched(r)) {
                report->unmatched.push_back(edits.remove[r]);
                report->nearest.emplace_back();
                best.push_back(0);
            }
        }
        if (!report->unmatched.empty()) {  // read again, only when a removal missed
            ValuePull again(text, rules, 0);
            while (again.next(value)) {
                for (std::size_t u = 0; u < report->unmatched.size(); ++u) {
                    const std::size_t near = nearness(report->unmatched[u], value);
                    if (near > best[u]) {
                        best[u] = near;
                        report->nearest[u] = value;
                    }
                }
            }
        }
    }
    layout.open = scan.open;
    layout.close = scan.close;
    layout.endsInLineComment = scan.lineComment;
    layout.endsInBlockComment = scan.blockComment;
    std::vector<Splice> splices;
    if (!listSplices(text, layout, added, splices)) {
        return refusedFor(EditResult::noRoom, in.openComment() != nullptr ? *in.openComment() : Finding{},
                          "; there is no list to add to, and a value written after it would be inside it");
    }
    EditResult result;
    if (splices.empty()) {
        if (spliced == nullptr) {
            result.text.assign(text.data(), text.size());
        }
        return result;
    }
    const std::vector<std::string_view> spans = splicedSpans(text, splices);
    ValuePull before(text, rules, 0);
    ValuePull again(spans, rules, kMisreadings);
    std::string fault = readBackFault(Pulled{before, {}}, Pulled{again, {}}, list.kept, added);
    const Finding* const misread = again.refusal(std::any_of(
        spans.begin(), spans.end(), [](std::string_view span) { return span.find('{') != span.npos; }));
    if (fault.empty() && misread != nullptr) {
        fault = "the edited text would read with a finding: " + findingAt(*misread);
    }
    if (!fault.empty()) {
        return notReadBack(fault);
    }
    if (spliced != nullptr) {
        give(std::move(splices), *spliced);
    } else {
        result.text = applySplices(text, splices);
    }
    return result;
}

namespace {

// A place between elements of a list: right after its '{', after an
// element's ';', or at its '}', where a reading of the list stands as it
// does at its start. `before`: the elements before it.
struct Boundary {
    std::size_t at;
    std::size_t before;
};

// What the edit did for one path, as it is counted.
struct Tally {
    EditReport report;
    std::vector<bool> matched;  // of each removal, by some list of the path
};

EditResult failed(EditResult::Outcome outcome, std::string message) {
    EditResult result;
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

std::size_t countOf(const std::vector<Finding>& findings, Finding::Kind kind) {
    return static_cast<std::size_t>(
        std::count_if(findings.begin(), findings.end(), [kind](const Finding& f) { return f.kind == kind; }));
}

// A stretch of a list read as the list of a statement of its own,
// `x { STRETCH };`: from a boundary, the reader stands as it stood in the
// file, so the stretch reads as it does there.
class Stretch {
public:
    explicit Stretch(const StatementRules& rules) : rules_(rules) {
        std::string error;
        parsePath("x", 1, x_, error);
    }

    // Whether `inner` reads as one list that ends where it should; then its
    // values and findings.
    bool read(std::string_view inner, Elements& values, std::vector<Finding>& findings) {
        text_.assign("x {");
        text_.append(inner.data(), inner.size());
        text_ += "};";
        values.clear();
        findings.clear();
        StatementParser parser(text_.data(), text_.size(), rules_, findings);
        parser.seek(x_);
        if (!parser.run() || parser.matches().size() != 1 ||
            parser.matches().front().close != text_.size() - 2) {
            return false;
        }
        parser.takeValues(values);
        return true;
    }

private:
    const StatementRules& rules_;
    Path x_;
    std::string text_;
};

// The edit of every list a reading hands out, made as its values come: what a
// list keeps and loses is decided value by value, and only the places of the
// values removed are held, so that neither a list of millions of values nor
// every list of a file is held. A list's splices are read back where they
// fall, each stretch between the boundaries around it (see Stretch), not the
// whole list: a million-value list with one value replaced reads back a few
// values, and one addition to each of 100,000 lists costs a few bytes each.
class ListEditor final : public ListStream {
public:
    ListEditor(std::string_view text, const Edits& edits, const StatementRules& rules)
        : text_(text), edits_(edits), stretch_(rules) {}

    // The lists of the path about to be read count in `tally`; a list whose
    // '{' is in `skip` (sorted) was edited for a path before, and is left alone.
    void start(Tally& tally, const std::vector<std::size_t>& skip) {
        tally_ = &tally;
        skip_ = &skip;
        lists = 0;
    }

    void value(std::size_t list, const Place& place, std::string_view value) override {
        State& s = state(list);
        // A value with no ';' ends no stretch: its words would run on.
        const Boundary before = s.last;
        const bool ended = place.semicolon != kNoPosition;
        const Boundary after = ended ? Boundary{place.semicolon + 1, s.count + 1} : before;
        if (s.wantNext && ended) {  // a cut may run on up to the next value's end
            s.known.push_back(after);
            s.wantNext = false;
        }
        ListLayout& layout = s.layout;
        if (!layout.hasElements) {
            layout.first = place;
            layout.hasElements = true;
        }
        layout.final = place;
        const bool keeps = s.plan->keeps(value);
        s.kept.push_back(keeps);
        if (keeps) {
            layout.hasKept = true;
            layout.lastKept = place;
            s.keptBefore = before;
            s.keptAfter = after;
        } else {
            layout.removed.push_back(place);
            s.known.push_back(before);
            s.known.push_back(after);
            s.wantNext = true;
        }
        s.last = after;
        ++s.count;
    }

    void closed(std::size_t list, std::size_t, std::size_t open, std::size_t close) override {
        State& s = state(list);
        if (close != kNoPosition) {
            ++lists;
            if (fault.empty() && !std::binary_search(skip_->begin(), skip_->end(), open)) {
                finish(s, open, close);
            }
        }
        s.active = false;
    }

    void dropped(std::size_t list) override { state(list).active = false; }

    // The splices of every list edited, each list's in text order, moved
    // into one vector of their size: held in chunks as they come, so that the
    // vector never holds them twice while it grows.
    std::vector<Splice> splices() {
        std::vector<Splice> all;
        all.reserve(spliced);
        for (std::vector<Splice>& chunk : chunks_) {
            all.insert(all.end(), std::make_move_iterator(chunk.begin()),
                       std::make_move_iterator(chunk.end()));
            std::vector<Splice>().swap(chunk);
        }
        chunks_.clear();
        spliced = 0;
        return all;
    }

    std::size_t spliced = 0;         // the splices held
    bool track = false;              // several paths: opens kept, so that none edits a list twice
    std::vector<std::size_t> opens;  // the '{' of each list edited for the path being read
    std::size_t lists = 0;           // the lists the path selected, edited or skipped
    std::string fault;               // why an edit does not read back, once one does not

private:
    struct State {
        bool active = false;
        std::unique_ptr<EditPlan> plan;
        ListLayout layout;
        std::vector<bool> kept;  // of each value, in order
        std::size_t count = 0;
        Boundary last{};  // the boundary before the next value
        bool wantNext = false;
        Boundary keptBefore{};
        Boundary keptAfter{};
        std::vector<Boundary> known;  // around each value removed
    };

    // The state of the list at `depth`, made ready when its first value comes.
    State& state(std::size_t depth) {
        if (depth >= states_.size()) {
            states_.resize(depth + 1);
        }
        State& s = states_[depth];
        if (!s.active) {
            s.active = true;
            if (s.plan == nullptr) {
                s.plan.reset(new EditPlan(edits_, Match::kWords));
            } else {
                s.plan->restart();
            }
            s.layout.hasElements = false;
            s.layout.hasKept = false;
            s.layout.removed.clear();
            s.kept.clear();
            s.count = 0;
            s.last = Boundary{kNoPosition, 0};  // the '{', set once known
            s.wantNext = false;
            s.known.clear();
        }
        return s;
    }

    void finish(State& s, std::size_t open, std::size_t close) {
        if (track) {
            opens.push_back(open);
        }
        EditPlan& plan = *s.plan;
        std::vector<std::string_view>& added = added_;
        plan.appended(added);
        tally_->report.lists += 1;
        tally_->report.removed += plan.removed;
        tally_->report.added += plan.added;
        for (std::size_t r = 0; r < edits_.remove.size(); ++r) {
            tally_->matched[r] = tally_->matched[r] || plan.matched(r);
        }
        ListLayout& layout = s.layout;
        layout.open = open;
        layout.close = close;
        layout.comments = true;
        mine_.clear();
        listSplices(text_, layout, added, mine_);  // a list found has its braces: always room
        if (mine_.empty()) {
            return;
        }
        // The first value's boundary before it is the '{': fixed now that it is known.
        for (Boundary& b : s.known) {
            b.at = b.at == kNoPosition ? open + 1 : b.at;
        }
        if (s.keptBefore.at == kNoPosition) {
            s.keptBefore.at = open + 1;
        }
        std::vector<Boundary>& known = s.known;
        known.push_back({open + 1, 0});
        known.push_back({close, s.count});
        if (layout.hasKept) {
            known.push_back(s.keptBefore);
            known.push_back(s.keptAfter);
        }
        const auto byOffset = [](const Boundary& a, const Boundary& b) { return a.at < b.at; };
        if (!std::is_sorted(known.begin(), known.end(), byOffset)) {
            std::sort(known.begin(), known.end(), byOffset);
        }
        std::vector<Window>& windows = windows_;
        windows.clear();
        for (const Splice& splice : mine_) {
            Window w{{open + 1, 0}, {close, s.count}, !splice.insert.empty()};
            if (splice.at <= open || splice.at + splice.length > close) {
                fault = "the edited list would not read back as one list ending where it should";
                return;
            }
            const auto byAt = [](const Boundary& b, std::size_t at) { return b.at < at; };
            // The last boundary at or before the splice, short of the '}' but
            // for the '{' of an empty list: the first, which always is one.
            auto from = std::lower_bound(known.begin(), known.end(), splice.at + 1, byAt) - 1;
            while (from != known.begin() && from->at >= close) {
                --from;
            }
            w.from = *from;
            if (!w.adds) {  // what is added comes last: its stretch runs to the '}'
                w.to = *std::lower_bound(known.begin(), known.end(),
                                         std::max(splice.at + splice.length, w.from.at + 1), byAt);
            }
            if (!windows.empty() && w.from.at < windows.back().to.at) {
                Window& last = windows.back();
                last.to = w.to.at > last.to.at ? w.to : last.to;
                last.adds = last.adds || w.adds;
            } else {
                windows.push_back(w);
            }
        }
        std::size_t keptBefore = 0;  // the values kept before the window, for the messages
        std::size_t counted = 0;
        std::size_t next = 0;  // the first splice not yet read back
        for (const Window& w : windows) {
            keptBefore += static_cast<std::size_t>(
                std::count(s.kept.begin() + static_cast<std::ptrdiff_t>(counted),
                           s.kept.begin() + static_cast<std::ptrdiff_t>(w.from.before), true));
            counted = w.from.before;
            std::vector<Splice>& inside = inside_;
            inside.clear();
            for (; next < mine_.size() && mine_[next].at < w.to.at + (w.adds ? 1 : 0); ++next) {
                inside.push_back({mine_[next].at - w.from.at, mine_[next].length, mine_[next].insert});
            }
            const std::string_view stretch = text_.substr(w.from.at, w.to.at - w.from.at);
            fault =
                readBack(stretch, inside, s, w.from.before, w.to.before, keptBefore, w.adds ? added : none_);
            if (!fault.empty()) {
                return;
            }
        }
        for (Splice& splice : mine_) {
            if (chunks_.empty() || chunks_.back().size() == kChunk) {
                chunks_.emplace_back();
                chunks_.back().reserve(kChunk);
            }
            chunks_.back().push_back(std::move(splice));
        }
        spliced += mine_.size();
    }

    // Why the stretch of values [from, to) with `inside` made does not read
    // as the values it kept, then `added`; empty when it does.
    std::string readBack(std::string_view stretch, const std::vector<Splice>& inside, const State& s,
                         std::size_t from, std::size_t to, std::size_t keptBefore,
                         const std::vector<std::string_view>& added) {
        const auto keptFrom = s.kept.begin() + static_cast<std::ptrdiff_t>(from);
        const auto keptTo = s.kept.begin() + static_cast<std::ptrdiff_t>(to);
        const auto sameSplice = [](const Splice& a, const Splice& b) {
            return a.at == b.at && a.length == b.length && a.insert == b.insert;
        };
        // The reading is a function of these alone: a stretch like the last
        // one read back, byte for byte, with the same splices (as the same
        // value added to every zone's list makes them), reads back alike, and
        // is not read again.
        if (memo_.valid && memo_.stretch == stretch &&
            std::equal(inside.begin(), inside.end(), memo_.inside.begin(), memo_.inside.end(), sameSplice) &&
            std::equal(keptFrom, keptTo, memo_.kept.begin(), memo_.kept.end()) &&
            std::equal(added.begin(), added.end(), memo_.added.begin(), memo_.added.end())) {
            return std::string();
        }
        memo_.valid = false;
        applyInto(edited_, stretch, inside);
        kept_.assign(keptFrom, keptTo);
        old_.clear();
        oldFindings_.clear();
        if (to > from && (!stretch_.read(stretch, old_, oldFindings_) || old_.size() != to - from)) {
            return "the list would not read back as it reads in the file";
        }
        if (!stretch_.read(edited_, new_, newFindings_)) {
            return "the edited list would not read back as one list ending where it should";
        }
        std::string why = readBackFault(Listed{old_.begin(), old_.end()}, Listed{new_.begin(), new_.end()},
                                        kept_, added, keptBefore);
        if (!why.empty()) {
            return why;
        }
        // Nothing misread, the nested lists it held, no more and no fewer, and
        // no element left without its ';'.
        if (std::any_of(newFindings_.begin(), newFindings_.end(),
                        [](const Finding& f) { return (f.kind & kStatementMisreadings) != 0; }) ||
            countOf(newFindings_, Finding::nestedList) != countOf(oldFindings_, Finding::nestedList) ||
            countOf(newFindings_, Finding::missingSemicolon) >
                countOf(oldFindings_, Finding::missingSemicolon)) {
            return "the edited list would read with a finding it did not have";
        }
        memo_.valid = true;
        memo_.stretch.assign(stretch.data(), stretch.size());
        memo_.inside = inside;
        memo_.kept = kept_;
        memo_.added.assign(added.begin(), added.end());
        return std::string();
    }

    // `stretch` with `splices` made, into `out`, whose buffer is kept.
    static void applyInto(std::string& out, std::string_view stretch, const std::vector<Splice>& splices) {
        out.clear();
        std::size_t from = 0;
        for (const Splice& splice : splices) {
            const std::size_t at = std::min(std::max(splice.at, from), stretch.size());
            out.append(stretch.data() + from, at - from);
            out += splice.insert;
            from = std::min(at + splice.length, stretch.size());
        }
        out.append(stretch.data() + from, stretch.size() - from);
    }

    // The last stretch read back and found right.
    struct Memo {
        bool valid = false;
        std::string stretch;
        std::vector<Splice> inside;
        std::vector<bool> kept;
        std::vector<std::string> added;
    } memo_;
    std::string edited_;
    std::vector<bool> kept_;
    std::string_view text_;
    const Edits& edits_;
    Stretch stretch_;
    Tally* tally_ = nullptr;
    const std::vector<std::size_t>* skip_ = nullptr;
    std::vector<State> states_;  // by depth: a list collected inside another has its own
    // A stretch to read back, [from, to), and whether the values added go there.
    struct Window {
        Boundary from;
        Boundary to;
        bool adds;
    };

    static constexpr std::size_t kChunk = 4096;
    std::vector<Window> windows_;
    std::vector<std::string_view> added_;
    const std::vector<std::string_view> none_;  // what a stretch without the additions adds
    std::vector<std::vector<Splice>> chunks_;
    std::vector<Splice> mine_;
    std::vector<Splice> inside_;
    Elements old_;
    Elements new_;
    std::vector<Finding> oldFindings_;
    std::vector<Finding> newFindings_;
};

// For each removal that matched no list of a path: the element of those
// lists most like it, as the lists are read again.
class Nearest final : public ListStream {
public:
    Nearest(const Edits& edits, const std::vector<bool>& matched) : best_(edits.remove.size(), 0) {
        for (std::size_t r = 0; r < edits.remove.size(); ++r) {
            if (!matched[r]) {
                wanted_.push_back(r);
                removals_.emplace_back();
                removals_.back().assign(elementWords(edits.remove[r], scratch_));
            }
        }
        nearest.assign(edits.remove.size(), std::string());
    }

    void value(std::size_t, const Place&, std::string_view value) override {
        const std::string_view words = elementWords(value, scratch_);
        for (std::size_t u = 0; u < wanted_.size(); ++u) {
            const std::size_t near = nearness(removals_[u], words);
            if (near > best_[wanted_[u]]) {
                best_[wanted_[u]] = near;
                nearest[wanted_[u]].assign(value.data(), value.size());
            }
        }
    }
    void closed(std::size_t, std::size_t, std::size_t, std::size_t) override {}
    void dropped(std::size_t) override {}

    std::vector<std::string> nearest;  // of each removal, or ""

private:
    std::vector<std::size_t> wanted_;
    std::vector<std::string> removals_;
    std::vector<std::size_t> best_;
    std::string scratch_;
};

// Locates one finding for its message.
Finding located(std::string_view text, Finding f) {
    Locator(text.data(), text.size()).locate(f.offset, f.line, f.column);
    return f;
}

// Reads the lists that `path` selects into `stream`, as they come: every list
// a pattern selects, or the one list a literal path names. A literal path
// that names no single list as written is looked up as a person's path is
// (words left out, candidates named), its list, if it finds one, handed out
// from the lookup. Gives the failure, or `edited` with the read's findings.
EditResult readPath(std::string_view text, std::string_view path, const StatementRules& rules,
                    ListStream& stream, std::size_t* lists) {
    Path parsed;
    std::string error;
    const bool valid = parsePath(path.data(), path.size(), parsed, error);
    EditResult out;
    if (valid) {
        std::vector<Finding> findings;
        StatementParser parser(text.data(), text.size(), rules, findings);
        if (parsed.pattern) {
            parser.select(parsed);
        } else {
            parser.seek(parsed);
        }
        parser.streamValuesInto(stream);
        const bool whole = parser.run();
        if (!whole) {
            return failed(EditResult::stopped,
                          parsed.pattern
                              ? "a limit stopped the read before the whole file was seen"
                              : "the read stopped at " + findingAt(located(text, findings.back())));
        }
        for (const Finding& f : findings) {
            if ((f.kind & kStatementMisreadings) != 0) {
                return refusedFor(EditResult::misread, located(text, f),
                                  "; the file's statements are not safe to edit");
            }
        }
        if (parsed.pattern) {
            if (lists != nullptr && *lists == 0) {
                return failed(EditResult::noList, "the pattern `" + std::string(path) + "` selects no list");
            }
            return out;
        }
        const std::size_t matches = parser.matches().size();
        if (parsed.index != 0 ? matches >= parsed.index : matches == 1) {
            return out;
        }
    }
    if (valid && parsed.pattern) {
        return out;
    }
    Elements values;
    const ListLookup lookup = readList(values, text.data(), text.size(), path.data(), path.size(), rules);
    if (lookup.outcome != ListLookup::found) {
        static const EditResult::Outcome outcomes[] = {EditResult::edited,       EditResult::noList,
                                                       EditResult::severalLists, EditResult::notAList,
                                                       EditResult::badPath,      EditResult::stopped};
        return failed(lookup.outcome < sizeof outcomes / sizeof *outcomes ? outcomes[lookup.outcome]
                                                                          : EditResult::stopped,
                      lookup.message);
    }
    for (const Finding& f : lookup.findings) {
        if ((f.kind & kStatementMisreadings) != 0) {
            return refusedFor(EditResult::misread, f, "; the file's statements are not safe to edit");
        }
    }
    std::size_t i = 0;
    for (const std::string& value : values) {
        stream.value(0, lookup.places[i++], value);
    }
    stream.closed(0, lookup.list.offset, lookup.list.open, lookup.list.close);
    return out;
}

}  // namespace

EditResult editPaths(std::string_view text, const std::vector<std::string_view>& paths,
                     const StatementRules& rules, const Edits& edits,
                     std::vector<DnsArray::EditSplice>* spliced, std::vector<EditReport>* reports) {
    if (spliced != nullptr) {
        spliced->clear();
    }
    if (reports != nullptr) {
        reports->clear();
    }
    // Each path read once, its lists edited as they come. A list that two
    // paths select is edited once, for the first of them.
    ListEditor editor(text, edits, rules);
    std::vector<Tally> made(paths.size());
    std::vector<std::size_t> edited;  // the '{' of every list edited so far, sorted
    editor.track = paths.size() > 1;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        made[p].report.path.assign(paths[p].data(), paths[p].size());
        made[p].matched.assign(edits.remove.size(), false);
        editor.start(made[p], edited);
        editor.opens.clear();
        EditResult read = readPath(text, paths[p], rules, editor, &editor.lists);
        if (read.outcome != EditResult::edited) {
            return read;
        }
        if (!editor.fault.empty()) {
            return notReadBack(editor.fault);
        }
        if (!std::is_sorted(editor.opens.begin(), editor.opens.end())) {
            std::sort(editor.opens.begin(), editor.opens.end());
        }
        const std::size_t before = edited.size();
        edited.insert(edited.end(), editor.opens.begin(), editor.opens.end());
        std::inplace_merge(edited.begin(), edited.begin() + static_cast<std::ptrdiff_t>(before),
                           edited.end());
    }
    std::vector<Splice> splices = editor.splices();
    // Lists inside others, both edited (and lists handed out as they close,
    // the inner first): their splices in one text order, refused where they
    // touch the same bytes.
    if (!std::is_sorted(splices.begin(), splices.end(),
                        [](const Splice& a, const Splice& b) { return a.at < b.at; })) {
        std::vector<std::pair<std::size_t, std::size_t>> order;  // where, then which: a stable order
        order.reserve(splices.size());
        for (std::size_t k = 0; k < splices.size(); ++k) {
            order.emplace_back(splices[k].at, k);
        }
        std::sort(order.begin(), order.end());
        std::vector<Splice> sorted;
        sorted.reserve(splices.size());
        for (const auto& o : order) {
            sorted.push_back(std::move(splices[o.second]));
        }
        splices.swap(sorted);
    }
    for (std::size_t k = 1; k < splices.size(); ++k) {
        if (splices[k].at < splices[k - 1].at + splices[k - 1].length) {
            return notReadBack("two of the lists selected overlap, and their edits touch the same bytes");
        }
    }
    if (reports != nullptr) {
        reports->reserve(made.size());
        for (std::size_t p = 0; p < paths.size(); ++p) {
            Tally& tally = made[p];
            EditReport& report = tally.report;
            if (std::find(tally.matched.begin(), tally.matched.end(), false) != tally.matched.end()) {
                // read again, only when a removal missed
                Nearest near(edits, tally.matched);
                readPath(text, paths[p], rules, near, nullptr);
                for (std::size_t r = 0; r < edits.remove.size(); ++r) {
                    if (!tally.matched[r]) {
                        report.unmatched.push_back(edits.remove[r]);
                        report.nearest.push_back(std::move(near.nearest[r]));
                    }
                }
            }
            reports->push_back(std::move(report));
        }
    }
    EditResult result;
    if (splices.empty()) {
        if (spliced == nullptr) {
            result.text.assign(text.data(), text.size());
        }
    } else if (spliced != nullptr) {
        give(std::move(splices), *spliced);
    } else {
        result.text = applySplices(text, splices);
    }
    return result;
}

EditResult editPath(std::string_view text, std::string_view path, const StatementRules& rules,
                    const Edits& edits, std::vector<DnsArray::EditSplice>* spliced, EditReport* report) {
    std::vector<EditReport> reports;
    EditResult result =
        editPaths(text, {path}, rules, edits, spliced, report != nullptr ? &reports : nullptr);
    if (report != nullptr && !reports.empty()) {
        *report = std::move(reports.front());
    }
    return result;
}

}  // namespace dnsarray_internal

namespace {

// A caller's (pointer, length), a null pointer read as no bytes.
std::string_view bytesOf(const char* data, std::size_t length) {
    return data == nullptr ? std::string_view() : std::string_view(data, length);
}

}  // namespace

DnsArray::EditResult DnsArray::editAt(const char* text, std::size_t length, const char* path,
                                      std::size_t pathLength, const Edits& edits,
                                      const StatementRules& rules) {
    return dnsarray_internal::editPath(bytesOf(text, length), bytesOf(path, pathLength), rules, edits);
}

DnsArray::EditResult DnsArray::editList(const char* text, std::size_t length, const ReadRules& rules,
                                        const Edits& edits) {
    return dnsarray_internal::editBare(bytesOf(text, length), rules, edits);
}

DnsArray::EditResult DnsArray::editListSplices(const char* text, std::size_t length, const ReadRules& rules,
                                               const Edits& edits, std::vector<EditSplice>& splices) {
    return dnsarray_internal::editBare(bytesOf(text, length), rules, edits, &splices);
}

DnsArray::EditResult DnsArray::editAtSplices(const char* text, std::size_t length, const char* path,
                                             std::size_t pathLength, const Edits& edits,
                                             std::vector<EditSplice>& splices, const StatementRules& rules) {
    return dnsarray_internal::editPath(bytesOf(text, length), bytesOf(path, pathLength), rules, edits,
                                       &splices);
}

DnsArray::EditResult DnsArray::editList(const char* text, std::size_t length, const ReadRules& rules,
                                        const Edits& edits, EditReport& report) {
    return dnsarray_internal::editBare(bytesOf(text, length), rules, edits, nullptr, &report);
}

DnsArray::EditResult DnsArray::editAt(const char* text, std::size_t length, const char* path,
                                      std::size_t pathLength, const Edits& edits, const StatementRules& rules,
                                      EditReport& report) {
    return dnsarray_internal::editPath(bytesOf(text, length), bytesOf(path, pathLength), rules, edits,
                                       nullptr, &report);
}

DnsArray::EditResult DnsArray::editPaths(const char* text, std::size_t length,
                                         const std::vector<std::string>& paths, const Edits& edits,
                                         const StatementRules& rules, std::vector<EditSplice>* splices,
                                         std::vector<EditReport>* reports) {
    const std::vector<std::string_view> views(paths.begin(), paths.end());
    return dnsarray_internal::editPaths(bytesOf(text, length), views, rules, edits, splices, reports);
}

DnsArray::EditResult DnsArray::editListSplices(const char* text, std::size_t length, const ReadRules& rules,
                                               const Edits& edits, std::vector<EditSplice>& splices,
                                               EditReport& report) {
    return dnsarray_internal::editBare(bytesOf(text, length), rules, edits, &splices, &report);
}

namespace dnsarray_internal {

namespace {

// Where a new statement goes at the end of the block [open, close], and how it
// is written: on a line of its own, indented like the block's statements (the
// least indented of its lines, the last such), when the '}' stands alone on its
// line; otherwise before the '}', one space apart.
Splice newStatement(std::string_view text, std::size_t open, std::size_t close, const std::string& keyword) {
    const std::size_t closeLine = lineStartOf(text, close);
    const std::string words = keyword + " { };";
    if (closeLine <= open || !allBlank(text, closeLine, close)) {
        return isBlank(text[close - 1]) ? Splice{close, 0, words + " "} : Splice{close, 0, " " + words};
    }
    std::string indent;
    bool any = false;
    for (std::size_t line = lineStartOf(text, open); line < closeLine;) {
        const std::size_t end = text.find('\n', line);
        const std::size_t from = line == lineStartOf(text, open) ? open + 1 : line;
        std::size_t first = from;
        while (first < end && isBlank(text[first])) {
            ++first;
        }
        if (line != lineStartOf(text, open) && first < end && (!any || first - line <= indent.size())) {
            indent.assign(text.substr(line, first - line));
            any = true;
        }
        line = end + 1;
    }
    if (!any) {
        indent = leadingBlanks(text, closeLine, close) + "\t";
    }
    const bool crlf = closeLine >= 2 && text[closeLine - 2] == '\r';
    return Splice{closeLine, 0, indent + words + (crlf ? "\r\n" : "\n")};
}

}  // namespace

EditResult editOrCreate(std::string_view text, std::string_view path, const StatementRules& rules,
                        const Edits& edits) {
    EditResult first = editPath(text, path, rules, edits);
    if (first.outcome != EditResult::noList) {
        return first;
    }
    Path parsed;
    std::string error;
    if (!parsePath(path.data(), path.size(), parsed, error) || parsed.pattern || parsed.words.size() < 2 ||
        parsed.index != 0 || parsed.kinds.back() != PathWord::kLiteral) {
        return first;
    }
    // The block is the path without its last word, which names the list.
    const std::string keyword = parsed.words.back();
    parsed.words.pop_back();
    parsed.kinds.pop_back();
    const std::string blockPath = pathOf(parsed);
    const Selection chosen =
        select(text.data(), text.size(), blockPath.data(), blockPath.size(), true, false, rules);
    if (!chosen.error.empty() || !chosen.whole || chosen.blocks.empty()) {
        return first;
    }
    if (chosen.blocks.size() > 1) {
        std::string message =
            "the path `" + blockPath + "` selects " + std::to_string(chosen.blocks.size()) + " blocks, at";
        for (const Block& b : chosen.blocks) {
            message += " " + std::to_string(b.list.line) + ":" + std::to_string(b.list.column);
        }
        return failed(EditResult::severalLists, message + "; name one (`#N`) to create the list in it");
    }
    const Block& block = chosen.blocks.front();
    if (!block.statements) {
        return failed(EditResult::notAList,
                      "the path `" + blockPath + "` names a list of values, where a list cannot be created");
    }
    // The keyword is written bare: it must read back as the one word it is.
    if (keyword.empty() || std::any_of(keyword.begin(), keyword.end(),
                                       [](char c) { return classOf(c) != StatementClass::kWord; })) {
        return failed(EditResult::badPath, "the list's keyword `" + keyword + "` is not one bare word");
    }
    const std::string created =
        applySplices(text, {newStatement(text, block.list.open, block.list.close, keyword)});
    // The new list edited as any other, and read back with it; an edit that
    // would leave it empty creates nothing.
    EditResult result = editPath(created, path, rules, edits);
    if (result.outcome == EditResult::edited && result.text == created) {
        return failed(EditResult::noList, first.message + "; nothing would be added to a new list");
    }
    return result;
}

namespace {

// "LINE:COL" of an offset, for a message.
std::string placeOf(std::string_view text, std::size_t offset) {
    std::size_t line = 0;
    std::size_t column = 0;
    Locator(text.data(), text.size()).locate(offset, line, column);
    return lineColumn(line, column);
}

// Where lists are to be created: a block of statements, and the path (by
// index) whose last word names the list.
struct Creation {
    std::size_t open;
    std::size_t close;
    std::size_t path;
};

// Whether the block's last statement before `close` lacks its ';' (a
// finding of the block's reading there, with no ';' or '}' after it): a
// statement written after it would run on into it.
bool endsOpen(std::string_view text, const std::vector<Finding>& findings, std::size_t open,
              std::size_t close) {
    return std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
        return f.kind == Finding::missingSemicolon && f.offset > open && f.offset <= close &&
               text.substr(f.offset, close - f.offset).find_first_of(";}") == std::string_view::npos;
    });
}

// The blocks where `path` (its last word a list's keyword) creates its list:
// the blocks of statements that its other words select, the outermost of
// them, but those holding a statement of that keyword (with a block, any
// words after it) already. Gives the failure, or `edited`.
EditResult blocksToCreateIn(std::string_view text, const Path& parsed, const std::string& path,
                            const StatementRules& rules, std::size_t index, std::vector<Creation>& out) {
    Path block = parsed;
    block.words.pop_back();
    block.kinds.pop_back();
    block.nested.pop_back();
    const std::string blockPath = pathOf(block);
    // The braces of what a pattern selects, and no more: a seek by it keeps
    // its matches (lists) and the blocks of statements it reaches, and builds
    // no block's path.
    std::vector<Finding> findings;
    bool whole = true;
    const auto reached = [&](const Path& pattern, std::vector<Named>* lists) -> std::vector<Named> {
        findings.clear();
        StatementParser parser(text.data(), text.size(), rules, findings);
        parser.seek(pattern);
        whole = whole && parser.run();
        if (lists != nullptr) {
            *lists = parser.matches();
        }
        return parser.notLists();
    };
    std::vector<std::pair<std::size_t, std::size_t>> blocks;  // in text order, the outermost
    {
        std::vector<Named> reach = reached(block, nullptr);
        if (!whole) {
            return failed(EditResult::stopped, "a limit stopped the read before the whole file was seen");
        }
        std::sort(reach.begin(), reach.end(), [](const Named& x, const Named& y) { return x.open < y.open; });
        for (const Named& n : reach) {
            if (n.open != kNoPosition && n.close != kNoPosition &&
                (blocks.empty() || n.open > blocks.back().second)) {
                blocks.emplace_back(n.open, n.close);
            }
        }
    }
    const std::vector<Finding> blockFindings = findings;
    if (blocks.empty()) {
        return failed(EditResult::noList, "`" + blockPath + "` selects no block of statements to create `" +
                                              parsed.words.back() + "` in, for `" + path + "`");
    }
    Path holding = block;
    holding.words.push_back(parsed.words.back());
    holding.kinds.push_back(PathWord::kLiteral);
    holding.nested.push_back(0);
    holding.words.emplace_back("**");
    holding.kinds.push_back(PathWord::kAny);
    holding.nested.push_back(0);
    holding.pattern = true;
    std::vector<Named> had;
    const std::vector<Named> hadBlocks = reached(holding, &had);
    had.insert(had.end(), hadBlocks.begin(), hadBlocks.end());
    if (!whole) {
        return failed(EditResult::stopped, "a limit stopped the read before the whole file was seen");
    }
    std::vector<std::size_t> lists;  // the '{' of each statement of that keyword
    for (const Named& n : had) {
        if (n.open != kNoPosition) {
            lists.push_back(n.open);
        }
    }
    std::sort(lists.begin(), lists.end());
    for (const auto& b : blocks) {
        const auto inside = std::lower_bound(lists.begin(), lists.end(), b.first);
        if (inside != lists.end() && *inside < b.second) {
            continue;  // a list of that keyword is there, or in a block of it
        }
        if (endsOpen(text, blockFindings, b.first, b.second)) {
            return failed(EditResult::notReadBack, "the block at " + placeOf(text, b.first) +
                                                       " ends in a statement with no ';': a list created "
                                                       "after it would run on into it");
        }
        out.push_back(Creation{b.first, b.second, index});
    }
    return EditResult();
}

}  // namespace

EditResult editOrCreatePaths(std::string_view text, const std::vector<std::string_view>& paths,
                             const StatementRules& rules, const Edits& edits,
                             std::vector<DnsArray::EditSplice>* spliced, std::vector<EditReport>* reports) {
    if (spliced != nullptr) {
        spliced->clear();
    }
    if (reports != nullptr) {
        reports->clear();
    }
    // What a new list holds: the edits made to a list of no values, the same
    // for every block.
    EditPlan fresh(edits, Match::kWords);
    const std::vector<std::string_view> added = fresh.appended();
    std::vector<std::string_view> editable;  // the paths that select lists to edit
    std::vector<std::size_t> editedAs;       // of each, its index in `paths`
    std::vector<Creation> creations;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        const std::string path(paths[p]);
        Path parsed;
        std::string error;
        const bool valid = parsePath(path.data(), path.size(), parsed, error);
        const bool named = valid && parsed.words.size() >= 2 && parsed.index == 0 &&
                           parsed.kinds.back() == PathWord::kLiteral;
        if (named && std::any_of(parsed.words.back().begin(), parsed.words.back().end(),
                                 [](char c) { return classOf(c) != StatementClass::kWord; })) {
            return failed(EditResult::badPath,
                          "the list's keyword `" + parsed.words.back() + "` is not one bare word");
        }
        if (!valid || !parsed.pattern) {
            // A literal path: its list edited, or else created in its one block.
            Elements values;
            const ListLookup lookup =
                readList(values, text.data(), text.size(), path.data(), path.size(), rules);
            if (lookup.outcome == ListLookup::found || lookup.outcome != ListLookup::noList || !named) {
                editable.push_back(paths[p]);
                editedAs.push_back(p);
                continue;
            }
            std::vector<Creation> one;
            EditResult where = blocksToCreateIn(text, parsed, path, rules, p, one);
            if (where.outcome == EditResult::noList) {
                return failed(EditResult::noList, lookup.message);
            }
            if (where.outcome != EditResult::edited) {
                return where;
            }
            if (one.size() != 1) {
                std::string message = "`" + path + "` names no list, and its block is " +
                                      std::to_string(one.size()) + " blocks, at";
                for (const Creation& c : one) {
                    message += " " + placeOf(text, c.open);
                }
                return failed(EditResult::severalLists,
                              message + "; name one (`#N`) to create the list in it");
            }
            if (added.empty()) {
                return failed(EditResult::noList, lookup.message + "; nothing would be added to a new list");
            }
            creations.push_back(one.front());
            continue;
        }
        if (!named) {
            return failed(EditResult::badPath,
                          "the last word of the pattern `" + path +
                              "` names no list to create: it must be the list's keyword");
        }
        // Whether it selects any list (a seek by it counts them, and builds no path).
        std::vector<Finding> ignored;
        StatementParser counting(text.data(), text.size(), rules, ignored);
        counting.seek(parsed);
        counting.run();
        const bool selects = !counting.matches().empty();
        if (selects) {
            editable.push_back(paths[p]);
            editedAs.push_back(p);
        }
        const std::size_t before = creations.size();
        EditResult where = blocksToCreateIn(text, parsed, path, rules, p, creations);
        if (where.outcome != EditResult::edited && !(where.outcome == EditResult::noList && selects)) {
            return where;
        }
        if (added.empty()) {
            creations.resize(before);
        }
    }
    std::vector<DnsArray::EditSplice> splices;
    std::vector<EditReport> made;
    EditResult result = editPaths(text, editable, rules, edits, &splices, &made);
    if (result.outcome != EditResult::edited) {
        return result;
    }
    std::vector<EditReport> all(paths.size());
    for (std::size_t p = 0; p < paths.size(); ++p) {
        all[p].path.assign(paths[p].data(), paths[p].size());
    }
    for (std::size_t e = 0; e < made.size(); ++e) {
        all[editedAs[e]] = std::move(made[e]);
    }
    if (!creations.empty()) {
        // Each new list is the statement `KEYWORD { };` edited as a list of its
        // own, and read back so; it stands where a statement of the block
        // ends, so that it reads there as it reads alone.
        std::sort(creations.begin(), creations.end(),
                  [](const Creation& a, const Creation& b) { return a.open < b.open; });
        creations.erase(std::unique(creations.begin(), creations.end(),
                                    [](const Creation& a, const Creation& b) { return a.open == b.open; }),
                        creations.end());
        Stretch stretch(rules);
        Elements back;
        std::vector<Finding> findings;
        std::vector<Splice> made;
        std::vector<Splice> created;
        created.reserve(creations.size());
        std::string verified = "\x01";  // what no list holds
        for (const Creation& c : creations) {
            Path parsed;
            std::string error;
            parsePath(paths[c.path].data(), paths[c.path].size(), parsed, error);
            const std::string& keyword = parsed.words.back();
            Splice statement = newStatement(text, c.open, c.close, keyword);
            const std::string& words = statement.insert;
            ListLayout layout;
            layout.open = words.find('{');
            layout.close = words.find('}', layout.open);
            layout.comments = true;
            listSplices(words, layout, added, made);
            statement.insert = applySplices(words, made);
            const std::size_t open = layout.open;
            const std::size_t close = statement.insert.rfind('}');
            const std::string_view inner =
                std::string_view(statement.insert).substr(open + 1, close - open - 1);
            // A list read back as the one before it, byte for byte, reads alike.
            if (inner != verified && (!stretch.read(inner, back, findings) ||
                                      !std::equal(back.begin(), back.end(), added.begin(), added.end()) ||
                                      std::any_of(findings.begin(), findings.end(), [](const Finding& f) {
                                          return (f.kind & kStatementMisreadings) != 0;
                                      }))) {
                return notReadBack("the list created at " + placeOf(text, c.open) +
                                   " would not read back as the values added");
            }
            verified.assign(inner.data(), inner.size());
            all[c.path].lists += 1;
            all[c.path].added += added.size();
            created.push_back(std::move(statement));
        }
        // The edits of the lists and the new statements in one text order (an
        // edit of a block's list ends before the block's '}', where its new
        // statement goes), refused where they would touch.
        std::vector<Splice> merged;
        merged.reserve(splices.size() + created.size());
        std::size_t e = 0;
        for (Splice& c : created) {
            for (; e < splices.size() && splices[e].at <= c.at; ++e) {
                merged.push_back(std::move(splices[e]));
            }
            if (!merged.empty() && merged.back().at + merged.back().length > c.at) {
                return notReadBack("a list created at " + placeOf(text, c.at) +
                                   " would fall inside another edit");
            }
            merged.push_back(std::move(c));
        }
        for (; e < splices.size(); ++e) {
            merged.push_back(std::move(splices[e]));
        }
        splices.swap(merged);
    }
    if (reports != nullptr) {
        *reports = std::move(all);
    }
    if (spliced != nullptr) {
        give(std::move(splices), *spliced);
    } else {
        result.text = applySplices(text, splices);
    }
    return result;
}

}  // namespace dnsarray_internal

DnsArray::EditResult DnsArray::editOrCreateAt(const char* text, std::size_t length, const char* path,
                                              std::size_t pathLength, const Edits& edits,
                                              const StatementRules& rules) {
    return dnsarray_internal::editOrCreate(bytesOf(text, length), bytesOf(path, pathLength), rules, edits);
}

DnsArray::EditResult DnsArray::editOrCreatePaths(const char* text, std::size_t length,
                                                 const std::vector<std::string>& paths, const Edits& edits,
                                                 const StatementRules& rules,
                                                 std::vector<EditSplice>* splices,
                                                 std::vector<EditReport>* reports) {
    const std::vector<std::string_view> views(paths.begin(), paths.end());
    return dnsarray_internal::editOrCreatePaths(bytesOf(text, length), views, rules, edits, splices, reports);
}
