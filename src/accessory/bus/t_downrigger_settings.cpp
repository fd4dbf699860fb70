// The downrigger settings: the defaults loaded into the settings database
// and the records, one downrigger's settings saved from its record, the
// edit dialog's link page rebuilt from the saved link masks; and the store
// demonstration's six simulated downriggers and probe.
#include "accessory/bus/t_downrigger_internal.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "lang/accessory.h"
#include "lang/unitlink.h"

namespace {

// Setting order: mode, speed down, speed up, cycle time, wave, PIC, reel,
// park depth, offset, upper limit, lower limit, manual depth, max bottom.
constexpr char kSettingLetters[DL_SETTINGS_PER_DOWNRIGGER + 1] = "MFUCWIRPOLHDB";
constexpr U32 kDefaults[2][DL_SETTINGS_PER_DOWNRIGGER] = {
    {1, 3, 3, 10, 0, 7, 1600, 0, 40, 20, 80, 40, 200}, // store demonstration
    {1, 3, 3, 20, 20, 7, 1600, 0, 10, 5, 6, 0, 300},   // normal
};
// The store demonstration's layout: modes and links A..C of downriggers 1..6.
constexpr U32 kDemoModes[DL_MAX_DOWNRIGGERS] = {2, 3, 2, 1, 1, 3};
constexpr U8 kDemoLinks[DL_MAX_DOWNRIGGERS] = {1, 2, 1, 3, 3, 2};
constexpr U8 kDemoMasks[DL_MAX_LINKS + 1] = {0, 0x28, 0x11, 0x06};
LANG_TEXT* const kLinkNames[DL_MAX_LINKS] = {&lang::Link_A, &lang::Link_B, &lang::Link_C};

constexpr FOURCHARID kSDPS = FCID("SDPS"), kSZDR = FCID("SZDR"), kSDDA = FCID("SDDA"),
                     kSDME = FCID("SDME"), kCVEW = FCID("CVEW"), kCVAS = FCID("CVAS"),
                     kITMP = FCID("ITMP"), kISPD = FCID("ISPD"), kIVLT = FCID("IVLT");

U32 DOWNRIGGER_CONTROL::*const kFields[DL_SETTINGS_PER_DOWNRIGGER] = {
    &DOWNRIGGER_CONTROL::u32Mode,       &DOWNRIGGER_CONTROL::u32SpeedDown,
    &DOWNRIGGER_CONTROL::u32SpeedUp,    &DOWNRIGGER_CONTROL::u32CycleTimeSeconds,
    &DOWNRIGGER_CONTROL::u32Wave,       &DOWNRIGGER_CONTROL::u32PosIonCtrlVoltsX10,
    &DOWNRIGGER_CONTROL::u32Reel,       &DOWNRIGGER_CONTROL::u32ParkDepth,
    &DOWNRIGGER_CONTROL::u32Offset,     &DOWNRIGGER_CONTROL::u32UpperLimit,
    &DOWNRIGGER_CONTROL::u32LowerLimit, &DOWNRIGGER_CONTROL::u32ManualDepth,
    &DOWNRIGGER_CONTROL::u32MaxBottom};

void write_setting(FOURCHARID key, U32 value, U32 priority) {
    H_DATABASE_bUpdateEverythingU32(key, value, priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// The feet a display value stands for, times 4, truncated: the store
// demonstration reads its targets so.
U32 quarter_feet(float displayed) {
    return displayed <= 0 ? 0 : static_cast<U32>(displayed * 4);
}

} // namespace

FOURCHARID dl_setting_key(int n, int setting) {
    return MAKE_FOURCHARID('S', 'D', static_cast<char>('1' + n), kSettingLetters[setting]);
}

void T_DOWNRIGGER_vSetDefaults(BOOLEAN bForceFactoryDefaults) {
    const U32 p = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
    const bool demo = s_bPOS_mode;
    if (!demo) write_setting(kSDPS, FALSE, p);
    const U32* values = kDefaults[demo ? 0 : 1];
    for (int n = 0; n < DL_MAX_DOWNRIGGERS; ++n)
        for (int s = 0; s < DL_SETTINGS_PER_DOWNRIGGER; ++s)
            write_setting(dl_setting_key(n, s), values[s], p);
    const bool sim = s_bSimulationStarted;
    {
        MutexHold hold(RES_DOWNLINK);
        for (int n = 0; n < DL_MAX_DOWNRIGGERS; ++n) {
            DOWNRIGGER_CONTROL& d = s_aDownrigger[n];
            for (int s = 0; s < DL_SETTINGS_PER_DOWNRIGGER; ++s)
                d.*kFields[s] = db_stored_u32(dl_setting_key(n, s), values[s]);
            d.u16CycleTimerCount = 0;
            d.bCycleToLower = 1;
            d.u32MaxDepth = d.u32Reel * 95 / 100;
            d.u32CurrentDepthFtX4 = 15;
            d.u8LinkNo = 0;
            d.u8DrNo = static_cast<U8>(n);
            if (sim) {
                d.u32ReportedMode = d.u32Mode;
                d.bDownriggerActive = 1;
                d.bCommsPowerLoss = 0;
            } else {
                d.bDownriggerActive = 0;
                d.bCommsPowerLoss = 1;
            }
        }
        if (sim) {
            for (int i = 0; i <= DL_MAX_LINKS; ++i)
                s_aSavedLinks[i] = kDemoMasks[i];
            for (int n = 0; n < DL_MAX_DOWNRIGGERS; ++n) {
                DOWNRIGGER_CONTROL& d = s_aDownrigger[n];
                d.u8LinkNo = kDemoLinks[n];
                d.u32Mode = d.u32ReportedMode = kDemoModes[n];
                write_setting(dl_setting_key(n, 0), kDemoModes[n], p);
            }
        } else {
            s_aSavedLinks[0] = 0x3F;
            s_aSavedLinks[1] = s_aSavedLinks[2] = s_aSavedLinks[3] = 0;
        }
    }
    write_setting(kSZDR, 60, p);
    const F32 alarm = demo ? 0.0f : static_cast<F32>(dConvertToInternal(10, D_DEPTH, U_FEET));
    H_DATABASE_bUpdateEverythingFloat(kSDDA, alarm, p, D_DEPTH, lang::Downrigger_Zone_Alarm,
                                      DB_NO_TIMEOUT);
    write_setting(kSDME, TRUE, p);
    {
        MutexHold hold(RES_DOWNLINK);
        s_u8ActiveDownrigger = 0;
        s_DLMenuCtrl.u8activeMenuTab = 1;
        T_DOWNRIGGER_vUpdateTabs(TRUE);
        T_DOWNRIGGER_vRefreshTempSettings(s_aDownrigger[0].u8TabNo);
        T_DOWNRIGGER_vUpdateTabSettings();
        dl_close_dialog();
    }
    for (FOURCHARID k : {kCVEW, kCVAS, kSDME})
        H_DATABASE_bRegisterForDataWithConditions(k, M_DOWNRIGGER, TRUE, FALSE, FALSE);
    s_bModeBoxEnable = true;
    s_bModeBoxEnable = db_stored_u32(kSDME, TRUE) != 0;
}

void T_DOWNRIGGER_vSaveDownriggerControl(U8 DrNo, BOOLEAN bSyncRqd) {
    if (DrNo >= DL_MAX_DOWNRIGGERS) return;
    DOWNRIGGER_CONTROL& d = s_aDownrigger[DrNo];
    for (int s = 0; s < DL_SETTINGS_PER_DOWNRIGGER; ++s)
        write_setting(dl_setting_key(DrNo, s), d.*kFields[s], P_NORMAL);
    T_DOWNRIGGER_vInitLinks();
    T_DOWNRIGGER_vUpdateTabs(FALSE);
    T_DOWNRIGGER_vUpdateTabSettings();
    d.bSyncPending = bSyncRqd ? 1 : 0;
}

void T_DOWNRIGGER_vInitLinks(void) {
    const int count = s_u8NumDownRiggers;
    const int offered = s_DLMenuCtrl.u8ValidNumLinks;
    for (int k = 0; k < DL_MAX_LINKS; ++k) {
        s_eLinks[k].pLinkName = kLinkNames[k];
        for (int i = 0; i < DL_MAX_DOWNRIGGERS; ++i)
            s_eLinks[k].eLinkStatus[i] = k < offered && i < count ? NOT_IN_LINK : DISABLED;
    }
    s_aSavedLinks[0] = 0;
    for (int k = 0; k < offered && k < DL_MAX_LINKS; ++k) {
        for (int i = 0; i < DL_MAX_DOWNRIGGERS; ++i) {
            const U8 bit = static_cast<U8>(0x20 >> i);
            if (!(s_aSavedLinks[k + 1] & bit)) continue;
            if (s_eLinks[k].eLinkStatus[i] != NOT_IN_LINK) {
                // A member past the count, or one already in another link:
                // it leaves this link, so that no cell says two things.
                s_aSavedLinks[k + 1] = static_cast<U8>(s_aSavedLinks[k + 1] & ~bit);
                U8 kept = 0;
                for (int o = 0; o < offered && o < DL_MAX_LINKS; ++o)
                    if (s_eLinks[o].eLinkStatus[i] == IN_LINK) kept = static_cast<U8>(o + 1);
                s_aDownrigger[i].u8LinkNo = kept;
                log_me("DOWNRIGGER: downrigger %d dropped from link %c", i + 1, 'A' + k);
                continue;
            }
            s_eLinks[k].eLinkStatus[i] = IN_LINK;
            for (int o = 0; o < offered && o < DL_MAX_LINKS; ++o)
                if (o != k) s_eLinks[o].eLinkStatus[i] = DISABLED;
        }
        s_aSavedLinks[0] = static_cast<U8>(s_aSavedLinks[0] | s_aSavedLinks[k + 1]);
    }
    s_aSavedLinks[0] = static_cast<U8>(s_aSavedLinks[0] ^ 0x3F);
}

// ---- The store demonstration

void dl_start_demo(void) {
    s_u8NumDownRiggers = s_u8LastNumDwnrggrs = DL_MAX_DOWNRIGGERS;
    s_bSimulationStarted = true;
    s_bPOS_mode = true;
    s_u8ActiveVtps = s_u8LastNumVTPs = 1;
    s_tWhichVTP = VTP_VELOTHERM;
    s_eAccesoryStatus = ACCESSORY_FOUND;
    s_bUnitFound = true;
    s_bAccessoryUnit = true;
    T_DOWNRIGGER_vSetDefaults(TRUE);
    {
        MutexHold hold(RES_DOWNLINK);
        for (DOWNRIGGER_CONTROL& d : s_aDownrigger)
            d.u32MaxDepth = d.u32Reel * 95 / 100;
    }
    for (FOURCHARID k : {FCID("SVDR"), FCID("SVDC")})
        H_DATABASE_bUpdateEverythingBoolean(k, TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    dl_publish_probe_box();
    dl_demo_started();
}

void dl_demo_tick(void) {
    MutexHold hold(RES_DOWNLINK);
    const U32 bottom = s_u16DrAvgDepth;
    for (int i = 0; i < s_u8NumDownRiggers; ++i) {
        DOWNRIGGER_CONTROL& d = s_aDownrigger[i];
        const DL_MENU_TAB& tab = s_aMenuTabs[d.u8TabNo < DL_MAX_TABS ? d.u8TabNo : 0];
        const U32 s = dl_sim_step(d.u32SpeedDown);
        U32 depth = d.u32CurrentDepthFtX4;
        if (!d.bDownriggerActive) {
            if (d.u32ReportedMode == DL_MODE_OFF && depth != 0) depth = depth > s ? depth - s : 0;
        } else if (d.u32Mode == DL_MODE_CYCLE) {
            ++d.u16CycleTimerCount;
            const U32 upper = quarter_feet(tab.fUpperLimit), lower = quarter_feet(tab.fLowerLimit);
            depth = dl_sim_move(depth, d.bCycleToLower ? lower : upper, s);
            if (d.u16CycleTimerCount >= d.u32CycleTimeSeconds * 4 && depth >= upper) {
                d.bCycleToLower = d.bCycleToLower ? 0 : 1;
                d.u16CycleTimerCount = 0;
            }
        } else if (d.u32Mode == DL_MODE_BOTTOM_TRACK) {
            const U32 offset = quarter_feet(tab.fOffset);
            U32 target = bottom > offset ? bottom - offset : 0;
            const U32 deepest = quarter_feet(tab.fMaxBottom);
            if (target > deepest) target = deepest;
            depth = dl_sim_move(depth, target, s);
        } else if (d.u32Mode == DL_MODE_MANUAL && s_DLMenuCtrl.eState != CTRL_DOWNRIGGER) {
            depth = dl_sim_move(depth, quarter_feet(tab.fManualDepth), s);
        }
        d.u32CurrentDepthFtX4 = depth;
    }
    // The probe hangs on the first downrigger.
    const DOWNRIGGER_CONTROL& first = s_aDownrigger[0];
    const U32 d = first.u32CurrentDepthFtX4;
    VTP_CONTROL& v = s_aVtPModules[0];
    v.u16Depth = static_cast<U16>(d * 10 / 4);
    const double temp = dConvertFromInternal(db_stored_f32(kITMP, 0), D_TEMPERATURE, U_CELSIUS);
    const double t = (temp - 0.05 * d) * 100;
    v.u16Temp = static_cast<U16>(t < 0 ? 0 : t);
    const double kmh = dConvertFromInternal(db_stored_f32(kISPD, 0), D_SPEED, U_KPH);
    v.u16Speed = static_cast<U16>(kmh * 10);
    double volts = dConvertFromInternal(db_stored_f32(kIVLT, 0), D_VOLTAGE, U_VOLTS) - 3.5;
    while (volts >= 10)
        volts -= 0.5;
    v.u16BatteryVoltage = static_cast<U16>(volts < 0 ? 0 : volts * 10);
    v.u16Light = static_cast<U16>(first.u32Reel ? 100 - d * 100 / first.u32Reel : 100);
}
