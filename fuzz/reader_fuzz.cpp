// SPDX-License-Identifier: MIT
// Arbitrary bytes through the reader, checked against its invariants and
// against the literal model.
#include <DnsArray.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reference.h"
#include "require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    DnsArray array;
    array.splitArrayStr(text);
    const std::vector<std::string> got = reference::values(array);

    std::string joined;
    std::string readBack;
    for (const std::string& value : got) {
        require(!value.empty(), "a value is empty");
        require(value.find_first_of(" {};") == std::string::npos, "a value holds a separator");
        joined += value;
        const std::string upToNul = value.c_str();
        if (!upToNul.empty()) {
            readBack += upToNul + ";";
        }
    }
    std::string stripped;
    for (const char c : text) {
        if (!reference::isDropped(c) && c != ';') {
            stripped += c;
        }
    }
    require(joined == stripped, "the values are not the text without its separators");
    require(got == reference::read(text), "the values differ from the literal reader's");

    // The written form reads back to each value up to its first NUL.
    DnsArray again(array.toString().c_str());
    require(reference::values(again) == reference::read(readBack), "the written form reads back differently");

    // The C-string readers see the text up to its first NUL.
    const std::vector<std::string> prefix = reference::read(text.c_str());
    DnsArray constructed(text.c_str());
    require(reference::values(constructed) == prefix, "the constructor disagrees");
    DnsArray populated;
    require(populated.populate(text.c_str()), "populate on an empty array gave false");
    require(reference::values(populated) == prefix, "populate disagrees");

    // removeChars, with a pattern of one to three bytes taken from the text.
    for (std::size_t width = 1; width <= 3 && width <= size; ++width) {
        const std::string pattern = std::string(text, 0, width).c_str();
        std::string edited = text;
        array.removeChars(edited, pattern.c_str());
        require(edited == reference::removeAll(text, pattern), "removeChars disagrees");
    }
    return 0;
}
