// What the chart side asks of the navigation store about AIS targets.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "nmea/ais/ais_types.h"

// The AIS target nearest the point (map metres) within fMaxNm nautical
// miles (0 or less: any distance) whose record is valid and has a position,
// while the AIS setting SAIS is on; of targets at the same distance the
// later in the pool. *ppTarget is null when there is none (FALSE). The
// caller holds RES_AIS_DATA.
BOOLEAN T_NAV_bFindNearbyAisTarget(const POINT* pPoint, double fMaxNm, ais_DeviceInfo** ppTarget);
