// The chart layer lists handed to the plotter for each chart detail level,
// and the custom detail level: 28 layer switches (JL00..JL27) mirrored into
// the bits of the mask setting SLAY, 27 of them in the sub-menu "Custom
// Chart Layers".
#pragma once

#include "core/runtime/types.h"

// Which layer groups a picture draws.
typedef enum {
    LAYER_TOKEN_WEATHER = 2,    // also every picture that is not a chart view
    LAYER_TOKEN_UNDERWATER = 3, // detail level 2
    LAYER_TOKEN_NAVIGATION = 4, // detail level 1
    LAYER_TOKEN_BASIC = 5,      // and every other value
    LAYER_TOKEN_CUSTOM = 6,     // the custom table under the SLAY mask
} LAYER_TOKENS;

// Every switch on but "Nature Of Seabed" (bit 17).
constexpr U32 T_CHART_LAYER_DEFAULT_MASK = 0xFFFDFFFFu;
constexpr U32 T_CHART_LAYER_GROUP_SLOTS = 32;
constexpr U32 T_CHART_LAYER_CODE_SLOTS = 200;

// Builds the two lists for a token (kept while the token and the switches
// stay the same).
void T_CHART_LAYERS_vSetupLayers(LAYER_TOKENS eLayerToken);
// The lists of the temporary declutter (coastline only); the next
// T_CHART_LAYERS_vSetupLayers builds its token's lists again.
void T_CHART_LAYERS_vSetupChartDeclutterLayer(void);
// The two-entry pointer lists for plt_SetLayerOnOff (second entry NULL):
// group numbers (unused 0xFF) and layer codes (unused 0).
const UCHAR* const* T_CHART_LAYERS_pu8GetGroupListPointer(void);
const UCHAR* const* T_CHART_LAYERS_pu8GetLayerListPointer(void);

// Writes the default mask to SLAY when it is missing, invalid or bForce is
// set, then sets every layer item from its bit of SLAY. The settings-profile
// code calls it with FALSE after loading a chart profile.
void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce);
// The selected chart source needs the custom detail set-up.
BOOLEAN T_CHART_LAYER_bIsCustomNeeded(void);
// Registers (TRUE) or removes the custom chart layer menu.
void T_CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bSetup);
// Applies one switch (JL00..JL27) to SLAY; other keys change nothing.
void T_CHART_LAYER_vProcessLayerChange(FOURCHARID fcid, BOOLEAN bNewState);
// Registers the mailbox for changes of the 28 switch items.
void T_CHART_LAYER_vRegisterForDatabaseItems(MBOX mailBox);
