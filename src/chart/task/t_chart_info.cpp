// The chart information task: every search that answers a question about the
// chart runs here, asked for by mail, so the asking task carries on. Results
// fill the information panel, open the pilot-book viewer or move the cursor.
#include "chart/task/t_chart_info.h"
#include "chart/task/t_chart_info_internal.h"

#include "chart/views/t_chart_info_menu.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_nav_info.h"
#include "chart/views/t_nav_info_graph.h"
#include "chart/views/t_nav_info.h"
#include "chart/access/u_chart_cache.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/mail_payload.h"
#include "host/devices/host_dev.h"
#include "lang/chart.h"
#include "lang/nav.h"
#include "nav/maths/datum.h"
#include "nav/engine/t_nav.h"
#include "nav/note/t_nav_note.h"
#include "navstore/store/t_nav_ais.h"
#include "navstore/store/t_nav_store.h"
#include "wpmanager/window/t_nav_edit.h"

namespace {

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void put_float(FOURCHARID key, F32 v, DATA_TYPE type) {
    H_DATABASE_bUpdateEverythingFloat(key, v, P_NORMAL, type, nullptr, DB_NO_TIMEOUT);
}

BOOLEAN boat_position(POINT* p) {
    return db_read_valid_s32(FCID("ILAT"), &p->y) && db_read_valid_s32(FCID("ILON"), &p->x) ? TRUE
                                                                                            : FALSE;
}

// The nearest site of the qualifier to the (offset) boat among every
// chart's port-services table; on equal distance the earlier table wins.
bool nearest_site(SITE_QUALIFIER qualifier, const POINT& boat, POINT* site) {
    POSITION from{};
    nv_MeterToDegr(&boat, &from);
    bool found = false;
    double best = 0;
    for (S32 k = 0; k < s_Charts.nNumCharts && k < static_cast<S32>(CHART_MAX_CHARTS); ++k) {
        BPTABLE* table = s_Charts.pBluePagesTable[k];
        if (!table) continue;
        SINT list[2] = {};
        POINT at{};
        {
            MutexHold library(RES_CHART_MMC);
            if (bp_SetSiteFilters(table, qualifier, ALL_SITES, nullptr) != BP_SUCCESS ||
                bp_GetClosestPortCodes(table, boat.x, boat.y, list, 1) != BP_SUCCESS ||
                list[0] < 1 || bp_GetPortCoord(table, list[1], &at) != BP_SUCCESS)
                continue;
        }
        POSITION to{};
        double bearing = 0, nm = 0;
        if (nv_Failed(nv_MeterToDegr(&at, &to)) || nv_Failed(nv_RouteAngle(&boat, &at, &bearing)) ||
            nv_Failed(nv_CalcDistance(&from, &to, bearing, &nm)))
            continue;
        if (!found || nm < best) {
            found = true;
            best = nm;
            *site = at;
        }
    }
    return found;
}

// Puts the cursor on a site found for the boat: both given in chart
// (offset) map metres.
void cursor_to_site(const POINT& site, const POINT& boat, POSITION* deg) {
    const POINT s = nav_info::unoffset(site);
    const POINT b = nav_info::unoffset(boat);
    T_NAV_vMakeCursorActive();
    F32 heading = 0;
    if (db_read_valid_f32(FCID("IHDG"), &heading)) put_float(FCID("ICHD"), heading, D_HEADING);
    db_put_position_mm(FCID("ICLT"), FCID("ICLN"), s.y, s.x);
    nv_MeterToDegr(&s, deg);
    double lat = deg->lat, lon = deg->lon;
    U32 datum = 0;
    if (db_read_valid_u32(FCID("SDTM"), &datum))
        WGS84_2_Datum(deg->lat, deg->lon, &lat, &lon, static_cast<DATUM_PLANE>(datum));
    put_float(FCID("ICTD"), static_cast<F32>(lat), D_POSITION_LAT);
    put_float(FCID("ICND"), static_cast<F32>(lon), D_POSITION_LON);
    T_NAV_vUpdateCursorDistAndBearing(&b, &s);
}

void nearest(U32 selection) {
    static LANG_TEXT* const kNone[] = {&lang::No_Ports, &lang::No_Tide_Stations,
                                       &lang::No_Current_Stations, &lang::No_Target_Vessels};
    if (selection > INFO_MENU_NEAREST_VESSEL) return;
    POINT boat{};
    if (!boat_position(&boat)) {
        T_NAV_vSetNavUIError(&lang::Fix_Required);
        click(false);
        return;
    }
    const POINT b = nav_info::offset(boat, true);
    const BOOLEAN done = chart_recover(FALSE, [&]() -> BOOLEAN {
        click(true);
        if (selection == INFO_MENU_NEAREST_VESSEL) {
            if (T_CHART_INFO_bHandleAisInfoMenu(&b)) return TRUE;
            T_NAV_INFO_vReset(14);
            return FALSE;
        }
        if (selection != INFO_MENU_NEAREST_PORT) T_NAV_INFO_vSetup(FALSE, TRUE);
        static const SITE_QUALIFIER kQualifier[] = {PORT, SITE_QUALIFIER_TIDE_STATION,
                                                    SITE_QUALIFIER_CURRENT_STATION};
        POINT site{};
        if (!nearest_site(kQualifier[selection], b, &site)) {
            T_NAV_INFO_vReset(14);
            return FALSE;
        }
        POSITION deg{};
        cursor_to_site(site, b, &deg);
        const POINT shown = nav_info::unoffset(site);
        if (selection == INFO_MENU_NEAREST_PORT)
            T_CHART_INFO_vHandlePortInfoMenu(&shown, &deg);
        else
            T_CHART_INFO_vRequest(&shown, &deg);
        return TRUE;
    });
    if (done) return;
    T_NAV_INFO_vReset(14);
    T_NAV_vSetNavUINote(kNone[selection], nullptr, FALSE);
    click(false);
}

void port_menu(U32 selection) {
    chart_recover([&] {
        S32 x = 0, y = 0;
        if (!db_read_valid_position_mm(FCID("ICLT"), FCID("ICLN"), &y, &x)) return;
        const POINT cursor{x, y};
        const POINT c = nav_info::offset(cursor, true);
        click(true);
        POINT port{};
        SINT code = -1;
        switch (selection) {
        case PORT_INFO_MENU_INFO: {
            F32 lat = 0, lon = 0;
            if (!db_read_valid_f32(FCID("ICTD"), &lat) || !db_read_valid_f32(FCID("ICND"), &lon))
                return;
            const POSITION q{lat, lon};
            T_NAV_INFO_vSetup(FALSE, TRUE);
            T_CHART_INFO_vRequest(&cursor, &q);
            break;
        }
        case PORT_INFO_MENU_PILOT_BOOK:
        case PORT_INFO_MENU_PANORAMIC_PHOTO: {
            if (!T_NAV_INFO_bGetPortAtCursor(&c, &port, &code)) return;
            POSITION q{};
            nv_MeterToDegr(&port, &q);
            if (selection == PORT_INFO_MENU_PILOT_BOOK) {
                T_CHART_INFO_vRequestPilotBook(&port, &q);
            } else {
                T_NAV_INFO_vSetup(TRUE, TRUE);
                T_CHART_INFO_vRequestPanoramicPhoto(&port, &q, TRUE);
            }
            break;
        }
        default:
            break;
        }
    });
}

void handle_request(const MSG_CHART_INFO_REQUEST* m) {
    switch (m->request_type) {
    case INFO_REQUEST_PILOT_BOOK:
        T_NAV_INFO_vOpenPilotBook(&m->ptMM, &m->pos);
        break;
    case INFO_REQUEST_PANORAMIC_PHOTO:
        T_NAV_INFO_vOpenPanoramicPhoto(&m->ptMM, &m->pos, m->bIsPortPos);
        break;
    default:
        T_NAV_INFO_vFill(&m->ptMM, &m->pos);
        break;
    }
}

} // namespace

void T_CHART_INFO_vHandleMail(MSGHEADER* h) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(h);
    switch (g->Cmd) {
    case CMD_ID_NEW_DATA:
        if (reinterpret_cast<const MESSAGE_NEW_DATA*>(h)->FourCharId == FCID("SPAL"))
            T_NAV_INFO_vRedrawGraph();
        break;
    case CMD_ID_RUN_SYSTEM:
        T_CHART_INFO_vRegisterMenus();
        break;
    case CMD_ID_CHART_INFO_MENU:
        nearest(reinterpret_cast<const MSG_CHART_INFO_MENU*>(h)->selection);
        break;
    case CMD_ID_CHART_INFO_REQUEST:
        handle_request(reinterpret_cast<const MSG_CHART_INFO_REQUEST*>(h));
        break;
    case CMD_ID_PORT_INFO_MENU:
        port_menu(reinterpret_cast<const MSG_PORT_INFO_MENU*>(h)->selection);
        break;
    default:
        break;
    }
}

namespace {

std::string dump_text() {
    return T_NAV_INFO_sDumpText();
}

} // namespace

BOOLEAN T_CHART_INFO_bHandleAisInfoMenu(const POINT* pPoint) {
    if (!pPoint) return FALSE;
    return chart_recover(FALSE, [&]() -> BOOLEAN {
        BOOLEAN on = FALSE;
        if (!db_read_valid_bool(FCID("SAIS"), &on) || !on) return FALSE;
        MutexHold ais(RES_AIS_DATA);
        ais_DeviceInfo* target = nullptr;
        if (!T_NAV_bFindNearbyAisTarget(pPoint, 0.0, &target) || !target) return FALSE;
        T_NAV_vCursorToAisPoint(target);
        return TRUE;
    });
}

void T_CHART_INFO_vMain(void) {
    if (db_task_mailbox(FCID("TCIN")) != 0) {
        ERROR_error(__FILE_NAME__, __LINE__,
                    "Somebody else registered the Chart Info Task Mailbox");
        U_RESET_vReset(FALSE, FALSE);
    }
    db_publish_task_mailbox(FCID("TCIN"), M_CHART_INFO, "Chart Info Task Mailbox");
    host_control_add_dump("info-panel", dump_text);
    H_DATABASE_bRegisterForDataWithConditions(FCID("SPAL"), M_CHART_INFO, TRUE, FALSE, FALSE);
    for (;;) {
        L_SEMA_Wait(SEMA_MBOX_CHART_INFO);
        while (MSGHEADER* h = L_MBOX_Receive(M_CHART_INFO)) {
            T_CHART_INFO_vHandleMail(h);
            mail_dispose(h);
        }
    }
}
