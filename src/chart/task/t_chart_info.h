// The chart information task (CHARTINFOTASK, mailbox M_CHART_INFO, key
// TCIN): the searches that answer the user's questions about the chart run
// here, asked for by mail (chart/views/t_chart_info_menu.h), and fill the
// information panel, open the pilot-book viewer or move the cursor.
#pragma once

#include "nav/maths/nv_navig.h"

// Moves the cursor onto the AIS target nearest the point (chart map
// metres), any distance: FALSE when AIS is off, there is none, or a chart
// read failed.
BOOLEAN T_CHART_INFO_bHandleAisInfoMenu(const POINT* pPoint);
