// The chart-object information panel: its lines, wrapping, drawing, keys and
// lifecycle. What fills it lives beside it (t_nav_info_chart.cpp for the
// chart point, t_nav_info_graph.cpp for the day graph).
#include "chart/views/t_nav_info.h"

#include "chart/views/t_chart_nav.h"
#include "chart/views/t_nav_info_internal.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "host/devices/host_dev.h"
#include "lang/chart.h"
#include "lang/nav.h"
#include "nav/maths/u_nav_position.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "wpmanager/client/t_nav_edit_panel.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Stored short lines keep at most this many characters.
constexpr size_t kShortLineChars = 42;
constexpr S32 kWorldHalf = 20038300;
constexpr S64 kWorldWidth = 40076600;
constexpr S32 kNorthLimit = 15433198;
// Keys the panel takes: every key but CURSOR (POWER is only ever taken
// alone, so it stays with its owner), CURSOR apart with repeat, and on
// closing everything it took.
constexpr U32 kPanelKeys = 0xFFEF;
constexpr U32 kPanelKeysRelease = 0xFFFE;

struct InfoPanel {
    BOOLEAN bActive;
    BOOLEAN bRetrievingData;
    BOOLEAN bMallocedLine[NAV_INFO_MAX_LINES];
    char* sLine[NAV_INFO_MAX_LINES];
    LANG_TEXT* psTitle;
    U32 nIndent[NAV_INFO_MAX_LINES];
    U32 nCount;
    U32 nTop;
    U32 nLang;
    NAV_FORMAT_ENUM ePosFormat;
    BOOLEAN bGraphPresent;
    BOOLEAN bPhotoActive;
    BOOLEAN bPhotoPresent;
    char* pPhotoName;
    BOOLEAN bWeatherActive;
    const ICON* pForecastIconDay[3];
    const ICON* pForecastIconNight[3];
    U8 u8IconDayLineNumber[3];
    U8 u8IconNightLineNumber[3];
};

InfoPanel s_Info{};

// The dump's copy of the panel, written under RES_NAV_INFO whenever the
// panel changes and read by the control thread, which takes no task mutex.
std::mutex s_dumpLock;
std::string s_dump = "open 0\n";

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

U32 text_width(const char* s, size_t n) {
    U32 w = 0;
    for (size_t i = 0; i < n; ++i)
        w += G_FONTS_u32GetWidth(std_16x17_font_def_ptr, static_cast<BYTE>(s[i]));
    return w;
}

void publish() {
    std::string t;
    t += "open " + std::to_string(s_Info.bActive ? 1 : 0) + "\n";
    if (s_Info.bActive) {
        const char* title =
            s_Info.psTitle ? (*s_Info.psTitle)[std::min<U32>(s_Info.nLang, NUMBER_OF_LANGUAGES - 1)]
                           : "";
        t += std::string("title ") + title + "\n";
        t += "retrieving " + std::to_string(s_Info.bRetrievingData ? 1 : 0) + "\n";
        t += "graph " + std::to_string(s_Info.bGraphPresent ? 1 : 0) + "\n";
        t += "photo " + std::to_string(s_Info.bPhotoPresent ? 1 : 0) + " " +
             (s_Info.pPhotoName ? s_Info.pPhotoName : "-") + "\n";
        for (U32 i = 0; i < s_Info.nCount; ++i)
            t += "line " + std::to_string(s_Info.nIndent[i]) + " " +
                 (s_Info.sLine[i] ? s_Info.sLine[i] : "") + "\n";
    }
    std::lock_guard<std::mutex> g(s_dumpLock);
    s_dump = std::move(t);
}

// Frees every owned line and forgets all lines.
void drop_lines() {
    for (U32 i = 0; i < NAV_INFO_MAX_LINES; ++i) {
        if (s_Info.bMallocedLine[i] && s_Info.sLine[i]) H_MEMORY_vFree(s_Info.sLine[i]);
        s_Info.sLine[i] = nullptr;
        s_Info.bMallocedLine[i] = FALSE;
        s_Info.nIndent[i] = 0;
    }
    s_Info.nCount = 0;
    s_Info.nTop = 0;
}

// Releases what the open panel owns besides its lines.
void drop_pictures() {
    if (s_Info.pPhotoName) H_MEMORY_vFree(s_Info.pPhotoName);
    s_Info.pPhotoName = nullptr;
    s_Info.bPhotoPresent = FALSE;
    s_Info.bGraphPresent = FALSE;
}

// Stores n characters of s as the next line; FALSE when the panel is full.
bool store(const char* s, size_t n, U32 indent) {
    if (s_Info.nCount >= NAV_INFO_MAX_LINES) return false;
    auto* copy = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(n + 1)));
    memcpy(copy, s, n);
    copy[n] = '\0';
    s_Info.sLine[s_Info.nCount] = copy;
    s_Info.bMallocedLine[s_Info.nCount] = TRUE;
    s_Info.nIndent[s_Info.nCount] = indent;
    ++s_Info.nCount;
    return true;
}

// Wraps a text wider than a line: whole words (each with the blank after
// it) while they fit; a word wider than a whole line is cut at the width,
// so every line makes progress.
void wrap(const char* text, U32 indent) {
    const size_t len = strlen(text);
    const U32 blank = G_FONTS_u32GetWidth(std_16x17_font_def_ptr, ' ');
    size_t pos = 0;
    U32 level = indent;
    while (pos < len && s_Info.nCount < NAV_INFO_MAX_LINES) {
        const S64 x0 = S64{NAV_INFO_INDENT_PIXELS} * level;
        S64 w = 0;
        size_t take = pos;
        while (take < len) {
            size_t end = take;
            while (end < len && text[end] != ' ')
                ++end;
            const U32 ww = text_width(text + take, end - take);
            if (x0 + w + ww >= NAV_INFO_LINE_WIDTH) break;
            w += ww;
            take = end;
            if (take < len) {
                w += blank;
                ++take;
            }
        }
        if (take == pos) {
            // Not even one word fits: cut it, at least one character.
            take = pos + 1;
            w = text_width(text + pos, 1);
            while (take < len && text[take] != ' ') {
                const U32 cw =
                    G_FONTS_u32GetWidth(std_16x17_font_def_ptr, static_cast<BYTE>(text[take]));
                if (x0 + w + cw >= NAV_INFO_LINE_WIDTH) break;
                w += cw;
                ++take;
            }
        }
        store(text + pos, take - pos, level);
        pos = take;
        level = indent + 1;
    }
}

void forget_icons() {
    for (int i = 0; i < 3; ++i) {
        s_Info.pForecastIconDay[i] = s_Info.pForecastIconNight[i] = nullptr;
        s_Info.u8IconDayLineNumber[i] = s_Info.u8IconNightLineNumber[i] = 0;
    }
}

// The icon drawn on line n (n > 0), checked day 1, night 1, day 2, night 2,
// day 3, night 3, the last match winning.
const ICON* icon_of_line(U32 n) {
    const ICON* icon = nullptr;
    for (int i = 0; i < 3; ++i) {
        if (s_Info.u8IconDayLineNumber[i] == n && s_Info.pForecastIconDay[i])
            icon = s_Info.pForecastIconDay[i];
        if (s_Info.u8IconNightLineNumber[i] == n && s_Info.pForecastIconNight[i])
            icon = s_Info.pForecastIconNight[i];
    }
    return icon;
}

U32 visible_lines() {
    return s_Info.bGraphPresent ? NAV_INFO_VISIBLE_LINES_GRAPH : NAV_INFO_VISIBLE_LINES;
}

void close_panel() {
    if (!s_Info.bActive) return;
    s_Info.bActive = FALSE;
    drop_lines();
    drop_pictures();
    nav_info::graph_release();
    s_Info.bPhotoActive = FALSE;
    s_Info.bWeatherActive = FALSE;
    forget_icons();
    s_Info.bRetrievingData = FALSE;
    U_KEYBOARD_bUnregisterKeys(M_NAV, kPanelKeysRelease);
    U_VIEW_bUnRegisterLayer(NAV_INFO_LAYER);
}

void draw_text_panel(BITMAP* bmp) {
    const COLOR* col = gCOLOR_pcolColorTable;
    T_NAV_vDrawTitleBox(bmp, s_Info.psTitle, s_Info.nLang);
    const bool graph = s_Info.bGraphPresent;
    const S32 y0 = graph ? 282 : 186;
    const U32 h = graph ? 127 : 223;
    POINT at{295, y0};
    G_BOX_vDrawRounded(bmp, col[128], &at, 370, h, 4);
    at = POINT{296, y0 + 1};
    G_BOX_vDrawRounded(bmp, col[131], &at, 368, h - 2, 4);
    at = POINT{297, y0 + 2};
    G_BOX_vDrawRounded(bmp, col[131], &at, 366, h - 4, 2);
    at = POINT{298, y0 + 3};
    G_BOX_vDrawRoundedFilled(bmp, col[129], &at, 364, h - 6, 2);
    const U32 visible = visible_lines();
    POINT tab{663, y0 + 1};
    T_NAV_vDrawScrollTab(bmp, &tab, s_Info.nTop > 0 ? TRUE : FALSE,
                         s_Info.nTop + visible < s_Info.nCount ? TRUE : FALSE);
    for (U32 n = 0; n < visible && s_Info.nTop + n < s_Info.nCount; ++n) {
        const U32 i = s_Info.nTop + n;
        if (!s_Info.sLine[i]) continue;
        POINT p{302 + NAV_INFO_INDENT_PIXELS * static_cast<S32>(s_Info.nIndent[i]),
                385 - 24 * static_cast<S32>(n)};
        const S32 x0 = p.x;
        G_STRING_vPut(bmp, col[131], &p, std_16x17_font_def_ptr,
                      reinterpret_cast<const BYTE*>(s_Info.sLine[i]));
        if (i > 0 && p.y <= 383) {
            if (const ICON* icon = icon_of_line(i)) {
                const POINT at{x0 + 40, p.y};
                G_ICON_vPut(bmp, icon, &at);
            }
        }
    }
    if (graph) nav_info::graph_draw(bmp);
}

void draw_retrieving(BITMAP* bmp) {
    const char* text = lang::Retrieving_Data[std::min<U32>(s_Info.nLang, NUMBER_OF_LANGUAGES - 1)];
    const U32 w = std::min<U32>(
        G_STRING_u32GetWidth(std_16x17_font_def_ptr, reinterpret_cast<const BYTE*>(text)) + 28,
        533);
    U_DIALOG_vDrawDialog(bmp, text, std_16x17_font_def_ptr, 0, static_cast<U16>(w), nullptr,
                         nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

// Cursor keys: up and down scroll, right and left change the graph's day.
void cursor_key(const MSG_KEY_CHANGE* k) {
    const bool first = k->count <= 1;
    switch (k->cursor) {
    case CURSOR_NORTH:
        if (s_Info.nTop > 0) {
            --s_Info.nTop;
            if (first) click(true);
        } else {
            click(false);
        }
        break;
    case CURSOR_SOUTH:
        if (s_Info.nTop + visible_lines() < s_Info.nCount) {
            ++s_Info.nTop;
            if (first) click(true);
        } else {
            click(false);
        }
        break;
    case CURSOR_EAST:
    case CURSOR_WEST:
        if (!s_Info.bGraphPresent) {
            click(false);
            break;
        }
        if (first) click(true);
        s_Info.bRetrievingData = TRUE;
        publish();
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        s_Info.bGraphPresent = nav_info::graph_step_day(k->cursor == CURSOR_EAST ? 1 : -1);
        s_Info.bRetrievingData = FALSE;
        break;
    default:
        click(false);
        break;
    }
}

} // namespace

// ------------------------------------------------------------ shared helpers

namespace nav_info {

S32 wrap_x(S64 x) {
    if (x > kWorldHalf) x -= kWorldWidth;
    if (x < -kWorldHalf) x += kWorldWidth;
    return static_cast<S32>(x);
}

POINT offset(const POINT& p, bool bWrap) {
    S32 dx = 0, dy = 0;
    if (!db_read_stored_s32(FCID("SCON"), &dx) || !db_read_stored_s32(FCID("SCOT"), &dy)) return p;
    if (!bWrap) return POINT{static_cast<S32>(S64{p.x} + dx), static_cast<S32>(S64{p.y} + dy)};
    const S64 y = std::clamp<S64>(S64{p.y} + dy, -kNorthLimit, kNorthLimit);
    return POINT{wrap_x(S64{p.x} + dx), static_cast<S32>(y)};
}

POINT unoffset(const POINT& p) {
    S32 dx = 0, dy = 0;
    if (!db_read_stored_s32(FCID("SCON"), &dx) || !db_read_stored_s32(FCID("SCOT"), &dy)) return p;
    return POINT{wrap_x(S64{p.x} - dx), static_cast<S32>(S64{p.y} - dy)};
}

BOOLEAN is_duplicate(const char* pText) {
    if (!pText) return FALSE;
    const size_t len = strlen(pText);
    MutexHold hold(RES_NAV_INFO);
    for (U32 i = 0; i < s_Info.nCount; ++i) {
        if (s_Info.nIndent[i] != 0 || !s_Info.sLine[i]) continue;
        size_t at = 0;
        for (U32 j = i; j < s_Info.nCount && at < len; ++j) {
            const char* line = s_Info.sLine[j];
            const size_t n = line ? strlen(line) : 0;
            if (n == 0 || (j > i && s_Info.nIndent[j] == 0 && at == 0)) break;
            if (n > len - at || memcmp(pText + at, line, n) != 0) break;
            at += n;
        }
        if (at == len && len > 0) return TRUE;
    }
    return FALSE;
}

void reset_for_test(void) {
    MutexHold hold(RES_NAV_INFO);
    s_Info.bActive = TRUE;
    close_panel();
    s_Info = InfoPanel{};
    publish();
}

U32 line_count(void) {
    MutexHold hold(RES_NAV_INFO);
    return s_Info.nCount;
}

U32 top_line(void) {
    MutexHold hold(RES_NAV_INFO);
    return s_Info.nTop;
}

BOOLEAN retrieving(void) {
    MutexHold hold(RES_NAV_INFO);
    return s_Info.bRetrievingData;
}

BOOLEAN photo_mode(void) {
    return s_Info.bPhotoActive;
}

BOOLEAN open_panel(void) {
    return s_Info.bActive;
}

void set_photo(char* pName, BOOLEAN bPresent) {
    if (s_Info.pPhotoName) H_MEMORY_vFree(s_Info.pPhotoName);
    s_Info.pPhotoName = pName;
    s_Info.bPhotoPresent = bPresent;
    publish();
}

void set_graph_present(BOOLEAN bPresent) {
    s_Info.bGraphPresent = bPresent;
    publish();
}

U32 language(void) {
    return s_Info.nLang;
}

NAV_FORMAT_ENUM position_format(void) {
    return s_Info.ePosFormat;
}

void set_title(LANG_TEXT* pTitle) {
    s_Info.psTitle = pTitle;
    publish();
}

void set_retrieving(BOOLEAN bRetrieving) {
    s_Info.bRetrievingData = bRetrieving;
    publish();
}

BOOLEAN replace_line_locked(const char* pOld, const char* pNew) {
    for (U32 i = 0; i < s_Info.nCount; ++i) {
        if (!s_Info.sLine[i] || strncmp(s_Info.sLine[i], pOld, 44) != 0) continue;
        const size_t n = std::min(strlen(pNew), kShortLineChars);
        auto* copy = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(n + 1)));
        memcpy(copy, pNew, n);
        copy[n] = '\0';
        if (s_Info.bMallocedLine[i]) H_MEMORY_vFree(s_Info.sLine[i]);
        s_Info.sLine[i] = copy;
        s_Info.bMallocedLine[i] = TRUE;
        publish();
        return TRUE;
    }
    return FALSE;
}

U32 forecast_icon_line(int nIcon) {
    MutexHold hold(RES_NAV_INFO);
    if (nIcon < 0 || nIcon > 5) return 0;
    return nIcon < 3 ? s_Info.u8IconDayLineNumber[nIcon] : s_Info.u8IconNightLineNumber[nIcon - 3];
}

} // namespace nav_info

// ------------------------------------------------------------ public calls

void T_NAV_INFO_vSetup(BOOLEAN bIsPhoto, BOOLEAN bIsChart) {
    MutexHold hold(RES_NAV_INFO);
    // A set-up over an open panel starts afresh: what the old one owned is
    // released, not dropped.
    drop_lines();
    drop_pictures();
    nav_info::graph_release();
    s_Info.bActive = TRUE;
    s_Info.nLang = static_cast<U32>(nCurrentLanguage);
    U32 fmt = F_DD_MM_MMM;
    s_Info.ePosFormat =
        db_read_valid_u32(FCID("SIPF"), &fmt) ? static_cast<NAV_FORMAT_ENUM>(fmt) : F_DD_MM_MMM;
    s_Info.bWeatherActive = bIsChart ? FALSE : TRUE;
    s_Info.bPhotoActive = bIsPhoto;
    forget_icons();
    s_Info.psTitle = bIsChart ? &lang::Chart_Info : &lang::Weather_Info;
    s_Info.bRetrievingData = TRUE;
    U_KEYBOARD_bRegisterKeys(M_NAV, kPanelKeys, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_DIALOG_BOX);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                             REGISTER_DIALOG_BOX);
    U_VIEW_bRegisterLayer(T_NAV_INFO_vRender, NAV_INFO_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
    publish();
}

BOOLEAN T_NAV_INFO_bAddLine(char* pText, BOOLEAN bMalloced, S32 nIndent) {
    BOOLEAN added = FALSE;
    {
        MutexHold hold(RES_NAV_INFO);
        if (s_Info.bActive && s_Info.nCount < NAV_INFO_MAX_LINES && pText) {
            const U32 indent = static_cast<U32>(std::max<S32>(nIndent, 0));
            const size_t len = strlen(pText);
            if (S64{text_width(pText, len)} + S64{NAV_INFO_INDENT_PIXELS} * indent <
                NAV_INFO_LINE_WIDTH)
                store(pText, std::min(len, kShortLineChars), indent);
            else if (len > 0)
                wrap(pText, indent);
            added = TRUE;
            publish();
        }
    }
    if (bMalloced && pText) H_MEMORY_vFree(pText);
    return added;
}

void T_NAV_INFO_vRetrievingDone(void) {
    MutexHold hold(RES_NAV_INFO);
    s_Info.bRetrievingData = FALSE;
    publish();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

BOOLEAN T_NAV_INFO_bIsOpen(void) {
    MutexHold hold(RES_NAV_INFO);
    return s_Info.bActive;
}

void T_NAV_INFO_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap) return;
    MutexHold hold(RES_NAV_INFO);
    if (!s_Info.bActive) return;
    if (!s_Info.bPhotoActive)
        draw_text_panel(pBitmap);
    else if (s_Info.bPhotoPresent)
        nav_info::photo_draw(pBitmap);
    if (s_Info.bRetrievingData) draw_retrieving(pBitmap);
}

BOOLEAN T_NAV_INFO_bHandleKeys(const MSG_KEY_CHANGE* pKey) {
    if (!pKey) return FALSE;
    {
        MutexHold hold(RES_NAV_INFO);
        if (!s_Info.bActive) return FALSE;
        switch (pKey->key) {
        case KEY_MASK_EXIT:
        case KEY_MASK_INFO:
            close_panel();
            click(true);
            break;
        case KEY_MASK_CURSOR:
            cursor_key(pKey);
            break;
        default:
            return FALSE;
        }
        publish();
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
}

void T_NAV_INFO_vReset(U32) {
    {
        MutexHold hold(RES_NAV_INFO);
        close_panel();
        publish();
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_INFO_vFillWeather(const XM_WEATHER_FORMAT_STRUCT* pWeather, LANG_TEXT* pTitle) {
    if (!pWeather) return;
    {
        MutexHold hold(RES_NAV_INFO);
        if (!s_Info.bActive) return;
        if (pTitle) s_Info.psTitle = pTitle;
        drop_lines();
        forget_icons();
        const U32 n = std::min(pWeather->u32LineCount, static_cast<U32>(XMW_INFO_LINES));
        bool refused = false;
        for (U32 i = 0; i < n && !refused; ++i) {
            char line[XMW_INFO_LINE_BYTES + 1] = {};
            memcpy(line, pWeather->sWeatherInfo[i], XMW_INFO_LINE_BYTES);
            refused = !T_NAV_INFO_bAddLine(line, FALSE, 0);
        }
        if (!refused) {
            for (int i = 0; i < 3; ++i) {
                s_Info.pForecastIconDay[i] = pWeather->pForecastIconDay[i];
                s_Info.pForecastIconNight[i] = pWeather->pForecastIconNight[i];
            }
            // An icon goes on the line after its heading; line numbers are
            // bytes, so a heading past line 254 gets no icon.
            static const char* const kDay[] = {"Forecast-Day 1", "Forecast-Day 2",
                                               "Forecast-Day 3"};
            static const char* const kNight[] = {"Forecast-Night 1", "Forecast-Night 2",
                                                 "Forecast-Night 3"};
            for (U32 k = 1; k <= s_Info.nCount && k <= 255; ++k) {
                const char* l = s_Info.sLine[k - 1];
                if (!l) continue;
                for (int i = 0; i < 3; ++i) {
                    if (strncmp(l, kDay[i], 14) == 0)
                        s_Info.u8IconDayLineNumber[i] = static_cast<U8>(k);
                    if (strncmp(l, kNight[i], 16) == 0)
                        s_Info.u8IconNightLineNumber[i] = static_cast<U8>(k);
                }
            }
        }
        s_Info.bRetrievingData = FALSE;
        publish();
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

std::string T_NAV_INFO_sDumpText(void) {
    std::lock_guard<std::mutex> g(s_dumpLock);
    return s_dump;
}
