// SPDX-License-Identifier: MIT
// The dnsarray command, run as a user would: arguments and standard input in;
// standard output, standard error and the exit status out.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;

// Set in the command's environment, as NAME=VALUE.
std::vector<std::string> childEnvironment;

struct Result {
    std::string out;
    std::string err;
    int status = -1;
};

const std::string kUsageLine = "usage: dnsarray [OPTION]... [--] [TEXT]\n";
const std::string kTryHelp = "Try 'dnsarray --help' for more information.\n";

// A file holding `content`, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& content) {
        char name[] = "/tmp/dnsarray-tool-file-XXXXXX";
        const int fd = mkstemp(name);
        path_ = name;
        if (fd >= 0) {
            (void)!write(fd, content.data(), content.size());
            close(fd);
        }
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How a run differs from the plain one, each setting by its name:
// run(args, input, RunOptions().addressSpaceLimit(rlim_t{64} << 20)).
struct RunOptions {
    bool inputIsPath = false;  // `input` names the file to open as standard input
    rlim_t addressSpace = 0;   // RLIMIT_AS, 0 for none
    rlim_t fileSize = 0;       // RLIMIT_FSIZE, 0 for none
    std::string outPath;       // standard output opened here, not a file read back

    RunOptions& inputFromPath() {
        inputIsPath = true;
        return *this;
    }
    RunOptions& addressSpaceLimit(rlim_t bytes) {
        addressSpace = bytes;
        return *this;
    }
    RunOptions& fileSizeLimit(rlim_t bytes) {
        fileSize = bytes;
        return *this;
    }
    RunOptions& outputTo(const std::string& path) {
        outPath = path;
        return *this;
    }
};

// Runs the command with `input` on standard input, as `options` say.
Result run(const std::vector<std::string>& args, const std::string& input,
           const RunOptions& options = RunOptions()) {
    char dir[] = "/tmp/dnsarray-tool-test-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        ADD_FAILURE() << "mkdtemp";
        return {};
    }
    const std::string base = dir;
    const std::string inPath = options.inputIsPath ? input : base + "/in";
    if (!options.inputIsPath) {
        std::ofstream(inPath, std::ios::binary) << input;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (options.addressSpace != 0) {
            const rlimit limit{options.addressSpace, options.addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (options.fileSize != 0) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
            const rlimit limit{options.fileSize, options.fileSize};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        for (std::string& setting : childEnvironment) {
            putenv(&setting[0]);
        }
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open((options.outPath.empty() ? base + "/out" : options.outPath).c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open((base + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(DNSARRAY_TOOL)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(DNSARRAY_TOOL, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result result;
    result.out = slurp(base + "/out");
    result.err = slurp(base + "/err");
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::remove((base + "/out").c_str());
    std::remove((base + "/err").c_str());
    std::remove((base + "/in").c_str());
    rmdir(dir);
    return result;
}

// A directory of files named f1, f2, ..., removed with the object.
class Directory {
public:
    explicit Directory(const std::vector<std::string>& contents) {
        char name[] = "/tmp/dnsarray-tool-dir-XXXXXX";
        path_ = mkdtemp(name) != nullptr ? name : "/nonexistent";
        for (std::size_t i = 0; i < contents.size(); ++i) {
            std::ofstream(file(i), std::ios::binary) << contents[i];
        }
    }
    ~Directory() {
        for (const std::string& entry : entries()) {
            std::remove((path_ + "/" + entry).c_str());
        }
        rmdir(path_.c_str());
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    std::string file(std::size_t i) const { return path_ + "/f" + std::to_string(i + 1); }
    const std::string& path() const { return path_; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(path_.c_str())) {
            while (const dirent* entry = readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                    names.emplace_back(entry->d_name);
                }
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // `text` with each "FILEn" replaced by the path of file n.
    std::string expand(std::string text) const {
        for (std::size_t i = 9; i >= 1; --i) {
            const std::string mark = "FILE" + std::to_string(i);
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
                text.replace(at, mark.size(), file(i - 1));
            }
        }
        return text;
    }

private:
    std::string path_;
};

struct Case {
    std::vector<std::string> args;  // "FILEn" stands for file n, here and in `out` and `err`
    std::string input;              // standard input
    std::string out;
    std::string err;  // the whole of standard error
    int status;
    std::vector<std::string> files = {};
    std::vector<std::string> after = {};  // the files afterwards, when they change
};

// Runs each case in a directory of its own, and checks that it holds only
// the case's files afterwards, with the contents expected. The tables keep a
// case to a line, however long (clang-format is off around them), so that a
// case is added, moved or removed as one line.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " < " + ::testing::PrintToString(c.input));
        const Directory dir(c.files);
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            args.push_back(dir.expand(arg));
        }
        const Result result = run(args, c.input);
        EXPECT_EQ(result.out, dir.expand(c.out));
        EXPECT_EQ(result.err, dir.expand(c.err));
        EXPECT_EQ(result.status, c.status);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            names.push_back("f" + std::to_string(i + 1));
            EXPECT_EQ(slurp(dir.file(i)), c.after.empty() ? c.files[i] : c.after[i]) << "file " << i + 1;
        }
        EXPECT_EQ(dir.entries(), names) << "no file but the case's";
    }
}

TEST(Tool, Table) {
    const std::string tryHelp = kTryHelp;
    const std::string crlf = "{\r\n  192.0.2.1;\r\n  ns1.example.net;\r\n}\r\n";
    // clang-format off
    runCases({
        // Input sources: TEXT, a file, standard input (only when neither is given).
        {{"{ a; b; }"}, "", "{ a; b; }\n", "", 0},
        {{}, "{ a;b }", "{ a; b; }\n", "", 0},
        {{"-"}, "x;y", "{ x; y; }\n", "", 0},  // "-" names standard input
        {{"-f", "-"}, "x;y", "{ x; y; }\n", "", 0},
        {{}, "", "{ }\n", "", 0},
        {{"a;b"}, "c;d", "{ a; b; }\n", "", 0},  // with TEXT, standard input is not read
        {{"--file", "FILE1"}, "c;d", "{ 192.0.2.1; ns1.example.net; }\n", "", 0, {crlf}},  // CRLF, several lines
        {{"-f", "FILE1", "--contains", "ns1.example.net"}, "", "", "", 0, {crlf}},
        {{"-f", "FILE1", "a"}, "", "", "dnsarray: TEXT and --file exclude each other\n" + tryHelp, 2, {"x"}},
        {{"-f", "/nonexistent/x"}, "", "", "dnsarray: /nonexistent/x: No such file or directory\n", 2},
        {{"-f", "/"}, "", "", "dnsarray: /: Is a directory\n", 2},
        // White space: dropped by default, kept with --exact.
        {{}, "{ a;\n\tb; }\n", "{ a; b; }\n", "", 0},
        {{"--exact", "--list"}, "a\tb;c\n", "", "dnsarray: -:2:1: value 'c\\n' cannot be listed: it holds a line feed\n", 2},  // a small output is held back from the error
        {{"--exact"}, "a\tb;", "{ a\tb; }\n", "", 0},
        {{"--exact"}, std::string("a\0b;c", 5), "", "dnsarray: -:1:4: value 'a\\0b' cannot be written: it holds a NUL byte\n", 2},
        {{}, std::string("x;\n\na\0b;c", 9), "", "dnsarray: -:3:4: value 'a\\0b' cannot be written: it holds a NUL byte\n", 2},
        {{"--list"}, std::string("a\0b;c", 5), std::string("a\0b\nc\n", 6), "", 0},
        // List input and output.
        {{"--from-list"}, "b\r\n\na\nc", "{ b; a; c; }\n", "", 0},
        {{"--from-list", "-z"}, std::string("a b\0\0c\0", 7), "", "dnsarray: -:1: value 'a b' cannot be written: it holds a space\n", 2},
        {{"--from-list", "-z", "--list"}, std::string("a b\0\0c\nd", 8), std::string("a b\0c\nd\0", 8), "", 0},
        {{"--from-list"}, "ok\n{x}\n", "", "dnsarray: -:2: value '{x}' cannot be written: it holds a brace\n", 2},
        {{"--from-list", "--exact"}, "a\tb\n", "{ a\tb; }\n", "", 0},
        {{"--from-list"}, "a\tb\n", "", "dnsarray: -:1: value 'a\\tb' cannot be written: it holds white space\n", 2},
        {{"-l", "-z", "a;b"}, "", std::string("a\0b\0", 4), "", 0},
        {{"-z", "a"}, "", "", "dnsarray: -z needs --from-list, --list or --paths\n" + tryHelp, 2},
        // Edits, in the order given, with every output mode.
        {{"--add", "c", "--remove", "a", "--add", "a", "a;b"}, "", "{ b; c; a; }\n", "", 0},
        {{"-a", "x", "-r", "x", "a"}, "", "{ a; }\n", "", 0},
        {{"-r", "x", "-a", "x", "x;a;x"}, "", "{ a; x; }\n", "", 0},
        {{"--remove", "x", "x;y;x"}, "", "{ y; }\n", "", 0},
        {{"-a", "c", "-r", "a", "-l", "a;b"}, "", "b\nc\n", "", 0},
        {{"-r", "a", "-a", "c", "-a", "d", "-c", "a;b;a"}, "", "3\n", "", 0},
        {{"--add", "z", "--contains", "z", "a"}, "", "", "", 0},
        {{"--remove", "a", "--contains", "a", "a;b"}, "", "", "", 1},
        {{"--contains", "a", "--contains", "b", "a;b"}, "", "", "", 0},
        {{"--contains", "a", "--contains", "B", "a;b"}, "", "", "", 1},
        {{"--count", ";;a;;b;;"}, "", "2\n", "", 0},
        {{"--remove", "p q", "--contains", "", "a"}, "", "", "", 1},  // any value may be removed or sought
        // Refused --add values, in every mode.
        {{"--add", "p q", "a"}, "", "", "dnsarray: --add 'p q' cannot be written: it holds a space\n", 2},
        {{"--add", "", "--list", "a"}, "", "", "dnsarray: --add '' cannot be written: it is empty\n", 2},
        {{"--add", "a;b", "--count", "a"}, "", "", "dnsarray: --add 'a;b' cannot be written: it holds a semicolon\n", 2},
        {{"--add", "a\tb", "a"}, "", "", "dnsarray: --add 'a\\tb' cannot be written: it holds white space\n", 2},
        {{"--exact", "--add", "a\tb", "a"}, "", "{ a; a\tb; }\n", "", 0},
        {{"--exact", "--add", "a\nb", "a"}, "", "", "dnsarray: --add 'a\\nb' cannot be written: it holds a line end\n", 2},
        // Usage errors name what is wrong, then point at --help.
        {{"--bogus"}, "", "", "dnsarray: unknown option '--bogus'\n" + tryHelp, 2},
        // An abbreviation of several options names them, as getopt does; of one, is that one.
        {{"--co", "x"}, "", "",
         "dnsarray: option '--co' is ambiguous; possibilities: '--count' '--contains' '--comments'\n" + tryHelp, 2},
        {{"--c=1"}, "", "",
         "dnsarray: option '--c' is ambiguous; possibilities: '--count' '--contains' '--check' '--comments' '--create'\n" +
             tryHelp,
         2},
        {{"--cou", "{ a; b; }"}, "", "2\n", "", 0},
        {{"-x"}, "", "", "dnsarray: unknown option '-x'\n" + tryHelp, 2},
        {{"-xy"}, "", "", "dnsarray: unknown option '-x'\n" + tryHelp, 2},  // grouped: the first one
        {{"-lx"}, "", "", "dnsarray: unknown option '-x'\n" + tryHelp, 2},
        {{"--add"}, "", "", "dnsarray: option '--add' needs an argument\n" + tryHelp, 2},
        {{"-r"}, "", "", "dnsarray: option '-r' needs an argument\n" + tryHelp, 2},
        {{"--contains"}, "", "", "dnsarray: option '--contains' needs an argument\n" + tryHelp, 2},
        {{"-f"}, "", "", "dnsarray: option '-f' needs an argument\n" + tryHelp, 2},
        {{"a", "b"}, "", "", "dnsarray: unexpected argument 'b' (with --files, each operand is a file)\n" + tryHelp, 2},
        {{"a", "b", "c"}, "", "", "dnsarray: unexpected argument 'b' (with --files, each operand is a file)\n" + tryHelp, 2},
        {{"--list", "--count", "a"}, "", "", "dnsarray: options '--list' and '--count' exclude each other\n" + tryHelp, 2},
    });
    // clang-format on
}

TEST(Tool, SeveralInputsAndWhatNamesThem) {
    const std::string tryHelp = kTryHelp;
    // clang-format off
    runCases({
        // Each file is a text of its own, read in the order given: no value joins two.
        {{"-f", "FILE1", "-f", "FILE2"}, "", "{ a; b; c; }\n", "", 0, {"{ a; b }", "{ c; }"}},
        {{"-f", "FILE2", "--file=FILE1", "-l"}, "", "c\na\nb\n", "", 0, {"{ a; b }", "c"}},
        {{"-f", "FILE1", "-f", "-"}, "x", "{ a; x; }\n", "", 0, {"a"}},
        {{"-f", "FILE1", "-f", "FILE2"}, "", "", "dnsarray: FILE2:2:4: value 'a\\0b' cannot be written: it holds a NUL byte\n", 2, {"ok;", std::string("x;\na\0b;", 7)}},
        {{"-f", "FILE1", "-f", "/nonexistent/x"}, "", "", "dnsarray: /nonexistent/x: No such file or directory\n", 2, {"a"}},
        // --contains stops once all is found: the second file is never opened.
        {{"--contains", "b", "-f", "FILE1", "-f", "/nonexistent/x"}, "", "", "", 0, {"a;b;"}},
        // TEXT that names a file is still TEXT, with a note; "--" ends the options.
        {{"FILE1"}, "", "{ FILE1; }\n", "dnsarray: note: TEXT 'FILE1' is read as text, though a file has that name; use -f to read the " "file\n", 0, {"{ a; }"}},
        {{"--", "-a;--file=/etc/hostname"}, "", "{ -a; --file=/etc/hostname; }\n", "", 0},
        {{"-l", "--", "-"}, "x", "x\n", "", 0},
        // Options are named as typed.
        {{"a", "--bogus=1"}, "", "", "dnsarray: unknown option '--bogus'\n" + tryHelp, 2},
        {{"-lf"}, "", "", "dnsarray: option '-f' needs an argument\n" + tryHelp, 2},
        {{"--output"}, "", "", "dnsarray: option '--output' needs an argument\n" + tryHelp, 2},
        {{"-c", "--json", "a"}, "", "", "dnsarray: options '-c' and '--json' exclude each other\n" + tryHelp, 2},
        {{"--check", "--from-list"}, "", "", "dnsarray: --check reads the text form: a list has no findings\n" + tryHelp, 2},
        {{"--pretty", "-l", "a"}, "", "", "dnsarray: --pretty needs the written form or --json\n" + tryHelp, 2},
    });
    // clang-format on
}

TEST(Tool, FormsAndEdits) {
    // clang-format off
    runCases({
        // --pretty reads back as the same list.
        {{"--pretty", "a;b"}, "", "{\n    a;\n    b;\n}\n", "", 0},
        {{"--pretty"}, "", "{\n}\n", "", 0},
        {{}, "{\n    a;\n    b;\n}\n", "{ a; b; }\n", "", 0},
        // --json, with the escapes JSON needs; a value that is not UTF-8 is refused.
        {{"--json", "a;b"}, "", "[\"a\",\"b\"]\n", "", 0},
        {{"--json"}, "", "[]\n", "", 0},
        {{"--json", "--pretty", "a;b"}, "", "[\n  \"a\",\n  \"b\"\n]\n", "", 0},
        {{"--json", "--exact"}, "q\"\\\tx\x01\x7f;\xc3\xa9;\xf0\x9f\x98\x80;", "[\"q\\\"\\\\\\tx\\u0001\x7f\",\"\xc3\xa9\",\"\xf0\x9f\x98\x80\"]\n", "", 0},
        {{"--json"}, "ok;\n\xc3(;", "", "dnsarray: -:2:3: value '\\xc3(' cannot be written as JSON: it is not UTF-8\n", 2},
        {{"--json"}, "\xed\xa0\x80;", "", "dnsarray: -:1:4: value '\\xed\\xa0\\x80' cannot be written as JSON: it is not UTF-8\n", 2},
        {{"--json"}, "\xc0\xaf;", "", "dnsarray: -:1:3: value '\\xc0\\xaf' cannot be written as JSON: it is not UTF-8\n", 2},
        // --unique keeps the first of equal values, in order; -I folds ASCII case.
        {{"--unique", "b;a;b;c;a"}, "", "{ b; a; c; }\n", "", 0},
        {{"--unique", "-a", "a", "-a", "d", "b;a"}, "", "{ b; a; d; }\n", "", 0},
        {{"--unique", "-I", "NS1.example;ns1.EXAMPLE;x;X"}, "", "{ NS1.example; x; }\n", "", 0},
        {{"--unique", "NS1.example;ns1.EXAMPLE"}, "", "{ NS1.example; ns1.EXAMPLE; }\n", "", 0},
        {{"-I", "-r", "ns1.EXAMPLE", "NS1.example;x;Ns1.Example"}, "", "{ x; }\n", "", 0},
        {{"-r", "ns1.EXAMPLE", "NS1.example;x"}, "", "{ NS1.example; x; }\n", "", 0},
        {{"-I", "--contains", "X", "--contains", "ns1.example", "NS1.Example;x"}, "", "", "", 0},
        {{"--contains", "X", "x"}, "", "", "", 1},
        // --list refuses what --from-list would read differently.
        {{"--exact", "--list"}, "a\r;b", "", "dnsarray: -:1:3: value 'a\\r' cannot be listed: it ends with a carriage return\n", 2},
        {{"--from-list", "-z", "--list"}, std::string("a\r\0", 3), std::string("a\r\0", 3), "", 0},
        {{"--exact", "--list"}, "a\rb;", "a\rb\n", "", 0},
        // Every value that would not read back is refused, and shown escaped.
        {{"--exact"}, "a\nb;", "", "dnsarray: -:2:2: value 'a\\nb' cannot be written: it holds a line end\n", 2},
        {{"--from-list"}, "a\fb\n", "", "dnsarray: -:1: value 'a\\x0cb' cannot be written: it holds white space\n", 2},
        {{"--from-list"}, "a\x7f b\n", "", "dnsarray: -:1: value 'a\\x7f b' cannot be written: it holds a space\n", 2},
        {{"--from-list"}, "\xc2\x9b[2J x\n", "", "dnsarray: -:1: value '\\xc2\\x9b[2J x' cannot be written: it holds a space\n", 2},
        {{"--from-list"}, "it's\\ x\n", "", "dnsarray: -:1: value 'it\\'s\\\\ x' cannot be written: it holds a space\n", 2},
        // With --comments a value that holds one would lose it when read back.
        {{"--comments", "--add", "a#b", "x"}, "", "", "dnsarray: --add 'a#b' cannot be written: it holds a comment\n", 2},
        {{"--comments", "--from-list"}, "ok\nhttp://x\n", "", "dnsarray: -:2: value 'http://x' cannot be written: it holds a comment\n", 2},
        {{"--comments", "--from-list"}, "a/b\n#x\n", "", "dnsarray: -:2: value '#x' cannot be written: it holds a comment\n", 2},
        {{"--comments", "--add", "a/b*c", "x"}, "", "{ x; a/b*c; }\n", "", 0},
        {{"--add", "a#b", "x"}, "", "{ x; a#b; }\n", "", 0},
        // -o replaces its file only when all is written; it never replaces an input.
        {{"-f", "FILE1", "-o", "FILE1"}, "", "", "dnsarray: FILE1: is the input FILE1, and -o would replace it with the output; edit it with -i, or write to another file; nothing written\n", 2, {"{\n  a;\n  b;\n}\n"}},
        {{"-c", "-o", "FILE2", "-f", "FILE1", "-f", "FILE2"}, "", "", "dnsarray: FILE2: is the input FILE2, and -o would replace it with the output; edit it with -i, or write to another file; nothing written\n", 2, {"a;", "b;"}},
        {{"-f", "FILE1", "-o", "FILE2"}, "", "", "", 0, {"{\n  a;\n  b;\n}\n", "old"}, {"{\n  a;\n  b;\n}\n", "{ a; b; }\n"}},
        {{"-l", "-o", "FILE1", "a;b"}, "", "", "", 0, {"old"}, {"a\nb\n"}},
        {{"-o", "FILE1"}, std::string("a;\0;", 4), "", "dnsarray: -:1:4: value '\\0' cannot be written: it holds a NUL byte\n", 2, {"old"}},
        {{"-o", "/nonexistent/x", "a"}, "", "", "dnsarray: /nonexistent/x: cannot create a temporary file beside it: No such file or directory\n", 2},
    });
    // clang-format on
}

TEST(Tool, ChecksStrictAndComments) {
    const std::string acl = "{ 192.0.2.0/24; !203.0.113.7; # blocked host\n localhost; }";
    const std::string joined = "two words joined: white space dropped between them\n";
    // clang-format off
    runCases({
        // --check: every finding, located, on standard output; status 1 when any.
        {{"--check"}, acl, "-:1:31: a value that starts like a comment, read as a value\n-:1:32: " + joined + "-:1:40: " + joined + "-:1:45: " + joined, "", 1},
        {{"--check", "--comments"}, acl, "", "", 0},
        {{"--comments"}, acl, "{ 192.0.2.0/24; !203.0.113.7; localhost; }\n", "", 0},
        {{"--comments", "--contains", "localhost"}, acl, "", "", 0},
        {{"--contains", "localhost"}, acl, "", "", 1},
        // FILE1 is a statement file, checked whole; FILE2 a bare list.
        {{"--check", "-f", "FILE1", "-f", "FILE2"}, "", "FILE2:2:11: " + joined, "", 1, {"forwarders { 192.0.2.53; };", "{\n 192.0.2.1 192.0.2.2;\n}\n"}},
        {{"--check", "{ 192.0.2.10 port 5353; }"}, "", "TEXT:1:13: " + joined + "TEXT:1:18: " + joined, "", 1},
        {{"--check"}, "{ \"ns2 example\"; }", "-:1:3: a quote kept in a value: quotes are value bytes\n-:1:7: " + joined, "", 1},
        {{"--check"}, "{ a; { b; }; c; }", "-:1:6: a '{' inside braces: nested blocks are read as one list\n", "", 1},
        {{"--check"}, "{\n\t192.0.2.1;\r\n}\n", "", "", 0},
        // What a person reads: comments, tabs, Windows line ends and a byte-order mark dropped.
        {{"--comments"}, "\xef\xbb\xbf{\r\n\t192.0.2.0/24; // office\r\n\t/* lab: */ 198.51.100.7;\r\n\tlocalhost;\r\n};\r\n", "{ 192.0.2.0/24; 198.51.100.7; localhost; }\n", "", 0},
        {{"--comments", "--check", "-"}, "{ a; // x;\n b; /* c; */ d; }", "", "", 0},
        {{"--check", "--exact"}, "{\n\t192.0.2.1;\n}", "-:1:2: white space kept in a value: a tab, line end or the like\n" "-:2:12: white space kept in a value: a tab, line end or the like\n" "-:3:1: no ';' after the last value\n", "", 1},
        {{"--check"}, "\xef\xbb\xbf{ a; }", "", "", 0},
        {{"--check", "--exact"}, "\xef\xbb\xbf{ a; }", "-:1:1: text outside the braces, read as a value\n" "-:1:1: a byte-order mark kept at the start of the first value\n" "-:1:4: " + joined + "-:1:4: a brace inside a value: dropped, and the bytes around it joined\n", "", 1},
        {{"--check", "--comments"}, "{ a; /* b;\n c; }", "-:1:6: a comment never closed: the rest of the text is dropped\n" "-:2:6: unbalanced brace: a '}' with none open, or a '{' never closed\n", "", 1},
        {{"--check", "-f", "/nonexistent/x"}, "", "", "dnsarray: /nonexistent/x: No such file or directory\n", 2},
        // --strict: every mode refuses input with a finding, and writes nothing.
        {{"--strict"}, "{ a; b c; }", "", "dnsarray: -:1:7: " + joined, 2},
        {{"--strict", "-l"}, "{ a; b; }", "a\nb\n", "", 0},
        {{"--strict", "--count", "-f", "FILE1"}, "", "", "dnsarray: FILE1:1:4: no ';' after the last value\n", 2, {"{ a }"}},
        {{"--strict", "--contains", "a"}, "{ a; b c; }", "", "dnsarray: -:1:7: " + joined, 2},
        {{"--strict", "--json", "--comments"}, "{ a; # b c\n}", "[\"a\"]\n", "", 0},
        {{"--strict", "-o", "FILE1"}, "{ a;; }", "", "dnsarray: -:1:5: an empty value: a ';' with nothing kept before it\n", 2, {"old"}},
    });
    // clang-format on
}

TEST(Tool, InPlace) {
    const std::string tryHelp = kTryHelp;
    const std::string misread =
        "read comments with --comments, or name a list of a statement file with --at PATH; nothing written\n";
    const std::string misreadWithComments =
        "name a list of a statement file with --at PATH (see --paths); nothing written\n";
    const std::string multi =
        "# resolvers\n"
        "{\n"
        "    192.0.2.0/24;   // office\n"
        "    # the lab\n"
        "\t198.51.100.7;\n"
        "    10.0.0.1; /* last */\n"
        "};\n";
    // clang-format off
    runCases({
        // Layout kept byte for byte: a removed value goes with its line (and
        // the comment alone on the line above), an added one comes before the
        // brace, indented like the one before it.
        {{"-i", "--comments", "-f", "FILE1", "-r", "198.51.100.7", "-a", "203.0.113.9"}, "", "", "", 0, {multi}, {"# resolvers\n" "{\n" "    192.0.2.0/24;   // office\n" "    10.0.0.1; /* last */\n" "    203.0.113.9;\n" "};\n"}},
        // A removed value's own trailing comment goes with it; a comment line stays.
        {{"--in-place", "--comments", "-f", "FILE1", "-r", "10.0.0.1", "-r", "192.0.2.0/24"}, "", "", "", 0, {multi}, {"# resolvers\n" "{\n" "    # the lab\n" "\t198.51.100.7;\n" "};\n"}},
        // One line: after the last value; a removed value takes its ';' and space.
        {{"-i", "--comments", "-f", "FILE1", "-r", "b", "-a", "d"}, "", "", "", 0, {"{ a; b; c; }  # x\n"}, {"{ a; c; d; }  # x\n"}},
        {{"-i", "-f", "FILE1", "-r", "b"}, "", "", "", 0, {"{ a; b }\n"}, {"{ a; }\n"}},
        // The last value removed and one added: it takes the place after the last one kept.
        {{"-i", "-f", "FILE1", "-r", "c", "-a", "x"}, "", "", "", 0, {"{ a; b; c; };\n"}, {"{ a; b; x; };\n"}},
        {{"-i", "-f", "FILE1", "-r", "c", "-a", "x"}, "", "", "", 0, {"{ a;\n  b;\n  c; };\n"}, {"{ a;\n  b;\n  x;\n  };\n"}},
        // Over several lines, an added value has a line of its own even where the
        // brace shares the last value's.
        {{"-i", "-f", "FILE1", "-a", "x"}, "", "", "", 0, {"{ a;\n  b; };\n"}, {"{ a;\n  b;\n  x; };\n"}},
        {{"-i", "-f", "FILE1", "-a", "c"}, "", "", "", 0, {"{ a; b }\n"}, {"{ a; b; c; }\n"}},
        {{"-i", "-f", "FILE1", "-a", "x", "-a", "y"}, "", "", "", 0, {"{ }\n"}, {"{ x; y; }\n"}},
        {{"-i", "-f", "FILE1", "-a", "x"}, "", "", "", 0, {"{}"}, {"{ x; }"}},
        {{"-i", "-f", "FILE1", "-a", "x"}, "", "", "", 0, {""}, {"{ x; }\n"}},
        {{"-i", "-f", "FILE1", "-a", "x"}, "", "", "", 0, {"  {\n  }\n"}, {"  {\n      x;\n  }\n"}},
        {{"-i", "-f", "FILE1", "-a", "b"}, "", "", "", 0, {"{\r\n  a;\r\n}\r\n"}, {"{\r\n  a;\r\n  b;\r\n}\r\n"}},
        {{"-i", "-f", "FILE1", "-r", "a", "-r", "b"}, "", "", "", 0, {"{\n  a;\n  b;\n}\n"}, {"{\n}\n"}},
        {{"-i", "-f", "FILE1", "-r", "a", "-r", "b"}, "", "", "", 0, {"{\n  a; b;\n  c;\n}\n"}, {"{\n  c;\n}\n"}},
        {{"-i", "-f", "FILE1", "-r", "b"}, "", "", "", 0, {"{\n  a; b;\n  c; }"}, {"{\n  a;\n  c; }"}},
        {{"-i", "-f", "FILE1", "-r", "c"}, "", "", "", 0, {"{ a;\n  c; }"}, {"{ a;\n  }"}},
        {{"-i", "-f", "FILE1", "-r", "b", "-r", "c"}, "", "", "", 0, {"{\r\n  a; b;\r\n  c;\r\n}\r\n"}, {"{\r\n  a;\r\n}\r\n"}},
        {{"-i", "-f", "FILE1", "--unique", "-I"}, "", "", "", 0, {"{ a; B; A; b; c; }"}, {"{ a; B; c; }"}},
        {{"-i", "-f", "FILE1", "-r", "absent"}, "", "", "dnsarray: note: FILE1: 'absent' is not in the list\n", 0, {"{a;b}"}},
        // Each file on its own; nothing is written when one is refused.
        {{"-i", "-f", "FILE1", "-f", "FILE2", "-a", "x"}, "", "", "", 0, {"{ a; }", "{\n  b;\n}\n"}, {"{ a; x; }", "{\n  b;\n  x;\n}\n"}},
        {{"-i", "--unique", "-f", "FILE1", "-f", "FILE2"}, "", "", "", 0, {"{ a; b; a; }", "{ a; c; b; }"}, {"{ a; b; }", "{ a; c; b; }"}},  // each file unique in itself
        {{"-i", "--strict", "-f", "FILE1", "-f", "FILE2", "-a", "x"}, "", "", "dnsarray: FILE2:1:4: " + std::string("two words joined: white space dropped between them\n"), 2, {"{ a; }", "{ b c; }"}},
        {{"-i", "-f", "FILE1", "-f", "/nonexistent/x", "-a", "x"}, "", "", "dnsarray: /nonexistent/x: No such file or directory\n", 2, {"{ a; }"}},
        {{"-i", "-a", "x"}, "", "", "dnsarray: --in-place needs each input to be a --file other than standard input\n" + tryHelp, 2},
        {{"-i", "-f", "-"}, "", "", "dnsarray: --in-place needs each input to be a --file other than standard input\n" + tryHelp, 2},
        {{"-i", "-l", "-f", "FILE1"}, "", "", "dnsarray: --in-place writes the text form in its layout: it takes no other output or input form\n" + tryHelp, 2, {"a"}},
        // A text misread is refused, not edited: nothing is written, and the message says what to use.
        {{"-i", "-f", "FILE1", "-f", "FILE2", "-r", "a"}, "", "", "dnsarray: FILE2:1:6: a value that starts like a comment, read as a value; the reading of this text is not safe to edit: " + misread, 2, {"{ a; }", "{ a; # b;\n}\n"}},
        {{"-i", "--comments", "-f", "FILE1", "-r", "a"}, "", "", "dnsarray: FILE1:2:3: a '{' inside braces: nested blocks are read as one list; the reading of this text is not safe to edit: " + misreadWithComments, 2, {"{ a;\n  { b; }; }\n"}},
        {{"-i", "--comments", "-f", "FILE1", "-r", "192.0.2.1"}, "", "", "dnsarray: FILE1:1:1: text outside the braces, read as a value; the reading of this text is not safe to edit: " + misreadWithComments, 2, {"acl trusted { 192.0.2.1; };\n"}},
        {{"-i", "--comments", "-f", "FILE1", "-a", "x"}, "", "", "dnsarray: FILE1:2:1: unbalanced brace: a '}' with none open, or a '{' never closed; the reading of this text is not safe to edit: " + misreadWithComments, 2, {"{ a; b;\n"}},
        // A text of comments alone gets its list after them, never inside one.
        {{"-i", "--comments", "-f", "FILE1", "-a", "x"}, "", "", "", 0, {"# header only"}, {"# header only\n{ x; }\n"}},
        {{"-i", "--comments", "-f", "FILE1", "-a", "x"}, "", "", "dnsarray: FILE1:1:1: a comment never closed: the rest of the text is dropped; there is no list to add to, and a value written after it would be inside it; nothing written\n", 2, {"/* open"}},
    });
    // clang-format on
}

// A file of statements: --at names one list of it for every mode, --paths
// lists them all; the rest of the file is never touched.
TEST(Tool, StatementFiles) {
    const std::string tryHelp = kTryHelp;
    const std::string conf =
        "// resolver\r\n"
        "options {\r\n"
        "\tallow-query { trusted; localhost; };\r\n"
        "\tforwarders {\r\n"
        "\t\t192.0.2.53;   # primary\r\n"
        "\t\t198.51.100.53;\r\n"
        "\t};\r\n"
        "};\r\n"
        "acl \"trusted\" { 192.0.2.0/24; localhost; };\r\n"
        "zone \"example.com\" { allow-transfer { key \"xfr-key\"; 192.0.2.2; }; };";
    const std::string forwarded =
        "// resolver\r\noptions {\r\n\tallow-query { trusted; localhost; };\r\n\tforwarders "
        "{\r\n\t\t198.51.100.53;\r\n\t\t203.0.113.53;\r\n\t};\r\n};\r\nacl \"trusted\" { 192.0.2.0/24; "
        "localhost; };\r\nzone \"example.com\" { allow-transfer { key \"xfr-key\"; 192.0.2.2; }; };";
    // A view's zones in a file of their own, included inside the view.
    const std::string view =
        "view \"inside\" {\n  match-clients { 10.0.0.0/8; };\n  include \"f2\";\n};\n"
        "zone \"top.example\" { also-notify { 192.0.2.1; }; };\n";
    const std::string zones = "zone \"in.example\" { also-notify { 10.0.0.2; }; };\n";
    const std::string transfer =
        "// resolver\r\noptions {\r\n\tallow-query { trusted; localhost; };\r\n\tforwarders "
        "{\r\n\t\t192.0.2.53;   # primary\r\n\t\t198.51.100.53;\r\n\t};\r\n};\r\nacl \"trusted\" { "
        "192.0.2.0/24; localhost; };\r\nzone \"example.com\" { allow-transfer { 192.0.2.2; key \"new-key\"; "
        "}; };";
    // clang-format off
    runCases({
        // --paths: every list, each path one that --at takes.
        {{"--paths", "-f", "FILE1"}, "", "FILE1:3:2: options allow-query\nFILE1:4:2: options forwarders\nFILE1:9:1: acl trusted\nFILE1:10:22: zone example.com allow-transfer\n", "", 0, {conf}},
        {{"--paths"}, "acl a { x; };\nacl a { y; };\n", "-:1:1: acl a #1\n-:2:1: acl a #2\n", "", 0},
        {{"--paths", "{ a; b; }"}, "", "", "dnsarray: TEXT:1:1: a block with no words before it: left as it stands, no value; the paths listed may not be what the file means\ndnsarray: TEXT:1:10: no ';' after the last value; the paths listed may not be what the file means\n", 1},
        // A path read past a finding may not be what the file means: each finding is said, status 1.
        {{"--paths"}, "acl a { 192.0.2.1; };\n}\n", "-:1:1: acl a\n", "dnsarray: -:2:1: unbalanced brace: a '}' with none open, or a '{' never closed; the paths listed may not be what the file means\ndnsarray: -:2:2: no ';' after the last value; the paths listed may not be what the file means\n", 1},
        {{"--paths"}, "options {\n  recursion yes\n  allow-query { any; };\n};\n", "-:2:3: options recursion yes allow-query\n", "dnsarray: -:2:16: words run across a line end into the next statement's block: a ';' likely missing; the paths listed may not be what the file means\n", 1},
        // Values read past a finding may not be what the file means either: each is said, status 1, the values still given.
        {{"--at", "acl a", "-l"}, "acl a { 192.0.2.1; 192.0.2.2 };\n", "192.0.2.1\n192.0.2.2\n", "dnsarray: -:1:29: no ';' after the last value; the values read may not be what the file means\n", 1},
        {{"--at", "**", "-l"}, "zone \"x\" { also-notify { 192.0.2.9; };\nacl b { 192.0.2.7; };\n", "zone x also-notify\t192.0.2.9\nzone x acl b\t192.0.2.7\n", "dnsarray: -:1:10: unbalanced brace: a '}' with none open, or a '{' never closed; the values read may not be what the file means\n", 1},
        {{"--at", "** acl b", "--contains", "192.0.2.7"}, "zone \"x\" { also-notify { 192.0.2.9; };\nacl b { 192.0.2.7; };\n", "", "dnsarray: -:1:10: unbalanced brace: a '}' with none open, or a '{' never closed; the values read may not be what the file means\n", 1},
        {{"--at", "acl b", "--contains", "192.0.2.7"}, "acl b { 192.0.2.7; };\nzone \"x\" { also-notify { 192.0.2.9; };\n", "", "dnsarray: -:2:10: unbalanced brace: a '}' with none open, or a '{' never closed; the values read may not be what the file means\n", 1},
        {{"--at", "acl *", "--json", "--pretty"}, "acl a { 1; };\nacl b { 2; };\n", "[\n  {\"path\":\"acl a\",\"file\":\"-\",\"line\":1,\"column\":1,\"values\":[\"1\"]},\n  {\"path\":\"acl b\",\"file\":\"-\",\"line\":2,\"column\":1,\"values\":[\"2\"]}\n]\n", "", 0},
        // A pattern that selects nothing says so: an empty answer would pass for empty lists.
        {{"--at", "zone * also-notify", "-c"}, "zone \"a\" IN { also-notify { 192.0.2.5; }; };\n", "0\n", "dnsarray: -: the pattern `zone * also-notify` selects no list\n", 1},
        {{"--at", "** also-notify", "-c"}, "zone \"a\" IN { also-notify { 192.0.2.5; }; };\n", "1\n", "", 0},
        // --at in every reading mode.
        {{"--at", "options forwarders", "-f", "FILE1"}, "", "{ 192.0.2.53; 198.51.100.53; }\n", "", 0, {conf}},
        {{"--at", "zone example.com allow-transfer", "-l", "-f", "FILE1"}, "", "key \"xfr-key\"\n192.0.2.2\n", "", 0, {conf}},
        {{"--at", "zone \"example.com\" allow-transfer", "--json", "-f", "FILE1"}, "", "[\"key \\\"xfr-key\\\"\",\"192.0.2.2\"]\n", "", 0, {conf}},
        {{"--at", "acl trusted", "-c", "-f", "FILE1"}, "", "2\n", "", 0, {conf}},
        // The written form reads back in the bare reader, under --at too: an element of words, or a nested list, is refused, never written joined.
        {{"--at", "zone example.com allow-transfer", "-f", "FILE1"}, "", "", "dnsarray: FILE1:10:39: value 'key \"xfr-key\"' cannot be written (--list and --json give it exactly): it holds a space\n", 2, {conf}},
        {{"--at", "acl x", "--pretty"}, "acl x { !{ 10.1.5.10; }; 10.0.0.0/8; };\n", "", "dnsarray: -:1:9: value '!{ 10.1.5.10; }' cannot be written (--list and --json give it exactly): it holds a brace\n", 2},
        {{"--at", "acl trusted", "--contains", "192.0.2.0/24", "-f", "FILE1"}, "", "", "", 0, {conf}},
        {{"--at", "acl trusted", "--contains", "192.0.2.1", "-f", "FILE1"}, "", "", "", 1, {conf}},
        {{"--at", "options allow-query", "--unique", "-a", "localhost", "-a", "192.0.2.9", "-f", "FILE1"}, "", "{ trusted; localhost; 192.0.2.9; }\n", "", 0, {conf}},
        // The ';' missing after a '}' is said of the statement it ends.
        {{"--at", "acl a", "--check"}, "acl a { x; }\noptions { };\n", "-:1:13: no ';' ends the statement `acl a { ... }`: a statement with a block ends with '};'\n", "", 1},
        {{"--at", "acl a", "--check"}, "acl a { x; y };\n", "-:1:13: no ';' after the last element before the '}'\n", "", 1},
        {{"--at", "acl a", "--check"}, "acl a { x; };\n", "", "", 0},
        {{"--at", "acl a", "--strict"}, "acl a { x; }\n", "", "dnsarray: -:1:13: no ';' after the last value\n", 2},
        {{"--at", "acl trusted", "-a", "x", "-f", "FILE1", "-o", "FILE2"}, "", "", "", 0, {conf, ""}, {conf, "{ 192.0.2.0/24; localhost; x; }\n"}},
        {{"--at", "acl trusted", "-a", "x", "-f", "FILE1", "-o", "FILE1"}, "", "", "dnsarray: FILE1: is the input FILE1, and -o would replace it with the output; edit it with -i, or write to another file; nothing written\n", 2, {conf}},
        // -i --at: that list alone, in the file's layout.
        {{"-i", "--at", "options forwarders", "-f", "FILE1", "-r", "192.0.2.53", "-a", "203.0.113.53"}, "", "", "", 0, {conf}, {forwarded}},
        {{"-i", "--at", "zone example.com allow-transfer", "-f", "FILE1", "-r", "key \"xfr-key\"", "-a", "key \"new-key\""}, "", "", "", 0, {conf}, {transfer}},
        {{"-i", "--at", "acl trusted", "--unique", "-f", "FILE1", "-a", "localhost"}, "", "", "", 0, {conf}},
        // Errors: a path that names no list, or no list alone; a file in doubt; options that do not fit.
        {{"--at", "acl trustd", "-f", "FILE1"}, "", "", "dnsarray: FILE1: no list at `acl trustd`; lists under `acl`: `acl trusted` (9:1)\n", 2, {conf}},
        {{"-i", "--at", "options", "-f", "FILE1", "-a", "x"}, "", "", "dnsarray: FILE1: `options` at 2:1 is a block of statements, not a list; its lists: `options allow-query` (3:2), `options forwarders` (4:2); nothing written\n", 2, {conf}},
        {{"-i", "--at", "acl a", "-f", "FILE1", "-a", "x"}, "", "", "dnsarray: FILE1:2:9: unbalanced brace: a '}' with none open, or a '{' never closed; the file's statements are not safe to edit; nothing written\n", 2, {"acl a { y; };\noptions {\n"}},
        {{"--at", "acl a", "-a", "x;y"}, "acl a { };", "", "dnsarray: --add 'x;y' cannot be written: byte 2 is a ';', which would end the element there (quote it to keep it)\n", 2},
        {{"--at", "acl a", "--from-list"}, "", "", "dnsarray: --at reads a file of statements, with comments and white space: it takes no --from-list\n" + tryHelp, 2},
        {{"--paths", "--at", "acl a", "-a", "x"}, "", "", "dnsarray: --paths lists the lists of the input (those that --at names): it takes no edit\n" + tryHelp, 2},
        {{"--blocks", "-f", "FILE1"}, "", "", "dnsarray: --blocks lists blocks of statements with --paths: it needs --paths\n" + tryHelp, 2},
        // What a pattern selects, every list of it read in one pass; the paths as JSON, NUL-ended, with blocks.
        {{"--paths", "--at", "**", "-f", "FILE1"}, "", "FILE1:3:2: options allow-query\nFILE1:4:2: options forwarders\nFILE1:9:1: acl trusted\nFILE1:10:22: zone example.com allow-transfer\n", "", 0, {conf}},
        {{"--paths", "--json", "--at", "acl *", "-f", "FILE1"}, "", "{\"path\":\"acl trusted\",\"file\":\"FILE1\",\"line\":9,\"column\":1,\"kind\":\"list\",\"elements\":2}\n", "", 0, {conf}},
        {{"--paths", "-z", "--at", "* *", "-f", "FILE1"}, "", std::string("options allow-query\0options forwarders\0acl trusted\0", 51), "", 0, {conf}},
        {{"--paths", "--blocks", "--at", "zone *", "-f", "FILE1"}, "", "FILE1:10:1: zone example.com (block of statements)\n", "", 0, {conf}},
        {{"--at", "* * allow-transfer", "--list", "-f", "FILE1"}, "", "zone example.com allow-transfer\tkey \"xfr-key\"\nzone example.com allow-transfer\t192.0.2.2\n", "", 0, {conf}},
        {{"--at", "* allow-query", "--list", "-z", "-f", "FILE1"}, "", std::string("options allow-query\0trusted\0options allow-query\0localhost\0", 58), "", 0, {conf}},
        {{"--at", "**", "--count", "-f", "FILE1"}, "", "8\n", "", 0, {conf}},
        {{"--at", "** allow-transfer", "--contains", "192.0.2.2", "-f", "FILE1"}, "", "", "", 0, {conf}},
        {{"--at", "acl *", "--json", "-f", "FILE1"}, "", "[{\"path\":\"acl trusted\",\"file\":\"FILE1\",\"line\":9,\"column\":1,\"values\":[\"192.0.2.0/24\",\"localhost\"]}]\n", "", 0, {conf}},
        // Lists come in text order as the read passes them: a nested list after the list that holds it, the same words numbered; a block of statements before what it holds.
        {{"--at", "**", "--list"}, "acl x { !{ a; { b; }; }; c  d; };\nacl x { e; };\n", "acl x #1\t!{ a; { b; }; }\nacl x #1\tc d\nacl x {1}\ta\nacl x {1}\t{ b; }\nacl x {1} {1}\tb\nacl x #2\te\n", "", 0},
        {{"--paths", "--blocks"}, "view v { a { { n; }; b { c; }; }; };\nacl y { { m; }; };\n", "-:1:1: view v (block of statements)\n-:1:10: view v a (block of statements)\n-:1:14: view v a {1}\n-:1:22: view v a b\n-:2:1: acl y\n-:2:9: acl y {1}\n", "", 0},
        // --paths follows include statements, each file's lists under its name, each file once; a cycle or a file missing is an error.
        {{"--paths", "-f", "FILE1"}, "", "FILE2:1:1: acl a\nFILE2:1:1: view v acl a\nFILE3:1:12: view v zone z also-notify\n", "", 0, {"include \"f2\";\nview \"v\" { include \"f3\"; };\n", "acl a { 192.0.2.1; };\n", "zone \"z\" { also-notify { 192.0.2.2; }; };\ninclude \"f2\";\n"}},
        {{"--paths", "--no-includes", "-f", "FILE1"}, "", "", "", 0, {"include \"f2\";\n", "acl a { 192.0.2.1; };\n"}},
        {{"--paths", "-f", "FILE1"}, "", "FILE2:1:1: acl b\n", "dnsarray: FILE2:2:1: include 'f1': FILE1 leads back to a file that includes it: a cycle\n", 2, {"include \"f2\";\n", "acl b { x; };\ninclude \"f1\";\n"}},
        {{"--paths", "-f", "FILE1"}, "", "", "dnsarray: FILE1:1:1: include 'f1x': No such file or directory (resolved as FILE1x)\n", 2, {"include \"f1x\";\n"}},
        {{"--root", "FILE1", "-f", "FILE1"}, "", "", "dnsarray: --root says how a statement file's include statements are followed: it needs --paths, --at or --check\n" + tryHelp, 2, {"x"}},
        // Every read mode follows them too: a path reads the one file that holds its list, a pattern every file, each value and finding under the file it lives in.
        {{"--at", "acl a", "-f", "FILE1"}, "", "{ 192.0.2.1; }\n", "", 0, {"include \"f2\";\n", "acl a { 192.0.2.1; };\n"}},
        {{"--at", "acl a", "--no-includes", "-f", "FILE1"}, "", "", "dnsarray: FILE1: no list at `acl a`; the text holds no list\n", 2, {"include \"f2\";\n", "acl a { 192.0.2.1; };\n"}},
        {{"--at", "acl a", "-f", "FILE1"}, "", "", "dnsarray: `acl a` names a list in 2 files of the include tree: FILE2 and FILE3; name one of them alone, following no include\n", 2, {"include \"f2\";\ninclude \"f3\";\n", "acl a { x; };\n", "acl a { y; };\n"}},
        {{"--at", "** also-notify", "--json", "-f", "FILE1"}, "", "[{\"path\":\"zone a also-notify\",\"file\":\"FILE1\",\"line\":1,\"column\":12,\"values\":[\"192.0.2.1\"]},{\"path\":\"zone z also-notify\",\"file\":\"FILE2\",\"line\":1,\"column\":12,\"values\":[\"192.0.2.2\"]}]\n", "", 0, {"zone \"a\" { also-notify { 192.0.2.1; }; };\ninclude \"f2\";\n", "zone \"z\" { also-notify { 192.0.2.2; }; };\n"}},
        {{"--at", "** also-notify", "--count", "-f", "FILE1"}, "", "2\n", "", 0, {"zone \"a\" { also-notify { 192.0.2.1; }; };\ninclude \"f2\";\n", "zone \"z\" { also-notify { 192.0.2.2; }; };\n"}},
        {{"--at", "zone z also-notify", "--strict", "-a", "x;", "-f", "FILE1"}, "", "", "dnsarray: --add 'x;' cannot be written: byte 2 is a ';', which would end the element there (quote it to keep it)\n", 2, {"include \"f2\";\n", "zone \"z\" { also-notify { 192.0.2.2; }; };\n"}},
        {{"--at", "acl a", "-f", "FILE1"}, "", "", "dnsarray: FILE1:2:1: include 'f9': No such file or directory (resolved as FILE9)\n", 2, {"acl a { x; };\ninclude \"f9\";\n"}},
        {{"--check", "-f", "FILE1"}, "", "FILE2:2:16: a ';' likely missing after `recursion yes`: its words run across a line end into the next statement's block\n", "", 1, {"include \"f2\";\n", "options {\n  recursion yes\n  allow-query { any; };\n};\n"}},
        {{"--check", "--no-includes", "-f", "FILE1"}, "", "", "", 0, {"include \"f2\";\n", "options {\n  recursion yes\n  allow-query { any; };\n};\n"}},
        // Edits follow them: each list edited in the file that holds it, every file of the run written or none.
        {{"-i", "--at", "zone z also-notify", "-a", "192.0.2.9", "-f", "FILE1"}, "", "", "", 0, {"include \"f2\";\n", "zone \"z\" { also-notify { 192.0.2.2; }; };\n"}, {"include \"f2\";\n", "zone \"z\" { also-notify { 192.0.2.2; 192.0.2.9; }; };\n"}},
        {{"-i", "--at", "** also-notify", "-r", "192.0.2.2", "-f", "FILE1"}, "", "", "", 0, {"zone \"a\" { also-notify { 192.0.2.2; }; };\ninclude \"f2\";\n", "zone \"z\" { also-notify { 192.0.2.2; }; };\n"}, {"zone \"a\" { also-notify { }; };\ninclude \"f2\";\n", "zone \"z\" { also-notify { }; };\n"}},
        {{"-i", "--dry-run", "--at", "zone z also-notify", "-a", "192.0.2.9", "-f", "FILE1"}, "", "--- FILE2\n+++ FILE2\n@@ -1 +1 @@\n-zone \"z\" { also-notify { 192.0.2.2; }; };\n+zone \"z\" { also-notify { 192.0.2.2; 192.0.2.9; }; };\n", "", 1, {"include \"f2\";\n", "zone \"z\" { also-notify { 192.0.2.2; }; };\n"}},
        {{"-i", "--at", "acl a", "--at", "acl b", "-a", "x", "-f", "FILE1"}, "", "", "dnsarray: FILE3:2:9: unbalanced brace: a '}' with none open, or a '{' never closed; the file's statements are not safe to edit; nothing written\n", 2, {"include \"f2\";\ninclude \"f3\";\n", "acl a { y; };\n", "acl b { y; };\noptions {\n"}},
        {{"-i", "--at", "** also-notify", "-a", "192.0.2.2", "--if-absent", "--must-change", "-f", "FILE1"}, "", "", "", 1, {"include \"f2\";\n", "zone \"z\" { also-notify { 192.0.2.2; }; };\n"}},
        {{"-i", "--at", "** also-notify", "-r", "192.0.2.7", "--must-change", "-f", "FILE1"}, "", "", "dnsarray: note: FILE2: '192.0.2.7' is not in ** also-notify; it holds '192.0.2.2'\n", 1, {"include \"f2\";\n", "zone \"z\" { also-notify { 192.0.2.2; }; };\n"}},
        {{"-i", "--at", "acl b", "-a", "x", "-f", "FILE1"}, "", "", "dnsarray: FILE2:2:1: include 'f1': FILE1 leads back to a file that includes it: a cycle; nothing written\n", 2, {"include \"f2\";\n", "acl b { y; };\ninclude \"f1\";\n"}},
        {{"-i", "--at", "acl c", "-a", "x", "-f", "FILE1"}, "", "", "dnsarray: FILE1: no list at `acl c`; lists under `acl`: `acl a` (1:1); nothing written\n", 2, {"acl a { y; };\ninclude \"f2\";\n", "acl b { y; };\n"}},
        {{"-i", "--at", "zone z also-notify", "--create", "-a", "192.0.2.9", "-f", "FILE1"}, "", "", "", 0, {"include \"f2\";\n", "zone \"z\" {\n\ttype secondary;\n};\n"}, {"include \"f2\";\n", "zone \"z\" {\n\ttype secondary;\n\talso-notify { 192.0.2.9; };\n};\n"}},
        // A file included inside a block stands there: its lists' paths are the block's and its own, in every mode.
        {{"--paths", "-f", "FILE1"}, "", "FILE1:2:3: view inside match-clients\nFILE1:5:22: zone top.example also-notify\nFILE2:1:21: view inside zone in.example also-notify\n", "", 0, {view, zones}},
        {{"--paths", "-z", "--at", "view * **", "-f", "FILE1"}, "", std::string("view inside match-clients\0view inside zone in.example also-notify\0", 66), "", 0, {view, zones}},
        {{"--at", "zone * also-notify", "-l", "-f", "FILE1"}, "", "zone top.example also-notify\t192.0.2.1\n", "", 0, {view, zones}},
        {{"--at", "view inside **", "-l", "-f", "FILE1"}, "", "view inside match-clients\t10.0.0.0/8\nview inside zone in.example also-notify\t10.0.0.2\n", "", 0, {view, zones}},
        {{"--at", "** zone ** also-notify", "--json", "-f", "FILE1"}, "", "[{\"path\":\"zone top.example also-notify\",\"file\":\"FILE1\",\"line\":5,\"column\":22,\"values\":[\"192.0.2.1\"]},{\"path\":\"view inside zone in.example also-notify\",\"file\":\"FILE2\",\"line\":1,\"column\":21,\"values\":[\"10.0.0.2\"]}]\n", "", 0, {view, zones}},
        {{"--at", "view INSIDE zone IN.example also-notify", "-f", "FILE1"}, "", "{ 10.0.0.2; }\n", "", 0, {view, zones}},
        {{"--at", "view outside zone in.example also-notify", "-f", "FILE1"}, "", "", "dnsarray: FILE1: no list at `view outside zone in.example also-notify`; lists ending in `also-notify`: `zone top.example also-notify` (5:22)\n", 2, {view, zones}},
        {{"-i", "--at", "** zone ** also-notify", "-a", "192.0.2.9", "-f", "FILE1"}, "", "", "", 0, {view, zones}, {"view \"inside\" {\n  match-clients { 10.0.0.0/8; };\n  include \"f2\";\n};\nzone \"top.example\" { also-notify { 192.0.2.1; 192.0.2.9; }; };\n", "zone \"in.example\" { also-notify { 10.0.0.2; 192.0.2.9; }; };\n"}},
        {{"-i", "--dry-run", "--at", "view inside zone * also-notify", "-r", "10.0.0.2", "-f", "FILE1"}, "", "--- FILE2\n+++ FILE2\n@@ -1 +1 @@\n-zone \"in.example\" { also-notify { 10.0.0.2; }; };\n+zone \"in.example\" { also-notify { }; };\n", "", 1, {view, zones}},
        {{"-i", "--at", "view inside zone in.example also-notify", "--at", "zone * also-notify", "-r", "10.0.0.2", "-r", "192.0.2.1", "-f", "FILE1"}, "", "", "", 0, {view, zones}, {"view \"inside\" {\n  match-clients { 10.0.0.0/8; };\n  include \"f2\";\n};\nzone \"top.example\" { also-notify { }; };\n", "zone \"in.example\" { also-notify { }; };\n"}},
        {{"-i", "--create", "--at", "view inside zone * allow-transfer", "-a", "10.1.1.1", "-f", "FILE1"}, "", "", "", 0, {view, zones}, {view, "zone \"in.example\" { also-notify { 10.0.0.2; }; allow-transfer { 10.1.1.1; }; };\n"}},
        // Two levels down: a file included in a zone of a file included in a view.
        {{"--paths", "-f", "FILE1"}, "", "FILE3:1:1: view v zone z also-notify\n", "", 0, {"view \"v\" { include \"f2\"; };\n", "zone \"z\" { include \"f3\"; };\n", "also-notify { 192.0.2.3; };\n"}},
        {{"-i", "--at", "view V zone Z also-notify", "-a", "192.0.2.4", "-f", "FILE1"}, "", "", "", 0, {"view \"v\" { include \"f2\"; };\n", "zone \"z\" { include \"f3\"; };\n", "also-notify { 192.0.2.3; };\n"}, {"view \"v\" { include \"f2\"; };\n", "zone \"z\" { include \"f3\"; };\n", "also-notify { 192.0.2.3; 192.0.2.4; };\n"}},
        // Statements included in a zone: a pattern reaches them by every way it may match; --create adds none beside them.
        {{"-i", "--at", "** zone ** allow-transfer", "-a", "192.0.2.21", "-f", "FILE1"}, "", "", "", 0, {"zone \"z\" {\n\ttype primary;\n\tinclude \"f2\";\n};\n", "allow-transfer { 192.0.2.20; };\n"}, {"zone \"z\" {\n\ttype primary;\n\tinclude \"f2\";\n};\n", "allow-transfer { 192.0.2.20; 192.0.2.21; };\n"}},
        {{"-i", "--create", "--at", "** zone ** allow-transfer", "-a", "192.0.2.21", "-f", "FILE1"}, "", "", "dnsarray: FILE1:1:1: `zone z` includes FILE2, which holds `allow-transfer`: a list created here would stand twice; nothing written\n", 2, {"zone \"z\" {\n\ttype primary;\n\tinclude \"f2\";\n};\n", "allow-transfer { 192.0.2.20; };\n"}},
        {{"-i", "--create", "--at", "zone z allow-transfer", "-a", "192.0.2.21", "-f", "FILE1"}, "", "", "", 0, {"zone \"z\" {\n\ttype primary;\n\tinclude \"f2\";\n};\n", "allow-transfer { 192.0.2.20; };\n"}, {"zone \"z\" {\n\ttype primary;\n\tinclude \"f2\";\n};\n", "allow-transfer { 192.0.2.20; 192.0.2.21; };\n"}},
        {{"--at", "** inside **", "-l", "-f", "FILE1"}, "", "view inside zone inside also-notify\t10.0.0.2\n", "", 0, {"view \"inside\" { include \"f2\"; };\n", "zone \"inside\" { also-notify { 10.0.0.2; }; };\n"}},
        {{"--paths", "--at", "** inside **", "-f", "FILE1"}, "", "FILE2:1:17: view inside zone inside also-notify\n", "", 0, {"view \"inside\" { include \"f2\"; };\n", "zone \"inside\" { also-notify { 10.0.0.2; }; };\n"}},
        // A file included in two views stands in both: listed, read and edited under each.
        {{"--paths", "-f", "FILE1"}, "", "FILE2:1:21: view a zone in.example also-notify\nFILE2:1:21: view b zone in.example also-notify\n", "", 0, {"view \"a\" { include \"f2\"; };\nview \"b\" { include \"f2\"; };\n", zones}},
        {{"--at", "view b **", "-l", "-f", "FILE1"}, "", "view b zone in.example also-notify\t10.0.0.2\n", "", 0, {"view \"a\" { include \"f2\"; };\nview \"b\" { include \"f2\"; };\n", zones}},
        {{"-i", "--at", "view b zone in.example also-notify", "-a", "10.0.0.3", "-f", "FILE1"}, "", "", "", 0, {"view \"a\" { include \"f2\"; };\nview \"b\" { include \"f2\"; };\n", zones}, {"view \"a\" { include \"f2\"; };\nview \"b\" { include \"f2\"; };\n", "zone \"in.example\" { also-notify { 10.0.0.2; 10.0.0.3; }; };\n"}},
        // An include inside a list: its elements are not read as the list's, so a read says so and an edit refuses.
        {{"--at", "acl x", "-f", "FILE1"}, "", "{ 127.0.0.1; }\n", "dnsarray: FILE1:1:1: the list `acl x` includes FILE2, whose elements are not read as its own: the values read are not the whole list\n", 1, {"acl x { 127.0.0.1; include \"f2\"; };\n", "10.0.0.1;\n10.0.0.2;\n"}},
        {{"--at", "** acl *", "--count", "-f", "FILE1"}, "", "1\n", "dnsarray: FILE1:1:1: the list `acl x` includes FILE2, whose elements are not read as its own: the values read are not the whole list\n", 1, {"acl x { 127.0.0.1; include \"f2\"; };\n", "10.0.0.1;\n10.0.0.2;\n"}},
        {{"-i", "--at", "acl x", "-r", "10.0.0.1", "-f", "FILE1"}, "", "", "dnsarray: FILE1:1:1: the list `acl x` includes FILE2, whose elements an edit would not see; edit that file alone; nothing written\n", 2, {"acl x { 127.0.0.1; include \"f2\"; };\n", "10.0.0.1;\n10.0.0.2;\n"}},
        // Read modes without --at refuse a statement file; --check checks it whole.
        {{"--contains", "192.0.2.2", "-f", "FILE1"}, "", "", "dnsarray: FILE1:2:1: this text reads as a statement file, not one list: name a list of it with --at PATH (see --paths); nothing read\n", 2, {conf}},
        {{"--check", "-f", "FILE1"}, "", "", "", 0, {conf}},
        {{"--check", "-f", "FILE1"}, "", "FILE1:1:9: the { of options at 1:9 is never closed\nFILE1:2:16: a ';' likely missing after `recursion yes`: its words run across a line end into the next statement's block\n", "", 1, {"options {\n  recursion yes\n  allow-query { any; };\n"}},
        {{"--check", "-f", "FILE1"}, "", "", "", 0, {"include \"f2\";\ninclude \"f3\";\n", "", ""}},
        {{"--paths", "-l"}, "", "", "dnsarray: options '--paths' and '-l' exclude each other\n" + tryHelp, 2},
    });
    // clang-format on
}

// An include outside the root is not followed, and a note says so; --root
// names a folder that holds it.
TEST(Tool, IncludesStayInsideTheRoot) {
    Directory outside({"acl far { 192.0.2.9; };\n"});
    Directory dir({"include \"" + outside.file(0) + "\";\nacl near { 192.0.2.1; };\n"});
    Result result = run({"--paths", "-f", dir.file(0)}, "");
    EXPECT_EQ(result.out, dir.file(0) + ":2:1: acl near\n");
    EXPECT_NE(result.err.find(" is outside "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("not followed; name a folder that holds it with --root"), std::string::npos);
    EXPECT_EQ(result.status, 0);
    result = run({"--paths", "--root", "/", "-f", dir.file(0)}, "");
    EXPECT_EQ(result.out, dir.file(0) + ":2:1: acl near\n" + outside.file(0) + ":1:1: acl far\n");
    EXPECT_EQ(result.err, "");
    // A list outside the root is never edited, and the note says why.
    result = run({"-i", "--at", "acl far", "-a", "x", "-f", dir.file(0)}, "");
    EXPECT_NE(result.err.find("not followed; name a folder that holds it with --root"), std::string::npos);
    EXPECT_NE(result.err.find("no list at `acl far`"), std::string::npos) << result.err;
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(slurp(outside.file(0)), "acl far { 192.0.2.9; };\n");
    result = run({"-i", "--root", "/", "--at", "acl far", "-a", "x", "-f", dir.file(0)}, "");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(slurp(outside.file(0)), "acl far { 192.0.2.9; x; };\n");
}

// Whatever the layout, a file edited in place reads as the command's output of
// the same edits; and what the edits leave untouched, they leave byte for byte.
TEST(Tool, InPlaceReadsAsTheFilter) {
    std::mt19937 random(18);
    const char* const gaps[] = {" ",         "  ",         "\n",         "\n    ", "\t",
                                " # note\n", " // x; }\n", " /* y; */ ", "\r\n  "};
    const auto gap = [&] { return std::string(gaps[random() % (sizeof gaps / sizeof *gaps)]); };
    for (int round = 0; round < 60; ++round) {
        std::string text = random() % 2 != 0 ? "# list\n" : "";
        text += "{" + gap();
        const int count = static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            text += std::string(1, static_cast<char>('a' + random() % 3)) + ";" + gap();
        }
        text += random() % 2 != 0 ? "};\n" : "}";
        std::vector<std::string> edits;
        for (int i = static_cast<int>(random() % 4); i > 0; --i) {
            edits.push_back(random() % 2 != 0 ? "-a" : "-r");
            edits.push_back(std::string(1, static_cast<char>('a' + random() % 4)));
        }
        SCOPED_TRACE(::testing::PrintToString(text) + " " + ::testing::PrintToString(edits));
        const Directory dir({text});
        std::vector<std::string> args{"--comments", "-f", dir.file(0)};
        args.insert(args.end(), edits.begin(), edits.end());
        const Result filtered = run(args, "");
        args.insert(args.begin(), "-i");
        const Result edited = run(args, "");
        ASSERT_EQ(edited.status, 0) << edited.err;
        EXPECT_EQ(run({"--comments", "-f", dir.file(0)}, "").out, filtered.out);
        const std::string after = slurp(dir.file(0));
        // The comments and the text before the list stay as they were, but for
        // a comment that ends a line of removed values alone: it goes with them.
        std::set<std::string> removed;
        for (std::size_t i = 0; i + 1 < edits.size(); i += 2) {
            if (edits[i] == "-r") {
                removed.insert(edits[i + 1]);
            }
        }
        const auto endsRemovedLine = [&](std::size_t at) {
            const std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
            std::string line = text.substr(start == std::string::npos || at == 0 ? 0 : start + 1);
            line.resize(at - (start == std::string::npos || at == 0 ? 0 : start + 1));
            std::size_t values = 0;
            std::string value;
            for (const char c : line) {
                if (c == ';') {
                    if (value.empty() || removed.count(value) == 0) {
                        return false;
                    }
                    ++values;
                    value.clear();
                } else if (c != ' ' && c != '\t' && c != '\r') {
                    value += c;
                }
            }
            return values > 0 && value.empty();
        };
        // A comment also goes with the element right after it on its line,
        // or with a removed line below when it stands alone on its own.
        const auto removedValueAt = [&](std::size_t at) {
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
                ++at;
            }
            const std::size_t semicolon = text.find(';', at);
            return semicolon != std::string::npos && removed.count(text.substr(at, semicolon - at)) != 0;
        };
        const auto headsRemovedLine = [&](std::size_t at) {
            const std::size_t start = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;  // npos + 1 is 0
            if (text.find_first_not_of(" \t\r", start) != at) {
                return false;
            }
            const std::size_t next = text.find('\n', at);
            if (next == std::string::npos) {
                return false;
            }
            const std::size_t end = text.find('\n', next + 1);
            return endsRemovedLine(end == std::string::npos ? text.size() : end);
        };
        for (const char* kept : {"# list\n", "# note\n", "// x; }\n", "/* y; */"}) {
            if (after.find(kept) != std::string::npos) {
                continue;
            }
            for (std::size_t at = text.find(kept); at != std::string::npos; at = text.find(kept, at + 1)) {
                const std::size_t past = at + std::strlen(kept);
                EXPECT_TRUE(endsRemovedLine(at) || (kept[0] == '/' && removedValueAt(past)) ||
                            headsRemovedLine(at))
                    << kept << " at " << at;
            }
        }
    }
}

// In-place editing follows a symbolic link and keeps it, keeps the mode and,
// with a suffix, the original beside the file.
TEST(Tool, InPlaceKeepsLinkModeAndBackup) {
    const Directory dir({"{ a; b; }\n"});
    const std::string link = dir.path() + "/link";
    ASSERT_EQ(symlink("f1", link.c_str()), 0);
    ASSERT_EQ(chmod(dir.file(0).c_str(), 0640), 0);
    const bool root = geteuid() == 0;  // only root can give the file away, and keep that
    if (root) {
        ASSERT_EQ(chown(dir.file(0).c_str(), 4321, 4322), 0);
    }
    const Result result = run({"-i.orig", "-f", link, "-r", "a"}, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(slurp(dir.file(0)), "{ b; }\n");
    EXPECT_EQ(slurp(link + ".orig"), "{ a; b; }\n") << "named after the name given, as the user will look";
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(dir.file(0).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321U);
        EXPECT_EQ(st.st_gid, 4322U);
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"f1", "link", "link.orig"}));
    // A second run replaces the backup.
    EXPECT_EQ(run({"--in-place=.orig", "-f", link, "-a", "c"}, "").status, 0);
    EXPECT_EQ(slurp(dir.file(0)), "{ b; c; }\n");
    EXPECT_EQ(slurp(link + ".orig"), "{ b; }\n");
}

// An output or in-place file that is not a regular one, a pipe here, is
// written to or refused, never replaced by a regular file.
TEST(Tool, APipeIsNeverReplaced) {
    const Directory dir({});
    const std::string pipePath = dir.path() + "/pipe";
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    const int reader = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Result written = run({"-o", pipePath, "a"}, "");
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(written.status, 0);
    char buffer[64];
    const ssize_t got = read(reader, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "{ a; }\n");
    close(reader);
    const Result edited = run({"-i", "-f", pipePath, "-a", "x"}, "");
    EXPECT_EQ(edited.err, "dnsarray: " + pipePath + ": not a regular file, so it cannot be replaced\n");
    EXPECT_EQ(edited.status, 2);
    struct stat st;
    ASSERT_EQ(lstat(pipePath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"pipe"});
}

// A write that fails once the temporary file is there (a file-size limit
// stands for a full disk) leaves the original as it was, and no other file.
TEST(Tool, InPlaceFailureLeavesTheOriginal) {
#ifdef DNSARRAY_COVERAGE_BUILD
    GTEST_SKIP() << "the coverage counters of a command under a file-size limit cannot be written";
#endif
    std::string list = "{\n";
    for (int i = 0; i < 10000; ++i) {
        list += "    192.0.2." + std::to_string(i) + ";\n";
    }
    list += "}\n";
    const Directory dir({list});
    const Result result =
        run({"-i", "-f", dir.file(0), "-a", "x"}, "", RunOptions().fileSizeLimit(rlim_t{64} << 10));
    EXPECT_EQ(result.err, "dnsarray: cannot write " + dir.file(0) + ": File too large\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(slurp(dir.file(0)), list);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"f1"});
}

// A value longer than the output block goes out whole in every mode, and a
// refused one is shown by its first 64 bytes and its length.
TEST(Tool, ValuesLongerThanTheOutputBlock) {
    const std::string big(200 << 10, 'v');
    // Short values to about 40 KiB, then one of one to two output blocks.
    std::string shorts;
    std::string shortsWritten;
    std::string shortsListed;
    for (int i = 0; shorts.size() < (40 << 10); ++i) {
        const std::string value = "s" + std::to_string(i);
        shorts += value + ";";
        shortsWritten += value + "; ";
        shortsListed += value + "\n";
    }
    const std::string middle(100 << 10, 'm');
    const std::string text = "{ a; " + big + "; b; }";
    const std::string arg(100 << 10, 'm');  // an argument can hold 128 KiB at most
    const std::string argText = "{ a; " + arg + "; b; }";
    // clang-format off
    runCases({
        {{}, text, "{ a; " + big + "; b; }\n", "", 0},
        {{"--pretty"}, text, "{\n    a;\n    " + big + ";\n    b;\n}\n", "", 0},
        {{"--list"}, text, "a\n" + big + "\nb\n", "", 0},
        {{"--from-list", "-z", "--list", "-z"}, "a\0"s + big + "\0b"s, "a\0"s + big + "\0b\0"s, "", 0},
        {{"--json"}, text, "[\"a\",\"" + big + "\",\"b\"]\n", "", 0},
        {{"--count", "--unique", "-a", arg}, argText, "3\n", "", 0},
        {{"--unique", "-l"}, "{ " + big + "; a; " + big + "; " + arg + "; a; " + arg + "; }", big + "\na\n" + arg + "\n", "", 0},
        {{"--contains", arg}, argText, "", "", 0},
        {{}, shorts + middle + ";", "{ " + shortsWritten + middle + "; }\n", "", 0},
        {{"--list"}, shorts + middle + ";", shortsListed + middle + "\n", "", 0},
        {{"-r", arg, "-i", "-f", "FILE1"}, "", "", "", 0, {argText}, {"{ a; b; }"}},
        {{}, big + "\0;"s, "", "dnsarray: -:1:" + std::to_string(big.size() + 2) + ": value '" + big.substr(0, 64) + "'... (" + std::to_string(big.size() + 1) + " bytes) cannot be written: it holds a NUL byte\n", 2},
    });
    // clang-format on
}

// -I folds each ASCII letter, in the sets of --unique, --remove and --contains
// alike, and nothing else.
TEST(Tool, IgnoreCaseFoldsEveryLetter) {
    std::vector<Case> cases;
    // clang-format off
    for (char upper = 'A'; upper <= 'Z'; ++upper) {
        const std::string u(1, upper);
        const std::string l(1, static_cast<char>(upper - 'A' + 'a'));
        cases.push_back({{"-I", "--unique", l + "x;" + u + "X"}, "", "{ " + l + "x; }\n", "", 0});
        cases.push_back({{"-I", "-r", u, l + ";1"}, "", "{ 1; }\n", "", 0});
        cases.push_back({{"-I", "--contains", l, u}, "", "", "", 0});
        // -i folds by the same rule, in values the hash takes in different words.
        const std::string inFile = "{ " + l + "; ns" + l + "-1; host-" + l + ".example; 1; }\n";
        cases.push_back({{"-i", "-I", "-f", "FILE1", "-r", u, "-r", "ns" + u + "-1", "-r", "host-" + u + ".example"}, "", "", "", 0, {inFile}, {"{ 1; }\n"}});
        cases.push_back({{"-i", "-I", "--at", "acl a", "-f", "FILE1", "-r", u, "-r", "host-" + u + ".example"}, "", "", "", 0, {"acl a " + inFile}, {"acl a { ns" + l + "-1; 1; }\n"}});
    }
    cases.push_back({{"-i", "-I", "-f", "FILE1", "-r", "`", "-r", "~"}, "", "", "dnsarray: note: FILE1: '`' is not in the list\ndnsarray: note: FILE1: '~' is not in the list\n", 0, {"{ @; ^; }"}});
    cases.push_back({{"-I", "--unique", "@;`;[;_;\xc3\xa9;\xc3\x89"}, "", "{ @; `; [; _; \xc3\xa9; \xc3\x89; }\n", "", 0});
    // clang-format on
    runCases(cases);
}

// --if-absent: an --add only where the list lacks it, so that a run made
// twice (as configuration management makes it) changes the file once.
TEST(Tool, IfAbsentMakesARunTwiceTheRunOnce) {
    const std::string conf = "zone \"b.example\" {\r\n\talso-notify {\r\n\t\t192.0.2.1;\r\n\t};\r\n};\r\n";
    const std::string once =
        "zone \"b.example\" {\r\n\talso-notify {\r\n\t\t192.0.2.1;\r\n\t\t192.0.2.10;\r\n\t};\r\n};\r\n";
    const TempFile file(conf);
    const std::vector<std::string> args = {"-i", "--if-absent", "--at", "zone b.example also-notify",
                                           "-f", file.path(),   "-a",   "192.0.2.10",
                                           "-a", "192.0.2.1"};
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        const Result r = run(args, "");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(slurp(file.path()), once);
    }
    // clang-format off
    runCases({
        // The filter adds by the same rule, to the values kept, case folded with -I.
        {{"--if-absent", "-I", "-a", "A", "-a", "c", "-a", "c", "{ a; b; }"}, "", "{ a; b; c; }\n", "", 0},
        {{"--if-absent", "-r", "a", "-a", "a", "{ a; b; }"}, "", "{ b; a; }\n", "", 0},
        {{"--if-absent", "-i", "-f", "FILE1", "-a", "x"}, "", "", "", 0, {"{ a; x; }"}},
        // --list looks at each value read as the written form does.
        {{"--if-absent", "--list", "-a", "a", "-a", "c", "{ a;\n b; }"}, "", "a\nb\nc\n", "", 0},
        // --create makes the missing list in its block, and finds it there the next time.
        {{"-i", "--create", "--if-absent", "--at", "zone b also-notify", "-f", "FILE1", "-a", "192.0.2.10"}, "", "", "", 0, {"zone \"b\" {\r\n\ttype primary;\r\n};\r\n"}, {"zone \"b\" {\r\n\ttype primary;\r\n\talso-notify { 192.0.2.10; };\r\n};\r\n"}},
        {{"-i", "--create", "--if-absent", "--at", "zone b also-notify", "-f", "FILE1", "-a", "192.0.2.10"}, "", "", "", 0, {"zone \"b\" { also-notify { 192.0.2.10; }; };"}},
        {{"-i", "--create", "--at", "zone c also-notify", "-f", "FILE1", "-a", "192.0.2.10"}, "", "", "dnsarray: FILE1: no list at `zone c also-notify`; lists ending in `also-notify`: `zone b also-notify` (1:12); nothing written\n", 2, {"zone \"b\" { also-notify { 192.0.2.10; }; };"}},
        {{"--create", "--at", "zone b also-notify", "-a", "x", "zone \"b\" { };"}, "", "", "dnsarray: --create makes a missing list in its block with -i: it needs --in-place and --at\nTry 'dnsarray --help' for more information.\n", 2},
        // Over a pattern and several --at: every zone that lacks the list gains it, those that have it get the value, in one write.
        {{"-i", "--create", "--if-absent", "--at", "** zone ** also-notify", "-f", "FILE1", "-a", "192.0.2.10"}, "", "", "", 0, {"zone \"a\" IN {\r\n\ttype primary;\r\n};\r\nview \"v\" { zone \"B\" { also-notify { 192.0.2.1; }; }; };\r\n"}, {"zone \"a\" IN {\r\n\ttype primary;\r\n\talso-notify { 192.0.2.10; };\r\n};\r\nview \"v\" { zone \"B\" { also-notify { 192.0.2.1; 192.0.2.10; }; }; };\r\n"}},
        {{"-i", "--create", "--at", "zone a also-notify", "--at", "zone b allow-notify", "-f", "FILE1", "-a", "192.0.2.10"}, "", "", "", 0, {"zone \"a\" { };\nzone \"b\" { };\n"}, {"zone \"a\" { also-notify { 192.0.2.10; }; };\nzone \"b\" { allow-notify { 192.0.2.10; }; };\n"}},
        // One path that cannot create refuses them all.
        {{"-i", "--create", "--at", "zone * also-notify", "--at", "zone c also-notify", "-f", "FILE1", "-a", "192.0.2.10"}, "", "", "dnsarray: FILE1: no list at `zone c also-notify`; the text holds no list; nothing written\n", 2, {"zone \"a\" { };\n"}},
        {{"-i", "--create", "--at", "zone * *", "-f", "FILE1", "-a", "192.0.2.10"}, "", "", "dnsarray: FILE1: the last word of the pattern `zone * *` names no list to create: it must be the list's keyword; nothing written\n", 2, {"zone \"a\" { };\n"}},
    });
    // clang-format on
}

// Under --at, a removal matches an element word for word, quotes aside, and
// an address matches whatever port or key words follow; a removal that
// matches nothing is noted, and --must-change makes it status 1 with nothing
// written. Several --at edit each list in one run, all or nothing.
TEST(Tool, RemovalsMatchElementsAndMissesAreNoted) {
    const std::string conf =
        "zone \"lab.example\" {\n\tallow-transfer { \"lab\"; key xfr; };\n\tprimaries { 192.0.2.1 port 5353; "
        "};\n};\n";
    const std::string at = "zone lab.example allow-transfer";
    // clang-format off
    runCases({
        {{"-i", "--at", at, "-f", "FILE1", "-r", "lab", "-r", "key \"xfr\""}, "", "", "", 0, {conf}, {"zone \"lab.example\" {\n\tallow-transfer { };\n\tprimaries { 192.0.2.1 port 5353; };\n};\n"}},
        {{"-i", "--at", "zone lab.example primaries", "-f", "FILE1", "-r", "192.0.2.1", "-a", "192.0.2.2"}, "", "", "", 0, {conf}, {"zone \"lab.example\" {\n\tallow-transfer { \"lab\"; key xfr; };\n\tprimaries { 192.0.2.2; };\n};\n"}},
        // A miss is noted, naming the nearest element; the rest of the edit is made.
        {{"-i", "--at", at, "-f", "FILE1", "-r", "Lab2", "-a", "192.0.2.9"}, "", "", "dnsarray: note: FILE1: 'Lab2' is not in " + at + "; it holds '\"lab\"'\n", 0, {conf}, {"zone \"lab.example\" {\n\tallow-transfer { \"lab\"; key xfr; 192.0.2.9; };\n\tprimaries { 192.0.2.1 port 5353; };\n};\n"}},
        // --must-change: a miss, or no change at all, is status 1 and nothing written.
        {{"-i", "--must-change", "--at", at, "-f", "FILE1", "-r", "Lab2", "-a", "192.0.2.9"}, "", "", "dnsarray: note: FILE1: 'Lab2' is not in " + at + "; it holds '\"lab\"'\n", 1, {conf}},
        {{"-i", "--must-change", "--if-absent", "--at", at, "-f", "FILE1", "-a", "lab"}, "", "", "", 1, {conf}},
        {{"-i", "--must-change", "--at", at, "-f", "FILE1", "-r", "lab"}, "", "", "", 0, {conf}, {"zone \"lab.example\" {\n\tallow-transfer { key xfr; };\n\tprimaries { 192.0.2.1 port 5353; };\n};\n"}},
        // Several --at: each list edited, once, in one run; one that names nothing refuses all.
        {{"-i", "--at", at, "--at", "zone lab.example primaries", "-f", "FILE1", "-r", "192.0.2.1", "-r", "lab"}, "", "", "", 0, {conf}, {"zone \"lab.example\" {\n\tallow-transfer { key xfr; };\n\tprimaries { };\n};\n"}},
        {{"-i", "--at", at, "--at", "zone lab.example primaries", "-f", "FILE1", "-r", "192.0.2.9"}, "", "", "dnsarray: note: FILE1: '192.0.2.9' is not in any of the 2 lists named by --at; one holds '192.0.2.1 port 5353'\n", 0, {conf}},
        {{"-i", "--at", at, "--at", "zone lab.example also-notify", "-f", "FILE1", "-r", "lab"}, "", "", "dnsarray: FILE1: no list at `zone lab.example also-notify`; lists of `zone lab.example`: `zone lab.example allow-transfer` (2:2), `zone lab.example primaries` (3:2); nothing written\n", 2, {conf}},
        // An --add refused under --at names its byte and the rule it breaks.
        {{"-i", "--at", at, "-f", "FILE1", "-a", "x  y"}, "", "", "dnsarray: --add 'x  y' cannot be written: byte 3 is a second space: an element's words are joined by one space\n", 2, {conf}},
        {{"-i", "--at", at, "-f", "FILE1", "-a", "x;y"}, "", "", "dnsarray: --add 'x;y' cannot be written: byte 2 is a ';', which would end the element there (quote it to keep it)\n", 2, {conf}},
        {{"-i", "--at", at, "-f", "FILE1", "-a", "key \"k"}, "", "", "dnsarray: --add 'key \"k' cannot be written: the quote at byte 5 is never closed\n", 2, {conf}},
        {{"--at", at, "--at", "acl x", "-l", "-f", "FILE1"}, "", "", "dnsarray: --at more than once edits each list it names with -i: a read names one list (or a pattern)\n" + std::string(kTryHelp), 2, {conf}},
    });
    // clang-format on
}

// The command's sets (--unique, --remove, --contains) take linear time: the
// work of a run, counted by a preloaded library (operation_count.h), at n and
// 8n values may grow about eightfold, not the 64-fold of a quadratic one. The
// values share a long prefix and are of one length, so that each comparison
// reaches the bytes.
TEST(Tool, SetsGrowLinearly) {
#ifndef DNSARRAY_OPERATION_COUNT
    GTEST_SKIP() << "the counter is not preloaded into sanitizer and coverage builds";
#else
    const auto address = [](std::size_t i) {
        char value[48];
        std::snprintf(value, sizeof value, "2001:db8:0:0:0:0:%04zx:%04zx", i / 65536 % 65536, i % 65536);
        return std::string(value);
    };
    const auto values = [&](std::size_t n, bool upper) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) {
            std::string value = address(i);
            if (upper) {
                std::transform(value.begin(), value.end(), value.begin(), ::toupper);
            }
            text += value + ";";
        }
        return text;
    };
    struct Row {
        std::vector<std::string> args;
        const char* option;  // given once for each of the n values, when not null
        bool again;          // the input holds the values twice, the second time in capitals with -I
    };
    // clang-format off
    const Row rows[] = {
        {{"--unique", "-c"}, nullptr, true},
        {{"--unique", "-I", "-c"}, nullptr, true},
        {{}, "--contains", false},
        {{"-c"}, "-r", false},
        {{"-I", "-c"}, "-r", false},
    };
    // clang-format on
    const auto countOf = [&](const Row& row, std::size_t n) {
        std::vector<std::string> args = row.args;
        for (std::size_t i = 0; row.option != nullptr && i < n; ++i) {
            args.push_back(row.option);
            args.push_back(address(i));
        }
        const bool folded = std::find(args.begin(), args.end(), "-I") != args.end();
        const std::string input = values(n, false) + (row.again ? values(n, folded) : "");
        childEnvironment = {"LD_PRELOAD=" DNSARRAY_OPERATION_COUNT};
        const Result result = run(args, input);
        childEnvironment.clear();
        const std::size_t at = result.err.rfind("operation_count: ");
        EXPECT_NE(at, std::string::npos) << result.err;
        EXPECT_EQ(result.err.substr(0, at), "");
        EXPECT_NE(result.status, 2);
        return at == std::string::npos ? 0 : std::atoll(result.err.c_str() + at + 17);
    };
    constexpr std::size_t kN = 1000;
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.args) + (row.option != nullptr ? row.option : ""));
        // Less the start-up's work, the same whatever n.
        const long long base = countOf(row, 1);
        const long long small = countOf(row, kN) - base;
        const long long large = countOf(row, 8 * kN) - base;
        EXPECT_GE(small, static_cast<long long>(kN));
        EXPECT_LE(large, 16 * small) << "counted " << small << " at n = " << kN << ", " << large << " at 8n";
    }
#endif
}

// JSON output is what jq reads: the same values, whatever bytes they hold.
TEST(Tool, JsonReadsInJq) {
    if (std::system("command -v jq >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "jq is not installed";
    }
    std::string input;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != ';' && byte != '\n' && byte < 0x80) {
            input += "v" + std::string(1, static_cast<char>(byte)) + "\"\\;";
        }
    }
    input += "caf\xc3\xa9;\xe2\x82\xac;\xf0\x9f\x98\x80;";
    const Result json = run({"--json", "--exact"}, input);
    ASSERT_EQ(json.status, 0) << json.err;
    // jq gives each string back NUL-separated, as --list -z writes them.
    const Result listed = run({"--list", "-z", "--exact"}, input);
    const Directory dir({json.out});
    const std::string jq = "jq -j '.[] | (., \"\\u0000\")' " + dir.file(0) + " > " + dir.path() + "/decoded";
    ASSERT_EQ(std::system(jq.c_str()), 0);
    EXPECT_EQ(slurp(dir.path() + "/decoded"), listed.out);
    std::remove((dir.path() + "/decoded").c_str());
    const Result pretty = run({"--json", "--pretty", "--exact"}, input);
    const Directory again({pretty.out, json.out});
    EXPECT_EQ(std::system(("jq -e --slurpfile a " + again.file(0) + " --slurpfile b " + again.file(1) +
                           " -n '$a == $b' >/dev/null")
                              .c_str()),
              0);
}

// Standard input that would block is waited for, not taken for an error, and
// not polled in a loop: where the read counter is preloaded, every read that
// finds the pipe empty is followed by a wait that may block.
TEST(Tool, NonBlockingInputIsWaitedFor) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    int outFds[2];
    ASSERT_EQ(pipe(outFds), 0);
    int errFds[2];
    ASSERT_EQ(pipe(errFds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
        dup2(pipeFds[0], 0);
        dup2(outFds[1], 1);
        dup2(errFds[1], 2);
        close(pipeFds[1]);
        close(outFds[0]);
        close(errFds[0]);
#ifdef DNSARRAY_READ_WAIT_COUNT
        setenv("LD_PRELOAD", DNSARRAY_READ_WAIT_COUNT, 1);
#endif
        execl(DNSARRAY_TOOL, DNSARRAY_TOOL, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[0]);
    close(outFds[1]);
    close(errFds[1]);
    const auto drain = [](int fd, std::string& into, const char* until) {
        char buffer[256];
        while (until == nullptr || into.find(until) == std::string::npos) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            into.append(buffer, static_cast<std::size_t>(got));
        }
    };
    std::string err;
    ASSERT_EQ(write(pipeFds[1], "{ a;", 4), 4);
#ifdef DNSARRAY_READ_WAIT_COUNT
    drain(errFds[0], err, "empty\n");  // the command has met the empty pipe
#else
    usleep(100000);
#endif
    ASSERT_EQ(write(pipeFds[1], " b; }", 5), 5);
    close(pipeFds[1]);
    std::string out;
    drain(outFds[0], out, nullptr);
    drain(errFds[0], err, nullptr);
    close(outFds[0]);
    close(errFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(out, "{ a; b; }\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#ifdef DNSARRAY_READ_WAIT_COUNT
    long reads = 0;
    long empty = 0;
    long waits = 0;
    const std::size_t at = err.find("reads: ");
    ASSERT_NE(at, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + at, "reads: %ld empty: %ld waits: %ld", &reads, &empty, &waits), 3);
    EXPECT_EQ(err.substr(0, at), "empty\n");
    EXPECT_GE(empty, 1);
    EXPECT_LE(empty, waits) << reads << " reads";
#endif
}

// Output that the reader does not take yet is waited for: a full non-blocking
// pipe is no write error.
TEST(Tool, NonBlockingOutputIsWaitedFor) {
    const std::string value(100, 'v');
    std::string text;
    std::string expected = "{ ";
    for (int i = 0; i < 10000; ++i) {  // a megabyte, many times a pipe's buffer
        text += value + std::to_string(i) + ";";
        expected += value + std::to_string(i) + "; ";
    }
    expected += "}\n";
    const TempFile input(text);
    int outFds[2];
    ASSERT_EQ(pipe(outFds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        fcntl(outFds[1], F_SETFL, fcntl(outFds[1], F_GETFL) | O_NONBLOCK);
        dup2(outFds[1], 1);
        close(outFds[0]);
        execl(DNSARRAY_TOOL, DNSARRAY_TOOL, "-f", input.path().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(outFds[1]);
    usleep(100000);  // the pipe fills meanwhile
    std::string out;
    char buffer[65536];
    for (ssize_t got; (got = read(outFds[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<std::size_t>(got));
        usleep(1000);
    }
    close(outFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(out == expected) << out.size() << " bytes of " << expected.size();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Every mode with each of its allocations failing in turn: status 2 and the
// message, nothing written but a prefix of the full output, every file as it
// was, and no block left allocated.
TEST(Tool, EveryModeUnderFailingAllocation) {
#ifndef DNSARRAY_FAILING_ALLOC
    GTEST_SKIP() << "the failing allocator is not preloaded into sanitizer and coverage builds";
#else
    const std::string big(70000, 'v');  // past the first output block
    const std::string text = "{ a; " + big + "; # note\n b; B; c; }";
    const std::string list = "a\n" + big + "\nb\nB\nc\n";
    struct Mode {
        std::vector<std::string> args;  // "FILE1" is a file holding `file`
        std::string input;
        std::string file = "";
    };
    const Mode modes[] = {
        {{"-a", "x", "-r", "b"}, text},
        {{"--pretty", "--unique", "-I"}, text},
        {{"--list"}, text},
        {{"--list", "-z", "--comments"}, text},
        {{"--count"}, text},
        {{"--contains", "c", "--contains", "x"}, text},
        {{"--json", "--pretty"}, text},
        {{"--check"}, text},
        {{"--strict", "--comments"}, text},
        {{"--from-list"}, list},
        {{"--from-list", "-z", "--list"}, list},
        {{"-f", "FILE1", "-f", "-"}, text, "{ z; }"},
        {{"-o", "FILE1", "-a", "x"}, text, "old"},
        {{"-i", "--comments", "-f", "FILE1", "-a", "x", "-r", "a"}, "", text},
        {{"-i.orig", "-f", "FILE1", "--unique"}, "", "{ a;\n  a; }\n"},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(::testing::PrintToString(mode.args));
        const auto runWith = [&](long failAt, const Directory& dir) {
            childEnvironment = {"LD_PRELOAD=" DNSARRAY_FAILING_ALLOC,
                                "DNSARRAY_FAIL_AT=" + std::to_string(failAt)};
            std::vector<std::string> args;
            for (const std::string& arg : mode.args) {
                args.push_back(dir.expand(arg));
            }
            Result result = run(args, mode.input);
            childEnvironment.clear();
            return result;
        };
        const Directory whole({mode.file});
        const Result full = runWith(0, whole);
        ASSERT_EQ(full.err.substr(full.err.rfind("failing_alloc: ")), "failing_alloc: passed, 0 live\n");
        const std::string fullFile = slurp(whole.file(0));
        long failed = 0;
        for (long k = 1;; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k));
            const Directory dir({mode.file});
            const Result result = runWith(k, dir);
            if (result.err.find("failing_alloc: passed") != std::string::npos) {
                EXPECT_EQ(result.out, full.out);
                EXPECT_EQ(result.status, full.status);
                break;
            }
            ++failed;
            if (result.err.find("dnsarray: out of memory\n") == std::string::npos) {
                // A failure that a fallback absorbed, as std::stable_sort's
                // does: then the whole run must be as without it.
                EXPECT_EQ(result.err, full.err.substr(0, full.err.rfind("failing_alloc: ")) +
                                          "failing_alloc: failed, 0 live\n");
                EXPECT_EQ(result.out, full.out);
                EXPECT_EQ(result.status, full.status);
                EXPECT_EQ(slurp(dir.file(0)), fullFile);
                continue;
            }
            ASSERT_EQ(result.err, "dnsarray: out of memory\nfailing_alloc: failed, 0 live\n");
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(full.out.compare(0, result.out.size(), result.out), 0) << "a prefix of the full output";
            EXPECT_EQ(slurp(dir.file(0)), mode.file);
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"f1"});
        }
        EXPECT_GT(failed, 3) << "the mode allocates";
    }
#endif
}

TEST(Tool, OutputReadsBackAndListsRoundTrip) {
    const std::string text = "{\n  ns2.example.net;\n  192.0.2.1;\r\n  ns1.example.net;\n  192.0.2.1;\n}\n";
    const Result once = run({}, text);
    EXPECT_EQ(once.out, "{ ns2.example.net; 192.0.2.1; ns1.example.net; 192.0.2.1; }\n");
    EXPECT_EQ(run({}, once.out).out, once.out);  // piped into itself
    // --list | sort -u | --from-list
    const Result listed = run({"--list"}, text);
    std::vector<std::string> lines;
    std::istringstream split(listed.out);
    for (std::string line; std::getline(split, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::string sorted;
    for (const std::string& line : lines) {
        sorted += line + "\n";
    }
    EXPECT_EQ(run({"--from-list"}, sorted).out, "{ 192.0.2.1; ns1.example.net; ns2.example.net; }\n");
    // And the same through NUL-terminated records.
    const Result records = run({"--list", "-z"}, text);
    EXPECT_EQ(run({"--from-list", "-z"}, records.out).out, once.out);
    // A list of a statement file, written, reads back as --at lists it.
    const std::string conf = "options {\r\n\tforwarders { 192.0.2.53; /* main */ 198.51.100.53; };\r\n};\r\n";
    const Result written = run({"--at", "options forwarders"}, conf);
    EXPECT_EQ(written.out, "{ 192.0.2.53; 198.51.100.53; }\n");
    EXPECT_EQ(run({"--list"}, written.out).out, run({"--at", "options forwarders", "--list"}, conf).out);
}

TEST(Tool, HelpAndVersion) {
    const Result help = run({"-h"}, "");
    EXPECT_EQ(help.out.rfind(kUsageLine, 0), 0U) << help.out;
    for (const char* option : {"-a, --add VALUE",   "-r, --remove VALUE",
                               "-l, --list",        "-c, --count",
                               "--contains VALUE",  "-f, --file FILE",
                               "--from-list",       "-z, --null",
                               "--exact",           "--comments",
                               "--strict",          "--unique",
                               "-I, --ignore-case", "-i, --in-place[=SUFFIX]",
                               "--pretty",          "--json",
                               "--check",           "-o, --output FILE",
                               "-h, --help",        "-V, --version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.status, 0);
    const Result version = run({"-V"}, "");
    EXPECT_EQ(
        version.out.rfind(
            "dnsarray (libdnsarray) " DNSARRAY_VERSION "\nCopyright (c) 2026 the libdnsarray authors.\n", 0),
        0U);
    EXPECT_NE(version.out.find("MIT"), std::string::npos);
    EXPECT_EQ(version.status, 0);
}

TEST(Tool, AFailedWriteIsAnError) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"a;b"}, {"--list", "a;b"}, {"--count", "a"}, {"--version"}, {"--help"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result result = run(args, "", RunOptions().outputTo("/dev/full"));
        EXPECT_EQ(result.err, "dnsarray: cannot write standard output: No space left on device\n");
        EXPECT_EQ(result.status, 2);
    }
}

TEST(Tool, UnreadableInputNamesTheReason) {
    const Result result = run({}, "/", RunOptions().inputFromPath());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "dnsarray: standard input: Is a directory\n");
    EXPECT_EQ(result.status, 2);
}

TEST(Tool, ALateErrorLeavesAPrefixAndStillFails) {
    // Far more than the first block is written before the refused value shows.
    std::string input;
    for (int i = 0; i < 20000; ++i) {
        input += "value" + std::to_string(i) + ";";
    }
    const Result result = run({}, input + std::string("a\0b;", 4));
    EXPECT_GT(result.out.size(), 65536U);
    EXPECT_EQ(result.out.rfind("{ value0; value1; ", 0), 0U);
    EXPECT_EQ(result.err, "dnsarray: -:1:" + std::to_string(input.size() + 4) +
                              ": value 'a\\0b' cannot be written: it holds a NUL byte\n");
    EXPECT_EQ(result.status, 2);
}

// What the reading drops costs no memory: 128 MiB of white space, alone or
// inside a value's surroundings, reads within 64 MiB of address space.
TEST(Tool, DroppedBytesAreNotKept) {
#ifdef DNSARRAY_SANITIZED
    GTEST_SKIP() << "sanitizer runtimes reserve more address space than the limit allows";
#endif
    const std::size_t size = std::size_t{128} << 20;
    const std::string spaces(size, ' ');
    const std::string lineFeeds(size, '\n');
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    };
    const Case cases[] = {
        {{}, spaces, "{ }\n"},
        {{"--check"}, lineFeeds, ""},
        {{"--list"}, "{ a" + spaces + "; }", "a\n"},
        {{"--count", "--comments"}, "{ a; /*" + lineFeeds + "*/ b; }", "2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Result result = run(c.args, c.input, RunOptions().addressSpaceLimit(rlim_t{64} << 20));
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
}

// --strict refuses a statement file at its first finding, so a text with a
// finding in every byte costs no memory for the rest: 8 MiB of empty
// statements within 64 MiB of address space, read and edited in place.
TEST(Tool, StrictKeepsOnlyTheFirstFindingOfAStatementFile) {
#ifdef DNSARRAY_SANITIZED
    GTEST_SKIP() << "sanitizer runtimes reserve more address space than the limit allows";
#endif
    const std::string text = "acl a { x; };" + std::string(std::size_t{8} << 20, ';');
    const std::string message = ":1:14: an empty value: a ';' with nothing kept before it\n";
    const Result filtered =
        run({"--strict", "--at", "acl a"}, text, RunOptions().addressSpaceLimit(rlim_t{64} << 20));
    EXPECT_EQ(filtered.out, "");
    EXPECT_EQ(filtered.err, "dnsarray: -" + message);
    EXPECT_EQ(filtered.status, 2);

    const Directory dir({text});
    const Result edited = run({"-i", "--strict", "--at", "acl a", "-a", "y", "-f", dir.file(0)}, "",
                              RunOptions().addressSpaceLimit(rlim_t{64} << 20));
    EXPECT_EQ(edited.err, "dnsarray: " + dir.file(0) + message);
    EXPECT_EQ(edited.status, 2);
    EXPECT_EQ(slurp(dir.file(0)), text);
}

// Runs the command with `input` written into a pipe on its standard input, so
// that it is read as a stream, not mapped.
Result runThroughPipe(const std::vector<std::string>& args, const std::string& input,
                      RunOptions options = RunOptions()) {
    char dir[] = "/tmp/dnsarray-tool-pipe-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        ADD_FAILURE() << "mkdtemp";
        return {};
    }
    const std::string pipePath = std::string(dir) + "/pipe";
    if (mkfifo(pipePath.c_str(), 0600) != 0) {
        ADD_FAILURE() << "mkfifo";
        return {};
    }
    signal(SIGPIPE, SIG_IGN);  // a reader that fails ends the writing, not the test
    std::thread writer([&] {
        const int fd = open(pipePath.c_str(), O_WRONLY);  // the child opens it before it runs
        for (std::size_t at = 0; fd >= 0 && at < input.size();) {
            const ssize_t put =
                write(fd, input.data() + at, std::min<std::size_t>(input.size() - at, 100000));
            if (put <= 0) {
                break;
            }
            at += static_cast<std::size_t>(put);
        }
        close(fd);
    });
    const Result result = run(args, pipePath, options.inputFromPath());
    writer.join();
    unlink(pipePath.c_str());
    rmdir(dir);
    return result;
}

// --at and -i hold a statement file once: 24 MiB read and edited within 44
// MiB of address space, where a second copy of the file, or a string grown by
// doubling, does not fit; from a pipe too, whose buffer grows in place.
TEST(Tool, AStatementFileIsHeldOnce) {
#ifdef DNSARRAY_SANITIZED
    GTEST_SKIP() << "sanitizer runtimes reserve more address space than the limit allows";
#endif
    std::string text = "options {\n\tallow-query { trusted; };\n};\n";
    for (int i = 0; text.size() < (std::size_t{24} << 20); ++i) {
        text += "zone \"z" + std::to_string(i) + ".example\" {\n\ttype secondary;\n\tprimaries { 192.0.2." +
                std::to_string(i % 250) + "; };\n};\n";
    }
    const std::string acl = "acl \"trusted\" { 192.0.2.0/24; localhost; };\n";
    const rlim_t limit = rlim_t{44} << 20;
    const Directory dir({text + acl});
    const Result listed =
        run({"--at", "acl trusted", "--list", "-f", dir.file(0)}, "", RunOptions().addressSpaceLimit(limit));
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out, "192.0.2.0/24\nlocalhost\n");

    const Result piped =
        runThroughPipe({"--at", "acl trusted", "--count"}, text + acl, RunOptions().addressSpaceLimit(limit));
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, "2\n");

    const Result edited = run({"-i", "--at", "acl trusted", "-r", "localhost", "-a", "x", "-f", dir.file(0)},
                              "", RunOptions().addressSpaceLimit(limit));
    EXPECT_EQ(edited.err, "");
    EXPECT_EQ(edited.status, 0);
    EXPECT_TRUE(slurp(dir.file(0)) == text + "acl \"trusted\" { 192.0.2.0/24; x; };\n");
}

// A regular file is read in windows cut after a ';', and on as a stream from
// a stretch with none: every mode gives what a pipe's stream gives, on a text
// with windows cut everywhere, a long value and a long run of blanks, byte
// for byte, refusals and their places included.
TEST(Tool, AMappedFileReadsAsAStream) {
    std::mt19937 random(7);
    const std::string bytes = "ab  \t\n{};;;\r";
    std::string text;
    const auto noise = [&](std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            text += bytes[random() % bytes.size()];
        }
    };
    // A byte-order mark, dropped at the text's start, is a value's bytes past
    // it, also right after a window's last ';'.
    text = "\xef\xbb\xbf" + std::string((std::size_t{1} << 20) - 10, 'a') + ";aa;\xef\xbb\xbf" + "b;";
    noise(std::size_t{5} << 19);
    text += ";\xc3(;";  // not UTF-8: --json refuses it, far into the file
    noise(std::size_t{1} << 19);
    text += "long" + std::string(std::size_t{3} << 19, 'v') + " x;";
    text += std::string(std::size_t{3} << 19, ' ');
    noise(std::size_t{1} << 20);
    const Directory dir({text});
    const std::vector<std::vector<std::string>> modes = {
        {},
        {"--list"},
        {"--count"},
        {"--unique", "--json"},
        {"-r", "ab", "-a", "z", "--pretty"},
        {"--contains", "abab", "--contains", "absent"},
        {"--exact", "--list"},
    };
    for (const std::vector<std::string>& mode : modes) {
        SCOPED_TRACE(::testing::PrintToString(mode));
        std::vector<std::string> args = mode;
        const Result streamed = runThroughPipe(args, text);
        args.push_back("-f");
        args.push_back(dir.file(0));
        const Result mapped = run(args, "");
        EXPECT_EQ(mapped.status, streamed.status);
        EXPECT_TRUE(mapped.out == streamed.out) << mapped.out.size() << " against " << streamed.out.size();
        EXPECT_EQ(mapped.err, dir.expand(streamed.err == "" ? ""
                                                            : streamed.err.substr(0, 10) + "FILE1" +
                                                                  streamed.err.substr(11)));
    }
}

TEST(Tool, ExhaustedMemoryIsReported) {
#ifdef DNSARRAY_SANITIZED
    GTEST_SKIP() << "sanitizer runtimes reserve more address space than the limit allows";
#endif
    // One value far longer than 64 MiB of address space can hold.
    const std::string input(std::size_t{96} << 20, 'v');
    const Result result = run({}, input, RunOptions().addressSpaceLimit(rlim_t{64} << 20));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "dnsarray: out of memory\n");
    EXPECT_EQ(result.status, 2);
}

}  // namespace
