// Drawing the field dialogs (edit waypoint, the three track dialogs, the
// AIS limits) and the steps every dialog's drawing shares. View task,
// under RES_NAV_EDIT.
#include "wpmanager/window/t_nav_edit_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/g_nav_icons.h"
#include "graphics/graphics.h"
#include "lang/chart.h"
#include "lang/readouts.h"
#include "lang/wpmanager.h"
#include "lang/dialogs.h"
#include "lang/sonar.h"
#include "lang/nav.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"
#include "ui/client/ui_draw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace navdraw {

const FONT_DEF* big(void) {
    return std_16x17_font_def_ptr;
}

const FONT_DEF* small(void) {
    return std_11x14_font_def_ptr;
}

S32 width(const FONT_DEF* f, const char* s) {
    return ui_draw::width(f, s);
}

void text(BITMAP* b, S32 x, S32 y, const FONT_DEF* f, const char* s, U32 entry) {
    ui_draw::put(b, entry, x, y, f, s);
}

void line(BITMAP* b, U32 entry, S32 x0, S32 y0, S32 x1, S32 y1) {
    const POINT a{x0, y0}, e{x1, y1};
    G_LINE_vDraw(b, ui_draw::col(entry), &a, &e);
}

void box(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 radius, bool filled) {
    ui_draw::box(b, entry, x, y, w, h, radius, filled);
}

void arrow_right(BITMAP* b, S32 x, S32 baseline) {
    const POINT at{x, baseline - 1};
    U_MENU_vDrawArrowRight(b, &at, 17, ui_draw::col(kFrame));
}

void arrow_left(BITMAP* b, S32 x, S32 baseline) {
    const POINT at{x, baseline - 1};
    U_MENU_vDrawArrowLeft(b, &at, 17, ui_draw::col(kFrame));
}

void field_dialog(BITMAP* b, S32 outerY, S32 outerH, S32 panelY, S32 panelH) {
    box(b, kFill, 289, outerY, 382, outerH, 6, true);
    box(b, kFrame, 290, panelY, 380, panelH, 5, false);
    box(b, kFrame, 291, panelY + 1, 378, panelH - 2, 3, false);
    box(b, kFace, 292, panelY + 2, 376, panelH - 4, 3, true);
}

void footer(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
    box(b, kFrame, x, y, w, h, 5, false);
    box(b, kFrame, x + 1, y + 1, w - 2, h - 2, 3, false);
}

void list_frame(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
    box(b, kFill, x, y, w, h, 4, false);
    box(b, kFrame, x + 1, y + 1, w - 2, h - 2, 4, false);
    box(b, kFrame, x + 2, y + 2, w - 4, h - 4, 2, false);
    box(b, kFace, x + 3, y + 3, w - 6, h - 6, 2, true);
}

void label(BITMAP* b, const char* s, S32 baseline, bool highlighted) {
    if (highlighted) {
        const S32 w = width(big(), s);
        box(b, kMark, 295, baseline - 5, w + 9, 27, 3, false);
        box(b, kFill, 296, baseline - 4, w + 7, 25, 3, true);
    }
    text(b, 300, baseline, big(), s);
}

void value_box(BITMAP* b, S32 x, S32 baseline, S32 w, bool changing) {
    if (changing) box(b, kFill, x + 1, baseline - 4, w - 2, 25, 3, true);
    box(b, kMark, x, baseline - 5, w, 27, 3, false);
}

void save_row(BITMAP* b, const char* s, S32 x, S32 baseline, bool highlighted) {
    const S32 w = width(big(), s);
    if (highlighted) box(b, kFill, x + 1, baseline - 4, w + 18, 25, 3, true);
    box(b, kMark, x, baseline - 5, w + 20, 27, 3, false);
    text(b, x + 5, baseline, big(), s);
    if (highlighted) arrow_right(b, x + 6 + w, baseline);
}

void edit_text(BITMAP* b, S32 x, S32 baseline, const FONT_DEF* f, const char* s, S32 cursor) {
    S32 pen = x;
    for (S32 i = 0; s[i] != '\0'; ++i) {
        const char one[2] = {s[i], '\0'};
        const S32 cw = width(f, one);
        if (i == cursor) {
            const POINT at{pen, baseline - 3};
            G_BOX_vDraw(b, ui_draw::col(kMark), &at, static_cast<U32>(cw + 5), 23);
            text(b, pen + 3, baseline, f, one);
            pen += cw + 6;
        } else {
            text(b, pen, baseline, f, one);
            pen += cw;
        }
    }
}

void selected_row(BITMAP* b, S32 x, S32 baseline, S32 w, S32 arrowX) {
    box(b, kMark, x, baseline - 3, w, 23, 2, false);
    box(b, kFill, x + 1, baseline - 2, w - 2, 21, 2, true);
    arrow_right(b, arrowX, baseline);
}

void choice_box(BITMAP* b, S32 x, S32 baseline, S32 w, bool selected, LANG_TEXT* const* choices,
                U32 count, U32 current, U32 nLang) {
    if (current >= count) current = 0;
    if (selected) {
        CONTROL_PARAMETERS p{};
        p.selector.pSelectionList = choices;
        p.selector.numberSelections = count;
        p.selector.CurSelection = static_cast<U8>(current);
        const POINT at{x, baseline - 2};
        U_MENU_vDrawControlSelectionBox(b, &at, static_cast<U8>(current), &p, static_cast<U32>(w),
                                        26, ui_draw::col(64));
        return;
    }
    box(b, kMark, x, baseline - 3, w + 2, 27, 2, false);
    const char* t = ::navedit::text(choices[current], nLang);
    const S32 fh = static_cast<S32>(G_FONTS_u32GetHeight(small()));
    const S32 desc = static_cast<S32>(G_FONTS_u32GetDescenderHeight(small()));
    text(b, x + 1 + (w - width(small(), t)) / 2, baseline - 3 + 14 + desc - fh / 2, small(), t);
}

void created_line(BITMAP* b, S32 x, S32 baseline, U32 u32DateTime, U32 nLang, bool trailingBlank,
                  S32 dateEnd) {
    char timeText[24] = {}, dateText[24] = {};
    T_INFO_vFormatTime(static_cast<time_t>(u32DateTime), TRUE, TRUE, timeText, dateText, nullptr);
    char line[96];
    std::snprintf(line, sizeof line, "%s: %s%s", ::navedit::text(&lang::Created, nLang), timeText,
                  trailingBlank ? " " : "");
    if (width(big(), line) + width(big(), dateText) > 348) {
        T_INFO_vFormatTime(static_cast<time_t>(u32DateTime), FALSE, FALSE, timeText, nullptr,
                           nullptr);
        std::snprintf(line, sizeof line, "%s: %s", ::navedit::text(&lang::Created, nLang),
                      timeText);
    }
    text(b, x, baseline, big(), line);
    text(b, dateEnd - width(big(), dateText), baseline, big(), dateText);
}

} // namespace navdraw

using namespace navdraw;

namespace {

const char* T(LANG_TEXT* t, U32 nLang) {
    return navedit::text(t, nLang);
}

void title(BITMAP* b, U32 nLang) {
    T_NAV_vDrawTitleBox(b, s_pNavEditTitle, nLang);
}

} // namespace

// --- Edit waypoint ---------------------------------------------------------------------

void T_NAV_vEditWaypointRender(BITMAP* b) {
    const WPT_EDIT_RECORD& r = s_WptEdit;
    const U32 L = r.nLang;
    const WPT_EDIT_STATE s = r.eState;
    const bool mob = WP_KIND(&r.Waypoint) == WP_KIND_MOB;
    field_dialog(b, 23, 394, 96, 320);
    title(b, L);
    char name[sizeof(WAYPOINT::sName) + 1] = {};
    std::memcpy(name, r.Waypoint.sName, sizeof(WAYPOINT::sName));
    // The rows' baselines, 45 pixels apart.
    constexpr S32 kBaseline[WPT_FIELD_COUNT] = {351, 306, 261, 216, 171, 126};
    const auto highlighted = [s](WPT_FIELD f) { return s == wpt_field_state(f); };
    const auto changing = [s](WPT_FIELD f) { return s == wpt_field_state(f) + 1; };
    struct Row {
        LANG_TEXT* label;
        WPT_FIELD field;
        const char* value;
    };
    const Row texts[] = {{&lang::Wpm_Name, WPT_FIELD_NAME, name},
                         {&lang::Wpm_Latitude, WPT_FIELD_LAT, r.sLat},
                         {&lang::Wpm_Longitude, WPT_FIELD_LON, r.sLon}};
    for (const Row& row : texts) {
        const S32 y = kBaseline[row.field];
        label(b, T(row.label, L), y, highlighted(row.field));
        if (!mob || row.field == WPT_FIELD_NAME) value_box(b, 432, y, 232, changing(row.field));
        if (changing(row.field))
            edit_text(b, 440, y, big(), row.value, r.nPosition);
        else
            text(b, 440, y, big(), row.value);
    }
    const S32 iconY = kBaseline[WPT_FIELD_ICON];
    label(b, T(&lang::Wpm_Icon, L), iconY, highlighted(WPT_FIELD_ICON));
    if (!mob) {
        if (changing(WPT_FIELD_ICON)) box(b, 100, 433, iconY - 4, 34, 34, 3, true);
        box(b, kMark, 432, iconY - 5, 36, 36, 3, false);
    }
    if (r.Waypoint.u8Icon <= NAV_ICON_LAST && g_NAV_Icons_Large[r.Waypoint.u8Icon]) {
        const ICON* ic = g_NAV_Icons_Large[r.Waypoint.u8Icon];
        const S32 w = static_cast<S32>(G_ICON_u32GetWidth(ic));
        const S32 h = static_cast<S32>(G_ICON_u32GetHeight(ic));
        const POINT at{433 + (175 - 5 * w) / 10, iconY - 4 + (175 - 5 * h) / 10};
        G_ICON_vPut(b, ic, &at);
    }
    if (navedit::link_found()) {
        const S32 y = kBaseline[WPT_FIELD_SHARE];
        label(b, T(&lang::Wpm_Shared, L), y, highlighted(WPT_FIELD_SHARE));
        const char* yes = T(&lang::Yes, L);
        const char* no = T(&lang::No, L);
        const S32 w = std::max(width(big(), yes), width(big(), no)) + 8;
        value_box(b, 432, y, w + 8, changing(WPT_FIELD_SHARE));
        const bool locked = WP_IS_LOCKED(&r.Waypoint) &&
                            !T_NAV_TWR_bIsWaypointInSharedRoute(static_cast<U16>(r.nIndex));
        text(b, 440, y, big(), locked ? no : yes);
    }
    save_row(b, T(&lang::Save, L), 295, kBaseline[WPT_FIELD_SAVE], highlighted(WPT_FIELD_SAVE));
    footer(b, 290, 24, 380, 76);
    created_line(b, 306, 38, r.Waypoint.u32DateTime, L, true, 654);
    if (r.Waypoint.u16Depth != 0) {
        const UNIT_TYPE units = H_DATABASE_CurrentUnits(D_DEPTH);
        char depth[32] = {};
        T_INFO_vFormatDepth(dConvertFromInternal(r.Waypoint.u16Depth / 100.0, D_DEPTH, units),
                            units, depth, FALSE);
        char line[96];
        std::snprintf(line, sizeof line, "%s: %s%s", T(&lang::Depth, L), depth,
                      H_DATABASE_pcUnitsString(units, L));
        text(b, 306, 68, big(), line);
    }
}

// --- Track dialogs ---------------------------------------------------------------------

namespace {

constexpr S32 kValueX = 432;

void style_sample(BITMAP* b, U32 style, S32 baseline, U32 L) {
    const S32 x = kValueX, y = baseline - 5 + 12;
    switch (style) {
    case 0:
        for (S32 i = 0; i < 18; ++i)
            box(b, kFrame, x + 4 + 13 * i, y - 1, 3, 3, 0, true);
        break;
    case 1:
        for (S32 px = x + 4; px < x + 228; px += 8)
            line(b, kFrame, px, y, std::min(px + 4, x + 228), y);
        break;
    case 2:
        line(b, kFrame, x + 4, y, x + 228, y);
        break;
    case 3:
        line(b, kFrame, x + 4, y, x + 228, y);
        line(b, kFrame, x + 4, y + 1, x + 228, y + 1);
        break;
    default:
        text(b, 437, baseline, big(), T(&lang::Color_By_Depth, L));
    }
}

void swatch(BITMAP* b, S32 baseline, U32 colour, bool all) {
    const POINT at{436, baseline - 1};
    G_BOX_vDraw(b, ui_draw::col(kMark), &at, 224, 19);
    if (!all) {
        box(b, 148 + std::min<U32>(colour, 15), 437, baseline, 222, 17, 0, true);
        return;
    }
    S32 x = 437;
    for (int i = 0; i < 16; ++i) {
        const S32 w = i < 14 ? 14 : 13;
        box(b, 163 - i, x, baseline, w, 17, 0, true);
        x += w;
    }
}

struct TrackRows {
    S32 visibility, style, color, save;
};

void track_rows(BITMAP* b, const TrackRows& y, bool showStyle) {
    const TRK_EDIT_RECORD& r = s_TrkEdit;
    const U32 L = r.nLang;
    const TRK_EDIT_STATE s = r.eState;
    label(b, T(&lang::Visibility, L), y.visibility, s == TRK_EDIT_VISIBILITY);
    const char* visible = T(&lang::Visible, L);
    const char* hidden = T(&lang::Hidden, L);
    const S32 vw = std::max(width(big(), visible), width(big(), hidden)) + 21;
    value_box(b, kValueX, y.visibility, vw, s == TRK_EDIT_VISIBILITY_VALUE);
    text(b, 437, y.visibility, big(), r.bVisible ? visible : hidden);
    if (showStyle) {
        label(b, T(&lang::Wpm_Style, L), y.style, s == TRK_EDIT_STYLE);
        value_box(b, kValueX, y.style, 232, s == TRK_EDIT_STYLE_VALUE);
        style_sample(b, r.u32Style, y.style, L);
        if (r.u32Style >= 1 && r.u32Style <= 3) {
            label(b, T(&lang::Wpm_Color, L), y.color, s == TRK_EDIT_COLOR);
            value_box(b, kValueX, y.color, 232, s == TRK_EDIT_COLOR_VALUE);
            swatch(b, y.color, r.u32ActualColor,
                   s_eNavEditState == NAV_EDIT_TRACK_DEFAULT && r.bUseRandomColor);
        }
    }
    save_row(b, T(&lang::Save, L), 295, y.save, s == TRK_EDIT_SAVE);
}

} // namespace

void T_NAV_vEditTrackRender(BITMAP* b) {
    const TRK_EDIT_RECORD& r = s_TrkEdit;
    field_dialog(b, 17, 396, 92, 320);
    title(b, r.nLang);
    label(b, T(&lang::Wpm_Name, r.nLang), 357, r.eState == TRK_EDIT_NAME);
    value_box(b, 390, 357, 275, r.eState == TRK_EDIT_NAME_VALUE);
    if (r.eState == TRK_EDIT_NAME_VALUE)
        edit_text(b, 395, 357, big(), r.sName, r.nPosition);
    else
        text(b, 395, 357, big(), r.sName);
    track_rows(b, TrackRows{297, 237, 177, 117}, true);
    footer(b, 290, 18, 380, 76);
    created_line(b, 306, 32, r.u32DateTime, r.nLang, true, 654);
    char count[48];
    std::snprintf(count, sizeof count, "%d %s", r.u16Count, T(&lang::Trackpoints, r.nLang));
    text(b, 306, 62, big(), count);
}

void T_NAV_vTrackDefaultsRender(BITMAP* b) {
    field_dialog(b, 151, 262, 152, 260);
    title(b, s_TrkEdit.nLang);
    track_rows(b, TrackRows{357, 297, 237, 177}, true);
}

void T_NAV_vCurrentTrackAppearanceRender(BITMAP* b) {
    title(b, s_TrkEdit.nLang);
    if (!s_TrkEdit.bVisible) {
        field_dialog(b, 314, 100, 315, 98);
        track_rows(b, TrackRows{377, 0, 0, 339}, false);
        return;
    }
    field_dialog(b, 216, 198, 217, 196);
    track_rows(b, TrackRows{374, 336, 298, 241}, true);
}

// --- AIS limits ------------------------------------------------------------------------

void T_NAV_vAisLimitsRender(BITMAP* b) {
    const AIS_EDIT_RECORD& r = s_AisEdit;
    const U32 L = r.nLang;
    field_dialog(b, 216, 158, 217, 156);
    title(b, L);
    struct Row {
        LANG_TEXT* label;
        S32 baseline;
        AIS_EDIT_STATE row;
        const char* value;
    };
    const Row rows[] = {{&lang::CPA, 332, AIS_EDIT_CPA, r.sCPA},
                        {&lang::TCPA, 288, AIS_EDIT_TCPA, r.sTCPA}};
    for (const Row& row : rows) {
        const bool changing = r.eState == row.row + 1;
        label(b, T(row.label, L), row.baseline, r.eState == row.row);
        value_box(b, 428, row.baseline, 230, changing);
        if (changing)
            edit_text(b, 433, row.baseline, big(), row.value, r.nPosition);
        else
            text(b, 433, row.baseline, big(), row.value);
    }
    save_row(b, T(&lang::Save, L), 295, 244, r.eState == AIS_EDIT_SAVE);
}
