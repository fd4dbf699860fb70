// Mailboxes: prioritised mail queues between tasks.
//
// A mailbox holds its mails in priority order (smaller number first, equal
// priorities in arrival order) and signals its arrival semaphore when mail
// arrives in the empty mailbox, so a receiver must drain it completely each
// time the semaphore fires. Numbers outside 1..71: -lsMBOX_INVALID for
// sending and binding, no mail for receiving.
#pragma once

#include "core/runtime/l_errors.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/message.h"

// Stamps the header and queues the mail. Never blocks.
ERC L_MBOX_Send(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore);
// Clears sSemaphore, sends with it and waits until the receiver acknowledges
// (no limit / ticks / seconds; -lsTIMEOUT when the limit passed: the mail
// then still belongs to the receiver). Only the answer to this mail ends the
// wait, not a late answer to another that used the same semaphore.
ERC L_MBOX_SendWait(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore);
ERC L_MBOX_SendWaitTicks(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore,
                         S32 sTicks);
ERC L_MBOX_SendWaitSeconds(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore,
                           S32 sSeconds);
// Clears the mail's reply mark and signals its reply semaphore.
ERC L_MBOX_AckMessage(MSGHEADER* mhptr);
// Binds the arrival semaphore (0 unbinds); -lsSEMA_INVALID outside 0..280.
ERC L_MBOX_DefineSema(MBOX mbox, SEMA sema);
// The most urgent mail, or NULL at once.
MSGHEADER* L_MBOX_Receive(MBOX sMbox);
// The most urgent mail, waiting without limit / with a limit (NULL then).
MSGHEADER* L_MBOX_ReceiveWait(MBOX sMbox);
MSGHEADER* L_MBOX_ReceiveWaitTicks(MBOX sMbox, S32 sTicks);
MSGHEADER* L_MBOX_ReceiveWaitSeconds(MBOX sMbox, S32 sSeconds);
void L_MBOX_Debug(void);
