// The block-wise line counts against byte-by-byte counts on random texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "simd/LineFeedScan.h"

namespace {

TEST(LineFeedScanProperty, CountsOnlyWholeShortLinesAndStopsBeforeALimit)
{
    std::mt19937 random(1213);
    // A small limit, and limits that let whole runs of short lines be counted at once.
    for (const std::size_t limit : {100, 300, 8191})
    for (int round = 0; round < 400; ++round) {
        // Lines mostly short, some longer than the limit, some empty.
        std::string text;
        const std::size_t wanted = std::uniform_int_distribution<std::size_t>(0, limit > 1000 ? 40000 : 1200)(random);
        while (text.size() < wanted) {
            int kind = std::uniform_int_distribution<int>(0, limit > 1000 ? 40 : 9)(random);
            std::size_t length = kind == 0 ? 0 : kind == 1 ? limit - 10 + random() % 40 : random() % 50;
            text.append(length, 'x');
            text += '\n';
        }
        std::vector<char> exact(text.begin(), text.end());
        const std::size_t from = std::min<std::size_t>(text.size(), random() % 5);
        const std::size_t maxLines = 1 + random() % (limit > 1000 ? 1500 : 40);
        ShortLineRun runs[2];
        for (bool avx2 : {true, false}) {
            ShortLineRun run = CountShortLines(exact.data(), from, exact.size(), 0, limit, maxLines, avx2);
            ASSERT_LE(run.end, exact.size());
            ASSERT_EQ((run.end - from) % 64, 0u);
            ASSERT_LT(run.lines, maxLines);
            // Byte by byte over what it passed: the same line ends, no line too long.
            std::size_t lines = 0, lineStart = 0;
            for (std::size_t i = from; i < run.end; ++i)
                if (exact[i] == '\n') {
                    ASSERT_LE(i - lineStart, limit) << "round " << round;
                    lineStart = i + 1;
                    ++lines;
                }
            ASSERT_EQ(run.lines, lines) << "round " << round;
            ASSERT_EQ(run.lineStart, lineStart) << "round " << round;
            // It stops only where the next whole block would break a rule.
            if (run.end + 64 <= exact.size()) {
                bool fits = true;
                for (std::size_t i = run.end; i < run.end + 64 && fits; ++i)
                    if (exact[i] == '\n') {
                        fits = i - lineStart <= limit && ++lines < maxLines;
                        lineStart = i + 1;
                    }
                fits = fits && run.end + 64 - lineStart <= limit;
                ASSERT_FALSE(fits) << "stopped early, round " << round << ", limit " << limit;
            }
            runs[avx2 ? 0 : 1] = run;
        }
        EXPECT_EQ(runs[0].end, runs[1].end);
        EXPECT_EQ(runs[0].lines, runs[1].lines);
    }
}

// The plain count: every length around the vector steps and past the point where the byte-wide
// counters are summed (63 steps of 128 bytes), text full of line feeds and nearly without.
TEST(LineFeedScanProperty, CountsEveryLineFeed)
{
    std::mt19937 random(1214);
    for (const std::size_t size : {0, 1, 15, 16, 17, 127, 128, 129, 8063, 8064, 8065, 20000, 70001})
    for (const int oneIn : {1, 2, 60, 100000}) {
        std::string text(size, 'x');
        for (char& c : text)
            if (random() % oneIn == 0)
                c = '\n';
        for (const std::size_t from : {0, 3})
        for (bool avx2 : {true, false}) {
            if (from > size)
                continue;
            const auto inRange = static_cast<std::size_t>(std::count(text.begin() + from, text.end(), '\n'));
            EXPECT_EQ(CountLineFeeds(text.data() + from, size - from, avx2), inRange)
                << "size " << size << ", one in " << oneIn << ", from " << from << ", avx2 " << avx2;
        }
    }
}

}  // namespace
