// The accessory link ACCCOMM: the one task that talks on the accessory bus,
// a Modbus ASCII master on serial port 1. Senders post a
// MSG_SEND_2_ACCESSORY to the mailbox under TACC; the link sends the
// request, collects the reply and mails the same message back to its
// replyMailbox (mail priority 3) with the outcome in `error`.
#pragma once

#include "accessory/frame/acc_frame.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/message.h"

#include <cstddef>

typedef struct {
    GENERIC_MESSAGE header; // Cmd = CMD_ID_SEND_2_ACCESSORY
    U8* pu8Transmit;        // unit id, function code, fields
    U32 u32TxCount;
    U8* pu8Receive; // the decoded reply; may be pu8Transmit
    U32 u32RxCount; // capacity of pu8Receive
    ACC_COMM_ERROR error;
    MBOX replyMailbox;
    U32 private1; // the sender's own words; the link never reads them
    U32 private2;
} MSG_SEND_2_ACCESSORY;

// The task's entry.
void T_ACC_COMM_vMain(void);

// The line as one exchange needs it: the task's port writes to its own
// descriptor and reads the serial task's receive queue; the acclink tool
// reads and writes a device.
class AccLinkPort {
  public:
    virtual ~AccLinkPort() = default;
    virtual void send(const U8* bytes, size_t count) = 0;
    // Waits up to `ms` for characters; how many were put into `out` (0
    // when the line stayed silent).
    virtual size_t receive(U8* out, size_t capacity, U32 ms) = 0;
    // Drops what the line sent that no one has read yet. The units speak
    // only when asked, so before a request that can only be a reply that
    // came after its exchange gave up, and taken as the next request's
    // reply it would answer the wrong request.
    virtual void discard() {}
    // True while characters the line sent are on their way to receive():
    // the port has them, but has not handed them up yet (on the unit, the
    // serial task has not moved them to its queue). They are no silence
    // of the line, and what discard() is to drop.
    virtual bool arriving() { return false; }
};

// How long the link waits for a reply: the silence that ends the wait, and
// the most an exchange may take whatever the line sends. The task uses the
// defaults; a tool on a loaded test machine may wait longer.
struct AccLinkTiming {
    U32 silenceMs = 40;
    // A 250-byte reply takes about 45 ms at 115200 baud.
    U32 limitMs = 1000;
};

// One exchange on `port`: sends the request and sets m->error (the reply
// decoded into m->pu8Receive on ERROR_NO_ERROR). The mail is not returned.
void T_ACC_COMM_vTxRx(MSG_SEND_2_ACCESSORY* m, AccLinkPort& port, AccLinkTiming timing = {});

// Serves mailbox M_ACC_COMM for ever on `port`, as the task does once its
// port is open: each exchange's mail goes back to its replyMailbox.
[[noreturn]] void acc_link_serve(AccLinkPort& port, AccLinkTiming timing = {});
