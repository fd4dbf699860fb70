// GMSG message objects: the 72-byte header, addresses, the status payload,
// the message in hand (GMSG_INFO), handler tables, outstanding requests and
// the GMSG endpoint of a task (GMSG_MAILBOX) with its connections.
#pragma once

#include "core/runtime/datatype.h"
#include "core/runtime/gmsg_id.h"
#include "core/runtime/gsocket.h"

constexpr U32 GMSG_SIGNATURE = 0x47534D47u; // the bytes "GMSG"
constexpr U32 GMSG_HEADER_SIZE = 72;
constexpr U32 GMSG_FLAG_REQUEST = 1;
constexpr U32 GMSG_FLAG_REPLY = 2;
constexpr U64 GMSG_NO_TOKEN = 0xFFFFFFFFFFFFFFFFull;

// Message blocks grow 4096 -> 16384 -> 65536 -> 262144 bytes; a payload is
// at most the largest block minus the header.
constexpr U32 GMSG_BLOCK_INITIAL = 4096;
constexpr U32 GMSG_BLOCK_MAX = 262144;
constexpr U32 GMSG_MAX_PAYLOAD = GMSG_BLOCK_MAX - GMSG_HEADER_SIZE;

// Request time-out: 12 ticks of 250 ms.
constexpr S32 GMSG_REQUEST_TICKS = 12;
constexpr U32 GMSG_STATUS_UNHANDLED = 2;
constexpr U32 GMSG_STATUS_TIMEOUT = 3;

typedef enum : U32 { GMSG_ADDRESS_SOCKET = 0, GMSG_ADDRESS_QUEUE = 1 } GMSG_ADDRESS_TYPE;

typedef char QUEUE_ADDRESS[16];

typedef union {
    GSOCKET_ADDRESS Socket;
    QUEUE_ADDRESS Queue;
} GMSG_ADDRESS_U;

typedef struct {
    U32 MsgAddressType; // GMSG_ADDRESS_TYPE
    GMSG_ADDRESS_U uAddr;
} GMSG_ADDRESS;
static_assert(sizeof(GMSG_ADDRESS) == 20);

typedef struct {
    U32 u32MsgSignature;
    GMSG_ID_TYPE u32MsgId;
    U32 u32MsgFlags;
    U32 u32MsgSize;
    GMSG_ADDRESS SrcAddress;
    GMSG_ADDRESS DstAddress;
    U64 u64Token;
    U64 __u64ReplyToken;
} GMSG_HEADER;
// In memory the payload follows the header at GMSG_HEADER_SIZE within the
// message block; on the wire the header is encoded field by field
// (gmsg_header_to_wire).
static_assert(sizeof(GMSG_HEADER) == GMSG_HEADER_SIZE);

typedef struct {
    U32 u32MsgStatus;
    U32 u32MsgId;
    U64 u64Token;
} GMSG_STATUS;
static_assert(sizeof(GMSG_STATUS) == 16);

typedef struct __tag_GMSG_INFO {
    GMSG_HEADER* pMsgHeader;
    const G_DATA_TYPE* pDataType;
    void* pRawMsg;
    void* pStructMsg;
    const G_DATA_TYPE* pRequestDataType;
    void* pRequestMsg;
    BOOLEAN bReceived;
    BOOLEAN bReply;
    U32 u32UdpLength;
    U32 u32TimeoutInMs;
} GMSG_INFO;

typedef BOOLEAN (*GMSG_HANDLER_FP)(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                   void* pvParam2);

typedef struct __tag_GMSG_MAP_INFO {
    GMSG_ID_TYPE MsgIdType;
    GMSG_HANDLER_FP pfHandler;
    const G_DATA_TYPE* pDataType;
    void* pvParam1;
    void* pvParam2;
} GMSG_MAP_INFO;

typedef struct {
    U32 u32MsgId;
    S32 s32RequestTimeout; // ticks left; 0 expired; -1 expiry reported
    U64 u64Token;
    U64 __u64ReplyToken;
    const G_DATA_TYPE* pDataType;
    void* pData;
} GMSG_REQUEST;

typedef struct tag_GMSG_REQUEST_NODE {
    GMSG_REQUEST MsgRequest;
    struct tag_GMSG_REQUEST_NODE* pNext;
} GMSG_REQUEST_NODE;

typedef struct {
    GMUTEX RequestMutex;
    GMSG_REQUEST_NODE* pHead;
} GMSG_REQUEST_INFO;

typedef struct {
    GMSG_ADDRESS MsgAddress; // the peer's mailbox address
    GSOCKET Socket;
} GMSG_SOCKET;

// A message arriving on a connection in pieces. The GMSG task takes what
// has arrived and comes back when more does, so one slow peer never holds
// up the others; a message not complete by its deadline ends the
// connection.
typedef struct {
    U8 au8Header[GMSG_HEADER_SIZE]; // wire form, until complete
    U32 u32HeaderGot;
    GMSG_HEADER* pBlock; // header and room for the payload, once the header is in
    U32 u32PayloadGot;
    U32 u32Deadline; // free-running ms; meaningful while bytes are held
} GMSG_PARTIAL_RECEIVE;

// One reader's pass over a connection: what it read and has not yet put
// into a message, whether the socket may hold more (as after poll found it
// readable; cleared once a read finds it empty), and how many more messages
// it may complete. A read never takes in more whole messages than that, so
// when they are done what is left is part of one message, and goes into the
// connection's partial state like any piece.
constexpr U32 GMSG_READ_AHEAD = 512;
typedef struct {
    U8 au8Bytes[GMSG_READ_AHEAD];
    U32 u32At;
    U32 u32End;
    BOOLEAN bReadable;
    U32 u32MayComplete;
} GMSG_READ_PASS;

// A message must be complete this long after its first byte arrived.
constexpr U32 GMSG_PARTIAL_DEADLINE_MS = 5000;

typedef struct __tag_GMSG_SOCKET_NODE {
    GMSG_SOCKET MsgSocket;
    GMSG_PARTIAL_RECEIVE Partial;
    int nReading;
    int nWriting;
    BOOLEAN bAddressSet;
    BOOLEAN bReadOnly;
    BOOLEAN bWriteOnly;
    BOOLEAN bMarkForDelete;
    BOOLEAN bOwnSocket; // stands for a UDP mailbox's own socket: never closed with the node
    struct __tag_GMSG_SOCKET_NODE* pNext;
} GMSG_SOCKET_NODE;

typedef struct {
    GMSG_SOCKET_NODE* pHead;
    GMUTEX SocketInfoMutex;
} GMSG_SOCKET_INFO;

typedef union {
    GSOCKET Socket;
} GMSG_OBJECT;

typedef U32 GMSG_MAILBOX_TYPE;

typedef struct {
    MBOX RtxcMailbox;
    SEMA RtxcSema;
    GMSG_MAILBOX_TYPE MsgMailboxType;
    GMSG_ADDRESS MsgAddress;
    GMSG_OBJECT MsgObject;
    const GMSG_MAP_INFO* pMsgMapInfoArray;
    GMSG_REQUEST_INFO MsgRequestInfo;
    GMSG_SOCKET_INFO MsgSocketInfo;
    int nReading;
    int nAccess;
    int nConnections;         // accepted and opened connections in the list
    U32 u32AcceptPausedUntil; // free-running ms; the listening socket is not watched before
    U32 u32AcceptPauseMs;     // the current back-off after failed accepts, 0 when none
    BOOLEAN bMarkForDelete;
    BOOLEAN bUdp;
} GMSG_MAILBOX;

// Connections one TCP mailbox keeps at most; a peer beyond them is accepted
// and closed at once, so it is not left waiting unread.
constexpr int GMSG_MAX_CONNECTIONS = 4096;

// Alternative transport: the segmented-UDP send task.
typedef struct {
    BOOLEAN bRaw;
    U32 u32DataLength;
    U32 u32MultiPacket;
} GMSG_ALT_TRANSPORT;
