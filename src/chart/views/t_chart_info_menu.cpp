// The chart information task's client side: the request mails, the menu
// actions, the "Chart Info" and "Port Info" menus and what the INFO key does
// at a chart point. Called from the menu and navigation tasks; the task
// itself is t_chart_info.cpp.
#include "chart/views/t_chart_info_menu.h"
#include "chart/views/t_chart_nav.h"
#include "chart/views/t_nav_info.h"
#include "chart/views/t_nav_info_internal.h"
#include "chart/access/u_chart_cache.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "lang/chart.h"
#include "lang/nav.h"
#include "lang/views.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_menu.h"

#include <cstring>

namespace {

template <typename M> M* new_mail(CMD_ID cmd) {
    auto* m = static_cast<M*>(H_MEMORY_pvMalloc(sizeof(M)));
    memset(static_cast<void*>(m), 0, sizeof *m);
    m->header.Cmd = cmd;
    return m;
}

void post(GENERIC_MESSAGE* m) {
    L_MBOX_Send(M_CHART_INFO, &m->msghdr, MSG_PRIORITY_NORMAL, 0);
}

void request(const POINT* p, const POSITION* q, INFO_REQUEST_TYPE type, BOOLEAN port) {
    auto* m = new_mail<MSG_CHART_INFO_REQUEST>(CMD_ID_CHART_INFO_REQUEST);
    if (p) m->ptMM = *p;
    if (q) m->pos = *q;
    m->request_type = type;
    m->bIsPortPos = port;
    post(&m->header);
}

void menu(CMD_ID cmd, U32 selection) {
    auto* m = new_mail<MSG_CHART_INFO_MENU>(cmd);
    m->selection = selection;
    post(&m->header);
}

// The entries of the port menu now open; the menu task reads them after the
// call returns, so they live here.
LANG_TEXT* pAvailableInfo[3];

} // namespace

void T_CHART_INFO_vRequest(const POINT* pPoint, const POSITION* pPos) {
    request(pPoint, pPos, INFO_REQUEST_INFO, FALSE);
}

void T_CHART_INFO_vRequestPilotBook(const POINT* pPoint, const POSITION* pPos) {
    request(pPoint, pPos, INFO_REQUEST_PILOT_BOOK, FALSE);
}

void T_CHART_INFO_vRequestPanoramicPhoto(const POINT* pPoint, const POSITION* pPos,
                                         BOOLEAN bIsPortPos) {
    request(pPoint, pPos, INFO_REQUEST_PANORAMIC_PHOTO, bIsPortPos);
}

void T_CHART_INFO_vChartInfoNearestPort(void) {
    menu(CMD_ID_CHART_INFO_MENU, INFO_MENU_NEAREST_PORT);
}
void T_CHART_INFO_vChartInfoNearestTide(void) {
    menu(CMD_ID_CHART_INFO_MENU, INFO_MENU_NEAREST_TIDE);
}
void T_CHART_INFO_vChartInfoNearestCurrent(void) {
    menu(CMD_ID_CHART_INFO_MENU, INFO_MENU_NEAREST_CURRENT);
}
void T_CHART_INFO_vChartInfoNearestTargetVessel(void) {
    menu(CMD_ID_CHART_INFO_MENU, INFO_MENU_NEAREST_VESSEL);
}
void T_CHART_INFO_vPortInfoInfo(void) {
    menu(CMD_ID_PORT_INFO_MENU, PORT_INFO_MENU_INFO);
}
void T_CHART_INFO_vPortInfoPilotBook(void) {
    menu(CMD_ID_PORT_INFO_MENU, PORT_INFO_MENU_PILOT_BOOK);
}
void T_CHART_INFO_vPortInfoPanoramicPhoto(void) {
    menu(CMD_ID_PORT_INFO_MENU, PORT_INFO_MENU_PANORAMIC_PHOTO);
}

void T_CHART_INFO_vRegisterMenus(void) {
    U_MENU_bRegisterInfoMenu(&lang::Chart_Info);
    U_MENU_bRegisterInfoActionMenu(&lang::Nearest_Port, &lang::Chart_Info, MENU_NEAREST_PORT,
                                   T_CHART_INFO_vChartInfoNearestPort, FALSE, M_BASIC);
    U_MENU_bRegisterInfoActionMenu(&lang::Nearest_Tide_Station, &lang::Chart_Info,
                                   MENU_NEAREST_TIDE, T_CHART_INFO_vChartInfoNearestTide, FALSE,
                                   M_BASIC);
    U_MENU_bRegisterInfoActionMenu(&lang::Nearest_Current_Station, &lang::Chart_Info,
                                   MENU_NEAREST_CURRENT, T_CHART_INFO_vChartInfoNearestCurrent,
                                   FALSE, M_BASIC);
    U_MENU_bRegisterInfoMenu(&lang::Port_Info);
    U_MENU_bRegisterInfoActionMenu(&lang::Port_Information, &lang::Port_Info, MENU_PORT_INFO_INFO,
                                   T_CHART_INFO_vPortInfoInfo, FALSE, M_BASIC);
    U_MENU_bRegisterInfoActionMenu(&lang::Pilot_Book, &lang::Port_Info, MENU_PORT_INFO_PILOT,
                                   T_CHART_INFO_vPortInfoPilotBook, FALSE, M_BASIC);
    U_MENU_bRegisterInfoActionMenu(&lang::Panoramic_Photo, &lang::Port_Info, MENU_PORT_INFO_PHOTO,
                                   T_CHART_INFO_vPortInfoPanoramicPhoto, FALSE, M_BASIC);
}

void T_CHART_INFO_vAddNearestTargetVessel(void) {
    U_MENU_bRegisterInfoActionMenu(&lang::Nearest_Target_Vessel, &lang::Chart_Info,
                                   MENU_NEAREST_VESSEL, T_CHART_INFO_vChartInfoNearestTargetVessel,
                                   FALSE, M_BASIC);
}

void T_CHART_INFO_vHandlePortInfoMenu(const POINT* pMM, const POSITION* pDeg) {
    if (!pMM || !pDeg) return;
    const POINT p = nav_info::offset(*pMM, true);
    POSITION q{};
    nv_MeterToDegr(&p, &q);
    chart_recover([&] {
        static MAPCONTEXT2 map;
        static FEATURECONTEXT2 feature;
        RESOURCECONTEXT2* res = nullptr;
        POINT port{};
        SINT code = -1;
        if (T_NAV_INFO_bGetPortAtCursor(&p, &port, &code)) {
            const BOOLEAN book =
                T_NAV_INFO_bPortHasPilotBookEntry(&p, nullptr, 0, nullptr, 0, nullptr);
            const BOOLEAN photo = T_NAV_INFO_bSearchForPhoto(&port, &map, &feature, &res, TRUE);
            if (book || photo) {
                log_me("bPhotoAvailable\n");
                U8 n = 0;
                pAvailableInfo[n++] = &lang::Port_Information;
                if (book) pAvailableInfo[n++] = &lang::Pilot_Book;
                if (photo) pAvailableInfo[n++] = &lang::Panoramic_Photo;
                U_MENU_ActivateInfoMenu(&lang::Port_Info, pAvailableInfo, n);
                return;
            }
            T_NAV_INFO_vSetup(FALSE, TRUE);
            T_CHART_INFO_vRequest(pMM, pDeg);
            return;
        }
        if (T_NAV_INFO_bSearchForPhoto(&p, &map, &feature, &res, FALSE)) {
            T_NAV_INFO_vSetup(TRUE, TRUE);
            T_CHART_INFO_vRequestPanoramicPhoto(&p, &q, FALSE);
            return;
        }
        T_NAV_INFO_vSetup(FALSE, TRUE);
        T_CHART_INFO_vRequest(pMM, pDeg);
    });
}
