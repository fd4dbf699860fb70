// Setting profiles: three alternative sets of sonar settings and three of
// chart settings, each stored in 'S' items of its own.
#pragma once

#include "core/runtime/h_database.h"
#include "ui/framework/menu_priority.h"

constexpr int SONAR_PROFILE_SLOTS = 37;
constexpr int CHART_PROFILE_SLOTS = 20;
constexpr int PROFILE_COUNT = 3;

typedef struct {
    FOURCHARID fcid;
    DB_DATA_TYPE value;
} FCID_DB_PAIR;

typedef struct {
    FCID_DB_PAIR Settings[SONAR_PROFILE_SLOTS];
} SONAR_PROFILE_TYPE;

typedef struct {
    FCID_DB_PAIR Settings[CHART_PROFILE_SLOTS];
} CHART_PROFILE_TYPE;

void H_PROFILE_vSetSonarDefaultValue(void);
void H_PROFILE_vSetNavDefaultValue(void);
void H_PROFILE_vSetChartDefaultValue(void);
void H_PROFILE_vSetChartLayerDefaultValue(void);
BOOLEAN H_PROFILE_bLoadSonarProfile(void* source);
BOOLEAN H_PROFILE_bLoadChartProfile(void* source);
BOOLEAN H_PROFILE_bSaveSonarProfile(void* destination);
BOOLEAN H_PROFILE_bSaveChartProfile(void* destination);
BOOLEAN H_PROFILE_bResetSonarMenuSetting(void);
BOOLEAN H_PROFILE_bResetChartMenuSetting(void);
BOOLEAN H_PROFILE_bSaveSonarMenuSetting(MENU_PRIORITY menuItem, DB_DATA_TYPE value);
BOOLEAN H_PROFILE_bSaveChartMenuSetting(MENU_PRIORITY menuItem, DB_DATA_TYPE value);
BOOLEAN H_PROFILE_bSaveSonarNonMenuSetting(FOURCHARID item, DB_DATA_TYPE value);
BOOLEAN H_PROFILE_bSaveChartNonMenuSetting(FOURCHARID item, DB_DATA_TYPE value);
BOOLEAN H_PROFILE_bUpdateSonarMenuSetting(U32 profileIndex);
BOOLEAN H_PROFILE_bUpdateChartMenuSetting(U32 profileIndex);
// A main-menu row whose item the chart profiles keep: the row's place (the
// menu item a change comes from) and the item it edits.
struct PROFILE_MENU_ROW {
    MENU_PRIORITY menu;
    FOURCHARID item;
};
// The chart re-derives its layer items after a chart profile switch
// (T_CHART_LAYER_vSetupDatabaseItems(FALSE)), and its and the navigation's
// menu tables say which rows the chart profiles keep. The chart stands
// above the core, so it hands both in at start-up; until it does, a switch
// calls nothing and no menu row is kept.
struct PROFILE_CHART_CALLS {
    void (*pfLayerSetup)(BOOLEAN bForce);
    const PROFILE_MENU_ROW* pMenuRows;
    U32 menuRowCount;
};
// Held, not copied: *pCalls lives as long as the program.
void H_PROFILE_vSetChartCalls(const PROFILE_CHART_CALLS* pCalls);
BOOLEAN H_PROFILE_bRestoreSonarMenuSetting(void);
BOOLEAN H_PROFILE_bRestoreChartMenuSetting(void);

// Read access to a profile (index 0..2), for tests and the menus.
const SONAR_PROFILE_TYPE* h_profile_sonar(U32 index);
const CHART_PROFILE_TYPE* h_profile_chart(U32 index);
