// The depth alarms with the clock given, and their states, for tests.
#pragma once

#include "sonar/tasks/s_depthalarm.h"

void s_depthalarm_compare_at(DEPTH_SOURCE eDepthSource, F32 fCurrentDepth, F32 fAlarmSetPoint,
                             U32 u32NowMs);
void s_depth2alarm_compare_at(DEPTH_SOURCE eDepthSource, F32 fCurrentDepth, F32 fShallow, F32 fDeep,
                              U32 u32NowMs);
DEPTH_ALARM_STATE s_depthalarm_state(DEPTH_SOURCE eDepthSource);
void s_depthalarm_reset(void);
