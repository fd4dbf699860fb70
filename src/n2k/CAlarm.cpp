// CAlarm: the instrument alarms' conditions and their checks.
#include "n2k/CAlarm.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "n2k/CDataSource.h"
#include "n2k/n2k_internal.h"
#include "lang/n2k.h"
#include "lang/readouts.h"

#include <cmath>

namespace {

constexpr FOURCHARID kSUDP = FCID("SUDP"), kSUTE = FCID("SUTE");

struct Condition {
    ALARM_PRIORITY priority;
    DATA_ID item;
    COMPARER comparer;
    FOURCHARID limit;
    FOURCHARID unit;
    F32 off;
    LANG_TEXT* text;
};

const Condition kConditions[] = {
    {SHALLOW_WATER_DEPTH2_ALARM, DI_DEPTH, LOWER, FCID("SDA1"), kSUDP, 0,
     &lang::N2K_Shallow_Water_Alarm},
    {DEEP_WATER_DEPTH2_ALARM, DI_DEPTH, GREATER, FCID("SDA2"), kSUDP, 0,
     &lang::N2K_Deep_Water_Alarm},
    {SEA_TEMPERATURE_HIGH_ALARM, DI_SEA_TEMPERATURE, GREATER, FCID("SWTP"), kSUTE, 0,
     &lang::N2K_Water_Temp_Alarm},
    {AIR_TEMPERATURE_HIGH_ALARM, DI_AIR_TEMPERATURE_OUTSIDE, GREATER, FCID("SATP"), kSUTE, -41,
     &lang::N2K_Air_Temp_Alarm},
    {SEA_TEMPERATURE_LOW_ALARM, DI_SEA_TEMPERATURE, LOWER, FCID("SWTP"), kSUTE, 0,
     &lang::N2K_Water_Temp_Alarm},
    {AIR_TEMPERATURE_LOW_ALARM, DI_AIR_TEMPERATURE_OUTSIDE, LOWER, FCID("SATP"), kSUTE, -41,
     &lang::N2K_Air_Temp_Alarm},
    {TOTAL_FUEL_ALARM, DI_TOTAL_FUEL_LEVEL, LOWER, FCID("SAI1"), 0, 0.1f, &lang::Total_Fuel_Alarm},
    {CHECK_ENGINE_ALARM, DI_CHECK_ENGINE, EQUALER, FCID("SAI2"), 0, 0.1f,
     &lang::Check_Engine_Alarm},
    {ENGINE_OVER_TEMP_ALARM, DI_ENGINE_OVER_TEMPERATORE, EQUALER, FCID("SAI4"), 0, 0,
     &lang::Engine_Over_Temperature_Alarm},
    {ENGINE_LOW_OIL_PRESSURE_ALARM, DI_ENGINE_LOW_OIL_PRESSURE, EQUALER, FCID("SAI5"), 0, 0,
     &lang::Engine_Low_Oil_Pressure_Alarm},
    {ENGINE_LOW_OIL_VALUE_ALARM, DI_ENGINE_LOW_OIL_LEVEL, EQUALER, FCID("SAI6"), 0, 0,
     &lang::Engine_Low_Oil_Level_Alarm},
    {ENGINE_LOW_FUEL_PRESSURE_ALARM, DI_ENGINE_LOW_FUEL_PRESSURE, EQUALER, FCID("SAI7"), 0, 0,
     &lang::Engine_Low_Fuel_Pressure_Alarm},
    {ENGINE_LOW_SYSTEM_VOLTAGE_ALARM, DI_ENGIEN_LOW_SYSTEM_VOLTAGE, EQUALER, FCID("SAI8"), 0, 0,
     &lang::Engine_Low_System_Voltage_Alarm},
    {ENGINE_LOW_COOLANT_LEVEL_ALARM, DI_ENGIEN_LOW_COOLANT_LEVEL, EQUALER, FCID("SAI9"), 0, 0,
     &lang::Engine_Low_Coolant_Level_Alarm},
    {ENGINE_WATER_FLOW_ALARM, DI_ENGINE_WATER_FLOW, EQUALER, FCID("SAIA"), 0, 0,
     &lang::Engine_Water_Flow_Alarm},
    {ENGINE_CHARGE_INDICATOR_ALARM, DI_ENGINE_CHARGE_INDICATOR, EQUALER, FCID("SAIC"), 0, 0,
     &lang::Engine_Charge_Indicator_Alarm},
};

const DATA_ID u32AlarmDataIdArray[] = {
    DI_DEPTH,
    DI_SEA_TEMPERATURE,
    DI_AIR_TEMPERATURE_OUTSIDE,
    DI_TOTAL_FUEL_LEVEL,
    DI_CHECK_ENGINE,
    DI_ENGINE_OVER_TEMPERATORE,
    DI_ENGINE_LOW_OIL_PRESSURE,
    DI_ENGINE_LOW_OIL_LEVEL,
    DI_ENGINE_LOW_FUEL_PRESSURE,
    DI_ENGIEN_LOW_SYSTEM_VOLTAGE,
    DI_ENGIEN_LOW_COOLANT_LEVEL,
    DI_ENGINE_WATER_FLOW,
    DI_ENGINE_CHARGE_INDICATOR,
};

void raise(CAlarmProperty& c, ALARM_PRIORITY p) {
    c.m_bActivated = TRUE;
    CAlarm::vAddAlarm(p, c.m_pMessage);
}
void clear(CAlarmProperty& c, ALARM_PRIORITY p) {
    c.m_bActivated = FALSE;
    CAlarm::vClearAlarm(p);
}

} // namespace

CAlarm* CAlarm::pInstance = nullptr;

CAlarm::CAlarm() {
    for (const Condition& c : kConditions)
        m_Alarms[c.priority] =
            new CAlarmProperty{c.item, c.comparer, FALSE, c.text, c.limit, c.unit, c.off};
}

CAlarm::~CAlarm() {
    for (auto* n = m_Alarms.begin(); n; n = n->pNext)
        delete n->second;
    m_Alarms.clear();
}

CAlarm* CAlarm::pGetInstance() {
    if (!pInstance) pInstance = new CAlarm;
    return pInstance;
}

void CAlarm::vReleaseAlarmInstance() {
    delete pInstance;
    pInstance = nullptr;
}

void CAlarm::OnTick() {
    for (DATA_ID item : u32AlarmDataIdArray) {
        const DB_DATA_TYPE v = *CDataSource::GetData1(item);
        if (v.u32Val != N2K_NO_VALUE) vCheckNMEA2KAlarms(item, &v);
    }
}

void CAlarm::vCheckNMEA2KAlarms(DATA_ID item, const DB_DATA_TYPE* pValue) {
    for (m_It = m_Alarms.begin(); m_It; m_It = m_It->pNext) {
        CAlarmProperty& c = *m_It->second;
        if (c.m_DataID != item) continue;
        const auto priority = static_cast<ALARM_PRIORITY>(m_It->first);
        F32 limit = 0;
        U32 sw = 0;
        DATA_TYPE limitType = D_UNKNOWN;
        UNIT_TYPE unit = U_NONE;
        if (c.m_ufcid != 0) {
            BOOLEAN valid = FALSE;
            DB_ATTRIBUTES attr{};
            if (!H_DATABASE_bFetchFloat(c.m_fcid, &limit, &valid, &attr) || !valid ||
                !std::isfinite(limit) || std::fabs(limit - c.m_fMinValue) < 0.00001f)
                continue;
            U32 u = U_NONE;
            BOOLEAN uvalid = FALSE;
            if (H_DATABASE_bFetchU32(c.m_ufcid, &u, &uvalid, nullptr))
                unit = static_cast<UNIT_TYPE>(u);
            limitType = attr.DataType;
            limit = static_cast<F32>(dConvertFromInternal(limit, limitType, unit));
            if (item == DI_AIR_TEMPERATURE_OUTSIDE && unit == U_CELSIUS && limit > -40.55557f &&
                limit < -40.555546f)
                continue;
        } else {
            BOOLEAN valid = FALSE;
            if (!H_DATABASE_bFetchU32(c.m_fcid, &sw, &valid, nullptr)) continue;
            if (c.m_Comparer == EQUALER && sw > 1) {
                H_DATABASE_bUpdateValueBoolean(c.m_fcid, FALSE, P_NORMAL);
                sw = 0;
            }
            if (!valid) continue;
            limit = static_cast<F32>(sw);
        }
        if (limit < c.m_fMinValue) {
            if (c.m_bActivated) clear(c, priority);
            continue;
        }
        F32 x;
        if (item == DI_DEPTH || item == DI_SEA_TEMPERATURE || item == DI_AIR_TEMPERATURE_OUTSIDE)
            x = static_cast<F32>(dConvertFromInternal(pValue->fVal, limitType, unit));
        else
            x = static_cast<F32>(pValue->u32Val);
        switch (c.m_Comparer) {
        case LOWER:
            if (!c.m_bActivated && limit > x)
                raise(c, priority);
            else if (c.m_bActivated && limit < x)
                clear(c, priority);
            break;
        case GREATER:
            if (!c.m_bActivated && limit < x)
                raise(c, priority);
            else if (c.m_bActivated && limit > x)
                clear(c, priority);
            break;
        case EQUALER:
            if (sw == 0) break;
            if (!c.m_bActivated && static_cast<U32>(x) == sw)
                raise(c, priority);
            else if (c.m_bActivated && static_cast<U32>(x) != sw)
                clear(c, priority);
            break;
        }
    }
}

void CAlarm::vAddAlarm(ALARM_PRIORITY priority, LANG_TEXT* pText) {
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = CMD_ID_SET_ALARM;
    m->Priority = priority;
    m->pMessageString = pText ? (*pText)[nCurrentLanguage] : nullptr;
    n2k_note_alarm(priority, true);
    m->InitialToneID = TONE_GENERAL_ALERT;
    m->ReminderToneID = TONE_USE_CUSTOM;
    if (L_MBOX_Send(M_ALARM, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

void CAlarm::vClearAlarm(ALARM_PRIORITY priority) {
    auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = priority;
    n2k_note_alarm(priority, false);
    if (L_MBOX_Send(M_ALARM, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}
