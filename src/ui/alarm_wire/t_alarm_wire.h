// What the units of a network say to each other of their alarms: the
// payload of GMSG message 0x190001 (NETWORK_ALARM_MESSAGE, t_alarm.h), bytes
// in, a record out, and what a received one asks of this unit. Read alone,
// so it is tested and fuzzed without the alarm task.
#pragma once

#include "ui/framework/t_alarm.h"

// The alarm kind a peer's message ends here, or 0xFFFFFFFF when it ends
// none: no message, one that is no end, or a kind this unit does not have
// (logged, at most a few lines a second).
U32 network_alarm_ended(const NETWORK_ALARM_MESSAGE* pMessage);
