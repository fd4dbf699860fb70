// What other tasks call of the 3D chart task.
#pragma once

#include "core/types.h"

// TRUE stops the 3D chart from changing its picture while the screen is
// frozen; FALSE resumes.
void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze);
