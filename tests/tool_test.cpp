// SPDX-License-Identifier: MIT
// The dnsarray command, run as a user would: arguments and standard input in;
// standard output, standard error and the exit status out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Result {
    std::string out;
    std::string err;
    int status = -1;
};

const std::string kUsageLine = "usage: dnsarray [OPTION]... [TEXT]\n";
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

// Runs the command with `input` on standard input (a path to open when
// `inputIsPath`), optionally under an address-space limit or with standard
// output sent to `outPath` instead of a file that is read back.
Result run(const std::vector<std::string>& args, const std::string& input, bool inputIsPath = false,
           rlim_t addressSpace = 0, const std::string& outPath = "") {
    char dir[] = "/tmp/dnsarray-tool-test-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        ADD_FAILURE() << "mkdtemp";
        return {};
    }
    const std::string base = dir;
    const std::string inPath = inputIsPath ? input : base + "/in";
    if (!inputIsPath) {
        std::ofstream(inPath, std::ios::binary) << input;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (addressSpace != 0) {
            const rlimit limit{addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out =
            open((outPath.empty() ? base + "/out" : outPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

TEST(Tool, Table) {
    struct Case {
        std::vector<std::string> args;  // "FILE" stands for a file holding `file`
        std::string input;              // standard input
        std::string out;
        std::string err;  // the whole of standard error
        int status;
        std::string file = "";
    };
    const std::string tryHelp = kTryHelp;
    const std::string crlf = "{\r\n  192.0.2.1;\r\n  ns1.example.net;\r\n}\r\n";
    const Case cases[] = {
        // Input sources: TEXT, a file, standard input (only when neither is given).
        {{"{ a; b; }"}, "", "{ a; b; }\n", "", 0},
        {{}, "{ a;b }", "{ a; b; }\n", "", 0},
        {{"-"}, "x;y", "{ x; y; }\n", "", 0},  // "-" names standard input, as it always has
        {{"-f", "-"}, "x;y", "{ x; y; }\n", "", 0},
        {{}, "", "{ }\n", "", 0},
        {{"a;b"}, "c;d", "{ a; b; }\n", "", 0},  // with TEXT, standard input is not read
        {{"--file", "FILE"}, "c;d", "{ 192.0.2.1; ns1.example.net; }\n", "", 0, crlf},  // CRLF, several lines
        {{"-f", "FILE", "--contains", "ns1.example.net"}, "", "", "", 0, crlf},
        {{"-f", "FILE", "a"}, "", "", "dnsarray: TEXT and --file exclude each other\n" + tryHelp, 2, "x"},
        {{"-f", "/nonexistent/x"}, "", "", "dnsarray: /nonexistent/x: No such file or directory\n", 2},
        {{"-f", "/"}, "", "", "dnsarray: /: Is a directory\n", 2},
        // White space: dropped by default, kept with --exact.
        {{}, "{ a;\n\tb; }\n", "{ a; b; }\n", "", 0},
        {{"--exact", "--list"},
         "a\tb;c\n",
         "",  // a small output is held back from the error
         "dnsarray: value 'c\\n' on line 1 cannot be listed: it holds a line feed\n",
         2},
        {{"--exact"}, "a\tb;", "{ a\tb; }\n", "", 0},
        {{"--exact"},
         std::string("a\0b;c", 5),
         "",
         "dnsarray: value 'a\\0b' on line 1 cannot be written: it holds a NUL byte\n",
         2},
        {{},
         std::string("x;\n\na\0b;c", 9),
         "",
         "dnsarray: value 'a\\0b' on line 3 cannot be written: it holds a NUL byte\n",
         2},
        {{"--list"}, std::string("a\0b;c", 5), std::string("a\0b\nc\n", 6), "", 0},
        // List input and output.
        {{"--from-list"}, "b\r\n\na\nc", "{ b; a; c; }\n", "", 0},
        {{"--from-list", "-z"},
         std::string("a b\0\0c\0", 7),
         "",
         "dnsarray: value 'a b' on record 1 cannot be written: it holds a space\n",
         2},
        {{"--from-list", "-z", "--list"},
         std::string("a b\0\0c\nd", 8),
         std::string("a b\0c\nd\0", 8),
         "",
         0},
        {{"--from-list"},
         "ok\n{x}\n",
         "",
         "dnsarray: value '{x}' on line 2 cannot be written: it holds a brace\n",
         2},
        {{"--from-list", "--exact"}, "a\tb\n", "{ a\tb; }\n", "", 0},
        {{"--from-list"},
         "a\tb\n",
         "",
         "dnsarray: value 'a\\tb' on line 1 cannot be written: it holds white space\n",
         2},
        {{"-l", "-z", "a;b"}, "", std::string("a\0b\0", 4), "", 0},
        {{"-z", "a"}, "", "", "dnsarray: -z needs --from-list or --list\n" + tryHelp, 2},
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
        {{"--add", "a;b", "--count", "a"},
         "",
         "",
         "dnsarray: --add 'a;b' cannot be written: it holds a semicolon\n",
         2},
        {{"--add", "a\tb", "a"},
         "",
         "",
         "dnsarray: --add 'a\\tb' cannot be written: it holds white space\n",
         2},
        {{"--exact", "--add", "a\tb", "a"}, "", "{ a; a\tb; }\n", "", 0},
        {{"--exact", "--add", "a\nb", "a"},
         "",
         "",
         "dnsarray: --add 'a\\nb' cannot be written: it holds a line end\n",
         2},
        // Usage errors name what is wrong, then point at --help.
        {{"--bogus"}, "", "", "dnsarray: unknown option '--bogus'\n" + tryHelp, 2},
        {{"-x"}, "", "", "dnsarray: unknown option '-x'\n" + tryHelp, 2},
        {{"-xy"}, "", "", "dnsarray: unknown option '-x'\n" + tryHelp, 2},  // grouped: the first one
        {{"-lx"}, "", "", "dnsarray: unknown option '-x'\n" + tryHelp, 2},
        {{"--add"}, "", "", "dnsarray: option '--add' needs an argument\n" + tryHelp, 2},
        {{"-r"}, "", "", "dnsarray: option '--remove' needs an argument\n" + tryHelp, 2},
        {{"--contains"}, "", "", "dnsarray: option '--contains' needs an argument\n" + tryHelp, 2},
        {{"-f"}, "", "", "dnsarray: option '--file' needs an argument\n" + tryHelp, 2},
        {{"a", "b"}, "", "", "dnsarray: unexpected argument 'b'\n" + tryHelp, 2},
        {{"a", "b", "c"}, "", "", "dnsarray: unexpected argument 'b'\n" + tryHelp, 2},
        {{"--list", "--count", "a"},
         "",
         "",
         "dnsarray: --list, --count and --contains exclude each other\n" + tryHelp,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " < " + ::testing::PrintToString(c.input));
        const TempFile file(c.file);
        std::vector<std::string> args = c.args;
        for (std::string& arg : args) {
            arg = arg == "FILE" ? file.path() : arg;
        }
        const Result result = run(args, c.input);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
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
}

TEST(Tool, HelpAndVersion) {
    const Result help = run({"-h"}, "");
    EXPECT_EQ(help.out.rfind(kUsageLine, 0), 0U) << help.out;
    for (const char* option :
         {"-a, --add VALUE", "-r, --remove VALUE", "-l, --list", "-c, --count", "--contains VALUE",
          "-f, --file FILE", "--from-list", "-z, --null", "--exact", "-h, --help", "-V, --version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.status, 0);
    const Result version = run({"-V"}, "");
    EXPECT_EQ(
        version.out.rfind("dnsarray " DNSARRAY_VERSION "\nCopyright (c) 2026 the libdnsarray authors.\n", 0),
        0U);
    EXPECT_NE(version.out.find("MIT"), std::string::npos);
    EXPECT_EQ(version.status, 0);
}

TEST(Tool, AFailedWriteIsAnError) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"a;b"}, {"--list", "a;b"}, {"--count", "a"}, {"--version"}, {"--help"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result result = run(args, "", false, 0, "/dev/full");
        EXPECT_EQ(result.err, "dnsarray: cannot write standard output: No space left on device\n");
        EXPECT_EQ(result.status, 2);
    }
}

TEST(Tool, UnreadableInputNamesTheReason) {
    const Result result = run({}, "/", /*inputIsPath=*/true);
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
    EXPECT_EQ(result.err, "dnsarray: value 'a\\0b' on line 1 cannot be written: it holds a NUL byte\n");
    EXPECT_EQ(result.status, 2);
}

TEST(Tool, ExhaustedMemoryIsReported) {
#ifdef DNSARRAY_SANITIZED
    GTEST_SKIP() << "sanitizer runtimes reserve more address space than the limit allows";
#endif
    // One value far longer than 64 MiB of address space can hold.
    const std::string input(std::size_t{96} << 20, 'v');
    const Result result = run({}, input, false, rlim_t{64} << 20);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "dnsarray: out of memory\n");
    EXPECT_EQ(result.status, 2);
}

}  // namespace
