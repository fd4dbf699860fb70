// The instrument glue: start-up, the settings the instruments watch, the
// once-a-second tick, restoring defaults and raising instrument alarms.
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/lsvc.h"
#include "core/model_features.h"
#include "core/system_state.h"
#include "core/u_convert.h"
#include "n2k/CDataSource.h"
#include "n2k/CNMEA2kData.h"
#include "n2k/CViewMgr.h"
#include "n2k/NMEA2kDataOffset.h"
#include "n2k/dataMgr.h"
#include "n2k/gui.h"
#include "n2k/n2k_internal.h"

#include <iterator>

namespace {

constexpr FOURCHARID kSNID = FCID("SNID"), kIERD = FCID("IERD"), kCCST = FCID("CCST"),
                     kSVNE = FCID("SVNE"), kSVN1 = FCID("SVN1"), kSUPN = FCID("SUPN"),
                     kSUFR = FCID("SUFR"), kTALR = FCID("TALR");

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

CViewMgr* s_ViewMgr = nullptr;
U32 u32NMEA2KConnectStat = 0;
bool s_bOffsetMenusRegistered = false;
U32 u32TimeLast = 0;
bool s_bTickedOnce = false;
bool bSimulationInited = false;
U8 u8EngineDetected = 255;

bool simulated_state(U32 state) {
    return state == STATE_SIMULATION || state == STATE_POINT_OF_SALE;
}

void GUI_vHandleUnitChanged(U32 quantity, U32 unit) {
    CNMEA2kData::pGetInstance()->vHandleUnitChanged(quantity, unit);
    GUI_vSetRedrawStaticPart();
}

const UnitKey* unit_key(FOURCHARID k) {
    for (const UnitKey& u : kUnitKeys)
        if (u.key == k) return &u;
    return nullptr;
}

void on_snid(U32 v) {
    u32NMEA2KConnectStat = v;
    if (v != 0 && !s_bOffsetMenusRegistered) {
        GUI_vRegisterDataOffsetMenus(TRUE);
        s_bOffsetMenusRegistered = true;
    } else if (v == 0 && s_bOffsetMenusRegistered) {
        GUI_vUnRegisterDataOffsetMenus(TRUE);
        s_bOffsetMenusRegistered = false;
    }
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
    for (const UnitKey& u : kUnitKeys)
        H_DATABASE_bRegisterForDataWithConditions(u.key, M_VIEW, TRUE, FALSE,
                                                  u.key == kSUFR ? TRUE : FALSE);
    for (const OffsetKey& o : kOffsetKeys)
        H_DATABASE_bRegisterForDataWithConditions(o.key, M_VIEW, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(FCID("SOD2"), M_VIEW, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(kSNID, M_VIEW, TRUE, FALSE, TRUE);
    H_DATABASE_bRegisterForDataWithConditions(kIERD, M_VIEW, TRUE, FALSE, FALSE);
    n2k_add_dump();
    return TRUE;
}

BOOLEAN GUI_bRunStart(void) {
    H_DATABASE_bUpdateValueU32(kSNID, 0, P_NORMAL);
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
    if (k == kSNID) on_snid(pMsg->dbValue.u32Val);
}

void GUI_OnTick(void) {
    const U32 now = n2k_now_ms();
    if (s_bTickedOnce && now - u32TimeLast < 1000) return;
    s_bTickedOnce = true;
    u32TimeLast = now;
    U32 ierd = 0, state = 1, snid = 0;
    if (!H_DATABASE_bFetchU32(kIERD, &ierd, nullptr, nullptr)) ierd = 0;
    if (!H_DATABASE_bFetchU32(kCCST, &state, nullptr, nullptr)) state = 1;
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

void GUI_vSetRedrawStaticPart(void) {}

void GUI_vRestoreSlotsDefault(void) {
    NMEA2kSource_vRemoveAllSouceList();
    DataMgr_vRemoveAllData();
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

BOOLEAN GUI_bIsSourceAvailable(U32) {
    return TRUE;
}
void GUI_vSaveN2KViewsVisibility(void) {}
void GUI_UpdateData(FOURCHARID, const DB_DATA_TYPE*) {}
