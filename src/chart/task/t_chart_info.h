// The chart information task (CHARTINFOTASK, mailbox M_CHART_INFO, key
// TCIN): the searches that answer the user's questions about the chart run
// here, asked for by mail, and fill the information panel, open the
// pilot-book viewer or move the cursor. The module also owns the "Chart
// Info" and "Port Info" menus.
#pragma once

#include "chartinfo/ports/Gp_bluep.h"
#include "core/runtime/message.h"
#include "core/runtime/types.h"
#include "nav/maths/nv_navig.h"
#include "vchart/Gp2Chart.h"

typedef enum : U32 {
    INFO_REQUEST_INFO = 0,
    INFO_REQUEST_PILOT_BOOK = 1,
    INFO_REQUEST_PANORAMIC_PHOTO = 2,
} INFO_REQUEST_TYPE;

typedef enum : U32 {
    INFO_MENU_NEAREST_PORT = 0,
    INFO_MENU_NEAREST_TIDE = 1,
    INFO_MENU_NEAREST_CURRENT = 2,
    INFO_MENU_NEAREST_VESSEL = 3,
} INFO_MENU_SELECTION;

typedef enum : U32 {
    PORT_INFO_MENU_INFO = 0,
    PORT_INFO_MENU_PILOT_BOOK = 1,
    PORT_INFO_MENU_PANORAMIC_PHOTO = 2,
} PORT_INFO_MENU_SELECTION;

// CMD_ID_CHART_INFO_REQUEST.
typedef struct {
    GENERIC_MESSAGE header;
    POINT ptMM;
    POSITION pos;
    INFO_REQUEST_TYPE request_type;
    BOOLEAN bIsPortPos; // the photo request's point is a port's position
} MSG_CHART_INFO_REQUEST;

// CMD_ID_CHART_INFO_MENU and CMD_ID_PORT_INFO_MENU.
typedef struct {
    GENERIC_MESSAGE header;
    U32 selection;
} MSG_CHART_INFO_MENU;
typedef MSG_CHART_INFO_MENU MSG_PORT_INFO_MENU;

// Client calls (any task): a request mail to the task, priority 3.
void T_CHART_INFO_vRequest(const POINT* pPoint, const POSITION* pPos);
void T_CHART_INFO_vRequestPilotBook(const POINT* pPoint, const POSITION* pPos);
void T_CHART_INFO_vRequestPanoramicPhoto(const POINT* pPoint, const POSITION* pPos,
                                         BOOLEAN bIsPortPos);
// Menu actions (menu task): one mail each.
void T_CHART_INFO_vChartInfoNearestPort(void);
void T_CHART_INFO_vChartInfoNearestTide(void);
void T_CHART_INFO_vChartInfoNearestCurrent(void);
void T_CHART_INFO_vChartInfoNearestTargetVessel(void);
void T_CHART_INFO_vPortInfoInfo(void);
void T_CHART_INFO_vPortInfoPilotBook(void);
void T_CHART_INFO_vPortInfoPanoramicPhoto(void);
// Moves the cursor onto the AIS target nearest the point (chart map
// metres), any distance: FALSE when AIS is off, there is none, or a chart
// read failed.
BOOLEAN T_CHART_INFO_bHandleAisInfoMenu(const POINT* pPoint);
// Registers the "Chart Info" and "Port Info" menus and their items.
void T_CHART_INFO_vRegisterMenus(void);

// Panoramic photos and pilot-book pages of ports (t_nav_info_photo.cpp).
// TRUE when a photo object belongs to the point; the contexts are left on
// it. Holds the chart-library lock per call under the caller's recovery point.
BOOLEAN T_NAV_INFO_bSearchForPhoto(const POINT* pPoint, MAPCONTEXT2* pMap,
                                   FEATURECONTEXT2* pFeature, RESOURCECONTEXT2** ppResource,
                                   BOOLEAN bIsPortPos);
// Loads the point's photo into the open panel in photo mode.
void T_NAV_INFO_vOpenPanoramicPhoto(const POINT* pPoint, const POSITION* pPos, BOOLEAN bIsPortPos);
// TRUE when the port at the point has a pilot-book page: its file name, the
// port's name and the chart id (each output optional).
BOOLEAN T_NAV_INFO_bPortHasPilotBookEntry(const POINT* pPoint, char* pFileName, U32 u32FileRoom,
                                          char* pMarinaName, U32 u32MarinaRoom, S32* pnChartId);
// Asks the pilot-book viewer for the port's page.
void T_NAV_INFO_vOpenPilotBook(const POINT* pPoint, const POSITION* pPos);
