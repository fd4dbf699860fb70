// Calls into the parts of the user-interface framework that are not built
// yet (the card review), with the least behaviour that keeps their callers
// correct. Each goes when its owner is built.
#include "core/h_database.h"
#include "ui/t_info.h"
#include "ui/t_view.h"
#include "ui/u_info.h"

// The review view's states are not kept yet.
void T_VIEW_vSetSRViewState(SR_VIEW_STATE) {}
