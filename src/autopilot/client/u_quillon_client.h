// The command mail's building blocks, shared by the client calls and the
// link task that takes the mails apart.
#pragma once

#include "autopilot/client/u_quillonmsgs.h"
#include "core/runtime/types.h"

#include <cstddef>

// Two lists of items for an export or a deletion on the autopilot; the
// record and both lists (from H_MEMORY_pvMalloc) go with the mail.
typedef struct {
    U16 nWayptCount;
    U16 nWayptSent;
    U16* paWayptList;
    U16 nLpthCount;
    U16 nLpthSent;
    U16* paLpthList;
} QL_MULTIPOINT_DATA;

// Posts one command mail to the link task; pMsgData goes with it (released
// here when the mail cannot be posted).
void u_quillon_post(QUILLON_CMD eCmd, U32 u32flags, U32 u32ItemIndex, U32 u32SubIndex,
                    void* pMsgData);
// Releases a mail's block, with the lists a multi-item record holds.
void u_quillon_free_data(QUILLON_CMD eCmd, void* pMsgData);
// A copy of `size` bytes from the allocator, null when there is none.
void* u_quillon_copy(const void* pSource, size_t size);
// Model 347 of a software update is the remote.
bool u_quillon_is_remote_model(U32 u32Model);

// What the link task hands the client calls at start-up: the calls that
// reach into it from the caller's thread. Without the link task they do
// nothing.
typedef struct {
    void (*pfSetActiveStr)(const char* pacNewStr);
} QUILLON_CLIENT_CALLS;
void U_QUILLON_vSetLinkCalls(const QUILLON_CLIENT_CALLS* pCalls);
