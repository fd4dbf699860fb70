// The radar view task's calls for other tasks.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"

// The transmission actions, called by the menus, the radar server and client
// tasks and the handheld remote in their own threads: they switch the hot
// menus' items and write CRXM (and CRXT).
void T_RADAR_vToggleStartTransmission(void);
void T_RADAR_vToggleStopTransmission(void);
void T_RADAR_vToggleTimedTransmission(void);
// The radar server's word, before it writes the lost state, that the sensor
// fell silent while transmitting: the view task tells the user once the
// radar views have gone.
void radar_note_lost_while_transmitting(void);
// Shows or removes the blinking standby message of timed transmission.
void T_RADAR_vLoadStandbyMessageLayer(BOOLEAN bShow);
// Shows or removes the blinking "Simulation" message of a client whose master
// plays a recording.
void T_RADAR_vLoadSimMessageLayer(BOOLEAN bShow);
