// The bounded byte cursors: every width in both byte orders, the bounds of
// reads, skips, seeks and writes, and the sticky error.
#include "core/runtime/byte_cursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

const std::vector<U8> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

struct Field {
    const char* name;
    U64 (*read)(ByteReader&);
    void (*write)(ByteWriter&, U64);
    size_t width;
    U64 value; // of kBytes read from the start
};

const Field kFields[] = {
    {"u8", [](ByteReader& r) -> U64 { return r.u8(); },
     [](ByteWriter& w, U64 v) { w.u8(static_cast<U8>(v)); }, 1, 0x01},
    {"u16le", [](ByteReader& r) -> U64 { return r.u16le(); },
     [](ByteWriter& w, U64 v) { w.u16le(static_cast<U16>(v)); }, 2, 0x0201},
    {"u16be", [](ByteReader& r) -> U64 { return r.u16be(); },
     [](ByteWriter& w, U64 v) { w.u16be(static_cast<U16>(v)); }, 2, 0x0102},
    {"u24be", [](ByteReader& r) -> U64 { return r.u24be(); },
     [](ByteWriter& w, U64 v) { w.u24be(static_cast<U32>(v)); }, 3, 0x010203},
    {"u32le", [](ByteReader& r) -> U64 { return r.u32le(); },
     [](ByteWriter& w, U64 v) { w.u32le(static_cast<U32>(v)); }, 4, 0x04030201},
    {"u32be", [](ByteReader& r) -> U64 { return r.u32be(); },
     [](ByteWriter& w, U64 v) { w.u32be(static_cast<U32>(v)); }, 4, 0x01020304},
    {"u64le", [](ByteReader& r) -> U64 { return r.u64le(); },
     [](ByteWriter& w, U64 v) { w.u64le(v); }, 8, 0x0807060504030201ull},
    {"u64be", [](ByteReader& r) -> U64 { return r.u64be(); },
     [](ByteWriter& w, U64 v) { w.u64be(v); }, 8, 0x0102030405060708ull},
};

TEST(ByteCursor, EveryWidthAndOrderReadsAndWritesTheSameBytes) {
    for (const Field& f : kFields) {
        SCOPED_TRACE(f.name);
        ByteReader r(kBytes.data(), kBytes.size());
        EXPECT_EQ(f.read(r), f.value);
        EXPECT_EQ(r.pos(), f.width);
        EXPECT_TRUE(r.ok());

        // Written back, the value gives the bytes it was read from, and
        // nothing beyond its width is touched.
        std::vector<U8> out(10, 0xEE);
        ByteWriter w(out.data(), out.size());
        f.write(w, f.value);
        EXPECT_TRUE(w.ok());
        EXPECT_EQ(w.pos(), f.width);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + f.width, kBytes.begin()));
        EXPECT_EQ(out[f.width], 0xEE);

        // A buffer one byte short of the field: nothing is read, 0 comes out.
        ByteReader shortr(kBytes.data(), f.width - 1);
        EXPECT_EQ(f.read(shortr), 0u);
        EXPECT_FALSE(shortr.ok());
        EXPECT_EQ(shortr.pos(), 0u);
        std::vector<U8> small(f.width - 1, 0xEE);
        ByteWriter shortw(small.data(), small.size());
        f.write(shortw, f.value);
        EXPECT_FALSE(shortw.ok());
        EXPECT_EQ(small, std::vector<U8>(f.width - 1, 0xEE));
    }
}

TEST(ByteCursor, HighBitsSurviveAndWideValuesAreCutToTheirField) {
    const U8 ones[8] = {0xFF, 0xFE, 0x80, 0x00, 0x00, 0x00, 0x00, 0x81};
    ByteReader r(ones, sizeof ones);
    EXPECT_EQ(r.u32be(), 0xFFFE8000u);
    EXPECT_EQ(static_cast<S32>(r.u32le()), static_cast<S32>(0x81000000u));

    std::vector<U8> out;
    ByteWriter w(out);
    w.u16be(0xBEEF);
    w.uint(0x1122334455ull, 3, ByteOrder::little); // only the low three bytes
    w.uint(0xA1B2C3ull, 3, ByteOrder::big);
    EXPECT_EQ(out, (std::vector<U8>{0xBE, 0xEF, 0x55, 0x44, 0x33, 0xA1, 0xB2, 0xC3}));
    ByteReader back(out.data(), out.size());
    back.skip(2);
    EXPECT_EQ(back.uint(3, ByteOrder::little), 0x334455u);
    EXPECT_EQ(back.uint(3, ByteOrder::big), 0xA1B2C3u);
}

TEST(ByteCursor, TheFirstErrorSticksAndLaterFieldsThatWouldFitFailToo) {
    ByteReader r(kBytes.data(), kBytes.size());
    EXPECT_EQ(r.u64be(), 0x0102030405060708ull);
    EXPECT_EQ(r.u16be(), 0u); // one byte left
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0u); // would fit, but the record is already broken
    EXPECT_FALSE(r.skip(0));
    EXPECT_FALSE(r.seek(0));
    EXPECT_TRUE(r.span(0).empty());
    EXPECT_EQ(r.pos(), 8u);

    U8 buf[4] = {9, 9, 9, 9};
    ByteWriter w(buf, sizeof buf);
    w.u16le(0x0102);
    w.u32le(0xAABBCCDD); // does not fit: nothing of it is written
    w.u8(0x55);          // would fit, refused all the same
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(w.pos(), 2u);
    EXPECT_EQ(buf[2], 9);
    EXPECT_EQ(buf[3], 9);

    ByteReader refused(kBytes.data(), kBytes.size());
    refused.u8();
    refused.fail(); // a field the parser will not accept
    EXPECT_EQ(refused.u8(), 0u);
}

TEST(ByteCursor, SkipSeekSpanAndCopyStayInsideTheBuffer) {
    struct Case {
        const char* what;
        bool (*step)(ByteReader&);
        bool ok;
        size_t pos_after;
    };
    const Case cases[] = {
        {"skip to the end", [](ByteReader& r) { return r.skip(9); }, true, 9},
        {"skip past the end", [](ByteReader& r) { return r.skip(10); }, false, 0},
        {"skip that would wrap", [](ByteReader& r) { return r.skip(SIZE_MAX); }, false, 0},
        {"seek to the end", [](ByteReader& r) { return r.seek(9); }, true, 9},
        {"seek past the end", [](ByteReader& r) { return r.seek(10); }, false, 0},
        {"span of all", [](ByteReader& r) { return r.span(9).size() == 9; }, true, 9},
        {"span of one too many", [](ByteReader& r) { return !r.span(10).empty(); }, false, 0},
        {"width 0", [](ByteReader& r) { return r.uint(0, ByteOrder::big) == 0 && r.ok(); }, false,
         0},
        {"width 9", [](ByteReader& r) { return r.uint(9, ByteOrder::big) == 0 && r.ok(); }, false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader r(kBytes.data(), kBytes.size());
        EXPECT_EQ(c.step(r), c.ok);
        EXPECT_EQ(r.ok(), c.ok);
        EXPECT_EQ(r.pos(), c.pos_after);
    }

    ByteReader r(kBytes.data(), kBytes.size());
    ASSERT_TRUE(r.seek(7));
    EXPECT_EQ(r.remaining(), 2u);
    std::span<const U8> s = r.span(2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s.data(), kBytes.data() + 7); // the bytes where they lie
    ASSERT_TRUE(r.seek(1));
    U8 got[4] = {};
    EXPECT_TRUE(r.copy(got, 4));
    EXPECT_EQ(got[0], 0x02);
    EXPECT_EQ(got[3], 0x05);
    U8 cleared[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(r.copy(cleared, 8)); // four left
    for (U8 b : cleared)
        EXPECT_EQ(b, 0);

    // No buffer at all: every field fails, an empty one reads nothing.
    ByteReader none(nullptr, 100);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.u8(), 0u);
    EXPECT_FALSE(none.ok());
    ByteReader empty;
    EXPECT_TRUE(empty.skip(0));
    EXPECT_TRUE(empty.ok());
}

TEST(ByteCursor, AppendingWriterGrowsPatchesAndPads) {
    std::vector<U8> out = {0xAA};
    ByteWriter w(out); // starts after what is there
    w.u24be(0);        // a length patched in below
    w.write("ab", 2);
    w.fill(0x20, 2);
    ASSERT_TRUE(w.seek(1));
    w.u24be(static_cast<U32>(out.size()));
    ASSERT_TRUE(w.seek(out.size()));
    EXPECT_TRUE(w.skip(2)); // zeros
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(out, (std::vector<U8>{0xAA, 0, 0, 8, 'a', 'b', 0x20, 0x20, 0, 0}));
    EXPECT_FALSE(w.seek(out.size() + 1));
    EXPECT_FALSE(w.ok());
    w.u8(1);
    EXPECT_EQ(out.size(), 10u);

    // A fixed writer skips over bytes without touching them.
    U8 buf[3] = {7, 7, 7};
    ByteWriter f(buf, sizeof buf);
    EXPECT_TRUE(f.skip(1));
    f.u16be(0x0102);
    EXPECT_TRUE(f.ok());
    EXPECT_EQ(buf[0], 7);
    EXPECT_EQ(buf[2], 2);
    EXPECT_FALSE(f.skip(1));
}

} // namespace
