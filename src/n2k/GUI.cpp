// The instrument glue: start-up, the settings the instruments watch, the
// once-a-second tick, the four views and their visibility, the readout
// slots' defaults, restoring defaults and raising instrument alarms.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/model_features.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "n2k/C400NMEA2KDataView.h"
#include "n2k/C400NMEA2KEngineView.h"
#include "n2k/C400NMEA2KGaugeView.h"
#include "n2k/CDataSource.h"
#include "n2k/CNMEA2kData.h"
#include "n2k/CViewMgr.h"
#include "n2k/CReadout.h"
#include "n2k/NMEA2kDataOffset.h"
#include "n2k/dataMgr.h"
#include "n2k/gui.h"
#include "n2k/n2k_internal.h"
#include "n2k/n2k_rows.h"
#include "graphics/graphics.h"

#include <iterator>

namespace {

using n2k_rows::ROW;

constexpr FOURCHARID kSNID = FCID("SNID"), kIERD = FCID("IERD"), kCCST = FCID("CCST"),
                     kIVND = FCID("IVND"), kIVNG = FCID("IVNG"), kIVNE = FCID("IVNE"),
                     kIVN1 = FCID("IVN1"), kTALR = FCID("TALR"), kCVEW = FCID("CVEW");
// The views' visibility choices and the units, as their rows name them.
constexpr FOURCHARID kSVNE = n2k_rows::row(ROW::TWO_ENGINE_VIEW).key,
                     kSVN1 = n2k_rows::row(ROW::ONE_ENGINE_VIEW).key,
                     kSVND = n2k_rows::row(ROW::DATA_BOX).key,
                     kSVNG = n2k_rows::row(ROW::GAUGE_VIEW).key,
                     kSUPN = n2k_rows::row(ROW::PRESSURE_UNITS).key,
                     kSUFR = n2k_rows::row(ROW::VOLUME_UNITS).key;

struct UnitKey {
    FOURCHARID key;
    DATA_TYPE quantity;
};
// The display-unit settings and the quantity each one sets.
const UnitKey kUnitKeys[] = {
    {FCID("SUTE"), D_TEMPERATURE}, {FCID("YUDP"), D_DEPTH},    {FCID("SUDP"), D_DEPTH},
    {FCID("SUSP"), D_SPEED},       {FCID("SUDS"), D_DISTANCE}, {FCID("SUFR"), D_VOLUME},
    {FCID("SUPN"), D_PRESSURE},
};
// The units applied once at start: YUDP only mirrors SUDP.
const FOURCHARID kStartUnits[] = {FCID("SUTE"), FCID("SUDP"), FCID("SUSP"),
                                  FCID("SUDS"), FCID("SUFR"), FCID("SUPN")};

struct OffsetKey {
    FOURCHARID key;
    const DATA_ID* list;
};
const OffsetKey kOffsetKeys[] = {
    {FCID("SOD1"), CDataSource::s_Offset_Depth1DataIdList},
    {FCID("SOHD"), CDataSource::s_Offset_HeadingDataIdList},
    {FCID("SOSW"), CDataSource::s_Offset_STWDataIdList},
    {FCID("SOT0"), CDataSource::s_Offset_TempWaterDataIdList},
    {FCID("SOT1"), CDataSource::s_Offset_TempWaterDataIdList},
    {FCID("SOT2"), CDataSource::s_Offset_TempWaterDataIdList},
    {FCID("SOT3"), CDataSource::s_Offset_TempWaterDataIdList},
    {FCID("SOTP"), CDataSource::s_Offset_TempWaterDataIdList},
    {FCID("SOAX"), CDataSource::s_Offset_TempWaterDataIdList},
};

// The readout slots' default items by view, in the order the slots are
// bound and restored: data, two-engine, one-engine, gauge.
struct SlotDefaults {
    LAYER_ID view;
    U32 count;
    DATA_ID items[10];
};
const SlotDefaults kSlotDefaults[] = {
    {NMEA2K_DATA_VIEW,
     9,
     {DI_DEPTH, DI_AIR_TEMPERATURE_OUTSIDE, DI_SPEED_OVER_GROUND_GPS_SPEED,
      DI_COURSE_OVER_GROUND_TRUE, DI_POSITION_1, DI_SPEED_THROUGH_WATER, DI_PITCH, DI_ROLL,
      DI_CURRENT_LOCAL_TIME}},
    {NMEA2K_ENGINE_VIEW,
     6,
     {DI_TANK_FUEL0_LEVEL, DI_AIR_TEMPERATURE_OUTSIDE, DI_SPEED_OVER_GROUND_GPS_SPEED,
      DI_ENGINE0_TEMPERATURE, DI_ENGINE1_TEMPERATURE, DI_SPEED_THROUGH_WATER}},
    {NMEA2K_ONEENGINE_VIEW,
     6,
     {DI_TANK_FUEL0_LEVEL, DI_AIR_TEMPERATURE_OUTSIDE, DI_SPEED_OVER_GROUND_GPS_SPEED,
      DI_ENGINE0_TEMPERATURE, DI_ENGINE0_TEMPERATURE, DI_SPEED_THROUGH_WATER}},
    {NMEA2K_GAGUE_VIEW,
     10,
     {DI_DEPTH, DI_CURRENT_LOCAL_TIME, DI_CURRENT_LOCAL_DATE, DI_UTC_TIME,
      DI_SPEED_OVER_GROUND_GPS_SPEED, DI_SPEED_THROUGH_WATER, DI_AIR_TEMPERATURE_OUTSIDE,
      DI_SEA_TEMPERATURE, DI_COURSE_OVER_GROUND_TRUE, DI_HEADING_TRUE}},
};

CViewMgr* s_ViewMgr = nullptr;
CView* s_pMEA2KDataView = nullptr;
CView* s_pMEA2KGaugeView = nullptr;
CView* s_pMEA2KEngineView = nullptr;
CView* s_pMEA2KOneEngineView = nullptr;
BOOLEAN s_bDataBoxVisibility = TRUE;
BOOLEAN s_bGaugeVisibility = TRUE;
BOOLEAN s_bEngine1Visibility = TRUE;
BOOLEAN s_bEngine2Visibility = FALSE;
BOOLEAN s_bViewSelectionRegistered = FALSE;

// The notification handler's memory.
U32 u32NMEA2KConnectStat = 0;
BOOLEAN bIsAllN2KViewSetInvisible = FALSE;
BOOLEAN bN2KViewRestored = FALSE;
// Whether the four selectors stand in the "Views" tab now.
bool s_bSelectorsShown = false;

// The tick's memory.
U32 u32TimeLast = 0;
bool s_bTickedOnce = false;
bool bSimulationInited = false;
U8 u8EngineDetected = 255;

// One view's visibility: its selector's row (whose key holds the choice),
// its control key and the static remembering the choice.
struct Visibility {
    const MENU_ROW& row;
    FOURCHARID control;
    BOOLEAN* remembered;
};
// In the order the selectors are registered.
const Visibility kVisibility[] = {
    {n2k_rows::row(ROW::TWO_ENGINE_VIEW), kIVNE, &s_bEngine2Visibility},
    {n2k_rows::row(ROW::ONE_ENGINE_VIEW), kIVN1, &s_bEngine1Visibility},
    {n2k_rows::row(ROW::DATA_BOX), kIVND, &s_bDataBoxVisibility},
    {n2k_rows::row(ROW::GAUGE_VIEW), kIVNG, &s_bGaugeVisibility},
};

bool simulated_state(U32 state) {
    return state == STATE_SIMULATION || state == STATE_POINT_OF_SALE;
}

U32 system_state() {
    U32 state = 1;
    if (!H_DATABASE_bFetchU32(kCCST, &state, nullptr, nullptr)) state = 1;
    return state;
}

CView* view_of(U32 layer) {
    switch (layer) {
    case NMEA2K_DATA_VIEW:
        return s_pMEA2KDataView;
    case NMEA2K_GAGUE_VIEW:
        return s_pMEA2KGaugeView;
    case NMEA2K_ENGINE_VIEW:
        return s_pMEA2KEngineView;
    case NMEA2K_ONEENGINE_VIEW:
        return s_pMEA2KOneEngineView;
    default:
        return nullptr;
    }
}

void GUI_vHandleUnitChanged(U32 quantity, U32 unit) {
    CNMEA2kData::pGetInstance()->vHandleUnitChanged(quantity, unit);
    GUI_vSetRedrawStaticPart();
    for (CView* v :
         {s_pMEA2KGaugeView, s_pMEA2KDataView, s_pMEA2KEngineView, s_pMEA2KOneEngineView})
        if (v) v->vAdjustDIRange();
}

const UnitKey* unit_key(FOURCHARID k) {
    for (const UnitKey& u : kUnitKeys)
        if (u.key == k) return &u;
    return nullptr;
}

// The number of a readout key "SRnn", 0 for any other key.
U32 readout_number(FOURCHARID k) {
    const char c[4] = {static_cast<char>(k & 0xFF), static_cast<char>(k >> 8 & 0xFF),
                       static_cast<char>(k >> 16 & 0xFF), static_cast<char>(k >> 24 & 0xFF)};
    if (c[0] != 'S' || c[1] != 'R' || c[2] < '0' || c[2] > '9' || c[3] < '0' || c[3] > '9')
        return 0;
    return static_cast<U32>((c[2] - '0') * 10 + (c[3] - '0'));
}

// The view whose slots an even readout key binds (or whose range it is).
CView* view_of_readout(U32 n) {
    if (n == 0 || n % 2 != 0) return nullptr;
    if (n <= 20) return s_pMEA2KGaugeView;
    if (n <= 36) return s_pMEA2KEngineView;
    if (n <= 50) return s_pMEA2KOneEngineView;
    if (n <= 68) return s_pMEA2KDataView;
    return nullptr;
}

BOOLEAN stored_boolean(FOURCHARID key, BOOLEAN fallback, bool create) {
    BOOLEAN v = FALSE;
    if (db_read_valid_bool(key, &v)) return v;
    if (create) H_DATABASE_bUpdateValueBoolean(key, fallback, P_NORMAL);
    return fallback;
}

// The user's four choices into the statics; missing or invalid ones are
// created with their defaults when asked.
void load_choices(bool create) {
    const bool sim = simulated_state(system_state());
    s_bEngine2Visibility = stored_boolean(kSVNE, sim ? TRUE : FALSE, create);
    s_bEngine1Visibility = stored_boolean(kSVN1, TRUE, create);
    s_bDataBoxVisibility = stored_boolean(kSVND, TRUE, create);
    s_bGaugeVisibility = stored_boolean(kSVNG, TRUE, create);
}

void write_controls(bool remembered) {
    for (const Visibility& v : kVisibility)
        H_DATABASE_bUpdateEverythingBoolean(v.control, remembered ? *v.remembered : FALSE, P_NORMAL,
                                            D_UNKNOWN, *v.row.text, DB_NO_TIMEOUT);
}

void show_selectors() {
    if (s_bSelectorsShown) return;
    for (const Visibility& v : kVisibility)
        register_menu_row(v.row);
    GUI_vRegisterDataOffsetMenus(TRUE);
    s_bSelectorsShown = true;
    s_bViewSelectionRegistered = TRUE;
}

void hide_selectors() {
    if (!s_bSelectorsShown) return;
    for (const Visibility& v : kVisibility)
        unregister_menu_row(v.row);
    GUI_vUnRegisterDataOffsetMenus(TRUE);
    s_bSelectorsShown = false;
    s_bViewSelectionRegistered = FALSE;
}

// Visibility follows the presence of NMEA 2000 data.
void on_snid(U32 v) {
    u32NMEA2KConnectStat = v;
    if (v != 0) {
        if (bIsAllN2KViewSetInvisible) {
            bIsAllN2KViewSetInvisible = FALSE;
            write_controls(true);
            // A choice never stored (the data was missing from the start)
            // gets the one remembered, so its selector has a value to show.
            for (const Visibility& c : kVisibility)
                stored_boolean(c.row.key, *c.remembered, true);
            bN2KViewRestored = TRUE;
        } else if (!bN2KViewRestored) {
            load_choices(true);
        }
        show_selectors();
        return;
    }
    hide_selectors();
    if (simulated_state(system_state()) || bIsAllN2KViewSetInvisible) return;
    load_choices(false);
    write_controls(false);
    bIsAllN2KViewSetInvisible = TRUE;
    bN2KViewRestored = FALSE;
}

void on_choice(FOURCHARID k, BOOLEAN value) {
    for (const Visibility& v : kVisibility) {
        if (v.row.key != k) continue;
        *v.remembered = value;
        if (u32NMEA2KConnectStat != 0 || simulated_state(system_state()))
            H_DATABASE_bUpdateValueBoolean(v.control, value, P_NORMAL);
        return;
    }
}

void bind_defaults() {
    for (const SlotDefaults& d : kSlotDefaults) {
        CView* view = view_of(d.view);
        const READOUTFCID* keys = CReadout::GetReadoutFcid(d.view);
        for (U32 i = 0; i < d.count; ++i) {
            U32 item = 0;
            BOOLEAN valid = FALSE;
            if (H_DATABASE_bFetchU32(keys[i].DataFCID, &item, &valid, nullptr) && valid &&
                item >= 1 && item <= 332) {
                view->SetSource(static_cast<DATA_ID>(item), i);
            } else {
                view->SetSource(d.items[i], i);
                H_DATABASE_bUpdateValueU32(keys[i].DataFCID, d.items[i], P_NORMAL);
            }
        }
        // The tachometers follow their engines whatever the keys hold.
        if (d.view == NMEA2K_ENGINE_VIEW) {
            view->SetSource(DI_ENGINE0_RPM, 6);
            view->SetSource(DI_ENGINE1_RPM, 7);
        } else if (d.view == NMEA2K_ONEENGINE_VIEW) {
            view->SetSource(DI_ENGINE0_RPM, 6);
        }
    }
}

template <typename V> void delete_view(CView*& p) {
    delete DisplayView<V>::s_pInstance;
    p = nullptr;
}

} // namespace

BOOLEAN GUI_bStart(void) {
    s_ViewMgr = CViewMgr::GetInstance();
    CDataSource::Init();
    CNMEA2kData::pGetInstance()->vInitiaze();
    // A restart shows values in the units the user chose, not the
    // catalogue's: the stored units are applied as their notifications would.
    for (FOURCHARID k : kStartUnits) {
        U32 unit = 0;
        BOOLEAN valid = FALSE;
        if (H_DATABASE_bFetchU32(k, &unit, &valid, nullptr) && valid && unit < NUMBER_OF_UNIT_TYPES)
            CNMEA2kData::pGetInstance()->vHandleUnitChanged(unit_key(k)->quantity, unit);
    }
    auto watch = [](FOURCHARID k, BOOLEAN onUpdate) {
        H_DATABASE_bRegisterForDataWithConditions(k, M_VIEW, TRUE, FALSE, onUpdate);
    };
    for (const UnitKey& u : kUnitKeys)
        watch(u.key, u.key == kSUFR ? TRUE : FALSE);
    for (U32 n = 2; n <= 94; n += 2)
        watch(FCID("SR00") + ((n / 10) << 16) + ((n % 10) << 24), FALSE);
    watch(FCID("SSAC"), FALSE);
    for (const OffsetKey& o : kOffsetKeys)
        watch(o.key, FALSE);
    watch(FCID("SOD2"), FALSE);
    watch(kSNID, TRUE);
    watch(kIERD, FALSE);
    for (FOURCHARID k : {kSVND, kSVNG, kSVN1, kSVNE, kIVND, kIVNG, kIVN1, kIVNE})
        watch(k, FALSE);
    n2k_add_dump();
    return TRUE;
}

BOOLEAN GUI_bRunStart(void) {
    s_pMEA2KDataView = new DisplayView<C400NMEA2KDataView>(NMEA2K_DATA_VIEW, kIVND);
    s_pMEA2KEngineView = new DisplayView<C400NMEA2KEngineView>(NMEA2K_ENGINE_VIEW, kIVNE);
    s_pMEA2KGaugeView = new DisplayView<C400NMEA2KGaugeView>(NMEA2K_GAGUE_VIEW, kIVNG);
    s_pMEA2KOneEngineView = new DisplayView<C400NMEA2KOneEngineView>(NMEA2K_ONEENGINE_VIEW, kIVN1);
    s_bViewSelectionRegistered = TRUE;
    bind_defaults();
    H_DATABASE_bUpdateValueU32(kSNID, 0, P_NORMAL);
    return TRUE;
}

BOOLEAN GUI_bStop(void) {
    delete_view<C400NMEA2KDataView>(s_pMEA2KDataView);
    delete_view<C400NMEA2KGaugeView>(s_pMEA2KGaugeView);
    delete_view<C400NMEA2KEngineView>(s_pMEA2KEngineView);
    delete_view<C400NMEA2KOneEngineView>(s_pMEA2KOneEngineView);
    G_TRUETYPE_vRemoveList();
    return TRUE;
}

void GUI_vHandleNewData(MESSAGE_NEW_DATA* pMsg) {
    if (!pMsg) return;
    const FOURCHARID k = pMsg->FourCharId;
    if (const UnitKey* u = unit_key(k)) {
        if (pMsg->dbValue.u32Val < NUMBER_OF_UNIT_TYPES)
            GUI_vHandleUnitChanged(u->quantity, pMsg->dbValue.u32Val);
        return;
    }
    for (const OffsetKey& o : kOffsetKeys) {
        if (o.key != k) continue;
        CDataSource::SetOffset(o.list, pMsg->dbValue.fVal);
        return;
    }
    if (const U32 n = readout_number(k)) {
        if (CView* v = view_of_readout(n)) v->UpdateDataSource();
        return;
    }
    if (k == kCVEW) {
        GUI_unRegisterALLReadoutSubMenuItems(0);
        GUI_vUpdateReadoutMenuItems();
    } else if (k == kSNID) {
        on_snid(pMsg->dbValue.u32Val);
    } else {
        on_choice(k, pMsg->dbValue.u32Val ? TRUE : FALSE);
    }
}

void GUI_OnTick(void) {
    const U32 now = n2k_now_ms();
    if (s_bTickedOnce && now - u32TimeLast < 1000) return;
    s_bTickedOnce = true;
    u32TimeLast = now;
    U32 ierd = 0, snid = 0;
    if (!H_DATABASE_bFetchU32(kIERD, &ierd, nullptr, nullptr)) ierd = 0;
    const U32 state = system_state();
    const bool haveSnid = H_DATABASE_bFetchU32(kSNID, &snid, nullptr, nullptr);
    NMEA2kSource_bDataRefresh(0);
    const U32 available =
        simulated_state(state) ||
                ((NMEA2kSource_bIsNMEA2kGatewayConnected() || NMEA2kSource_bIsSourceValid()) &&
                 ierd == 1)
            ? 1
            : 0;
    if (!haveSnid || available != snid) H_DATABASE_bUpdateValueU32(kSNID, available, P_NORMAL);
    if (simulated_state(state)) {
        if (!bSimulationInited) {
            bSimulationInited = true;
            H_DATABASE_bUpdateValueBoolean(kSVNE, FALSE, P_NORMAL);
            H_DATABASE_bUpdateValueBoolean(kSVN1, TRUE, P_NORMAL);
        }
    } else {
        U32 n = NMEA2kSource_u32GetEngineCount();
        if (n > 2) n = 2;
        if (n != u8EngineDetected) {
            H_DATABASE_bUpdateValueBoolean(kSVNE, n >= 2 ? TRUE : FALSE, P_NORMAL);
            H_DATABASE_bUpdateValueBoolean(kSVN1, n >= 1 ? TRUE : FALSE, P_NORMAL);
            u8EngineDetected = static_cast<U8>(n);
        }
    }
    s_ViewMgr->OnTick();
}

void GUI_vSetRedrawStaticPart(void) {
    S32 current = 0;
    if (!H_DATABASE_bFetchS32(kCVEW, &current, nullptr, nullptr)) return;
    if (CView* v = view_of(static_cast<U32>(current))) v->vSetRedrawStaticPart();
}

void GUI_vRestoreSlotsDefault(void) {
    for (const SlotDefaults& d : kSlotDefaults) {
        const READOUTFCID* keys = CReadout::GetReadoutFcid(d.view);
        for (U32 i = 0; i < d.count; ++i)
            H_DATABASE_bUpdateValueU32(keys[i].DataFCID, d.items[i], P_NORMAL);
    }
    NMEA2kSource_vRemoveAllSouceList();
    DataMgr_vRemoveAllData();
    U32 snid = 0;
    BOOLEAN valid = FALSE;
    const U32 state = system_state();
    const bool sim = simulated_state(state);
    if (H_DATABASE_bFetchU32(kSNID, &snid, &valid, nullptr) && valid && snid == 1) {
        for (const Visibility& v : kVisibility) {
            const bool engine = v.row.key == kSVNE || v.row.key == kSVN1;
            const BOOLEAN on = engine ? (sim ? TRUE : FALSE) : TRUE;
            H_DATABASE_bUpdateEverythingBoolean(v.control, on, P_NORMAL, D_UNKNOWN, *v.row.text,
                                                DB_NO_TIMEOUT);
            H_DATABASE_bUpdateEverythingBoolean(v.row.key, on, P_NORMAL, D_UNKNOWN, *v.row.text,
                                                DB_NO_TIMEOUT);
        }
    } else if (state == STATE_NORMAL_RUN || sim) {
        for (const Visibility& v : kVisibility)
            H_DATABASE_bUpdateValueBoolean(v.control, FALSE, P_NORMAL);
    }
    s_bViewSelectionRegistered = TRUE;
    const bool domestic = MODEL_bDomesticModel();
    H_DATABASE_bUpdateValueU32(kSUPN, domestic ? U_PSI : U_KPA, P_NORMAL);
    H_DATABASE_bUpdateValueU32(kSUFR, domestic ? U_USGALLONS : U_LITRES, P_NORMAL);
    NMEA2kSource_bInit();
    GUI_vSetDataOffsetDefaultVal();
}

BOOLEAN GUI_vSetUIError(LANG_TEXT* pText, ALARM_PRIORITY priority) {
    const MBOX mbox = db_task_mailbox(kTALR);
    if (mbox == 0) return FALSE;
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = CMD_ID_SET_ALARM;
    m->Priority = priority;
    m->pMessageString = pText ? (*pText)[nCurrentLanguage] : nullptr;
    n2k_note_alarm(priority, true);
    if (L_MBOX_Send(mbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) {
        H_MEMORY_vFree(m);
        return FALSE;
    }
    return TRUE;
}

// Hooks other tasks call that have nothing to do here.
BOOLEAN GUI_bIsSourceAvailable(U32) {
    return TRUE;
}
void GUI_vSaveN2KViewsVisibility(void) {}
void GUI_UpdateData(FOURCHARID, const DB_DATA_TYPE*) {}

void GUI_pGetCurrentItemName(U32 u32Index, LANG_TEXT** ppSubName) {
    CReadout::pGetInstance()->pGetCurrentItemName(u32Index, ppSubName);
}
void GUI_vRegisterReadoutSubMenuItems(U32 u32Index) {
    CReadout::pGetInstance()->vRegisterReadoutItems(u32Index);
}
void GUI_vResetReadoutSubMenuStatus(void) {
    CReadout::pGetInstance()->vResetActivateSubMenStatus();
}
void GUI_vUpdateReadoutMenuItems(void) {
    CReadout::pGetInstance()->UpdateMenuItems();
}
BOOLEAN GUI_vGetReadoutSubMenuStatus(void) {
    return CReadout::pGetInstance()->bGetSubMenuStatus();
}
void GUI_unRegisterALLReadoutSubMenuItems(U32 u32View) {
    CReadout::pGetInstance()->unRegisterALLReadoutSubMenuItems(u32View);
}

CView* n2k_view(U32 u32Layer) {
    return view_of(u32Layer);
}
