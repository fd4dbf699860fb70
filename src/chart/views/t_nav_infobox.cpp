// The navigation's own readout boxes (two stacked values, time and date,
// the large clock, the position), which the readout framework calls through
// their pointer items, and the big-digit columns over the bird's-eye view.
#include "chart/views/t_nav_infobox.h"

#include "autopilot/client/u_quillon.h"
#include "chart/views/t_chart_nav.h"
#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/g_fontdata.h"
#include "graphics/graphics.h"
#include "lang/readouts.h"
#include "nav/maths/u_nav_position.h"
#include "radar/client/radar_client.h"
#include "ui/framework/t_info_boxes.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_view.h"
#include "ui/client/t_info_text.h"

#include <ctime>
#include <initializer_list>

namespace {

constexpr S32 kBoxW = 156, kBoxH = 94;
// A big-digit box, and where the four of a column stand (top box first).
constexpr S32 kBigW = 193, kBigH = 118;
constexpr S32 kBigRows[4] = {361, 241, 121, 1};

constexpr FOURCHARID kColumn1[4] = {FCID("BDEP"), FCID("BHDG"), FCID("BPOS"), FCID("BSPD")};
constexpr FOURCHARID kColumn1Nav[4] = {FCID("BDEP"), FCID("BTTG"), FCID("BPOS"), FCID("BSPD")};
constexpr FOURCHARID kColumn2Nav[4] = {FCID("BXTE"), FCID("BHDG"), FCID("BBRG"), FCID("BDTG")};

// Values whose tenths are drawn small in a big-digit box.
constexpr FOURCHARID kBigTenths[] = {FCID("ISPD"), FCID("ISOG"), FCID("IDTG"), FCID("IDEP"),
                                     FCID("ITMP"), FCID("ITMS"), FCID("IVLT")};

// The radar's info views draw black bars with white text; every other view
// half-transparent white bars with the readout colour.
bool radar_view() {
    return T_RADAR_bIsMyRadarInfoView(static_cast<U32>(U_VIEW_eCurrentView())) != FALSE;
}
INFO_BOX_STYLE bar_style() {
    return radar_view() ? IBS_ALWAYS_BLACK_BAR : IBS_SEMITRANSPARENT_WHITE_BAR;
}
COLOR text_colour() {
    return gCOLOR_pcolColorTable[radar_view() ? 35 : 131];
}

void fill(BITMAP* b, U32 entry, S32 x, S32 y, U32 w, U32 h) {
    const POINT at{x, y};
    G_BOX_vDrawFilled(b, gCOLOR_pcolColorTable[entry], &at, w, h);
}

S32 width_of(const FONT_DEF* f, const char* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
}

void put(BITMAP* b, COLOR c, S32 x, S32 y, const FONT_DEF* f, const char* s) {
    POINT at{x, y};
    G_STRING_vPut(b, c, &at, f, reinterpret_cast<const BYTE*>(s));
}

// A position item in the unit's position format; FALSE when it is missing.
// Its validity in *valid.
bool position_text(FOURCHARID key, U32 type, char (&text)[NAV_POSITION_TEXT_SIZE], bool* valid) {
    F32 v = 0;
    BOOLEAN ok = FALSE;
    if (!H_DATABASE_bFetchFloat(key, &v, &ok, nullptr)) return false;
    *valid = ok != FALSE;
    S32 format = 0;
    BOOLEAN formatValid = FALSE;
    if (!H_DATABASE_bFetchS32(FCID("SIPF"), &format, &formatValid, nullptr) || !formatValid)
        format = F_DD_MM_MMM;
    U_NAV_vFormatPosition(type, v, text, static_cast<NAV_FORMAT_ENUM>(format),
                          static_cast<U32>(nCurrentLanguage), IPS_SPACE);
    return true;
}

// A value that lost its source blinks.
bool shown(bool valid) {
    return valid || T_INFO_bBlinkState() != FALSE;
}

// Two values over one another, the upper above a divider.
void dual_box(BITMAP* b, const POINT* pt, FOURCHARID upper, FOURCHARID lower, U32 lang) {
    if (!b || !pt) return;
    if (!db_flag(FCID("INIP")) && !db_flag(FCID("IPNO"))) return;
    const S32 x = pt->x, y = pt->y;
    T_INFO_vDrawInfoBar(b, kBoxW, kBoxH, x, y, bar_style());
    fill(b, 129, x + 4, y + 46, 148, 2);
    T_INFO_nDrawInfoBox(b, kBoxW, 46, x, y + 48, upper, f18x32_font_def_ptr, std_11x14_font_def_ptr,
                        IBS_NONE, JUSTIFY_LEFT, lang);
    T_INFO_nDrawInfoBox(b, kBoxW, 46, x, y, lower, f18x32_font_def_ptr, std_11x14_font_def_ptr,
                        IBS_NONE, JUSTIFY_LEFT, lang);
}

// The autopilot mode in which it follows a track of its own: its time and
// distance stand for the route's.
bool autopilot_track_mode() {
    return db_valid_u32(FCID("IPMD"), 0) == 9;
}

// The unit's clock, when it is known.
bool clock_time(time_t* when) {
    U32 t = 0;
    if (!db_read_valid_u32(FCID("IDTM"), &t)) return false;
    *when = static_cast<time_t>(t);
    return true;
}

// The position inline in a big-digit box: latitude over longitude, each
// centred.
void big_position(BITMAP* b, S32 x, S32 y) {
    T_INFO_vDrawInfoBar(b, kBigW, kBigH, x, y, IBS_WHITE_BAR);
    const FONT_DEF* f = f15x21_font_def_ptr;
    const COLOR c = gCOLOR_pcolColorTable[131];
    const struct {
        FOURCHARID key;
        U32 type;
        S32 y;
    } rows[] = {{FCID("ILTD"), D_POSITION_LAT, y + 63}, {FCID("ILND"), D_POSITION_LON, y + 34}};
    for (const auto& r : rows) {
        char text[NAV_POSITION_TEXT_SIZE];
        bool valid = false;
        if (!position_text(r.key, r.type, text, &valid) || !shown(valid)) continue;
        put(b, c, x + (kBigW - width_of(f, text)) / 2 + 1, r.y, f, text);
    }
}

bool big_tenths(FOURCHARID item) {
    for (FOURCHARID k : kBigTenths)
        if (k == item) return true;
    return false;
}

// One box of a column; selection 0 or an empty item leaves it blank.
void big_box(BITMAP* b, FOURCHARID selection, S32 x, S32 y, U32 lang) {
    DB_DATA_TYPE d{};
    DB_ATTRIBUTES a{};
    if (!H_DATABASE_bFetch(selection, &d, nullptr, &a)) return;
    if (a.DataType == D_FCID) {
        const FOURCHARID item = d.u32Val;
        if (item == 0) return;
        U32 sonar = 0;
        if (item == FCID("IDEP") && db_read_stored_u32(FCID("ISEN"), &sonar) && sonar == 0) {
            fill(b, 128, x, y, kBigW, kBigH);
            return;
        }
        if (big_tenths(item)) {
            T_INFO_nDrawDigitsInfoBox(b, kBigW, kBigH, x, y, item, &f44x76_font_def,
                                      std_16x17_font_def_ptr, f21x38_font_def_ptr, DONT_FORCE,
                                      IBS_WHITE_BAR, INSTRUMENTATION_JUSTIFY_RIGHT, lang);
        } else {
            const FONT_DEF* value = selection == FCID("BTTG") ? &f40x71_font_def : &f44x76_font_def;
            T_INFO_nDrawInfoBox(b, kBigW, kBigH, x, y, item, value, std_16x17_font_def_ptr,
                                IBS_WHITE_BAR, INSTRUMENTATION_JUSTIFY_RIGHT, lang);
        }
        return;
    }
    if (a.DataType != D_POINTER || d.vpPointer == nullptr) return;
    if (selection == FCID("BPOS")) {
        big_position(b, x, y);
        return;
    }
    // Only a box the framework knows is called: the item may hold anything.
    if (BOX_DRAW_FUNCTION* draw = T_INFO_pfnBoxDrawFunction(d.vpPointer)) {
        POINT corner{x, y};
        draw(b, &corner, VIBD_DOWN, lang);
    }
}

// A column of four boxes from the top down at x, with its rules.
void big_column(BITMAP* b, const FOURCHARID (&selection)[4], S32 x, U32 lang) {
    for (int n = 0; n < 4; ++n) {
        const S32 y = kBigRows[n];
        big_box(b, selection[n], x, y, lang);
        fill(b, 131, x + kBigW, y - 1, 3, 120);
        fill(b, 128, x + kBigW + 3, y - 1, 1, 120);
        if (n > 0) {
            fill(b, 128, x, y + kBigH, 4, 2);
            fill(b, 129, x + 4, y + kBigH, 185, 2);
            fill(b, 128, x + 189, y + kBigH, 4, 2);
        }
    }
    fill(b, 128, x, 479, kBigW, 1);
    fill(b, 128, x, 0, kBigW, 1);
}

} // namespace

void IBRF_vRenderTimeToGoOverSpeedInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
    dual_box(pBitmap, ppt, autopilot_track_mode() ? FCID("IETM") : FCID("ITTG"), FCID("ISPD"),
             nLang);
}

void IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION,
                                                        U32 nLang) {
    dual_box(pBitmap, ppt, FCID("IXTE"), autopilot_track_mode() ? FCID("IDST") : FCID("IDTG"),
             nLang);
}

void IBRF_vRenderTimeDateInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32) {
    time_t when = 0;
    if (!pBitmap || !ppt || !clock_time(&when)) return;
    char time[16] = "", date[16] = "";
    BOOLEAN blink = FALSE;
    T_INFO_vFormatTime(when, FALSE, TRUE, time, date, &blink);
    const S32 x = ppt->x, y = ppt->y;
    T_INFO_vDrawInfoBar(pBitmap, kBoxW, kBoxH, x, y, bar_style());
    fill(pBitmap, 129, x + 18, y + 46, 120, 2);
    const FONT_DEF* f = std_16x17_font_def_ptr;
    const COLOR c = text_colour();
    put(pBitmap, c, x + (kBoxW - width_of(f, time)) / 2, y + 63, f, time);
    put(pBitmap, c, x + (kBoxW - width_of(f, date)) / 2, y + 15, f, date);
}

void IBRF_vRenderTimeOnlyInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
    time_t when = 0;
    if (!pBitmap || !ppt || !clock_time(&when)) return;
    char time[16] = "";
    T_INFO_vFormatTime(when, FALSE, FALSE, time, nullptr, nullptr);
    const S32 x = ppt->x, y = ppt->y;
    T_INFO_vDrawInfoBar(pBitmap, kBoxW, kBoxH, x, y, bar_style());
    const COLOR c = text_colour();
    put(pBitmap, c, x + kBoxW - width_of(&f31x57_font_def, time), y + 4, &f31x57_font_def, time);
    const FONT_DEF* label = std_16x17_font_def_ptr;
    T_INFO_vDrawInfoTitleText(pBitmap, x + 2,
                              y + 92 - static_cast<S32>(G_FONTS_u32GetCoreHeight(label)),
                              &lang::Time, label, nLang);
}

void IBRF_vRenderPositionInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32) {
    if (!pBitmap || !ppt) return;
    F32 unused = 0;
    if (!H_DATABASE_bFetchFloat(FCID("ILTD"), &unused, nullptr, nullptr)) return;
    const S32 x = ppt->x, y = ppt->y;
    T_INFO_vDrawInfoBar(pBitmap, kBoxW, kBoxH, x, y, bar_style());
    const FONT_DEF* f = std_11x14_font_def_ptr;
    const COLOR c = text_colour();
    const struct {
        FOURCHARID key;
        U32 type;
        S32 y;
    } rows[] = {{FCID("ILTD"), D_POSITION_LAT, y + 51},
                {FCID("ILND"), D_POSITION_LON, y + 43 - static_cast<S32>(G_FONTS_u32GetHeight(f))}};
    for (const auto& r : rows) {
        char text[NAV_POSITION_TEXT_SIZE];
        bool valid = false;
        if (!position_text(r.key, r.type, text, &valid) || !shown(valid)) continue;
        put(pBitmap, c, x + (kBoxW - width_of(f, text)) / 2, r.y, f, text);
    }
}

void T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews(BITMAP* pBitmap,
                                                                 WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap) return;
    const U32 lang = static_cast<U32>(nCurrentLanguage);
    if (db_flag(FCID("INIP")) || T_QUILLON_bIsStayvorActive()) {
        big_column(pBitmap, kColumn1Nav, 0, lang);
        big_column(pBitmap, kColumn2Nav, 196, lang);
        POINT bar{392, 0};
        T_INFO_vDrawInfoLayer_WaypointIndicatorBar(pBitmap, &bar);
    } else {
        big_column(pBitmap, kColumn1, 0, lang);
    }
}

void T_NAV_INFOBOX_vRegisterBoxes(void) {
    for (BOX_DRAW_FUNCTION* f :
         {&IBRF_vRenderPositionInfoBox, &IBRF_vRenderTimeDateInfoBox, &IBRF_vRenderTimeOnlyInfoBox,
          &IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox,
          &IBRF_vRenderTimeToGoOverSpeedInfoBox})
        T_INFO_vAddBoxDrawFunction(f);
}
