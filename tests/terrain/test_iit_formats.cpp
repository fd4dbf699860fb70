// The codecs and file formats under the photo toolkit: TPG headers, index
// and tiles (including files that lie), the metadata section against an
// independent Python reader and writer, the JPEG wrappers' size checks and
// encoder, and the JPEG 2000 call-backs.
#include "iit_test_support.h"

#include "support/command.h"
#include "support/files.h"
#include "support/paths.h"
#include "terrain/iit/iit_internal.h"
#include "terrain/iit/jpeg_interface.h"
#include "terrain/iit/lw_interface.h"
#include "terrain/iit/tpg_metadata.h"
#include "terrain/iit/tpglib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace iittest;

namespace {

void put32(std::vector<unsigned char>& b, size_t at, U32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

U32 get32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<U32>(b[at + 3]) << 24;
}

std::string python(const std::string& args) {
    return std::string(KORVID_PYTHON) + " " + KORVID_TPGWRITE + " " + args;
}

// photo.tpg with one change, written as NAME in dir.
std::string mutated(const support::TempDir& dir, const std::string& name,
                    const std::function<void(std::vector<unsigned char>&)>& change) {
    std::vector<unsigned char> b = read_file(photos() + "/photo.tpg");
    change(b);
    write_file(dir / name, b);
    return dir / name;
}

// The index entry of tile n starts here in photo.tpg.
size_t entry(const std::vector<unsigned char>& b, int n) {
    return get32(b, 36) + 24 * static_cast<size_t>(n);
}

} // namespace

TEST(TpgFormat, HeadersThatLieAreRefusedWithTheirCode) {
    ASSERT_FALSE(photos().empty());
    support::TempDir dir("korvid-tpg");
    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> change;
        int want;
    };
    const Case cases[] = {
        {"as written", [](auto&) {}, 0},
        {"later tag", [](auto& b) { std::memcpy(b.data(), "TPG200a0", 8); }, 0},
        {"older tag", [](auto& b) { std::memcpy(b.data(), "TPG099zz", 8); }, -9},
        {"other format", [](auto& b) { std::memcpy(b.data(), "XPG100a0", 8); }, -9},
        {"tile size 0", [](auto& b) { put32(b, 8, 0); }, -9},
        {"tile larger than any block", [](auto& b) { put32(b, 8, 4096); }, -9},
        {"grid larger than any block",
         [](auto& b) {
             put32(b, 28, 0x10000);
             put32(b, 32, 0x10000);
         },
         -9},
        {"grid product wraps",
         [](auto& b) {
             put32(b, 28, 0x80000000u);
             put32(b, 32, 2);
         },
         -9},
        {"built-in tables of 12 bytes", [](auto& b) { put32(b, 44, 12); }, -9},
        {"tables past the end",
         [](auto& b) {
             put32(b, 40, 0x7FFFFF00);
             put32(b, 44, 10);
         },
         -26},
        {"index past the end", [](auto& b) { put32(b, 36, 0x7FFFFF00); }, -26},
        {"header cut short", [](auto& b) { b.resize(40); }, -26},
    };
    for (const Case& c : cases) {
        const std::string path = mutated(dir, "t.tpg", c.change);
        int error = 1;
        EXPECT_EQ(TpgOpen(path.c_str(), &error), c.want == 0) << c.name;
        EXPECT_EQ(error, c.want) << c.name;
        if (c.want != 0) { // a failed start holds nothing
            EXPECT_EQ(gTpgDecomp.index, nullptr) << c.name;
            EXPECT_EQ(gTpgDecomp.file, nullptr) << c.name;
        }
        TpgClose();
    }
}

TEST(TpgFormat, TilesAndRegionsThatLieAreRefused) {
    ASSERT_FALSE(photos().empty());
    support::TempDir dir("korvid-tpg");
    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> change;
        int col, row;
        int want;
    };
    const Case cases[] = {
        {"tile as written", [](auto&) {}, 0, 0, 0},
        {"tile wider than the tile size", [](auto& b) { put32(b, entry(b, 0) + 8, 257); }, 0, 0,
         -26},
        {"tile width 0", [](auto& b) { put32(b, entry(b, 0) + 8, 0); }, 0, 0, -26},
        {"tables and data above the work buffer",
         [](auto& b) { put32(b, entry(b, 0) + 20, 256 * 256 * 3 - 5); }, 0, 0, -26},
        {"data past the end", [](auto& b) { put32(b, entry(b, 0) + 16, 0x7FFFFF00); }, 0, 0, -26},
        {"entry lies about the size", [](auto& b) { put32(b, entry(b, 0) + 8, 128); }, 0, 0, -20},
        {"column outside the grid", [](auto&) {}, 4, 0, -8},
        {"row outside the grid", [](auto&) {}, 0, 3, -8},
    };
    std::vector<unsigned char> pixels(256 * 256 * 3);
    for (const Case& c : cases) {
        const std::string path = mutated(dir, "t.tpg", c.change);
        ASSERT_TRUE(TpgOpen(path.c_str())) << c.name;
        int has = -1;
        EXPECT_EQ(Tpg_DecodeTile(&gTpgDecomp, c.col, c.row, pixels.data(), pixels.size(), 1, &has),
                  c.want)
            << c.name;
        TpgClose();
    }
    // A header whose photo size is larger than its grid: the region walk
    // stops at the grid.
    const std::string path = mutated(dir, "t.tpg", [](auto& b) { put32(b, 28, 2); });
    ASSERT_TRUE(TpgOpen(path.c_str()));
    Image out(1000, 256, 3);
    const ItlRect region = {0, 0, 1000, 256};
    int has = 0;
    EXPECT_EQ(Tpg_DecodeRegion(&gTpgDecomp, &region, &out.im, 1, &has), -8);
    const ItlRect halfRegion = {0, 0, 1000, 256};
    Image half(400, 128, 3);
    EXPECT_EQ(Tpg_DecodeRegion(&gTpgDecomp, &halfRegion, &half.im, 2, &has), -8)
        << "region not twice the destination";
    TpgClose();
}

TEST(TpgFormat, BuiltInTablesAndTilesWithoutData) {
    ASSERT_FALSE(photos().empty());
    ASSERT_TRUE(TpgOpen((photos() + "/explicit.tpg").c_str()));
    EXPECT_GT(gTpgDecomp.tablesSize, 10);
    EXPECT_EQ(Tpg_TileContainsData(&gTpgDecomp, 1, 1), 0);
    EXPECT_EQ(Tpg_TileContainsData(&gTpgDecomp, 0, 1), 1);
    EXPECT_EQ(Tpg_TileContainsData(&gTpgDecomp, 9, 9), 0);
    // A region made only of the tile without data: result 0, no data.
    Image out(256, 256, 3, 0x55);
    const ItlRect region = {256, 256, 256, 256};
    int has = 1;
    EXPECT_EQ(Tpg_DecodeRegion(&gTpgDecomp, &region, &out.im, 1, &has), 0);
    EXPECT_EQ(has, 0);
    for (unsigned char b : out.pixels)
        ASSERT_EQ(b, 0x55);
    TpgClose();

    ASSERT_TRUE(TpgOpen((photos() + "/photo.tpg").c_str()));
    ASSERT_EQ(gTpgDecomp.tablesSize, 10);
    EXPECT_EQ(std::memcmp(gTpgDecomp.tables, kTpgBuiltinTables, 10), 0);
    // One whole interior tile at 1/2 needs a destination of T/2 x T/2.
    Image half(128, 128, 3);
    const ItlRect tile = {256, 256, 256, 256};
    EXPECT_EQ(Tpg_DecodeRegion(&gTpgDecomp, &tile, &half.im, 2, &has), 0);
    EXPECT_EQ(has, 1);
    TpgClose();
}

TEST(TpgFormat, AGreyscaleTileFailsToDecode) {
    ASSERT_FALSE(photos().empty());
    support::TempDir dir("korvid-tpg");
    ASSERT_EQ(support::run_command(python("write " + photos() + "/photo.png " + (dir / "g.tpg") +
                                          " --greyscale-tile 0,0")),
              0);
    ASSERT_TRUE(TpgOpen((dir / "g.tpg").c_str()));
    std::vector<unsigned char> pixels(256 * 256 * 3);
    int has = 0;
    EXPECT_EQ(Tpg_DecodeTile(&gTpgDecomp, 0, 0, pixels.data(), pixels.size(), 1, &has), -20);
    EXPECT_EQ(Tpg_DecodeTile(&gTpgDecomp, 1, 0, pixels.data(), pixels.size(), 1, &has), 0);
    TpgClose();
}

TEST(TpgMetadata, SectionRoundTripsThroughThePythonReaderAndWriter) {
    ASSERT_FALSE(photos().empty());
    support::TempDir dir("korvid-meta");
    // Ours written, theirs read.
    write_file(dir / "a.tpg", read_file(photos() + "/photo.tpg"));
    TpgMetadataSection s;
    TpgMetadata_InitMetadataSection(&s);
    const U32 small = 0x04030201;
    const unsigned char big[6] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    ASSERT_EQ(TpgMetadata_AddValue(&s, 7, 4, 1, &small), 0);
    ASSERT_EQ(TpgMetadata_AddValue(&s, 9, 2, 3, big), 0);
    ASSERT_EQ(TpgMetadata_AddValue(&s, 11, 1, 0, nullptr), 0);
    for (int pass = 0; pass < 2; ++pass) { // append, then overwrite in place
        FILE* f = std::fopen((dir / "a.tpg").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(TpgMetadata_Write(f, &s), 0);
        std::fclose(f);
        const Output out = run(python("meta " + (dir / "a.tpg")));
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.text, "7 4 1 01020304\n9 2 3 aabbccddeeff\n11 1 0 \n") << "pass " << pass;
    }
    TpgMetadata_ReleaseMetadataSection(&s);

    // Theirs written, ours read.
    write_file(dir / "b.tpg", read_file(photos() + "/photo.tpg"));
    ASSERT_EQ(support::run_command(python("add-meta " + (dir / "b.tpg") +
                                          " 5:4:0a0b0c0d 5:1:ff 6:8:0102030405060708")),
              0);
    FILE* f = std::fopen((dir / "b.tpg").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(TpgMetadata_Read(f, &s), 0);
    std::fclose(f);
    EXPECT_EQ(TpgMetadata_GetKeyCount(&s), 3u);
    U32 v = 0;
    EXPECT_EQ(TpgMetadata_GetValue(&s, 5, 0, 1, &v), 0); // the first key of the id
    EXPECT_EQ(v, 0x0D0C0B0Au);
    unsigned char eight[8] = {};
    EXPECT_EQ(TpgMetadata_GetValue(&s, 6, 1, 0, eight), 0);
    EXPECT_EQ(TpgMetadata_GetValue(&s, 6, 0, 1, eight), 0);
    EXPECT_EQ(eight[7], 8);
    // Elements past the key's count are refused, not read past its buffer.
    EXPECT_EQ(TpgMetadata_GetValue(&s, 6, 0, 2, eight), -14);
    EXPECT_EQ(TpgMetadata_GetValue(&s, 6, 1, 1, eight), -14);
    EXPECT_EQ(TpgMetadata_GetValue(&s, 99, 0, 1, eight), -14);
    // Removing the first of three keeps the others in order.
    EXPECT_EQ(TpgMetadata_RemoveValue(&s, 5), 0);
    int size = 0, count = 0;
    EXPECT_EQ(TpgMetadata_GetKeyInfo(&s, 5, &size, &count), 0);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(s.keys[1]->id, 6u);
    TpgMetadata_ReleaseMetadataSection(&s);
}

TEST(TpgMetadata, SectionsThatLieAreRefusedAndLeaveNothing) {
    ASSERT_FALSE(photos().empty());
    support::TempDir dir("korvid-meta");
    const std::vector<unsigned char> photo = read_file(photos() + "/photo.tpg");
    // A section at the end of the file: "0100", count, one entry.
    auto with_section = [&](U32 count, U32 elementSize, U32 elements, const char* version) {
        std::vector<unsigned char> b = photo;
        const size_t at = b.size();
        put32(b, 48, static_cast<U32>(at));
        b.resize(at + 8 + 16 + 4);
        std::memcpy(&b[at], version, 4);
        put32(b, at + 4, count);
        put32(b, at + 8, 1);
        put32(b, at + 12, elementSize);
        put32(b, at + 16, 24);
        put32(b, at + 20, elements);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        int want;
    };
    std::vector<unsigned char> beyond = photo;
    put32(beyond, 48, static_cast<U32>(photo.size() + 10));
    const Case cases[] = {
        {"no section", photo, 0},
        {"one small key", with_section(1, 4, 1, "0100"), 0},
        {"old version", with_section(1, 4, 1, "0099"), -9},
        {"section past the end", beyond, -11},
        {"more keys than the list holds", with_section(257, 4, 1, "0100"), -14},
        {"value larger than any block", with_section(1, 0x10000, 0x10000, "0100"), -1},
        {"value past the end", with_section(1, 64, 1, "0100"), -1},
    };
    for (const Case& c : cases) {
        write_file(dir / "m.tpg", c.bytes);
        FILE* f = std::fopen((dir / "m.tpg").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        TpgMetadataSection s;
        EXPECT_EQ(TpgMetadata_Read(f, &s), c.want) << c.name;
        if (c.want != 0) {
            EXPECT_EQ(TpgMetadata_GetKeyCount(&s), 0u) << c.name;
        }
        TpgMetadata_ReleaseMetadataSection(&s);
        std::fclose(f);
    }
    // The list holds 256 keys.
    TpgMetadataSection s;
    TpgMetadata_InitMetadataSection(&s);
    for (U32 i = 0; i < 256; ++i)
        ASSERT_EQ(TpgMetadata_AddValue(&s, i, 4, 1, &i), 0);
    EXPECT_EQ(TpgMetadata_AddValue(&s, 256, 4, 1, nullptr), -14);
    TpgMetadata_ReleaseMetadataSection(&s);
}

TEST(TpgMetadata, HeaderQuery) {
    ASSERT_FALSE(photos().empty());
    int w = 0, h = 0, t = 0;
    EXPECT_EQ(Tpg_GetImageInfo((photos() + "/photo.tpg").c_str(), &w, &h, &t), 0);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 700);
    EXPECT_EQ(t, 256);
    EXPECT_EQ(Tpg_GetImageInfo((photos() + "/none.tpg").c_str(), &w, &h, &t), -2);
    support::TempDir dir("korvid-meta");
    write_file(dir / "short.tpg", std::vector<unsigned char>(51, 0));
    EXPECT_EQ(Tpg_GetImageInfo((dir / "short.tpg").c_str(), &w, &h, &t), -26);
}

TEST(JpegCodec, EncodeToMemoryDecodesElsewhereAndNeverOverruns) {
    const unsigned char rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::vector<unsigned char> out(4096);
    JpegImageInfo info = {2, 2, 3, 75, const_cast<unsigned char*>(rgb), 12, out.data(), 4096, 0};
    ASSERT_EQ(TJpegCompress(&info), 1);
    ASSERT_GT(info.encodedSize, 0);
    support::TempDir dir("korvid-jpeg");
    out.resize(static_cast<size_t>(info.encodedSize));
    write_file(dir / "two.jpg", out);
    const Output pil =
        run(std::string(KORVID_PYTHON) + " -c \"from PIL import Image; i = Image.open('" +
            (dir / "two.jpg") + "'); print(i.size, i.mode)\"");
    ASSERT_TRUE(pil.ok);
    EXPECT_EQ(pil.text, "(2, 2) RGB\n");
    // Our own decoders read it back as 2 x 2 x 3.
    std::vector<unsigned char> back(12);
    JpegImageInfo d = {2, 2, 3, 0, out.data(), info.encodedSize, back.data(), 12, 0};
    EXPECT_EQ(TJpegDecompress(&d), 1);
    EXPECT_EQ(JpegMemDecompress(&d), 1);
    // Every buffer too small for the stream fails; ASan sees any overrun.
    const int need = info.encodedSize;
    for (int size : {1, 20, need / 2, need - 1}) {
        std::vector<unsigned char> small(static_cast<size_t>(size));
        JpegImageInfo s = {2, 2, 3, 75, const_cast<unsigned char*>(rgb), 12, small.data(), size, 0};
        EXPECT_EQ(TJpegCompress(&s), 0) << size;
        EXPECT_EQ(s.encodedSize, 0);
    }
    JpegImageInfo empty = {2, 0, 3, 75, const_cast<unsigned char*>(rgb), 12, out.data(), 4096, 0};
    EXPECT_EQ(TJpegCompress(&empty), 0);
    JpegImageInfo fourComps = {2,  2,           4,  75, const_cast<unsigned char*>(rgb),
                               12, back.data(), 12, 0};
    EXPECT_EQ(TJpegCompress(&fourComps), 0);
}

TEST(JpegCodec, DecodesCheckTheRecordAndTheRoom) {
    ASSERT_FALSE(photos().empty());
    const std::string jpg = photos() + "/photo.jpg";
    std::vector<unsigned char> big(1000 * 700 * 3);
    struct Case {
        const char* name;
        int w, h, comps, num, denom;
        size_t room;
        int want;
    };
    const Case cases[] = {
        {"full size", 1000, 700, 3, 1, 1, big.size(), 1},
        {"one pixel narrower", 999, 700, 3, 1, 1, big.size(), 0},
        {"one component", 1000, 700, 1, 1, 1, big.size(), 0},
        {"half size into a quarter", 1000, 700, 3, 1, 2, big.size() / 4, 1},
        {"full size into a quarter", 1000, 700, 3, 1, 1, big.size() / 4, 0},
        {"eighth into one byte too few", 1000, 700, 3, 1, 8, 125 * 88 * 3 - 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> room(c.room);
        JpegImageInfo info = {
            c.w, c.h, c.comps, 0, nullptr, 0, room.data(), static_cast<int>(room.size()), 0};
        EXPECT_EQ(JpegFileDecompressScale(jpg.c_str(), &info, c.num, c.denom), c.want) << c.name;
        EXPECT_EQ(gJpgFileStream, nullptr) << c.name;
    }
}

TEST(JpegCodec, CorruptStreamsFailWithoutEndingTheProgram) {
    ASSERT_FALSE(photos().empty());
    const std::vector<unsigned char> photo = read_file(photos() + "/photo.jpg");
    // Without its quantisation tables the frame cannot be decoded: a fatal
    // libjpeg error.
    std::vector<unsigned char> noTables;
    size_t i = 2;
    noTables.assign(photo.begin(), photo.begin() + 2);
    while (i + 4 <= photo.size() && photo[i] == 0xFF && photo[i + 1] != 0xDA) {
        const size_t len = 2 + (photo[i + 2] << 8 | photo[i + 3]);
        if (photo[i + 1] != 0xDB)
            noTables.insert(noTables.end(), photo.begin() + i, photo.begin() + i + len);
        i += len;
    }
    noTables.insert(noTables.end(), photo.begin() + i, photo.end());
    std::vector<unsigned char> cut(photo.begin(), photo.begin() + photo.size() / 2);
    std::vector<unsigned char> room(1000 * 700 * 3);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        int want;
    };
    const Case cases[] = {
        {"whole", photo, 1},
        {"cut short: ends at the supplied end marker", cut, 1},
        {"no quantisation tables", noTables, 0},
        {"not a JPEG", std::vector<unsigned char>(100, 0x42), 0},
    };
    for (const Case& c : cases) {
        JpegImageInfo info = {1000,
                              700,
                              3,
                              0,
                              const_cast<unsigned char*>(c.bytes.data()),
                              static_cast<int>(c.bytes.size()),
                              room.data(),
                              static_cast<int>(room.size()),
                              0};
        EXPECT_EQ(JpegMemDecompress(&info), c.want) << c.name;
        EXPECT_EQ(TJpegDecompressScale(&info, 1, 2), c.want) << c.name;
    }
}

TEST(Jp2Codec, MemoryReadAndCompatibility) {
    unsigned char data[200];
    for (int i = 0; i < 200; ++i)
        data[i] = static_cast<unsigned char>(i + 1);
    LwMemInput in = {200, data};
    unsigned char out[100];
    std::memset(out, 0x77, sizeof out);
    EXPECT_EQ(Lw_Decomp_MemRead(out, 190, 100, reinterpret_cast<JP2_Property_Value>(&in)), 10u);
    EXPECT_EQ(out[0], 191);
    EXPECT_EQ(out[9], 200);
    for (int i = 10; i < 100; ++i)
        ASSERT_EQ(out[i], 0);
    EXPECT_EQ(Lw_Decomp_MemRead(out, 200, 10, reinterpret_cast<JP2_Property_Value>(&in)), 0u);
    EXPECT_EQ(Lw_Decomp_MemRead(out, 0, 100, reinterpret_cast<JP2_Property_Value>(&in)), 100u);

    struct Case {
        int bits, flag, space, want;
    };
    const Case cases[] = {{8, 0, JP2_COLOUR_SRGB, 1},  {8, 0, JP2_COLOUR_GREY, 1},
                          {16, 0, JP2_COLOUR_SRGB, 0}, {8, 0, JP2_COLOUR_CMYK, 0},
                          {8, 1, JP2_COLOUR_SRGB, 0},  {8, 0, JP2_COLOUR_SYCC, 0}};
    for (const Case& c : cases) {
        LwImageInfo info = {};
        info.bitDepth = c.bits;
        info.componentFlag = c.flag;
        info.colourSpace = c.space;
        EXPECT_EQ(LwCompatible(&info), c.want) << c.bits << " " << c.flag << " " << c.space;
    }
    // Samples are interleaved; those outside the image are dropped.
    unsigned char pixels[2 * 2 * 3] = {};
    LwOutput o = {2, 2, 3, pixels};
    const U8 samples[4] = {1, 2, 3, 4};
    const auto param = reinterpret_cast<JP2_Property_Value>(&o);
    EXPECT_EQ(Lw_Decomp_Write(samples, 1, 1, 0, 4, param), 0);
    EXPECT_EQ(Lw_Decomp_Write(samples, 3, 0, 0, 2, param), 0);
    EXPECT_EQ(Lw_Decomp_Write(samples, 0, 2, 0, 2, param), 0);
    const unsigned char want[12] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0};
    EXPECT_EQ(std::memcmp(pixels, want, 12), 0);
    EXPECT_EQ(Lw_Decomp_Write(samples, 0, 0, 0, 1, 0), -3);
}
