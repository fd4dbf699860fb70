// The global 256-entry colour table through which views, icons and palettes
// name their colours. Each section is written only by the task that owns it.
#pragma once

#include "graphics/g_types.h"

typedef struct tag_POS_COLOR_VARIATION {
    U32 u32Index;
    COLOR colorStandard;
    COLOR colorPOS;
} POS_COLOR_VARIATION;

extern COLOR* gCOLOR_pcolColorTable;

// Counts and indices are not range-tested: start + count must stay <= 256.
void COLOR_vSetColorTableSection(U32 u32StartIndex, U32 u32Count, const COLOR* pcolorSource);
void COLOR_vFetchColorTableSection(U32 u32StartIndex, U32 u32Count, COLOR* pcolorDest);
// Entry by entry in ascending order, so an overlapping copy upwards repeats.
void COLOR_vCopyColorTableSection(U32 u32SourceIndex, U32 u32DestinationIndex, U32 u32Count);
void COLOR_vSetStandardPalette(void);
void COLOR_vSetPOSPalette(void);
// Autopilot route and track colour codes 0..22; larger codes give 0x0000.
COLOR COLOR_vGetQuillonColorDef(U32 u32ColorIndex);

// The start-up contents of the table (for tests and palette owners).
extern const COLOR* const g_acolInitialColorTable;
