// What the autopilot link knows of the navigation the autopilot carries out:
// flags, the points of the current leg, the distances it reports and the
// active item's name. The link task writes it; the menu, navigation, view
// and remote tasks read it through the getters of u_quillon.h.
//
// Single words are atomics; the points and the name, which take more than
// one word, are copied under `mutex`, which is never held across a call
// out of this module (no send, no mail, no settings write).
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"

#include <atomic>
#include <mutex>

namespace quillon {

// IPMD values.
enum : U32 {
    QUILLON_MANUAL_MODE = 0,
    QUILLON_LORPATH_REV_MODE = 1,
    QUILLON_LORPATH_FWD_MODE = 2,
    QUILLON_STAYVOR_MODE = 3,
    QUILLON_RECORD_MODE = 4,
    QUILLON_GOTO_WAYPT_MODE = 5,
    QUILLON_GOTO_STYVR_MODE = 6,
    QUILLON_ROUTE_FWD_MODE = 7,
    QUILLON_ROUTE_REV_MODE = 8,
};

constexpr U16 kNone = 0xFFFF;
constexpr size_t kActiveNameBytes = 12;

struct NavState {
    std::atomic<bool> bNavigationActive{false};
    std::atomic<bool> bPlayBackActive{false};
    std::atomic<bool> bRouteActive{false};
    std::atomic<bool> bFTContourActive{false};
    std::atomic<bool> bFTCinitiator{false};
    std::atomic<bool> bExtendInProgress{false};
    std::atomic<bool> bRecordActive{false};
    std::atomic<bool> bAutoPilotActive{false};
    std::atomic<bool> bCruiseControlActive{false};
    std::atomic<bool> bStayvorActive{false};
    std::atomic<bool> bNavigationPaused{false};
    std::atomic<U32> u32ResumeHeading{0};
    std::atomic<U16> u16StatusParam{0};
    std::atomic<U32> u32ActiveStartTime{0};
    std::atomic<U16> u16LorpathTargetIndex{0};
    std::atomic<U32> u32DistTraveled{0};
    std::atomic<U32> u32DistRemaining{0};
    std::atomic<U32> u32Bearing{0};
    // Go-to and position hold.
    std::atomic<U16> u16TempWaypt{kNone};
    std::atomic<U16> u16LastSavedWaypt{kNone};
    std::atomic<U8> u8StayvorIconRestore{0};
    std::atomic<U8> u8StayvorStatusRestore{0};
    // Routes.
    std::atomic<bool> bRouteFromUnified{false};
    std::atomic<bool> bRouteIsTemporary{false};
    std::atomic<U16> u16ActiveRouteNdx{kNone};
    std::atomic<U32> u32TotalDist{0};

    // Under `mutex`.
    std::mutex mutex;
    POINT tNavOriginPt{};
    POINT tLorpathStartPt{};
    POINT tLorpathEndPt{};
    POINT tLorpathFirstPt{};
    POINT tLorpathLastPt{};
    POINT tLorpathCurrentPt{};
    POINT tLorpathTargetPt{};
    char acActiveNameStr[kActiveNameBytes]{};
};

NavState& nav_state();

// One point of the state, read or written whole.
POINT get_point(POINT NavState::*which);
void set_point(POINT NavState::*which, POINT value);

// A leg's origin: a point of zeros is none (the autopilot leaves it unset,
// and no leg is steered from 0 N 0 E), and the leg then starts at the boat
// (ILAT, ILON); zeros still when the boat has no position either.
POINT origin_or_boat(POINT origin);

} // namespace quillon
