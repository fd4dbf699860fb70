#include "core/runtime/u_median.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<U8>;

Bytes filter(const Bytes& in, U32 window) {
    // One guard byte beyond the signal: the filter must leave it alone.
    Bytes out(in.size() + 1, 0xEE);
    U_MEDIAN_vFilter(in.data(), out.data(), static_cast<U32>(in.size()), window);
    EXPECT_EQ(out.back(), 0xEE);
    out.pop_back();
    return out;
}

U8 rank_of(std::vector<U8> samples, size_t rank) {
    std::sort(samples.begin(), samples.end());
    return samples[rank - 1];
}

// Straightforward restatements of each window's definition, sorting the
// padded window outright.
Bytes reference(const Bytes& in, U32 window) {
    const S64 n = static_cast<S64>(in.size());
    Bytes out(in.size());
    auto at = [&](S64 k) { return in[static_cast<size_t>(std::clamp<S64>(k, 0, n - 1))]; };
    for (S64 i = 0; i < n; ++i) {
        std::vector<U8> w;
        if (window == 3 || window == 5) {
            const S64 half = (window == 5 && n >= 4) ? 2 : 1;
            if (i == 0 || i == n - 1) {
                out[static_cast<size_t>(i)] = in[static_cast<size_t>(i)];
                continue;
            }
            for (S64 k = i - half; k <= i + half; ++k) {
                w.push_back(at(k));
            }
            out[static_cast<size_t>(i)] = rank_of(w, w.size() / 2 + 1);
        } else if (window == 7) {
            for (S64 k = i - 3; k <= i + 3; ++k) {
                w.push_back(at(k));
            }
            out[static_cast<size_t>(i)] = rank_of(w, 4);
        } else {
            const S64 half = window / 2;
            for (S64 k = i - half; k <= i + half; ++k) {
                w.push_back(k < 0 ? in[static_cast<size_t>(i)] : at(k));
            }
            out[static_cast<size_t>(i)] = rank_of(w, (window + 1) / 2);
        }
    }
    return out;
}

TEST(Median, FastMedianOfFive) {
    const std::pair<std::array<U32, 5>, U32> cases[] = {
        {{5, 1, 4, 2, 3}, 3},
        {{7, 7, 1, 7, 2}, 7},
        {{0, 0, 0, 0, 0}, 0},
        {{0xFFFFFFFF, 0, 1, 0xFFFFFFFE, 2}, 2},
    };
    for (const auto& [v, median] : cases) {
        EXPECT_EQ(u32FastMedian5(v[0], v[1], v[2], v[3], v[4]), median);
    }
    // Every arrangement of values with repeats, against a sort.
    for (U32 code = 0; code < 4 * 4 * 4 * 4 * 4; ++code) {
        std::array<U32, 5> v;
        U32 c = code;
        for (U32& x : v) {
            x = c % 4;
            c /= 4;
        }
        std::array<U32, 5> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(u32FastMedian5(v[0], v[1], v[2], v[3], v[4]), sorted[2]) << code;
    }
}

TEST(Median, ReplaceKeepsWindowSorted) {
    std::array<S32, 7> index = {10, 11, 12, 13, 14, 15, 16};
    std::array<U8, 7> value = {1, 2, 2, 5, 5, 8, 9};
    struct Step {
        S32 outgoing;
        S32 incoming;
        U8 in_value;
        std::array<U8, 7> values;
    };
    const Step steps[] = {
        {10, 17, 7, {2, 2, 5, 5, 7, 8, 9}}, // leaves the bottom, enters the middle
        {16, 18, 0, {0, 2, 2, 5, 5, 7, 8}}, // leaves the top, enters the bottom
        {13, 19, 5, {0, 2, 2, 5, 5, 7, 8}}, // equal value enters before its equals
        {99, 20, 3, {0, 2, 2, 5, 5, 7, 8}}, // unknown sample: window unchanged
    };
    for (const Step& s : steps) {
        U_MEDIAN_vReplace7(index.data(), value.data(), s.outgoing, s.incoming, s.in_value);
        EXPECT_EQ(value, s.values) << s.outgoing;
        EXPECT_NE(std::find(index.begin(), index.end(), s.outgoing == 99 ? 19 : s.incoming),
                  index.end());
    }
    // The equal incoming 5 took the first place of the fives.
    EXPECT_EQ(index[3], 19);
}

TEST(Median, FilterExamples) {
    struct Case {
        Bytes in;
        U32 window;
        Bytes out;
    };
    const Case cases[] = {
        {{10, 200, 10, 10}, 3, {10, 10, 10, 10}},
        {{1, 2, 3, 4}, 4, {1, 2, 2, 3}},
        {{9}, 3, {9}},
        {{9, 1}, 3, {9, 1}},
        {{1, 200, 2, 3}, 5, {1, 2, 3, 3}},
        {{50, 0, 100}, 5, {50, 50, 100}},                        // too short for 5: filtered with 3
        {{1, 9, 1, 9, 1, 9, 1, 9}, 7, {1, 1, 1, 1, 9, 9, 9, 9}}, // majority of each padded window
        {{5, 6, 7}, 1, {5, 6, 7}},
        {{0, 255, 0}, 2, {0, 0, 0}}, // even window: rank 1 of three
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        EXPECT_EQ(filter(c.in, c.window), c.out);
    }
}

TEST(Median, ShortSignalsWriteNothingOutside) {
    for (U32 window : {3u, 5u, 7u, 9u}) {
        SCOPED_TRACE(window);
        Bytes out(1, 0xEE);
        U_MEDIAN_vFilter(nullptr, out.data(), 0, window);
        EXPECT_EQ(out[0], 0xEE);
    }
    // Window 7 needs seven samples and leaves the output as it was.
    const Bytes six = {1, 2, 3, 4, 5, 6};
    Bytes out(six.size(), 0xEE);
    U_MEDIAN_vFilter(six.data(), out.data(), 6, 7);
    EXPECT_EQ(out, Bytes(6, 0xEE));
}

TEST(Median, FiltersAgreeWithSortedWindows) {
    std::mt19937 rng(17);
    for (U32 window : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 15u, 64u}) {
        for (size_t n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 13u, 100u}) {
            if (window == 7 && n < 7) {
                continue;
            }
            // Few distinct values, so windows hold many equal samples.
            std::uniform_int_distribution<int> level(0, n % 2 ? 255 : 3);
            Bytes in(n);
            for (U8& b : in) {
                b = static_cast<U8>(level(rng));
            }
            SCOPED_TRACE(testing::Message() << "window " << window << " n " << n);
            EXPECT_EQ(filter(in, window), reference(in, window));
        }
    }
}

TEST(Median, HugeWindowCountsEndSamples) {
    // Far longer than the signal: the window is almost all padding, the
    // padding before the start counting the sample itself.
    const Bytes in = {10, 20, 30};
    EXPECT_EQ(filter(in, 0xFFFFFFFFu), reference(in, 1001));
    EXPECT_EQ(filter(in, 0xFFFFFFFFu), Bytes({10, 20, 30}));
}

} // namespace
