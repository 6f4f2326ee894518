// SPDX-License-Identifier: MIT
// The view reader beyond agreeing with the list readers (views_check.h, run on
// every reading table): views into the text where no byte was dropped, batches
// across long texts, the walk stopped early, and a view kept past its batch.
#include <DnsArray.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reference.h"
#include "views_check.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using Views = DnsArray::Views;

// Many values of every shape, past many batches and pieces: straight ones,
// ones with dropped bytes inside, and long ones cut by blocks.
std::string manyValues(unsigned seed, std::size_t count) {
    std::mt19937 random(seed);
    std::string text = "{\n";
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = random() % 8 == 0 ? 30 + random() % 700 : 1 + random() % 12;
        for (std::size_t k = 0; k < length; ++k) {
            text += random() % 9 == 0 ? " {}\t"[random() % 4] : static_cast<char>('a' + random() % 26);
        }
        text += random() % 5 == 0 ? ";;\n " : "; ";
    }
    return text + "};";
}

TEST(Views, AgreeWithTheListReadersAcrossBatches) {
    const DnsArray::ReadRules rules[] = {DnsArray::ReadRules(), DnsArray::ReadRules::configuration()};
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const std::string text = manyValues(seed, 5000);
        for (const DnsArray::ReadRules& r : rules) {
            EXPECT_EQ(views_check::disagreement(text, r), "");
        }
    }
}

// Views point into the text unless a byte was dropped inside the value.
TEST(Views, PointIntoTheTextWhereNothingWasDropped) {
    const std::string text = "{ a; b c; " + std::string(100, 'x') + "; " + std::string(70, 'y') + " z; }";
    for (const DnsArray::ReadRules& rules : {DnsArray::ReadRules(), DnsArray::ReadRules::configuration()}) {
        Views views(text.data(), text.size(), rules);
        std::vector<bool> inText;
        std::vector<std::string> got;
        for (DnsArray::View v : views) {
            inText.push_back(v.data >= text.data() && v.data + v.size <= text.data() + text.size());
            got.push_back(v.str());
        }
        EXPECT_THAT(got, ElementsAre("a", "bc", std::string(100, 'x'), std::string(70, 'y') + "z"));
        EXPECT_THAT(inText, ElementsAre(true, false, true, false));
    }
}

TEST(Views, VisitorStopsWhenItSaysSo) {
    const std::string text = manyValues(4, 2000);
    const std::vector<std::string> all = reference::read(text);
    Views views(text.data(), text.size());
    std::size_t seen = 0;
    EXPECT_FALSE(views.each([&](DnsArray::View v) {
        EXPECT_EQ(v.str(), all[seen]);
        return ++seen < 700;
    }));
    EXPECT_EQ(seen, 700U);
    // A text with no value, and the null text.
    EXPECT_FALSE(Views(" ;{} ;", 6).next());
    Views none(nullptr, 0);
    EXPECT_EQ(none.begin(), none.end());
    EXPECT_TRUE(none.complete());
    EXPECT_EQ(Views::count(nullptr, 0), 0U);
}

// A batch that holds only findings still comes out of next(); the range skips it.
TEST(Views, FindingsComeWithTheBatchThatSettlesThem) {
    const std::string text = "{ a; }" + std::string(40000, ';') + "b";
    DnsArray::CheckRules rules(DnsArray::ReadRules(), 3);
    Views views(text.data(), text.size(), rules, Views::withFindings);
    std::vector<std::string> values;
    std::vector<unsigned> kinds;
    while (views.next()) {
        for (std::size_t i = 0; i < views.size(); ++i) {
            values.push_back(views.values()[i].str());
        }
        for (std::size_t i = 0; i < views.findingCount(); ++i) {
            kinds.push_back(views.findings()[i].kind);
        }
    }
    EXPECT_THAT(values, ElementsAre("a"));
    EXPECT_THAT(kinds, ElementsAre(DnsArray::Finding::emptyValue, DnsArray::Finding::emptyValue,
                                   DnsArray::Finding::emptyValue, DnsArray::Finding::tooManyFindings));
    EXPECT_FALSE(views.complete());
    EXPECT_EQ(views_check::disagreement(text, DnsArray::ReadRules(), 3), "");
}

TEST(Views, HeaderExample) {
    const char text[] = "{ a; b c; }";
    Views views(text, sizeof text - 1);
    std::string seen;
    for (DnsArray::View v : views) {
        seen.append(v.data, v.size).append("|");
    }
    EXPECT_EQ(seen, "a|bc|");
    EXPECT_EQ(Views::count("{ a; b; ;; c; }", 15), 3U);
}

#if defined(__SANITIZE_ADDRESS__)
// A view into the scratch bytes kept past its batch: the sanitizer build
// frees them when the next batch begins, so that the read faults.
TEST(ViewsDeathTest, AViewKeptPastItsBatchFaultsUnderTheSanitizer) {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += "k e p t;";
    }
    EXPECT_DEATH(
        {
            Views views(text.data(), text.size());
            views.next();
            const DnsArray::View kept = views.values()[0];
            views.next();
            volatile char c = kept.data[0];
            (void)c;
        },
        "heap-use-after-free");
}
#endif

}  // namespace
