// The unit link's status screen: its geometry, and the view the task
// closes when the link goes.
#include "core/h_memory.h"
#include "core/mail_payload.h"
#include "unitlink/t_gateway_nav_private.h"

void T_GATEWAY_NAV_vRemoveNavDataView(void) {}

void T_GATEWAY_NAV_vHandleKey(MSGHEADER* pMail) {
    mail_dispose(pMail);
}

GwnStatusGeometry gwn_status_geometry(int rowH, int width) {
    GwnStatusGeometry g{};
    g.x0 = (width - 540) / 2 + 160;
    g.H = 9 * rowH + 86;
    g.y0 = 409 - g.H;
    g.U = (2 * (9 * rowH + 80)) / 3;
    g.R = (g.U - 45) / 6;
    g.linkX = g.x0 + 8;
    g.linkY = g.y0 + 6 * rowH + 55;
    g.linkW = 364;
    g.linkH = 3 * rowH + 16;
    g.unitsX = g.x0 + 8;
    g.unitsY = g.y0 + 8;
    g.unitsW = 364;
    g.unitsH = g.U - 17;
    return g;
}
