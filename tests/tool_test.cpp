// SPDX-License-Identifier: MIT
// The dnsarray command, run as a user would: arguments and standard input in;
// standard output, standard error and the exit status out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Result {
    std::string out;
    std::string err;
    int status = -1;
};

const std::string kUsageLine = "usage: dnsarray [OPTION]... [TEXT]\n";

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
        std::vector<std::string> args;
        std::string input;
        std::string out;
        std::string err;  // the whole of standard error
        int status;
    };
    const std::string usage = kUsageLine;
    const Case cases[] = {
        {{"{ a; b; }"}, "", "{ a; b; }\n", "", 0},
        {{}, "{ a;b }", "{ a; b; }\n", "", 0},
        {{"-"}, "x;y", "{ x; y; }\n", "", 0},
        {{}, "", "{ }\n", "", 0},
        {{"a;b"}, "c;d", "{ a; b; }\n", "", 0},  // with TEXT, standard input is not read
        {{}, std::string("a\0b;c", 5), std::string("{ a; c; }\n"), "", 0},  // NUL read, written up to it
        {{"--list"}, std::string("a\0b;c", 5), std::string("a\0b\nc\n", 6), "", 0},
        {{"--add", "c", "--remove", "a", "--add", "a", "a;b"}, "", "{ b; c; a; }\n", "", 0},
        {{"--remove", "x", "x;y;x"}, "", "{ y; }\n", "", 0},
        {{"--list", "{ a; b c; }"}, "", "a\nbc\n", "", 0},
        {{"--count", ";;a;;b;;"}, "", "2\n", "", 0},
        {{"--contains", "b", "a;b"}, "", "", "", 0},
        {{"--contains", "B", "a;b"}, "", "", "", 1},
        // Edits apply before every output mode.
        {{"--add", "c", "--remove", "a", "--list", "a;b"}, "", "b\nc\n", "", 0},
        {{"--remove", "a", "--add", "c", "--add", "d", "--count", "a;b;a"}, "", "3\n", "", 0},
        {{"--add", "z", "--contains", "z", "a"}, "", "", "", 0},
        {{"--remove", "a", "--contains", "a", "a;b"}, "", "", "", 1},
        {{"--version"}, "", "dnsarray " DNSARRAY_VERSION "\n", "", 0},
        {{"--bogus"}, "", "", "dnsarray: unknown option '--bogus'\n" + usage, 2},
        {{"-x"}, "", "", "dnsarray: unknown option '-x'\n" + usage, 2},
        {{"-xy"}, "", "", "dnsarray: unknown option '-x'\n" + usage, 2},  // grouped: the first one
        {{"--add"}, "", "", "dnsarray: option '--add' needs an argument\n" + usage, 2},
        {{"--remove"}, "", "", "dnsarray: option '--remove' needs an argument\n" + usage, 2},
        {{"--contains"}, "", "", "dnsarray: option '--contains' needs an argument\n" + usage, 2},
        {{"a", "b"}, "", "", "dnsarray: unexpected argument 'b'\n" + usage, 2},
        {{"a", "b", "c"}, "", "", "dnsarray: unexpected argument 'b'\n" + usage, 2},
        {{"--list", "--count", "a"},
         "",
         "",
         "dnsarray: --list, --count and --contains exclude each other\n" + usage,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " < " + ::testing::PrintToString(c.input));
        const Result result = run(c.args, c.input);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST(Tool, HelpGoesToStandardOutputAndNamesEveryOption) {
    const Result result = run({"--help"}, "");
    EXPECT_EQ(result.out.rfind(kUsageLine, 0), 0U) << result.out;
    for (const char* option :
         {"--add VALUE", "--remove VALUE", "--list", "--count", "--contains VALUE", "--help", "--version"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

TEST(Tool, AFailedWriteIsAFailure) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"a;b"}, {"--list", "a;b"}, {"--version"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result result = run(args, "", false, 0, "/dev/full");
        EXPECT_EQ(result.err, "dnsarray: cannot write standard output: No space left on device\n");
        EXPECT_EQ(result.status, 1);
    }
}

TEST(Tool, UnreadableInputNamesTheReason) {
    const Result result = run({}, "/", /*inputIsPath=*/true);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "dnsarray: cannot read standard input: Is a directory\n");
    EXPECT_EQ(result.status, 1);
}

TEST(Tool, ExhaustedMemoryIsReported) {
#ifdef DNSARRAY_SANITIZED
    GTEST_SKIP() << "sanitizer runtimes reserve more address space than the limit allows";
#endif
    // Far more values than 256 MiB of address space can hold as list nodes.
    std::string input;
    for (int i = 0; i < 4000000; ++i) {
        input += "1234567;";
    }
    const Result result = run({}, input, false, rlim_t{256} << 20);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "dnsarray: out of memory\n");
    EXPECT_EQ(result.status, 1);
}

}  // namespace
