// The info task's client call: a task that brings a new data source puts
// its box item into a readout slot.
#pragma once

#include "core/runtime/types.h"

// Puts box item `fcidItemToBeDisplayed` into a readout slot, preferring
// `u32Desired_window` (1 to 5); TRUE when the item is shown afterwards.
BOOLEAN U_INFO_bDisplayInInfoBox(FOURCHARID fcidItemToBeDisplayed, U32 u32Desired_window);
