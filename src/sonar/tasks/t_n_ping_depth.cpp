// Ping depth, range and transmit parameters: before every local ping the
// ping task decides how deep to look (the depth to ping) and how long to
// listen, and from these the bandwidth, power and cycles of each beam.
#include "core/runtime/u_convert.h"
#include "platform/services/h_platform.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/s_txcycles.h"
#include "sonar/tasks/t_n_ping_internal.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr F32 kFloorDepth = 10.0f;
constexpr F32 kMinimumDepth = 2.1336f; // 7 ft
constexpr F32 kSwitchDepth = 60.0f;
constexpr F32 kSearchStep = 5.0f;
constexpr F32 kPingDepthFactor = 1.25f;

// Consecutive pings listen to slightly different ranges.
constexpr F32 fNewPingDepth[16] = {1.294f, 1.345f, 1.385f, 1.228f, 1.263f, 1.338f, 1.322f, 1.279f,
                                   1.326f, 1.307f, 1.221f, 1.245f, 1.398f, 1.251f, 1.273f, 1.306f};

U32 u32InvalidDepthCnt = 0;
U16 s_u16DepthSearchThrottle = 0;
int iNewPingIndex = 0;

// Below one display step of the unit; a unit that is not a depth unit is
// never automatic (and is not converted).
bool is_automatic(F32 fMetres, U32 units) {
    if (units != U_FEET && units != U_METRES && units != U_FATHOMS) return false;
    const double v = dConvertFromInternal(fMetres, D_DEPTH, static_cast<UNIT_TYPE>(units));
    return v < (units == U_FEET ? 2.0 : 1.0);
}

} // namespace

void ping_depth_reset(void) {
    u32InvalidDepthCnt = 0;
    s_u16DepthSearchThrottle = 0;
    iNewPingIndex = 0;
}

F32 fLocalFindDepthToPing(F32* pfDepthToListen) {
    bool valid = false;
    const F32 idep = db_stored_f32(FCID("IDEP"), 0.0f, &valid);
    F32 current = 0.0f;
    if (!valid) {
        if (++u32InvalidDepthCnt > 3) U_PING_vSetDepthKnownCnt(0);
    } else {
        current = idep;
        u32InvalidDepthCnt = 0;
        U_PING_vIncrementDepthKnownCnt(1);
    }
    U_PING_vSetCurrentDepth(current);
    if (U_PING_u32GetDepthKnownCnt() > 4) U_PING_vSetDeepWaterMode(FALSE);
    if (U_PING_u32GetDepthKnownCnt() < 5 && U_PING_bGetDeepWaterMode()) {
        const F32 range = S_TRANSDUCER_fMaximumDepthRangeMetres();
        if (pfDepthToListen) *pfDepthToListen = range;
        return std::max(range, kMinimumDepth);
    }
    F32 depth = std::max(current, kFloorDepth);
    bool csldValid = false;
    BOOLEAN csldRead = FALSE;
    F32 csld = 0.0f;
    csldRead = H_DATABASE_bFetchFloat(FCID("CSLD"), &csld, nullptr, nullptr);
    csldValid = csldRead;
    if (csldValid && depth < csld) depth = csld;
    if (std::fabs(current) >= 0.05f) {
        s_u16DepthSearchThrottle = 0;
    } else {
        const F32 start = std::max(csldValid ? csld : kFloorDepth, kSwitchDepth);
        const F32 search = start + kSearchStep * s_u16DepthSearchThrottle;
        ++s_u16DepthSearchThrottle;
        depth = std::max(depth, search);
    }
    const F32 factor = fNewPingDepth[iNewPingIndex];
    const BEAM beam = U_PING_beamGetBeamSelected();
    F32 listen;
    if (depth < kSwitchDepth &&
        (beam == 0 || beam == 4 || U_PING_layeridGetCurrentView() == PING_DUAL_BEAM_VIEW))
        listen = depth * (factor + 1.55f);
    else if (depth < kSwitchDepth)
        listen = depth * (factor + 1.0f);
    else
        listen = depth * factor;
    iNewPingIndex = (iNewPingIndex + 1) & 15;

    const F32 limit = is_automatic(g_ping.db_MaximumDepthToPing, g_ping.unitsDepth)
                          ? S_TRANSDUCER_fMaximumDepthRangeMetres()
                          : g_ping.db_MaximumDepthToPing;
    listen = std::max(std::min(listen, limit), kMinimumDepth);
    if (pfDepthToListen) *pfDepthToListen = listen;
    return std::max(std::min(depth * kPingDepthFactor, limit), kMinimumDepth);
}

F32 fNetworkFindDepthToPing(F32* pfDepthToListen) {
    (void)S_TRANSDUCER_fMaximumDepthRangeMetres();
    if (std::fabs(g_ping.fNetworkActualDepthToListen) < 0.05f) {
        if (pfDepthToListen) *pfDepthToListen = kFloorDepth;
        return kFloorDepth;
    }
    if (pfDepthToListen) *pfDepthToListen = g_ping.fNetworkActualDepthToListen;
    return g_ping.fNetworkActualDepthToPing;
}

BOOLEAN T_N_PING_bAutoDepthRange(F32 fLowerDepthSetting, UNIT_TYPE DepthUnits) {
    return is_automatic(fLowerDepthSetting, DepthUnits) ? TRUE : FALSE;
}

U8 u8FetchBandwidth(BEAM Beam) {
    switch (Beam) {
    case 0: {
        const U32 w = db_stored_u32(FCID("SSW1"), 0);
        if (w) return static_cast<U8>(w);
        if (db_stored_u32(FCID("CSFL"), 83) > 60) return 1;
        if (!g_ping.bAutoDepthRange && db_stored_f32(FCID("CSLD"), 0.0f) > 350.0f) return 2;
        return 3;
    }
    case 1: {
        const U32 w = db_stored_u32(FCID("SSW2"), 0);
        if (w) return static_cast<U8>(w);
        return g_ping.bSelectTvgView ? 3 : 1;
    }
    case 2:
    case 3: {
        const U32 w = db_stored_u32(FCID("SSW3"), 0);
        if (w) return static_cast<U8>(w);
        const U32 t = g_ping.db_TransducerSelect;
        return S_TRANSDUCER_bIsFlankviewType(t) ? 2 : 3;
    }
    default:
        return 3;
    }
}

TXPOWER ping_down_power(F32 fDepthToPing) {
    if (g_ping.bBurnInMode) return TXPOWER_MED;
    if (g_ping.db_u32TransmitPower) return static_cast<TXPOWER>(g_ping.db_u32TransmitPower);
    return H_XMITPOWER_eSelectTransmitPower(fDepthToPing);
}

U8 ping_cycles(BEAM Beam, F32 fDepthToPing) {
    if (g_ping.db_u32TransmitCycles) return static_cast<U8>(g_ping.db_u32TransmitCycles);
    return S_TXCYCLES_u8CalculateTxCycles(Beam, fDepthToPing, 0.0f, g_ping.db_TransducerSelect);
}
