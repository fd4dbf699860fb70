// What the view, keyboard and view-key tasks call of the NMEA 2000
// instrument views: start-up, per-frame ticks, settings notifications and
// the view-selection pop-up.
#pragma once

#include "core/h_database.h"
#include "ui/u_view.h"

BOOLEAN NMEA2kSource_bInit(void);
BOOLEAN GUI_bStart(void);
// First CMD_ID_RUN_SYSTEM of the view task: builds the view-selection pop-up.
BOOLEAN GUI_bRunStart(void);
// Every CMD_ID_NEW_DATA of the view task, before the task handles it; the
// mail stays the view task's.
void GUI_vHandleNewData(MESSAGE_NEW_DATA* pMsg);
// The start of every composed frame.
void GUI_OnTick(void);
// Before an expedited frame: the instrument view redraws its static part.
void GUI_vSetRedrawStaticPart(void);
void GUI_vRestoreSlotsDefault(void);
void GUI_vRegisterGatewayMenus(void);
void GUI_vRegisterNMEA2KUnits(void);
void GUI_vUnRegisterGatewayMenus(void);
void GUI_vUnRegisterNMEA2KUnits(void);
void GUI_vSaveN2KViewsVisibility(void);
// A view with a "Views" entry came (TRUE) or went (FALSE).
void GUI_vSetViewRegisteration(LAYER_ID eLayer, BOOLEAN bRegistered);
void GUI_vUnRegisterSelectViewMenu(void);
void GUI_vRegisterSelectViewMenu(void);
