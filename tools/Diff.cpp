// SPDX-License-Identifier: MIT
// A line diff by Myers' O(ND) algorithm in linear space: the middle snake of
// the two texts is found by searching from both ends at once, the texts are
// split there and each half compared alike. An edit changes a few lines of a
// long file, so the common head and tail are set aside first, D is small,
// and the cost is close to one pass over each text. The changed runs are
// then slid to where `diff -u` puts them, so that the two print alike.
#include "Diff.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace tool {
namespace {

using Lines = std::vector<std::string_view>;
using Index = std::ptrdiff_t;

constexpr int kContext = 3;

// Past this many steps from each end, a comparison splits where it got
// furthest instead of searching on: the diff stays right but may be longer.
constexpr Index kMaxSteps = 1024;

Lines linesOf(std::string_view text) {
    Lines lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

class Comparison {
public:
    Comparison(const Lines& a, const Lines& b)
        : a_(a), b_(b), changedA_(a.size(), false), changedB_(b.size(), false) {
        const std::size_t shorter = std::min(a.size(), b.size());
        std::size_t head = 0;
        while (head < shorter && a[head] == b[head]) {
            ++head;
        }
        std::size_t tail = 0;
        while (tail < shorter - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
            ++tail;
        }
        // The lines between as numbers, compared in one step however long.
        std::unordered_map<std::string_view, int> ids;
        idsA_.assign(a.size(), -1);
        idsB_.assign(b.size(), -2);
        for (std::size_t i = head; i < a.size() - tail; ++i) {
            idsA_[i] = ids.emplace(a[i], static_cast<int>(ids.size())).first->second;
        }
        for (std::size_t j = head; j < b.size() - tail; ++j) {
            idsB_[j] = ids.emplace(b[j], static_cast<int>(ids.size())).first->second;
        }
        compare(static_cast<Index>(head), static_cast<Index>(a.size() - tail), static_cast<Index>(head),
                static_cast<Index>(b.size() - tail));
        slide(a_, changedA_, changedB_);
        slide(b_, changedB_, changedA_);
    }

    const std::vector<bool>& changedA() const { return changedA_; }
    const std::vector<bool>& changedB() const { return changedB_; }

private:
    struct Point {
        Index x;
        Index y;
    };

    // Marks the lines of a[aLow, aHigh) and b[bLow, bHigh) that a shortest
    // edit changes. Recursion halves the changes each time: it goes about
    // log2(D) deep.
    void compare(Index aLow, Index aHigh, Index bLow, Index bHigh) {
        while (aLow < aHigh && bLow < bHigh && idsA_[aLow] == idsB_[bLow]) {
            ++aLow;
            ++bLow;
        }
        while (aLow < aHigh && bLow < bHigh && idsA_[aHigh - 1] == idsB_[bHigh - 1]) {
            --aHigh;
            --bHigh;
        }
        if (aLow == aHigh || bLow == bHigh) {
            std::fill(changedA_.begin() + aLow, changedA_.begin() + aHigh, true);
            std::fill(changedB_.begin() + bLow, changedB_.begin() + bHigh, true);
            return;
        }
        Point at;
        if (!middle(aLow, aHigh, bLow, bHigh, at)) {
            std::fill(changedA_.begin() + aLow, changedA_.begin() + aHigh, true);
            std::fill(changedB_.begin() + bLow, changedB_.begin() + bHigh, true);
            return;
        }
        compare(aLow, aLow + at.x, bLow, bLow + at.y);
        compare(aLow + at.x, aHigh, bLow + at.y, bHigh);
    }

    // Finds a point (x, y), relative to the low ends, where a shortest edit
    // of the two ranges passes; neither end of them, so that both halves are
    // smaller. False when the ranges share no line. Both ranges are not empty
    // and differ in their first and in their last lines.
    bool middle(Index aLow, Index aHigh, Index bLow, Index bHigh, Point& at) {
        const Index n = aHigh - aLow;
        const Index m = bHigh - bLow;
        const Index delta = n - m;
        const bool odd = (delta & 1) != 0;
        const Index full = (n + m + 1) / 2;
        const Index steps = std::min(full, kMaxSteps);
        const Index offset = steps + 1;
        // The furthest x reached on each diagonal k = x - y, from the start
        // (forward_) and from the end (backward_, counted back from it).
        forward_.assign(static_cast<std::size_t>(2 * offset + 1), -1);
        backward_.assign(static_cast<std::size_t>(2 * offset + 1), -1);
        forward_[static_cast<std::size_t>(offset + 1)] = 0;
        backward_[static_cast<std::size_t>(offset + 1)] = 0;
        // Diagonals that ran off an edge are searched no further.
        Index forwardLow = 0, forwardHigh = 0, backwardLow = 0, backwardHigh = 0;
        const auto f = [&](Index k) -> Index& { return forward_[static_cast<std::size_t>(offset + k)]; };
        const auto r = [&](Index k) -> Index& { return backward_[static_cast<std::size_t>(offset + k)]; };
        const auto inside = [&](Index x, Index k) { return x >= 0 && x <= n && x - k >= 0 && x - k <= m; };
        for (Index d = 0; d < steps; ++d) {
            for (Index k = -d + forwardLow; k <= d - forwardHigh; k += 2) {
                Index x = k == -d || (k != d && f(k - 1) < f(k + 1)) ? f(k + 1) : f(k - 1) + 1;
                Index y = x - k;
                while (x < n && y < m && idsA_[aLow + x] == idsB_[bLow + y]) {
                    ++x;
                    ++y;
                }
                f(k) = x;
                if (x > n) {
                    forwardHigh += 2;
                } else if (y > m) {
                    forwardLow += 2;
                } else if (odd && delta - k >= -d + 1 && delta - k <= d - 1 &&
                           inside(r(delta - k), delta - k) && x >= n - r(delta - k)) {
                    at = {x, y};
                    return true;
                }
            }
            for (Index k = -d + backwardLow; k <= d - backwardHigh; k += 2) {
                Index x = k == -d || (k != d && r(k - 1) < r(k + 1)) ? r(k + 1) : r(k - 1) + 1;
                Index y = x - k;
                while (x < n && y < m && idsA_[aHigh - 1 - x] == idsB_[bHigh - 1 - y]) {
                    ++x;
                    ++y;
                }
                r(k) = x;
                if (x > n) {
                    backwardHigh += 2;
                } else if (y > m) {
                    backwardLow += 2;
                } else if (!odd && delta - k >= -d && delta - k <= d && inside(f(delta - k), delta - k) &&
                           f(delta - k) >= n - x) {
                    const Index fx = f(delta - k);
                    at = {fx, fx - (delta - k)};
                    return true;
                }
            }
        }
        if (steps == full) {
            return false;  // no line in common
        }
        // Too costly to search on: the furthest point from the start.
        bool found = false;
        for (Index k = -steps + 1; k <= steps - 1; ++k) {
            const Index x = f(k);
            const Index y = x - k;
            if (inside(x, k) && x + y > 0 && (x < n || y < m) && (!found || x + y > at.x + at.y)) {
                at = {x, y};
                found = true;
            }
        }
        return found;
    }

    // Slides each run of changed lines of one text as far down as lines
    // equal to its own allow, joining the runs it meets, then back up to the
    // last place where it stands against a change of the other text: where
    // equal lines leave a choice, the diff shows what `diff -u` shows.
    static void slide(const Lines& lines, std::vector<bool>& changed, const std::vector<bool>& other) {
        // Whether the other text changes lines after its u-th unchanged one.
        std::vector<bool> otherChangesAt(1, false);
        for (const bool c : other) {
            if (c) {
                otherChangesAt.back() = true;
            } else {
                otherChangesAt.push_back(false);
            }
        }
        const Index n = static_cast<Index>(lines.size());
        Index unchanged = 0;  // before `start`
        Index i = 0;
        while (i < n) {
            if (!changed[i]) {
                ++i;
                ++unchanged;
                continue;
            }
            Index start = i;
            Index end = i;
            while (end < n && changed[end]) {
                ++end;
            }
            Index corresponding = -1;
            for (Index length = -1; length != end - start;) {
                length = end - start;
                while (start > 0 && lines[start - 1] == lines[end - 1]) {
                    changed[--start] = true;
                    changed[--end] = false;
                    --unchanged;
                    while (start > 0 && changed[start - 1]) {
                        --start;
                    }
                }
                corresponding = otherChangesAt[unchanged] ? end : -1;
                while (end < n && lines[start] == lines[end]) {
                    changed[start++] = false;
                    changed[end++] = true;
                    ++unchanged;
                    while (end < n && changed[end]) {
                        ++end;
                    }
                    if (otherChangesAt[unchanged]) {
                        corresponding = end;
                    }
                }
            }
            while (corresponding != -1 && end > corresponding) {
                changed[--start] = true;
                changed[--end] = false;
                --unchanged;
            }
            i = end;
        }
    }

    const Lines& a_;
    const Lines& b_;
    std::vector<int> idsA_;
    std::vector<int> idsB_;
    std::vector<bool> changedA_;
    std::vector<bool> changedB_;
    std::vector<Index> forward_;
    std::vector<Index> backward_;
};

// A range of lines in a hunk's header: "START,COUNT", one line as "START",
// none as the line before it and ",0".
std::string range(Index start, Index count) {
    if (count == 1) {
        return std::to_string(start + 1);
    }
    return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

void put(std::string& out, char mark, std::string_view line) {
    out += mark;
    out.append(line.data(), line.size());
    if (line.empty() || line.back() != '\n') {
        out += "\n\\ No newline at end of file\n";
    }
}

}  // namespace

std::string unifiedDiff(std::string_view before, std::string_view after, const std::string& from,
                        const std::string& to) {
    if (before == after) {
        return std::string();
    }
    const Lines a = linesOf(before);
    const Lines b = linesOf(after);
    const Comparison comparison(a, b);
    const std::vector<bool>& changedA = comparison.changedA();
    const std::vector<bool>& changedB = comparison.changedB();
    const Index n = static_cast<Index>(a.size());
    const Index m = static_cast<Index>(b.size());

    // The changes, each a run of removed lines against a run of added ones.
    struct Change {
        Index a, aEnd, b, bEnd;
    };
    std::vector<Change> changes;
    for (Index i = 0, j = 0; i < n || j < m;) {
        if ((i < n && changedA[i]) || (j < m && changedB[j])) {
            Change change{i, i, j, j};
            while (change.aEnd < n && changedA[change.aEnd]) {
                ++change.aEnd;
            }
            while (change.bEnd < m && changedB[change.bEnd]) {
                ++change.bEnd;
            }
            changes.push_back(change);
            i = change.aEnd;
            j = change.bEnd;
        } else {
            ++i;
            ++j;
        }
    }

    std::string out = "--- " + from + "\n+++ " + to + "\n";
    for (std::size_t first = 0; first < changes.size();) {
        // A hunk takes the changes whose context would touch or overlap.
        std::size_t last = first;
        while (last + 1 < changes.size() && changes[last + 1].a - changes[last].aEnd <= 2 * kContext) {
            ++last;
        }
        const Index lead = std::min<Index>(kContext, changes[first].a);
        const Index trail = std::min<Index>(kContext, n - changes[last].aEnd);
        const Index aStart = changes[first].a - lead;
        const Index bStart = changes[first].b - lead;
        const Index aCount = changes[last].aEnd + trail - aStart;
        const Index bCount = changes[last].bEnd + trail - bStart;
        out += "@@ -" + range(aStart, aCount) + " +" + range(bStart, bCount) + " @@\n";
        Index i = aStart;
        for (std::size_t c = first; c <= last; ++c) {
            for (; i < changes[c].a; ++i) {
                put(out, ' ', a[static_cast<std::size_t>(i)]);
            }
            for (; i < changes[c].aEnd; ++i) {
                put(out, '-', a[static_cast<std::size_t>(i)]);
            }
            for (Index j = changes[c].b; j < changes[c].bEnd; ++j) {
                put(out, '+', b[static_cast<std::size_t>(j)]);
            }
        }
        for (; i < changes[last].aEnd + trail; ++i) {
            put(out, ' ', a[static_cast<std::size_t>(i)]);
        }
        first = last + 1;
    }
    return out;
}

}  // namespace tool
