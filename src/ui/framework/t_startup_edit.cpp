// The IP address editor's keys and save, its confirmation queue and the
// address formatters. Everything here runs in the start-up task's thread.
#include "ui/framework/t_startup_edit.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/u_convert.h"
#include "ethernet/task/t_ethernet.h"
#include "lang/readouts.h"
#include "ui/framework/t_startup_edit_internal.h"
#include "ui/client/u_fonts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace startup_edit {

STARTUP_EDIT_STATE s_eStartupEditState = STARTUP_EDIT_NONE;
IPA_EDIT s_IPAddressEdit{};
STARTUP_CONF_NODE* s_pConf = nullptr;
std::mutex s_confLock;

} // namespace startup_edit

using namespace startup_edit;

namespace {

constexpr FOURCHARID kSIPD = FCID("SIPD"), kSIPA = FCID("SIPA"), kSIPM = FCID("SIPM"),
                     kSIPG = FCID("SIPG"), kSMAC = FCID("SMAC");
// Every key but CURSOR; CURSOR; every key but POWER.
constexpr U32 kKeysButCursor = 0xFFEF, kKeysButPower = 0xFFFE;
// The widest line of a confirmation question, in pixels.
constexpr U16 kConfLineWidth = 533;
// The longest question kept; a longer one is cut.
constexpr size_t kStatementMax = 1024;

enum Direction { kUp, kRight, kDown, kLeft, kDirections };

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void redraw() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void format(U32 a, char* text, bool zeros) {
    const unsigned o[4] = {(a >> 24) & 0xFF, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF};
    std::snprintf(text, kAddressText, zeros ? "%03u.%03u.%03u.%03u" : "%u.%u.%u.%u", o[0], o[1],
                  o[2], o[3]);
}

// Octets in text order, the first into the most significant byte.
U32 parse(const char* text) {
    U32 a = 0;
    for (int i = 0; i < 4; ++i) {
        const U32 octet = static_cast<U32>(std::strtoul(text + 4 * i, nullptr, 10)) & 0xFF;
        a = (a << 8) | octet;
    }
    return a;
}

void register_keys() {
    U_KEYBOARD_bRegisterKeys(M_STARTUP, kKeysButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_DIALOG_BOX);
    U_KEYBOARD_bRegisterKeys(M_STARTUP, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                             REGISTER_DIALOG_BOX);
}

bool is_static() {
    return s_IPAddressEdit.nMode == 0;
}

// The text of the row whose value is being changed.
char* value_text() {
    switch (s_IPAddressEdit.eState) {
    case IPA_EDIT_ADDR_VALUE:
        return s_IPAddressEdit.sIPAddress;
    case IPA_EDIT_MASK_VALUE:
        return s_IPAddressEdit.sSubnetMask;
    case IPA_EDIT_GATE_VALUE:
        return s_IPAddressEdit.sDefaultGateway;
    default:
        return nullptr;
    }
}

// ---- the actions of the cursor table; each returns TRUE

BOOLEAN down_from_mode() {
    s_IPAddressEdit.eState = is_static() ? IPA_EDIT_ADDR : IPA_EDIT_SAVE;
    s_IPAddressEdit.nPosition = 0;
    return TRUE;
}

BOOLEAN up_from_save() {
    s_IPAddressEdit.eState = is_static() ? IPA_EDIT_GATE : IPA_EDIT_MODE;
    s_IPAddressEdit.nPosition = 0;
    return TRUE;
}

BOOLEAN toggle_mode() {
    s_IPAddressEdit.nMode = s_IPAddressEdit.nMode == 0 ? 1 : 0;
    s_IPAddressEdit.bDirty = TRUE;
    return TRUE;
}

BOOLEAN step_octet(int by) {
    char* text = value_text();
    const S32 at = s_IPAddressEdit.nPosition;
    if (!text || at < 0 || at > 12) return TRUE;
    const int v =
        (100 * (text[at] - '0') + 10 * (text[at + 1] - '0') + (text[at + 2] - '0') + by + 256) %
        256;
    char digits[12];
    std::snprintf(digits, sizeof digits, "%03d", v);
    std::memcpy(text + at, digits, 3);
    s_IPAddressEdit.bDirty = TRUE;
    return TRUE;
}

BOOLEAN octet_up() {
    return step_octet(1);
}

BOOLEAN octet_down() {
    return step_octet(-1);
}

BOOLEAN next_octet() {
    s_IPAddressEdit.nPosition += 4;
    if (s_IPAddressEdit.nPosition > 12) {
        s_IPAddressEdit.nPosition = 0;
        s_IPAddressEdit.eState = IPA_EDIT_SAVE;
    }
    return TRUE;
}

BOOLEAN previous_octet() {
    if (s_IPAddressEdit.nPosition >= 4) {
        s_IPAddressEdit.nPosition -= 4;
    } else {
        s_IPAddressEdit.nPosition = 0;
        s_IPAddressEdit.eState = static_cast<IPA_EDIT_STATE>(s_IPAddressEdit.eState - 1);
    }
    return TRUE;
}

BOOLEAN save() {
    T_STARTUP_EDIT_vEditSave();
    return TRUE;
}

typedef BOOLEAN (*EDIT_ACTION)(void);

// Per state and direction (up, right, down, left): an action, or else the
// next state (0: nothing).
constexpr EDIT_ACTION kActions[IPA_EDIT_STATE_COUNT][kDirections] = {
    /* NONE       */ {nullptr, nullptr, nullptr, nullptr},
    /* MODE       */ {nullptr, nullptr, down_from_mode, nullptr},
    /* MODE_VALUE */ {toggle_mode, nullptr, toggle_mode, nullptr},
    /* ADDR       */ {nullptr, nullptr, nullptr, nullptr},
    /* ADDR_VALUE */ {octet_up, next_octet, octet_down, previous_octet},
    /* MASK       */ {nullptr, nullptr, nullptr, nullptr},
    /* MASK_VALUE */ {octet_up, next_octet, octet_down, previous_octet},
    /* GATE       */ {nullptr, nullptr, nullptr, nullptr},
    /* GATE_VALUE */ {octet_up, next_octet, octet_down, previous_octet},
    /* SAVE       */ {up_from_save, save, nullptr, nullptr},
};
constexpr IPA_EDIT_STATE kNext[IPA_EDIT_STATE_COUNT][kDirections] = {
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE},
    {IPA_EDIT_MODE, IPA_EDIT_MODE_VALUE, IPA_EDIT_NONE, IPA_EDIT_MODE},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_MODE},
    {IPA_EDIT_MODE, IPA_EDIT_ADDR_VALUE, IPA_EDIT_MASK, IPA_EDIT_ADDR},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE},
    {IPA_EDIT_ADDR, IPA_EDIT_MASK_VALUE, IPA_EDIT_GATE, IPA_EDIT_MASK},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE},
    {IPA_EDIT_MASK, IPA_EDIT_GATE_VALUE, IPA_EDIT_SAVE, IPA_EDIT_GATE},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_SAVE, IPA_EDIT_NONE},
};

int direction(CURSOR_POSITION c) {
    switch (c) {
    case CURSOR_NORTH:
        return kUp;
    case CURSOR_EAST:
        return kRight;
    case CURSOR_SOUTH:
        return kDown;
    case CURSOR_WEST:
        return kLeft;
    default:
        return -1;
    }
}

void cursor_key(const MSG_KEY_CHANGE* pMsg) {
    const int d = direction(pMsg->cursor);
    const U32 state = s_IPAddressEdit.eState;
    if (d < 0 || state >= IPA_EDIT_STATE_COUNT) return;
    if (EDIT_ACTION action = kActions[state][d]) {
        if (!action())
            click(false);
        else if (pMsg->count == 1)
            click(true);
        return;
    }
    if (kNext[state][d] != IPA_EDIT_NONE) {
        s_IPAddressEdit.eState = kNext[state][d];
        s_IPAddressEdit.nPosition = 0;
        click(true);
    }
}

void exit_key() {
    const U32 state = s_IPAddressEdit.eState;
    if (state >= IPA_EDIT_MODE_VALUE && state <= IPA_EDIT_GATE_VALUE && state % 2 == 0) {
        s_IPAddressEdit.eState = static_cast<IPA_EDIT_STATE>(state - 1);
        s_IPAddressEdit.nPosition = 0;
        click(true);
    } else if (state >= IPA_EDIT_MODE && state <= IPA_EDIT_SAVE) {
        if (s_IPAddressEdit.bDirty) {
            T_STARTUP_EDIT_vConfirmationSetup(lang::Save_Changes[nCurrentLanguage],
                                              T_STARTUP_EDIT_vEditSave, T_STARTUP_EDIT_vEditCancel);
            click(true);
        } else {
            T_STARTUP_EDIT_vEditCancel();
        }
    } else {
        T_STARTUP_EDIT_vResetState();
    }
}

// Removes the first box; with the queue empty the keys and the layer go.
void remove_first_box() {
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(s_confLock);
        STARTUP_CONF_NODE* n = s_pConf;
        if (!n) return;
        s_pConf = n->pNext;
        last = s_pConf == nullptr;
        H_MEMORY_vFree(n->pStatement);
        H_MEMORY_vFree(n);
    }
    if (last) {
        U_KEYBOARD_bUnregisterKeys(M_STARTUP, kKeysButPower);
        U_VIEW_bUnRegisterLayer(STARTUP_CONF_LAYER);
    }
}

// Runs an answer, or clicks when the box has none.
void answer(STARTUP_CONF_FP fn) {
    if (fn)
        fn();
    else
        click(true);
}

} // namespace

void T_STARTUP_EDIT_vIPAddressSetup(void) {
    click(true);
    s_eStartupEditState = STARTUP_EDIT_IPADDRESS;
    s_IPAddressEdit.eState = IPA_EDIT_MODE;
    s_IPAddressEdit.nPosition = 0;
    s_IPAddressEdit.nMode = db_valid_u32(kSIPD, 0);
    T_STARTUP_EDIT_vFormatAddress(kSIPA, s_IPAddressEdit.sIPAddress);
    T_STARTUP_EDIT_vFormatAddress(kSIPM, s_IPAddressEdit.sSubnetMask);
    T_STARTUP_EDIT_vFormatAddress(kSIPG, s_IPAddressEdit.sDefaultGateway);
    s_IPAddressEdit.bDirty = FALSE;
    register_keys();
    U_VIEW_bRegisterLayer(T_STARTUP_EDIT_vRenderIPAddressSetup, STARTUP_EDIT_LAYER, USED_BY_ALL, 0,
                          0, TRUE, nullptr, nullptr, nullptr);
}

BOOLEAN T_STARTUP_EDIT_bHandleKeys(MSG_KEY_CHANGE* pMsg) {
    if (s_eStartupEditState == STARTUP_EDIT_NONE || !pMsg) return FALSE;
    if (pMsg->key == KEY_MASK_EXIT)
        exit_key();
    else if (pMsg->key == KEY_MASK_CURSOR)
        cursor_key(pMsg);
    else
        return FALSE;
    redraw();
    return TRUE;
}

void T_STARTUP_EDIT_vResetState(void) {
    if (s_eStartupEditState == STARTUP_EDIT_NONE) return;
    s_eStartupEditState = STARTUP_EDIT_NONE;
    U_KEYBOARD_bUnregisterKeys(M_STARTUP, kKeysButPower);
    U_VIEW_bUnRegisterLayer(STARTUP_EDIT_LAYER);
}

void T_STARTUP_EDIT_vEditSave(void) {
    auto* m = static_cast<MSG_SAVE_IP_SETUP*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SAVE_IP_SETUP)));
    const bool dirty = s_IPAddressEdit.bDirty != FALSE;
    if (dirty) {
        H_DATABASE_bUpdateValueU32(kSIPD, s_IPAddressEdit.nMode, P_NORMAL);
        if (is_static()) {
            H_DATABASE_bUpdateValueU32(kSIPA, parse(s_IPAddressEdit.sIPAddress), P_NORMAL);
            H_DATABASE_bUpdateValueU32(kSIPM, parse(s_IPAddressEdit.sSubnetMask), P_NORMAL);
            H_DATABASE_bUpdateValueU32(kSIPG, parse(s_IPAddressEdit.sDefaultGateway), P_NORMAL);
        }
    }
    // The mail carries what is stored now, changed or not.
    if (db_valid_u32(kSIPD, 0) == 0) {
        m->bDynamic = FALSE;
        T_STARTUP_EDIT_vFormatAddressLinux(kSIPA, m->sIPAddress);
        T_STARTUP_EDIT_vFormatAddressLinux(kSIPM, m->sSubnetMask);
        T_STARTUP_EDIT_vFormatAddressLinux(kSIPG, m->sDefaultGateway);
    } else {
        m->bDynamic = TRUE;
    }
    m->bChanged = dirty ? TRUE : FALSE;
    m->header.Cmd = CMD_ID_SAVE_IP_SETUP;
    L_MBOX_Send(M_ETHERNET, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    T_STARTUP_EDIT_vResetState();
}

void T_STARTUP_EDIT_vEditCancel(void) {
    T_STARTUP_EDIT_vResetState();
    click(true);
}

void T_STARTUP_EDIT_vConfirmationSetup(const char* pStatement, STARTUP_CONF_FP pYes,
                                       STARTUP_CONF_FP pNo) {
    auto* n = static_cast<STARTUP_CONF_NODE*>(H_MEMORY_pvCalloc(1, sizeof(STARTUP_CONF_NODE)));
    const char* text = pStatement ? pStatement : "";
    const size_t len = strnlen(text, kStatementMax);
    n->pStatement = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(len + 1)));
    std::memcpy(n->pStatement, text, len);
    n->pStatement[len] = '\0';
    n->nLang = static_cast<U32>(nCurrentLanguage);
    n->pYes = pYes;
    n->pNo = pNo;
    // The line breaker may return up to its own maximum; a box shows the
    // first lines that fit it.
    LINEOFTEXT all[U_DIALOG_MAX_LINES];
    const U16 count = U_DIALOG_u16ExtractTextIntoLines(n->pStatement, all, std_16x17_font_def_ptr,
                                                       kConfLineWidth);
    n->nLines = count < kConfLines ? count : kConfLines;
    std::memcpy(n->lines, all, sizeof(LINEOFTEXT) * static_cast<size_t>(n->nLines));
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(s_confLock);
        first = s_pConf == nullptr;
        STARTUP_CONF_NODE** tail = &s_pConf;
        while (*tail)
            tail = &(*tail)->pNext;
        *tail = n;
    }
    if (first) {
        register_keys();
        U_VIEW_bRegisterLayer(T_STARTUP_EDIT_vRenderConf, STARTUP_CONF_LAYER, USED_BY_ALL, 0, 0,
                              TRUE, nullptr, nullptr, nullptr);
    }
}

BOOLEAN T_STARTUP_EDIT_bHandleConfKeys(MSG_KEY_CHANGE* pMsg) {
    if (!s_pConf || !pMsg) return FALSE;
    const STARTUP_CONF_NODE* n = s_pConf;
    if (pMsg->key == KEY_MASK_EXIT) {
        answer(n->pNo);
        remove_first_box();
    } else if (pMsg->key == KEY_MASK_CURSOR) {
        if (pMsg->cursor == CURSOR_EAST) {
            if (n->pYes == T_STARTUP_EDIT_vEditSave) click(true); // the yes answer's own click
            answer(n->pYes);
            remove_first_box();
        } else if (pMsg->cursor == CURSOR_WEST) {
            answer(n->pNo);
            remove_first_box();
        } else {
            click(false);
        }
    } else {
        return FALSE;
    }
    redraw();
    return TRUE;
}

void T_STARTUP_EDIT_vFormatAddressLinux(FOURCHARID fcid, char* sAddress) {
    format(db_valid_u32(fcid, 0), sAddress, false);
}

void T_STARTUP_EDIT_vFormatAddress(FOURCHARID fcid, char* sAddress) {
    format(db_valid_u32(fcid, 0), sAddress, true);
}

void T_STARTUP_EDIT_vFormatMACAddress(char* sAddress) {
    const U32 mac = db_valid_u32(kSMAC, 0);
    std::snprintf(sAddress, 18, "%02x:%02x:%02x:%02x:%02x:%02x", ETH_MAC_PREFIX[0],
                  ETH_MAC_PREFIX[1], ETH_MAC_PREFIX[2], (mac >> 16) & 0xFF, (mac >> 8) & 0xFF,
                  mac & 0xFF);
}
