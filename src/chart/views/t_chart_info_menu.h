// The mails to the chart information task and the "Chart Info" and "Port
// Info" menus that send them: the questions the user asks about the chart.
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"
#include "nav/maths/nv_navig.h"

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
// Offers port information for a point (map metres and degrees).
void T_CHART_INFO_vHandlePortInfoMenu(const POINT* pMM, const POSITION* pDeg);
// Registers the "Chart Info" and "Port Info" menus and their items.
void T_CHART_INFO_vRegisterMenus(void);
