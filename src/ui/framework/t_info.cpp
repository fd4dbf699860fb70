// The info task INFOTASK: the readout slots and their defaults, the menus
// that choose what each slot shows, the readout colours that follow the
// display palette, the one-second tick that gives every readout its blink
// phase and checks the countdown timer, and the placement of new data
// sources into free slots.
#include "ui/framework/t_info.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/model_features.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/readouts.h"
#include "lang/sonar.h"
#include "lang/system.h"
#include "ui/framework/system_rows.h"
#include "ui/framework/t_alarm.h"
#include "ui/framework/t_info_internal.h"
#include "ui/client/u_fonts.h"
#include "ui/framework/u_info.h"
#include "ui/client/menu_rows.h"
#include "ui/client/u_menu.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

constexpr FOURCHARID kTINF = FCID("TINF"), kSLNG = FCID("SLNG"), kSPAL = FCID("SPAL"),
                     kITAW = FCID("ITAW"), kBTAW = FCID("BTAW"), kINIP = FCID("INIP");

constexpr FOURCHARID kSIS[5] = {FCID("SIS1"), FCID("SIS2"), FCID("SIS3"), FCID("SIS4"),
                                FCID("SIS5")};

struct SlotDefault {
    FOURCHARID slot;
    FOURCHARID box;
};
constexpr SlotDefault kDefaults[] = {
    {FCID("SIS1"), FCID("BDEP")}, {FCID("SIS2"), FCID("BTMP")}, {FCID("SIS3"), FCID("BPOS")},
    {FCID("SIS4"), FCID("BTMO")}, {FCID("SIS5"), FCID("BSPD")}, {FCID("CISB"), FCID("BBRG")},
    {FCID("CISH"), FCID("BHDG")}, {FCID("CISS"), FCID("BSPD")}, {FCID("CIS1"), FCID("BCTD")},
    {FCID("CIS2"), FCID("BTSP")},
};

// Entries 128 (box background), 129 (light grey), 130 (dark grey), 131 (text).
constexpr COLOR kReadoutColours[3][4] = {
    {0xFFFF, 0xB5B4, 0x424A, 0x0000}, // palette 1 and any other
    {0x2815, 0x7BFF, 0x8C94, 0xFFFF}, // palette 2
    {0x0000, 0x5AF5, 0x424A, 0xFFFF}, // palette 3
};

constexpr int kMaxChoices = 50;
constexpr int kMaxRequests = 5;

std::atomic<U8> s_blink{0};
std::atomic<U32> s_propeller{0};
std::atomic<U32> s_palette{1};
std::atomic<U8> s_alpha{0xFF};
bool s_running = false;
TIMER_INFO* s_tick = nullptr;

// Placement requests, kept for U_INFO_vReinitializeInfoBoxes; several
// tasks may place at once.
std::mutex s_requestLock;
struct Request {
    FOURCHARID item;
    U32 slot;
};
Request s_requests[kMaxRequests];
int s_requestCount = 0;

// The readout choices as the selectors show them. The menu task reads the
// lists a selector was declared with until a later declaration reaches it,
// so each rebuild fills the other pair.
InfoChoice s_choices[kMaxChoices];
LANG_TEXT* s_choiceTitles[2][kMaxChoices];
U32 s_choiceValues[2][kMaxChoices];
int s_choiceSet = 0;
bool s_selectReadoutsFiled = false;
// The selectors are away while an instrument view fills "Select Readouts"
// with its own slots.
bool s_selectorsWithdrawn = false;

// The selectors' own titles: the instrument views' slot selectors have
// titles of the same words, and the menu tells items apart by their title
// arrays, so neither owner takes the other's away.
LANG_TEXT* const kSelectorTitles[5] = {&lang::Readout_Slot_1, &lang::Readout_Slot_2,
                                       &lang::Readout_Slot_3, &lang::Readout_Slot_4,
                                       &lang::Readout_Slot_5};
constexpr MENU_PRIORITY kSelectorPlaces[5] = {MENU_PRIORITY_0, MENU_PRIORITY_1, MENU_PRIORITY_2,
                                              MENU_PRIORITY_3, MENU_PRIORITY_4};

LANG_TEXT& txtTimer = lang::Timer;
LANG_TEXT& txtOff = lang::Off;

void set_defaults(U32 priority) {
    for (const SlotDefault& d : kDefaults)
        H_DATABASE_bUpdateEverythingU32(d.slot, d.box, priority, D_FCID, nullptr, DB_NO_TIMEOUT);
    write_menu_row_default(system_rows::row(system_rows::ROW::DIGITS_FORMAT), priority);
}

void apply_palette() {
    U32 p = 1;
    if (!db_read_valid_u32(kSPAL, &p)) p = 1;
    info_set_palette(p);
}

// Puts `item` into the first free slot from `desired` on (1 to 5), wrapping.
BOOLEAN place(FOURCHARID item, U32 desired) {
    if (desired == 0 || desired > 5) return FALSE;
    for (FOURCHARID slot : kSIS) {
        U32 v = 0;
        if (H_DATABASE_bFetchU32(slot, &v, nullptr, nullptr) && v == item) return TRUE;
    }
    for (U32 i = 0; i < 5; ++i) {
        const FOURCHARID slot = kSIS[(desired - 1 + i) % 5];
        U32 v = 0;
        if (!H_DATABASE_bFetchU32(slot, &v, nullptr, nullptr) || v != 0) continue;
        H_DATABASE_bUpdateValueU32(slot, item, P_NORMAL);
        return TRUE;
    }
    return FALSE;
}

bool instrument_view(S32 view) {
    return view >= NMEA2K_DATA_VIEW && view <= NMEA2K_ONEENGINE_VIEW;
}

void register_menus() {
    using system_rows::ROW;
    register_menu_row(system_rows::row(ROW::DIGITS_FORMAT));
    const MENU_ROW& depth = system_rows::row(ROW::UNITS_DEPTH);
    register_menu_row_choices(depth, MODEL_bDomesticModel() ? system_rows::kDomesticDepthUnits
                                                            : depth.choices);
}

void handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_RUN_SYSTEM:
        if (!s_running) {
            register_menus();
            T_INFO_vUpdateInfoboxChoices();
            s_running = true;
            if (s_tick == nullptr) {
                s_tick = L_TIMER_Allocate();
                if (s_tick == nullptr) {
                    ERROR_error(__FILE_NAME__, __LINE__, "Unable to allocate an Info Timer");
                    return;
                }
                L_TIMER_Start(s_tick, 1000, 1000, SEMA_TIMER_INFO);
            }
        }
        break;
    case CMD_ID_NEW_DATA: {
        auto* n = reinterpret_cast<MESSAGE_NEW_DATA*>(m);
        if (n->FourCharId == kSPAL) {
            apply_palette();
        } else if (n->FourCharId == kSLNG && s_running) {
            T_INFO_vUpdateInfoboxChoices();
            U_FONTS_vSelectFontSet(static_cast<LANGUAGE>(nCurrentLanguage));
            G_TRUETYPE_vRemoveList();
        }
        break;
    }
    case CMD_ID_RESET_POS:
        set_defaults(P_NORMAL);
        break;
    default:
        break;
    }
}

void tick() {
    s_propeller = (s_propeller + 1) % 3;
    T_ALARM_vCheckTimer();
    const U8 b = s_blink;
    s_blink = b == 0 ? 1 : 0;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

} // namespace

const FOURCHARID kInfoSonarSlots[5] = {FCID("SIS1"), FCID("SIS2"), FCID("SIS3"), FCID("SIS4"),
                                       FCID("SIS5")};
const FOURCHARID kInfoNavigationSlots[5] = {FCID("SIS1"), FCID("CISH"), FCID("CISB"), FCID("CIS1"),
                                            FCID("CIS2")};
const FOURCHARID kInfoChartSlots[5] = {FCID("SIS1"), FCID("CISH"), FCID("SIS3"), FCID("SIS4"),
                                       FCID("CISS")};

BOOLEAN T_INFO_bBlinkState(void) {
    return s_blink != 0 ? TRUE : FALSE;
}

void info_set_blink(BOOLEAN bOn) {
    s_blink = bOn ? 1 : 0;
}

U8 T_INFO_u8ConvertAlphaVector(U32 u32AlphaVector) {
    const U32 p = s_palette;
    const int shift = p == 2 ? 8 : p == 3 ? 16 : 0;
    return static_cast<U8>(u32AlphaVector >> shift);
}

void T_INFO_vSetAlpha(U32 u32AlphaVector) {
    s_alpha = T_INFO_u8ConvertAlphaVector(u32AlphaVector);
}

U8 info_readout_alpha(void) {
    return s_alpha;
}

U32 info_propeller_index(void) {
    return s_propeller;
}

void info_reset_propeller(void) {
    s_propeller = 0;
}

void info_set_palette(U32 palette) {
    const int row = palette == 2 ? 1 : palette == 3 ? 2 : 0;
    COLOR_vSetColorTableSection(128, 4, kReadoutColours[row]);
    s_palette = palette;
}

BOOLEAN T_INFO_bFCIDIsValidSelection(FOURCHARID fcid) {
    DB_DATA_TYPE d{};
    DB_ATTRIBUTES a{};
    if (!H_DATABASE_bFetch(fcid, &d, nullptr, &a) || a.DataType != D_FCID) return FALSE;
    return d.u32Val != 0 && db_exists(d.u32Val) ? TRUE : FALSE;
}

BOOLEAN T_INFO_bFCIDNonZero(FOURCHARID fcid) {
    return db_flag(fcid) ? TRUE : FALSE;
}

BOOLEAN info_slot_used(FOURCHARID slot) {
    DB_DATA_TYPE d{};
    DB_ATTRIBUTES a{};
    if (!H_DATABASE_bFetch(slot, &d, nullptr, &a) || a.DataType != D_FCID || d.u32Val == 0)
        return FALSE;
    DB_DATA_TYPE box{};
    DB_ATTRIBUTES boxAttr{};
    if (!H_DATABASE_bFetch(d.u32Val, &box, nullptr, &boxAttr)) return FALSE;
    if (boxAttr.DataType == D_POINTER) return TRUE;
    return boxAttr.DataType == D_FCID && box.u32Val != 0 && db_exists(box.u32Val) ? TRUE : FALSE;
}

static S32 box_width(S32 nMinY, S32 nMaxY, const FOURCHARID* table) {
    if (T_INFO_bFCIDNonZero(kINIP)) table = kInfoNavigationSlots;
    const bool hit[5] = {nMinY <= 482 && nMaxY > 381, nMinY <= 386 && nMaxY > 285,
                         nMinY <= 290 && nMaxY > 189, nMinY <= 194 && nMaxY > 93,
                         nMinY <= 98 && nMaxY >= -2};
    for (int i = 0; i < 5; ++i)
        if (hit[i] && info_slot_used(table[i])) return 160;
    return 0;
}

S32 T_INFO_nBoxWidth_SonarView(S32 nMinY, S32 nMaxY) {
    return box_width(nMinY, nMaxY, kInfoSonarSlots);
}

S32 T_INFO_nBoxWidth_TrackChartView(S32 nMinY, S32 nMaxY) {
    return box_width(nMinY, nMaxY, kInfoChartSlots);
}

int info_build_choices(InfoChoice* out, int max) {
    if (max <= 0) return 0;
    const int lang = nCurrentLanguage;
    int n = 0;
    auto insert = [&](const char* const* title, FOURCHARID key) {
        if (n >= max) return;
        int at = n;
        for (int i = 0; i < n; ++i) {
            if (strncmp(out[i].title[lang], title[lang], 10) > 0) {
                at = i;
                break;
            }
        }
        memmove(out + at + 1, out + at, sizeof(InfoChoice) * static_cast<size_t>(n - at));
        out[at] = {title, key};
        ++n;
    };
    insert(txtOff, 0);
    MULTI_FETCH_CONTROL_STRUCTURE c{};
    c.cMatch = 'B';
    while (n < max && H_DATABASE_bFetchNextBeginningWith(&c))
        if (c.extras.ppcText) insert(c.extras.ppcText, c.id);
    return n;
}

// "Select Readouts" with a selector per readout slot, each offering "Off"
// and every titled box item; while an instrument view is shown the row is
// that view's and the selectors stay away.
void T_INFO_vUpdateInfoboxChoices(void) {
    const MENU_ROW& row = system_rows::row(system_rows::ROW::SELECT_READOUTS);
    if (!s_selectReadoutsFiled) {
        s_selectReadoutsFiled = true;
        register_menu_sub_menu_row(row);
    } else {
        S32 view = 0;
        const bool instruments =
            H_DATABASE_bFetchS32(FCID("CVEW"), &view, nullptr, nullptr) && instrument_view(view);
        if (s_selectorsWithdrawn && instruments) return;
        for (LANG_TEXT* title : kSelectorTitles)
            U_MENU_bUnregisterSubMenuItem(row.text, title);
        register_menu_sub_menu_row(row);
        s_selectorsWithdrawn = instruments;
        if (instruments) return;
    }
    const int n = info_build_choices(s_choices, kMaxChoices);
    s_choiceSet ^= 1;
    LANG_TEXT** titles = s_choiceTitles[s_choiceSet];
    U32* values = s_choiceValues[s_choiceSet];
    for (int i = 0; i < n; ++i) {
        titles[i] = reinterpret_cast<LANG_TEXT*>(s_choices[i].title);
        values[i] = s_choices[i].key;
    }
    for (int i = 0; i < 5; ++i)
        U_MENU_bRegisterSubMenuSelectorMenu(kSelectorTitles[i], row.text, nullptr,
                                            kSelectorPlaces[i], kSIS[i], static_cast<U32>(n),
                                            titles, values, M_BASIC);
}

void info_reset_choices(void) {
    s_selectReadoutsFiled = false;
    s_selectorsWithdrawn = false;
}

BOOLEAN U_INFO_bDisplayInInfoBox(FOURCHARID fcidItemToBeDisplayed, U32 u32Desired_window) {
    {
        std::lock_guard<std::mutex> lock(s_requestLock);
        if (s_requestCount >= kMaxRequests) return FALSE;
        s_requests[s_requestCount++] = {fcidItemToBeDisplayed, u32Desired_window};
    }
    return place(fcidItemToBeDisplayed, u32Desired_window);
}

void U_INFO_vReinitializeInfoBoxes(void) {
    Request copy[kMaxRequests];
    int n = 0;
    {
        std::lock_guard<std::mutex> lock(s_requestLock);
        n = s_requestCount;
        memcpy(copy, s_requests, sizeof copy);
    }
    for (int i = 0; i < n; ++i)
        place(copy[i].item, copy[i].slot);
}

void info_reset_requests(void) {
    std::lock_guard<std::mutex> lock(s_requestLock);
    s_requestCount = 0;
}

void T_INFO_vMain(void) {
    db_publish_task_mailbox(kTINF, M_INFO, "Info Task Maibox");
    set_defaults(P_DEFAULT_SETTING);
    H_DATABASE_bRegisterForDataWithConditions(kSLNG, M_INFO, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(kSPAL, M_INFO, TRUE, FALSE, FALSE);
    U_FONTS_vSelectFontSet(static_cast<LANGUAGE>(nCurrentLanguage));
    apply_palette();
    H_DATABASE_bUpdateEverythingS32(kITAW, 0, P_NORMAL, D_TIME, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(kBTAW, kITAW, P_NORMAL, D_FCID, txtTimer, DB_NO_TIMEOUT);
    static const SEMA list[] = {SEMA_MBOX_INFO, SEMA_INFOBOX_UPDATE, SEMA_TIMER_INFO, 0};
    for (;;) {
        const ERC s = L_SEMA_WaitMultiple(list);
        if (s == SEMA_TIMER_INFO) {
            tick();
            continue;
        }
        if (s == SEMA_INFOBOX_UPDATE) {
            if (s_running) T_INFO_vUpdateInfoboxChoices();
            continue;
        }
        while (MSGHEADER* h = L_MBOX_Receive(M_INFO)) {
            handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
            H_MEMORY_vDumpMail(h);
        }
    }
}
