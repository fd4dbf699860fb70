// Accessory firmware download: program mode, block 0 with the check word,
// 64-byte blocks, a last block marked by bit 15 of its sequence number.
// Every frame is tried at most three times.
#include "accessory/bus/u_accessory.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_utils.h"

namespace {

constexpr U32 kBlock0Bytes = 60;
constexpr U32 kBlockBytes = 64;
constexpr U16 kLastBlock = 0x8000;
constexpr U32 kRetries = 2;
constexpr S32 kResendPauseMs = 250;
constexpr S32 kProgramModePauseMs = 2000;

typedef struct {
    MBOX mboxAccComm;
    MBOX mboxHost;
    U8* pu8CodeStart;
    U8* pu8Current;
    U32 u32FirstWord;
    U16 u16Sequence;
    I_STATUS eInternalStatus;
    U32 u32ImageSize;
    U32 u32BytesLeft;
    U8 u8AccessoryAddress;
    U32 u32RetryCount;
    U32 u32LastTransmitSize;
    U32 u32ResponseCode1;
    DESTINATION_ENDIAN_MODE eEndian;
} ACCESSORY_CODE_UPDATE;

U8* frame(ACCESSORY_CODE_UPDATE* c, U16 start, int registers) {
    U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(registers, c->u8AccessoryAddress);
    b[2] = static_cast<U8>(start >> 8);
    b[3] = static_cast<U8>(start);
    return b;
}

void send(ACCESSORY_CODE_UPDATE* c, U8* b) {
    U_ACCESSORY_vSendTransmitMessage(b, c->u32ResponseCode1, 0, c->mboxAccComm, c->mboxHost);
}

void send_switch(ACCESSORY_CODE_UPDATE* c) {
    U8* b = frame(c, ACC_REG_MODE, 1);
    U_ACCESSORY_vInsertRegister(b, 0, ACC_MODE_PROGRAM);
    send(c, b);
}

void send_current_block(ACCESSORY_CODE_UPDATE* c) {
    const bool first = c->eInternalStatus == SENDING_RECORD_0;
    const bool last = c->eInternalStatus == SENDING_LAST_RECORD;
    const int words = static_cast<int>(c->u32LastTransmitSize / 2);
    const int head = first ? 3 : 1;
    U8* b = frame(c, ACC_REG_DOWNLOAD, head + words);
    U_ACCESSORY_vInsertRegister(b, 0, static_cast<U16>(c->u16Sequence | (last ? kLastBlock : 0)));
    if (first) U_ACCESSORY_vInsertRegister32(b, 1, c->u32FirstWord);
    U_ACCESSORY_vStuffBuffer(b, c->pu8Current, head, words, c->eEndian);
    send(c, b);
}

void send_block0(ACCESSORY_CODE_UPDATE* c) {
    c->pu8Current = c->pu8CodeStart;
    c->u32BytesLeft = c->u32ImageSize;
    c->u16Sequence = 0;
    c->u32LastTransmitSize = kBlock0Bytes;
    send_current_block(c);
}

void send_next_block(ACCESSORY_CODE_UPDATE* c) {
    ++c->u16Sequence;
    c->pu8Current += c->u32LastTransmitSize;
    c->u32BytesLeft -= c->u32LastTransmitSize;
    c->u32RetryCount = kRetries;
    if (c->u32BytesLeft <= kBlockBytes) {
        c->u32LastTransmitSize = c->u32BytesLeft;
        c->eInternalStatus = SENDING_LAST_RECORD;
    } else {
        c->u32LastTransmitSize = kBlockBytes;
    }
    send_current_block(c);
}

void resend(ACCESSORY_CODE_UPDATE* c) {
    if (c->eInternalStatus == SENDING_SWITCH_TO_PROGRAM_MODE)
        send_switch(c);
    else
        send_current_block(c);
}

E_STATUS finish(ACCESSORY_CODE_UPDATE* c, E_STATUS s) {
    H_MEMORY_vFree(c);
    return s;
}

} // namespace

void* U_ACCESSORY_pvStartCodeDownload(U8 u8AccessoryAddress, U8* pu8Program, U32 u32CodeSize,
                                      MBOX mboxHost, U32 u32FirstWord, U32 u32ResponseCode1,
                                      DESTINATION_ENDIAN_MODE eEndian) {
    if (!pu8Program || u32CodeSize < kBlock0Bytes || u32CodeSize % 2 != 0) {
        log_me("ACCESSORY: image of %u bytes cannot be sent", static_cast<unsigned>(u32CodeSize));
        return nullptr;
    }
    auto* c =
        static_cast<ACCESSORY_CODE_UPDATE*>(H_MEMORY_pvCalloc(1, sizeof(ACCESSORY_CODE_UPDATE)));
    c->mboxAccComm = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
    c->mboxHost = mboxHost;
    c->pu8CodeStart = c->pu8Current = pu8Program;
    // A little-endian unit reads the check word's low half first.
    c->u32FirstWord = eEndian == DESTINATION_LITTLE_ENDIAN
                          ? (u32FirstWord << 16 | u32FirstWord >> 16)
                          : u32FirstWord;
    c->eInternalStatus = SENDING_SWITCH_TO_PROGRAM_MODE;
    c->u32ImageSize = c->u32BytesLeft = u32CodeSize;
    c->u8AccessoryAddress = u8AccessoryAddress;
    c->u32RetryCount = kRetries;
    c->u32ResponseCode1 = u32ResponseCode1;
    c->eEndian = eEndian;
    send_switch(c);
    return c;
}

E_STATUS U_ACCESSORY_eProcessProgramming(void* psControlIn, MSG_SEND_2_ACCESSORY* pMsg) {
    auto* c = static_cast<ACCESSORY_CODE_UPDATE*>(psControlIn);
    const bool good = U_ACCESSORY_bTransmitGood(pMsg) != FALSE;
    H_MEMORY_vFree(pMsg->pu8Transmit);
    H_MEMORY_vFree(pMsg);
    if (!c) return DOWNLOAD_FAIL;
    switch (c->eInternalStatus) {
    case SENDING_SWITCH_TO_PROGRAM_MODE:
    case SENDING_RECORD_0:
    case SENDING_DATA:
        if (good) {
            if (c->eInternalStatus == SENDING_SWITCH_TO_PROGRAM_MODE) {
                L_CLOCK_Sleep(kProgramModePauseMs);
                c->u32RetryCount = kRetries;
                c->eInternalStatus = SENDING_RECORD_0;
                send_block0(c);
            } else {
                if (c->eInternalStatus == SENDING_RECORD_0) c->eInternalStatus = SENDING_DATA;
                send_next_block(c);
            }
            return DOWNLOAD_RUNNING;
        }
        L_CLOCK_Sleep(kResendPauseMs);
        if (c->u32RetryCount == 0) return finish(c, DOWNLOAD_FAIL);
        --c->u32RetryCount;
        resend(c);
        return DOWNLOAD_RUNNING;
    case SENDING_LAST_RECORD:
        if (good) return finish(c, DOWNLOAD_SUCCESS);
        if (c->u32RetryCount == 0) return finish(c, DOWNLOAD_FAIL);
        --c->u32RetryCount;
        L_CLOCK_Sleep(kResendPauseMs);
        resend(c);
        return DOWNLOAD_RUNNING;
    }
    return finish(c, DOWNLOAD_FAIL);
}
