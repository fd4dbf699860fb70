// What the view, keyboard and view-key tasks call of the NMEA 2000
// instrument views: start-up, per-frame ticks, settings notifications and
// the view-selection pop-up.
#pragma once

#include "core/runtime/h_database.h"
#include "n2k/nmea2ksource.h"
#include "ui/framework/t_alarm.h"
#include "ui/client/u_view.h"

// Once at the view task's start, after NMEA2kSource_bInit: offsets,
// catalogue, the stored units, and the settings the instruments watch.
BOOLEAN GUI_bStart(void);
// First CMD_ID_RUN_SYSTEM of the view task: creates the four views, binds
// their slots (storing the defaults of empty keys); NMEA 2000 data counts as
// absent until it flows.
BOOLEAN GUI_bRunStart(void);
// Deletes the four views and frees the text cache.
BOOLEAN GUI_bStop(void);
// Every CMD_ID_NEW_DATA of the view task, before the task handles it; the
// mail stays the view task's.
void GUI_vHandleNewData(MESSAGE_NEW_DATA* pMsg);
// The start of every composed frame.
void GUI_OnTick(void);
// Before an expedited frame: the instrument view on screen redraws its
// static part.
void GUI_vSetRedrawStaticPart(void);
// The user restored the defaults: units by market, no sources, no values,
// no offsets.
void GUI_vRestoreSlotsDefault(void);
// Raises an instrument alarm with the text (CMD_ID_SET_ALARM to TALR);
// FALSE when the alarm task is not there.
BOOLEAN GUI_vSetUIError(LANG_TEXT* pText, ALARM_PRIORITY priority);
BOOLEAN GUI_bIsSourceAvailable(U32 u32Context);
void GUI_UpdateData(FOURCHARID key, const DB_DATA_TYPE* pData);
// Rebuilds the source check lists (the menu task, as the gateway menu opens).
void GUI_vSetupDataSourceMenus(void);
BOOLEAN GUI_bIsDataSourceSelected(U32 u32Context);
BOOLEAN GUI_bUserSelectDataSource(U32 u32Context);
void GUI_vRegisterGatewayMenus(void);
void GUI_vRegisterNMEA2KUnits(void);
void GUI_vUnRegisterGatewayMenus(void);
void GUI_vUnRegisterNMEA2KUnits(void);
void GUI_vSaveN2KViewsVisibility(void);

// The readout menus, for the menu task.
void GUI_pGetCurrentItemName(U32 u32Index, LANG_TEXT** ppSubName);
void GUI_vRegisterReadoutSubMenuItems(U32 u32Index);
void GUI_vResetReadoutSubMenuStatus(void);
void GUI_vUpdateReadoutMenuItems(void);
BOOLEAN GUI_vGetReadoutSubMenuStatus(void);
void GUI_unRegisterALLReadoutSubMenuItems(U32 u32View);

class CView;
// The instrument view of a layer once the run start has created it.
CView* n2k_view(U32 u32Layer);
