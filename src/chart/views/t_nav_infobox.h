// The navigation's readout boxes that draw themselves: each draws one
// 156 x 94 box with its lower-left corner at *ppt. The navigation task
// publishes them as pointer items (BPOS, BTIM, BTMO, BCTD, BTSP).
#pragma once

#include "ui/framework/t_info.h"

// Time to go over speed; nothing unless the unit navigates or IPNO is set.
void IBRF_vRenderTimeToGoOverSpeedInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection,
                                          U32 nLang);
// Cross-track error over distance to go; as above.
void IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                        VIB_DIRECTION eDirection, U32 nLang);
// The clock's time over its date; nothing while the clock is not known.
void IBRF_vRenderTimeDateInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
// The clock's time in large digits.
void IBRF_vRenderTimeOnlyInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
// Latitude over longitude; nothing when there is no position item.
void IBRF_vRenderPositionInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
// Lets the readout framework call the five boxes above (before their items
// are published).
void T_NAV_INFOBOX_vRegisterBoxes(void);
