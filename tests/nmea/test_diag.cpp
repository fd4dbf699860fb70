// The GPS diagnostic view's sky plot: the satellite list from the packed
// items and the label passes, as tables of skies.
#include "nmea_test.h"

#include "support/golden.h"
#include "support/paths.h"

#include "graphics/graphics.h"
#include "nav/maths/u_nav_geometry.h"
#include "lang/system.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace test_diag {

U32 packed(int number, int elevation, int azimuth, int ratio, bool in_use) {
    return static_cast<U32>(number) | static_cast<U32>(elevation) << 8 |
           static_cast<U32>(azimuth) << 15 | static_cast<U32>(ratio) << 24 |
           (in_use ? 0x80000000u : 0u);
}

std::vector<DIAG_SATELLITE> sky(const std::vector<int>& azimuths) {
    std::vector<U32> slots;
    std::vector<BOOLEAN> valid;
    int number = 1;
    for (int a : azimuths) {
        slots.push_back(packed(number++, 30, a, 40, true));
        valid.push_back(TRUE);
    }
    std::vector<DIAG_SATELLITE> list(slots.size());
    list.resize(static_cast<size_t>(nmea_diag_satellites(
        slots.data(), valid.data(), static_cast<int>(slots.size()), list.data())));
    nmea_diag_label_angles(list.data(), static_cast<int>(list.size()));
    return list;
}

TEST(DiagView, SpacingTables) {
    EXPECT_EQ(s_nUpperLimit[0], 33);
    EXPECT_EQ(s_nUpperLimit[90], 102);
    EXPECT_EQ(s_nLowerLimit[0], 327);
    EXPECT_EQ(s_nLowerLimit[90], 78);
    // Near the top and bottom 31 to 33 degrees, at the sides 11 or 12.
    for (int a : {0, 1, 179, 180, 181, 359}) {
        const int gap = U_NAV_nHeadingDiff(s_nUpperLimit[a], a);
        EXPECT_GE(gap, 31) << a;
        EXPECT_LE(gap, 33) << a;
    }
    for (int a : {88, 90, 92, 268, 270, 272}) {
        const int gap = U_NAV_nHeadingDiff(s_nUpperLimit[a], a);
        EXPECT_GE(gap, 11) << a;
        EXPECT_LE(gap, 12) << a;
    }
}

TEST(DiagView, SatelliteListFromTheSlots) {
    const U32 slots[] = {packed(5, 10, 200, 30, false), 0, packed(7, 20, 100, 40, true),
                         packed(9, 30, 300, 50, true), packed(5, 45, 210, 47, true)};
    const BOOLEAN valid[] = {TRUE, TRUE, TRUE, FALSE, TRUE};
    DIAG_SATELLITE list[5];
    const int n = nmea_diag_satellites(slots, valid, 5, list);
    // The empty and the invalid slot are left out; satellite 5 appears once,
    // with the later slot's values, in its first place (sorted by azimuth).
    ASSERT_EQ(n, 2);
    EXPECT_EQ(list[0].u8Number, 7);
    EXPECT_EQ(list[0].u16Azimuth, 100);
    EXPECT_EQ(list[1].u8Number, 5);
    EXPECT_EQ(list[1].u8Elevation, 45);
    EXPECT_EQ(list[1].u16Azimuth, 210);
    EXPECT_EQ(list[1].u8Ratio, 47);
    EXPECT_EQ(list[1].u8InUse, 1);
}

TEST(DiagView, LabelPasses) {
    // Four satellites keep the even spread.
    auto four = sky({10, 100, 200, 300});
    ASSERT_EQ(four.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(four[k].u16Label, 90 * k) << k;

    struct Case {
        std::vector<int> azimuths;
        int max_offset; // how far a label may end from its satellite
    };
    const Case cases[] = {
        {{20, 80, 140, 200, 260, 320}, 0},   // far apart: each label on its satellite
        {{0, 90, 95, 180, 270, 275}, 12},    // pairs at the sides
        {{0, 5, 10, 120, 240}, 40},          // a cluster at the bottom
        {{170, 175, 185, 190, 60, 300}, 45}, // a cluster at the top
        {{10, 50, 90, 130, 170, 210, 250, 290}, 10},
    };
    for (const Case& c : cases) {
        const auto list = sky(c.azimuths);
        const int n = static_cast<int>(list.size());
        for (int k = 0; k < n; ++k) {
            const DIAG_SATELLITE& a = list[k];
            const DIAG_SATELLITE& b = list[(k + 1) % n];
            // The next label stands no closer than the table allows.
            EXPECT_GE(U_NAV_nHeadingDiff(b.u16Label, s_nUpperLimit[a.u16Label]), 0)
                << "labels " << a.u16Label << " and " << b.u16Label;
            EXPECT_LE(std::abs(U_NAV_nHeadingDiff(a.u16Label, a.u16Azimuth)), c.max_offset)
                << "satellite at " << a.u16Azimuth << " label " << a.u16Label;
        }
    }
}

TEST(DiagView, CardVolumeTexts) {
    struct Case {
        U32 total, free;
        const char* text;
    };
    for (const Case& c : {Case{2097152, 1572864, "1.50/2.0GB"}, Case{524288, 262144, "256/512MB"},
                          Case{1000, 200, "200/1000KB"}, Case{51200, 25600, "25.0/50.0MB"},
                          Case{0, 0, "0/0KB"}, Case{1048576, 0, "0.00/1.0GB"},
                          Case{102400, 1024, "1/100MB"}, Case{1025, 1025, "1.0/1.0MB"}}) {
        char text[64];
        nmea_card_volume_text(c.total, c.free, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.total << " " << c.free;
    }
}

TEST(DiagView, FixTypeRow) {
    struct Case {
        int ipfi, igsm, gpsc; // -1: missing
        LANG_TEXT* text;
    };
    auto set = [](const char* key, int v) {
        const FOURCHARID k = MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
        H_DATABASE_vDeleteEntry(k);
        if (v == -1) return;
        H_DATABASE_bUpdateEverythingU32(k, static_cast<U32>(v), P_HIGHEST, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    };
    for (const Case& c : {Case{1, 3, 1, &lang::Fix_3D}, Case{1, 2, -1, &lang::Fix_2D},
                          Case{1, 7, 1, &lang::Unknown}, Case{2, 3, 1, &lang::Enhanced},
                          Case{1, -1, -1, &lang::No_Fix}, Case{0, 3, 1, &lang::No_Fix},
                          Case{-1, 3, 1, &lang::No_Fix}, Case{1, -1, 1, &lang::Unknown}}) {
        set("IPFI", c.ipfi);
        set("IGSM", c.igsm);
        set("GPSC", c.gpsc);
        EXPECT_EQ(nmea_diag_fix_text(), c.text) << c.ipfi << " " << c.igsm << " " << c.gpsc;
    }
    for (const char* k : {"IPFI", "IGSM", "GPSC"})
        H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
}

// The keys a picture test wrote, forgotten when it ends so that later tests
// start without them.
std::vector<FOURCHARID> g_written;

void put_u32(const char* key, U32 v) {
    g_written.push_back(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]));
    H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v, P_HIGHEST,
                                    D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void put_float(const char* key, F32 v) {
    g_written.push_back(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]));
    H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v, P_HIGHEST,
                                      D_FLOAT, nullptr, DB_NO_TIMEOUT);
}

// The whole view of a fixed sky, compared with the reviewed picture
// (scripts/regenerate-goldens writes it anew).
TEST(DiagView, ReviewedPictureOfAFixedSky) {
    // Eight satellites, two of them crowded near north, one overhead, one
    // on the horizon, one not in use, one weak.
    const U32 sats[] = {packed(3, 60, 10, 45, true),   packed(7, 25, 20, 38, true),
                        packed(12, 90, 0, 50, true),   packed(15, 0, 95, 30, true),
                        packed(19, 40, 170, 47, true), packed(22, 10, 250, 2, false),
                        packed(28, 55, 300, 41, true), packed(31, 35, 330, 48, false)};
    static const char kSlots[] = "123456789ABCDEFGHIJK";
    for (int i = 0; i < 20; ++i) {
        const char key[5] = {'I', 'S', 'A', kSlots[i], 0};
        put_u32(key, i < 8 ? sats[i] : 0);
    }
    put_u32("SITF", 3);
    put_u32("SIDF", 0);          // month/day/year
    put_u32("IDTM", 1718287509); // 2024-06-13 14:05:09
    // The clock shows local time: a zone left by another test would move it.
    put_u32("SLTZ", 0);
    put_u32("SDST", 0);
    put_u32("SIPF", 6);
    put_float("ILTD", 47.6062f);
    put_float("ILND", -122.3321f);
    put_u32("CGPS", ID_EXTERNAL_GPS);
    put_u32("IPFI", 1);
    put_u32("IGSM", 3);
    put_u32("GPSC", 1);
    put_float("IHDP", 0.9f);
    put_float("IEPE", 4.5f);
    put_float("IALT", 12.0f);
    put_float("ISPD", 3.2f);
    put_float("IHDG", 10.0f);
    H_DATABASE_vDeleteEntry(FCID("IMGV"));
    put_u32("CSD0", FALSE);
    put_u32("CSD1", FALSE);

    BITMAP* bmp = G_BUFFERS_pCreateBitmap(800, 480, nullptr, nullptr);
    T_NMEA_vDrawDiagnosticView(bmp, nullptr);
    const U16* p = reinterpret_cast<const U16*>(bmp->pBuffer);
    const std::vector<U16> px(p, p + 800 * 480);
    G_BUFFERS_vFreeBitmap(bmp);
    for (FOURCHARID k : g_written)
        H_DATABASE_vDeleteEntry(k);
    g_written.clear();

    EXPECT_TRUE(support::matches_golden(KORVID_NMEA_GOLDENS, KORVID_NMEA_ACTUAL, "diag_view", px,
                                        800, 480));
}

} // namespace test_diag
