// The radar views are not built yet: no view is a radar view.
#include "radar/t_radar.h"

BOOLEAN T_RADAR_bIsMyRadarInfoView(U32) {
    return FALSE;
}
