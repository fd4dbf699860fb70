// The "Edit Downrigger" dialog as the view task draws it: the frame and
// title, the tab row, the links page, a settings page, the All page, and
// the "Save Changes?" box on top. It only reads the model, under
// RES_DOWNLINK for the whole frame.
#include "accessory/bus/t_downrigger_internal.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/accessory.h"
#include "lang/dialogs.h"
#include "lang/menus.h"
#include "lang/nav.h"
#include "lang/readouts.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

const FONT_DEF* label_font() {
    return std_16x17_font_def_ptr;
}
const FONT_DEF* value_font() {
    return std_11x14_font_def_ptr;
}

COLOR col(int i) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[i] : 0;
}

S32 width_of(const FONT_DEF* f, const char* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
}

void text(BITMAP* b, int colour, S32 x, S32 y, const FONT_DEF* f, const char* s) {
    POINT p{x, y};
    G_STRING_vPut(b, col(colour), &p, f, reinterpret_cast<const BYTE*>(s));
}

void centred(BITMAP* b, int colour, S32 cx, S32 y, const FONT_DEF* f, const char* s) {
    text(b, colour, cx - width_of(f, s) / 2, y, f, s);
}

void outline(BITMAP* b, int colour, S32 x, S32 y, S32 w, S32 h, U32 r) {
    if (w <= 0 || h <= 0) return;
    POINT p{x, y};
    G_BOX_vDrawRounded(b, col(colour), &p, static_cast<U32>(w), static_cast<U32>(h), r);
}

void fill(BITMAP* b, int colour, S32 x, S32 y, S32 w, S32 h, U32 r) {
    if (w <= 0 || h <= 0) return;
    POINT p{x, y};
    G_BOX_vDrawRoundedFilled(b, col(colour), &p, static_cast<U32>(w), static_cast<U32>(h), r);
}

// Two outlines, and the fill inside them when lit.
void button(BITMAP* b, S32 x, S32 y, S32 w, S32 h, bool lit) {
    outline(b, 67, x, y, w, h, 2);
    outline(b, 67, x + 1, y + 1, w - 2, h - 2, 2);
    if (lit) fill(b, 64, x + 2, y + 2, w - 4, h - 4, 2);
}

S32 blank() {
    return width_of(label_font(), " ");
}

void draw_frame(BITMAP* b) {
    fill(b, 64, 183, 1, 434, 391, 3);
    outline(b, 67, 184, 342, 432, 51, 2);
    outline(b, 67, 185, 343, 430, 49, 2);
    centred(b, 67, b->pixels_wide / 2, 359, label_font(), lang::Edit_Downrigger[nCurrentLanguage]);
    outline(b, 67, 184, 2, 432, 340, 2);
    outline(b, 67, 185, 3, 430, 338, 2);
    fill(b, 65, 186, 4, 428, 336, 3);
}

void draw_tabs(BITMAP* b) {
    const DL_MENU_CTRL& c = s_DLMenuCtrl;
    const int n = s_u8NumDownRiggers;
    S32 links = width_of(label_font(), lang::Dl_Links[nCurrentLanguage]) + blank() + 4;
    S32 all = width_of(label_font(), lang::Dl_All[nCurrentLanguage]) + blank() + 4;
    S32 each = n > 0 ? (432 - links - all) / n + 2 : 2;
    if (each > links && each > all) each = links = all = 432 / (n + 2) + 2;
    S32 x = 184;
    for (int t = 0; t < c.u8NumTabs && t < DL_MAX_TABS; ++t) {
        const DL_MENU_TAB& tab = s_aMenuTabs[t];
        const bool last = t == c.u8NumTabs - 1;
        const S32 w = t == 0 ? links : last ? 616 - x : tab.u8NumLinks * (each - 2) + 2;
        outline(b, 67, x, 306, w, 36, 2);
        outline(b, 67, x + 1, 307, w - 2, 34, 2);
        if (t == c.u8activeMenuTab) fill(b, 64, x + 2, 308, w - 4, 32, 2);
        if (tab.u8NumLinks <= 1) {
            centred(b, 67, x + w / 2, 315, label_font(), tab.tabName);
        } else {
            const S32 cell = (w - 8) / tab.u8NumLinks + 1;
            for (int m = 0; m < tab.u8NumLinks; ++m) {
                const S32 cx = x + 5 + m * cell;
                outline(b, 67, cx, 311, cell - 2, 24, 2);
                const char digit[2] = {tab.tabName[m], 0};
                centred(b, 67, cx + (cell - 2) / 2, 316, label_font(), digit);
            }
        }
        x += w;
    }
    outline(b, 67, 184, 2, 432, 307, 2);
    outline(b, 67, 185, 3, 430, 305, 2);
    fill(b, 65, 186, 4, 428, 303, 2);
}

void highlighted_name(BITMAP* b, S32 x, S32 y, const char* s, bool lit) {
    const S32 w = width_of(label_font(), s) + 12;
    if (lit) {
        button(b, x - 6, y - 6, w, 28, true);
        POINT a{x + w, y};
        U_MENU_vDrawArrowRight(b, &a, 17, col(67));
    }
    text(b, 67, x, y, label_font(), s);
}

void draw_links(BITMAP* b) {
    const DL_MENU_CTRL& c = s_DLMenuCtrl;
    const S32 left = 290, width = 310;
    const S32 column = width / DL_MAX_DOWNRIGGERS;
    const U8 alpha = T_INFO_u8ConvertAlphaVector(0x8C8C56);
    for (int i = 0; i < DL_MAX_DOWNRIGGERS; ++i) {
        const S32 x = left + i * column;
        if (i % 2) {
            POINT p{x, 100};
            G_BOX_vDrawFilledAlpha(b, col(35), &p, static_cast<U32>(column), 170, alpha);
        }
        const char head[2] = {static_cast<char>('1' + i), 0};
        centred(b, 67, x + column / 2, 276, label_font(), head);
    }
    for (int l = 0; l < DL_MAX_LINKS; ++l) {
        const S32 y = 236 - 68 * l + 10;
        const bool row = c.u8MenuVertPos == l + 1;
        const char* name = s_eLinks[l].pLinkName ? (*s_eLinks[l].pLinkName)[nCurrentLanguage] : "";
        highlighted_name(b, 200, y, name, row && c.eState == LINK_SELECT);
        for (int i = 0; i < DL_MAX_DOWNRIGGERS; ++i) {
            const bool cursor = row && c.u8MenuHorizPos == i + 1;
            const ICON* icon = nullptr;
            switch (s_eLinks[l].eLinkStatus[i]) {
            case IN_LINK:
                icon = cursor ? &downrigger_check_selected_icon : &downrigger_check_icon;
                break;
            case NOT_IN_LINK:
                icon = cursor ? &downrigger_selected_icon : &downrigger_empty_icon;
                break;
            default:
                icon = cursor ? &downrigger_empty_icon : &downrigger_unavailable_icon;
                break;
            }
            POINT p{left + i * column + (column - icon->nWidth) / 2, y - icon->nHeight / 2 + 6};
            G_ICON_vPut(b, icon, &p);
        }
    }
    highlighted_name(b, 200, 30, lang::Dl_Save[nCurrentLanguage], c.u8MenuVertPos == 4);
}

void value_text(const DL_MENU_TAB& t, DL_EDIT_STATE s, char* out, S32* pWidth) {
    const DOWNRIGGER_CONTROL& w = t.dlTempSettings;
    float v = 0;
    switch (s) {
    case EDIT_MANUAL_DEPTH:
        v = t.fManualDepth;
        break;
    case EDIT_OFFSET:
        v = t.fOffset;
        break;
    case EDIT_WAVE:
        v = t.fWave;
        break;
    case EDIT_MAX_BOTTOM:
        v = t.fMaxBottom;
        break;
    case EDIT_UPPER_LIMIT:
        v = t.fUpperLimit;
        break;
    case EDIT_LOWER_LIMIT:
        v = t.fLowerLimit;
        break;
    case EDIT_PARK:
        v = t.fParkDepth;
        break;
    case EDIT_REEL:
        v = t.fReel;
        break;
    case EDIT_CYCLE_TIME:
        v = static_cast<float>(w.u32CycleTimeSeconds);
        break;
    case EDIT_PIC:
        v = static_cast<float>(w.u32PosIonCtrlVoltsX10);
        break;
    case EDIT_SPEED_UP:
        v = static_cast<float>(w.u32SpeedUp);
        break;
    case EDIT_SPEED_DOWN:
        v = static_cast<float>(w.u32SpeedDown);
        break;
    default:
        break;
    }
    *pWidth = T_DOWNRIGGER_s32FormatValueString(v, out, s, TRUE);
}

const char* mode_name(U32 mode) {
    switch (mode) {
    case DL_MODE_CYCLE:
        return lang::Dl_Cycle[nCurrentLanguage];
    case DL_MODE_BOTTOM_TRACK:
        return lang::Dl_Bottom_Track[nCurrentLanguage];
    default:
        return lang::Dl_Manual[nCurrentLanguage];
    }
}

S32 mode_box_width() {
    S32 w = 0;
    for (U32 m : {DL_MODE_MANUAL, DL_MODE_CYCLE, DL_MODE_BOTTOM_TRACK})
        w = std::max(w, width_of(value_font(), mode_name(m)));
    return w + 4 + width_of(value_font(), " ") + blank();
}

void draw_settings(BITMAP* b) {
    const DL_MENU_CTRL& c = s_DLMenuCtrl;
    const DL_MENU_TAB& t = s_aMenuTabs[c.u8activeMenuTab];
    S32 y = 276;
    for (const DL_TAB_SETTINGS& r : s_aTabSettings) {
        if (!r.bvalid) continue;
        const char* label = (*r.pSettingName)[nCurrentLanguage];
        text(b, 67, 400 - blank() - width_of(label_font(), label), y + 5, label_font(), label);
        char value[32] = "";
        S32 w = 0;
        if (r.eCurState == EDIT_MODE) {
            std::snprintf(value, sizeof value, "%s", mode_name(t.dlTempSettings.u32Mode));
            w = mode_box_width();
        } else {
            value_text(t, r.eCurState, value, &w);
            w += blank();
        }
        button(b, 400, y, w, 28, c.eState == r.eCurState);
        centred(b, 67, 400 + w / 2, y + 5, value_font(), value);
        y -= 30;
    }
    const char* save = lang::Dl_Save[nCurrentLanguage];
    const S32 sw = width_of(label_font(), save) + 16;
    const S32 sy = (y + 4) / 2;
    const bool lit = c.eState == SAVE_SETTINGS;
    button(b, 400 - sw / 2, sy, sw, 28, lit);
    centred(b, 67, 400, sy + 6, label_font(), save);
    if (lit) {
        POINT a{400 + sw / 2 + 4, sy + 7};
        U_MENU_vDrawArrowRight(b, &a, 14, col(67));
    }
}

void draw_all(BITMAP* b) {
    const int n = s_u8NumDownRiggers;
    if (n == 0) return;
    static LANG_TEXT* const rows[] = {
        &lang::Dl_Reel,   &lang::Dl_Mode,   &lang::Dl_Depth,    &lang::Dl_PIC,   &lang::Dl_Park,
        &lang::Dl_Spd_Up, &lang::Dl_Spd_Dn, &lang::Dl_Upper,    &lang::Dl_Lower, &lang::Dl_Cyc_Time,
        &lang::Dl_Offset, &lang::Dl_Wave,   &lang::Dl_Max_Depth};
    const S32 labels = 186 + width_of(value_font(), " ");
    const S32 first = 290, column = (610 - first) / n;
    const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
    const auto depth = [&](U32 q) {
        return static_cast<float>(dGenericConvert(q / 4, U_FEET, unit));
    };
    for (int i = 0; i < n; ++i) {
        const char head[2] = {static_cast<char>('1' + i), 0};
        centred(b, 67, first + column * i + column / 2, 284, value_font(), head);
    }
    for (int r = 0; r < 13; ++r) {
        const S32 y = 262 - 21 * r;
        text(b, 67, labels, y, value_font(), (*rows[r])[nCurrentLanguage]);
        for (int i = 0; i < n; ++i) {
            const DOWNRIGGER_CONTROL& d = s_aDownrigger[i];
            char v[32] = "---";
            const U32 m = d.u32Mode;
            switch (r) {
            case 0:
                T_DOWNRIGGER_s32FormatValueString(depth(d.u32Reel), v, EDIT_REEL, FALSE);
                break;
            case 1:
                std::snprintf(v, sizeof v, "%s", m == 1 ? "M" : m == 2 ? "C" : m == 3 ? "B" : "-");
                break;
            case 2:
                if (m == 1)
                    T_DOWNRIGGER_s32FormatValueString(depth(d.u32ManualDepth), v, EDIT_MANUAL_DEPTH,
                                                      FALSE);
                break;
            case 3:
                T_DOWNRIGGER_s32FormatValueString(static_cast<float>(d.u32PosIonCtrlVoltsX10), v,
                                                  EDIT_PIC, FALSE);
                break;
            case 4:
                T_DOWNRIGGER_s32FormatValueString(depth(d.u32ParkDepth), v, EDIT_PARK, FALSE);
                break;
            case 5:
                T_DOWNRIGGER_s32FormatValueString(static_cast<float>(d.u32SpeedUp), v,
                                                  EDIT_SPEED_UP, FALSE);
                break;
            case 6:
                T_DOWNRIGGER_s32FormatValueString(static_cast<float>(d.u32SpeedDown), v,
                                                  EDIT_SPEED_DOWN, FALSE);
                break;
            case 7:
                if (m == 2)
                    T_DOWNRIGGER_s32FormatValueString(depth(d.u32UpperLimit), v, EDIT_UPPER_LIMIT,
                                                      FALSE);
                break;
            case 8:
                if (m == 2)
                    T_DOWNRIGGER_s32FormatValueString(depth(d.u32LowerLimit), v, EDIT_LOWER_LIMIT,
                                                      FALSE);
                break;
            case 9:
                if (m == 2)
                    T_DOWNRIGGER_s32FormatValueString(static_cast<float>(d.u32CycleTimeSeconds), v,
                                                      EDIT_CYCLE_TIME, FALSE);
                break;
            case 10:
                if (m == 3)
                    T_DOWNRIGGER_s32FormatValueString(depth(d.u32Offset), v, EDIT_OFFSET, FALSE);
                break;
            case 11:
                if (m == 3)
                    T_DOWNRIGGER_s32FormatValueString(depth(d.u32Wave), v, EDIT_WAVE, FALSE);
                break;
            default:
                if (m == 3)
                    T_DOWNRIGGER_s32FormatValueString(depth(d.u32MaxBottom), v, EDIT_MAX_BOTTOM,
                                                      FALSE);
                break;
            }
            centred(b, 67, first + column * i + column / 2, y, value_font(), v);
        }
    }
}

void draw_confirm(BITMAP* b) {
    const char* no = lang::No[nCurrentLanguage];
    const char* yes = lang::Yes[nCurrentLanguage];
    const char* confirm = lang::Confirm_Colon[nCurrentLanguage];
    const char* question = lang::Save_Changes[nCurrentLanguage];
    const FONT_DEF* f = label_font();
    const S32 inner =
        std::max({width_of(f, no) + width_of(f, yes) + 68,
                  3 * confirm_icon.nWidth + width_of(f, confirm), width_of(f, question)});
    const S32 w = inner + 17, h = 102;
    const S32 x = (b->pixels_wide - w) / 2, y = (b->pixels_high - h) / 2;
    outline(b, 67, x, y, w, h, 5);
    outline(b, 67, x + 1, y + 1, w - 2, h - 2, 3);
    fill(b, 71, x + 2, y + 2, w - 4, h - 4, 3);
    POINT l1{x, y + 68}, l2{x + w - 1, y + 68};
    G_LINE_vDraw(b, col(67), &l1, &l2);
    const S32 head = confirm_icon.nWidth + blank() + width_of(f, confirm);
    POINT ip{x + (w - head) / 2, y + 72};
    G_ICON_vPut(b, &confirm_icon, &ip);
    text(b, 68, ip.x + confirm_icon.nWidth + blank(), y + 76, f, confirm);
    centred(b, 68, x + w / 2, y + 42, f, question);
    POINT left{x + 16, y + 5};
    U_MENU_vDrawArrowLeft(b, &left, 17, col(68));
    text(b, 68, x + 30, y + 5, f, no);
    POINT right{x + w - 16, y + 5};
    U_MENU_vDrawArrowRight(b, &right, 17, col(68));
    text(b, 68, x + w - 20 - width_of(f, yes), y + 5, f, yes);
}

} // namespace

void T_DOWNRIGGER_vDrawEditDownrigger(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap) return;
    MutexHold hold(RES_DOWNLINK);
    const DL_MENU_CTRL& c = s_DLMenuCtrl;
    if (!c.bMenuActive) return;
    draw_frame(pBitmap);
    draw_tabs(pBitmap);
    if (c.u8activeMenuTab == 0)
        draw_links(pBitmap);
    else if (c.u8activeMenuTab + 1 >= c.u8NumTabs)
        draw_all(pBitmap);
    else
        draw_settings(pBitmap);
    if (c.bConfirmActive) draw_confirm(pBitmap);
}

namespace {

// The message layer's texts as the dump names them.
const char* message_name(ACCESSORY_STATUS s) {
    switch (s) {
    case ACCESSORY_PROGRAMMING:
        return "reprogramming";
    case ACCESSORY_FATAL_ERROR_REPROGRAMMING:
        return "reprogramming-failure";
    case ACCESSORY_PROGRAMMING_SUCCESSFUL:
        return "reprogramming-success";
    case ACCESSORY_DEPTH_TOO_SHALLOW:
        return "too-deep";
    case ACCESSORY_NO_DOWNRIGGERS_FOUND:
        return "no-downriggers";
    default:
        return "none";
    }
}

} // namespace

std::string dl_dump_text(void) {
    static const char* const kStates[] = {
        "?",        "tab",        "link-select", "link-edit", "link-save", "mode",       "depth",
        "offset",   "wave",       "max-depth",   "upper",     "lower",     "cycle-time", "pic",
        "speed-up", "speed-down", "park",        "reel",      "save",      "control",    "none"};
    MutexHold hold(RES_DOWNLINK);
    const DL_MENU_CTRL& c = s_DLMenuCtrl;
    const U32 state = c.eState;
    std::string out = std::string("zone-alarm-row ") + (s_bZoneRowOffered ? "1" : "0") + "\n";
    out += std::string("message ") + message_name(s_eMessageDrawn) + "\n";
    out += std::string("dialog ") + (c.bMenuActive ? "open" : "none") + "\n";
    out += std::string("state ") + (state < std::size(kStates) ? kStates[state] : "?") + "\n";
    out += "selected " + std::to_string(s_u8ActiveDownrigger + 1) + "\n";
    static const char* const kStatuses[] = {
        "?",          "found",        "not-found", "programming",   "ready", "programming-failed",
        "programmed", "reset-failed", "too-deep",  "no-downriggers"};
    const U32 status = s_eAccesoryStatus.load();
    out +=
        std::string("status ") + (status < std::size(kStatuses) ? kStatuses[status] : "?") + "\n";
    char line[96];
    for (int i = 0; i < s_u8NumDownRiggers && i < DL_MAX_DOWNRIGGERS; ++i) {
        const DOWNRIGGER_CONTROL& d = s_aDownrigger[i];
        std::snprintf(line, sizeof line, "downrigger %d mode %u reported %u depth %u active %d\n",
                      i + 1, static_cast<unsigned>(d.u32Mode),
                      static_cast<unsigned>(d.u32ReportedMode),
                      static_cast<unsigned>(d.u32CurrentDepthFtX4), d.bDownriggerActive ? 1 : 0);
        out += line;
    }
    if (!c.bMenuActive) return out;
    out += "tabs";
    for (int t = 0; t < c.u8NumTabs && t < DL_MAX_TABS; ++t)
        out += std::string(" ") + s_aMenuTabs[t].tabName;
    std::snprintf(line, sizeof line, "\ntab %d row %d column %d confirm %d changes %d\n",
                  c.u8activeMenuTab, c.u8MenuVertPos, c.u8MenuHorizPos, c.bConfirmActive ? 1 : 0,
                  c.bSaveSettings ? 1 : 0);
    out += line;
    if (c.u8activeMenuTab == 0) {
        // One mark a downrigger: x in the link, . free for it, - not offered.
        for (int l = 0; l < DL_MAX_LINKS; ++l) {
            out += std::string("link ") + static_cast<char>('A' + l) + " ";
            for (DL_LINK_STATUS s : s_eLinks[l].eLinkStatus)
                out += s == IN_LINK ? 'x' : s == NOT_IN_LINK ? '.' : '-';
            out += "\n";
        }
        return out;
    }
    if (c.u8activeMenuTab + 1 >= c.u8NumTabs) return out;
    // The settings page's rows as drawn, "> " before the one being edited.
    const DL_MENU_TAB& t = s_aMenuTabs[c.u8activeMenuTab];
    for (const DL_TAB_SETTINGS& r : s_aTabSettings) {
        if (!r.bvalid) continue;
        char value[32] = "";
        S32 w = 0;
        if (r.eCurState == EDIT_MODE)
            std::snprintf(value, sizeof value, "%s", mode_name(t.dlTempSettings.u32Mode));
        else
            value_text(t, r.eCurState, value, &w);
        out += std::string("row ") + (c.eState == r.eCurState ? "> " : "") +
               (*r.pSettingName)[nCurrentLanguage] + " " + value + "\n";
    }
    return out;
}
