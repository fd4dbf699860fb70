// GMSG: the messages units exchange over TCP (72-byte header and a payload
// serialized by a type descriptor), the mails of the GMSG tasks, and the
// client interface every networked task uses.
//
// A task registers its mailbox with a handler table and a port, sends
// messages, requests and replies, and receives each message as a
// CMD_ID_GMSG_RECEIVE mail that it hands to U_GMSG_bHandleReceive, which
// runs the matching handler in the task's own thread. A request is answered
// by its peer's reply, by status 2 at once when the peer does not handle
// it, or by status 3 after 3 s without answer. Lost connections arrive as
// CMD_ID_GMSG_DISCONNECT mails.
#pragma once

#include "core/runtime/gmsg_info.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/message.h"

// The log source of the lines about what peers send (malformed or unwanted
// messages, lost connections): a peer can repeat them at will.
extern LOG_LIMIT g_gmsg_peer_log;

// ---------------------------------------------------------------------------
// Mails of the GMSG tasks
// ---------------------------------------------------------------------------

typedef struct {
    GENERIC_MESSAGE header;
    MBOX Mailbox;
    RESOURCE ResLock;
    SEMA Sema;
    const GMSG_MAP_INFO* pMsgMapInfo;
    U16 u16Port;
    BOOLEAN bSuccess;
    BOOLEAN bUdp;
} MSG_GMSG_REGISTER;

typedef struct {
    GENERIC_MESSAGE header;
    MBOX Mailbox;
    BOOLEAN bSuccess;
} MSG_GMSG_UNREGISTER;

typedef struct {
    GENERIC_MESSAGE header;
    MBOX Mailbox;
    int nSocket;
    void* __pRegNode;    // the mailbox, with a reading reference held for the GMSG task
    void* __pSocketNode; // the connection likewise (NULL for a UDP mailbox)
} MSG_GMSG_NEW_MESSAGE;

typedef struct {
    GENERIC_MESSAGE header;
    MBOX Mailbox;
    U8* cpMessageBody; // an assembled header-and-payload block, handed over
    U32 u32MessageLength;
    BOOLEAN bIsRaw;
} MSG_GMSG_NEW_MESSAGE_EXT;

typedef struct {
    GENERIC_MESSAGE header;
    MBOX Mailbox;
    GMSG_INFO MsgInfo;
    void* __pRegNode; // the registry node whose reading reference the mail holds
} MSG_GMSG_RECEIVE;

typedef struct {
    GENERIC_MESSAGE header;
    MBOX Mailbox;
    GMSG_INFO MsgInfo;
    BOOLEAN bSuccess;
} MSG_GMSG_SEND;

// CMD_ID_GMSG_DISCONNECT, and CMD_ID_SERVER_MONITOR_TIMEOUT with the same layout.
typedef struct {
    GENERIC_MESSAGE header;
    MBOX Mailbox;
    GMSG_ADDRESS Address;
} MSG_GMSG_DISCONNECT;

// ---------------------------------------------------------------------------
// Addresses
// ---------------------------------------------------------------------------

void GMSG_vMakeSocketAddress(GMSG_ADDRESS* pAddress, U32 u32Address, U32 u32Port);
// Both socket addresses with equal IPv4 address and port.
BOOLEAN GMSG_bAddressEqual(const GMSG_ADDRESS* pA, const GMSG_ADDRESS* pB);

// ---------------------------------------------------------------------------
// Wire form of the header: every field little-endian, in the order of
// GMSG_HEADER; a socket address's IPv4 address in network order (its four
// octets in dotted order) and its port as a plain number; a queue address as
// its 16 characters.
// ---------------------------------------------------------------------------

// Writes GMSG_HEADER_SIZE bytes.
void gmsg_header_to_wire(const GMSG_HEADER* pHeader, U8* pu8Wire);
// FALSE when fewer than GMSG_HEADER_SIZE bytes are given.
BOOLEAN gmsg_header_from_wire(const U8* pu8Wire, U32 u32Length, GMSG_HEADER* pHeader);

// ---------------------------------------------------------------------------
// Messages (one mailbox at a time; callers arrange threads and locks)
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bCompose(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pSrcAddress,
                      const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                      const G_DATA_TYPE* pDataType, void* pData, U64 u64Token, U64 __u64ReplyToken,
                      U32 u32Flags, BOOLEAN bUdp, U32 u32UdpLength);
BOOLEAN GMSG_bCreate(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pSrcAddress, GMSG_ID_TYPE eMsgId,
                     const G_DATA_TYPE* pDataType, void* pData, U32 u32Flags);
BOOLEAN GMSG_bSerialize(GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bAddress(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pDstAddress, U64 u64Token);
// Frees what the message owns (received payload values, the header block).
BOOLEAN GMSG_bFree(GMSG_INFO* pMsgInfo);
// Deserializes the payload into a new pStructMsg; FALSE for a missing,
// short or malformed payload.
BOOLEAN GMSG_bParse(GMSG_INFO* pMsgInfo, const G_DATA_TYPE* pDataType);

BOOLEAN GMSG_bInitSocketMailbox(GMSG_MAILBOX* pMyMailbox, const GMSG_MAP_INFO* pMsgMapInfo,
                                U16 u16Port, int nBacklog, MBOX Mailbox, RESOURCE Resource,
                                SEMA Sema, BOOLEAN bUdp);
BOOLEAN GMSG_bCloseMailbox(GMSG_MAILBOX* pMyMailbox);
BOOLEAN GMSG_bNewSocket(GSOCKET* pSocket, const GMSG_ADDRESS* pDstAddress);
BOOLEAN GMSG_bAcceptMessage(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket);
BOOLEAN GMSG_bMsgAvailable(GSOCKET* pSocket, GMSG_HEADER* pHeader);
BOOLEAN GMSG_bMsgAvailableUdp(GSOCKET* pSocket);
BOOLEAN GMSG_bMsgAvailableAll(GSOCKET* pSocket, GMSG_HEADER* pHeader, BOOLEAN bUdp);

// Reads one message; a header split across reads is awaited (5 s), a
// payload size beyond GMSG_MAX_PAYLOAD fails the receive.
BOOLEAN GMSG_bReceiveSocket(GSOCKET* pReceiveSocket, GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bReceiveMessage(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket, GMSG_INFO* pMsgInfo);
// A received reply is matched to its request (payload copy handed over,
// request removed). Always TRUE.
BOOLEAN GMSG_bMatchReply(GMSG_MAILBOX* pMailbox, GMSG_INFO* pMsgInfo);

// Receiving without waiting, as the GMSG socket task does: each step takes
// what has arrived on the connection into its partial state, through the
// reader's pass (a small message and those right behind it come in one
// read; the socket is read only while the pass says it may hold more and
// more messages may be completed). PENDING: more is to come (the deadline
// runs from the message's first byte), and the pass holds nothing; COMPLETE:
// the message is in pMsgInfo, the pass may hold bytes of the next ones;
// CLOSED: the peer closed or reset the connection between two messages
// (nothing lost, not logged); FAILED: closed within a message, malformed or
// oversized (logged), the state is emptied.
typedef enum {
    GMSG_RECEIVE_CLOSED = -2,
    GMSG_RECEIVE_FAILED = -1,
    GMSG_RECEIVE_PENDING = 0,
    GMSG_RECEIVE_COMPLETE = 1
} GMSG_RECEIVE_STEP;
GMSG_RECEIVE_STEP GMSG_eReceiveSocketStep(GSOCKET* pSocket, GMSG_PARTIAL_RECEIVE* pPartial,
                                          GMSG_INFO* pMsgInfo, U32 u32NowMs, GMSG_READ_PASS* pPass);
// A pass that may read the socket and complete at most u32MayComplete messages.
void GMSG_vBeginReadPass(GMSG_READ_PASS* pPass, U32 u32MayComplete);
// Frees what a partial state holds and empties it.
void GMSG_vResetPartial(GMSG_PARTIAL_RECEIVE* pPartial);
BOOLEAN GMSG_bPartialHeld(const GMSG_PARTIAL_RECEIVE* pPartial);
// Bytes are held and the deadline has passed.
BOOLEAN GMSG_bPartialExpired(const GMSG_PARTIAL_RECEIVE* pPartial, U32 u32NowMs);
BOOLEAN GMSG_bReceiveUDPSocket(GSOCKET* pListenSocket, GMSG_INFO* pMsgInfo);
// Takes the block over (freed on failure); it must hold the whole payload
// its header states.
BOOLEAN GMSG_bReceiveSocketAdapter(U8* messageBody, U32 messageLen, GMSG_INFO* pMsgInfo);

BOOLEAN GMSG_bSendSocket(GMSG_INFO* pMsgInfo, GSOCKET* pSendSocket, BOOLEAN bFreeMsgInfo);
BOOLEAN GMSG_bSendSocketUDP(GSOCKET socket, const void* pBuffer, int nLen,
                            const GMSG_ADDRESS* dstAddr);

BOOLEAN GMSG_bHandleRequests(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bAddRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bDeleteRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_REQUEST_NODE* pNode);
BOOLEAN GMSG_bDeleteRequestByToken(GMSG_REQUEST_INFO* pMsgRequestInfo, U64 u64ReplyToken);
GMSG_REQUEST_NODE* GMSG_pFindRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, U64 u64ReplyToken);
BOOLEAN GMSG_bMessageTimeout(GMSG_MAILBOX* pMailbox);
GMSG_REQUEST_NODE* GMSG_pFindExpiredRequest(GMSG_REQUEST_INFO* pMsgRequestInfo);

// Dispatches through the mailbox's handler table; always TRUE.
BOOLEAN GMSG_bHandleMsg(GMSG_MAILBOX* pMsgMailbox, GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bDefaultMsgHandler(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);

// ---------------------------------------------------------------------------
// Client interface (any task)
// ---------------------------------------------------------------------------

// Registration waits for the GMSG task's answer on Sema. The handler table
// must live as long as the registration.
BOOLEAN U_GMSG_bRegisterMailbox(MBOX Mailbox, RESOURCE ResLock, SEMA Sema,
                                const GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port);
BOOLEAN U_GMSG_bRegisterMailboxAll(MBOX Mailbox, RESOURCE ResLock, SEMA Sema,
                                   const GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port, BOOLEAN bUdp);
BOOLEAN U_GMSG_bUnregisterMailbox(MBOX Mailbox);

// A send whose caller waits for the outcome is made in the caller's own
// thread (after the mailbox's sends still queued for the GMSG task, so a
// mailbox's messages leave in the order given); one that does not wait
// (bAsync) is made by the GMSG task.
BOOLEAN U_GMSG_bSend(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                     const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken,
                     U64 __u64ReplyToken, U32 u32Flags, const GMSG_ALT_TRANSPORT* altTransport,
                     BOOLEAN bUdp, U32 u32UdpLength, BOOLEAN bAsync, U32 u32TimeoutInMs);
BOOLEAN U_GMSG_bSendMsgNoReply(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                               const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken);
BOOLEAN U_GMSG_bSendMsgNoWait(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                              const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken,
                              U32 u32TimeoutInMs);
BOOLEAN U_GMSG_bSendMsgNoWaitAsync(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress,
                                   GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType, void* pData,
                                   U64 u64UserToken, U32 u32TimeoutInMs);
BOOLEAN U_GMSG_bRequest(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                        const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken);
BOOLEAN U_GMSG_bReply(MBOX Mailbox, GMSG_INFO* pMsgInfo, GMSG_ID_TYPE eMsgId,
                      const G_DATA_TYPE* pDataType, void* pData);
BOOLEAN U_GMSG_bReplyWithStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 u32MsgStatus);
BOOLEAN U_GMSG_bSendUdpMsgNoReply(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress,
                                  GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType, void* pData,
                                  U64 u64UserToken, U32 u32MsgLength);
// Through the segmented-UDP sender instead of the connection. A raw
// buffer (altTransport->bRaw) becomes the sender's on TRUE; on FALSE it is
// still the caller's to free.
BOOLEAN U_GMSG_bSendMsgNoReplyAlt(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress,
                                  GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType, void* pData,
                                  U64 u64UserToken, const GMSG_ALT_TRANSPORT* altTransport);

// The owner's handling of a CMD_ID_GMSG_RECEIVE mail (it then disposes of
// the mail itself). Always TRUE.
BOOLEAN U_GMSG_bHandleReceive(MSG_GMSG_RECEIVE* pMsgReceive);
BOOLEAN U_GMSG_bSkipReceive(MSG_GMSG_RECEIVE* pMsgReceive);

BOOLEAN U_GMSG_bDisconnect(MBOX Mailbox, const GMSG_ADDRESS* pAddress);
BOOLEAN U_GMSG_bGetMailboxAddress(GMSG_ADDRESS* pAddress, MBOX Mailbox);
BOOLEAN U_GMSG_bSignal(MBOX Mailbox);
// Run by the GMSG task: the 250 ms request tick, and the shutdown.
void U_GMSG_vOnTimer(void);
void U_GMSG_vShutdown(void);

// ---------------------------------------------------------------------------
// Remote sources: the discovery client asks a consuming task (ping, NMEA,
// water temperature, navigation) to register at a server or to leave it;
// the consumer reports back to the discovery client's mailbox.
// ---------------------------------------------------------------------------

// The not-found (1 to 9) and lost (10 to 18) dialogs of the nine sources.
typedef enum : U32 {
    DIA_NONE = 0,
    DIA_SONAR_2D_SOURCE_NOT_FOUND = 1,
    DIA_SONAR_KV_SOURCE_NOT_FOUND = 2,
    DIA_SONAR_FV_SOURCE_NOT_FOUND = 3,
    DIA_SONAR_360_SOURCE_NOT_FOUND = 4,
    DIA_GPS_SOURCE_NOT_FOUND = 5,
    DIA_TEMP1_SOURCE_NOT_FOUND = 6,
    DIA_TEMP2_SOURCE_NOT_FOUND = 7,
    DIA_TEMP3_SOURCE_NOT_FOUND = 8,
    DIA_TEMP4_SOURCE_NOT_FOUND = 9,
    DIA_SONAR_2D_SOURCE_LOST = 10,
    DIA_SONAR_KV_SOURCE_LOST = 11,
    DIA_SONAR_FV_SOURCE_LOST = 12,
    DIA_SONAR_360_SOURCE_LOST = 13,
    DIA_GPS_SOURCE_LOST = 14,
    DIA_TEMP1_SOURCE_LOST = 15,
    DIA_TEMP2_SOURCE_LOST = 16,
    DIA_TEMP3_SOURCE_LOST = 17,
    DIA_TEMP4_SOURCE_LOST = 18,
    DIA_COUNT = 19,
} DIALOG_TYPE_ENUM;

typedef enum : U32 {
    SERVICE_SEL_SONAR_2D = 0,
    SERVICE_SEL_SONAR_KV = 1,
    SERVICE_SEL_SONAR_FV = 2,
    SERVICE_SEL_SONAR_360 = 3,
    SERVICE_SEL_GPS = 4,
    SERVICE_SEL_TEMP1 = 5,
    SERVICE_SEL_TEMP2 = 6,
    SERVICE_SEL_TEMP3 = 7,
    SERVICE_SEL_TEMP4 = 8,
    SERVICE_SEL_RADAR = 9,
} SERVICE_SEL;

typedef enum : U32 {
    CONNECTION_LOST_NOT_FOUND = 1,
    CONNECTION_LOST_REG_FAILED = 2,
    CONNECTION_LOST_TIMEOUT = 3,
    CONNECTION_LOST_DISCONNECT = 4,
} CONNECTION_LOST_REASON;

// CMD_ID_NETWORK_REGISTER_4DATA. ip: first octet in the lowest byte.
typedef struct {
    GENERIC_MESSAGE header;
    BOOLEAN bRegister;
    U32 ip;
    U32 port;
    U32 userData;
    U32 userDataLocal;
} NETWORK_REGISTER_4DATA_MESSAGE;

// CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE: the registration succeeded.
typedef struct {
    GENERIC_MESSAGE header;
    GMSG_ADDRESS sServerAddress;
    SERVICE_SEL eService;
} NETWORK_SERVER_CONNECT_MESSAGE;

// CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE.
typedef struct {
    GENERIC_MESSAGE header;
    SERVICE_SEL eServiceSel;
    GMSG_ADDRESS sServerAddress;
    U32 eConnectionReason;
} NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE;

// CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE. u32SourceEnum: a
// DIALOG_TYPE_ENUM value.
typedef struct {
    GENERIC_MESSAGE header;
    U32 u32SourceEnum;
    GMSG_ADDRESS sServerAddress;
    CONNECTION_LOST_REASON eConnectionLostReason;
} NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
