// What the readout modules share among themselves and with their tests.
#pragma once

#include "core/runtime/h_database.h"
#include "ui/framework/t_info.h"

// Room for a time or date text of the time formatter.
constexpr int T_INFO_TIME_TEXT_SIZE = 16;

// The tenths style a box is drawn with: forced, or the setting SFMT.
DIGITS_FORMAT info_digits_format(DIGITS_FORMAT eForceFormat);
// The readout alpha the semi-transparent styles blend with.
U8 info_readout_alpha(void);
// The propeller animation frame (0 to 2) and its reset.
U32 info_propeller_index(void);
void info_reset_propeller(void);
// Sets colour entries 128 to 131 for a display palette and remembers it.
void info_set_palette(U32 palette);
// Sets the blink phase (the tick does this every second).
void info_set_blink(BOOLEAN bOn);

// The readout choice list: "Off" and every titled box item, sorted by title
// in the current language. Rebuilt by the info task; at most 50 entries.
struct InfoChoice {
    const char* const* title;
    FOURCHARID key;
};
int info_build_choices(InfoChoice* out, int max);
// Declares "Select Readouts" (the first time) and its five slot selectors
// with that list; while an instrument view (CVEW 67 to 70) is shown the
// selectors are taken away and not declared again until another view is.
// The info task's thread.
void T_INFO_vUpdateInfoboxChoices(void);
// Makes the next call the first again (tests only).
void info_reset_choices(void);

// The slot tables, five keys each, top slot first.
extern const FOURCHARID kInfoSonarSlots[5];
extern const FOURCHARID kInfoNavigationSlots[5];
extern const FOURCHARID kInfoChartSlots[5];
// Whether a slot holds a box item that draws something.
BOOLEAN info_slot_used(FOURCHARID slot);
// Forgets the queued placement requests (tests only).
void info_reset_requests(void);

// The instrument column's bottom row: the man-overboard panel or the
// waypoint bar (with the radar readouts) while navigating, else the
// autopilot icon.
void info_draw_bottom_bars(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow,
                           S32 number_of_infoboxes);
