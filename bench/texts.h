// SPDX-License-Identifier: MIT
// The benchmark's texts, shared with the instruction-count driver so that both
// measure the same input. Deterministic: fixed seeds.
#ifndef DNSARRAY_BENCH_TEXTS_H
#define DNSARRAY_BENCH_TEXTS_H

#include <cstddef>
#include <random>
#include <string>

namespace bench_texts {

// "typical": addresses and host names as configuration files hold them.
// "dense": spaces and braces inside values, runs of semicolons.
// "short": values of one to three bytes, "a;bc;;d;".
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
            switch (i % 3) {
                case 0:
                    value = "192.0." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
                    break;
                case 1:
                    value = "2001:db8::" + std::to_string(i % 65536);
                    break;
                default:
                    value = "ns" + std::to_string(i) + ".example.net";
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
