// SPDX-License-Identifier: MIT
// The statement reader with every allocation failed in turn: std::bad_alloc
// (or -ENOMEM) at each point, the array unchanged, nothing leaked.
#include <DnsArray.h>
#include <dnsarray/c.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "failing_alloc.h"

using failing_alloc::Outcome;
using failing_alloc::runFailing;
using failing_alloc::runFailingC;
using failing_alloc::sweep;

namespace {

// Values past the small-string buffer, a finding, duplicates and an error's
// second pass: every allocation the reader makes.
const std::string kLong(40, 'v');
// Holds four lists with 2, 1, 1 and 1 values. acl x appears twice, and its second list leaves out
// the semicolon after 2.
const std::string kText = "options {\n  allow-query { " + kLong + "1; key \"" + kLong + "\"; };\n};\n" +
                          "acl x { 1; };\nacl x { 2 };\nzone \"" + kLong + "\" { also-notify { 3; }; };\n";

TEST(ExhaustedMemoryStatements, ReadListLeavesTheArrayUnchanged) {
    // The first two paths give two values each, the one from a single list and the other from both
    // acl x lists. The rest are a block name alone, a misspelt name and an unclosed quote.
    for (const char* path : {"options allow-query", "acl x", "options", "allow-qery", "\"open"}) {
        SCOPED_TRACE(path);
        // Kept across the points, so after a throw it still holds an earlier value; the size check
        // therefore looks at `threw` first.
        DnsArray::ListLookup::Outcome outcome = DnsArray::ListLookup::noList;
        const long points = sweep([&](long k) {
            DnsArray array;
            array.add("before");
            const Outcome o = runFailing(k, [&] { outcome = array.readList(kText, path).outcome; });
            // "before" and two values make 3 when the list was found; any other outcome, or a
            // throw, must leave the 1.
            EXPECT_EQ(array.size(), !o.threw && outcome == DnsArray::ListLookup::found ? 3U : 1U);
            EXPECT_EQ(array.front(), "before");
            return o;
        });
        EXPECT_GE(points, 3);
    }
}

TEST(ExhaustedMemoryStatements, ListPathsReleasesEverything) {
    std::size_t listed = 0;
    const long points = sweep([&](long k) {
        std::vector<DnsArray::Finding> findings;
        // `findings` is made anew at each point and destroyed before the sweep gets the outcome,
        // so whatever it holds after a failure must be released by then.
        return runFailing(k, [&] { listed = DnsArray::listPaths(kText, &findings).size(); });
    });
    // allow-query, acl x twice and also-notify: a repeated name is listed each time.
    EXPECT_EQ(listed, 4U);
    EXPECT_GE(points, 8);
}

// A visit ends with std::bad_alloc (C: -ENOMEM) wherever memory runs out,
// having handed out only whole lists, and leaves nothing behind.
TEST(ExhaustedMemoryStatements, AVisitEndsCleanly) {
    std::size_t values = 0;
    const long points = sweep([&](long k) {
        // Reset at each point, because lists visited before a failure have already been added; the
        // last run then leaves 2 + 1 + 1 + 1 = 5.
        values = 0;
        return runFailing(k, [&] {
            DnsArray::visitLists(kText, "**", [&](const DnsArray::ListView& l) {
                values += l.size;
                return true;
            });
        });
    });
    EXPECT_EQ(values, 5U);
    EXPECT_GE(points, 6);
    sweep([&](long k) {
        std::size_t seen = 0;
        int rc = 0;
        const Outcome o = runFailingC(k, [&] {
            // The code is both kept for the check below and returned, which is how runFailingC
            // learns of a failure.
            return rc = dnsarray_visit_lists(
                       kText.data(), kText.size(), nullptr, DNSARRAY_NUL_TERMINATED, nullptr,
                       [](const dnsarray_list_view* l, void* user) {
                           *static_cast<std::size_t*>(user) += l->count;
                           // Zero carries the C visit on, where the C++ visitor above returns true
                           // for the same purpose.
                           return 0;
                       },
                       &seen, nullptr, nullptr, nullptr);
        });
        // Only two endings pass: exhausted memory, or success with all 5 values seen. A visit cut
        // short but reported as success would fail here.
        EXPECT_TRUE(rc == -ENOMEM || (rc == 0 && seen == 5U)) << rc;
        return o;
    });
}

TEST(ExhaustedMemoryStatementsC, GivesEnomemAndTouchesNothing) {
    for (const char* path : {"options allow-query", "acl x"}) {
        SCOPED_TRACE(path);
        sweep([&](long k) {
            // Made outside the failing run, so every failure swept belongs to the read itself.
            dnsarray* a = dnsarray_new();
            dnsarray_list_lookup at{};
            at.message = nullptr;
            int rc = 0;
            const Outcome o = runFailingC(k, [&] {
                return rc = dnsarray_read_list(a, kText.data(), kText.size(), path, DNSARRAY_NUL_TERMINATED,
                                               nullptr, &at);
            });
            // The lookup started out zeroed, so null pointers here show that the failed call wrote
            // no message and no findings.
            if (rc == -ENOMEM) {
                EXPECT_EQ(dnsarray_size(a), 0U);
                EXPECT_EQ(at.message, nullptr);
                EXPECT_EQ(at.findings, nullptr);
            } else {
                // Success and two values must go together: an error with values appended fails,
                // and so does success without them.
                EXPECT_EQ(rc == 0, dnsarray_size(a) == 2);
            }
            // Released at each point, failed or not, before the outcome is handed to the sweep, so
            // a message or findings left behind would show as a leak.
            dnsarray_list_lookup_release(&at);
            dnsarray_free(a);
            return o;
        });
    }
    sweep([&](long k) {
        dnsarray_statement_list* lists = nullptr;
        // 77 marks both counts as unwritten; the real results are 4 lists and 1 finding.
        std::size_t count = 77;
        dnsarray_finding* findings = nullptr;
        std::size_t found = 77;
        const Outcome o = runFailingC(k, [&] {
            return dnsarray_list_paths(kText.data(), kText.size(), nullptr, &lists, &count, &findings,
                                       &found);
        });
        if (o.threw) {
            EXPECT_EQ(lists, nullptr);
            EXPECT_EQ(count, 77U);
            EXPECT_EQ(found, 77U);
        } else {
            EXPECT_EQ(count, 4U);
            EXPECT_EQ(found, 1U);
        }
        // After a failure `count` is still the marker 77 while `lists` is null, so 0 is passed in
        // its place.
        dnsarray_statement_lists_free(lists, o.threw ? 0 : count);
        std::free(findings);
        return o;
    });
}

}  // namespace
