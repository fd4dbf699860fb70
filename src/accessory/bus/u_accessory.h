// The accessory register helpers: requests built in the calling task and
// posted to the accessory link, values read out of the replies, and the
// firmware download that runs in a driver's task.
//
// Registers are 16-bit and big-endian on the bus; 32-bit values and floats
// take two registers, the more significant half first. Every request helper
// allocates the mail and one buffer (request and reply); whoever receives
// the reply frees the buffer, then the mail.
#pragma once

#include "accessory/bus/t_acc_comm.h"

typedef enum : U32 {
    DESTINATION_BIG_ENDIAN = 1,
    DESTINATION_LITTLE_ENDIAN = 2,
} DESTINATION_ENDIAN_MODE;

// Registers every bus unit offers.
constexpr U16 ACC_REG_UNIT_TYPE = 0;
constexpr U16 ACC_REG_HARDWARE_VERSION = 1;
constexpr U16 ACC_REG_SOFTWARE_VERSION = 2;
constexpr U16 ACC_REG_ATTENTION = 4;
constexpr U16 ACC_REG_MODE = 5;
constexpr U16 ACC_REG_NAME = 8; // 12 characters in registers 8 to 13
constexpr U16 ACC_REG_DOWNLOAD = 16;
constexpr U16 ACC_MODE_PROGRAM = 2;

// A read request (function 3) of nReadRegisterCount registers, posted to
// mboxDestination with mail priority 3.
void U_ACCESSORY_vSendReceiveMessage(U32 u32Response1, U32 u32Response2, MBOX mboxDestination,
                                     MBOX mboxReply, U16 u16StartRegister, int nReadRegisterCount,
                                     U8 u8Destination);
// A write frame (function 16) of nWriteRegisterCount registers for unit
// mboxDestination (a unit id, despite its name); the start register (bytes
// 2 and 3) is the caller's to write. NULL for a count outside 0..123.
U8* U_ACCESSORY_pu8GetTxMessageBuffer(int nWriteRegisterCount, MBOX mboxDestination);
void U_ACCESSORY_vInsertRegister(U8* pu8Buffer, int nRegisterIndex, U16 u16Value);
void U_ACCESSORY_vInsertRegister32(U8* pu8Buffer, int nRegisterIndex, U32 u32Value);
void U_ACCESSORY_vInsertRegisterFloat(U8* pu8Buffer, int nRegisterIndex, volatile float* pfValue);
// nCount 16-bit words of memory into data registers nStart onwards; for a
// little-endian destination the two bytes of each word are exchanged.
void U_ACCESSORY_vStuffBuffer(U8* pu8Dest, const U8* pu8Source, int nStart, int nCount,
                              DESTINATION_ENDIAN_MODE eEndian);
// Posts a filled write frame (priority 3).
void U_ACCESSORY_vSendTransmitMessage(U8* pu8Buffer, U32 u32Response1, U32 u32Response2,
                                      MBOX mboxDestination, MBOX mboxReply);
// Posts a mail the caller filled itself.
void U_ACCESSORY_vSend2Accessory(MSG_SEND_2_ACCESSORY* pMsg, MBOX mboxDestination, MBOX mboxReply);
// Data register n of a read reply; the 32-bit and float forms read n and
// n + 1, the high half first.
U16 U_ACCESSORY_vExtractRegister(U8* pu8Buffer, int nRegisterIndex);
U32 U_ACCESSORY_vExtractRegister32(U8* pu8Buffer, int nRegisterIndex);
float U_ACCESSORY_vExtractRegisterFloat(U8* pu8Buffer, int nRegisterIndex);
// TRUE when the exchange succeeded and the reply is no exception.
BOOLEAN U_ACCESSORY_bTransmitGood(MSG_SEND_2_ACCESSORY* pMsg);
// 0 minus the sum of the bytes, in 32 bits: the check word of images.
U32 U_ACCESSORY_u32CalculateLRC(U8* pu8Data, U32 u32Length);
// The link's mailbox; sleeps 8 ms at a time until TACC is published.
MBOX U_ACCESSORY_mboxFetchAccessoryTaskMailbox(void);

// Firmware download.
typedef enum : U32 {
    SENDING_SWITCH_TO_PROGRAM_MODE = 1,
    SENDING_RECORD_0 = 2,
    SENDING_DATA = 3,
    SENDING_LAST_RECORD = 4,
} I_STATUS;

typedef enum : U32 {
    DOWNLOAD_RUNNING = 1,
    DOWNLOAD_FAIL = 2,
    DOWNLOAD_SUCCESS = 3,
} E_STATUS;

// Starts a download of u32CodeSize bytes (at least 60, even) to unit
// u8AccessoryAddress: sends the switch to program mode; every reply comes
// to mboxHost with private1 = u32ResponseCode1. The control block, or NULL
// (nothing sent) for an image the download cannot send.
void* U_ACCESSORY_pvStartCodeDownload(U8 u8AccessoryAddress, U8* pu8Program, U32 u32CodeSize,
                                      MBOX mboxHost, U32 u32FirstWord, U32 u32ResponseCode1,
                                      DESTINATION_ENDIAN_MODE eEndian);
// One reply of the download: frees it, sends the next frame (sleeping 250 ms
// before a resend, 2 s after program mode) and says how the download
// stands. On DOWNLOAD_SUCCESS and DOWNLOAD_FAIL the control block is freed.
E_STATUS U_ACCESSORY_eProcessProgramming(void* psControlIn, MSG_SEND_2_ACCESSORY* pMsg);
