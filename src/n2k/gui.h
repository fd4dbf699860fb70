// What the view, keyboard and view-key tasks call of the NMEA 2000
// instrument views: start-up, per-frame ticks, settings notifications and
// the view-selection pop-up.
#pragma once

#include "core/h_database.h"
#include "ui/u_view.h"

BOOLEAN NMEA2kSource_bInit(void);

// The NMEA 2000 data store as the data-item broadcast receiver and the
// network source selection use it. A source is named by its 64-byte text.
BOOLEAN NMEA2kSource_bCheckNMEA2KGateway(U32 dataId, U32 u32Value, char* pCSourceInfo);
BOOLEAN NMEA2kSource_bSaveSource(U32 dataId, char* pSourceInfo, U32* pu32Index, U8* pu8Instance);
BOOLEAN NMEA2kSource_bUpdateData(U32 u32SourceIndex, U8 u8SelectedInstance, U32 dataId,
                                 DATA_TYPE dataType, U32 u32Value);
BOOLEAN NMEA2kSource_bDataRefresh(U32 u32tick);
BOOLEAN NMEA2kSource_bIsSelectedNMEA2kGPS(U32 dataId, char* pSourceInfo);
BOOLEAN NMEA2kSource_bGPSAvailable(void);
void NMEA2kSource_vSelectNMEA2kGPS(char* pSourceInfo, BOOLEAN bSave);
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
