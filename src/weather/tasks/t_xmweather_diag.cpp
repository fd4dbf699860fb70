// The receiver screens: the "XM Diagnostic" screen (thirty rows on two
// pages, a cursor over eighteen lines, the clear-memory and debug actions),
// the "XM Info" screen, and the queue of confirmation dialogs. The queue is
// changed by the weather view task and drawn by the view task: one mutex
// guards it and the drawing works on a copy of the head node, so a node is
// never read after it was freed.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/t_nvram.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/accessory.h"
#include "lang/nav.h"
#include "lang/system.h"
#include "lang/weather.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"
#include "core/runtime/u_convert.h"
#include "weather/tasks/t_xmweather_internal.h"
#include "weather/tasks/t_xmweather_paint.h"
#include "wpmanager/window/t_nav_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

using namespace xmw_paint;

constexpr int kRows = 30;
constexpr int kRowsShown = 15;
constexpr U8 kPage2 = 15;

std::mutex s_confLock;
XM_CONF_NODE* s_pConf = nullptr;

void arrow(BITMAP* b, bool right, S32 x, S32 y, U32 size, COLOR c) {
    const POINT p{x, y};
    if (right)
        U_MENU_vDrawArrowRight(b, &p, size, c);
    else
        U_MENU_vDrawArrowLeft(b, &p, size, c);
}
U32 lang_now() {
    return nCurrentLanguage < NUMBER_OF_LANGUAGES ? nCurrentLanguage : 0;
}
const char* tr(LANG_TEXT* t, U32 lang) {
    return (*t)[lang < NUMBER_OF_LANGUAGES ? lang : 0];
}

// Row r's line (XMD_NONE for a value-only row) and label.
struct Row {
    XMD_DIAGNOSTIC_INFO line;
    LANG_TEXT* label;
};
constexpr Row kRowTable[kRows] = {
    {XMD_SIGNAL_STRENGTH, &lang::Wx_Diag_Signal},
    {XMD_TUNER_STATUS, &lang::Wx_Diag_Tuner},
    {XMD_LOCK_STATUS, &lang::Wx_Diag_Lock},
    {XMD_CN, &lang::Wx_Diag_CN},
    {XMD_NONE, nullptr},
    {XMD_NONE, nullptr},
    {XMD_BER, &lang::Wx_Diag_BER},
    {XMD_RS_ERRORS, &lang::Wx_Diag_RS},
    {XMD_NONE, nullptr},
    {XMD_NCO, &lang::Wx_Diag_NCO},
    {XMD_NONE, nullptr},
    {XMD_NONE, nullptr},
    {XMD_NONE, nullptr},
    {XMD_AGC, &lang::Wx_Diag_AGC},
    {XMD_SYNC, &lang::Wx_Diag_Sync},
    {XMD_AUD, &lang::Wx_Diag_Aud},
    {XMD_SDEC_VER, &lang::Wx_Diag_SDEC},
    {XMD_NONE, nullptr},
    {XMD_XMSTK_VER, &lang::Wx_Diag_XMSTK},
    {XMD_NONE, nullptr},
    {XMD_CBMSTK_VER, &lang::Wx_Diag_CBMSTK},
    {XMD_NONE, nullptr},
    {XMD_SW_VER, &lang::Wx_Diag_SW},
    {XMD_NONE, nullptr},
    {XMD_HW_VER, &lang::Wx_Diag_HW},
    {XMD_NONE, nullptr},
    {XMD_MMI_VER, &lang::Wx_Diag_MMI},
    {XMD_NONE, nullptr},
    {XMD_CLEAR_NVM, &lang::Wx_Diag_Clear_NVM},
    {XMD_DEBUG_VALUE, &lang::Wx_Diag_Debug},
};

void version_text(char* out, size_t n, const char* fmt, void (*read)(U8*)) {
    U8 v[4] = {};
    read(v);
    snprintf(out, n, fmt, v[0], v[1], v[2], v[3]);
}

void cn_text(char* out, size_t n, const char* fmt, U8 sat) {
    U8 v[2] = {};
    T_XMWEATHER_DATA_vReadXMStatus_CNValues(sat, v);
    snprintf(out, n, fmt, v[0] * 0.25, v[1] * 0.25);
}

void nco_text(char* out, size_t n, const char* fmt, U8 sat) {
    U16 v[2] = {};
    T_XMWEATHER_DATA_vReadXMStatus_NCO(sat, v);
    if (sat == 3) {
        const F32 k = 5.78f;
        snprintf(out, n, fmt, static_cast<int>(static_cast<S16>(v[0]) * k),
                 static_cast<int>(static_cast<S16>(v[1]) * k));
    } else {
        snprintf(out, n, fmt, static_cast<S16>(v[0]) * 370, static_cast<S16>(v[1]) * 370);
    }
}

void draw_diagnostics_title(BITMAP* b) {
    const char* title = tr(&lang::Wx_XM_Diagnostic, lang_now());
    const S32 W = b->pixels_wide;
    const S32 t = text_width(large(), title);
    const S32 bw = t + 238 < W ? t + 239 : (t > W ? t : W);
    const S32 x = bw >= W ? 0 : (W - bw) / 2;
    rounded(b, entry(128), x, 420, bw, 50, 6, true);
    rounded(b, entry(131), x + 1, 421, bw - 2, 48, 4, false);
    put(b, entry(131), (W - t) / 2, 436, large(), title);
}

void highlight(BITMAP* b, S32 x, S32 y, S32 w) {
    rounded(b, entry(130), x, y - 5, w + 2, 24, 3, false);
    rounded(b, entry(128), x + 1, y - 4, w, 22, 3, true);
}

void draw_row(BITMAP* b, int r, S32 y, XMD_DIAGNOSTIC_INFO selected, U32 lang) {
    const Row& row = kRowTable[r];
    char value[64] = "";
    xmw_diagnostics_value(r, value, sizeof value);
    if (!row.label) {
        put(b, entry(131), 250, y, small(), value);
        return;
    }
    const char* label = tr(row.label, lang);
    const S32 lw = text_width(large(), label);
    if (row.line == selected && row.line != XMD_DEBUG_VALUE)
        highlight(b, 245, y, lw + (row.line == XMD_CLEAR_NVM ? 17 : 10));
    const S32 end = put(b, entry(131), 250, y, large(), label);
    if (row.line == XMD_CLEAR_NVM) {
        arrow(b, true, end + 5, y, 14, entry(131));
        return;
    }
    if (row.line == XMD_DEBUG_VALUE) {
        U8 debug = 0;
        T_XMWEATHER_DATA_vReadXMStatus_DebugMode(&debug);
        const char* v = tr(debug ? &lang::On : &lang::Off, lang);
        const S32 vw = text_width(large(), v);
        const S32 a = end + 10;
        if (selected == XMD_DEBUG_VALUE) highlight(b, a + 5, y, vw + 10);
        arrow(b, false, a, y, 14, entry(131));
        put(b, entry(131), a + 10, y, large(), v);
        arrow(b, true, a + 20 + vw, y, 14, entry(131));
        return;
    }
    put(b, entry(131), end + 20, y, small(), value);
}

void send_debug(BOOLEAN on) {
    auto* m = static_cast<MSG_XMWEATHER_DEBUG*>(H_MEMORY_pvCalloc(1, sizeof(MSG_XMWEATHER_DEBUG)));
    m->header.Cmd = CMD_ID_XMWEATHER_DIAGNOSTIC_DEBUG;
    m->bDebugMode = on;
    L_MBOX_Send(M_XMWEATHER_DATA, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

} // namespace

// Columns north, east, south, west: north the line before, south the line
// after (the ends keep their line), east and west the line itself; the
// cells with an action have no next line.
const XMD_DIAGNOSTIC_INFO s_aeNextState[XMD_INFO_COUNT][4] = {
    {XMD_NONE, XMD_NONE, XMD_NONE, XMD_NONE},
    {XMD_SIGNAL_STRENGTH, XMD_SIGNAL_STRENGTH, XMD_TUNER_STATUS, XMD_SIGNAL_STRENGTH},
    {XMD_SIGNAL_STRENGTH, XMD_TUNER_STATUS, XMD_LOCK_STATUS, XMD_TUNER_STATUS},
    {XMD_TUNER_STATUS, XMD_LOCK_STATUS, XMD_CN, XMD_LOCK_STATUS},
    {XMD_LOCK_STATUS, XMD_CN, XMD_BER, XMD_CN},
    {XMD_CN, XMD_BER, XMD_RS_ERRORS, XMD_BER},
    {XMD_BER, XMD_RS_ERRORS, XMD_NCO, XMD_RS_ERRORS},
    {XMD_RS_ERRORS, XMD_NCO, XMD_AGC, XMD_NCO},
    {XMD_NCO, XMD_AGC, XMD_SYNC, XMD_AGC},
    {XMD_AGC, XMD_SYNC, XMD_AUD, XMD_SYNC},
    {XMD_SYNC, XMD_AUD, XMD_SDEC_VER, XMD_AUD},
    {XMD_AUD, XMD_SDEC_VER, XMD_XMSTK_VER, XMD_SDEC_VER},
    {XMD_SDEC_VER, XMD_XMSTK_VER, XMD_CBMSTK_VER, XMD_XMSTK_VER},
    {XMD_XMSTK_VER, XMD_CBMSTK_VER, XMD_SW_VER, XMD_CBMSTK_VER},
    {XMD_CBMSTK_VER, XMD_SW_VER, XMD_HW_VER, XMD_SW_VER},
    {XMD_SW_VER, XMD_HW_VER, XMD_MMI_VER, XMD_HW_VER},
    {XMD_HW_VER, XMD_MMI_VER, XMD_CLEAR_NVM, XMD_MMI_VER},
    {XMD_MMI_VER, XMD_NONE, XMD_DEBUG_VALUE, XMD_CLEAR_NVM},
    {XMD_CLEAR_NVM, XMD_NONE, XMD_DEBUG_VALUE, XMD_NONE},
};

BOOLEAN(*const s_apAction[XMD_INFO_COUNT][4])
(void) = {
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {nullptr, T_XMWEATHER_bConfirmClearNVM, nullptr, nullptr},
    {nullptr, T_XMWEATHER_bToggleDebug, nullptr, T_XMWEATHER_bToggleDebug},
};

char xmw_lock_char(U8 v) {
    static constexpr char kLock[] = "UL";
    return v < 2 ? kLock[v] : '?';
}

char xmw_antenna_char(U8 v) {
    static constexpr char kAntenna[] = "UD     S";
    return v < 8 ? kAntenna[v] : '?';
}

const char* xmw_signal_text(U16 s) {
    static LANG_TEXT* const kTexts[] = {&lang::Wx_Sig_None, &lang::Wx_Sig_Very_Weak,
                                        &lang::Wx_Sig_Weak, &lang::Wx_Sig_Marginal,
                                        &lang::Wx_Sig_Good};
    return tr(s < 5 ? kTexts[s] : &lang::Wx_No_Data, lang_now());
}

double xmw_bcd(U16 w) {
    return (w >> 12) * 100.0 + ((w >> 8) & 15) * 10.0 + ((w >> 4) & 15) + (w & 15) * 0.1;
}

void xmw_diagnostics_value(int r, char* out, size_t n) {
    out[0] = '\0';
    switch (r) {
    case 0: {
        U16 s = 0;
        T_XMWEATHER_DATA_vReadXMStatus_SignalStrength(&s);
        snprintf(out, n, "%s", xmw_signal_text(s));
        break;
    }
    case 1: {
        U8 t[3] = {};
        T_XMWEATHER_DATA_vReadXMStatus_TunerStatus(t);
        snprintf(out, n, "%c, %c, x%02x", xmw_lock_char(t[0]), xmw_antenna_char(t[1]), t[2]);
        break;
    }
    case 2: {
        U8 l[6] = {};
        T_XMWEATHER_DATA_vReadXMStatus_LockStatus(l);
        snprintf(out, n, "%c%c, %c%c, %c%c", xmw_lock_char(l[0]), xmw_lock_char(l[1]),
                 xmw_lock_char(l[2]), xmw_lock_char(l[3]), xmw_lock_char(l[4]),
                 xmw_lock_char(l[5]));
        break;
    }
    case 4:
        cn_text(out, n, "C/N A: %02.2f %02.2f", 1);
        break;
    case 5:
        cn_text(out, n, "C/N B: %02.2f %02.2f", 2);
        break;
    case 6:
    case 8: {
        U16 w[3] = {};
        if (r == 6)
            T_XMWEATHER_DATA_vReadXMStatus_BER(w);
        else
            T_XMWEATHER_DATA_vReadXMStatus_RSErrors(w);
        snprintf(out, n, r == 6 ? "%3.1f   %3.1f   %3.1f" : "W:%3.1f   S:%3.1f   T:%3.1f",
                 xmw_bcd(w[0]), xmw_bcd(w[1]), xmw_bcd(w[2]));
        break;
    }
    case 10:
        nco_text(out, n, "S1  HZ: %5d   %5d", 1);
        break;
    case 11:
        nco_text(out, n, "S2  HZ: %5d   %5d", 2);
        break;
    case 12:
        nco_text(out, n, "T   HZ: %5d   %5d", 3);
        break;
    case 13: {
        U8 a[2] = {};
        T_XMWEATHER_DATA_vReadXMStatus_AGC(a);
        snprintf(out, n, "%d  %d", static_cast<S8>(a[0]), static_cast<S8>(a[1]));
        break;
    }
    case 14: {
        U8 s = 0;
        T_XMWEATHER_DATA_vReadXMStatus_Sync(&s);
        snprintf(out, n, "%d", s);
        break;
    }
    case 15: {
        U8 a = 0;
        T_XMWEATHER_DATA_vReadXMStatus_AUD(&a);
        snprintf(out, n, "x%02x", a);
        break;
    }
    case 17:
        version_text(out, n, "x%02x  %02x/%02x/%02x", T_XMWEATHER_DATA_vReadXMStatus_SDEC);
        break;
    case 19:
        version_text(out, n, "x%02x  %02x/%02x/%02x", T_XMWEATHER_DATA_vReadXMStatus_XMStk);
        break;
    case 21:
        version_text(out, n, "%02x  %02x/%02x/%02x", T_XMWEATHER_DATA_vReadXMStatus_CBMStk);
        break;
    case 23:
        version_text(out, n, "x%02x  %02x/%02x/%02x", T_XMWEATHER_DATA_vReadXMStatus_SWModVersion);
        break;
    case 25: {
        U8 h = 0;
        T_XMWEATHER_DATA_vReadXMStatus_HWVersion(&h);
        snprintf(out, n, "x%02x", h);
        break;
    }
    case 27: {
        const VERSION_INFO* v = VERSION_pversion_infoGetCurrentVersion();
        snprintf(out, n, "%.20s / %5.3f", v ? v->version : "",
                 T_XMWEATHER_u16FetchSoftwareVersionx1000() * 0.001);
        break;
    }
    default:
        break;
    }
}

void T_XMWEATHER_vDiagnostics(void) {
    U_MENU_vClearMenus();
    s_eDiagnosticInfo = XMD_SIGNAL_STRENGTH;
    s_u8TopLine = 0;
    xmw_sync_keys();
    // The screen takes the layer number from the data message, were it up.
    xmw_withdraw_retrieving_message();
    U_VIEW_bRegisterLayer(T_XMWEATHER_vDrawDiagnostics, XMWEATHER_INFO_LAYER,
                          static_cast<LAYER_ID>(USED_BY_ALL), 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_XMWEATHER_vDrawDiagnostics(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    const U32 lang = lang_now();
    const auto selected = static_cast<XMD_DIAGNOSTIC_INFO>(s_eDiagnosticInfo.load());
    const U8 top = s_u8TopLine;
    rounded(b, entry(128), 239, 39, 322, 377, 8, true);
    draw_diagnostics_title(b);
    rounded(b, entry(131), 240, 40, 320, 375, 6, false);
    rounded(b, entry(131), 241, 41, 318, 373, 4, false);
    rounded(b, entry(129), 242, 42, 316, 371, 2, true);
    const POINT tab{559, 40};
    T_NAV_vDrawScrollTab(b, &tab, top == kPage2, top == 0);
    for (int k = 0; k < kRowsShown && top + k < kRows; ++k)
        draw_row(b, top + k, (14 - k) * 24 + 47, selected, lang);
}

void xmw_diagnostics_key(const MSG_KEY_CHANGE* k) {
    if (k->key != KEY_MASK_CURSOR) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        return;
    }
    int col;
    switch (k->cursor) {
    case CURSOR_NORTH:
        col = 0;
        break;
    case CURSOR_EAST:
        col = 1;
        break;
    case CURSOR_SOUTH:
        col = 2;
        break;
    case CURSOR_WEST:
        col = 3;
        break;
    default:
        return;
    }
    const U32 cur = s_eDiagnosticInfo;
    if (cur >= XMD_INFO_COUNT) return;
    if (col == 0 && cur == XMD_AUD) s_u8TopLine = 0;
    if (col == 2 && cur == XMD_SYNC) s_u8TopLine = kPage2;
    if (BOOLEAN(*action)(void) = s_apAction[cur][col]) {
        if (!action())
            L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        else if (k->count == 1)
            L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return;
    }
    const XMD_DIAGNOSTIC_INFO next = s_aeNextState[cur][col];
    if (next == XMD_NONE) return;
    s_eDiagnosticInfo = next;
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

BOOLEAN T_XMWEATHER_bToggleDebug(void) {
    U8 debug = 0;
    T_XMWEATHER_DATA_vReadXMStatus_DebugMode(&debug);
    send_debug(debug == 0 ? TRUE : FALSE);
    return TRUE;
}

BOOLEAN T_XMWEATHER_bConfirmClearNVM(void) {
    T_XMWEATHER_vConfirmationSetup(&lang::Wx_Clear_NVM_Question, T_XMWEATHER_vClearNVM,
                                   T_XMWEATHER_vCancelConf);
    return TRUE;
}

void T_XMWEATHER_vClearNVM(void) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_XMWEATHER_DIAGNOSTIC_CLEAR_NVM;
    L_MBOX_Send(M_XMWEATHER_DATA, &m->msghdr, MSG_PRIORITY_NORMAL, 0);
}

void T_XMWEATHER_vConfirmationSetup(LANG_TEXT* pQuestion, void (*pYes)(void), void (*pNo)(void)) {
    auto* n = static_cast<XM_CONF_NODE*>(H_MEMORY_pvCalloc(1, sizeof(XM_CONF_NODE)));
    n->nLang = lang_now();
    n->pStatement = (*pQuestion)[n->nLang];
    // The line breaker gives up to 20 lines; the node keeps the first ten.
    LINEOFTEXT lines[U_DIALOG_MAX_LINES];
    const int count = U_DIALOG_u16ExtractTextIntoLines(n->pStatement, lines, large(), 533);
    n->nLines = std::min(count, XMW_CONF_LINES);
    std::copy(lines, lines + n->nLines, n->lines);
    n->pYes = pYes;
    n->pNo = pNo;
    bool first = false;
    {
        std::lock_guard<std::mutex> hold(s_confLock);
        if (!s_pConf) {
            s_pConf = n;
            first = true;
        } else {
            XM_CONF_NODE* t = s_pConf;
            while (t->pNext)
                t = t->pNext;
            t->pNext = n;
        }
    }
    if (!first) return;
    xmw_sync_keys();
    U_VIEW_bRegisterLayer(T_XMWEATHER_vRenderConf, XMWEATHER_CONF_LAYER,
                          static_cast<LAYER_ID>(USED_BY_ALL), 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
}

void T_XMWEATHER_vCancelConf(void) {
    XM_CONF_NODE* old = nullptr;
    bool empty = false;
    {
        std::lock_guard<std::mutex> hold(s_confLock);
        if (!s_pConf) return;
        old = s_pConf;
        s_pConf = old->pNext;
        empty = s_pConf == nullptr;
    }
    if (empty) {
        xmw_sync_keys();
        U_VIEW_bUnRegisterLayer(XMWEATHER_CONF_LAYER);
    }
    H_MEMORY_vFree(old);
}

bool xmw_conf_queued() {
    std::lock_guard<std::mutex> hold(s_confLock);
    return s_pConf != nullptr;
}

void xmw_conf_clear() {
    std::lock_guard<std::mutex> hold(s_confLock);
    while (s_pConf) {
        XM_CONF_NODE* n = s_pConf;
        s_pConf = n->pNext;
        H_MEMORY_vFree(n);
    }
}

BOOLEAN T_XMWEATHER_bHandleConfKeys(const MSG_KEY_CHANGE* k) {
    XM_CONF_NODE head{};
    XM_CONF_NODE* was = nullptr;
    {
        std::lock_guard<std::mutex> hold(s_confLock);
        if (!s_pConf) return FALSE;
        was = s_pConf;
        head = *s_pConf;
    }
    // An action may itself remove the head (the no-action of the clear-memory
    // question does): the head is removed after it only when it is still
    // the node the key answered.
    auto remove_if_still_head = [was] {
        bool still = false;
        {
            std::lock_guard<std::mutex> hold(s_confLock);
            still = s_pConf == was;
        }
        if (still) T_XMWEATHER_vCancelConf();
    };
    if (k->key == KEY_MASK_EXIT) {
        if (head.pNo) head.pNo();
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
        remove_if_still_head();
    } else if (k->key == KEY_MASK_CURSOR && k->cursor == CURSOR_EAST) {
        if (head.pYes) head.pYes();
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
        remove_if_still_head();
    } else if (k->key == KEY_MASK_CURSOR && k->cursor == CURSOR_WEST) {
        if (head.pNo) head.pNo();
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    } else if (k->key == KEY_MASK_CURSOR) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    } else {
        return FALSE;
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
}

void T_XMWEATHER_vRenderConf(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    XM_CONF_NODE n{};
    {
        std::lock_guard<std::mutex> hold(s_confLock);
        if (!s_pConf) return;
        n = *s_pConf;
    }
    const S32 i = static_cast<S32>(G_ICON_u32GetWidth(&confirm_icon));
    const char* title = tr(&lang::Confirm_Colon, n.nLang);
    const S32 t = text_width(large(), title);
    S32 m = 0;
    for (int j = 0; j < n.nLines; ++j)
        m = std::max<S32>(m, n.lines[j].u16WidthOfLine);
    const S32 W = m + 4 < 2 * i + t ? 2 * i + t + 16 : m + 20;
    const S32 H = 24 * n.nLines + 78;
    const S32 x0 = (b->pixels_wide - W) / 2, y0 = (b->pixels_high - H) / 2;
    rounded(b, entry(67), x0, y0, W, H, 5, false);
    rounded(b, entry(67), x0 + 1, y0 + 1, W - 2, H - 2, 3, false);
    rounded(b, entry(71), x0 + 2, y0 + 2, W - 4, H - 4, 3, true);
    const POINT s{x0, y0 + H - 36}, e{x0 + W - 1, y0 + H - 36};
    G_LINE_vDraw(b, entry(67), &s, &e);
    const S32 tx = x0 + (W - t) / 2;
    const POINT ip{tx - i - 6, y0 + H - 29};
    G_ICON_vPut(b, &confirm_icon, &ip);
    put(b, entry(68), tx, y0 + H - 28, large(), title);
    for (int j = 0; j < n.nLines; ++j) {
        char line[100];
        const size_t len = std::min<size_t>(n.lines[j].u8NumberOfCharsInLine, sizeof line - 1);
        memcpy(line, n.lines[j].pcStartOfText, len);
        line[len] = '\0';
        put(b, entry(68), x0 + 10, y0 + H - 60 - 24 * j, large(), line);
    }
    arrow(b, false, x0 + 23, y0 + 5, 26, entry(68));
    put(b, entry(68), x0 + 31, y0 + 9, large(), tr(&lang::No, n.nLang));
    arrow(b, true, x0 + W - 24, y0 + 5, 26, entry(68));
    const char* yes = tr(&lang::Yes, n.nLang);
    put(b, entry(68), x0 + W - 28 - text_width(large(), yes), y0 + 9, large(), yes);
}

void T_XMWEATHER_vRadioID(void) {
    U_MENU_vClearMenus();
    s_bRadioIDShown = TRUE;
    xmw_sync_keys();
    xmw_withdraw_retrieving_message();
    U_VIEW_bRegisterLayer(T_XMWEATHER_vDrawRadioID, XMWEATHER_INFO_LAYER,
                          static_cast<LAYER_ID>(USED_BY_ALL), 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

const char* T_XMWEATHER_ps8FetchAuthorizationStatus(void) {
    const U32 lang = lang_now();
    switch (T_XMWEATHER_DATA_eFetchConnectionStatus()) {
    case CONNECTION_STATUS_CONNECTED:
        return tr(&lang::Wx_Authorized, lang);
    case CONNECTION_STATUS_ACTIVATION_REQUIRED:
        return tr(&lang::Wx_Activation_Required, lang);
    case CONNECTION_STATUS_AUTHORIZATION_REQUIRED:
        return tr(&lang::Wx_Authorization_Required, lang);
    default:
        return tr(&lang::Wx_Status_Unknown, lang);
    }
}

void T_XMWEATHER_vDrawRadioID(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    char id[9] = "        ";
    T_XMWEATHER_DATA_vReadXMStatus_HWid(id);
    id[8] = '\0';
    const char* status = T_XMWEATHER_ps8FetchAuthorizationStatus();
    T_XMWEATHER_vDrawTitleBox(b, tr(&lang::Wx_XM_Info, lang_now()));
    const S32 w1 = text_width(large(), id), w2 = text_width(small(), status);
    const S32 h = static_cast<S32>(G_FONTS_u32GetHeight(large()) + G_FONTS_u32GetHeight(small()));
    const S32 B = std::max(w1, w2) + 80, A = h + 20;
    const S32 X = (640 - B) / 2 + 160, Y = 364 - A;
    rounded(b, entry(128), X - 1, Y - 1, B + 2, A + 2, 4, false);
    rounded(b, entry(131), X, Y, B, A, 4, false);
    rounded(b, entry(131), X + 1, Y + 1, B - 2, A - 2, 2, false);
    rounded(b, entry(129), X + 2, Y + 2, B - 4, A - 4, 2, true);
    put(b, entry(32), X + (B - w1) / 2, Y + 3 * A / 5, large(), id);
    put(b, entry(32), X + (B - w2) / 2, Y + A / 5, small(), status);
}
