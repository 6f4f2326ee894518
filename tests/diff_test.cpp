// SPDX-License-Identifier: MIT
// The dry run's diff against the system's `diff -u` and `patch`: byte for byte
// on the edits the command makes to configuration files, and on any pair of
// texts a diff as short as diff's that patch turns into the second text.
#include "Diff.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Compares tool::unifiedDiff with the machine's diff and patch commands, which run through the
// shell on files in a temporary directory. Each test makes one such directory and uses it for all
// its cases, so a case overwrites the files of the case before; the directory goes when the object
// does. Fixed edits must give the same bytes as diff, random pairs the same number of changed
// lines and a diff that patch accepts, and one long list only the latter. A test is skipped where
// a command it needs is not found.
class Scratch {
public:
    Scratch() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/dnsarray-diff-test-XXXXXX";
        path_ = mkdtemp(name) != nullptr ? name : "/nonexistent";
    }
    ~Scratch() {
        // rmdir removes only an empty directory, so a new name handed to file() has to be added to
        // this list.
        for (const char* file : {"/a", "/b", "/patch", "/out"}) {
            std::remove((path_ + file).c_str());
        }
        rmdir(path_.c_str());
    }
    // A copy would hold the same path, and the first of the two to be destroyed would delete the
    // other's files.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string file(const char* name, const std::string& content) const {
        const std::string path = path_ + "/" + name;
        // The unnamed stream is closed at the end of this statement, so the content is on disk
        // before a command is given the path. Binary mode keeps CR and LF bytes as they are.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string read(const char* name) const {
        std::ifstream in(path_ + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char block[4096];
        // The block has no terminating NUL, so the count from fread says how much of it to append;
        // a count of zero ends the loop.
        for (std::size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;) {
            out.append(block, got);
        }
        pclose(pipe);
    }
    return out;
}

// What `diff -u` prints for the two texts, its header lines without times.
std::string systemDiff(const Scratch& scratch, const std::string& before, const std::string& after) {
    const std::string a = scratch.file("a", before);
    const std::string b = scratch.file("b", after);
    std::string out = output("diff -u " + a + " " + b);
    // diff prints nothing for equal texts. Without this return, the header below would be put
    // before an empty diff.
    if (out.empty()) {
        return out;
    }
    // The offsets just past the first and second line feeds. What starts at the third line is the
    // hunks; the two lines before it name the scratch files and their times, which differ from run
    // to run.
    const std::size_t second = out.find('\n') + 1;
    const std::size_t third = out.find('\n', second) + 1;
    return "--- a\n+++ b\n" + out.substr(third);
}

// The number of lines that a diff removes and adds.
std::size_t changedLines(const std::string& diff) {
    std::istringstream in(diff);
    std::size_t count = 0;
    std::string line;
    std::getline(in, line);  // the two header lines
    std::getline(in, line);
    while (std::getline(in, line)) {
        // Adds one for a removed or added line. Context lines, the @@ lines and the backslash line
        // about a missing line feed start with other characters. An empty diff counts as zero.
        count += !line.empty() && (line[0] == '-' || line[0] == '+');
    }
    return count;
}

// The first text, patched by the diff.
std::string patched(const Scratch& scratch, const std::string& before, const std::string& diff) {
    const std::string a = scratch.file("out", before);
    const std::string patch = scratch.file("patch", diff);
    // patch rewrites the file "out" in place, which is why the result is read from that name. With
    // -f it asks no questions, so a bad diff ends in a nonzero status and not in a wait for input.
    if (std::system(("patch -s -f " + a + " " + patch + " >/dev/null 2>&1").c_str()) != 0) {
        return "(patch refused the diff)";
    }
    return scratch.read("out");
}

const std::string kConf =
    "// resolver\n"
    "acl trusted {\n"
    "\t192.0.2.1; // gateway\n"
    "\t192.0.2.2;\n"
    "\t198.51.100.0/24;\n"
    "};\n"
    "\n"
    "options {\n"
    "\tdirectory \"/var/cache/bind\";\n"
    "\tallow-query { trusted; };\n"
    "\tallow-transfer { none; };\n"
    "\tlisten-on { 127.0.0.1; };\n"
    "\trecursion yes;\n"
    "\tdnssec-validation auto;\n"
    "};\n"
    "\n"
    "zone \"example.com\" {\n"
    "\ttype primary;\n"
    "\tfile \"/etc/bind/db.example.com\";\n"
    "\tallow-transfer { 192.0.2.53; };\n"
    "};\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? "(not found: " + from + ")" : text.replace(at, from.size(), to);
}

TEST(Diff, PrintsWhatDiffPrintsForEditsOfAConfigurationFile) {
    if (!have("diff")) {
        GTEST_SKIP() << "no diff command on this machine";
    }
    const std::string crlf = "{\r\n\ta;\r\n\tb;\r\n}\r\n";
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"equal", kConf, kConf},
        {"a value removed", kConf, replaced(kConf, "\t192.0.2.2;\n", "")},
        {"a value added", kConf,
         replaced(kConf, "\t198.51.100.0/24;\n", "\t198.51.100.0/24;\n\t203.0.113.7;\n")},
        {"removed and added in one list", kConf,
         replaced(replaced(kConf, "\t192.0.2.1; // gateway\n", ""), "/24;\n", "/24;\n\t10.1.1.1;\n")},
        {"a list on one line", kConf, replaced(kConf, "{ 127.0.0.1; }", "{ 127.0.0.1; ::1; }")},
        {"two lists far apart: two hunks", kConf,
         replaced(replaced(kConf, "\t192.0.2.2;\n", ""), "192.0.2.53; }", "192.0.2.53; 192.0.2.54; }")},
        {"changes six lines apart: one hunk", kConf,
         replaced(replaced(kConf, "// gateway", "// router"), "{ trusted; }", "{ trusted; localhost; }")},
        {"changes seven lines apart: two hunks", kConf,
         replaced(replaced(kConf, "// gateway", "// router"), "{ none; }", "{ 192.0.2.53; }")},
        {"the first line", kConf, replaced(kConf, "// resolver\n", "")},
        {"the last line", kConf, kConf + "include \"/etc/bind/zones.conf\";\n"},
        {"CRLF kept", crlf, replaced(crlf, "\tb;\r\n", "\tb;\r\n\tc;\r\n")},
        {"no line feed at the end, before", "{ a; b; }", "{ a; }\n"},
        {"no line feed at the end, after", "{ a; b; }\n", "{ a; }"},
        {"no line feed at either end", "x\n{ a; b; }", "x\n{ a; }"},
        {"from nothing", "", "{ a; }\n"},
        {"to nothing", kConf, ""},
        // Equal lines leave a choice: diff shows the last of a run as changed.
        {"one of equal values removed", "{\n\ta;\n\ta;\n\ta;\n\tb;\n}\n", "{\n\ta;\n\ta;\n\tb;\n}\n"},
        {"a value added after its equal", "{\n\ta;\n\ta;\n}\n", "{\n\ta;\n\ta;\n\ta;\n}\n"},
        {"values added among equal ones", "b\na\nb\na\nb\n", "b\na\nb\nb\na\nb\nb\n"},
        {"a value replaced by its neighbours' equal", "b\nb\na\nb\nb\nb\n", "b\nb\nb\nb\nb\nb\n"},
        {"blank lines removed", "a\n\n\n\nb\n\n\nc\n", "a\n\nb\n\n\nc\n"},
    };
    const Scratch scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tool::unifiedDiff(c.before, c.after, "a", "b"), systemDiff(scratch, c.before, c.after));
    }
}

TEST(Diff, AnyPairIsAsShortAsDiffsAndPatchesTheFirstIntoTheSecond) {
    if (!have("diff") || !have("patch")) {
        GTEST_SKIP() << "no diff or patch command on this machine";
    }
    // Few distinct lines make many equal lines, so many diffs of one length.
    std::mt19937 random(20270104);
    const Scratch scratch;
    for (int round = 0; round < 150; ++round) {
        const std::string alphabet = round % 3 == 0 ? "ab" : round % 3 == 1 ? "abcd" : "abcdefghijklmnop";
        std::vector<std::string> lines(random() % 40);
        for (std::string& line : lines) {
            line = std::string(1, alphabet[random() % alphabet.size()]) + "\n";
        }
        std::vector<std::string> edited = lines;
        for (unsigned change = random() % 8; change > 0; --change) {
            // An empty list has no index to draw, and a remainder by zero is undefined, so
            // position 0 is used and the test below then falls to the insertion.
            const std::size_t at = edited.empty() ? 0 : random() % edited.size();
            if (random() % 2 == 0 && !edited.empty()) {
                edited.erase(edited.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(at),
                              std::string(1, alphabet[random() % alphabet.size()]) + "\n");
            }
        }
        std::string before, after;
        for (const std::string& line : lines) {
            before += line;
        }
        for (const std::string& line : edited) {
            after += line;
        }
        // Each line was built with its line feed, so the last byte dropped here is that of the
        // final line.
        if (round % 5 == 0 && !after.empty()) {
            after.pop_back();  // and no line feed at the end
        }
        SCOPED_TRACE(before + "----\n" + after);
        const std::string diff = tool::unifiedDiff(before, after, "a", "b");
        // Counts are compared, not bytes, since equal lines allow several diffs of the same
        // length. An empty diff for unequal texts fails here, which lets the patch step below skip
        // empty diffs.
        EXPECT_EQ(changedLines(diff), changedLines(systemDiff(scratch, before, after)));
        if (!diff.empty()) {
            EXPECT_EQ(patched(scratch, before, diff), after);
        }
    }
}

TEST(Diff, StaysRightPastTheSearchItCutsShort) {
    if (!have("patch")) {
        GTEST_SKIP() << "no patch command on this machine";
    }
    // Every other line of a long list removed, and lines added at random.
    std::mt19937 random(7);
    std::string before, after;
    for (int i = 0; i < 20000; ++i) {
        const std::string line = "\t192.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ";\n";
        before += line;
        // Keeps the even lines, so 10000 of the 20000 go, and no two kept lines were neighbours
        // before. The lines are distinct, since i / 256 and i % 256 together give back i.
        if (i % 2 == 0) {
            after += line;
        }
        if (random() % 7 == 0) {
            after += "\t10.0.0." + std::to_string(random() % 256) + ";\n";
        }
    }
    const Scratch scratch;
    // Only the patched result is checked; nothing here asks for the shortest diff.
    EXPECT_EQ(patched(scratch, before, tool::unifiedDiff(before, after, "a", "b")), after);
}

}  // namespace
