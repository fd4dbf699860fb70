// CViewMgr: view registration and the loss check of the chosen sources.
#include "n2k/CViewMgr.h"

#include "n2k/CAlarm.h"
#include "n2k/gui.h"
#include "n2k/n2k_internal.h"
#include "n2k/nmea2ksource.h"
#include "ui/framework/t_alarm.h"
#include "lang/n2k.h"

namespace {

struct LossRow {
    E_SOURCE_TYPE kind;
    U8 instance;
    LANG_TEXT* text;
    ALARM_PRIORITY priority;
};

const LossRow kLossChecks[] = {
    {e_NMEA2kSourceEngine, 1, &lang::Mid_Engine_1, DATASOURCE_ALARM_ENGINE},
    {e_NMEA2kSourceEngine, 2, &lang::Mid_Engine_2, DATASOURCE_ALARM_ENGINE2},
    {e_NMEA2kSourceTank, 1, &lang::Mid_Tank_1, DATASOURCE_ALARM_TANK},
    {e_NMEA2kSourceTank, 2, &lang::Mid_Tank_2, DATASOURCE_ALARM_TANK2},
    {e_NMEA2kSourceSpeed, 1, &lang::NMEA_Speed, DATASOURCE_ALARM_SPEED},
    {e_NMEA2kSourceDepth, 1, &lang::NMEA_Depth, DATASOURCE_ALARM_DEPTH},
    {e_NMEA2kSourceAttitude, 1, &lang::NMEA_Attitude, DATASOURCE_ALARM_ATTITUDE},
    {e_NMEA2kSourceHeading, 1, &lang::NMEA_Heading, DATASOURCE_ALARM_HEADING},
    {e_NMEA2kSourceTempAir, 1, &lang::NMEA_TempAir, DATASOURCE_ALARM_TEMP_AIR},
    {e_NMEA2kSourceTempWater, 1, &lang::NMEA_TempWater, DATASOURCE_ALARM_TEMP_WATER},
    {e_NMEA2kSourceHumidity, 1, &lang::NMEA_Humidity, DATASOURCE_ALARM_HUMIDITY},
    {e_NMEA2kSourcePressure, 1, &lang::NMEA_Pressure, DATASOURCE_ALARM_PRESSURE},
    {e_NMEA2kSourceWind, 1, &lang::NMEA_Wind, DATASOURCE_ALARM_WIND},
};

} // namespace

CViewMgr* CViewMgr::s_instance = nullptr;

CViewMgr::~CViewMgr() {
    for (CView*& v : m_DisplayViewList)
        v = nullptr;
    m_cntDisplayView = 0;
    CAlarm::vReleaseAlarmInstance();
}

CViewMgr* CViewMgr::GetInstance() {
    if (!s_instance) s_instance = new CViewMgr;
    return s_instance;
}

BOOLEAN CViewMgr::AddDisplayView(CView* pView) {
    if (m_cntDisplayView >= 60) return FALSE;
    m_DisplayViewList[m_cntDisplayView++] = pView;
    return TRUE;
}

BOOLEAN CViewMgr::RemoveDisplayView(CView* pView) {
    for (S32 i = 0; i < m_cntDisplayView; ++i) {
        if (m_DisplayViewList[i] != pView) continue;
        for (S32 j = i; j + 1 < m_cntDisplayView; ++j)
            m_DisplayViewList[j] = m_DisplayViewList[j + 1];
        m_DisplayViewList[--m_cntDisplayView] = nullptr;
        return TRUE;
    }
    return FALSE;
}

int CViewMgr::OnTick() {
    const U32 now = n2k_now_ms();
    for (const LossRow& r : kLossChecks)
        if (NMEA2kSource_bIsSourceLost(r.kind, r.instance, now))
            GUI_vSetUIError(r.text, r.priority);
    CAlarm::pGetInstance()->OnTick();
    return 0;
}
