// The registry of GMSG mailboxes and their connections, shared by the client
// interface and the two GMSG tasks. Every function takes RES_GMSG_MBOX_LIST
// (nested); connection functions also the mailbox's list mutex.
//
// Reference rules: look a node up and take a reference under the lock, use
// it outside, return the reference under the lock. A delete request on a
// referenced node only marks it (marked nodes are invisible to lookups);
// whoever returns the last reference deletes it.
#pragma once

#include "core/runtime/gmsg.h"

#include <poll.h>
#include <vector>

// The flow control of the layer: a mailbox whose owner holds this many
// delivered messages not yet handled is not read until it has handled one,
// so a slow owner holds back only its own traffic, and a bounded amount of
// it. An owner that keeps up (one message in hand, as in a request and its
// reply) leaves its sockets watched, and the socket task is not woken again
// for every message it handles.
constexpr int kGmsgHeldLimit = 8;

typedef struct tag_GMSG_REG_MAILBOX_NODE {
    GMSG_MAILBOX Mailbox;
    // Messages delivered to the owner and not yet handled by it (its share
    // of the mailbox's reading references).
    int nHeld;
    // The socket task's last poll set left the mailbox out while its owner
    // held kGmsgHeldLimit messages: the socket task is woken when the owner
    // has handled one of them.
    bool bLeftOut;
    // Sends of this mailbox handed to the GMSG task and not yet made: while
    // there are any, a synchronous send queues behind them too, so a
    // mailbox's messages leave in the order they were given.
    int nQueuedSends;
    struct tag_GMSG_REG_MAILBOX_NODE* pNext;
} GMSG_REG_MAILBOX_NODE;

GMSG_REG_MAILBOX_NODE* U_GMSG_pAddNewMailboxNode(const GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port,
                                                 MBOX Mailbox, RESOURCE ResLock, SEMA Sema,
                                                 BOOLEAN bUdp);
GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeById(MBOX Mailbox);
GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeById(MBOX Mailbox, BOOLEAN bReading);
GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeByFd(int nSocket, BOOLEAN* pbListenSocket,
                                                      BOOLEAN bReading);
GMSG_REG_MAILBOX_NODE*
U_GMSG_pAcquireMailboxNodeWithExpiredRequest(GMSG_REQUEST_NODE** ppRequestNode);
BOOLEAN U_GMSG_bAcquireMailboxNode(GMSG_REG_MAILBOX_NODE* pNode, BOOLEAN bReading);
BOOLEAN U_GMSG_bReleaseMailboxNode(GMSG_REG_MAILBOX_NODE* pNode, BOOLEAN bReading);
BOOLEAN U_GMSG_bDeleteMailboxNode(GMSG_REG_MAILBOX_NODE* pNode);
BOOLEAN U_GMSG_bDeleteMailboxNodeById(MBOX Mailbox);
// Appends what the socket task watches: every mailbox socket (unless its
// owner holds kGmsgHeldLimit delivered messages, or accepts are backing
// off) and its connections that nobody reads. FALSE when there is nothing to
// watch now or soon. The socket task is woken (SEMA_GMSG_SELECT and the
// descriptor below) only when that set grows: a mailbox it left out has one
// of its messages handled, or a connection is opened to send.
BOOLEAN U_GMSG_bGetMailboxPollSet(std::vector<struct pollfd>& fds, U32 u32NowMs);
// A failed accept for want of descriptors or memory: the listening socket
// rests for a pause that doubles with each failure in a row (returned, ms);
// a successful accept ends the back-off.
U32 U_GMSG_u32AcceptFailed(GMSG_MAILBOX* pMailbox, U32 u32NowMs);
void U_GMSG_vAcceptSucceeded(GMSG_MAILBOX* pMailbox);
// Ends every connection whose message has stayed incomplete past its
// deadline (run by the GMSG task's tick).
void U_GMSG_vDropStalledConnections(U32 u32NowMs);

GMSG_SOCKET_NODE* U_GMSG_pAddNewSocketNode(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress,
                                           BOOLEAN bReading, BOOLEAN bAcquire);
GMSG_SOCKET_NODE* U_GMSG_pAddNewSocketNodeUdp(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress,
                                              BOOLEAN bReading, BOOLEAN bAcquire);
BOOLEAN U_GMSG_bUpdateSocketNodeAddress(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pNode,
                                        const GMSG_ADDRESS* pAddress);
GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeByFd(GMSG_MAILBOX* pMailbox, int nSocket,
                                                BOOLEAN bReading);
GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeByAddress(GMSG_MAILBOX* pMailbox,
                                                     const GMSG_ADDRESS* pAddress,
                                                     BOOLEAN bReading);
BOOLEAN U_GMSG_bReleaseSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pNode,
                                  BOOLEAN bWasReading);
BOOLEAN U_GMSG_bDeleteSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pNode);

// Sends a composed message from a registered mailbox in the calling thread,
// as the GMSG task does with CMD_ID_GMSG_SEND: the mailbox's own address as
// the sender, a request recorded, a connection to the destination opened
// when there is none (and ended when the send fails). One send at a time in
// the unit; it may wait as long as the message's send time-out. Frees the
// message (not the payload value); TRUE when it went out.
BOOLEAN U_GMSG_bSendNow(MBOX Mailbox, GMSG_INFO* pMsgInfo);
// The GMSG task made a send that U_GMSG_bSend had queued for the mailbox.
void U_GMSG_vQueuedSendDone(MBOX Mailbox);

// Delivers a received message to the mailbox's owner (CMD_ID_GMSG_RECEIVE,
// one more reading reference). FALSE when the owner now holds
// kGmsgHeldLimit messages: the caller reads no more for it.
bool U_GMSG_bDeliver(GMSG_REG_MAILBOX_NODE* pNode, MSG_GMSG_RECEIVE* pMail);

// How many more delivered messages the mailbox's owner may hold now (0 at
// its limit).
int U_GMSG_nDeliverRoom(GMSG_REG_MAILBOX_NODE* pNode);

// A descriptor that becomes readable when a link or an IPv4 address of the
// unit changes (-1 when there is none: then every send asks the interface);
// the socket task watches it and calls U_GMSG_vAddressWatchReadable, after
// which the next send asks the interface again whether the unit has an
// address, where it otherwise keeps the last answer. The socket task says
// when it starts and stops watching (U_GMSG_vAddressWatched): while it does
// not, every send asks.
int U_GMSG_nAddressWatchFd(void);
void U_GMSG_vAddressWatchReadable(void);
void U_GMSG_vAddressWatched(BOOLEAN bWatched);

// A descriptor that becomes readable whenever the registry signals
// SEMA_GMSG_SELECT (the socket task watches it beside the sockets and
// drains it).
int U_GMSG_nSelectWakeFd(void);
