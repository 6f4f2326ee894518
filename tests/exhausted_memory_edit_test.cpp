// SPDX-License-Identifier: MIT
// The layout-keeping edit with every allocation failed in turn: std::bad_alloc
// (or -ENOMEM) at each point, no text given, nothing leaked.
#include <DnsArray.h>
#include <dnsarray/c.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failing_alloc.h"

using failing_alloc::runFailing;
using failing_alloc::runFailingC;
using failing_alloc::sweep;

namespace {

// Long values, so that none fits in the small-string buffer; a removal with
// its comment, an addition, and the read back all allocate.
const std::string kLong(40, 'v');
// Two elements with CRLF line ends and tab indents, the first with a trailing comment. The edit
// must carry this layout over to the element it adds.
const std::string kText = "{\r\n\t" + kLong + "1; # old\r\n\t" + kLong + "2;\r\n}\r\n";
// The comment "# old" leaves with the element it followed, and the new third value gets the same
// tab and CRLF as its neighbour.
const std::string kEdited = "{\r\n\t" + kLong + "2;\r\n\t" + kLong + "3;\r\n}\r\n";
// The same two values on one line inside a larger file, so the text around the list has to come
// through unchanged too.
const std::string kFile = "options {\n  allow-query { " + kLong + "1; " + kLong + "2; };\n};\n";
const std::string kFileEdited = "options {\n  allow-query { " + kLong + "2; " + kLong + "3; };\n};\n";

DnsArray::Edits edits() {
    // Turns the values ending in 1 and 2 into those ending in 2 and 3. The added value is not in
    // the list yet, so unique does not hold it back.
    DnsArray::Edits e;
    e.remove = {kLong + "1"};
    e.add = {kLong + "3"};
    e.unique = true;
    return e;
}

TEST(ExhaustedMemory, EditList) {
    const DnsArray::Edits e = edits();
    const long points = sweep([&](long k) {
        // Declared inside the lambda so that each k starts from a fresh result, with nothing left
        // from the run before.
        DnsArray::EditResult result;
        const auto outcome = runFailing(
            k, [&] { result = DnsArray::editList(kText, DnsArray::ReadRules::configuration(), e); });
        // A run that threw never assigned the result, so the text is compared only when the edit
        // completed.
        if (!outcome.threw) {
            EXPECT_EQ(result.outcome, DnsArray::EditResult::edited) << result.message;
            EXPECT_EQ(result.text, kEdited);
        }
        return outcome;
    });
    // Guards against a sweep that passes without having failed anything inside the edit.
    EXPECT_GT(points, 5);
}

TEST(ExhaustedMemory, EditAt) {
    const DnsArray::Edits e = edits();
    const long points = sweep([&](long k) {
        DnsArray::EditResult result;
        const auto outcome =
            runFailing(k, [&] { result = DnsArray::editAt(kFile, "options allow-query", e); });
        if (!outcome.threw) {
            EXPECT_EQ(result.outcome, DnsArray::EditResult::edited) << result.message;
            EXPECT_EQ(result.text, kFileEdited);
        }
        return outcome;
    });
    EXPECT_GT(points, 5);
}

// The splices, both kinds: bad_alloc at each point, else exactly the edit.
TEST(ExhaustedMemory, EditSplices) {
    const DnsArray::Edits e = edits();
    // Offsets refer to the original text, not to the output, so splices must be ascending and must
    // not overlap. For "abcdef" with at 2, length 1 and insert "X", it takes "ab", adds "X", moves
    // from to 3 and ends with "abXdef". No splices gives the text back as it was.
    const auto apply = [](const std::string& text, const std::vector<DnsArray::EditSplice>& splices) {
        std::string out;
        std::size_t from = 0;
        for (const DnsArray::EditSplice& s : splices) {
            out += text.substr(from, s.at - from) + s.insert;
            from = s.at + s.length;
        }
        return out + text.substr(from);
    };
    for (const bool atPath : {false, true}) {
        SCOPED_TRACE(atPath ? "editAtSplices" : "editListSplices");
        const std::string& text = atPath ? kFile : kText;
        const long points = sweep([&](long k) {
            DnsArray::EditResult result;
            std::vector<DnsArray::EditSplice> splices;
            const auto outcome = runFailing(k, [&] {
                // 19 is the length of "options allow-query" (7 + 1 + 11) and must change along
                // with that path.
                result = atPath ? DnsArray::editAtSplices(text.data(), text.size(), "options allow-query", 19,
                                                          e, splices)
                                : DnsArray::editListSplices(text.data(), text.size(),
                                                            DnsArray::ReadRules::configuration(), e, splices);
            });
            if (!outcome.threw) {
                EXPECT_EQ(result.outcome, DnsArray::EditResult::edited) << result.message;
                // Applied outside the callback, so that only the library call runs under
                // runFailing.
                EXPECT_EQ(apply(text, splices), atPath ? kFileEdited : kEdited);
            }
            return outcome;
        });
        EXPECT_GT(points, 5);
    }
}

TEST(ExhaustedMemory, CEditAt) {
    const std::string remove = kLong + "1";
    const std::string add = kLong + "3";
    // The arrays hold bare pointers into remove and add, so those strings must outlive every call
    // in the sweep.
    const char* removes[] = {remove.c_str()};
    const char* adds[] = {add.c_str()};
    // Filled by position: the additions and their count come first, then the removals and theirs.
    const dnsarray_edits e = {adds, 1, removes, 1, DNSARRAY_EDIT_UNIQUE};
    const long points = sweep([&](long k) {
        // Left uninitialized, so the null checks below hold only if the call writes both pointers
        // even when it fails.
        dnsarray_edit_result out;
        int rc = 0;
        const auto outcome = runFailingC(k, [&] {
            rc = dnsarray_edit_at(kFile.data(), kFile.size(), "options allow-query", DNSARRAY_NUL_TERMINATED,
                                  nullptr, &e, &out);
            // Errors come back as a code here, so rc is returned to runFailingC and also kept for
            // the checks that follow.
            return rc;
        });
        if (rc == -ENOMEM) {
            EXPECT_EQ(out.text, nullptr);
            EXPECT_EQ(out.message, nullptr);
        } else {
            EXPECT_EQ(rc, 0);
            // Built from the pointer and the length, so the comparison does not depend on a
            // terminator.
            EXPECT_EQ(std::string(out.text, out.length), kFileEdited);
            // On success the caller owns the result and has to release it; after -ENOMEM both
            // pointers are null and nothing is released.
            dnsarray_edit_result_release(&out);
        }
        return outcome;
    });
    EXPECT_GT(points, 5);
}

}  // namespace
