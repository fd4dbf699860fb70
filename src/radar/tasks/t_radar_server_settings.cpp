// The radar server's settings: defaults, the local copies, and the reaction
// to each change (sensor commands, state machine, gain and STC per range).
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/system_state.h"
#include "radar/tasks/t_radar.h"
#include "radar/tasks/t_radar_server_internal.h"

#include <cstdio>

namespace {

constexpr U32 kSectors = 1024;
constexpr F32 kSectorsPerDegree = 2.8444445f; // 1024 / 360

U32 s_u32ParkPosition = 0;
BOOLEAN s_bSectorTransmissionStartSet = FALSE;
BOOLEAN s_bSectorTransmissionEndSet = FALSE;

void write_u32(FOURCHARID id, U32 value, U32 priority) {
    H_DATABASE_bUpdateEverythingU32(id, value, priority, D_UNKNOWN, nullptr, 0);
}

void sector_pair_arrived() {
    U_RADAR_SERVER_vOnSectorTransmissionOff(s_u32SectorTransmissionOffStart,
                                            s_u32SectorTransmissionOffEnd,
                                            kSectors - s_u32HeadingLineAdjustment);
    s_bSectorTransmissionStartSet = FALSE;
    s_bSectorTransmissionEndSet = FALSE;
    T_RADAR_SERVER_vSendSectorBlankToRadarData(s_u32SectorTransmissionOffStart,
                                               s_u32SectorTransmissionOffEnd);
}

void transmission_changed(BOOLEAN on) {
    log_me("T_RADAR_SERVER_vHandleNewData Transmisison on/off %d", on ? 1 : 0);
    const bool simulated =
        s_u32SystemState == STATE_SIMULATION || s_u32SystemState == STATE_POINT_OF_SALE;
    if (on) {
        T_RADAR_SERVER_vSetupForTransmission();
        s_bTransmissionOn = TRUE;
        if (simulated) {
            radar_server_start_playback();
            T_RADAR_SERVER_vSetRadarState(RADAR_STATE_ACTIVE);
        } else {
            U_RADAR_SERVER_vStartTransmission();
        }
    } else {
        if (simulated) {
            T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_PLAYBACK);
            T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
        } else {
            U_RADAR_SERVER_bStopTransmission();
        }
        s_bTimedTransmissionOn = FALSE;
        s_bTransmissionOn = FALSE;
        T_RADAR_vLoadStandbyMessageLayer(FALSE);
    }
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    T_RADAR_SERVER_vSendSettingsAll(FCID("CRXM"), s_bTransmissionOn);
}

void timed_transmission_changed(BOOLEAN on) {
    log_me("T_RADAR_SERVER_vHandleNewData CRXT %d", on ? 1 : 0);
    if (on) {
        T_RADAR_SERVER_vSetupForTransmission();
        if (s_u32TimedTransmissionPause != 0) {
            radar_server_start_timed_timer(s_u32TimedTransmissionOn * 1000);
            s_bTimedTransmissionOn = TRUE;
        }
        T_RADAR_vToggleStartTransmission();
    } else {
        s_bTimedTransmissionOn = FALSE;
        T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_XMIT);
    }
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    T_RADAR_SERVER_vSendSettingsAll(FCID("CRXT"), s_bTimedTransmissionOn);
}

void tune_requested(FOURCHARID id, U32 value) {
    if (value == 1) {
        const bool automatic = id == FCID("CRAT");
        if (s_eRadarState == RADAR_STATE_ACTIVE) {
            T_RADAR_vToggleStopTransmission();
            T_RADAR_SERVER_vSetRadarState(automatic ? RADAR_STATE_AUTO_TUNING_START
                                                    : RADAR_STATE_MANUAL_TUNING_START);
        } else if (!automatic) {
            T_RADAR_SERVER_vSetRadarState(RADAR_STATE_MANUAL_TUNE);
        } else if (s_eRadarState <= RADAR_STATE_READY) {
            T_RADAR_SERVER_vSetRadarState(RADAR_STATE_AUTO_TUNING_START);
            radar_server_auto_tune_start();
        }
    }
    T_RADAR_SERVER_vSendSettingsAll(id, value);
}

void tune_value(bool coarse, U32 value) {
    (coarse ? s_u32CoarseTune : s_u32FineTune) = value;
    U_RADAR_SERVER_vManualTuneStart();
    if (coarse)
        U_RADAR_SERVER_vOnCoarseTuneSet(value);
    else
        U_RADAR_SERVER_vOnFineTuneSet(value);
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_TUNING_DONE);
    U_RADAR_SERVER_vOnManualTuneEnd();
    T_RADAR_SERVER_vSendSettingsAll(coarse ? FCID("SRCT") : FCID("SRFT"), value);
}

void range_changed(F32 nm) {
    s_fRangeInNM = nm;
    DB_DATA_TYPE v;
    v.fVal = nm;
    T_RADAR_SERVER_vSendSettingsAll(FCID("CRRG"), v.u32Val);
    U32 idx = U_RADAR_SERVER_u32ConvertRangeToIdx(nm);
    if (idx > s_u32MaxOperationRange) idx = s_u32MaxOperationRange;
    s_u32RangeIdx = radar_range_idx_limited(idx);
    // Every state change that readies the sensor sets the range again: the
    // lines are said at most once a period.
    static LOG_LIMIT s_rangeLog = {"radar: range", 0, 0, 0};
    static LOG_LIMIT s_gainLog = {"radar: gain", 0, 0, 0};
    log_limited(&s_rangeLog, "CRRG RangeInNM %f   rangeIdx %u", static_cast<double>(nm),
                s_u32RangeIdx);
    U_RADAR_SERVER_vOnSetOpRange(s_u32RangeIdx);
    H_DATABASE_bUpdateValueU32(FCID("SRRI"), s_u32RangeIdx, P_NORMAL);
    T_RADAR_SERVER_vSendSettingsAll(FCID("SRRI"), s_u32RangeIdx);
    log_limited(&s_gainLog, "Setting Gain %u  stc %u", s_GainTable.Data[s_u32RangeIdx],
                s_STCTable.Data[s_u32RangeIdx]);
    H_DATABASE_bUpdateValueU32(FCID("CRGN"), s_GainTable.Data[s_u32RangeIdx], P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRSC"), s_STCTable.Data[s_u32RangeIdx], P_NORMAL);
}

void per_range_changed(bool gain, U32 value) {
    const U32 idx = radar_range_idx_limited(s_u32RangeIdx);
    if (gain) {
        s_u32Gain = value;
        U_RADAR_SERVER_vOnSetGain(value);
        s_GainTable.Data[idx] = value;
    } else {
        s_u32STC = value;
        U_RADAR_SERVER_vOnSetSTC(value);
        s_STCTable.Data[idx] = value;
    }
    T_RADAR_SERVER_vSendSettingsAll(gain ? FCID("CRGN") : FCID("CRSC"), value);
    const FOURCHARID key = radar_table_key(gain ? 'G' : 'S', idx);
    H_DATABASE_bUpdateValueU32(key, value, P_NORMAL);
    T_RADAR_SERVER_vSendSettingsAll(key, value);
}

} // namespace

namespace radar_srv {
U32 s_u32TimedTransmissionOn = 30;
U32 s_u32TimedTransmissionPause = 30;
U32 s_u32TriggerDelay = 166;
U32 s_u32MainBangSuppression = 221;
U32 s_u32Gain = 128;
U32 s_u32STC = 128;
U32 s_u32FTC = 0;
U32 s_u32IR = 0;
U32 s_u32HeadingLineAdjustment = 0;
U32 s_u32CoarseTune = 0;
U32 s_u32FineTune = 0;
U32 s_u32SectorTransmissionOffStart = 0;
U32 s_u32SectorTransmissionOffEnd = 0;
U32 s_u32RangeIdx = 0;
U32 s_u32ModelCode = 0;
U32 s_u32MaxOperationRange = 13;
RADAR_DEFAULT_TABLE s_GainTable = {};
RADAR_DEFAULT_TABLE s_STCTable = {};
F32 s_fParkDegree = 0.0f;
F32 s_fRangeInNM = 0.125f;
} // namespace radar_srv

void T_RADAR_SERVER_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
    const U32 p = bSetFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
    auto boolean = [p](const char(&key)[5], BOOLEAN v) {
        H_DATABASE_bUpdateEverythingBoolean(FCID(key), v, p, D_UNKNOWN, nullptr, 0);
    };
    auto number = [p](const char(&key)[5], U32 v) { write_u32(FCID(key), v, p); };
    auto real = [p](const char(&key)[5], F32 v) {
        H_DATABASE_bUpdateEverythingFloat(FCID(key), v, p, D_FLOAT, nullptr, 0);
    };
    boolean("CRXM", FALSE);
    boolean("CRXT", FALSE);
    number("SRTR", 30);
    number("SRTP", 30);
    number("SRTD", 166);
    number("SRMB", 221);
    number("CRGN", 128);
    number("SRHA", 0);
    number("CRAT", 0);
    number("CRMT", 0);
    number("SRCT", 0);
    number("SRFT", 0);
    number("SRSB", 0);
    number("SRSE", 0);
    real("SRPP", 0.0f);
    number("SRIR", 0);
    number("CRSC", 128);
    number("SRFC", 0);
    real("CRRG", 0.125f);
    number("SRRI", 0);
    number("SRMC", 0);
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i)
        write_u32(radar_table_key('G', i), s_GainTable.Data[i], p);
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i)
        write_u32(radar_table_key('S', i), s_STCTable.Data[i], p);
    number("IRDR", 0);
    T_RADAR_SERVER_vResetLocalItems();
}

void T_RADAR_SERVER_vResetLocalItems(void) {
    db_read_stored_u32(FCID("SRRI"), &s_u32RangeIdx);
    // A stored index outside the tables is limited before it indexes them.
    s_u32RangeIdx = radar_range_idx_limited(s_u32RangeIdx);
    db_read_stored_u32(FCID("SRMC"), &s_u32ModelCode);
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i) {
        U32 v = 0;
        BOOLEAN valid = FALSE;
        if (H_DATABASE_bFetchU32(radar_table_key('G', i), &v, &valid, nullptr))
            s_GainTable.Data[i] = v;
        if (H_DATABASE_bFetchU32(radar_table_key('S', i), &v, &valid, nullptr))
            s_STCTable.Data[i] = v;
    }
    db_read_stored_u32(FCID("SRTR"), &s_u32TimedTransmissionOn);
    db_read_stored_u32(FCID("SRTP"), &s_u32TimedTransmissionPause);
    db_read_stored_u32(FCID("SRTD"), &s_u32TriggerDelay);
    db_read_stored_u32(FCID("SRMB"), &s_u32MainBangSuppression);
    db_read_stored_u32(FCID("SRHA"), &s_u32HeadingLineAdjustment);
    db_read_stored_u32(FCID("SRCT"), &s_u32CoarseTune);
    db_read_stored_u32(FCID("SRFT"), &s_u32FineTune);
    db_read_stored_u32(FCID("SRSB"), &s_u32SectorTransmissionOffStart);
    db_read_stored_u32(FCID("SRSE"), &s_u32SectorTransmissionOffEnd);
    F32 park = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchFloat(FCID("SRPP"), &park, &valid, nullptr)) s_fParkDegree = park;
    db_read_stored_u32(FCID("SRIR"), &s_u32IR);
    db_read_stored_u32(FCID("SRFC"), &s_u32FTC);
    s_fRangeInNM = U_RADAR_fConvertIdxToRange(s_u32RangeIdx);
    H_DATABASE_bUpdateValueFloat(FCID("CRRG"), s_fRangeInNM, P_NORMAL);
    s_u32Gain = s_GainTable.Data[s_u32RangeIdx];
    H_DATABASE_bUpdateValueU32(FCID("CRGN"), s_u32Gain, P_NORMAL);
    s_u32STC = s_STCTable.Data[s_u32RangeIdx];
    H_DATABASE_bUpdateValueU32(FCID("CRSC"), s_u32STC, P_NORMAL);
    s_u32ParkPosition = static_cast<U32>(s_fParkDegree * kSectorsPerDegree);
    s_u32MaxOperationRange = U_RADAR_u32MaxOperationalRange(s_u32ModelCode);
    U32 state = s_eRadarState;
    db_read_stored_u32(FCID("CRSE"), &state);
    s_eRadarState = static_cast<RADAR_STATE>(state);
}

void radar_server_store_tables(void) {
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i)
        H_DATABASE_bUpdateValueU32(radar_table_key('G', i), s_GainTable.Data[i], P_NORMAL);
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i)
        H_DATABASE_bUpdateValueU32(radar_table_key('S', i), s_STCTable.Data[i], P_NORMAL);
    const U32 idx = radar_range_idx_limited(s_u32RangeIdx);
    H_DATABASE_bUpdateValueU32(FCID("CRGN"), s_GainTable.Data[idx], P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRSC"), s_STCTable.Data[idx], P_NORMAL);
}

void T_RADAR_SERVER_vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
    const FOURCHARID id = pMsg->FourCharId;
    const U32 v = pMsg->dbValue.u32Val;
    if (id == FCID("SRHA")) {
        s_u32HeadingLineAdjustment = v;
        U_RADAR_SERVER_vOnHeadingLineAdjustment(v);
        U_RADAR_SERVER_vOnSectorTransmissionOff(s_u32SectorTransmissionOffStart,
                                                s_u32SectorTransmissionOffEnd, kSectors - v);
        T_RADAR_SERVER_vSendSettingsAll(id, v);
    } else if (id == FCID("SRMB")) {
        s_u32MainBangSuppression = v;
        U_RADAR_SERVER_vOnMainBangSuppression(v);
        T_RADAR_SERVER_vSendSettingsAll(id, v);
    } else if (id == FCID("SRTD")) {
        s_u32TriggerDelay = v;
        U_RADAR_SERVER_vOnTriggerDelay(v);
        T_RADAR_SERVER_vSendSettingsAll(id, v);
    } else if (id == FCID("SRFC")) {
        s_u32FTC = v;
        U_RADAR_SERVER_vOnSetFTC(v);
        T_RADAR_SERVER_vSendSettingsAll(id, v);
    } else if (id == FCID("SRIR")) {
        s_u32IR = v;
        U_RADAR_SERVER_vOnSetIR(v);
        T_RADAR_SERVER_vSendSettingsAll(id, v);
    } else if (id == FCID("SRSB")) {
        s_u32SectorTransmissionOffStart = v;
        s_bSectorTransmissionStartSet = TRUE;
        if (s_bSectorTransmissionEndSet) sector_pair_arrived();
        T_RADAR_SERVER_vSendSettingsAll(id, v);
    } else if (id == FCID("SRSE")) {
        s_u32SectorTransmissionOffEnd = v;
        s_bSectorTransmissionEndSet = TRUE;
        if (s_bSectorTransmissionStartSet) sector_pair_arrived();
        T_RADAR_SERVER_vSendSettingsAll(id, v);
    } else if (id == FCID("SRPP")) {
        F32 deg = pMsg->dbValue.fVal;
        if (deg == 360.0f) deg = 0.0f;
        s_fParkDegree = deg;
        s_u32ParkPosition = static_cast<U32>(deg * kSectorsPerDegree);
        U_RADAR_SERVER_vOnParkPosition(s_u32ParkPosition);
        DB_DATA_TYPE f;
        f.fVal = deg;
        T_RADAR_SERVER_vSendSettingsAll(id, f.u32Val);
    } else if (id == FCID("SRTR") || id == FCID("SRTP")) {
        (id == FCID("SRTR") ? s_u32TimedTransmissionOn : s_u32TimedTransmissionPause) = v;
        T_RADAR_SERVER_vSendSettingsAll(id, v);
    } else if (id == FCID("SRCT") || id == FCID("SRFT")) {
        tune_value(id == FCID("SRCT"), v);
    } else if (id == FCID("CRAT") || id == FCID("CRMT")) {
        tune_requested(id, v);
    } else if (id == FCID("CRXM")) {
        transmission_changed(v != 0 ? TRUE : FALSE);
    } else if (id == FCID("CRXT")) {
        timed_transmission_changed(v != 0 ? TRUE : FALSE);
    } else if (id == FCID("CRGN") || id == FCID("CRSC")) {
        per_range_changed(id == FCID("CRGN"), v);
    } else if (id == FCID("CRRG")) {
        range_changed(pMsg->dbValue.fVal);
    } else if (id == FCID("CVEW")) {
        s_eCurrentView = v;
    }
}
