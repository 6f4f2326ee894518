// SPDX-License-Identifier: MIT
// dnsarray: reads an array text (or a list of values), applies edits, and
// writes the result, streaming: memory grows with the longest value, never
// with the input.
#include <DnsArray.h>
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ValueStream.h"

namespace {

const char kUsage[] = "usage: dnsarray [OPTION]... [TEXT]\n";

const char kHelp[] =
    "Reads TEXT, or the file of --file, or else standard input (also when TEXT is\n"
    "\"-\"), as an array text such as \"{ a; b; }\" (or as a list of values with\n"
    "--from-list), applies the edits in the order given, and writes the result in\n"
    "the written form.\n"
    "\n"
    "Input:\n"
    "  -f, --file FILE       read FILE (\"-\" is standard input) instead of TEXT\n"
    "      --from-list       read one value a line (LF or CRLF); empty lines are skipped\n"
    "  -z, --null            values end with a NUL byte, in list input and list output\n"
    "      --exact           hand the text to the library byte for byte; by default\n"
    "                        tabs, line ends, vertical tabs and form feeds are dropped\n"
    "                        from a text first, as the text form drops spaces\n"
    "Edits:\n"
    "  -a, --add VALUE       append VALUE (repeatable)\n"
    "  -r, --remove VALUE    erase every value equal to VALUE (repeatable)\n"
    "Output (the written form and a line feed by default):\n"
    "  -l, --list            one value a line (with -z, each followed by a NUL byte)\n"
    "  -c, --count           the number of values\n"
    "      --contains VALUE  nothing; exit 0 when every VALUE given is present\n"
    "  -h, --help            print this help and exit\n"
    "  -V, --version         print the version and exit\n"
    "\n"
    "Dropping white space is this command's rule, not the text form's: the library\n"
    "keeps tabs and line ends as value bytes. A value that would not read back as\n"
    "itself is refused: empty, or holding a space, brace, semicolon, NUL byte, line\n"
    "end or (without --exact) other white space, in an --add or in written output.\n"
    "\n"
    "Exit status: 0 on success, 1 when a --contains VALUE is absent, 2 on any error.\n";

const char kTryHelp[] = "Try 'dnsarray --help' for more information.\n";

enum class Output { text, list, count, contains };

struct Options {
    std::vector<std::pair<bool, std::string>> edits;  // true: add, false: remove
    Output output = Output::text;
    bool outputGiven = false;
    std::vector<std::string> probes;
    bool fromList = false;
    bool nul = false;
    bool exact = false;
    const char* text = nullptr;
    const char* file = nullptr;
};

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "dnsarray: %s\n%s", message.c_str(), kTryHelp);
    std::exit(2);
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "dnsarray: %s\n", message.c_str());
    std::exit(2);
}

// Output that did not reach its destination is a failure, --help and --version
// included: a script must not take a full disk for success.
void writeOut(const char* data, std::size_t size) {
    if ((size != 0 && std::fwrite(data, 1, size, stdout) != size) || std::fflush(stdout) != 0) {
        fail(std::string("cannot write standard output: ") + std::strerror(errno));
    }
}

void writeOut(const std::string& text) { writeOut(text.data(), text.size()); }

// A value shown in a message: printable bytes as they are, others escaped.
std::string escaped(std::string_view value) {
    std::string shown = "'";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
            shown += '\\';
            shown += c;
        } else if (c == '\n' || c == '\r' || c == '\t' || c == '\0') {
            shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : "\\0";
        } else if (byte < 0x20 || byte == 0x7f) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            shown += octal;
        } else {
            shown += c;
        }
    }
    return shown + "'";
}

// Why `value` would not read back as itself from the written form, or null.
const char* unwritable(std::string_view value, bool exact) {
    if (value.empty()) {
        return "it is empty";
    }
    for (const char c : value) {
        switch (c) {
            case ' ':
                return "it holds a space";
            case '{':
            case '}':
                return "it holds a brace";
            case ';':
                return "it holds a semicolon";
            case '\0':
                return "it holds a NUL byte";
            case '\n':
            case '\r':
                return "it holds a line end";
            case '\t':
            case '\v':
            case '\f':
                if (!exact) {
                    return "it holds white space";
                }
                break;
            default:
                break;
        }
    }
    return nullptr;
}

void setOutput(Options& options, Output output) {
    if (options.outputGiven && options.output != output) {
        usageError("--list, --count and --contains exclude each other");
    }
    options.output = output;
    options.outputGiven = true;
}

Options parse(int argc, char** argv) {
    enum { kContains = 256, kFromList, kExact };
    static const option longOptions[] = {
        {"add", required_argument, nullptr, 'a'},
        {"remove", required_argument, nullptr, 'r'},
        {"list", no_argument, nullptr, 'l'},
        {"count", no_argument, nullptr, 'c'},
        {"contains", required_argument, nullptr, kContains},
        {"file", required_argument, nullptr, 'f'},
        {"from-list", no_argument, nullptr, kFromList},
        {"null", no_argument, nullptr, 'z'},
        {"exact", no_argument, nullptr, kExact},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    opterr = 0;  // our own messages, each on one line
    for (;;) {
        optopt = 0;
        const int previous = optind;
        const int c = getopt_long(argc, argv, ":a:r:lcf:zhV", longOptions, nullptr);
        if (c == -1) {
            break;
        }
        switch (c) {
            case 'a':
            case 'r':
                options.edits.emplace_back(c == 'a', optarg);
                break;
            case 'l':
                setOutput(options, Output::list);
                break;
            case 'c':
                setOutput(options, Output::count);
                break;
            case kContains:
                setOutput(options, Output::contains);
                options.probes.emplace_back(optarg);
                break;
            case 'f':
                options.file = optarg;
                break;
            case kFromList:
                options.fromList = true;
                break;
            case 'z':
                options.nul = true;
                break;
            case kExact:
                options.exact = true;
                break;
            case 'h':
                writeOut(std::string(kUsage) + kHelp);
                std::exit(0);
            case 'V':
                writeOut(
                    "dnsarray " DNSARRAY_VERSION
                    "\nCopyright (c) 2026 the libdnsarray authors.\n"
                    "License MIT: you may use, copy, change and redistribute it; there is NO WARRANTY.\n");
                std::exit(0);
            case ':':
                for (const option& known : longOptions) {
                    if (known.val == optopt) {
                        usageError(std::string("option '--") + known.name + "' needs an argument");
                    }
                }
                usageError(std::string("option '-") + static_cast<char>(optopt) + "' needs an argument");
            default:
                // optopt names an unknown short option; a long one is the word just passed.
                usageError("unknown option '" +
                           (optopt != 0 ? std::string{'-', static_cast<char>(optopt)} : argv[previous]) +
                           "'");
        }
    }
    if (argc - optind > 1) {
        usageError(std::string("unexpected argument '") + argv[optind + 1] + "'");
    }
    if (optind < argc) {
        if (options.file != nullptr) {
            usageError("TEXT and --file exclude each other");
        }
        // "-" has always named standard input here.
        options.text = std::strcmp(argv[optind], "-") == 0 ? nullptr : argv[optind];
    }
    if (options.nul && !options.fromList && options.output != Output::list) {
        usageError("-z needs --from-list or --list");
    }
    for (const auto& edit : options.edits) {
        if (!edit.first) {
            continue;
        }
        if (const char* why = unwritable(edit.second, options.exact)) {
            fail("--add " + escaped(edit.second) + " cannot be written: " + why);
        }
    }
    return options;
}

// The output, held back until a first block is complete, so that an error in
// a small input leaves standard output empty; then written a block at a time.
class OutputBlock {
public:
    OutputBlock() : buffer_(2 * kBlock) {}
    void put(const char* data, std::size_t size) {
        if (used_ + size > buffer_.size()) {
            buffer_.resize(used_ + size);  // only a value longer than a block grows it
        }
        std::memcpy(buffer_.data() + used_, data, size);
        used_ += size;
        if (used_ >= kBlock) {
            flush();
        }
    }
    void put(std::string_view text) { put(text.data(), text.size()); }
    void flush() {
        writeOut(buffer_.data(), used_);
        used_ = 0;
    }

private:
    static constexpr std::size_t kBlock = 65536;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

int run(const Options& options) {
    // In the order given: an input value goes when any --remove names it; an
    // --add value stays unless a later --remove names it. Walking the edits
    // backwards, `removed` holds the later removes, and in the end all of them.
    std::unordered_set<std::string> removed;
    std::vector<std::string> appended;
    for (auto edit = options.edits.rbegin(); edit != options.edits.rend(); ++edit) {
        if (!edit->first) {
            removed.insert(edit->second);
        } else if (removed.count(edit->second) == 0) {
            appended.push_back(edit->second);
        }
    }
    std::reverse(appended.begin(), appended.end());

    const InputForm form = !options.fromList ? InputForm::text
                           : options.nul     ? InputForm::records
                                             : InputForm::lines;
    const char* const recordWord = form == InputForm::records ? "record" : "line";
    const char listEnd = options.nul ? '\0' : '\n';
    OutputBlock out;
    std::size_t count = 0;
    std::vector<bool> found(options.probes.size(), false);

    // A text read without --exact can hold nothing unwritable but a NUL byte,
    // which memchr finds fast; anything else is checked byte by byte.
    const bool onlyNul = form == InputForm::text && !options.exact;
    // `origin` says where a value came from; it is asked only for a refusal.
    const auto take = [&](std::string_view value, const auto& origin) {
        switch (options.output) {
            case Output::text:
                if (const char* why = onlyNul && std::memchr(value.data(), '\0', value.size()) == nullptr
                                          ? nullptr
                                          : unwritable(value, options.exact)) {
                    fail("value " + escaped(value) + " " + origin() + " cannot be written: " + why);
                }
                out.put(value);
                out.put("; ", 2);
                break;
            case Output::list:
                if (std::memchr(value.data(), listEnd, value.size()) != nullptr) {
                    fail("value " + escaped(value) + " " + origin() + " cannot be listed: it holds " +
                         (options.nul ? "a NUL byte" : "a line feed"));
                }
                out.put(value);
                out.put(&listEnd, 1);
                break;
            case Output::count:
                ++count;
                break;
            case Output::contains:
                for (std::size_t i = 0; i < options.probes.size(); ++i) {
                    found[i] = found[i] || options.probes[i] == value;
                }
                break;
        }
    };
    ValueStream stream(form, options.exact, [&](std::string_view value, std::size_t position) {
        if (!removed.empty() && removed.count(std::string(value)) != 0) {
            return;
        }
        take(value,
             [&] { return "on " + std::string(recordWord) + " " + std::to_string(stream.lineOf(position)); });
    });

    if (options.output == Output::text) {
        out.put("{ ", 2);
    }
    if (options.text != nullptr) {
        stream.feed(options.text, std::strlen(options.text));
    } else {
        const bool standardInput = options.file == nullptr || std::strcmp(options.file, "-") == 0;
        const std::string name = standardInput ? "standard input" : options.file;
        const int fd = standardInput ? 0 : open(options.file, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fail(name + ": " + std::strerror(errno));
        }
        std::vector<char> block(65536);
        for (;;) {
            const ssize_t got = ::read(fd, block.data(), block.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                fail(name + ": " + std::strerror(errno));
            }
            if (got == 0) {
                break;
            }
            stream.feed(block.data(), static_cast<std::size_t>(got));
        }
        if (!standardInput) {
            close(fd);
        }
    }
    stream.finish();
    for (const std::string& value : appended) {
        take(value, [] { return std::string("from --add"); });
    }
    switch (options.output) {
        case Output::text:
            out.put("}\n", 2);
            break;
        case Output::count:
            out.put(std::to_string(count) + "\n");
            break;
        case Output::contains:
            for (const bool present : found) {
                if (!present) {
                    return 1;
                }
            }
            return 0;
        case Output::list:
            break;
    }
    out.flush();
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
