// SPDX-License-Identifier: MIT
// No global state: threads reading different texts into their own arrays, and
// threads reading one shared const array, all see exactly their own values. The
// ThreadSanitizer preset turns any shared write into a failure.
#include <DnsArray.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "reference.h"

namespace {

constexpr int kThreads = 8;

// Values with spaces and braces inside, short and long, and some cut by the
// reader's 64-byte blocks, so that every path of the reader runs.
std::string textFor(int thread) {
    std::string text = "{ ";
    for (int i = 0; i < 200; ++i) {
        text += "t" + std::to_string(thread) + (i % 3 == 0 ? " {x} " : "") + std::string(i % 90, 'v') + "; ";
    }
    return text + "}";
}

TEST(Threads, EachReadsItsOwnText) {
    std::vector<std::string> texts;
    for (int t = 0; t < kThreads; ++t) {
        texts.push_back(textFor(t));
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::vector<std::string> expected = reference::read(texts[t]);
            for (int round = 0; round < 20; ++round) {
                const DnsArray array(texts[t].c_str());
                if (reference::values(array) != expected || array.toString() != reference::write(expected)) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Threads, ManyReadOneConstArray) {
    const std::string text = textFor(0);
    const DnsArray shared(text.c_str());
    const std::vector<std::string> expected = reference::read(text);
    const std::string written = reference::write(expected);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                bool right = shared.size() == expected.size() && shared.isPresent(expected.back()) &&
                             !shared.isPresent("absent") && shared.toString() == written &&
                             std::equal(shared.begin(), shared.end(), expected.begin(), expected.end());
                char** plain = shared.toNullTerminatedArray();
                right = right && plain[expected.size()] == nullptr;
                DnsArray::freeArray(plain);
                if (!right) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
