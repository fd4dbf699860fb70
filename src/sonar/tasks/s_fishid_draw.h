// Fish symbols drawn on the sonar views from the fish histories the signal
// code keeps.
#pragma once

#include "sonar/signal/s_fishid.h"

// Fish symbols (and depth labels) on a standard sonar view: screen columns
// NewestColumn to OldestColumn show one list each, rows BottomPixel to
// TopPixel samples u32UpperSamples to u32LowerSamples; bSlanted drops the
// rows by one per column.
void S_FISHID_vDrawStandardFishHistory(BITMAP* pBmp, const FISH_TARGET_HISTORY* pTargetHistory,
                                       PIXEL OldestColumn, PIXEL NewestColumn, PIXEL BottomPixel,
                                       PIXEL TopPixel, U32 u32UpperSamples, U32 u32LowerSamples,
                                       UNIT_TYPE DepthUnits, COLOR NumberColor, BOOLEAN bSlanted);
// The same on the bottom-lock view: u32UpperSamples above and
// u32LowerSamples below the bottom of each stored column.
void S_FISHID_vDrawBottomLockFishHistory(BITMAP* pBmp, const FISH_TARGET_HISTORY* pTargetHistory,
                                         const FULL_SCREEN_TSU* pTSUStore, PIXEL LeftHandEdgePixel,
                                         PIXEL RightHandEdgePixel, U32 u32DisplayHeight,
                                         U32 u32UpperSamples, U32 u32LowerSamples,
                                         UNIT_TYPE DepthUnits, COLOR NumberColor);
// Fish on a side-looking view scrolling vertically, between its two corners.
void S_FISHID_vDrawVerticalFishHistory(const FISH_TARGET_HISTORY* pTargetHistory, BITMAP* pBmp,
                                       const POINT* pDeepestOldest,
                                       const POINT* pShallowestYoungest, U32 u32LowerSamples,
                                       UNIT_TYPE DepthUnits, BOOLEAN bSweepfanActive);
