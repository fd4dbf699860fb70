// The chart information task's mail handling, apart from its loop so that a
// test can hand it one mail in the task's place.
#pragma once

#include "core/runtime/message.h"

// Handles one mail of the task's mailbox; the caller disposes of it.
void T_CHART_INFO_vHandleMail(MSGHEADER* h);
