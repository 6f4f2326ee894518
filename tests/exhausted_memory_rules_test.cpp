// SPDX-License-Identifier: MIT
// Reading under rules with every allocation failed in turn: std::bad_alloc (or
// -ENOMEM) at each point, the promised state, and nothing leaked.
#include <DnsArray.h>
#include <dnsarray/c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "failing_alloc.h"

using failing_alloc::Outcome;
using failing_alloc::runFailing;
using failing_alloc::Scope;
using failing_alloc::sweep;

namespace {

// Long enough that no value fits in the small-string buffer; the joined value
// and the comments take the engine through its buffer and findings.
const std::string kLong(40, 'v');
// The two halves differ: the first value is followed by a # comment, and the second has a line
// break, 40 letters, a space and a 2, so its two words must be joined into one value. The whole
// text is 2 + 40 + 12 + 40 + 20 = 114 bytes, which sets how many pieces the chunked readers below
// are fed.
const std::string kText = "{ " + kLong + "1; # note\n  " + kLong + " 2; /* c */ short; }";
// The same three values with no comment and no split word, so strict reading accepts it where it
// refuses kText.
const std::string kClean = "{ " + kLong + "1;\n  " + kLong + "2; short; }";
// What both texts read as; the array tests compare against it by position.
const std::vector<std::string> kRead = {kLong + "1", kLong + "2", "short"};
const DnsArray::ReadRules kRules = DnsArray::ReadRules::configuration();

// Whether the elements after the first `skip` are a prefix of kRead (all of it
// when `whole`), without allocating.
template <typename Range>
bool holdsPrefix(const Range& elements, std::size_t skip, bool whole) {
    // With skip 1, the elements "before" and kLong + "1" end with at = 2: a prefix of one value,
    // so true when `whole` is false and false when it is true, since 1 is not 3.
    std::size_t at = 0;
    for (const std::string& element : elements) {
        // The bound is tested before the index, so an array with too many values gives false and
        // kRead is not read past its end.
        if (at >= skip && (at - skip >= kRead.size() || element != kRead[at - skip])) {
            return false;
        }
        ++at;
    }
    // An array shorter than `skip` gives false too: losing the element that was there before is a
    // failure, not an empty prefix.
    return at >= skip && (!whole || at - skip == kRead.size());
}

// Runs op(array) on an array holding one element, with allocation k failing,
// and checks `kept` on the array; the sweep then sees it release everything.
template <typename Op, typename Kept>
Outcome runOn(long k, Op op, Kept kept) {
    // Built and given its element before runFailing starts, so these allocations are not among
    // those failed or counted.
    DnsArray array;
    array.add("before");
    const Outcome outcome = runFailing(k, [&] { op(array); });
    EXPECT_TRUE(kept(array, outcome.threw));
    return outcome;
}

// A throw may leave any prefix, down to none of the values; a run that completes must leave all
// three.
template <typename Op>
long sweepKeepingPrefix(Op op) {
    return sweep([&op](long k) {
        return runOn(k, op, [](const DnsArray& array, bool threw) { return holdsPrefix(array, 1, !threw); });
    });
}

TEST(ExhaustedMemoryRules, ReadKeepsWhatItAppended) {
    bool whole = false;
    // A read that throws does not reach the assignment, so `whole` can become true only from a
    // read that returned.
    const long points = sweepKeepingPrefix([&whole](DnsArray& array) { whole = array.read(kText, kRules); });
    EXPECT_TRUE(whole);
    EXPECT_GE(points, static_cast<long>(kRead.size()));
}

TEST(ExhaustedMemoryRules, ReadCheckedKeepsWhatItAppended) {
    std::size_t found = 0;
    // The bound is one more than for read(): at least one allocation for each of the three values
    // and one for the finding returned.
    const long points =
        sweepKeepingPrefix([&found](DnsArray& array) { found = array.readChecked(kText, kRules).size(); });
    EXPECT_EQ(found, 1U);  // the two words joined
    EXPECT_GE(points, static_cast<long>(kRead.size()) + 1);
}

TEST(ExhaustedMemoryRules, ReaderKeepsWhatItAppended) {
    const long points = sweepKeepingPrefix([](DnsArray& array) {
        DnsArray::Reader reader(kRules);
        // Both vectors live inside the failing run, so their growth is failed in turn as well and
        // unwinding has to release them.
        std::vector<DnsArray::Finding> findings;
        std::vector<DnsArray::Place> places;
        // Pieces of 7 bytes cut the 40-letter values apart, so the reader has to carry a value
        // from one feed to the next. The 114 bytes take 17 feeds, the last one at 112 with 2
        // bytes, which is why the size is capped.
        for (std::size_t at = 0; at < kText.size(); at += 7) {
            reader.feed(array, kText.data() + at, std::min<std::size_t>(7, kText.size() - at), &findings,
                        &places);
        }
        // Called only once all the text is fed, and inside the run, so an allocation made while
        // finishing is failed as well.
        reader.finish(array, &findings, &places);
    });
    // Three values, and one more for each of the two vectors.
    EXPECT_GE(points, static_cast<long>(kRead.size()) + 2);
}

TEST(ExhaustedMemoryRules, StrictReadingLeavesTheArrayUnchanged) {
    for (const std::string& text : {kText, kClean}) {
        // kText has a finding, so it is refused even when memory suffices; only kClean without a
        // throw may change the array.
        const bool clean = text == kClean;
        const long points = sweep([&](long k) {
            bool read = false;
            const Outcome outcome = runOn(
                k, [&](DnsArray& array) { read = array.readStrict(text, kRules); },
                [&](const DnsArray& array, bool threw) {
                    // On success the size is 1 + 3 = 4 with all of kRead after "before". Otherwise
                    // it is 1, where holdsPrefix finds 0 of 3 values and gives false, matching the
                    // right-hand side.
                    return *array.begin() == "before" && holdsPrefix(array, 1, true) == (!threw && clean) &&
                           array.size() == (!threw && clean ? 1 + kRead.size() : 1);
                });
            // `read` starts false at each point, so a throw leaves it false and this holds for
            // refusal, failure and success alike.
            EXPECT_EQ(read, !outcome.threw && clean);
            return outcome;
        });
        EXPECT_GE(points, static_cast<long>(kRead.size()));
    }
}

// The view reader allocates its state and its batches: at each point the
// values it gave are the text's first, and after the failure it gives none.
TEST(ExhaustedMemoryRules, TheViewReaderGivesAPrefixThenNoMore) {
    using Views = DnsArray::Views;
    // 2 + 300 + 4 + 114 + 600 + 3 = 1023 bytes, with very long values before and after a nested
    // kText, and white space inside the first value.
    const std::string longText =
        "{ " + std::string(300, 'w') + " x; " + kText + std::string(600, 'y') + "; }";
    // `text` is a reference, so the strings must outlive the table; kText and longText both do.
    struct Way {
        const std::string& text;
        DnsArray::ReadRules rules;
        unsigned asks;
    };
    const Way ways[] = {{kText, DnsArray::ReadRules(), Views::valuesAlone},
                        {longText, DnsArray::ReadRules(), Views::valuesAlone},
                        {kText, kRules, Views::valuesAlone},
                        {longText, kRules, Views::withPlaces | Views::withFindings}};
    for (const Way& way : ways) {
        // The expected values come from the array's own read under the same rules, done before the
        // sweep so that no failure touches it.
        DnsArray read;
        read.read(way.text, way.rules);
        const std::vector<std::string> expected(read.begin(), read.end());
        const long points = sweep([&](long k) {
            // Declared outside the failing run, so that a reader whose next() threw can still be
            // questioned afterwards.
            std::unique_ptr<Views> views;
            std::size_t seen = 0;
            bool prefix = true;
            const Outcome outcome = runFailing(k, [&] {
                // If the allocation or the constructor throws, reset() is not reached and `views`
                // stays null; the checks below rely on that to tell the two kinds of failure
                // apart.
                views.reset(new Views(way.text.data(), way.text.size(), way.rules, way.asks));
                while (views->next()) {
                    // `i` restarts with each batch while `seen` runs on through all of them,
                    // giving the position in `expected`.
                    for (std::size_t i = 0; i < views->size(); ++i, ++seen) {
                        // The count and the size are compared before the bytes, so neither
                        // `expected` nor its strings are read past their end. The result goes into
                        // a flag that is checked after the run.
                        const DnsArray::View v = views->values()[i];
                        prefix = prefix && seen < expected.size() && v.size == expected[seen].size() &&
                                 std::equal(v.data, v.data + v.size, expected[seen].data());
                    }
                }
            });
            EXPECT_TRUE(prefix);
            if (!outcome.threw) {
                EXPECT_EQ(seen, expected.size());
                EXPECT_TRUE(views->complete());
            } else if (views != nullptr) {
                // The failure came from next(), not from construction: asking again must give
                // false, not resume, and the reading must not count as complete.
                EXPECT_FALSE(views->next());
                EXPECT_FALSE(views->complete());
            }
            views.reset();
            return outcome;
        });
        EXPECT_GE(points, 2);
    }
}

// The C view reader: NULL or -ENOMEM at each point; the values packed before
// the failure are given, and after it none.
TEST(ExhaustedMemoryRulesC, PackedValuesGiveAPrefixThenEnomem) {
    // These flags must read kText just as kRules does, because the expected bytes below come from
    // a read under kRules.
    const dnsarray_rules rules = {DNSARRAY_ALL_WHITE_SPACE | DNSARRAY_COMMENTS, 0, 0};
    DnsArray read;
    read.read(kText, kRules);
    std::string all;
    for (const std::string& value : read) {
        // The packed form is each value followed by a semicolon: 42 + 42 + 6 = 90 bytes here, well
        // within the buffer of 256.
        all += value + ";";
    }
    const long points = sweep([&](long k) {
        char buffer[256];
        std::size_t got = 0;
        bool reported = false;
        const Outcome outcome = runFailing(k, [&] {
            dnsarray_values* values = dnsarray_values_new(kText.data(), kText.size(), &rules);
            // There is no reader to free after a failed creation, so the run ends here with the
            // failure noted.
            if (values == nullptr) {
                reported = true;
                return;
            }
            for (int rc = 1; rc == 1;) {
                std::size_t used = 0;
                std::size_t count = 0;
                // At most 48 bytes are offered per call, so the 90 bytes need at least two calls
                // and a failure can fall between them.
                rc = dnsarray_values_pack(values, buffer + got,
                                          std::min<std::size_t>(48, sizeof buffer - got), &used, &count);
                // Leaves `reported` false, so if bytes are still missing the comparison of `got`
                // with `reported` below fails the test instead of the loop running on.
                if (rc == -ENOBUFS) {
                    break;
                }
                reported = rc == -ENOMEM;
                // `used` is added only when the call succeeded; after an error the bytes already
                // collected stand as they are.
                if (rc >= 0) {
                    got += used;
                }
            }
            dnsarray_values_free(values);
        });
        EXPECT_EQ(all.compare(0, got, buffer, got), 0);
        // Exactly one of two endings is accepted: all 90 bytes arrived, or exhausted memory was
        // reported.
        EXPECT_EQ(got == all.size(), !reported);
        // The C functions return codes instead of throwing, so the reported failure takes the
        // place of `threw` for the sweep.
        return Outcome{reported, outcome.failed, outcome.live};
    });
    EXPECT_GE(points, 2);
}

// The C functions: -ENOMEM (or NULL) at each point, outputs untouched.
TEST(ExhaustedMemoryRulesC, ReadingGivesEnomem) {
    const dnsarray_rules rules = {DNSARRAY_ALL_WHITE_SPACE | DNSARRAY_COMMENTS, 0, 0};
    for (int function = 0; function < 3; ++function) {
        SCOPED_TRACE(function);
        const long points = sweep([&](long k) {
            // Created before the scope, so its own allocation is neither failed nor counted as
            // live.
            dnsarray* a = dnsarray_new();
            Scope scope(k);
            dnsarray_finding* findings = nullptr;
            // 7 is a marker that no call here would produce: it shows whether the output was
            // written.
            std::size_t count = 7;
            dnsarray_finding first{};
            int rc;
            if (function == 0) {
                rc = dnsarray_read_rules(a, kText.data(), kText.size(), &rules);
            } else if (function == 1) {
                rc = dnsarray_read_checked(a, kText.data(), kText.size(), &rules, &findings, &count);
            } else {
                rc = dnsarray_read_strict(a, kClean.data(), kClean.size(), &rules, DNSARRAY_FINDING_ALL,
                                          &first);
            }
            EXPECT_EQ(rc, scope.failed() ? -ENOMEM : 0) << "k " << k;
            if (rc != 0) {
                EXPECT_EQ(findings, nullptr);
                EXPECT_EQ(count, 7U);
                // Only the strict read must leave the array empty; the other two may keep the
                // values they had appended.
                EXPECT_TRUE(function != 2 || dnsarray_size(a) == 0);
            } else {
                EXPECT_EQ(dnsarray_size(a), kRead.size());
                // Only the checked read writes the count, 1 for the joined words; after the others
                // the marker is still 7.
                EXPECT_EQ(count, function == 1 ? 1U : 7U);
            }
            // The findings and the array must both go before the live count is read, or they would
            // show as leaks. After a failure `findings` is null, which free ignores.
            std::free(findings);
            dnsarray_free(a);
            EXPECT_EQ(scope.live(), 0) << "k " << k;
            return scope.failed();
        });
        EXPECT_GE(points, static_cast<long>(kRead.size()));
    }
}

TEST(ExhaustedMemoryRulesC, ReaderGivesEnomem) {
    const dnsarray_rules rules = {DNSARRAY_ALL_WHITE_SPACE | DNSARRAY_COMMENTS, 0, 0};
    const long points = sweep([&](long k) {
        dnsarray* a = dnsarray_new();
        Scope scope(k);
        dnsarray_reader* reader = dnsarray_reader_new(&rules);
        // A null reader is turned into -ENOMEM, which skips the feeds and the finish and meets the
        // same check as their own failures.
        int rc = reader == nullptr ? -ENOMEM : 0;
        std::size_t found = 0;
        dnsarray_finding* findings = nullptr;
        std::size_t count = 0;
        // Run after each call: it adds up the findings of successful steps, frees them and resets
        // the outputs, so that no step's findings are lost or counted twice, then passes the
        // result code on.
        const auto collect = [&](int step) {
            found += step == 0 ? count : 0;
            std::free(findings);
            findings = nullptr;
            count = 0;
            return step;
        };
        // Pieces of 5 bytes make 23 feeds, the last at 110 with 4 bytes; the first failing feed
        // ends the loop.
        for (std::size_t at = 0; rc == 0 && at < kText.size(); at += 5) {
            const std::size_t size = std::min<std::size_t>(5, kText.size() - at);
            rc = collect(dnsarray_reader_feed(reader, a, kText.data() + at, size, &findings, &count));
        }
        if (rc == 0) {
            rc = collect(dnsarray_reader_finish(reader, a, &findings, &count));
        }
        EXPECT_EQ(rc, scope.failed() ? -ENOMEM : 0) << "k " << k;
        // One finding in total over all feeds and the finish, however the text was cut.
        EXPECT_TRUE(rc != 0 || (found == 1 && dnsarray_size(a) == kRead.size())) << "k " << k;
        dnsarray_reader_free(reader);
        dnsarray_free(a);
        EXPECT_EQ(scope.live(), 0) << "k " << k;
        return scope.failed();
    });
    EXPECT_GE(points, static_cast<long>(kRead.size()) + 1);
}

}  // namespace
