// The pilot-book viewer task: loads the card's pilot-book pages, keeps the
// focus on a link or a navigation button, scrolls, and has the pane drawn.
#include "chartinfo/pilotbook/t_html_internal.h"

#include "chart/access/u_chart_cache.h"
#include "chartinfo/html/ht_uri.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/lsvc.h"
#include "host/devices/host_dev.h"
#include "ui/client/u_keyboard.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

HTML_BROWSER_INFO s_HtmlBrowserInfo;
HTML_PAGE_INFO s_pages[2];
bool s_bKeysRegistered = false;

// What the pane shows, for the control FIFO's "pilotbook" dump: written by
// the task with every pane it draws, read by the control thread.
std::mutex s_dumpLock;
std::string s_dump = "pane none\n";

constexpr const char* kHomePage = "dizevuzo/charts/pb/index.pbp";
constexpr const char* kBounce = "../index.pbp";
constexpr U32 kKeys = KEY_MASK_CURSOR | KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT | KEY_MASK_GOTO;

// Page colours: palette indexes of the raster library.
constexpr SLONG kForeground = 0, kBackground = 15, kLink = 29, kHighlightFg = 30, kHighlightBg = 15;

S32 window_height(const HTML_BROWSER_INFO& b) {
    return b.pPageInfo->displayinfo.page_details.winDim.ph;
}

S32 page_height(const HTML_BROWSER_INFO& b) {
    return b.pPageInfo->displayinfo.page_details.max_height;
}

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void register_for(const char* key) {
    H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]),
                                              M_HTML, TRUE, FALSE, FALSE);
}

// The pane takes the keys while it is the current window.
void check_key_registration(S32 view, S32 split) {
    if (T_HTML_bIsMyView(view, split)) {
        if (s_bKeysRegistered) return;
        U_KEYBOARD_bRegisterKeys(M_HTML, KEY_MASK_GOTO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 REGISTER_VIEW);
        U_KEYBOARD_bRegisterKeys(M_HTML, KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT, KEY_CHANGE, FALSE,
                                 FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
        U_KEYBOARD_bRegisterKeys(M_HTML, KEY_MASK_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4,
                                 REGISTER_VIEW);
        s_bKeysRegistered = true;
    } else if (s_bKeysRegistered) {
        U_KEYBOARD_bUnregisterKeys(M_HTML, kKeys);
        s_bKeysRegistered = false;
    }
}

// ------------------------------------------------------------ focus

bool link_visible(const HTML_BROWSER_INFO& b) {
    const S32 y = b.LinkInfo.pos.py;
    return y >= b.StartPos.py && y < b.StartPos.py + window_height(b);
}

// Steps the link highlight with mode (1 back, 2 on) from the link just
// taken until one is visible: FALSE when none is, or when the window is
// passed (below it going on, above it going back).
bool step_to_visible(HTML_BROWSER_INFO& b, U32 mode) {
    for (;;) {
        if (link_visible(b)) return true;
        const bool passed = mode == 2 ? b.LinkInfo.pos.py >= b.StartPos.py + window_height(b)
                                      : b.LinkInfo.pos.py < b.StartPos.py;
        if (passed) return false;
        if (htk_activateHyperLink(b.pPageInfo, mode, &b.LinkInfo) != HTK_OK) return false;
    }
}

bool land_on_link(HTML_BROWSER_INFO& b, U32 first_mode, U32 step_mode) {
    if (b.pPageInfo->displayinfo.num_hyper_links <= 0) return false;
    const bool from_link = first_mode > 3;
    if (!from_link && htk_activateHyperLink(b.pPageInfo, first_mode, &b.LinkInfo) != HTK_OK)
        return false;
    if (from_link && htk_activateHyperLink(b.pPageInfo, step_mode, &b.LinkInfo) != HTK_OK)
        return false;
    if (step_to_visible(b, step_mode)) return true;
    htk_deactivateHyperLink(b.pPageInfo);
    return false;
}

bool is_final(const HTML_BROWSER_INFO& b) {
    switch (b.eLinkState) {
    case LINK_STATE_HYPERLINK:
        return true;
    case LINK_STATE_PREVIOUS:
        return b.bPrevEnable;
    case LINK_STATE_HOME:
        return b.bHomeEnable;
    case LINK_STATE_NEXT:
        return b.bNextEnable;
    default:
        return false;
    }
}

// One step of the focus cycle, forward or back.
void focus_step(HTML_BROWSER_INFO& b, bool forward) {
    constexpr U32 kFromLink = 9;
    const LINK_STATE s = b.eLinkState;
    if (forward) {
        switch (s) {
        case LINK_STATE_HYPERLINK:
            b.eLinkState =
                land_on_link(b, kFromLink, 2) ? LINK_STATE_HYPERLINK : LINK_STATE_PREVIOUS;
            break;
        case LINK_STATE_PREVIOUS:
            b.eLinkState = LINK_STATE_HOME;
            break;
        case LINK_STATE_HOME:
            b.eLinkState = LINK_STATE_NEXT;
            break;
        default:
            b.eLinkState = land_on_link(b, 0, 2) ? LINK_STATE_HYPERLINK : LINK_STATE_PREVIOUS;
        }
        return;
    }
    switch (s) {
    case LINK_STATE_INACTIVE:
        b.eLinkState = LINK_STATE_NEXT;
        break;
    case LINK_STATE_NEXT:
        b.eLinkState = LINK_STATE_HOME;
        break;
    case LINK_STATE_HOME:
        b.eLinkState = LINK_STATE_PREVIOUS;
        break;
    case LINK_STATE_HYPERLINK:
        b.eLinkState = land_on_link(b, kFromLink, 1) ? LINK_STATE_HYPERLINK : LINK_STATE_NEXT;
        break;
    default:
        b.eLinkState = land_on_link(b, 3, 1) ? LINK_STATE_HYPERLINK : LINK_STATE_NEXT;
    }
}

void focus(HTML_BROWSER_INFO& b, bool forward) {
    for (int step = 0; step < 4; ++step) {
        focus_step(b, forward);
        if (is_final(b)) return;
    }
    htk_deactivateHyperLink(b.pPageInfo);
    b.eLinkState = LINK_STATE_INACTIVE;
}

// ------------------------------------------------------------ loads

void send_relative(const char* name) {
    T_HTML_vLoadURL(0, name, s_HtmlBrowserInfo.eDevice, nullptr, TRUE);
}

// A numbered page beside the page shown.
void load_numbered(S32 delta) {
    const HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
    S32 n = 0;
    const S32 target = html_page_number(b.cURL, &n) ? n + delta : delta;
    char name[24];
    std::snprintf(name, sizeof name, "./%d.pbp", static_cast<int>(target));
    send_relative(name);
}

void follow_link(HTML_BROWSER_INFO& b) {
    switch (b.eLinkState) {
    case LINK_STATE_HYPERLINK:
        T_HTML_vLoadURL(0, b.LinkInfo.hyper_link, b.eDevice, nullptr,
                        HTURL_isAbsolute(b.LinkInfo.hyper_link) ? FALSE : TRUE);
        break;
    case LINK_STATE_PREVIOUS:
        load_numbered(-1);
        break;
    case LINK_STATE_HOME:
        send_relative(std::strstr(b.cURL, "index.pbp") ? "../index.pbp" : "./index.pbp");
        break;
    case LINK_STATE_NEXT:
        load_numbered(+1);
        break;
    default:
        break;
    }
}

// The load of a mail; TRUE when the page can be drawn.
BOOLEAN T_HTML_bLoadPage(const MSG_HTML_LOAD_URL* m) {
    HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
    const char* url = m->pURL;
    HTML_DEVICE device = m->eDevice;
    const char* comment = m->pSearchComment;
    BOOLEAN relative = m->bRelative;
    if (!url) {
        url = b.cURL;
        device = b.eDevice;
        comment = nullptr;
        relative = FALSE;
    }
    if (device != HTML_DEVICE_MMC0 && device != HTML_DEVICE_MMC1) return FALSE;
    const std::string local = html_local_file(url, relative ? b.cURL : nullptr, device);
    if (local.empty()) return FALSE;
    HTML_PAGE_INFO* page = b.pPageInfo == &s_pages[0] ? &s_pages[1] : &s_pages[0];
    ERRORCODE result = HTK_ERR_NULL;
    // A card pulled during the load ends it as a failed load.
    const BOOLEAN read = chart_recover([&] { result = html_lay_out(b, page, local.c_str()); });
    htk_garbageCollect();
    if (!read) return FALSE;
    if (page->displayinfo.num_display_elements == 0) {
        // An empty page is never shown: the index above the page shown is.
        // A load that is itself that step back does not step again, or an
        // empty top index would send the viewer round for ever.
        log_me("pilot book: empty page %s", local.c_str());
        if (!(relative && m->pURL && std::strcmp(m->pURL, kBounce) == 0)) send_relative(kBounce);
        return FALSE;
    }
    if (result != HTK_OK) return FALSE;
    b.pPageInfo = page;
    const std::string www = HTLocalToWWW(local.c_str(), "file");
    std::snprintf(b.cURL, sizeof b.cURL, "%s", www.c_str());
    b.eDevice = device;
    html_navigation_flags(b, local.c_str(), b.cURL);
    if (b.eLinkState == LINK_STATE_HYPERLINK || !is_final(b)) b.eLinkState = LINK_STATE_INACTIVE;
    b.StartPos = {0, 0};
    PIXELPOS at;
    if (comment && htk_getCommentPos(page, 0, comment, &at) == HTK_OK) b.StartPos = {0, at.py};
    return TRUE;
}

void T_HTML_vLoadHomepage(void) {
    static const char* const kSlots[] = {"CSD0", "CSD1"};
    BOOLEAN found = FALSE;
    for (S32 slot = 0; slot < 2 && !found; ++slot) {
        BOOLEAN present = FALSE;
        const char* k = kSlots[slot];
        if (!H_DATABASE_bFetchBoolean(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), &present, nullptr,
                                      nullptr) ||
            !present)
            continue;
        const HTML_DEVICE device = slot == 0 ? HTML_DEVICE_MMC0 : HTML_DEVICE_MMC1;
        char* url = T_HTML_psMakeURL("file", nullptr, device, kHomePage);
        const std::string local = HTWWWToLocal(url, nullptr);
        if (html_file_exists(local)) {
            T_HTML_vLoadURL(0, url, device, nullptr, FALSE);
            found = TRUE;
        }
        H_MEMORY_vFree(url);
    }
    H_DATABASE_bUpdateValueBoolean(FCID("IPPB"), found, P_NORMAL);
    log_me("pilot book: %s", found ? "found" : "none on the cards");
}

void reload(void) {
    T_HTML_vRefreshPage(0);
}

// ------------------------------------------------------------ mails

void handle_key(const MSG_KEY_CHANGE* k) {
    HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
    if (!b.bInit || !T_HTML_bIsMyView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) return;
    const S32 page_step = window_height(b) - HTML_SCROLL_STEP;
    const bool pressed = k->state == KEY_DOWN;
    if (k->key == KEY_MASK_CURSOR) {
        if (!pressed || k->cursor == CURSOR_UP) {
            b.eScrollState = SCROLL_STATE_NONE;
            T_HTML_vDrawPage(0);
            return;
        }
        bool good = true;
        switch (k->cursor) {
        case CURSOR_NORTH:
            good = html_scroll(b, -HTML_SCROLL_STEP) != FALSE;
            break;
        case CURSOR_SOUTH:
            good = html_scroll(b, HTML_SCROLL_STEP) != FALSE;
            break;
        case CURSOR_EAST:
            T_HTML_vActivateNextLink(b);
            T_HTML_vDrawPage(0);
            break;
        case CURSOR_WEST:
            T_HTML_vActivatePrevLink(b);
            T_HTML_vDrawPage(0);
            break;
        default:
            return;
        }
        // The first event of a press clicks, unless the press was refused.
        if (k->count == 1 && good) click(true);
        return;
    }
    if (k->key == KEY_MASK_ZOOM_IN || k->key == KEY_MASK_ZOOM_OUT) {
        if (!pressed) {
            b.eScrollState = SCROLL_STATE_NONE;
            T_HTML_vDrawPage(0);
            return;
        }
        click(true);
        html_scroll(b, k->key == KEY_MASK_ZOOM_IN ? -page_step : page_step);
        return;
    }
    if (k->key == KEY_MASK_GOTO && pressed) {
        click(true);
        follow_link(b);
    }
}

void handle_new_data(const MESSAGE_NEW_DATA* m) {
    const FOURCHARID k = m->FourCharId;
    if (k == FCID("CSD0") || k == FCID("CSD1")) {
        T_HTML_vLoadHomepage();
    } else if (k == FCID("SZCH")) {
        T_HTML_vUpdateBrowserGraphicsContext(0);
        reload();
    } else if (k == FCID("SPAL")) {
        html_set_palette_colours(m->bValid ? m->dbValue.u32Val : 0);
        reload();
    } else if (k == FCID("CVEW")) {
        check_key_registration(m->dbValue.s32Val, UNKNOWN_SPLIT);
    } else if (k == FCID("CVAS")) {
        check_key_registration(UNKNOWN_VIEW, m->dbValue.s32Val);
    }
}

void run_system(void) {
    register_for("CSD0");
    register_for("CSD1");
    html_setup_browser(s_HtmlBrowserInfo);
    s_HtmlBrowserInfo.bInit = TRUE;
    T_HTML_vUpdateBrowserGraphicsContext(0);
    T_HTML_vLoadHomepage();
}

void handle_mail(MSGHEADER* h) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(h);
    switch (g->Cmd) {
    case CMD_ID_RUN_SYSTEM:
        run_system();
        break;
    case CMD_ID_SHUTDOWN:
        htk_initHtml_Page_Info(s_HtmlBrowserInfo.pPageInfo);
        htk_shutdownToolKit();
        break;
    case CMD_ID_HTML_LOAD_URL: {
        auto* m = reinterpret_cast<MSG_HTML_LOAD_URL*>(h);
        if (s_HtmlBrowserInfo.bInit && m->s32BrowserId == 0 && T_HTML_bLoadPage(m))
            T_HTML_vDrawPage(0);
        H_MEMORY_vFree(m->pURL);
        H_MEMORY_vFree(m->pSearchComment);
        m->pURL = m->pSearchComment = nullptr;
        break;
    }
    case CMD_ID_KEY_CHANGE:
        handle_key(reinterpret_cast<const MSG_KEY_CHANGE*>(h));
        break;
    case CMD_ID_NEW_DATA:
        handle_new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(h));
        break;
    default:
        break;
    }
}

std::string dump_text() {
    std::lock_guard<std::mutex> hold(s_dumpLock);
    return s_dump;
}

} // namespace

void html_note_drawn(const HTML_BROWSER_INFO& b) {
    static const char* const kFocus[] = {"none", "link", "previous", "home", "next"};
    const PAGE_DETAILS& pd = b.pPageInfo->displayinfo.page_details;
    const S32 f = b.eLinkState >= 0 && b.eLinkState <= 4 ? b.eLinkState : 0;
    char text[2 * T_HTML_URL_SIZE + 256];
    std::snprintf(text, sizeof text,
                  "url %s\nscroll %d\npage %d window %d width %d\nfocus %s%s%s\n"
                  "buttons previous %d home %d next %d\n",
                  b.cURL, static_cast<int>(b.StartPos.py), pd.max_height, pd.winDim.ph,
                  static_cast<int>(b.s32ScreenBitmapWidth), kFocus[f],
                  b.eLinkState == LINK_STATE_HYPERLINK ? " " : "",
                  b.eLinkState == LINK_STATE_HYPERLINK ? b.LinkInfo.hyper_link : "",
                  b.bPrevEnable ? 1 : 0, b.bHomeEnable ? 1 : 0, b.bNextEnable ? 1 : 0);
    std::lock_guard<std::mutex> hold(s_dumpLock);
    s_dump = text;
}

HTML_BROWSER_INFO& html_browser(void) {
    return s_HtmlBrowserInfo;
}

void html_setup_browser(HTML_BROWSER_INFO& b) {
    b.bActiveBitmapValid = FALSE;
    b.eView = CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY;
    b.eSplit = SPLIT_RIGHT_WINDOW;
    b.fcidSplitPos = FCID("SZCH");
    b.DrawResource = RES_HTML;
    b.eScrollState = SCROLL_STATE_NONE;
    b.eLinkState = LINK_STATE_INACTIVE;
    b.eDevice = HTML_DEVICE_UNDEF;
    b.cURL[0] = 0;
    b.StartPos = {0, 0};
    htk_initHtml_Page_Info(&s_pages[0]);
    htk_initHtml_Page_Info(&s_pages[1]);
    b.pPageInfo = &s_pages[0];
}

ERRORCODE html_lay_out(const HTML_BROWSER_INFO& b, HTML_PAGE_INFO* page, const char* local_file) {
    htk_initHtml_Page_Info(page);
    htk_setTMargin(page, 0);
    htk_setBMargin(page, 0);
    htk_setLMargin(page, b.s32LeftBitmapMargin + 13);
    htk_setRMargin(page, b.s32RightBitmapMargin + 34);
    htk_setFgColor(page, kForeground);
    htk_setBgColor(page, kBackground);
    htk_setHyperLinkColor(page, kLink);
    htk_setHighlightFgColor(page, kHighlightFg);
    htk_setHighlightBgColor(page, kHighlightBg);
    const PIXELDIM size{b.GrContext.pixdim.pw, b.GrContext.pixdim.ph};
    return htk_loadPage(&size, local_file, page);
}

BOOLEAN html_scroll(HTML_BROWSER_INFO& b, S32 step) {
    S32& py = b.StartPos.py;
    const S32 H = window_height(b), T = page_height(b);
    if (step < 0) {
        if (py < 1) {
            py = 0;
            click(false);
            return FALSE;
        }
        py = py + step < 0 ? 0 : py + step;
        b.eScrollState = SCROLL_STATE_UP;
    } else {
        if (py + H >= T) {
            // A page shorter than the window stays at its top.
            py = T - H > 0 ? T - H : 0;
            click(false);
            return FALSE;
        }
        py = py + step > T - H ? T - H : py + step;
        b.eScrollState = SCROLL_STATE_DOWN;
    }
    T_HTML_vDrawPage(0);
    return TRUE;
}

void T_HTML_vActivateNextLink(HTML_BROWSER_INFO& b) {
    focus(b, true);
}

void T_HTML_vActivatePrevLink(HTML_BROWSER_INFO& b) {
    focus(b, false);
}

BOOLEAN T_HTML_bIsMyView(S32 view, S32 split) {
    if (view == UNKNOWN_VIEW) view = U_VIEW_eCurrentView();
    if (split == UNKNOWN_SPLIT) split = U_VIEW_eCurrentSplit();
    return view == CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY && split == SPLIT_RIGHT_WINDOW ? TRUE
                                                                                      : FALSE;
}

S32 T_HTML_s32MyBrowser(void) {
    return T_HTML_bIsMyView(UNKNOWN_VIEW, UNKNOWN_SPLIT) ? 0 : -1;
}

void T_HTML_vInitBrowser(S32 browser, LAYER_ID view, SPLIT_WINDOW_TYPE split, FOURCHARID split_key,
                         RESOURCE mutex, U32* buffer0, U32* buffer1) {
    if (browser != 0) return;
    HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
    html_setup_browser(b);
    b.eView = view;
    b.eSplit = split;
    b.fcidSplitPos = split_key;
    b.DrawResource = mutex;
    b.HtmlInactiveBitmap.pBuffer = buffer0;
    b.HtmlActiveBitmap.pBuffer = buffer1;
    b.bInit = TRUE;
}

void T_HTML_vMain(void) {
    if (db_task_mailbox(FCID("THTM")) != 0) {
        ERROR_error(__FILE_NAME__, __LINE__, "Somebody else registered the HTML Task Mailbox");
        U_RESET_vReset(FALSE, FALSE);
    }
    db_publish_task_mailbox(FCID("THTM"), M_HTML, "HTML Task Mailbox");
    host_control_add_dump("pilotbook", dump_text);
    htk_initToolKit(STANDARD_WRAP);
    s_HtmlBrowserInfo.bInit = FALSE;
    for (const char* k : {"CVEW", "CVAS", "SZCH", "SPAL"})
        register_for(k);
    for (;;) {
        L_SEMA_Wait(SEMA_MBOX_HTML);
        while (MSGHEADER* h = L_MBOX_Receive(M_HTML)) {
            handle_mail(h);
            H_MEMORY_vDumpMail(h);
        }
        if (html_redraw_asked()) T_HTML_vDrawPage(0);
    }
}
