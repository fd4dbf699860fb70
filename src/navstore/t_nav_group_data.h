// The group tree's calls that the store's write side makes.
#pragma once

#include "core/types.h"

U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void);
// Links one item into a group (or route); FALSE when it cannot.
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 groupId, U16 itemId);
// Reports a store error at a source line through the manager's note.
void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, S32 nLine);
