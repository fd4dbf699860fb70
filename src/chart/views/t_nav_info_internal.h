// What the information panel's modules share, and what its tests look at.
#pragma once

#include "chart/views/t_nav_info.h"
#include "core/runtime/types.h"
#include "chartinfo/tides/tc_data.h"
#include "nav/maths/u_nav_position.h"

#include <string>

namespace nav_info {

// x wrapped into -20038300..20038300.
S32 wrap_x(S64 x);

// TRUE when pText equals a run of consecutive panel lines that begins with
// an unindented line (the pieces of an identical text added before).
// Takes RES_NAV_INFO.
BOOLEAN is_duplicate(const char* pText);
// Adds a copy of pText (the panel keeps it).
inline BOOLEAN add(const char* pText, S32 nIndent) {
    return T_NAV_INFO_bAddLine(const_cast<char*>(pText), FALSE, nIndent);
}

// Panel state for the fillers; the caller holds RES_NAV_INFO.
BOOLEAN open_panel(void);
BOOLEAN photo_mode(void);
U32 language(void);
NAV_FORMAT_ENUM position_format(void);
void set_title(LANG_TEXT* pTitle);
// The photo's name (an allocator block the panel then owns, or null) and
// whether its picture is loaded.
void set_photo(char* pName, BOOLEAN bPresent);
void set_graph_present(BOOLEAN bPresent);

// The day graph and the photo (t_nav_info_graph.cpp, t_nav_info_photo.cpp);
// the caller holds RES_NAV_INFO.
// Frees the graph's and the photo's bitmaps.
void graph_release(void);
// Places the graph with its frames on the screen.
void graph_draw(BITMAP* pBitmap);
// Moves the graph's day by nDays and draws it again: TRUE when drawn.
BOOLEAN graph_step_day(S32 nDays);
// Places the loaded photo with its frames on the screen.
void photo_draw(BITMAP* pBitmap);
// Sets the graph of a station and day up on the shared pixel store and
// draws it: TRUE when drawn.
BOOLEAN graph_start(BPTABLE* pTable, SINT nSiteCode, S32 nDate, BOOLEAN bTide);
BOOLEAN graph_exists(void);
// The 640 x 480 photo bitmap on the shared pixel store (the graph goes).
BITMAP* photo_bitmap(void);
void set_retrieving(BOOLEAN bRetrieving);

// Replaces the text of the first line equal (over 44 characters) to pOld
// with pNew (at most 42 characters kept): FALSE when no line matches.
BOOLEAN replace_line(const char* pOld, const char* pNew);
BOOLEAN replace_line_locked(const char* pOld, const char* pNew);
// The details of the AIS target within 10 nautical miles of the position.
void add_nearby_vessel(const POSITION& q);

// The day graph's figures: the tide axis (its labels, the span the curve
// divides by and the middle line's y), the current speed axis's top, and
// the time marker's x for a date and the station's local offset.
typedef struct {
    long nMin;
    long nMax;
    long nSpan;
    S32 nMiddleY;
} TIDE_AXIS;
TIDE_AXIS graph_tide_axis(const double* pHeights, int n);
long graph_current_top(const double* pSpeeds, int n);
S32 graph_marker_x(S32 nDate, SLONG offset);
// Draws 97 samples (tide or current) as the graph does, for tests.
void graph_draw_samples_for_test(BITMAP* pBitmap, const TIDE* pTides, const CURRENT* pCurrents,
                                 S32 nDate, SLONG offset);

// Appends at most n bytes of a business record's value to its line, each
// '&' written "and"; the line is cut at its room (512 bytes).
void psg_append(std::string* pLine, const char* pValue, size_t n);

// The panel line a forecast icon is drawn on (0: none): day 1 to 3 are 0
// to 2, night 1 to 3 are 3 to 5.
U32 forecast_icon_line(int nIcon);

// A fresh closed panel for each test; frees what the last one held.
void reset_for_test(void);
// Lines and state as the dump shows them, for tests.
U32 line_count(void);
U32 top_line(void);
BOOLEAN retrieving(void);

} // namespace nav_info
