// What a watcher outside the tasks can tell of a mailbox: how far its
// receiver has come with the mails it was sent.
#pragma once

#include "core/runtime/types.h"

// How many mails were ever sent to the mailbox (0 for a number outside
// 1..71). Never blocks for long.
U64 mbox_sent_count(MBOX sMbox);
// How many of them its receiver has surely dealt with: the sent count at the
// last time the receiver came back to the box and found it empty (a task
// comes back to its box only between mails). Once it reaches a sent count
// read earlier, every mail sent before that read has been handled.
U64 mbox_handled_count(MBOX sMbox);
// Whether a receiver has ever come to the mailbox (taken a mail, found it
// empty or waited on it): false while its task is still in its set-up, and
// for a box no task reads.
bool mbox_served(MBOX sMbox);
