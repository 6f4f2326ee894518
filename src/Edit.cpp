// SPDX-License-Identifier: MIT
// The layout-keeping edit: removals and additions as splices of the text, every
// other byte left as it stands, and the result read back before it is given.
#include "Edit.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <new>
#include <utility>

#include "Located.h"
#include "RulesReader.h"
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
                          const std::vector<std::string_view>& added) {
    std::size_t index = 0;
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
void give(const std::vector<Splice>& splices, std::vector<DnsArray::EditSplice>& out) {
    out.clear();
    out.reserve(splices.size());
    std::size_t from = 0;
    for (const Splice& splice : splices) {
        const std::size_t at = std::max(splice.at, from);
        out.push_back({at, splice.length, splice.insert});
        from = at + splice.length;
    }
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
        give(splices, *spliced);
    } else {
        result.text = applySplices(text, splices);
    }
    return result;
}

namespace {

// One list that a path selects, as the edit takes it.
struct Target {
    std::size_t open;
    std::size_t close;
    const Elements* values;
    const std::vector<Place>* places;
    const std::vector<Finding>* findings;  // of the reading that found it
    std::size_t path;                      // the index of the path that selected it
};

// What the edit did for one path, as it is counted.
struct Tally {
    EditReport report;
    std::vector<bool> matched;      // of each removal, by some list of the path
    std::vector<std::size_t> best;  // of each removal, the nearness of nearestOf's
    std::vector<std::string> nearestOf;
};

EditResult failed(EditResult::Outcome outcome, std::string message) {
    EditResult result;
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

// Edits one list, appending its splices (in text order) to `splices` and
// what it did to `report`; gives an empty message, or why it is refused.
std::string editTarget(std::string_view text, const Target& t, const Edits& edits,
                       const StatementRules& rules, std::vector<Splice>& splices, Tally& tally) {
    EditPlan plan(edits, Match::kWords);
    ListLayout layout;
    layout.open = t.open;
    layout.close = t.close;
    layout.comments = true;
    LayoutOf list(plan, layout);
    list.kept.reserve(t.values->size());
    std::size_t i = 0;
    for (const std::string& value : *t.values) {
        list.take(value, (*t.places)[i++]);
    }
    const std::vector<std::string_view> added = plan.appended();
    ++tally.report.lists;
    tally.report.removed += plan.removed;
    tally.report.added += plan.added;
    for (std::size_t r = 0; r < edits.remove.size(); ++r) {
        tally.matched[r] = tally.matched[r] || plan.matched(r);
    }
    std::vector<Splice> mine;
    listSplices(text, layout, added, mine);  // a list found has its braces: always room
    if (mine.empty()) {
        return std::string();
    }
    // Read back: the bytes outside the block are as they were, and the reader
    // stands at its '{' as it stood before, so the block read as the list of a
    // statement of its own reads as it does in the file. That costs the list,
    // not the file again, as the splices fall inside the block.
    const std::size_t open = t.open;
    const std::size_t close = t.close;
    std::string alone = "x ";
    if (std::all_of(mine.begin(), mine.end(),
                    [&](const Splice& s) { return s.at > open && s.at + s.length <= close; })) {
        std::vector<Splice> inBlock = mine;
        for (Splice& splice : inBlock) {
            splice.at -= open;
        }
        alone += applySplices(text.substr(open, close + 1 - open), inBlock);
    } else {
        const std::string whole = applySplices(text, mine);
        alone.append(whole, open, close + whole.size() - text.size() + 1 - open);
    }
    alone += ";";
    Elements again;
    const ListLookup back = readList(again, alone.data(), alone.size(), "x", 1, rules);
    if (back.outcome != ListLookup::found || back.list.close != alone.size() - 2) {
        return "the edited list would not read back as one list ending where it should";
    }
    std::string fault = readBackFault(Listed{t.values->begin(), t.values->end()},
                                      Listed{again.begin(), again.end()}, list.kept, added);
    if (!fault.empty()) {
        return fault;
    }
    // Nothing misread, and the nested lists it held, no more and no fewer.
    const auto nested = [](const std::vector<Finding>& findings, std::size_t from, std::size_t to) {
        return std::count_if(findings.begin(), findings.end(), [&](const Finding& f) {
            return f.kind == Finding::nestedList && f.offset >= from && f.offset <= to;
        });
    };
    if (std::any_of(back.findings.begin(), back.findings.end(),
                    [](const Finding& f) { return (f.kind & kStatementMisreadings) != 0; }) ||
        nested(back.findings, 0, alone.size()) != nested(*t.findings, open, close)) {
        return "the edited list would read with a finding it did not have";
    }
    splices.insert(splices.end(), std::make_move_iterator(mine.begin()), std::make_move_iterator(mine.end()));
    return std::string();
}

// For each removal that matched nothing: the element of `values` nearest to
// it, if nearer than the one found before.
void noteNearest(const Edits& edits, const Elements& values, Tally& tally) {
    for (std::size_t r = 0; r < edits.remove.size(); ++r) {
        if (tally.matched[r]) {
            continue;
        }
        std::string removal;
        const std::string_view wanted = elementWords(edits.remove[r], removal);
        std::string scratch;
        for (const std::string& value : values) {
            const std::size_t near = nearness(wanted, elementWords(value, scratch));
            if (near > tally.best[r]) {
                tally.best[r] = near;
                tally.nearestOf[r] = value;
            }
        }
    }
}

// The report as it is given: the unmatched removals alone, each beside its
// nearest element.
EditReport settled(const Edits& edits, Tally& tally) {
    EditReport& report = tally.report;
    for (std::size_t r = 0; r < edits.remove.size(); ++r) {
        if (!tally.matched[r]) {
            report.unmatched.push_back(edits.remove[r]);
            report.nearest.push_back(std::move(tally.nearestOf[r]));
        }
    }
    return std::move(report);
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
    // Each path read once: a pattern by one selection of the whole text, a
    // path by its lookup, which names the candidates when it selects none.
    std::deque<Selection> selections;
    std::deque<std::pair<Elements, ListLookup>> lookups;
    std::vector<Target> targets;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        const std::string_view path = paths[p];
        Path parsed;
        std::string error;
        const std::vector<Finding>* findings = nullptr;
        if (parsePath(path.data(), path.size(), parsed, error) && parsed.pattern) {
            selections.push_back(
                select(text.data(), text.size(), path.data(), path.size(), false, true, rules));
            const Selection& chosen = selections.back();
            if (!chosen.error.empty()) {
                return failed(EditResult::badPath, chosen.error);
            }
            if (!chosen.whole) {
                return failed(EditResult::stopped, "a limit stopped the read before the whole file was seen");
            }
            if (chosen.lists.empty()) {
                return failed(EditResult::noList, "the pattern `" + std::string(path) + "` selects no list");
            }
            for (const FoundList& l : chosen.lists) {
                targets.push_back(
                    {l.block.list.open, l.block.list.close, &l.values, &l.places, &chosen.findings, p});
            }
            findings = &chosen.findings;
        } else {
            lookups.emplace_back();
            Elements& values = lookups.back().first;
            ListLookup& lookup = lookups.back().second;
            lookup = readList(values, text.data(), text.size(), path.data(), path.size(), rules);
            if (lookup.outcome != ListLookup::found) {
                static const EditResult::Outcome outcomes[] = {EditResult::edited,       EditResult::noList,
                                                               EditResult::severalLists, EditResult::notAList,
                                                               EditResult::badPath,      EditResult::stopped};
                return failed(lookup.outcome < sizeof outcomes / sizeof *outcomes ? outcomes[lookup.outcome]
                                                                                  : EditResult::stopped,
                              lookup.message);
            }
            targets.push_back(
                {lookup.list.open, lookup.list.close, &values, &lookup.places, &lookup.findings, p});
            findings = &lookup.findings;
        }
        for (const Finding& f : *findings) {
            if ((f.kind & kStatementMisreadings) != 0) {
                return refusedFor(EditResult::misread, f, "; the file's statements are not safe to edit");
            }
        }
    }
    // A list that two paths select is edited once, for the first of them.
    // (std::sort, not stable_sort, whose buffer is taken without throwing.)
    std::sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
        return a.open != b.open ? a.open < b.open : a.path < b.path;
    });
    targets.erase(std::unique(targets.begin(), targets.end(),
                              [](const Target& a, const Target& b) { return a.open == b.open; }),
                  targets.end());
    std::vector<Tally> made(paths.size());
    for (std::size_t p = 0; p < paths.size(); ++p) {
        made[p].report.path.assign(paths[p].data(), paths[p].size());
        made[p].matched.assign(edits.remove.size(), false);
        made[p].best.assign(edits.remove.size(), 0);
        made[p].nearestOf.assign(edits.remove.size(), std::string());
    }
    std::vector<Splice> splices;
    for (const Target& t : targets) {
        const std::string fault = editTarget(text, t, edits, rules, splices, made[t.path]);
        if (!fault.empty()) {
            return notReadBack(fault);
        }
    }
    // A list inside another, both edited: their splices in one text order,
    // refused where they touch the same bytes.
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
        for (const Target& t : targets) {
            noteNearest(edits, *t.values, made[t.path]);
        }
        reports->reserve(made.size());
        for (Tally& tally : made) {
            reports->push_back(settled(edits, tally));
        }
    }
    EditResult result;
    if (splices.empty()) {
        if (spliced == nullptr) {
            result.text.assign(text.data(), text.size());
        }
    } else if (spliced != nullptr) {
        give(splices, *spliced);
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

}  // namespace dnsarray_internal

DnsArray::EditResult DnsArray::editOrCreateAt(const char* text, std::size_t length, const char* path,
                                              std::size_t pathLength, const Edits& edits,
                                              const StatementRules& rules) {
    return dnsarray_internal::editOrCreate(bytesOf(text, length), bytesOf(path, pathLength), rules, edits);
}
