// The accessory register helpers.
#include "accessory/bus/u_accessory.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"

#include <cstring>

namespace {

constexpr U8 kRead = 3, kWrite = 16;
constexpr U32 kWriteHead = 7; // unit, function, start, count, byte count
constexpr U32 kReadHead = 3;  // unit, function, byte count
constexpr int kMaxWriteRegisters = (ACC_MAX_REQUEST - kWriteHead) / 2;

void put16(U8* p, U16 v) {
    p[0] = static_cast<U8>(v >> 8);
    p[1] = static_cast<U8>(v);
}

U16 get16(const U8* p) {
    return static_cast<U16>(p[0] << 8 | p[1]);
}

MSG_SEND_2_ACCESSORY* new_mail() {
    auto* m =
        static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
    m->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
    m->error = ERROR_NO_ERROR;
    return m;
}

void post(MSG_SEND_2_ACCESSORY* m, MBOX to) {
    L_MBOX_Send(to, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

} // namespace

void U_ACCESSORY_vSendReceiveMessage(U32 u32Response1, U32 u32Response2, MBOX mboxDestination,
                                     MBOX mboxReply, U16 u16StartRegister, int nReadRegisterCount,
                                     U8 u8Destination) {
    // A reply holds at most 125 registers (a byte count of 250).
    if (nReadRegisterCount < 0 || nReadRegisterCount > 125) {
        log_me("ACCESSORY: read of %d registers refused", nReadRegisterCount);
        return;
    }
    const U32 size = 2 * static_cast<U32>(nReadRegisterCount) + 7;
    auto* buffer = static_cast<U8*>(H_MEMORY_pvCalloc(1, size));
    buffer[0] = u8Destination;
    buffer[1] = kRead;
    put16(buffer + 2, u16StartRegister);
    put16(buffer + 4, static_cast<U16>(nReadRegisterCount));
    MSG_SEND_2_ACCESSORY* m = new_mail();
    m->pu8Transmit = m->pu8Receive = buffer;
    m->u32TxCount = 6;
    m->u32RxCount = size;
    m->replyMailbox = mboxReply;
    m->private1 = u32Response1;
    m->private2 = u32Response2;
    post(m, mboxDestination);
}

U8* U_ACCESSORY_pu8GetTxMessageBuffer(int nWriteRegisterCount, MBOX mboxDestination) {
    if (nWriteRegisterCount < 0 || nWriteRegisterCount > kMaxWriteRegisters) {
        log_me("ACCESSORY: write of %d registers refused", nWriteRegisterCount);
        return nullptr;
    }
    const U32 size = 2 * static_cast<U32>(nWriteRegisterCount) + kWriteHead;
    auto* b = static_cast<U8*>(H_MEMORY_pvCalloc(1, size));
    b[0] = static_cast<U8>(mboxDestination);
    b[1] = kWrite;
    put16(b + 4, static_cast<U16>(nWriteRegisterCount));
    b[6] = static_cast<U8>(2 * nWriteRegisterCount);
    return b;
}

void U_ACCESSORY_vInsertRegister(U8* pu8Buffer, int nRegisterIndex, U16 u16Value) {
    put16(pu8Buffer + kWriteHead + 2 * nRegisterIndex, u16Value);
}

void U_ACCESSORY_vInsertRegister32(U8* pu8Buffer, int nRegisterIndex, U32 u32Value) {
    U_ACCESSORY_vInsertRegister(pu8Buffer, nRegisterIndex, static_cast<U16>(u32Value >> 16));
    U_ACCESSORY_vInsertRegister(pu8Buffer, nRegisterIndex + 1, static_cast<U16>(u32Value));
}

void U_ACCESSORY_vInsertRegisterFloat(U8* pu8Buffer, int nRegisterIndex, volatile float* pfValue) {
    const float f = *pfValue;
    U32 bits;
    memcpy(&bits, &f, sizeof bits);
    U_ACCESSORY_vInsertRegister32(pu8Buffer, nRegisterIndex, bits);
}

void U_ACCESSORY_vStuffBuffer(U8* pu8Dest, const U8* pu8Source, int nStart, int nCount,
                              DESTINATION_ENDIAN_MODE eEndian) {
    U8* d = pu8Dest + kWriteHead + 2 * nStart;
    for (int i = 0; i < nCount; ++i) {
        const U8 a = pu8Source[2 * i], b = pu8Source[2 * i + 1];
        const bool big = eEndian == DESTINATION_BIG_ENDIAN;
        d[2 * i] = big ? a : b;
        d[2 * i + 1] = big ? b : a;
    }
}

void U_ACCESSORY_vSendTransmitMessage(U8* pu8Buffer, U32 u32Response1, U32 u32Response2,
                                      MBOX mboxDestination, MBOX mboxReply) {
    MSG_SEND_2_ACCESSORY* m = new_mail();
    m->pu8Transmit = m->pu8Receive = pu8Buffer;
    m->u32TxCount = m->u32RxCount = pu8Buffer[6] + kWriteHead;
    m->replyMailbox = mboxReply;
    m->private1 = u32Response1;
    m->private2 = u32Response2;
    post(m, mboxDestination);
}

void U_ACCESSORY_vSend2Accessory(MSG_SEND_2_ACCESSORY* pMsg, MBOX mboxDestination, MBOX mboxReply) {
    pMsg->replyMailbox = mboxReply;
    pMsg->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
    pMsg->error = ERROR_NO_ERROR;
    post(pMsg, mboxDestination);
}

U16 U_ACCESSORY_vExtractRegister(U8* pu8Buffer, int nRegisterIndex) {
    return get16(pu8Buffer + kReadHead + 2 * nRegisterIndex);
}

U32 U_ACCESSORY_vExtractRegister32(U8* pu8Buffer, int nRegisterIndex) {
    return static_cast<U32>(U_ACCESSORY_vExtractRegister(pu8Buffer, nRegisterIndex)) << 16 |
           U_ACCESSORY_vExtractRegister(pu8Buffer, nRegisterIndex + 1);
}

float U_ACCESSORY_vExtractRegisterFloat(U8* pu8Buffer, int nRegisterIndex) {
    const U32 bits = U_ACCESSORY_vExtractRegister32(pu8Buffer, nRegisterIndex);
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

BOOLEAN U_ACCESSORY_bTransmitGood(MSG_SEND_2_ACCESSORY* pMsg) {
    return pMsg->error == ERROR_NO_ERROR && pMsg->pu8Receive && !(pMsg->pu8Receive[1] & 0x80)
               ? TRUE
               : FALSE;
}

U32 U_ACCESSORY_u32CalculateLRC(U8* pu8Data, U32 u32Length) {
    U32 sum = 0;
    for (U32 i = 0; i < u32Length; ++i)
        sum += pu8Data[i];
    return 0u - sum;
}

MBOX U_ACCESSORY_mboxFetchAccessoryTaskMailbox(void) {
    for (;;) {
        const MBOX m = db_task_mailbox(FCID("TACC"));
        if (m != 0) return m;
        L_CLOCK_Sleep(8);
    }
}
