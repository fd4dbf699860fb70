// The payload rule of the mails: per command, what its receiver gives up
// with the mail. The mails' layouts live with their owners; only their
// field offsets are read here.
#include "core/runtime/mail_payload.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/sudp.h"
#include "core/runtime/u_gmsg_internal.h"
#include "nav/engine/t_nav_contour.h"
#include "nmea/task/t_nmea.h"
#include "platform/services/t_display.h"
#include "platform/services/t_mmc.h"
#include "sonar/tasks/t_n_process.h"
#include "unitlink/task/t_gateway.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace {

struct PayloadRow {
    CMD_ID cmd;
    MAIL_PAYLOAD payload;
};

#define KORVID_BLOCK(mail, field)                                                                  \
    MAIL_PAYLOAD {                                                                                 \
        MAIL_PAYLOAD_BLOCK, static_cast<U16>(offsetof(mail, field))                                \
    }

// Found by reading each sender and the receiver that handles the mail.
// Commands not listed carry nothing their receiver frees: plain values, or
// pointers that stay the sender's (the buffers of the NVRAM reads and
// writes, the frozen screen of a screen dump, the images the card task
// loads into, constant texts, tones and menu lists).
constexpr PayloadRow kPayloads[] = {
    // The processing task puts the descriptor back on the ping queue.
    {CMD_ID_SONAR_PROCESS_PING,
     {MAIL_PAYLOAD_PING, static_cast<U16>(offsetof(PING_MESSAGE, pReturnDescriptor))}},
    // The header of a full-screen bitmap; its buffer is the display's.
    {CMD_ID_DISPLAY_SCREEN, KORVID_BLOCK(MSG_DISPLAY_SCREEN, pBitmap)},
    // The card task frees the file names and the autopilot's screenshot.
    {CMD_ID_LOAD_BMP, KORVID_BLOCK(MSG_LOAD_BITMAP, pFileName)},
    {CMD_ID_LOAD_THUMBNAIL, KORVID_BLOCK(MSG_LOAD_THUMBNAIL, pFilename)},
    {CMD_ID_LOAD_RECORDING, KORVID_BLOCK(MSG_LOAD_THUMBNAIL, pFilename)},
    {CMD_ID_QUILLON_SCREENSHOT, KORVID_BLOCK(MSG_QUILLON_SCREENSHOT, pData)},
    // A sentence from another unit.
    {CMD_ID_NETWORK_NMEA_MESSAGE, KORVID_BLOCK(NMEA_NETWORK_MESSAGE, cpMessage)},
    // The copy of a record for the unit link; a fix brings one every second.
    {CMD_ID_GATEWAY_DATA, KORVID_BLOCK(GATEWAY_DATA_MESSAGE, gwdata)},
    // The path record of an autopilot notice.
    {CMD_ID_NAV_QUILLON, KORVID_BLOCK(NAV_QUILLON_DATA_MSG, pData)},
    // The GMSG tasks' mails.
    {CMD_ID_GMSG_NEW_MESSAGE, {MAIL_PAYLOAD_GMSG_NOTICE, 0}},
    {CMD_ID_GMSG_NEW_MESSAGE_EXT, KORVID_BLOCK(MSG_GMSG_NEW_MESSAGE_EXT, cpMessageBody)},
    {CMD_ID_GMSG_RECEIVE, {MAIL_PAYLOAD_GMSG_RECEIVE, 0}},
    {CMD_ID_GMSG_SEND,
     {MAIL_PAYLOAD_GMSG_INFO, static_cast<U16>(offsetof(MSG_GMSG_SEND, MsgInfo))}},
    // Segmented UDP: the message to send, the message received.
    {CMD_ID_SUDP_OUT_SEND, KORVID_BLOCK(MSG_SUDP_OUT_SEND, ucpMessage)},
    {CMD_ID_SUDP_IN_RECEIVE, KORVID_BLOCK(MSG_SUDP_IN_RECEIVE, cpMessageBody)},
};

#undef KORVID_BLOCK

constexpr std::array<MAIL_PAYLOAD, NUM_CMD_IDS> by_command() {
    std::array<MAIL_PAYLOAD, NUM_CMD_IDS> a{};
    for (const PayloadRow& r : kPayloads)
        a[r.cmd] = r.payload;
    return a;
}
constexpr std::array<MAIL_PAYLOAD, NUM_CMD_IDS> kByCommand = by_command();

// The GMSG socket task holds a reading reference of the mailbox and of the
// connection for the notice; they are returned as the GMSG task would.
void release_notice(MSG_GMSG_NEW_MESSAGE* m) {
    auto* node = static_cast<GMSG_REG_MAILBOX_NODE*>(m->__pRegNode);
    auto* s = static_cast<GMSG_SOCKET_NODE*>(m->__pSocketNode);
    if (node != nullptr) {
        if (s != nullptr) U_GMSG_bReleaseSocketNode(&node->Mailbox, s, TRUE);
        U_GMSG_bReleaseMailboxNode(node, TRUE);
    }
    m->__pRegNode = m->__pSocketNode = nullptr;
    U_GMSG_bSignal(m->Mailbox);
}

void give_up(MSGHEADER* pMail, MAIL_PAYLOAD p) {
    U8* field = reinterpret_cast<U8*>(pMail) + p.u16Offset;
    switch (p.eKind) {
    case MAIL_PAYLOAD_NONE:
        break;
    case MAIL_PAYLOAD_BLOCK: {
        void* block = nullptr;
        std::memcpy(&block, field, sizeof block);
        H_MEMORY_vFree(block);
        block = nullptr;
        std::memcpy(field, &block, sizeof block);
        break;
    }
    case MAIL_PAYLOAD_GMSG_INFO:
        GMSG_bFree(reinterpret_cast<GMSG_INFO*>(field));
        break;
    case MAIL_PAYLOAD_GMSG_RECEIVE:
        U_GMSG_bSkipReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(pMail));
        break;
    case MAIL_PAYLOAD_GMSG_NOTICE:
        release_notice(reinterpret_cast<MSG_GMSG_NEW_MESSAGE*>(pMail));
        break;
    case MAIL_PAYLOAD_PING: {
        PING_DESCRIPTOR* d = nullptr;
        std::memcpy(&d, field, sizeof d);
        if (d != nullptr && L_QUEUE_Put(Q_PING, &d) != 0)
            log_me("mail_dispose: a ping descriptor could not go back on its queue");
        d = nullptr;
        std::memcpy(field, &d, sizeof d);
        break;
    }
    }
}

} // namespace

MAIL_PAYLOAD mail_payload_of(CMD_ID cmd) {
    return static_cast<U32>(cmd) < kByCommand.size() ? kByCommand[cmd] : MAIL_PAYLOAD{};
}

void mail_dispose(MSGHEADER* pMail) {
    if (pMail == nullptr) return;
    give_up(pMail, mail_payload_of(reinterpret_cast<GENERIC_MESSAGE*>(pMail)->Cmd));
    H_MEMORY_vDumpMail(pMail);
}
