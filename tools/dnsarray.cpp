// SPDX-License-Identifier: MIT
// dnsarray: reads an array text, applies edits, and prints the result.
#include <DnsArray.h>
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kUsage[] = "usage: dnsarray [OPTION]... [TEXT]\n";

const char kHelp[] =
    "Reads TEXT, or standard input when TEXT is absent or \"-\", as an array text\n"
    "such as \"{ a; b; }\", applies the edits in the order given, and prints the\n"
    "result in the written form.\n"
    "\n"
    "  --add VALUE       append VALUE (repeatable)\n"
    "  --remove VALUE    erase every value equal to VALUE (repeatable)\n"
    "  --list            print one value a line instead of the written form\n"
    "  --count           print the number of values\n"
    "  --contains VALUE  print nothing; exit 0 when VALUE is present, 1 when not\n"
    "  --help            print this help and exit\n"
    "  --version         print the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when --contains finds nothing or on a failure,\n"
    "2 on a usage error.\n";

enum class Output { text, list, count, contains };

struct Options {
    std::vector<std::pair<bool, std::string>> edits;  // true: add, false: remove
    Output output = Output::text;
    std::string probe;
    const char* input = "-";
};

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "dnsarray: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "dnsarray: %s\n", message.c_str());
    std::exit(1);
}

// Output that did not reach its destination is a failure, --help and --version
// included: a script must not take a full disk for success.
void write(const std::string& out) {
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        fail(std::string("cannot write standard output: ") + std::strerror(errno));
    }
}

void setOutput(Options& options, Output output) {
    if (options.output != Output::text && options.output != output) {
        usageError("--list, --count and --contains exclude each other");
    }
    options.output = output;
}

Options parse(int argc, char** argv) {
    enum {
        kAdd = 'a',
        kRemove = 'r',
        kList = 'l',
        kCount = 'c',
        kContains = 'k',
        kHelpOpt = 'h',
        kVersion = 'V'
    };
    static const option longOptions[] = {
        {"add", required_argument, nullptr, kAdd},
        {"remove", required_argument, nullptr, kRemove},
        {"list", no_argument, nullptr, kList},
        {"count", no_argument, nullptr, kCount},
        {"contains", required_argument, nullptr, kContains},
        {"help", no_argument, nullptr, kHelpOpt},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    opterr = 0;  // our own messages, each on one line
    for (;;) {
        optopt = 0;
        const int c = getopt_long(argc, argv, ":", longOptions, nullptr);
        if (c == -1) {
            break;
        }
        switch (c) {
            case kAdd:
            case kRemove:
                options.edits.emplace_back(c == kAdd, optarg);
                break;
            case kList:
                setOutput(options, Output::list);
                break;
            case kCount:
                setOutput(options, Output::count);
                break;
            case kContains:
                setOutput(options, Output::contains);
                options.probe = optarg;
                break;
            case kHelpOpt:
                write(std::string(kUsage) + kHelp);
                std::exit(0);
            case kVersion:
                write("dnsarray " DNSARRAY_VERSION "\n");
                std::exit(0);
            case ':':
                for (const option& known : longOptions) {
                    if (known.val == optopt) {
                        usageError(std::string("option '--") + known.name + "' needs an argument");
                    }
                }
                usageError("an option needs an argument");
            default:
                // optopt names an unknown short option; a long one is the word just passed.
                usageError("unknown option '" +
                           (optopt != 0 ? std::string{'-', static_cast<char>(optopt)} : argv[optind - 1]) +
                           "'");
        }
    }
    if (argc - optind > 1) {
        usageError(std::string("unexpected argument '") + argv[optind + 1] + "'");
    }
    if (optind < argc) {
        options.input = argv[optind];
    }
    return options;
}

// All of standard input, NUL bytes included.
std::string readStandardInput() {
    std::string text;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        text.append(buffer, got);
    }
    if (std::ferror(stdin)) {
        fail(std::string("cannot read standard input: ") + std::strerror(errno));
    }
    return text;
}

int run(const Options& options) {
    DnsArray array;
    array.splitArrayStr(std::strcmp(options.input, "-") == 0 ? readStandardInput() : options.input);
    for (const auto& edit : options.edits) {
        if (edit.first) {
            array.add(edit.second);
        } else {
            array.remove(edit.second);
        }
    }
    // Built whole before writing, so that a failure leaves standard output empty.
    std::string out;
    switch (options.output) {
        case Output::text:
            out = array.toString() + "\n";
            break;
        case Output::list:
            for (const std::string& value : array) {
                out += value;
                out += '\n';
            }
            break;
        case Output::count:
            out = std::to_string(array.size()) + "\n";
            break;
        case Output::contains:
            return array.isPresent(options.probe) ? 0 : 1;
    }
    write(out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(parse(argc, argv));
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    }
}
