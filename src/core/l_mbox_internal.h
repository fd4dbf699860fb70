// Kernel-internal mailbox access for the settings database's notifications.
#pragma once

#include "core/lsvc.h"
#include "core/message.h"

enum class MailDelivery { merged, sent, none };

// Under one hold of the mailbox: finds the last queued mail that `same`
// accepts (none when `same` is NULL) and lets `merge` rewrite it in place (merged: that mail still
// waits unread, so its receiver sees the new content; `mhptr` stays the
// caller's). Otherwise queues `mhptr` with no reply semaphore as
// L_MBOX_Send does (sent), or, when `mhptr` is NULL or the mailbox does not
// exist, does nothing (none). Never blocks.
MailDelivery mbox_merge_or_send(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority,
                                bool (*same)(const MSGHEADER*, const void*),
                                bool (*merge)(MSGHEADER*, const void*), const void* context);
