// Segmented UDP: messages cut into numbered 1040-byte datagrams (16-byte
// header, 1024 bytes of payload) by the send task SUDPOUT and put together
// again by the receive task SUDPIN on up to 10 registered ports, with their
// multicast groups.
#pragma once

#include "core/runtime/message.h"

#include <netinet/in.h>

constexpr U32 SUDP_DATAGRAM_SIZE = 1040;
constexpr U32 SUDP_HEADER_SIZE = 16;
constexpr U32 SUDP_PAYLOAD_SIZE = 1024;
constexpr int SUDP_SLOT_COUNT = 10;

typedef struct {
    GENERIC_MESSAGE header;
    U8* ucpMessage; // handed over: the send task frees it
    U32 u32MessageLength;
    U32 u32Address; // IPv4, network order
    U32 u32Port;
    U32 u32Raw;
    U32 u32MultiPacket; // non-zero: segmented
} MSG_SUDP_OUT_SEND;

typedef struct {
    GENERIC_MESSAGE header;
    U32 doRegister; // non-zero register, 0 unregister
    U32 port;
    MBOX mailBox;
    U32 isRaw;
    U32 isMultiPacket;
    char mcastAddress[16]; // dotted group, "0.0.0.0" for none
} MSG_SUDP_IN_REGISTER;

typedef struct {
    GENERIC_MESSAGE header;
    U8* cpMessageBody; // the receiver frees it
    U32 u32MessageLength;
    U32 u32Port;
    char mcastAddress[16];
} MSG_SUDP_IN_RECEIVE;

typedef enum : U32 {
    SUDP_RECEIVE_WAIT_START = 0,
    SUDP_RECEIVE_READ_MESSAGE = 1,
    SUDP_RECEIVE_HAVE_MESSAGE = 2,
    SUDP_RECEIVE_NEW_MESSAGE = 3,
} SUDP_RECEIVE_STATE_TYPE;

// Sends one message as segmented datagrams; 0.
S32 T_SUDP_OUT_s32SudpSend(const U8* message, U32 len, U32 messageSequenceNumber, int udpSocket,
                           const struct sockaddr_in* destAddr);
// Joins a slot's socket to its group (after leaving it); the join's result (0 or -1).
S32 T_SUDP_IN_s32AddMulticastMembership(long thisSlot, const char* addressMcast);
