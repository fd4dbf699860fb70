// The settings that shape the chart picture and their defaults.
#pragma once

#include "core/runtime/types.h"

// Writes every chart setting's default: weak defaults that fill only items
// never set (FALSE, at task start), or factory defaults that overwrite the
// user's values (TRUE, at a factory reset).
void T_CHART_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);
