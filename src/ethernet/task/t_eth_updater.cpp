// The network software updater (task 63, mailbox 66 under TEUD): finds
// accessory update files on the memory cards, learns which accessories are
// present and what they run, and starts an update when a card holds a newer
// file, or asks the user first when it holds an older one. The transfers
// themselves are in t_eth_updater_xfer.cpp.
#include "ethernet/task/t_eth_updater.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "core/runtime/u_crc16.h"
#include "core/runtime/u_file.h"
#include "ethernet/task/t_eth_updater_internal.h"
#include "graphics/color.h"
#include "host/devices/host_dev.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"
#include "lang/n2k.h"
#include "lang/network.h"
#include "lang/menus.h"
#include "lang/nav.h"
#include "autopilot/common/t_quillon_version.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr FOURCHARID kTEUD = FCID("TEUD"), kISLP = FCID("ISLP"), kCSD0 = FCID("CSD0"),
                     kCSD1 = FCID("CSD1"), kCCST = FCID("CCST");
constexpr U32 kKeysButCursor = 0xFFEF;
// Lines of the question kept for the box.
constexpr int kPromptLines = 8;

TIMER_INFO* s_pEUTimer = nullptr;

// The text on the prompt or status box and its wrapped lines (0: not yet
// wrapped); the draw function reads them in the view task.
std::mutex s_textLock;
char s_cMessage[300];
LINEOFTEXT s_sTextLines[kPromptLines];
int s_numLines = 0;
// Whether this task has its box up. The menu's questions and the format
// notice are drawn on the same layer number: the timer, which clears the
// box whenever nothing is offered, must take down only a box of its own.
bool s_bLayerShown = false;
// Timer expiries handled since start (the "updater" dump shows them).
std::atomic<U32> s_u32Ticks{0};

const char* disp_name(S8 indx) {
    const ETH_UPDATE_INFO& e = s_UpdateInfo[indx];
    return e.pDispName != nullptr ? (*e.pDispName)[nCurrentLanguage] : "";
}

void clear_entry(ETH_UPDATE_INFO& e) {
    if (e.pFile != nullptr) fclose(e.pFile);
    e.pFile = nullptr;
    e.updateVersion = 0;
    e.fileSize = 0;
    e.bQueried = FALSE;
}

void T_ETH_UPDATER_vSetDefaults() {
    for (ETH_UPDATE_INFO& e : s_UpdateInfo)
        clear_entry(e);
}

void register_layer() {
    U_VIEW_bRegisterLayer(T_ETH_UPDATER_vDrawStatus, CONFIRM_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
    s_bLayerShown = true;
}

void withdraw_layer() {
    if (!s_bLayerShown) return;
    s_bLayerShown = false;
    U_VIEW_bUnRegisterLayer(CONFIRM_MENU_LAYER);
}

void unregister_keys() {
    U_KEYBOARD_bUnregisterKeys(M_ETHUPDATE, kKeysButCursor);
    U_KEYBOARD_bUnregisterKeys(M_ETHUPDATE, KEY_MASK_CURSOR);
}

// The question: the language's text with the display name in place of its
// braces, then the accessory's and the file's versions in place of the
// first two "#.###". Composed in a string and cut to the buffer, so no
// language's text can overrun it.
void T_ETH_UPDATER_vHandlePrompt(S8 indx) {
    std::string text = lang::Update_Accessory_Query[nCurrentLanguage];
    const size_t open = text.find('{');
    if (open != std::string::npos) {
        const size_t close = text.find('}', open);
        text = text.substr(0, open) + disp_name(indx) +
               (close != std::string::npos ? text.substr(close + 1) : std::string());
    }
    const ETH_UPDATE_INFO& e = s_UpdateInfo[indx];
    const U32 versions[] = {e.clientVersion.load(), e.updateVersion};
    size_t from = 0;
    for (U32 v : versions) {
        const size_t at = text.find("#.###", from);
        if (at == std::string::npos) break;
        char digits[24];
        std::snprintf(digits, sizeof digits, "%1u.%03u", v / 1000, v % 1000);
        text.replace(at, 5, digits);
        from = at + std::strlen(digits);
    }
    std::lock_guard<std::mutex> lock(s_textLock);
    std::snprintf(s_cMessage, sizeof s_cMessage, "%s", text.c_str());
    s_numLines = 0;
}

void check_for_update_files(U32 slot) {
    L_CLOCK_Sleep(slot == 0 ? 1000 : 2000);
    T_ETH_UPDATER_vSetDefaults();
    for (S8 t = NMEA2K; t < END_UPDATES; ++t) {
        ETH_UPDATE_INFO& e = s_UpdateInfo[t];
        e.pFile =
            T_ETH_UPDATER_pfFindUpdateFile(static_cast<ETH_UPDATE_TYPE>(t), static_cast<U8>(slot),
                                           &e.fileSize, &e.updateVersion, &e.crcVal);
    }
    for (S8 t = NMEA2K; t < END_UPDATES; ++t)
        if (s_UpdateInfo[t].pFile != nullptr) T_ETH_UPDATER_vCheckClientFileReady(t);
}

void T_ETH_UPDATER_vHandleNewData(const MESSAGE_NEW_DATA* m) {
    if (m->FourCharId != kCSD0 && m->FourCharId != kCSD1) return;
    if (m->bValid && m->dbValue.u32Val != 0)
        check_for_update_files(m->FourCharId == kCSD0 ? 0 : 1);
    else
        T_ETH_UPDATER_vSetDefaults();
}

// Serves the registered entry after the user or the file's age chose so.
void start_update(S8 indx, U32 u32OfferedVersion, int nQuillonTimeout) {
    ETH_UPDATE_INFO& e = s_UpdateInfo[indx];
    if (indx == NMEA2K) {
        // A card pulled while the question was shown took the file with it:
        // nothing can be offered.
        if (e.pFile == nullptr) {
            s_eUpdateState = ERROR_UPDATING;
            s_s8RegisteredIndex = 0;
            eth_updater_restart_timer(5000, 0);
            eth_updater_redraw();
            return;
        }
        T_ETH_UPDATER_vRegisterService(e.updateName, u32OfferedVersion, e.fileSize, e.crcVal);
        T_ETH_UPDATER_vHandleConnection();
        eth_updater_redraw();
        return;
    }
    U_QUILLON_bRequestSwUpdate(e.magicNum, ethupd::kQuillonPort);
    eth_updater_restart_timer(1000, 1000);
    if (nQuillonTimeout > 0) eth_updater_set_quillon_timeout(nQuillonTimeout);
}

void T_ETH_UPDATER_vExitPrompt() {
    s_eUpdateState = SEARCHING;
    unregister_keys();
    if (s_s8RegisteredIndex > 0) s_UpdateInfo[s_s8RegisteredIndex].bQueried = TRUE;
    s_s8RegisteredIndex = 0;
    withdraw_layer();
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    eth_updater_redraw();
    T_ETH_UPDATER_vLookForClients();
}

void T_ETH_UPDATER_vHandleKeys(const MSG_KEY_CHANGE* k) {
    if (s_eUpdateState != QUERYING || s_s8RegisteredIndex <= 0) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        return;
    }
    const bool cursor = k->key == KEY_MASK_CURSOR;
    if (cursor && k->cursor == CURSOR_EAST) {
        const S8 indx = s_s8RegisteredIndex;
        s_eUpdateState = UPDATING;
        unregister_keys();
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
        eth_updater_redraw();
        start_update(indx, ethupd::kNoVersion, indx == QL2R ? 3 : 15);
    } else if (cursor && k->cursor == CURSOR_WEST) {
        T_ETH_UPDATER_vExitPrompt();
    } else if (k->key == KEY_MASK_EXIT) {
        T_ETH_UPDATER_vExitPrompt();
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    } else {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    }
}

void T_ETH_UPDATER_vTimer() {
    ++s_u32Ticks;
    if (s_s8RegisteredIndex == 0) {
        withdraw_layer();
        s_eUpdateState = SEARCHING;
        T_ETH_UPDATER_vLookForClients();
    } else if (s_eUpdateState == SEARCHING) {
        T_ETH_UPDATER_vLookForClients();
    }
    T_ETH_UPDATER_vQuillonTimer();
}

// Wraps the question once and draws the confirmation box around it.
void T_ETH_UPDATER_vDrawPrompt(BITMAP* bm) {
    const FONT_DEF* font = std_16x17_font_def_ptr;
    if (font == nullptr || gCOLOR_pcolColorTable == nullptr) return;
    auto width_of = [font](const char* t) {
        return static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(t)));
    };
    if (s_numLines == 0) {
        // The wrap fills up to its own limit of lines: it gets room for all
        // of them, and the box keeps the first eight.
        LINEOFTEXT all[U_DIALOG_MAX_LINES];
        const int n = U_DIALOG_u16ExtractTextIntoLines(
            s_cMessage, all, font, static_cast<U16>(std::max<S32>(1, bm->pixels_wide - 348)));
        s_numLines = std::min(n, kPromptLines);
        std::copy(all, all + s_numLines, s_sTextLines);
    }
    const COLOR* c = gCOLOR_pcolColorTable;
    const char* title = lang::Confirm[nCurrentLanguage];
    const S32 iconW = static_cast<S32>(G_ICON_u32GetWidth(&confirm_icon));
    S32 widest = 0;
    for (int i = 0; i < s_numLines; ++i)
        widest = std::max<S32>(widest, s_sTextLines[i].u16WidthOfLine);
    const S32 w = std::max(widest + 20, width_of(title) + 2 * iconW + 16);
    const S32 h = 24 * s_numLines + 78;
    const S32 left = (bm->pixels_wide - w) / 2, bottom = (bm->pixels_high - h) / 2;
    const S32 top = bottom + h - 1;
    U_DIALOG_vDrawConfirmFrame(bm, c[67], c[71], left, bottom, w, h);
    // The icon and the title, centred together in the top band.
    const S32 ascender = static_cast<S32>(G_FONTS_u32GetAscenderHeight(font));
    const S32 band = width_of(title) + iconW + 6;
    const S32 bandLeft = left + (w - band) / 2;
    POINT icon{bandLeft, top - 18 - static_cast<S32>(G_ICON_u32GetHeight(&confirm_icon)) / 2};
    G_ICON_vPut(bm, &confirm_icon, &icon);
    POINT t{bandLeft + iconW + 6, top - 18 - ascender / 2};
    G_STRING_vPut(bm, c[68], &t, font, reinterpret_cast<const BYTE*>(title));
    for (int i = 0; i < s_numLines; ++i) {
        std::string line(s_sTextLines[i].pcStartOfText, s_sTextLines[i].u8NumberOfCharsInLine);
        POINT p{left + (w - s_sTextLines[i].u16WidthOfLine) / 2, top - 60 - 24 * i};
        G_STRING_vPut(bm, c[68], &p, font, reinterpret_cast<const BYTE*>(line.c_str()));
    }
    U_DIALOG_vDrawNoYesRow(bm, c[68], left, w, bottom + 10, font, lang::No[nCurrentLanguage],
                           lang::Yes[nCurrentLanguage]);
}

// The status box's text for the state.
std::string status_text(ETH_UPDATE_STATE st) {
    if (st == FINISHED_UPDATING) return lang::Update_Finished[nCurrentLanguage];
    if (st == ERROR_UPDATING) return lang::Software_Download_Failed[nCurrentLanguage];
    std::string text = lang::Updating_Accessory[nCurrentLanguage];
    const size_t open = text.find('{');
    const size_t close = open != std::string::npos ? text.find('}', open) : open;
    const S8 indx = s_s8RegisteredIndex;
    if (close != std::string::npos)
        text.replace(open, close - open + 1, indx > 0 ? disp_name(indx) : "");
    return text;
}

void T_ETH_UPDATER_vDrawMessage(BITMAP* bm, ETH_UPDATE_STATE st) {
    U_DIALOG_vDrawDialog(bm, status_text(st).c_str(), std_11x14_font_def_ptr, 2, 533, nullptr,
                         nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

// The control dump "updater": the state, the registered entry, the text the
// box shows and each accessory's reported version.
std::string updater_text() {
    static const char* const kStates[] = {"?",        "searching", "querying",
                                          "updating", "finished",  "error"};
    const ETH_UPDATE_STATE st = s_eUpdateState;
    std::string text =
        std::string("state ") + kStates[st <= ERROR_UPDATING ? static_cast<U32>(st) : 0u] + "\n";
    text += "registered " + std::to_string(s_s8RegisteredIndex.load()) + "\n";
    text += "ticks " + std::to_string(s_u32Ticks.load()) + "\n";
    if (st == QUERYING) {
        std::lock_guard<std::mutex> lock(s_textLock);
        text += std::string("text ") + s_cMessage + "\n";
    } else if (st != SEARCHING) {
        text += "text " + status_text(st) + "\n";
    }
    for (S8 i = NMEA2K; i < END_UPDATES; ++i)
        text += std::string("client ") + disp_name(i) + "\t" +
                std::to_string(s_UpdateInfo[i].clientVersion.load()) + "\n";
    return text;
}

} // namespace

ETH_UPDATE_INFO s_UpdateInfo[END_UPDATES] = {
    {NO_UPDATE, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, FALSE, FALSE, 0, 0, nullptr},
    {NMEA2K, 110, "ethhost", "service:ethacc.veldrane", nullptr, 0, 0, nullptr, 0, FALSE, FALSE, 0,
     0, &lang::NMEA_GATEWAY},
    {QL2R, 347, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, FALSE, FALSE, 0, 0,
     &lang::Quillon_Remote},
    {QL2C, 346, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, FALSE, FALSE, 0, 0,
     &lang::Quillon_Ctlr},
};
std::atomic<S8> s_s8RegisteredIndex{0};
std::atomic<ETH_UPDATE_STATE> s_eUpdateState{SEARCHING};
U8 s_pFileBuffer[4096];

void eth_updater_restart_timer(U32 u32Ms, U32 u32RepeatMs) {
    if (s_pEUTimer != nullptr)
        L_TIMER_Start(s_pEUTimer, static_cast<S32>(u32Ms), static_cast<S32>(u32RepeatMs), -1);
}

void eth_updater_redraw(void) {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

U32 T_ETH_UPDATER_u32GetClientVersion(const char* pName) {
    if (pName == nullptr) return 0;
    for (S8 i = NMEA2K; i < END_UPDATES; ++i)
        if (std::strncmp(disp_name(i), pName, 30) == 0) return s_UpdateInfo[i].clientVersion;
    return 0;
}

FS_FILE* T_ETH_UPDATER_pfFindUpdateFile(ETH_UPDATE_TYPE type, U8 u8MmcIndex, U32* u32FileSize,
                                        U32* u32Version, U16* u16Checksum) {
    if (type <= NO_UPDATE || type >= END_UPDATES) return nullptr;
    char* root = U_FILE_psCreateDeviceName("mmc", u8MmcIndex);
    if (root == nullptr) return nullptr;
    KORVID_DIR* d = FS_OpenDir(root);
    H_MEMORY_vFree(root);
    if (d == nullptr) return nullptr;
    FS_FILE* found = nullptr;
    while (found == nullptr) {
        KORVID_DIRENT* ent = FS_ReadDir(d);
        if (ent == nullptr) break;
        if ((ent->attr & FS_ATTR_DIRECTORY) || !U_FILE_bCheckExtension(ent->pDirent->d_name, "BIN"))
            continue;
        FS_FILE* f = fs_open_regular(ent->full_name, "rb");
        if (f == nullptr) continue;
        U8 head[ethupd::kHeadBytes];
        if (fread(head, 1, sizeof head, f) != sizeof head ||
            !ethupd::head_has_model(head, sizeof head, s_UpdateInfo[type].magicNum)) {
            fclose(f);
            continue;
        }
        const U32 size = FS_GetFileSize(f);
        // The check value over the whole file, a buffer at a time.
        U16 crc = 0;
        bool ok = fseek(f, 0, SEEK_SET) == 0;
        for (size_t got; ok && (got = fread(s_pFileBuffer, 1, sizeof s_pFileBuffer, f)) > 0;)
            U_CRC16_vCrc16(&crc, s_pFileBuffer, static_cast<U16>(got), FALSE);
        ok = ok && !ferror(f) && fseek(f, 0, SEEK_SET) == 0;
        if (!ok) {
            fclose(f);
            continue;
        }
        *u32FileSize = size;
        *u32Version = ethupd::head_version(head, sizeof head, size);
        *u16Checksum = crc;
        log_me("T_ETH_UPDATER: %s type %u version %u size %u crc %04x", ent->full_name,
               s_UpdateInfo[type].magicNum, *u32Version, size, crc);
        found = f;
    }
    FS_CloseDir(d);
    return found;
}

void T_ETH_UPDATER_vCheckClientFileReady(S8 indx) {
    if (indx <= NO_UPDATE || indx >= END_UPDATES) return;
    U32 state = 0;
    if (H_DATABASE_bFetchU32(kCCST, &state, nullptr, nullptr) && state == STATE_UPDATING_CODE)
        return;
    ETH_UPDATE_INFO& e = s_UpdateInfo[indx];
    if (e.pFile == nullptr || e.updateVersion == 0 || s_s8RegisteredIndex != 0 || !e.bClientReady ||
        e.bQueried)
        return;
    s_s8RegisteredIndex = indx;
    const U32 client = e.clientVersion;
    if (e.updateVersion > client) {
        s_eUpdateState = UPDATING;
        register_layer();
        eth_updater_redraw();
        start_update(indx, e.updateVersion, 0);
    } else if (e.updateVersion < client) {
        s_eUpdateState = QUERYING;
        T_ETH_UPDATER_vHandlePrompt(indx);
        U_KEYBOARD_bRegisterKeys(M_ETHUPDATE, kKeysButCursor, KEY_DOWN, FALSE, FALSE,
                                 NOT_CURSOR_KEY, REGISTER_REFLASH);
        U_KEYBOARD_bRegisterKeys(M_ETHUPDATE, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                                 REGISTER_REFLASH);
        register_layer();
        eth_updater_redraw();
    } else {
        s_s8RegisteredIndex = 0;
    }
}

SLPBoolean T_ETH_UPDATER_bLookForClientsCallback(SLPHandle, const char* srvurl, unsigned short,
                                                 SLPError errcode, void* cookie) {
    auto* result = static_cast<SLPError*>(cookie);
    if (errcode != SLP_OK && errcode != SLP_LAST_CALL) {
        if (result != nullptr) *result = errcode;
    } else if (errcode == SLP_OK && srvurl != nullptr && s_eUpdateState == SEARCHING) {
        if (result != nullptr) *result = SLP_OK;
        for (S8 i = NMEA2K; i < END_UPDATES; ++i) {
            ETH_UPDATE_INFO& e = s_UpdateInfo[i];
            U32 version = 0;
            const int r = ethupd::client_url_version(srvurl, e.clientName, &version);
            if (r < 0) break;
            if (r == 0) continue;
            e.clientVersion = version;
            e.bClientReady = TRUE;
            T_ETH_UPDATER_vCheckClientFileReady(i);
        }
    }
    if (s_s8RegisteredIndex == 0) eth_updater_restart_timer(10000, 0);
    return SLP_TRUE;
}

void T_ETH_UPDATER_vLookForClients(void) {
    SLPHandle h = nullptr;
    if (SLPOpen("en", SLP_FALSE, &h) != SLP_OK) return;
    ETH_UPDATE_INFO& gw = s_UpdateInfo[NMEA2K];
    if (!gw.bQueried) {
        SLPError result = SLP_OK;
        SLPFindSrvs(h, gw.clientName, nullptr, nullptr, T_ETH_UPDATER_bLookForClientsCallback,
                    &result);
    }
    ETH_UPDATE_INFO& rmt = s_UpdateInfo[QL2R];
    U32 v = T_QUILLON_u16GetRemoteSwVersion();
    if (v == 0) {
        rmt.bClientReady = FALSE;
    } else {
        // A remote that reports 1 does not know its version.
        rmt.clientVersion = v == 1 ? 0 : v;
        rmt.bClientReady = TRUE;
        T_ETH_UPDATER_vCheckClientFileReady(QL2R);
    }
    ETH_UPDATE_INFO& ctl = s_UpdateInfo[QL2C];
    v = T_QUILLON_u16GetVersion();
    ctl.clientVersion = v;
    if (v != 0 || eth_updater_quillon_connected()) {
        ctl.bClientReady = TRUE;
        T_ETH_UPDATER_vCheckClientFileReady(QL2C);
    } else {
        ctl.bClientReady = FALSE;
    }
    SLPClose(h);
}

void T_ETH_UPDATER_vDrawStatus(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (pBitmap == nullptr) return;
    std::lock_guard<std::mutex> lock(s_textLock);
    const ETH_UPDATE_STATE st = s_eUpdateState;
    switch (st) {
    case QUERYING:
        T_ETH_UPDATER_vDrawPrompt(pBitmap);
        break;
    case UPDATING:
    case FINISHED_UPDATING:
    case ERROR_UPDATING:
        T_ETH_UPDATER_vDrawMessage(pBitmap, st);
        break;
    default:
        break;
    }
}

void T_ETH_UPDATER_vMain(void) {
    db_publish_task_mailbox(kTEUD, M_ETHUPDATE, "Ethernet Updater Task Mailbox");
    host_control_add_dump("updater", updater_text);
    s_pEUTimer = L_TIMER_Allocate();
    if (s_pEUTimer == nullptr) {
        ERROR_error(__FILE_NAME__, __LINE__, "NO TIMER");
        U_RESET_vReset(FALSE, FALSE);
    }
    L_TIMER_Start(s_pEUTimer, 5000, 0, SEMA_TIMER_ETHUPDATE);
    for (FOURCHARID key : {kISLP, kCSD0, kCSD1})
        H_DATABASE_bRegisterForDataWithConditions(key, M_ETHUPDATE, TRUE, FALSE, FALSE);
    T_ETH_UPDATER_vSetDefaults();
    s_s8RegisteredIndex = 0;
    s_eUpdateState = SEARCHING;
    s_bLayerShown = false;
    s_u32Ticks = 0;
    T_ETH_UPDATER_vInitQuillonUpdate();

    const SEMA waitList[] = {SEMA_MBOX_ETH_UPDATER, SEMA_TIMER_ETHUPDATE, 0};
    for (;;) {
        const ERC fired = L_SEMA_WaitMultiple(waitList);
        if (fired < 0) return; // the task is being ended
        if (fired == SEMA_TIMER_ETHUPDATE) {
            T_ETH_UPDATER_vTimer();
            continue;
        }
        while (MSGHEADER* mh = L_MBOX_Receive(M_ETHUPDATE)) {
            auto* g = reinterpret_cast<GENERIC_MESSAGE*>(mh);
            switch (g->Cmd) {
            case CMD_ID_RESET_POS:
                T_ETH_UPDATER_vSetDefaults();
                break;
            case CMD_ID_NEW_DATA:
                T_ETH_UPDATER_vHandleNewData(reinterpret_cast<MESSAGE_NEW_DATA*>(g));
                break;
            case CMD_ID_KEY_CHANGE:
                T_ETH_UPDATER_vHandleKeys(reinterpret_cast<MSG_KEY_CHANGE*>(g));
                break;
            default:
                break;
            }
            H_MEMORY_vDumpMail(g);
        }
    }
}
