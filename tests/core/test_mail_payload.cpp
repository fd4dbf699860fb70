// The payload rule of the mails: a receiver that does not handle a mail
// gives up what the mail hands over with it, and nothing its sender keeps.
// Blocks are counted in the allocator's partitions, so a leak or a second
// free shows here as well as under the sanitizers.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mem.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/mail_payload.h"
#include "core/runtime/sudp.h"
#include "core/runtime/t_nvram.h"
#include "platform/services/t_mmc.h"
#include "sonar/tasks/t_n_process.h"
#include "unitlink/task/t_gateway.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Free blocks of every partition together.
S32 free_blocks() {
    H_MEMORY_vFree(H_MEMORY_pvMalloc(1)); // the partitions exist from the first allocation
    S32 n = 0;
    for (MAP m = 1; m <= NUM_MAPS; ++m) {
        const S32 f = L_MEM_GetFreeCount(m);
        if (f > 0) n += f;
    }
    return n;
}

template <class Mail> Mail* new_mail(CMD_ID cmd) {
    auto* m = static_cast<Mail*>(H_MEMORY_pvCalloc(1, sizeof(Mail)));
    reinterpret_cast<GENERIC_MESSAGE*>(m)->Cmd = cmd;
    return m;
}

char* text_block(const char* s) {
    return U_UTILS_strdup(s);
}

struct PayloadCase {
    const char* name;
    // Builds the mail with its payload and returns the blocks it holds.
    std::function<MSGHEADER*(int* blocks)> build;
};

const PayloadCase kPayloadCases[] = {
    {"gateway data: the record's copy",
     [](int* blocks) {
         auto* m = new_mail<GATEWAY_DATA_MESSAGE>(CMD_ID_GATEWAY_DATA);
         m->datatype = GW_GGA_Data;
         m->gwdata = H_MEMORY_pvMalloc(64);
         *blocks = 2;
         return &m->msg.msghdr;
     }},
    {"gateway data without a record",
     [](int* blocks) {
         auto* m = new_mail<GATEWAY_DATA_MESSAGE>(CMD_ID_GATEWAY_DATA);
         *blocks = 1;
         return &m->msg.msghdr;
     }},
    {"segmented UDP reception: the message",
     [](int* blocks) {
         auto* m = new_mail<MSG_SUDP_IN_RECEIVE>(CMD_ID_SUDP_IN_RECEIVE);
         m->cpMessageBody = static_cast<U8*>(H_MEMORY_pvMalloc(SUDP_DATAGRAM_SIZE));
         m->u32MessageLength = SUDP_DATAGRAM_SIZE;
         *blocks = 2;
         return &m->header.msghdr;
     }},
    {"picture load: the file name after the bitmap",
     [](int* blocks) {
         static BITMAP s_picture = {}; // the sender's
         auto* m = new_mail<MSG_LOAD_BITMAP>(CMD_ID_LOAD_BMP);
         m->pBitmap = &s_picture;
         m->pFileName = text_block("SNAP0001.PNG");
         *blocks = 2;
         return &m->header.msghdr;
     }},
    {"recording header load: the file name",
     [](int* blocks) {
         auto* m = new_mail<MSG_LOAD_THUMBNAIL>(CMD_ID_LOAD_RECORDING);
         m->pFilename = text_block("REC00001.DAT");
         *blocks = 2;
         return &m->header.msghdr;
     }},
    {"a plain mail",
     [](int* blocks) {
         auto* m = new_mail<GENERIC_MESSAGE>(CMD_ID_RESET_POS);
         *blocks = 1;
         return &m->msghdr;
     }},
    {"a command out of range",
     [](int* blocks) {
         auto* m = new_mail<GENERIC_MESSAGE>(static_cast<CMD_ID>(NUM_CMD_IDS + 7));
         *blocks = 1;
         return &m->msghdr;
     }},
    {"an NVRAM read: the buffer stays the sender's",
     [](int* blocks) {
         static PERSONALIZATION_DATA_BLOCK s_buffer = {};
         auto* m = new_mail<MSG_READ_PERSONALIZED>(CMD_ID_READ_PERSONALIZED);
         m->pPersonData = &s_buffer;
         *blocks = 1;
         return &m->header.msghdr;
     }},
};

TEST(MailPayload, AMailIsGivenUpWithWhatItHandsOverAndNothingElse) {
    for (const PayloadCase& c : kPayloadCases) {
        const S32 before = free_blocks();
        int blocks = 0;
        MSGHEADER* m = c.build(&blocks);
        ASSERT_EQ(free_blocks(), before - blocks) << c.name;
        mail_dispose(m);
        EXPECT_EQ(free_blocks(), before) << c.name;
    }
    mail_dispose(nullptr);
}

TEST(MailPayload, ThePayloadGoesEvenWhenTheSenderWaitsForTheMail) {
    auto* m = new_mail<MSG_QUILLON_SCREENSHOT>(CMD_ID_QUILLON_SCREENSHOT);
    m->u32Length = 100;
    m->pData = static_cast<U8*>(H_MEMORY_pvMalloc(100));
    m->header.msghdr.sema = SEMA_USER_TEST;
    L_SEMA_SetPending(SEMA_USER_TEST);
    const S32 before = free_blocks();
    mail_dispose(&m->header.msghdr);
    EXPECT_EQ(free_blocks(), before + 1) << "the screenshot, not the mail";
    EXPECT_EQ(m->pData, nullptr) << "the sender finds no payload to free again";
    EXPECT_EQ(L_SEMA_WaitTicks(SEMA_USER_TEST, 0), 0) << "the sender is answered";
    H_MEMORY_vFree(m);
}

TEST(MailPayload, APingDescriptorGoesBackOnItsQueue) {
    ASSERT_EQ(L_QUEUE_Define(Q_PING, sizeof(PING_DESCRIPTOR*), 4, nullptr, 0), 0);
    PING_DESCRIPTOR descriptor = {};
    auto* m = new_mail<PING_MESSAGE>(CMD_ID_SONAR_PROCESS_PING);
    m->pReturnDescriptor = &descriptor;
    const S32 before = free_blocks();
    mail_dispose(&m->Header.msghdr);
    EXPECT_EQ(free_blocks(), before + 1);
    ASSERT_EQ(L_QUEUE_Inquire(Q_PING), 1);
    PING_DESCRIPTOR* back = nullptr;
    ASSERT_EQ(L_QUEUE_Get(Q_PING, &back), 0);
    EXPECT_EQ(back, &descriptor);
}

} // namespace
