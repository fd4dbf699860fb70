// The instrument alarms: thirteen items watched against the user's limits
// and switches; each condition raises its alarm once when crossed and
// clears it when back.
#pragma once

#include "core/runtime/h_database.h"
#include "n2k/CMap.h"
#include "n2k/datadict.h"
#include "ui/framework/t_alarm.h"

typedef enum : U32 { LOWER = 0, GREATER = 1, EQUALER = 2 } COMPARER;

struct CAlarmProperty {
    DATA_ID m_DataID;
    COMPARER m_Comparer;
    BOOLEAN m_bActivated;
    LANG_TEXT* m_pMessage;
    FOURCHARID m_fcid;
    FOURCHARID m_ufcid;
    F32 m_fMinValue;
};

class CAlarm {
  public:
    CAlarm();
    ~CAlarm();
    static CAlarm* pGetInstance();
    static void vReleaseAlarmInstance();
    void OnTick();
    void vCheckNMEA2KAlarms(DATA_ID item, const DB_DATA_TYPE* pValue);
    static void vAddAlarm(ALARM_PRIORITY priority, LANG_TEXT* pText);
    static void vClearAlarm(ALARM_PRIORITY priority);

    map<unsigned int, CAlarmProperty*> m_Alarms;
    _mymap_base<unsigned int, CAlarmProperty*>* m_It = nullptr;
    static CAlarm* pInstance;
};
