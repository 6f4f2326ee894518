// SPDX-License-Identifier: MIT
// The road of a typical use: read a text, edit, test, walk, export, write back.
#include <DnsArray.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
    const char* text = "{ 192.0.2.1; ns1.example.net; 198.51.100.7; }";
    DnsArray servers(text);
    std::printf("read     %s\n", text);

    servers.add("2001:db8::53");
    servers.remove("198.51.100.7");
    std::printf("edited   %s\n", servers.toString().c_str());
    std::printf("present  ns1.example.net: %s\n", servers.isPresent("ns1.example.net") ? "yes" : "no");

    for (const std::string& server : servers) {
        std::printf("walk     %s\n", server.c_str());
    }

    // A plain copy for C-style code: exactly size() strings, no null slot.
    const std::size_t count = servers.size();
    char** plain = servers.toArray();
    for (std::size_t i = 0; i < count; ++i) {
        std::printf("exported [%zu] %s\n", i, plain[i]);
        std::free(plain[i]);
    }
    std::free(plain);
    return 0;
}
