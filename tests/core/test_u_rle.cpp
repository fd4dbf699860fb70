#include "core/runtime/u_rle.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<U8>;

size_t bound(size_t size) {
    return 1 + size + size / 256;
}

Bytes compress(const Bytes& in) {
    // Exactly the promised bound, so the sanitizer sees any write beyond it.
    Bytes out(bound(in.size()));
    const int n = U_RLE_Compress(in.data(), out.data(), static_cast<unsigned int>(in.size()));
    EXPECT_GE(n, 0);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Restores into a buffer of exactly `capacity` bytes.
Bytes uncompress(const Bytes& stream, size_t capacity, int* result = nullptr) {
    Bytes out(capacity);
    const int n =
        U_RLE_Uncompress(stream.data(), out.data(), static_cast<unsigned int>(stream.size()),
                         static_cast<unsigned int>(capacity));
    if (result != nullptr) {
        *result = n;
    }
    out.resize(n < 0 ? capacity : static_cast<size_t>(n));
    return out;
}

Bytes repeat(U8 value, size_t count) {
    return Bytes(count, value);
}

TEST(Rle, CompressesToKnownStreams) {
    Bytes all_values(256);
    std::iota(all_values.begin(), all_values.end(), 0);
    Bytes all_values_stream = {0, 0, 0};
    all_values_stream.insert(all_values_stream.end(), all_values.begin() + 1, all_values.end());

    struct Case {
        const char* name;
        Bytes in;
        Bytes stream;
    };
    const Case cases[] = {
        {"run then literal", {'A', 'A', 'A', 'A', 'A', 'B'}, {0, 0, 4, 'A', 'B'}},
        {"long run", repeat('X', 200), {0, 0, 0x80, 199, 'X'}},
        {"single byte", {0}, {1, 0}},
        // Runs of three or fewer stay literal.
        {"short runs", {7, 7, 7, 8, 8, 9}, {0, 7, 7, 7, 8, 8, 9}},
        // Exactly one byte of count up to 127, two beyond.
        {"run 128", repeat(5, 128), {0, 0, 127, 5}},
        {"run 129", repeat(5, 129), {0, 0, 0x80, 128, 5}},
        {"longest run", repeat(5, 32768), {0, 0, 0xFF, 0xFF, 5}},
        {"run split", repeat(5, 32769), {0, 0, 0xFF, 0xFF, 5, 5}},
        {"run split into two runs", repeat(5, 32768 + 4), {0, 0, 0xFF, 0xFF, 5, 0, 3, 5}},
        {"every value once", all_values, all_values_stream},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compress(c.in), c.stream);
        EXPECT_EQ(uncompress(c.stream, c.in.size()), c.in);
    }
    EXPECT_EQ(U_RLE_Compress(nullptr, nullptr, 0), 0);
}

TEST(Rle, MarkerBytesAreEscaped) {
    // Every value occurs, 1 the least: its run of three becomes the marker
    // and a count.
    Bytes in;
    for (int v = 0; v < 256; ++v) {
        if (v != 1) {
            in.insert(in.end(), 4, static_cast<U8>(v));
        }
    }
    in.insert(in.end(), {9, 1, 1, 1, 9});
    const Bytes stream = compress(in);
    EXPECT_EQ(stream[0], 1);
    EXPECT_EQ(Bytes(stream.end() - 4, stream.end()), Bytes({9, 1, 2, 9}));
    EXPECT_EQ(uncompress(stream, in.size()), in);

    // The stream items for marker runs restore c + 1 markers.
    EXPECT_EQ(uncompress({1, 1, 0, 1, 1, 1, 2}, 6), Bytes({1, 1, 1, 1, 1, 1}));
}

TEST(Rle, RoundTripsAndStaysWithinBound) {
    std::mt19937 rng(21);
    for (int trial = 0; trial < 200; ++trial) {
        // Runs of random lengths around the thresholds, placed at both ends.
        Bytes in;
        const int pieces = 1 + static_cast<int>(rng() % 12);
        for (int p = 0; p < pieces; ++p) {
            static const size_t lengths[] = {1,   2,   3,   4,   5,     127,  128,
                                             129, 255, 256, 257, 32768, 32770};
            const size_t length =
                rng() % 3 == 0 ? lengths[rng() % std::size(lengths)] : 1 + rng() % 6;
            in.insert(in.end(), length, static_cast<U8>(rng() % (trial % 2 ? 4 : 256)));
        }
        SCOPED_TRACE(trial);
        const Bytes stream = compress(in);
        ASSERT_LE(stream.size(), bound(in.size()));
        ASSERT_EQ(uncompress(stream, in.size()), in);
    }
}

TEST(Rle, IncompressibleInputMeetsTheBound) {
    // The worst case: all 256 values equally often, none repeated, so the
    // marker (value 0) costs an extra byte at each of its occurrences.
    Bytes in;
    for (int round = 0; round < 64; ++round) {
        for (int v = 0; v < 256; ++v) {
            in.push_back(static_cast<U8>(v));
        }
    }
    const Bytes stream = compress(in);
    EXPECT_EQ(stream.size(), bound(in.size()));
    EXPECT_EQ(uncompress(stream, in.size()), in);
}

TEST(Rle, UncompressNeverWritesPastItsBuffer) {
    struct Case {
        const char* name;
        Bytes stream;
        size_t capacity;
        int result;
        Bytes out;
    };
    const Case cases[] = {
        {"empty stream", {}, 4, 0, {}},
        {"marker only", {0}, 4, 0, {}},
        {"run longer than the buffer", {0, 0, 0xFF, 0xFF, 'Z'}, 3, -1, {'Z', 'Z', 'Z'}},
        {"literals beyond the buffer", {0, 'a', 'b', 'c'}, 2, -1, {'a', 'b'}},
        {"marker run beyond the buffer", {0, 0, 2}, 2, -1, {0, 0}},
        {"no room at all", {0, 'a'}, 0, -1, {}},
        {"exact fit", {0, 0, 3, 'Q'}, 4, 4, {'Q', 'Q', 'Q', 'Q'}},
        // Streams cut short end where they end.
        {"cut after marker", {0, 'a', 0}, 4, 1, {'a'}},
        {"cut in two-byte count", {0, 'a', 0, 0x81}, 400, 1, {'a'}},
        {"cut before symbol", {0, 'a', 0, 9}, 40, 1, {'a'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int result = 0;
        EXPECT_EQ(uncompress(c.stream, c.capacity, &result), c.out);
        EXPECT_EQ(result, c.result);
    }
}

TEST(Rle, HostileStreamsStayInBounds) {
    std::mt19937 rng(23);
    for (int trial = 0; trial < 2000; ++trial) {
        Bytes stream(rng() % 64);
        for (U8& b : stream) {
            // Mostly markers and large counts, to provoke long runs.
            b = static_cast<U8>(rng() % 3 == 0 ? 0 : rng());
        }
        if (!stream.empty()) {
            stream[0] = 0;
        }
        const size_t capacity = rng() % 512;
        int result = 0;
        uncompress(stream, capacity, &result);
        ASSERT_LE(result, static_cast<int>(capacity));
        ASSERT_GE(result, -1);
    }
}

} // namespace
