// The PC Connect task: a PC program talks to the unit over serial channel 0
// with short commands "#<letter>[argument]\r" and moves the navigation data
// by XMODEM-1K.
#include "platform/services/t_pcc.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/message.h"
#include "core/runtime/system_state.h"
#include "core/runtime/t_nvram.h"
#include "core/runtime/u_convert.h"
#include "core/runtime/u_hex.h"
#include "core/runtime/u_system.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/system.h"
#include "platform/services/h_backlight.h"
#include "platform/services/t_mmc_internal.h"
#include "platform/services/u_platform_ui.h"
#include "ui/framework/t_keyboard.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_stream.h"
#include "platform/station_commands/station_commands.h"
#include "platform/services/t_uart.h"
#include "platform/services/u_xmodem.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr U8 kPort = 0;
constexpr U32 kFastBaud = 115200;
constexpr U32 kNormalBaud = 38400;
constexpr U32 kAllKeysButPower = 0xFFFE;

typedef BOOLEAN (*PC_FUNCTION)(const char* pArg);
struct PC_COMMAND {
    PC_FUNCTION pFunction;
    U8 u8FunctionCode;
    BOOLEAN bHasData;
};

// What the wipe command 'W' removes.
enum WHAT_2_KILL : U32 { KILL_NVR = 1, KILL_NAV = 2, KILL_ALL = KILL_NVR | KILL_NAV };

bool s_bModeActive = false;
bool s_bFirstOn = true;
U32 s_u32PreviousSystemState = 0;
// Set by the refused group-less upload; read by the view task's redraw.
std::atomic<bool> s_bShowWarningWindow{false};
// The backlight step of the warning: counts up one per redraw from the
// program's start, and goes on at 3 after 9.
int s_nLightIndex = 0;

void T_PCC_vSendString(const char* s) {
    for (; *s; ++s)
        L_QUEUE_PutWait(Q_TRANSMIT_UART0, s);
}

void T_PCC_vSendAck() {
    T_PCC_vSendString("#ACK\n\r");
}
void send_nak() {
    T_PCC_vSendString("#NAK\n\r");
}
void T_PCC_vSendResponse(const char* text) {
    T_PCC_vSendString("#");
    T_PCC_vSendString(text);
    T_PCC_vSendString("\r\n");
}

// Eight upper-case hexadecimal digits, most significant first.
std::string hex_word(U32 value) {
    const U8 bytes[4] = {static_cast<U8>(value >> 24), static_cast<U8>(value >> 16),
                         static_cast<U8>(value >> 8), static_cast<U8>(value)};
    char digits[8];
    U_HEX_v2ASCII(bytes, digits, sizeof bytes);
    return std::string(digits, sizeof digits);
}

std::string item_text(FOURCHARID id, U32 value) {
    // The key's first character is its lowest byte, the order '#s' reads
    // it in, so a PC can write back what it read.
    const char key[4] = {static_cast<char>(id), static_cast<char>(id >> 8),
                         static_cast<char>(id >> 16), static_cast<char>(id >> 24)};
    return std::string(key, sizeof key) + "0x" + hex_word(value);
}

// What is sent after this goes out at the new rate: the serial task's reply
// comes once it has set it.
void T_PCC_vShiftBaudrate(U32 rate) {
    if (!uart_change_baud_rate_and_wait(kPort, rate, SEMA_PC_CONNECT)) return;
    L_CLOCK_Sleep(2);
}

BOOLEAN T_PCC_bSendTest(const char*) {
    T_PCC_vSendResponse("1234567890");
    return TRUE;
}
BOOLEAN T_PCC_bQuit(const char*) {
    T_PCC_vSendAck();
    return FALSE;
}
BOOLEAN T_PCC_bFetchNavNVRAMVer(const char*) {
    T_PCC_vSendResponse("2");
    return TRUE;
}
BOOLEAN T_PCC_bFetchNavVersions(const char*) {
    T_PCC_vSendResponse("3,3,3");
    return TRUE;
}
BOOLEAN T_PCC_bSendModel(const char*) {
    U32 v;
    if (!H_DATABASE_bFetchU32(FCID("SMDL"), &v, nullptr, nullptr)) {
        send_nak();
        return TRUE;
    }
    T_PCC_vSendResponse(hex_word(v).c_str());
    return TRUE;
}
BOOLEAN T_PCC_bGetNavDataSpace(const char*) {
    S32 routes = 0, tracks = 0;
    U16 idx[NAV_MAX_ROUTES > NAV_MAX_TRACKS ? NAV_MAX_ROUTES : NAV_MAX_TRACKS];
    T_NAV_vGetRoutes(&routes, idx, NAV_MAX_ROUTES);
    T_NAV_vGetTracks(&tracks, idx, NAV_MAX_TRACKS);
    char buf[96];
    snprintf(buf, sizeof buf, "W:%d/%d,G:%d/%d,R:%d/%d,T:%d/%d",
             static_cast<int>(T_NAV_TWR_nGetWaypointCount()), NAV_MAX_WAYPOINTS,
             static_cast<int>(T_NAV_TWR_nGetGroupVisibleCount()),
             static_cast<int>(T_NAV_TWR_nGetGroupTotalCount()), static_cast<int>(routes),
             NAV_MAX_ROUTES, static_cast<int>(tracks), NAV_MAX_TRACKS);
    T_PCC_vSendResponse(buf);
    return TRUE;
}

BOOLEAN T_PCC_bSendVersion(const char*) {
    const VERSION_INFO* v = VERSION_pversion_infoGetCurrentVersion();
    if (!v) {
        send_nak();
        return TRUE;
    }
    const std::string text = std::string("Ver.") +
                             std::string(v->version, strnlen(v->version, 20)) + ";Dat." +
                             std::string(v->date, strnlen(v->date, 20)) + ";Rev." +
                             std::string(v->rev, strnlen(v->rev, 10)) + ";Spd." +
                             std::string(v->speed, strnlen(v->speed, 10));
    T_PCC_vSendResponse(text.c_str());
    return TRUE;
}

// The accessories present: the drivers publish themselves under "XX01" to
// "XX30" by bus unit id.
BOOLEAN T_PCC_bSendAccessories(const char*) {
    std::string out;
    for (int n = 1; n <= 30; ++n) {
        const char name[3] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 0};
        if (!H_DATABASE_bFetch(MAKE_FOURCHARID('X', 'X', name[0], name[1]), nullptr, nullptr,
                               nullptr))
            continue;
        if (!out.empty()) out += ",";
        out += name;
    }
    if (out.empty())
        send_nak();
    else
        T_PCC_vSendResponse(out.c_str());
    return TRUE;
}

BOOLEAN T_PCC_bSendSItems(const char* arg) {
    if (arg && *arg) {
        // A key shorter than four characters names no item.
        if (strlen(arg) < 4) {
            send_nak();
            return TRUE;
        }
        const FOURCHARID id = MAKE_FOURCHARID(arg[0], arg[1], arg[2], arg[3]);
        DB_DATA_TYPE d;
        if (!H_DATABASE_bFetch(id, &d, nullptr, nullptr)) {
            send_nak();
            return TRUE;
        }
        T_PCC_vSendResponse(item_text(id, d.u32Val).c_str());
        return TRUE;
    }
    MULTI_FETCH_CONTROL_STRUCTURE c;
    memset(&c, 0, sizeof c);
    c.cMatch = 'S';
    std::string out;
    while (H_DATABASE_bFetchNextBeginningWith(&c)) {
        if (!out.empty()) out += ",";
        out += item_text(c.id, c.data.u32Val);
    }
    if (out.empty())
        send_nak();
    else
        T_PCC_vSendResponse(out.c_str());
    return TRUE;
}

BOOLEAN T_PCC_bWriteSettings(const char* arg) {
    const size_t n = arg ? strlen(arg) : 0;
    if (n == 0 || n == 4) return T_PCC_bSendSItems(arg);
    int refused = 0;
    for (const StationSetting& item : station_settings(std::string_view(arg, n))) {
        // A PC sets only the unit's existing number items: a pointer item
        // overwritten with a number would be called by whoever draws it.
        if (db_update_from_outside(item.id, item.u32Value, P_NORMAL)) {
            T_PCC_vSendAck();
        } else {
            ++refused;
            send_nak();
        }
    }
    // A PC may send refused items line after line: the count is said at
    // most once a period.
    static LOG_LIMIT s_refusedLog = {"PC Connect: items not written", 0, 0, 0};
    if (refused) log_limited(&s_refusedLog, "PC Connect: %d items not written", refused);
    L_SEMA_Signal(SEMA_NVRAM_UPDATE);
    return TRUE;
}

BOOLEAN T_PCC_bSetFastBaudRate(const char*) {
    T_PCC_vShiftBaudrate(kFastBaud);
    T_PCC_vSendAck();
    return TRUE;
}
BOOLEAN T_PCC_bSetNormalBaudRate(const char*) {
    T_PCC_vSendAck();
    L_CLOCK_Sleep(100);
    T_PCC_vShiftBaudrate(kNormalBaud);
    return TRUE;
}

// The group-less upload is refused: the PC program is too old.
BOOLEAN T_PCC_bGetGPSData(const char*) {
    s_bShowWarningWindow = true;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    send_nak();
    return FALSE;
}

U32 fill_with_groups(U8* buf, void*) {
    return T_NAV_DATA_u32FillBufferSegment(buf, nullptr);
}
U32 fill_without_groups(U8* buf, void*) {
    return T_NAV_DATA_u32FillNoGroupBufferSegment(buf);
}

void send_stream(TRANSMIT_BLOCK_FUNCTION producer) {
    T_PCC_vSendAck();
    std::vector<U8> buf(NAV_STREAM_SEGMENT_BYTES);
    T_NAV_DATA_vFillBufferInit();
    U_XMODEM_bTransmit(kPort, buf.data(), static_cast<S32>(buf.size()), producer, nullptr);
    // A transfer that ended early leaves the producer running.
    nav_stream_fill_end();
}

BOOLEAN T_PCC_bSendExGPSData(const char*) {
    send_stream(fill_with_groups);
    return TRUE;
}
BOOLEAN T_PCC_bSendGPSData(const char*) {
    send_stream(fill_without_groups);
    return TRUE;
}

// The consumer takes 1024-byte segments: a sender's 128-byte blocks are
// gathered into them, the rest is passed on when the transfer ends.
struct Reblock {
    U8 seg[NAV_STREAM_SEGMENT_BYTES];
    size_t have = 0;
};
void receive_block(U32 len, U8* buf, void* param) {
    Reblock* r = static_cast<Reblock*>(param);
    if (len == 0 || !buf) {
        if (r->have) T_NAV_DATA_vSaveBufferSegment(static_cast<U32>(r->have), r->seg);
        r->have = 0;
        return;
    }
    for (U32 pos = 0; pos < len;) {
        const size_t k = std::min<size_t>(len - pos, sizeof r->seg - r->have);
        memcpy(r->seg + r->have, buf + pos, k);
        r->have += k;
        pos += static_cast<U32>(k);
        if (r->have == sizeof r->seg) {
            T_NAV_DATA_vSaveBufferSegment(static_cast<U32>(r->have), r->seg);
            r->have = 0;
        }
    }
}

// Asked once every block arrived: the sender's end is acknowledged only
// when its data replaced the store.
BOOLEAN commit_upload(void*) {
    return nav_stream_save_commit() ? TRUE : FALSE;
}

BOOLEAN T_PCC_bGetExGPSData(const char*) {
    std::vector<U8> buf(NAV_STREAM_SEGMENT_BYTES);
    S32 room = static_cast<S32>(buf.size());
    T_PCC_vSendAck();
    T_NAV_DATA_vSaveBufferInit();
    Reblock r;
    const BOOLEAN ok =
        U_XMODEM_bReceiveChecked(kPort, buf.data(), &room, receive_block, &r, commit_upload);
    if (!ok) log_me("PC Connect: navigation upload failed, the stored data stays");
    T_NAV_DATA_vSaveBufferFree();
    return TRUE;
}

// Restart with factory defaults: the mark makes the next start restore every
// task's defaults, then the keyboard task restarts the unit.
BOOLEAN T_PCC_bStartReFlash(const char*) {
    H_DATABASE_bUpdateValueBoolean(FCID("SSRD"), TRUE, P_NORMAL);
    platform_ui().pfRestoreFactoryDefaults();
    const MBOX kbd = db_task_mailbox(FCID("TKBD"));
    if (kbd == 0) return TRUE;
    auto* m =
        static_cast<MSG_INITIATE_SHUTDOWN*>(H_MEMORY_pvCalloc(1, sizeof(MSG_INITIATE_SHUTDOWN)));
    m->header.Cmd = CMD_ID_INITIATE_SHUTDOWN;
    m->bReset = TRUE;
    m->bPowerOff = FALSE;
    if (L_MBOX_Send(kbd, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
    return TRUE;
}

// One personal-data mail to the NVRAM task, answered on the semaphore that
// also wakes this task: the serial task no longer signals it while this task
// owns the port.
bool nvram_personal(CMD_ID cmd, PERSONALIZATION_DATA_BLOCK* block) {
    const MBOX nv = db_task_mailbox(FCID("TNVR"));
    if (nv == 0) return false;
    auto* m =
        static_cast<MSG_READ_PERSONALIZED*>(H_MEMORY_pvCalloc(1, sizeof(MSG_READ_PERSONALIZED)));
    m->header.Cmd = cmd;
    m->pPersonData = block;
    if (L_MBOX_SendWait(nv, &m->header.msghdr, MSG_PRIORITY_NORMAL, SEMA_PC_CONNECT) != 0) {
        H_MEMORY_vFree(m);
        return false;
    }
    const bool ok = m->bSuccess;
    H_MEMORY_vFree(m);
    return ok;
}

// The owner's text: an empty argument reads it, any other argument replaces
// it (cut to the 252 bytes of the stored block).
BOOLEAN T_PCC_bPersonalize(const char* arg) {
    if (db_task_mailbox(FCID("TNVR")) == 0) {
        send_nak();
        return TRUE;
    }
    PERSONALIZATION_DATA_BLOCK block{};
    if (!arg || !*arg) {
        if (!nvram_personal(CMD_ID_READ_PERSONALIZED, &block)) {
            send_nak();
            return TRUE;
        }
        const char* text = reinterpret_cast<const char*>(block.au16Data);
        T_PCC_vSendResponse(std::string(text, strnlen(text, sizeof block)).c_str());
        return TRUE;
    }
    memcpy(block.au16Data, arg, std::min(strlen(arg), sizeof block));
    if (nvram_personal(CMD_ID_WRITE_PERSONALIZED, &block))
        T_PCC_vSendAck();
    else
        send_nak();
    return TRUE;
}

// Wipes the settings ("NVR"), the navigation data ("NAV") or both ("ALL")
// with the other tasks stopped, then restarts. Any other argument does
// nothing.
BOOLEAN T_PCC_bWipeFlash(const char* arg) {
    const std::string_view a = arg ? arg : "";
    const U32 kill = a == "ALL"   ? U32{KILL_ALL}
                     : a == "NVR" ? U32{KILL_NVR}
                     : a == "NAV" ? U32{KILL_NAV}
                                  : 0;
    if (kill == 0) return TRUE;
    log_me("PC Connect: wiping %s", arg);
    static const FOURCHARID keep[] = {FCID("TPCC"), FCID("TVUE"), FCID("TDSP"), 0};
    U_SHUTDOWN_vShutdown(keep);
    if (kill & KILL_NVR) H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
    if (kill & KILL_NAV) {
        T_NAV_NVRAM_vErase();
        T_NAV_NVRAM_vInit();
    }
    U_RESET_vReset(FALSE, FALSE);
}

constexpr PC_COMMAND s_tLookupCommand[] = {
    {T_PCC_bSendAccessories, 'A', FALSE},
    {T_PCC_bStartReFlash, 'B', FALSE},
    {T_PCC_bSendVersion, 'V', FALSE},
    {T_PCC_bFetchNavNVRAMVer, 'C', FALSE},
    {T_PCC_bGetGPSData, 'G', FALSE},
    {T_PCC_bGetNavDataSpace, 'I', FALSE},
    {T_PCC_bSendModel, 'M', FALSE},
    {T_PCC_bPersonalize, 'P', TRUE},
    {T_PCC_bQuit, 'Q', FALSE},
    {T_PCC_bSendSItems, 'R', TRUE},
    {T_PCC_bSendTest, 'T', FALSE},
    {T_PCC_bWipeFlash, 'W', TRUE},
    {T_PCC_bSetFastBaudRate, 'b', FALSE},
    {T_PCC_bFetchNavVersions, 'c', FALSE},
    {T_PCC_bStartReFlash, 'd', FALSE},
    {T_PCC_bSendGPSData, 'g', TRUE},
    {T_PCC_bSetNormalBaudRate, 'n', FALSE},
    {T_PCC_bWriteSettings, 's', TRUE},
    {T_PCC_bGetExGPSData, 'E', FALSE},
    {T_PCC_bSendExGPSData, 'e', TRUE},
};

bool lookup_command(U8 code, BOOLEAN* pbHasData) {
    return station_lookup(s_tLookupCommand, code, pbHasData);
}

StationFramer s_framer{lookup_command};

void draw_block(BITMAP* pBitmap, const char* text, const POINT* at) {
    U_DIALOG_u32DrawMessageBlock(pBitmap, text, mmc_font_11x14(), 0, JUSTIFICATION_CENTER,
                                 JUSTIFICATION_TOP, at, static_cast<U32>(pBitmap->pixels_wide),
                                 gCOLOR_pcolColorTable[32], gCOLOR_pcolColorTable[35]);
}

void T_PCC_vDrawScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap) return;
    const POINT origin{0, 0};
    G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[35], &origin,
                      static_cast<U32>(pBitmap->pixels_wide),
                      static_cast<U32>(pBitmap->pixels_high));
    const POINT top{pBitmap->s32ClipLeft, pBitmap->s32ClipTop};
    draw_block(pBitmap, lang::PC_Connect[nCurrentLanguage], &top);
    if (!s_bShowWarningWindow.load()) return;
    // The warning catches the eye: the backlight steps with every redraw.
    H_BACKLIGHT_vChangeIntensity(static_cast<U32>(s_nLightIndex));
    s_nLightIndex = s_nLightIndex >= 9 ? 3 : s_nLightIndex + 1;
    const POINT middle{pBitmap->s32ClipLeft, (pBitmap->s32ClipTop + pBitmap->s32ClipBottom) / 2};
    draw_block(pBitmap, lang::Must_upgrade_software[nCurrentLanguage], &middle);
}

void leave_mode() {
    if (s_u32PreviousSystemState == STATE_PC_CONNECT) return;
    H_DATABASE_bUpdateValueU32(FCID("CCST"), s_u32PreviousSystemState, P_NORMAL);
    s_bFirstOn = true;
    H_DATABASE_bUpdateEverythingBoolean(FCID("SVPC"), FALSE, P_NORMAL, D_UNKNOWN, lang::PC_Connect,
                                        DB_NO_TIMEOUT);
    U_VIEW_bUnRegisterLayer(PC_CONNECT_VIEW);
    U_KEYBOARD_bUnregisterKeys(M_PCCOM, kAllKeysButPower);
    U_UART_bReleaseChannel(kPort, FALSE);
    L_SEMA_Signal(SEMA_CLEAR_ALARMS);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    s_bModeActive = false;
    s_framer.eState = StationFramer::WAIT_PREFIX;
}

} // namespace

BOOLEAN pcc_feed(U8 c) {
    switch (station_feed(s_framer, c)) {
    case StationEvent::Unknown:
        send_nak();
        return TRUE;
    case StationEvent::Command: {
        const PC_COMMAND* cmd = station_command_row(s_tLookupCommand, s_framer.u8Code);
        // What a command with an argument answers does not end the mode.
        if (cmd->bHasData) {
            cmd->pFunction(s_framer.arg.c_str());
            return TRUE;
        }
        return cmd->pFunction(nullptr);
    }
    case StationEvent::None:
        break;
    }
    return TRUE;
}

void T_PCC_vSetPCConnectMode(void) {
    U32 state = 0;
    H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr);
    if (s_bFirstOn) {
        s_u32PreviousSystemState = state;
        s_bFirstOn = false;
    }
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_PC_CONNECT, P_NORMAL);
    // Every key but power answers with the error click while the PC talks.
    U_KEYBOARD_bRegisterKeys(M_PCCOM, kAllKeysButPower, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_PC_CONNECT);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SVPC"), TRUE, P_NORMAL, D_UNKNOWN, lang::PC_Connect,
                                        DB_NO_TIMEOUT);
    H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_LOW);
    U_VIEW_bRegisterLayer(T_PCC_vDrawScreen, PC_CONNECT_VIEW, USED_BY_NONE, 0, FCID("SVPC"), TRUE,
                          nullptr, nullptr, nullptr);
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), PC_CONNECT_VIEW,
                               s_u32PreviousSystemState == STATE_PC_CONNECT ? P_TESTMODE
                                                                            : P_NORMAL);
    if (!H_DATABASE_bFetch(FCID("CGRP"), nullptr, nullptr, nullptr))
        H_DATABASE_bUpdateValueU32(FCID("CGRP"), 0, P_NORMAL);
    s_bShowWarningWindow = false;
    L_SEMA_Signal(SEMA_CLEAR_ALARMS);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    s_bModeActive = true;
}

void T_PCC_vMain(void) {
    s_bShowWarningWindow = false;
    db_publish_task_mailbox(FCID("TPCC"), M_PCCOM, "PC Connect Task Maibox");
    U_UART_bRegisterForChannel(kPort, '#', SEMA_PC_CONNECT);
    static const SEMA idle[] = {SEMA_MBOX_PCC, SEMA_PC_CONNECT, 0};
    static const SEMA active[] = {SEMA_MBOX_PCC, SEMA_PC_CONNECT, SEMA_QUEUE_RX0, 0};
    for (;;) {
        const SEMA s = L_SEMA_WaitMultiple(s_bModeActive ? active : idle);
        if (s == SEMA_MBOX_PCC) {
            while (MSGHEADER* h = L_MBOX_Receive(M_PCCOM)) {
                const auto* m = reinterpret_cast<GENERIC_MESSAGE*>(h);
                if (m->Cmd == CMD_ID_KEY_CHANGE) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
                if (m->Cmd == CMD_ID_RUN_SYSTEM) {
                    U32 state = 0;
                    if (H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr) &&
                        state == STATE_PC_CONNECT)
                        T_PCC_vSetPCConnectMode();
                }
                H_MEMORY_vDumpMail(h);
            }
        } else if (s == SEMA_PC_CONNECT) {
            if (!s_bModeActive) T_PCC_vSetPCConnectMode();
        }
        if (!s_bModeActive) continue;
        // The mode's input: every character waiting on channel 0.
        bool quit = false;
        U16 e;
        while (L_QUEUE_Get(Q_RECEIVE_UART0, &e) == 0)
            if (!pcc_feed(static_cast<U8>(e))) quit = true;
        if (quit) leave_mode();
    }
}
