// The accessory test page of System Status (screen 152) and the bus
// messages shown over every view.
#include "accessory/bus/t_acc_internal.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "ethernet/task/t_eth_updater.h"
#include "graphics/color.h"
#include "host/devices/host_dev.h"
#include "lang/dialogs.h"
#include "lang/gps.h"
#include "lang/views.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "autopilot/common/t_quillon_version.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

struct BuiltIn {
    LANG_TEXT* name;
    FOURCHARID key;
    BOOLEAN showVersion;
};

constexpr FOURCHARID kIPFI = FCID("IPFI"), kGPSC = FCID("GPSC"), kISTW = FCID("ISTW"),
                     kITMS = FCID("ITMS"), kIPUF = FCID("IPUF");

const BuiltIn kArrayAccessory[] = {
    {&lang::Acc_Temperature, FCID("ITMP"), FALSE},
    {&lang::Acc_Speed, kISTW, FALSE},
    {&lang::Acc_NMEA2K_Gateway, FCID("SNID"), TRUE},
    {&lang::Acc_GPS, kIPFI, FALSE},
    {&lang::Acc_Aux_Temperature, kITMS, FALSE},
    {&lang::Acc_Radar, FCID("IRDR"), FALSE},
    {&lang::Acc_Quillon, kIPUF, TRUE},
    {&lang::Acc_Remote, FCID("IBTR"), FALSE},
    {&lang::Acc_Remote_Dongle, FCID("IBTD"), FALSE},
};

// The first characters of a name that decide its place.
constexpr size_t kCompareChars = 30;
constexpr size_t kMessageChars = 80;
constexpr U32 kNameChars = 12;
constexpr U64 kMessageShownMs = 6999;

// Colour-table entries and layout of the page.
constexpr U32 kFill = 196, kInner = 197, kOutline = 198, kInk = 199;
constexpr S32 kPanelX = 160, kPanelW = 640, kTitleH = 34, kBoxTopGap = 48, kRadius = 6;
constexpr S32 kHeadingH = 26, kFirstRow = 25, kRowStep = 22, kNameX = 174, kStateRight = 634;

SUPPORTED_ACCESSORY* s_SupportedAccessoryList = nullptr;
DISPLAY_MESSAGE* s_pmessageQueue = nullptr;
bool s_messageLayer = false;
bool s_timing = false;
U64 s_shownMs = 0;
U64 s_lastDrawMs = 0;

COLOR col(U32 entry) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[entry] : 0;
}

int language() {
    const int l = nCurrentLanguage;
    return l >= 0 && l < NUMBER_OF_LANGUAGES ? l : 0;
}

// Inserts e in name order; false (nothing inserted) when the name is listed.
bool insert_sorted(SUPPORTED_ACCESSORY* e) {
    SUPPORTED_ACCESSORY** at = &s_SupportedAccessoryList;
    for (SUPPORTED_ACCESSORY* p = s_SupportedAccessoryList; p; p = p->next)
        if (strcmp(acc_entry_name(p), acc_entry_name(e)) == 0) return false;
    while (*at && T_ACC_nNameCompare(*at, e) <= 0)
        at = &(*at)->next;
    e->next = *at;
    *at = e;
    return true;
}

SUPPORTED_ACCESSORY* new_entry() {
    return static_cast<SUPPORTED_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(SUPPORTED_ACCESSORY)));
}

bool bus_unit_connected(U8 id) {
    U32 state = 0;
    if (db_read_valid_u32(FCID("CCST"), &state) && state == STATE_POINT_OF_SALE) return true;
    const UNIT_STATUS* u = acc_unit(id);
    return u && (u->unitStatus == CONNECT_ONLINE || u->unitStatus == CONNECT_GATEWAY);
}

void update_connection_status() {
    for (SUPPORTED_ACCESSORY* e = s_SupportedAccessoryList; e; e = e->next) {
        if (e->unitID != 0) {
            e->bConnected = bus_unit_connected(e->unitID) ? TRUE : FALSE;
            continue;
        }
        DB_DATA_TYPE d{};
        if (!db_read_valid_u32(e->FourCharId, &d.u32Val)) {
            e->bConnected = FALSE;
            continue;
        }
        const FOURCHARID k = e->FourCharId;
        bool on = true;
        if (k == kISTW) {
            DB_DATA_TYPE t{};
            on = d.fVal != 0.0f || db_read_valid_u32(kITMS, &t.u32Val);
        } else if (k == FCID("IRDR") || k == FCID("IBTR") || k == FCID("IBTD") ||
                   k == FCID("SNID") || k == kIPUF) {
            on = d.u32Val != 0;
        } else if (k == kIPFI) {
            DB_DATA_TYPE g{};
            if (db_read_valid_u32(kGPSC, &g.u32Val) && g.u32Val == 5) {
                e->FourCharId = kGPSC;
                e->pAccessoryName = &lang::Acc_GPS_Heading;
            } else {
                on = d.u32Val != 0;
            }
        } else if (k == kGPSC) {
            if (d.u32Val == 0) {
                DB_DATA_TYPE f{};
                const bool fix =
                    db_read_valid_u32(kIPFI, &f.u32Val) && (f.u32Val == 1 || f.u32Val == 2);
                if (fix) {
                    e->FourCharId = kIPFI;
                    e->pAccessoryName = &lang::Acc_GPS;
                }
                on = fix;
            }
        }
        e->bConnected = on ? TRUE : FALSE;
    }
}

// The name as the page shows it, with the version for the entries that
// show one.
void shown_name(const SUPPORTED_ACCESSORY* e, char* out, size_t size) {
    const char* name = acc_entry_name(e);
    U32 version = 0;
    if (e->bShowVer)
        version = e->FourCharId == kIPUF ? T_QUILLON_u16GetVersion()
                                         : T_ETH_UPDATER_u32GetClientVersion(name);
    if (version != 0)
        snprintf(out, size, "%s v.%4.3f", name, static_cast<double>(version) / 1000.0);
    else
        snprintf(out, size, "%s", name);
}

const char* connected_text(BOOLEAN on) {
    return (on ? lang::Acc_CONNECTED : lang::Acc_UNCONNECTED)[language()];
}

void put(BITMAP* b, S32 x, S32 y, const FONT_DEF* f, const char* s, U32 entry) {
    POINT p{x, y};
    G_STRING_vPut(b, col(entry), &p, f, reinterpret_cast<const BYTE*>(s));
}

S32 width_of(const FONT_DEF* f, const char* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
}

void rounded(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h) {
    if (w <= 0 || h <= 0) return;
    const POINT at{x, y};
    G_BOX_vDrawRoundedFilled(b, col(entry), &at, static_cast<U32>(w), static_cast<U32>(h), kRadius);
}

std::string dump_text() {
    std::string out;
    char line[160];
    std::lock_guard<std::recursive_mutex> g(acc_lock());
    update_connection_status();
    for (const SUPPORTED_ACCESSORY* e = s_SupportedAccessoryList; e; e = e->next) {
        char name[96];
        shown_name(e, name, sizeof name);
        snprintf(line, sizeof line, "%s\t%s\n", name, e->bConnected ? "CONNECTED" : "UNCONNECTED");
        out += line;
    }
    for (U32 id = ACC_FIRST_UNIT; id <= ACC_LAST_UNIT; ++id) {
        const UNIT_STATUS* u = acc_unit(id);
        if (!u->answered) continue;
        snprintf(line, sizeof line, "unit %u %s %.12s\n", static_cast<unsigned>(id),
                 acc_state_name(u->unitStatus), u->nameASCII);
        out += line;
    }
    for (const DISPLAY_MESSAGE* m = s_pmessageQueue; m; m = m->next)
        out += std::string("message ") + m->string + "\n";
    return out;
}

} // namespace

const char* acc_entry_name(const SUPPORTED_ACCESSORY* e) {
    const int l = language();
    if (e->pAccessoryName) return (*e->pAccessoryName)[l];
    if (e->ppLabel && e->ppLabel[l]) return e->ppLabel[l];
    return "";
}

int T_ACC_nNameCompare(const SUPPORTED_ACCESSORY* a, const SUPPORTED_ACCESSORY* b) {
    char x[kCompareChars + 1] = {}, y[kCompareChars + 1] = {};
    strncpy(x, acc_entry_name(a), kCompareChars);
    strncpy(y, acc_entry_name(b), kCompareChars);
    x[0] = static_cast<char>(toupper(static_cast<unsigned char>(x[0])));
    y[0] = static_cast<char>(toupper(static_cast<unsigned char>(y[0])));
    return strcmp(x, y);
}

SUPPORTED_ACCESSORY* acc_list_head() {
    return s_SupportedAccessoryList;
}

void acc_free_list() {
    std::lock_guard<std::recursive_mutex> g(acc_lock());
    while (SUPPORTED_ACCESSORY* e = s_SupportedAccessoryList) {
        s_SupportedAccessoryList = e->next;
        H_MEMORY_vFree(e);
    }
}

void acc_free_messages() {
    std::lock_guard<std::recursive_mutex> g(acc_lock());
    while (DISPLAY_MESSAGE* m = s_pmessageQueue) {
        s_pmessageQueue = m->next;
        H_MEMORY_vFree(m);
    }
    s_timing = false;
    s_messageLayer = false;
}

void T_ACC_vInitSupportedAccessories() {
    std::lock_guard<std::recursive_mutex> g(acc_lock());
    acc_free_list();
    for (const BuiltIn& b : kArrayAccessory) {
        SUPPORTED_ACCESSORY* e = new_entry();
        e->pAccessoryName = b.name;
        e->FourCharId = b.key;
        e->bShowVer = b.showVersion;
        if (!insert_sorted(e)) H_MEMORY_vFree(e);
    }
}

void T_ACC_vFindAllSupportedAccessories() {
    {
        std::lock_guard<std::recursive_mutex> g(acc_lock());
        MULTI_FETCH_CONTROL_STRUCTURE c{};
        c.cMatch = 'X';
        while (H_DATABASE_bFetchNextBeginningWith(&c)) {
            if (!c.extras.ppcText) continue;
            // The unit id is the key's third and fourth characters.
            const char d2 = static_cast<char>(c.id >> 16), d3 = static_cast<char>(c.id >> 24);
            if (!isdigit(static_cast<unsigned char>(d2)) ||
                !isdigit(static_cast<unsigned char>(d3)))
                continue;
            SUPPORTED_ACCESSORY* e = new_entry();
            e->ppLabel = c.extras.ppcText;
            e->FourCharId = c.id;
            e->unitID = static_cast<U8>((d2 - '0') * 10 + (d3 - '0'));
            if (!insert_sorted(e)) H_MEMORY_vFree(e);
        }
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_ACC_vSortAccessoryList() {
    std::lock_guard<std::recursive_mutex> g(acc_lock());
    // Bottom-up merge sort of the list: runs of 1, 2, 4 ... merged pairwise.
    for (size_t run = 1;; run *= 2) {
        SUPPORTED_ACCESSORY* rest = s_SupportedAccessoryList;
        SUPPORTED_ACCESSORY* head = nullptr;
        SUPPORTED_ACCESSORY** tail = &head;
        size_t merges = 0;
        while (rest) {
            ++merges;
            SUPPORTED_ACCESSORY* a = rest;
            size_t na = 0;
            while (rest && na < run) {
                rest = rest->next;
                ++na;
            }
            SUPPORTED_ACCESSORY* b = rest;
            size_t nb = 0;
            while (rest && nb < run) {
                rest = rest->next;
                ++nb;
            }
            while (na > 0 || nb > 0) {
                SUPPORTED_ACCESSORY* take;
                if (nb == 0 || (na > 0 && T_ACC_nNameCompare(a, b) <= 0)) {
                    take = a;
                    a = a->next;
                    --na;
                } else {
                    take = b;
                    b = b->next;
                    --nb;
                }
                *tail = take;
                tail = &take->next;
            }
        }
        *tail = nullptr;
        s_SupportedAccessoryList = head;
        if (merges <= 1) return;
    }
}

void acc_format_message(const char* templ, const char* name, size_t nameMax, char out[80]) {
    size_t n = 0;
    auto add = [&](char c) {
        if (n < kMessageChars - 1) out[n++] = c;
    };
    const char* open = strchr(templ, '{');
    const char* close = open ? strchr(open, '}') : nullptr;
    for (const char* p = templ; *p && p != open; ++p)
        add(*p);
    if (open) {
        for (size_t i = 0; i < nameMax && name && name[i]; ++i)
            add(name[i]);
        if (close)
            for (const char* p = close + 1; *p; ++p)
                add(*p);
    }
    out[n] = 0;
}

void T_ACC_vAddMessage(T_ACC_MESSAGES message, U32 u32Index) {
    LANG_TEXT* t = message == MESSAGE_ONLINE      ? &lang::Acc_Message_Online
                   : message == MESSAGE_OFFLINE   ? &lang::Acc_Message_Offline
                   : message == MESSAGE_NO_DRIVER ? &lang::Acc_Message_No_Driver
                                                  : nullptr;
    const UNIT_STATUS* u = acc_unit(u32Index);
    if (!t || !u) return;
    bool first = false;
    {
        std::lock_guard<std::recursive_mutex> g(acc_lock());
        auto* m = static_cast<DISPLAY_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(DISPLAY_MESSAGE)));
        acc_format_message((*t)[language()], u->nameASCII, kNameChars, m->string);
        DISPLAY_MESSAGE** at = &s_pmessageQueue;
        while (*at)
            at = &(*at)->next;
        *at = m;
        first = !s_messageLayer;
        log_me("ACCTASK: %s", m->string);
    }
    // Registered with the first message; a view task not there yet is asked
    // again with the next one.
    if (first && U_VIEW_bRegisterLayer(T_ACC_vDisplayMessage, ACCESSORY_COMM_NOTE_LAYER,
                                       USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr)) {
        std::lock_guard<std::recursive_mutex> g(acc_lock());
        s_messageLayer = true;
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

bool acc_message_queued(void) {
    std::lock_guard<std::recursive_mutex> g(acc_lock());
    // Only a queue whose layer draws it ever empties.
    return s_messageLayer && s_pmessageQueue;
}

void T_ACC_vDisplayMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    char text[kMessageChars];
    {
        std::lock_guard<std::recursive_mutex> g(acc_lock());
        DISPLAY_MESSAGE* m = s_pmessageQueue;
        if (!m) return;
        const U64 now = L_CLOCK_qwGetTimeInMillis();
        if (!s_timing) {
            s_timing = true;
            s_shownMs = 0;
        } else {
            s_shownMs += now - s_lastDrawMs;
        }
        s_lastDrawMs = now;
        if (s_shownMs > kMessageShownMs) {
            s_pmessageQueue = m->next;
            H_MEMORY_vFree(m);
            s_timing = false;
            // The next message, or the one it stood over, shows at once
            // rather than whenever the view next has news.
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
            return;
        }
        memcpy(text, m->string, sizeof text);
    }
    const S32 w = static_cast<S32>(pBitmap->pixels_wide) - 190;
    U_DIALOG_vDrawDialog(pBitmap, text, std_16x17_font_def_ptr, 0, static_cast<U16>(w > 0 ? w : 1),
                         nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void T_ACC_vDrawInventoryView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    BITMAP* b = pBitmap;
    const S32 H = static_cast<S32>(b->pixels_high);
    const FONT_DEF* f11 = std_11x14_font_def_ptr;
    const FONT_DEF* f16 = std_16x17_font_def_ptr;
    const int l = language();

    G_BMP_vSet(b, col(kFill));
    const POINT panel{kPanelX, 0};
    G_BOX_vDrawFilled(b, col(kFill), &panel, kPanelW, static_cast<U32>(H));
    const POINT bar{kPanelX, H - kTitleH};
    G_BOX_vDrawFilled(b, col(kInk), &bar, kPanelW, kTitleH);
    const char* title = lang::SYSTEM_STATUS_Title[l];
    put(b, kPanelX + (kPanelW - width_of(f16, title)) / 2, H - kTitleH + 8, f16, title, kFill);

    const POINT footer{kPanelX, 0};
    S32 bottom = 0;
    U_DIALOG_u32DrawMessageBlock(b, lang::Press_VIEW_for_Next_Screen[l], f11, 4,
                                 JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &footer, kPanelW,
                                 col(kFill), col(kInk));
    U32 state = 0;
    if (db_read_valid_u32(FCID("CCST"), &state) && state == STATE_DIAGNOSTIC)
        bottom = static_cast<S32>(U_DIALOG_u32DrawMessageBlock(
            b, lang::Exit_SYSTEM_STATUS[l], f11, 4, JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM,
            &footer, kPanelW, col(kFill), col(kInk)));

    const S32 top = H - kBoxTopGap;
    const S32 h = top - bottom;
    rounded(b, kOutline, kPanelX, bottom, kPanelW, h);
    rounded(b, kInner, kPanelX + 1, bottom + 1, kPanelW - 2, h - 2);
    rounded(b, kFill, kPanelX + 3, bottom + 3, kPanelW - 6, h - 6 - kHeadingH);
    const char* heading = lang::ACCESSORY_TEST_Title[l];
    put(b, kPanelX + (kPanelW - width_of(f16, heading)) / 2, top - kHeadingH + 4, f16, heading,
        kInk);

    std::lock_guard<std::recursive_mutex> g(acc_lock());
    update_connection_status();
    S32 y = top - kHeadingH - kFirstRow;
    for (const SUPPORTED_ACCESSORY* e = s_SupportedAccessoryList; e; e = e->next, y -= kRowStep) {
        if (y < bottom) break;
        char name[96];
        shown_name(e, name, sizeof name);
        put(b, kNameX, y, f11, name, kInk);
        const char* s = connected_text(e->bConnected);
        put(b, kStateRight - width_of(f11, s), y, f11, s, kInk);
        const POINT a{161, y - 4}, z{799, y - 4};
        G_LINE_vDraw(b, col(kOutline), &a, &z);
    }
}

const char* acc_state_name(UNIT_CONNECT s) {
    switch (s) {
    case CONNECT_STARTUP_OFFLINE:
        return "startup-offline";
    case CONNECT_STARTUP_ONLINE_NO_DRIVER:
        return "startup-no-driver";
    case CONNECT_NO_DRIVER:
        return "no-driver";
    case CONNECT_ONLINE:
        return "online";
    case CONNECT_OFFLINE:
        return "offline";
    case CONNECT_GATEWAY:
        return "gateway";
    }
    return "?";
}

std::string acc_dump() {
    return dump_text();
}

void acc_register_view_layers() {
    U_VIEW_bRegisterLayer(T_ACC_vDrawInventoryView, DIAGNOSTIC_ACCESSORY_CATALOG, USED_BY_NONE, 0,
                          FCID("SVAC"), FALSE, &lang::Playback, &lang::Simulation,
                          &lang::Simulation);
    U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, INFO_ACCESSORY_LAYER,
                          DIAGNOSTIC_ACCESSORY_CATALOG, 0, 0, TRUE, nullptr, nullptr, nullptr);
    host_control_add_dump("accessories", acc_dump);
}
