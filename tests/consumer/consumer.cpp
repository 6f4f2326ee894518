// SPDX-License-Identifier: MIT
#include <DnsArray.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds an array through the public C++ header, checks an added value and the written form, then
// frees each exported string before the pointer array.
int main() {
    DnsArray array("{ a; b; }");
    array.add("c");
    char** plain = array.toArray();
    const bool ok =
        array.size() == 3 && std::strcmp(plain[2], "c") == 0 && array.toString() == "{ a; b; c; }";
    for (std::size_t i = 0; i < array.size(); ++i) {
        std::free(plain[i]);
    }
    std::free(plain);
    std::puts(ok ? "consumer: ok" : "consumer: wrong result");
    return ok ? 0 : 1;
}
