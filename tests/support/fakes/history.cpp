// The sonar history's calls from the owners above it, for programs that link
// them without the sonar library: there the history holds no column.
#include "sonar/t_n_history.h"

// No sonar pane to draw.
void T_N_HISTORY_vDrawSonarSplit(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}
