// The GPS diagnostic view's sky plot: the satellite list built from the
// packed satellite items, and the placing of the number labels around the
// plot so that they stay near their satellites without overlapping.
#include "nmea/task/t_nmea.h"

#include "nmea/task/t_nmea_internal.h"

#include "nav/maths/u_nav_geometry.h"

#include <array>
#include <utility>

namespace {

// How many degrees apart two labels must stand, by the angle of the first
// (0 is the bottom of the plot): a label box is wide, so labels near the
// top and bottom need more room than those at the sides. Runs of (value,
// count), 180 values in all.
constexpr std::pair<S16, int> kSeparationRuns[] = {
    {33, 5}, {32, 1}, {31, 1}, {30, 2}, {29, 1}, {28, 1},  {27, 1},  {26, 1}, {27, 1},  {26, 1},
    {25, 1}, {24, 2}, {23, 1}, {22, 1}, {23, 1}, {22, 2},  {21, 2},  {20, 1}, {19, 2},  {18, 1},
    {19, 2}, {18, 2}, {17, 3}, {16, 1}, {17, 2}, {16, 3},  {15, 5},  {14, 6}, {13, 11}, {12, 11},
    {11, 1}, {12, 8}, {11, 2}, {12, 8}, {11, 1}, {12, 10}, {13, 10}, {14, 5}, {15, 4},  {16, 2},
    {17, 2}, {16, 1}, {17, 2}, {18, 1}, {19, 2}, {18, 1},  {19, 1},  {21, 1}, {22, 1},  {23, 1},
    {22, 1}, {24, 1}, {27, 1}, {26, 1}, {30, 1}, {33, 9},  {32, 11}, {31, 2}, {32, 10}, {33, 4},
};

constexpr int run_total() {
    int n = 0;
    for (const auto& r : kSeparationRuns)
        n += r.second;
    return n;
}
static_assert(run_total() == 180, "the separation table has 180 values");

struct Limits {
    std::array<S16, 360> upper{};
    std::array<S16, 360> lower{};
};

constexpr Limits make_limits() {
    std::array<S16, 180> s{};
    int at = 0;
    for (const auto& r : kSeparationRuns)
        for (int i = 0; i < r.second; ++i)
            s[at++] = r.first;
    Limits l;
    for (int a = 0; a < 360; ++a) {
        l.upper[a] = static_cast<S16>((a + s[a % 180]) % 360);
        l.lower[a] = static_cast<S16>(((a - s[(360 - a) % 180]) % 360 + 360) % 360);
    }
    return l;
}

constexpr Limits kLimits = make_limits();

} // namespace

const S16* const s_nUpperLimit = kLimits.upper.data();
const S16* const s_nLowerLimit = kLimits.lower.data();

int nmea_diag_satellites(const U32* pSlots, const BOOLEAN* pValid, int nSlots,
                         DIAG_SATELLITE* pList) {
    int n = 0;
    for (int slot = 0; slot < nSlots; ++slot) {
        const U32 v = pSlots[slot];
        if (!pValid[slot] || v == 0) continue;
        DIAG_SATELLITE sat{};
        sat.u8Number = static_cast<U8>(v & 0x7F);
        sat.u8Elevation = static_cast<U8>((v >> 8) & 0x7F);
        sat.u16Azimuth = static_cast<U16>((v >> 15) & 0x1FF);
        sat.u8Ratio = static_cast<U8>((v >> 24) & 0x7F);
        sat.u8InUse = static_cast<U8>(v >> 31);
        int same = -1;
        for (int i = 0; i < n; ++i)
            if (pList[i].u8Number == sat.u8Number) same = i;
        if (same >= 0) {
            // The later slot's values, in the earlier one's place.
            pList[same] = sat;
            continue;
        }
        int at = n;
        for (int i = 0; i < n; ++i)
            if (pList[i].u16Azimuth >= sat.u16Azimuth) {
                at = i;
                break;
            }
        for (int i = n; i > at; --i)
            pList[i] = pList[i - 1];
        pList[at] = sat;
        ++n;
    }
    return n;
}

namespace {

// Moves label k toward its satellite, no further than its neighbour on that
// side allows.
void pull(DIAG_SATELLITE* s, int n, int k) {
    const int next = (k + 1) % n, prev = (k + n - 1) % n;
    const S32 d = U_NAV_nHeadingDiff(s[k].u16Azimuth, s[k].u16Label);
    if (d > 0) {
        const S32 room = U_NAV_nHeadingDiff(s_nLowerLimit[s[next].u16Label], s[k].u16Label);
        s[k].u16Label = static_cast<U16>(U_NAV_nHeadingSum(s[k].u16Label, d < room ? d : room));
    } else if (d < 0) {
        const S32 room = U_NAV_nHeadingDiff(s_nUpperLimit[s[prev].u16Label], s[k].u16Label);
        s[k].u16Label = static_cast<U16>(U_NAV_nHeadingSum(s[k].u16Label, d > room ? d : room));
    }
}

// Two touching labels share the distance each lags behind or runs ahead of
// its satellite.
void balance(DIAG_SATELLITE* s, int n, int k) {
    const int j = (k + 1) % n;
    if (s[k].u16Label != s_nLowerLimit[s[j].u16Label]) return;
    const S32 d = U_NAV_nHeadingDiff(s[k].u16Azimuth, s[k].u16Label);
    const S32 e = U_NAV_nHeadingDiff(s[j].u16Label, s[j].u16Azimuth);
    if (d < 0 || e < 0) return;
    if (d > e + 1) {
        const S32 m = (d - e) / 2;
        const int jn = (j + 1) % n;
        const S32 room = U_NAV_nHeadingDiff(s_nLowerLimit[s[jn].u16Label], s[j].u16Label);
        s[j].u16Label = static_cast<U16>(U_NAV_nHeadingSum(s[j].u16Label, m < room ? m : room));
        s[k].u16Label = static_cast<U16>(s_nLowerLimit[s[j].u16Label]);
    } else if (e > d + 1) {
        const S32 m = (d - e) / 2;
        const int kp = (k + n - 1) % n;
        const S32 room = U_NAV_nHeadingDiff(s_nUpperLimit[s[kp].u16Label], s[k].u16Label);
        s[k].u16Label = static_cast<U16>(U_NAV_nHeadingSum(s[k].u16Label, m > room ? m : room));
        s[j].u16Label = static_cast<U16>(s_nUpperLimit[s[k].u16Label]);
    }
}

} // namespace

void nmea_diag_label_angles(DIAG_SATELLITE* pList, int n) {
    for (int k = 0; k < n; ++k)
        pList[k].u16Label = static_cast<U16>(360 * k / n);
    if (n <= 4) return;
    for (int k = n - 1; k >= 0; --k)
        pull(pList, n, k);
    for (int k = 0; k < n; ++k)
        pull(pList, n, k);
    for (int k = n - 1; k >= 0; --k)
        balance(pList, n, k);
    for (int k = n - 1; k >= 0; --k)
        pull(pList, n, k);
}
