// The chart layer switches: the layer mask setting SLAY and the on/off item
// of each chart layer that follows its bit.
#pragma once

#include "core/types.h"

// Writes the default mask to SLAY when it is missing, invalid or bForce is
// set, then sets every layer item from its bit of SLAY. The settings-profile
// code calls it with FALSE after loading a chart profile.
void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce);
// The selected chart source needs the custom detail set-up.
BOOLEAN T_CHART_LAYER_bIsCustomNeeded(void);
// Registers (TRUE) or removes the custom chart layer menu.
void T_CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bSetup);
