// Navigation notes shown through the alarm task.
#pragma once

#include "core/types.h"

// Shows the text as it stands as a navigation note (countdown 5).
void T_NAV_ALARM_vSetNavUIRawNote(const char* pString);

// Queues a confirmation box with the standard title and choices: "Yes"
// runs pYes, "No" runs pNo (either may be null).
void T_NAV_CONF_vSetup(const char* pStatement, void (*pYes)(void), void (*pNo)(void));
