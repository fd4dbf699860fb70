// What a mail hands over to its receiver besides itself, by command (the
// commands are in core/runtime/message.h). A task that handles a mail takes the
// payload as its handler says; a receiver that does not handle it (a task
// that ignores the command, a test harness) disposes of it with mail_dispose, so that
// no payload is lost on the way. The rule holds whether or not the sender
// waits: what a waiting sender keeps (a buffer it reads back, a bitmap it
// draws into) is no payload.
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"

typedef enum : U8 {
    MAIL_PAYLOAD_NONE = 0,         // nothing besides the mail
    MAIL_PAYLOAD_BLOCK = 1,        // an allocator block, or null
    MAIL_PAYLOAD_GMSG_INFO = 2,    // a composed GMSG message (GMSG_bFree)
    MAIL_PAYLOAD_GMSG_RECEIVE = 3, // a received GMSG message and its mailbox reference
    MAIL_PAYLOAD_GMSG_NOTICE = 4,  // reading references of a GMSG mailbox and connection
    MAIL_PAYLOAD_PING = 5,         // a ping descriptor, which goes back on Q_PING
} MAIL_PAYLOAD_KIND;

typedef struct {
    MAIL_PAYLOAD_KIND eKind;
    U16 u16Offset; // of the payload's field in the mail
} MAIL_PAYLOAD;

// The payload of a command's mails; MAIL_PAYLOAD_NONE for a command out of
// range.
MAIL_PAYLOAD mail_payload_of(CMD_ID cmd);
// Gives up what the mail hands over, by its command, and then the mail as
// H_MEMORY_vDumpMail does: acknowledged when its sender waits, freed
// otherwise. NULL is ignored. Any thread.
void mail_dispose(MSGHEADER* pMail);
