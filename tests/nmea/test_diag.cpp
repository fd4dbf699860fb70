// The GPS diagnostic view's sky plot: the satellite list from the packed
// items and the label passes, as tables of skies.
#include "nmea_test.h"

#include "nav/u_nav_geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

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

} // namespace
