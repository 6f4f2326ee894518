// SPDX-License-Identifier: MIT
#include "Options.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Files.h"
#include "Help.h"
#include "Messages.h"

namespace tool {
namespace {

// Turns the command line into an Options and refuses what does not fit together. parseOptions
// drives getopt_long and hands each option to takeOption, which sets fields directly or, for an
// output form, goes through setOutput to catch two that conflict. Operands come next, as files or
// as TEXT. checkOptions runs last, since its rules are about combinations, whatever their order on
// the line. Errors leave through usageError or fail, so an Options that is returned has passed
// these checks.
[[noreturn]] void printAndExit(const std::string& text) {
    writeAll(1, text.data(), text.size(), "standard output");
    // Exits in the middle of parsing, so checkOptions is never reached: -z --help prints the help,
    // though -z alone would be refused. An error in an option before --help still ends the command
    // first.
    std::exit(0);
}

// getopt_long returns the last column: a letter where a short form exists, and a number from 256
// up where only the long form does, so that it cannot equal a letter. Each number must match its
// enumerator below. The row of nulls ends the table, for getopt_long and for the loops in
// badOption.
const option kLongOptions[] = {
    {"add", required_argument, nullptr, 'a'},
    {"remove", required_argument, nullptr, 'r'},
    {"list", no_argument, nullptr, 'l'},
    {"count", no_argument, nullptr, 'c'},
    {"contains", required_argument, nullptr, 256},
    {"file", required_argument, nullptr, 'f'},
    {"from-list", no_argument, nullptr, 257},
    {"null", no_argument, nullptr, 'z'},
    {"exact", no_argument, nullptr, 258},
    {"pretty", no_argument, nullptr, 259},
    {"json", no_argument, nullptr, 260},
    {"unique", no_argument, nullptr, 261},
    {"if-absent", no_argument, nullptr, 267},  // kIfAbsent
    {"ignore-case", no_argument, nullptr, 'I'},
    {"output", required_argument, nullptr, 'o'},
    {"in-place", optional_argument, nullptr, 'i'},
    {"check", no_argument, nullptr, 262},
    {"strict", no_argument, nullptr, 263},
    {"comments", no_argument, nullptr, 264},
    {"at", required_argument, nullptr, 265},
    {"paths", no_argument, nullptr, 266},
    {"blocks", no_argument, nullptr, 268},       // kBlocks
    {"must-change", no_argument, nullptr, 269},  // kMustChange
    {"no-includes", no_argument, nullptr, 270},  // kNoIncludes
    {"root", required_argument, nullptr, 271},   // kRoot
    {"create", no_argument, nullptr, 272},       // kCreate
    {"dry-run", no_argument, nullptr, 300},
    {"files", no_argument, nullptr, 'F'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// Counts up from kContains in this order, so kFromList is 257 and kPaths 266. A name put in the
// middle would shift the later ones away from their numbers in kLongOptions.
enum { kContains = 256, kFromList, kExact, kPretty, kJson, kUnique, kCheck, kStrict, kComments, kAt, kPaths };
enum { kIfAbsent = 267, kBlocks, kMustChange, kNoIncludes, kRoot, kCreate };
enum { kDryRun = 300 };

// The name of the option just parsed, as typed: its long form or its letter.
std::string typedName(int c, int longIndex) {
    // A long option gets its full name even when abbreviated: --uniq becomes "--unique".
    return longIndex >= 0 ? std::string("--") + kLongOptions[longIndex].name
                          : std::string{'-', static_cast<char>(c)};
}

void setOutput(Options& options, Output output, const std::string& name) {
    // --paths --json: the paths, each as a JSON object.
    if ((output == Output::json && options.output == Output::paths) ||
        (output == Output::paths && options.output == Output::json)) {
        // Either order ends as paths, and outputOption keeps the first name: after --paths --json,
        // a --list is refused as excluding '--paths'.
        options.output = Output::paths;
        options.pathsJson = true;
        return;
    }
    // Repeating one form is allowed, which --contains needs to collect several probes.
    // outputOption is empty until a form is chosen, so the default text form conflicts with
    // nothing.
    if (!options.outputOption.empty() && options.output != output) {
        usageError("options '" + options.outputOption + "' and '" + name + "' exclude each other");
    }
    options.output = output;
    options.outputOption = name;
}

// An option that lacks its argument (`c` is ':'), or that is unknown.
[[noreturn]] void badOption(int c, int argc, char** argv) {
    if (c == ':') {
        // Only the last word can lack its argument.
        const std::string last = argv[argc - 1];
        // A short option may end a cluster, so it is named by optopt and not by the word: -la
        // without an argument gives '-a'.
        const std::string typed = last.rfind("--", 0) == 0 ? last.substr(0, last.find('='))
                                                           : std::string{'-', static_cast<char>(optopt)};
        usageError("option '" + typed + "' needs an argument");
    }
    // optopt names an unknown short option; a long one is the word just passed.
    const std::string word = argv[optind - 1];
    if (optopt == 0 && word.rfind("--", 0) == 0) {
        // An abbreviation of several options is reported as getopt reports it,
        // naming them; entries that mean the same option count once.
        const std::string typed = word.substr(0, word.find('='));
        std::string candidates;
        int count = 0;
        // Gathers the rows that begin with the typed letters, in table order: --co yields
        // '--count' '--contains' '--comments'. A row is passed over when an earlier match has the
        // same argument kind and value, since both would mean one option.
        for (const option* o = kLongOptions; o->name != nullptr; ++o) {
            bool again = false;
            for (const option* before = kLongOptions; before != o; ++before) {
                again = again || (std::strncmp(before->name, typed.c_str() + 2, typed.size() - 2) == 0 &&
                                  before->has_arg == o->has_arg && before->val == o->val);
            }
            if (std::strncmp(o->name, typed.c_str() + 2, typed.size() - 2) == 0 && !again) {
                candidates += std::string(" '--") + o->name + "'";
                ++count;
            }
        }
        // With no match the name is simply unknown and falls through to the last message.
        if (count > 1) {
            usageError("option '" + typed + "' is ambiguous; possibilities:" + candidates);
        }
    }
    usageError("unknown option '" +
               (optopt != 0 ? std::string{'-', static_cast<char>(optopt)} : word.substr(0, word.find('='))) +
               "'");
}

// Takes the option `c` just parsed, typed as `name`.
void takeOption(Options& options, int c, const std::string& name, int argc, char** argv) {
    // The forms that need nothing beyond setOutput. --contains is handled in the switch because it
    // also has an argument to store.
    static const struct {
        int option;
        Output output;
    } kOutputs[] = {{'l', Output::list},
                    {'c', Output::count},
                    {kJson, Output::json},
                    {kCheck, Output::check},
                    {kPaths, Output::paths}};
    for (const auto& output : kOutputs) {
        if (output.option == c) {
            setOutput(options, output.output, name);
            return;
        }
    }
    switch (c) {
        case 'a':
        case 'r':
            options.edits.push_back({c == 'a', optarg});
            break;
        case kContains:
            setOutput(options, Output::contains, name);
            options.probes.emplace_back(optarg);
            break;
        case kAt:
            // Keeps the first --at here while ats collects each of them, so at is null exactly
            // when ats is empty. Like the other char pointers in Options, it points into argv,
            // which must outlive the options.
            options.at = options.at == nullptr ? optarg : options.at;
            options.ats.emplace_back(optarg);
            break;
        case kBlocks:
            options.blocks = true;
            break;
        case kNoIncludes:
            options.noIncludes = true;
            break;
        case kRoot:
            options.root = optarg;
            break;
        case 'f':
            options.files.emplace_back(optarg);
            break;
        case 'o':
            options.outputFile = optarg;
            break;
        case 'i':
            options.inPlace = true;
            // The argument is optional, so getopt_long takes it only when attached: -i.bak gives
            // ".bak", while in -i .bak the second word is an operand. A later -i replaces the
            // suffix of an earlier one, with an empty one if it is bare.
            options.suffix = optarg != nullptr ? optarg : "";
            break;
        case kFromList:
            options.fromList = true;
            break;
        case kDryRun:
            options.dryRun = true;
            break;
        case 'F':
            options.fileOperands = true;
            break;
        case 'z':
            options.nul = true;
            break;
        case kExact:
            options.exact = true;
            break;
        case kComments:
            options.comments = true;
            break;
        case kStrict:
            options.strict = true;
            break;
        case kPretty:
            options.pretty = true;
            break;
        case kUnique:
            options.unique = true;
            break;
        case kIfAbsent:
            options.ifAbsent = true;
            break;
        case kMustChange:
            options.mustChange = true;
            break;
        case kCreate:
            options.create = true;
            break;
        case 'I':
            options.ignoreCase = true;
            break;
        case 'h':
            // printAndExit does not return, so no break is needed here or in the next case.
            printAndExit(std::string(kUsage) + kHelp);
        case 'V':
            printAndExit(
                "dnsarray (libdnsarray) " DNSARRAY_VERSION
                "\nCopyright (c) 2026 the libdnsarray authors.\n"
                "License MIT: you may use, copy, change and redistribute it; there is NO WARRANTY.\n");
        default:
            badOption(c, argc, argv);
    }
}

// A statement file is read by its own rules: comments and every white-space
// byte, never as a list of lines.
void checkStatementOptions(const Options& options) {
    // The caller guarantees that --at or --paths was given; with both, the message names --at.
    const char* const option = options.at != nullptr ? "--at" : "--paths";
    if (options.fromList || options.exact) {
        usageError(std::string(option) +
                   " reads a file of statements, with comments and white space: it takes no " +
                   (options.fromList ? "--from-list" : "--exact"));
    }
    if (options.output == Output::paths && (!options.edits.empty() || options.unique)) {
        usageError("--paths lists the lists of the input (those that --at names): it takes no edit");
    }
}

// The checks that need the whole command line.
void checkOptions(Options& options) {
    // --paths --json still has the output paths, so -z passes here with it too.
    if (options.nul && !options.fromList && options.output != Output::list &&
        options.output != Output::paths) {
        usageError("-z needs --from-list, --list or --paths");
    }
    if (options.blocks && options.output != Output::paths) {
        usageError("--blocks lists blocks of statements with --paths: it needs --paths");
    }
    // Following includes matters only where a statement file is read, hence the three options that
    // allow it. When both were given, the message names --root.
    if ((options.noIncludes || options.root != nullptr) && options.output != Output::paths &&
        options.at == nullptr && options.output != Output::check) {
        usageError(std::string(options.root != nullptr ? "--root" : "--no-includes") +
                   " says how a statement file's include statements are followed: it needs --paths, --at "
                   "or --check");
    }
    if (options.output == Output::check && options.fromList) {
        usageError("--check reads the text form: a list has no findings");
    }
    // --paths --json keeps the output paths, so --pretty is refused with it as well.
    if (options.pretty && options.output != Output::text && options.output != Output::json) {
        usageError("--pretty needs the written form or --json");
    }
    if (options.inPlace) {
        // The list of files is also empty when TEXT was given, so this refuses -i with TEXT too:
        // there would be no file to write back to.
        if (options.files.empty() ||
            std::find(options.files.begin(), options.files.end(), "-") != options.files.end()) {
            usageError("--in-place needs each input to be a --file other than standard input");
        }
        if (options.output != Output::text || options.pretty || options.outputFile != nullptr ||
            options.fromList) {
            usageError(
                "--in-place writes the text form in its layout: it takes no other output or input form");
        }
    }
    // Relies on ats and not on at, which holds just the first path.
    if (options.ats.size() > 1 && !options.inPlace) {
        usageError(
            "--at more than once edits each list it names with -i: a read names one list "
            "(or a pattern)");
    }
    if (options.create && (!options.inPlace || options.ats.empty())) {
        usageError("--create makes a missing list in its block with -i: it needs --in-place and --at");
    }
    if (options.mustChange && !options.inPlace) {
        usageError("--must-change tells whether -i changed each file: it needs --in-place");
    }
    if (options.dryRun) {
        if (!options.inPlace && options.outputFile == nullptr) {
            usageError("--dry-run shows what --in-place or --output would change: it needs one of them");
        }
        // A check or contains output can only have come through setOutput, so outputOption holds a
        // name to show.
        if (options.output == Output::check || options.output == Output::contains) {
            usageError("--dry-run tells by its exit status whether anything would change: it takes no '" +
                       options.outputOption + "'");
        }
    }
    if (options.at != nullptr || options.output == Output::paths) {
        checkStatementOptions(options);
    }
    // Vets the values to add while parsing, so a bad one ends the command before parseOptions
    // returns. Removals are skipped because their values are compared, not written.
    for (const Edit& edit : options.edits) {
        if (!edit.add) {
            continue;
        }
        // The rule depends on where the value will stand: an element of a statement file may hold
        // several words joined by single spaces, which the plain form is not asked to accept. Null
        // from either function means that the value can be written.
        if (const char* why = options.at != nullptr
                                  ? unwritableInList(edit.value)
                                  : unwritable(edit.value, options.rules(), options.exact)) {
            // Uses fail and not usageError: the fault is in a value, so the pointer to --help is
            // left out.
            fail("--add " + shown(edit.value) + " cannot be written: " +
                 (options.at != nullptr ? whyNotAnElement(edit.value, why) : std::string(why)));
        }
    }
}

}  // namespace

// Searches once for each line-end byte and keeps the smaller offset: in "ab\rc\n" the line feed is
// at 4 and the carriage return at 2, so the result is 2. npos is the largest size_t, so it loses
// to whatever offset is found.
std::size_t firstLineEnd(std::string_view value) {
    std::size_t at = std::string_view::npos;
    for (const char end : {'\n', '\r'}) {
        if (const void* found = std::memchr(value.data(), end, value.size())) {
            at = std::min(at, static_cast<std::size_t>(static_cast<const char*>(found) - value.data()));
        }
    }
    return at;
}

const char* unwritableReason(std::string_view value, std::size_t at) {
    // Must come before the switch, since an empty value has no byte to look at. Otherwise `at` has
    // to be less than value.size().
    if (value.empty()) {
        return "it is empty";
    }
    switch (value[at]) {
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
        case '#':
        case '/':
            return "it holds a comment";
        // Reached by bytes with no case of their own, such as a tab; the caller has already found
        // that the byte cannot be written.
        default:
            return "it holds white space";
    }
}

// Scans from the left, tracking double quotes, and returns at the first byte that breaks a rule.
// Bytes inside quotes are exempt, so `a;b` is blamed on byte 2 while `"a;b"` runs through to the
// fallback.
std::string whyNotAnElement(std::string_view value, const char* otherwise) {
    // Messages count bytes from 1, offsets from 0.
    const auto at = [](std::size_t i) { return "byte " + std::to_string(i + 1) + " "; };
    bool quoted = false;
    std::size_t quote = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted) {
            if (c == '\\') {
                // Steps over the escaped byte, so that \" does not close the quote. A backslash as
                // the last byte leaves the quote open, which is reported after the loop.
                ++i;
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            // Remembered for the message in case this quote is never closed.
            quote = i;
        } else if (c == ' ' && (i == 0 || i + 1 == value.size())) {
            return at(i) + "is a space at its " + (i == 0 ? "start" : "end") +
                   ": an element's words stand between single spaces";
        } else if (c == ' ' && value[i + 1] == ' ') {
            // Reading value[i + 1] is in range because a space as the last byte was taken by the
            // branch before. For "a  b" the first space is at offset 1 and the message names byte
            // 3, the second one.
            return at(i + 1) + "is a second space: an element's words are joined by one space";
        } else if (c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            return at(i) + "is " +
                   (c == '\t'                ? "a tab"
                    : c == '\n' || c == '\r' ? "a line end"
                                             : "white space") +
                   ": an element's words are joined by one space, and nothing else";
        } else if (c == ';') {
            return at(i) + "is a ';', which would end the element there (quote it to keep it)";
        } else if (c == '{' || c == '}') {
            return at(i) + "is a brace, which would " + (c == '{' ? "open" : "close") +
                   " a block there (quote it to keep it)";
        } else if (c == '#' || value.compare(i, 2, "//") == 0 || value.compare(i, 2, "/*") == 0) {
            // compare stops at the end of the value, so a '/' as the last byte matches neither
            // comment start and is accepted.
            return at(i) + "starts a comment, which would drop the rest (quote it to keep it)";
        }
    }
    if (quoted) {
        // Only the last quote opened can still be open here, and it is the one that `quote` holds.
        return "the quote at " + at(quote) + "is never closed";
    }
    return otherwise;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    opterr = 0;  // our own messages, each on one line
    for (;;) {
        // Cleared each round because badOption takes zero to mean that the unknown option is a
        // long one; a value left from an earlier round would mislead it.
        optopt = 0;
        // getopt_long writes this only for a long option, so -1 tells typedName that a letter was
        // typed.
        int longIndex = -1;
        // The leading ':' makes a missing argument come back as ':' and not '?', which is how
        // badOption tells the two errors apart. The two colons after i mark its argument as
        // optional.
        const int c = getopt_long(argc, argv, ":a:r:lcf:zIo:i::FhV", kLongOptions, &longIndex);
        if (c == -1) {
            break;
        }
        const std::string name = typedName(c, longIndex);
        takeOption(options, c, name, argc, argv);
    }
    if (options.fileOperands) {
        // As hook frameworks, xargs and find -exec pass them: after the options.
        options.files.insert(options.files.end(), argv + optind, argv + argc);
    } else if (argc - optind > 1) {
        // Names the second operand, since the first would have been accepted as TEXT.
        usageError(std::string("unexpected argument '") + argv[optind + 1] +
                   "' (with --files, each operand is a file)");
    } else if (optind < argc) {
        // Only reached without --files, so the files here all came from -f.
        if (!options.files.empty()) {
            usageError("TEXT and --file exclude each other");
        }
        // "-" names standard input, as for the Unix tools.
        options.text = std::strcmp(argv[optind], "-") == 0 ? nullptr : argv[optind];
        struct stat st;
        // Only a note: the operand stays TEXT whatever stat finds. stat succeeds for a directory
        // as well, so that also brings the note.
        if (options.text != nullptr && stat(options.text, &st) == 0) {
            const std::string note =
                "dnsarray: note: TEXT " + shown(options.text) +
                " is read as text, though a file has that name; use -f to read the file\n";
            (void)!::write(2, note.data(), note.size());
        }
    }
    checkOptions(options);
    return options;
}

}  // namespace tool
