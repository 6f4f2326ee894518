// SPDX-License-Identifier: MIT
// The operations promised to take linear time, counted at n and at 8n: the
// count may grow about eightfold, and a quadratic operation's grows about
// 64-fold. The counts are of work done (operation_count.h), not of time, so
// a busy machine cannot fool the check either way.
#include <DnsArray.h>
#include <dnsarray/c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "operation_count.h"

namespace {

// Elements of one length, so that each comparison reaches the bytes: every
// other one is `kDrop`.
const std::string kDrop = "drop0000";
const std::string kKeep = "keep0000";

std::shared_ptr<DnsArray> alternating(std::size_t n) {
    auto array = std::make_shared<DnsArray>();
    for (std::size_t i = 0; i < n; ++i) {
        array->add(i % 2 == 0 ? kKeep : kDrop);
    }
    return array;
}

std::shared_ptr<dnsarray> alternatingC(std::size_t n) {
    std::shared_ptr<dnsarray> a(dnsarray_new(), dnsarray_free);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& value = i % 2 == 0 ? kKeep : kDrop;
        dnsarray_add(a.get(), value.data(), value.size());
    }
    return a;
}

// n values of one length, each distinct but the last quarter, which repeats
// the first: finding repeats must not compare each value with those before it.
std::vector<std::string> mostlyDistinct(std::size_t n) {
    std::vector<std::string> values;
    for (std::size_t i = 0; i < n; ++i) {
        char value[16];
        std::snprintf(value, sizeof value, "d%07zu", i < n / 4 * 3 ? i : i - n / 4 * 3);
        values.emplace_back(value);
    }
    return values;
}

// A text of about 8n bytes: n values with a space inside each.
std::string text(std::size_t n) {
    std::string t = "{ ";
    for (std::size_t i = 0; i < n; ++i) {
        char value[16];
        std::snprintf(value, sizeof value, "v%02zu %02zu; ", i % 100, i / 100 % 100);
        t += value;
    }
    return t + "}";
}

// n distinct values of one length that agree in their first 8 bytes, so that
// neither a length nor a short prefix tells two apart: an edit that hashed
// only 8 bytes, or compared each value with every removal, grows with n^2.
std::vector<std::string> sharedPrefix(std::size_t n) {
    std::vector<std::string> values;
    for (std::size_t i = 0; i < n; ++i) {
        char value[32];
        std::snprintf(value, sizeof value, "192.0.2.%06zu", i);
        values.emplace_back(value);
    }
    return values;
}

// One list per line of a statement file, each followed by an empty statement:
// a finding on every line, whose line and column must be counted once for
// the whole text, not from its start for each finding.
std::string statementLines(std::size_t n) {
    std::string t;
    for (std::size_t i = 0; i < n; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "acl a%zu { 192.0.2.%zu; };;\n", i, i % 256);
        t += line;
    }
    return t;
}

// `values` as one list of a statement file, an element a line.
std::string statementList(const std::vector<std::string>& values) {
    std::string t = "options {\n\tdirectory \"/var/cache/bind\";\n};\nacl big {\n";
    for (const std::string& value : values) {
        t += "\t" + value + ";\n";
    }
    return t + "};\n";
}

// Every tenth of `values`.
std::vector<std::string> everyTenth(const std::vector<std::string>& values) {
    std::vector<std::string> some;
    for (std::size_t i = 0; i < values.size(); i += 10) {
        some.push_back(values[i]);
    }
    return some;
}

struct Operation {
    const char* name;
    // Makes the input of size n and gives the operation on it, to be counted.
    std::function<std::function<void()>(std::size_t n)> prepare;
};

const Operation kOperations[] = {
    {"remove",
     [](std::size_t n) {
         auto array = alternating(n);
         return [array] { array->remove(kDrop); };
     }},
    {"isPresent of an absent value",
     [](std::size_t n) {
         auto array = alternating(n);
         return [array] { EXPECT_FALSE(array->isPresent(std::string("none0000"))); };
     }},
    {"removeChars of one byte",
     [](std::size_t n) {
         auto t = std::make_shared<std::string>(text(n));
         return [t] { DnsArray().removeChars(*t, " "); };
     }},
    {"removeChars of two bytes",
     [](std::size_t n) {
         auto t = std::make_shared<std::string>(text(n));
         return [t] { DnsArray().removeChars(*t, "; "); };
     }},
    {"splitArrayStr",
     [](std::size_t n) {
         auto t = std::make_shared<std::string>(text(n));
         return [t] { DnsArray().splitArrayStr(*t); };
     }},
    {"toString",
     [](std::size_t n) {
         auto array = alternating(n);
         return [array] { (void)array->toString(); };
     }},
    // A remove of every other value, all on one line: the line is scanned once.
    {"editList removing on one long line",
     [](std::size_t n) {
         auto t = std::make_shared<std::string>("{ ");
         for (std::size_t i = 0; i < n; ++i) {
             *t += i % 2 == 0 ? kKeep + "; " : kDrop + "; ";
         }
         *t += "}";
         return [t] {
             DnsArray::Edits edits;
             edits.remove = {kDrop};
             EXPECT_EQ(DnsArray::editList(*t, DnsArray::ReadRules::configuration(), edits).outcome,
                       DnsArray::EditResult::edited);
         };
     }},
    // Braces in a comment after the last value: the closing one is found in one pass.
    {"editList past braces in a comment",
     [](std::size_t n) {
         auto t = std::make_shared<std::string>("{ a; b; /*" + std::string(n, '}') + "*/ }");
         return [t] {
             DnsArray::Edits edits;
             edits.remove = {"a"};
             edits.add = {"c"};
             EXPECT_EQ(DnsArray::editList(*t, DnsArray::ReadRules::configuration(), edits).outcome,
                       DnsArray::EditResult::edited);
         };
     }},
    {"editList removing a tenth of the values",
     [](std::size_t n) {
         const std::vector<std::string> values = sharedPrefix(n);
         auto t =
             std::make_shared<std::string>(DnsArray::fromValues(values.begin(), values.end()).toString());
         auto edits = std::make_shared<DnsArray::Edits>();
         edits->remove = everyTenth(values);
         return [t, edits] {
             EXPECT_EQ(DnsArray::editList(*t, DnsArray::ReadRules(), *edits).outcome,
                       DnsArray::EditResult::edited);
         };
     }},
    {"editList keeping unique values",
     [](std::size_t n) {
         const std::vector<std::string> values = sharedPrefix(n);
         auto t =
             std::make_shared<std::string>(DnsArray::fromValues(values.begin(), values.end()).toString());
         return [t] {
             DnsArray::Edits edits;
             edits.unique = true;
             edits.add = {"192.0.2.000000"};
             edits.addIfAbsent = true;
             EXPECT_EQ(DnsArray::editList(*t, DnsArray::ReadRules(), edits).outcome,
                       DnsArray::EditResult::edited);
         };
     }},
    {"editAt removing a tenth, unique",
     [](std::size_t n) {
         const std::vector<std::string> values = sharedPrefix(n);
         auto t = std::make_shared<std::string>(statementList(values));
         auto edits = std::make_shared<DnsArray::Edits>();
         edits->remove = everyTenth(values);
         edits->unique = true;
         return [t, edits] {
             EXPECT_EQ(DnsArray::editAt(*t, "acl big", *edits).outcome, DnsArray::EditResult::edited);
         };
     }},
    {"readList of a file with a finding on every line",
     [](std::size_t n) {
         auto t = std::make_shared<std::string>(statementLines(n));
         return [t] {
             DnsArray array;
             const DnsArray::ListLookup at = array.readList(*t, "acl a1");
             EXPECT_EQ(at.outcome, DnsArray::ListLookup::found);
             EXPECT_EQ(at.findings.size(), static_cast<std::size_t>(std::count(t->begin(), t->end(), '\n')));
         };
     }},
    {"readList of a long list",
     [](std::size_t n) {
         auto t = std::make_shared<std::string>(statementList(sharedPrefix(n)));
         return [t, n] {
             DnsArray array;
             EXPECT_EQ(array.readList(*t, "acl big").outcome, DnsArray::ListLookup::found);
             EXPECT_EQ(array.size(), n);
         };
     }},
    {"listPaths of a file with a finding on every line",
     [](std::size_t n) {
         auto t = std::make_shared<std::string>(statementLines(n));
         return [t, n] {
             std::vector<DnsArray::Finding> findings;
             EXPECT_EQ(DnsArray::listPaths(*t, &findings).size(), n);
             EXPECT_EQ(findings.size(), n);
         };
     }},
    {"checkStatements of a file with a finding on every line",
     [](std::size_t n) {
         auto t = std::make_shared<std::string>(statementLines(n));
         return [t, n] {
             const DnsArray::StatementCheck check = DnsArray::checkStatements(*t);
             EXPECT_EQ(check.messages.size(), n);
         };
     }},
    {"readLists of every list",
     [](std::size_t n) {
         auto t = std::make_shared<std::string>(statementLines(n));
         return [t, n] { EXPECT_EQ(DnsArray::readLists(*t, "**").lists.size(), n); };
     }},
    {"readList of a path that selects none, naming ten of every list",
     [](std::size_t n) {
         auto t = std::make_shared<std::string>(statementLines(n));
         return [t] {
             DnsArray array;
             EXPECT_EQ(array.readList(*t, "acl none").candidates.size(), 10U);
         };
     }},
    {"removeDuplicates",
     [](std::size_t n) {
         const std::vector<std::string> values = mostlyDistinct(n);
         auto array = std::make_shared<DnsArray>(DnsArray::fromValues(values.begin(), values.end()));
         return [array] { array->removeDuplicates(); };
     }},
    {"dnsarray_remove_duplicates",
     [](std::size_t n) {
         std::shared_ptr<dnsarray> a(dnsarray_new(), dnsarray_free);
         for (const std::string& value : mostlyDistinct(n)) {
             dnsarray_add(a.get(), value.data(), value.size());
         }
         return [a] {
             std::size_t removed = 0;
             EXPECT_EQ(dnsarray_remove_duplicates(a.get(), &removed), 0);
         };
     }},
    {"dnsarray_remove",
     [](std::size_t n) {
         auto a = alternatingC(n);
         return [a] { dnsarray_remove(a.get(), kDrop.data(), kDrop.size()); };
     }},
    {"dnsarray_contains of an absent value",
     [](std::size_t n) {
         auto a = alternatingC(n);
         return [a] { EXPECT_FALSE(dnsarray_contains(a.get(), "none0000", 8)); };
     }},
};

long long countOf(const Operation& operation, std::size_t n) {
    const std::function<void()> run = operation.prepare(n);
    operation_count::start();
    run();
    return operation_count::stop();
}

TEST(Growth, LinearOperationsGrowLinearly) {
    constexpr std::size_t kN = 1000;
    for (const Operation& operation : kOperations) {
        SCOPED_TRACE(operation.name);
        const long long small = countOf(operation, kN);
        const long long large = countOf(operation, 8 * kN);
        // The counters see the work: each element or byte at least once.
        EXPECT_GE(small, static_cast<long long>(kN));
        // Linear is 8x, quadratic near 64x; amortised doubling could at most
        // double a linear ratio.
        EXPECT_LE(large, 16 * small) << "counted " << small << " at n = " << kN << ", " << large << " at 8n";
    }
}

}  // namespace

namespace {

// A value whose white space holds n braces: each a finding that only the
// next kept byte settles, so a reader that held them all would grow with n.
std::string heldBraces(std::size_t n) { return "{ a" + std::string(n, '{') + " b; }"; }

struct Held {
    const char* name;
    std::string (*text)(std::size_t n);
    std::function<void(const std::string& text)> read;
};

const Held kHeld[] = {
    {"readChecked", heldBraces,
     [](const std::string& t) { DnsArray().readChecked(t, DnsArray::ReadRules::configuration()); }},
    {"readStrict", heldBraces,
     [](const std::string& t) { DnsArray().readStrict(t, DnsArray::ReadRules(), nullptr, 0); }},
    {"Reader in pieces", heldBraces,
     [](const std::string& t) {
         DnsArray array;
         DnsArray::Reader reader;
         std::vector<DnsArray::Finding> findings;
         for (std::size_t at = 0; at < t.size(); at += 4096) {
             findings.clear();
             reader.feed(array, t.data() + at, std::min<std::size_t>(4096, t.size() - at), &findings);
         }
         reader.finish(array, &findings);
     }},
    {"dnsarray_read_checked", heldBraces,
     [](const std::string& t) {
         dnsarray* a = dnsarray_new();
         dnsarray_finding* findings = nullptr;
         std::size_t count = 0;
         EXPECT_EQ(dnsarray_read_checked(a, t.data(), t.size(), nullptr, &findings, &count), 0);
         std::free(findings);
         dnsarray_free(a);
     }},
    // One finding a byte, bounded by the findings limit.
    {"readChecked of ';' under a findings limit", [](std::size_t n) { return std::string(n, ';'); },
     [](const std::string& t) {
         DnsArray().readChecked(t, DnsArray::CheckRules(DnsArray::ReadRules(), 100));
     }},
    {"dnsarray_read_checked_limited of ';'", [](std::size_t n) { return std::string(n, ';'); },
     [](const std::string& t) {
         dnsarray* a = dnsarray_new();
         const dnsarray_check_rules rules = {{0, 0, 0}, 100};
         dnsarray_finding* findings = nullptr;
         std::size_t count = 0;
         EXPECT_EQ(dnsarray_read_checked_limited(a, t.data(), t.size(), &rules, &findings, &count), -E2BIG);
         EXPECT_EQ(count, 101U);
         std::free(findings);
         dnsarray_free(a);
     }},
};

// Memory flat whatever the findings of the text: the bytes allocated at 8n
// are those at n.
TEST(Growth, FindingsOfHostileTextTakeFixedMemory) {
    constexpr std::size_t kN = 100000;
    for (const Held& held : kHeld) {
        SCOPED_TRACE(held.name);
        long long bytes[2];
        for (int i = 0; i < 2; ++i) {
            const std::string text = held.text(i == 0 ? kN : 8 * kN);
            operation_count::start();
            held.read(text);
            operation_count::stop();
            bytes[i] = operation_count::allocatedBytes();
        }
        EXPECT_GT(bytes[0], 0);
        EXPECT_LE(bytes[1], bytes[0] + 1024)
            << bytes[0] << " bytes at n = " << kN << ", " << bytes[1] << " at 8n";
    }
}

}  // namespace

namespace {

// An edit by path of one value of a long list holds none of its values: what
// it asks for past a list of n values, at 8n, is under a byte a value (a bit
// a value says which stay), where a list of the values held takes a node and a
// place, over 50 bytes, for each.
TEST(Growth, EditAtOfALongListHoldsNoValue) {
    constexpr std::size_t kN = 20000;
    long long bytes[2];
    for (int i = 0; i < 2; ++i) {
        const std::vector<std::string> values = sharedPrefix(i == 0 ? kN : 8 * kN);
        const std::string text = statementList(values);
        DnsArray::Edits edits;
        edits.remove.push_back(values[values.size() / 2]);
        edits.add.push_back("198.51.100.1");
        std::vector<DnsArray::EditSplice> splices;
        operation_count::start();
        const DnsArray::EditResult result =
            DnsArray::editAtSplices(text.data(), text.size(), "acl big", 7, edits, splices);
        operation_count::stop();
        bytes[i] = operation_count::allocatedBytes();
        ASSERT_EQ(result.outcome, DnsArray::EditResult::edited) << result.message;
        ASSERT_EQ(splices.size(), 2U);
    }
    EXPECT_LE(bytes[1] - bytes[0], static_cast<long long>(7 * kN))
        << bytes[0] << " bytes at n = " << kN << ", " << bytes[1] << " at 8n";
}

}  // namespace
