// SPDX-License-Identifier: MIT
// The reader looks at no byte past the text it is given. Each text here ends
// right before a page with no access rights, so that a read past its end
// faults in every build: every length up to a few blocks, with short values,
// dropped bytes and semicolons at every distance from the end.
#include <DnsArray.h>
#include <dnsarray/c.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "page_end.h"
#include "reference.h"
#include "test_support.h"

using ::testing::ElementsAreArray;

namespace {

// A fault ends the process before any SCOPED_TRACE is printed, so the case
// being read is kept where a signal handler can print it.
char faultNote[512];
std::size_t faultNoteLength = 0;

extern "C" void reportFault(int signal) {
    const char prefix[] = "read past the end of the text, reading ";
    (void)!write(STDERR_FILENO, prefix, sizeof prefix - 1);
    (void)!write(STDERR_FILENO, faultNote, faultNoteLength);
    (void)!write(STDERR_FILENO, "\n", 1);
    ::signal(signal, SIG_DFL);  // the faulting read runs again, and ends the process
}

class FaultReport {
public:
    FaultReport() {
        struct sigaction action {};
        action.sa_handler = reportFault;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &segv_);
        sigaction(SIGBUS, &action, &bus_);
    }
    ~FaultReport() {
        sigaction(SIGSEGV, &segv_, nullptr);
        sigaction(SIGBUS, &bus_, nullptr);
    }
    FaultReport(const FaultReport&) = delete;
    FaultReport& operator=(const FaultReport&) = delete;

    static void note(const char* reader, const std::string& text) {
        const int n = std::snprintf(faultNote, sizeof faultNote, "%s \"%s\" (%zu bytes)", reader,
                                    text.c_str(), text.size());
        faultNoteLength = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof faultNote - 1);
    }

private:
    struct sigaction segv_;
    struct sigaction bus_;
};

// Every way in which the library reads a caller's text where it stands. Those
// marked `terminated` read up to a NUL byte, which then is the last readable one.
struct Reading {
    const char* name;
    bool terminated;
    std::vector<std::string> (*read)(const char* text, std::size_t length);
};

const Reading kReadings[] = {
    {"DnsArray(text)", true, [](const char* text, std::size_t) { return reference::values(DnsArray(text)); }},
    {"populate", true,
     [](const char* text, std::size_t) {
         DnsArray array;
         array.populate(text);
         return reference::values(array);
     }},
    {"dnsarray_read", false,
     [](const char* text, std::size_t length) {
         dnsarray* a = dnsarray_new();
         EXPECT_EQ(dnsarray_read(a, text, length), 0);
         std::vector<std::string> got = values(a);
         dnsarray_free(a);
         return got;
     }},
    {"dnsarray_read to NUL", true,
     [](const char* text, std::size_t) {
         dnsarray* a = dnsarray_new();
         EXPECT_EQ(dnsarray_read(a, text, DNSARRAY_NUL_TERMINATED), 0);
         std::vector<std::string> got = values(a);
         dnsarray_free(a);
         return got;
     }},
};

// How texts end: values packed within their block or across blocks, with
// dropped bytes inside and around them, closed by ';' or by the text's end.
const char* const kEndings[] = {
    "a b;",
    "ab;",
    "{a};",
    " a ;",
    "a{b}c;",
    "a b c d e f g h;",
    "abcdefghijklmn o;",
    "a  b  c  d  e  f  g  h;",
    "a b",
    "ab",
    "a",
    " a",
    "a ",
    "a b;;",
    ";",
    " ",
    "}",
    // Longer than a block can hold, with dropped bytes inside: carried, then packed a block at a time.
    "abcdefghijklmnopqrstuvwxyz0123456789 {x} ABCDEFGHIJKLMNOPQRSTUVWXYZ  9876543210 z",
    "abcdefghijklmnopqrstuvwxyz0123456789 {x} ABCDEFGHIJKLMNOPQRSTUVWXYZ  9876543210 z;",
};

// Bytes that hold no value, after an ending, so that it stands at every
// distance from the end of the text.
const std::string kTrail = " ; }; ;  ;;} ;  ;";

// What stands before an ending: values long and short, cut anywhere.
std::string filler(std::size_t length) {
    static const std::string pattern = [] {
        std::string p;
        while (p.size() < 256) {
            p += "value; {x y}; zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz; q r "
                 "s; ";
        }
        return p;
    }();
    return pattern.substr(0, length);
}

TEST(GuardPage, NoReadPastTheEndOfTheText) {
    constexpr std::size_t kLongest = 200;
    PageEnd page(kLongest + 1);
    FaultReport report;
    for (const char* ending : kEndings) {
        for (std::size_t trail = 0; trail <= kTrail.size(); ++trail) {
            const std::string end = ending + kTrail.substr(0, trail);
            // The ending joined to the value before it, or a value of its own,
            // which then stands at every place in a block: the last one too,
            // where no byte past the text may be read.
            for (std::size_t before = 0; before + end.size() + 1 <= kLongest; ++before) {
                for (const char* joint : {"", ";"}) {
                    const std::string text = filler(before) + joint + end;
                    const std::vector<std::string> expected = reference::read(text);
                    for (const Reading& reading : kReadings) {
                        FaultReport::note(reading.name, text);
                        const char* placed =
                            reading.terminated ? page.placeTerminated(text) : page.place(text);
                        ASSERT_THAT(reading.read(placed, text.size()), ElementsAreArray(expected))
                            << reading.name << " of " << ::testing::PrintToString(text);
                    }
                }
            }
        }
    }
}

}  // namespace
