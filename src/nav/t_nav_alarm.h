// Navigation notes shown through the alarm task.
#pragma once

#include "core/types.h"

// Shows the text as it stands as a navigation note (countdown 5).
void T_NAV_ALARM_vSetNavUIRawNote(const char* pString);
