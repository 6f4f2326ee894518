// SPDX-License-Identifier: MIT
// The benchmark's texts, shared with the instruction-count driver so that both
// measure the same input. Deterministic: fixed seeds.
#ifndef DNSARRAY_BENCH_TEXTS_H
#define DNSARRAY_BENCH_TEXTS_H

#include <cstddef>
#include <random>
#include <string>

namespace bench_texts {

// The i-th value of the "typical" shape: an IPv4 or IPv6 address or a host name.
inline std::string typicalValue(std::size_t i) {
    switch (i % 3) {
        case 0:
            return "192.0." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
        case 1:
            return "2001:db8::" + std::to_string(i % 65536);
        default:
            return "ns" + std::to_string(i) + ".example.net";
    }
}

// "typical": addresses and host names as configuration files hold them.
// "dense": spaces and braces inside values, runs of semicolons.
// "short": values of one to three bytes, "a;bc;;d;".
// "long": values of 33 to 120 kept bytes (keys, names, address lists) with
// runs of spaces and braces inside, as padded real files have them, so that
// most values straddle a 64-byte block with a dropped byte inside.
// "half": "{ ab } cd;" repeated, half of it spaces and braces.
inline std::string make(const std::string& shape, std::size_t size) {
    std::string text;
    if (shape == "half") {
        while (text.size() < size) {
            text += "{ ab } cd;";
        }
        return text;
    }
    std::mt19937 random(53);
    text = "{ ";
    for (unsigned i = 0; text.size() + 2 < size; ++i) {
        std::string value;
        if (shape == "typical") {
            text += typicalValue(i) + "; ";
        } else if (shape == "long") {
            const std::size_t length = 33 + random() % 88;
            const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789.:-_";
            for (std::size_t j = 0; j < length; ++j) {
                if (j != 0 && random() % 12 == 0) {  // a run of one to four dropped bytes
                    const char dropped = "  {}"[random() % 4];
                    value += std::string(1 + random() % 4, dropped);
                }
                value += alphabet[random() % (sizeof alphabet - 1)];
            }
            text += value + "; ";
        } else if (shape == "short") {
            const std::size_t length = 1 + random() % 3;
            for (std::size_t j = 0; j < length; ++j) {
                value += static_cast<char>('a' + random() % 26);
            }
            text += value + std::string(1 + random() % 2, ';');
        } else {
            const std::size_t length = 4 + random() % 16;
            for (std::size_t j = 0; j < length; ++j) {
                const unsigned roll = random() % 8;
                value += roll == 0   ? ' '
                         : roll == 1 ? '{'
                         : roll == 2 ? '}'
                                     : static_cast<char>('a' + random() % 26);
            }
            text += value + std::string(1 + random() % 3, ';') + (random() % 2 ? " " : "");
        }
    }
    return text + "}";
}

}  // namespace bench_texts

#endif
