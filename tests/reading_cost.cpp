// SPDX-License-Identifier: MIT
// The driver of reading_cost.py: reads a configuration file's list, as a
// person writes one (a value to a line, indented, with a comment), inside a
// function of its own that callgrind counts alone, and prints the values read.
//
// usage: reading_cost plain|rules
#include <DnsArray.h>

#include <cstdio>
#include <cstring>
#include <string>

// Counted: the plain reader, which the rules leave nothing to do but drop the
// line ends that it keeps.
extern "C" __attribute__((noinline)) void dnsarray_cost_plain(const std::string* text, DnsArray* out) {
    out->read(*text, DnsArray::ReadRules());
}

// Counted: every white-space byte and comments dropped.
extern "C" __attribute__((noinline)) void dnsarray_cost_rules(const std::string* text, DnsArray* out) {
    out->read(*text, DnsArray::ReadRules::configuration());
}

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "plain") != 0 && std::strcmp(argv[1], "rules") != 0)) {
        std::fprintf(stderr, "usage: %s plain|rules\n", argv[0]);
        return 2;
    }
    std::string text = "# name servers\n{\n";
    for (unsigned i = 0; text.size() < 65536; ++i) {
        switch (i % 3) {
            case 0:
                text += "    192.0." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) + ";\n";
                break;
            case 1:
                text += "    2001:db8::" + std::to_string(i % 65536) + ";\n";
                break;
            default:
                text += "    ns" + std::to_string(i) + ".example.net;\n";
        }
    }
    text += "};\n";
    DnsArray array;
    if (argv[1][0] == 'p') {
        dnsarray_cost_plain(&text, &array);
    } else {
        dnsarray_cost_rules(&text, &array);
    }
    std::printf("%zu\n", array.size());
    return 0;
}
