// The 64-bit identity (UID) of a recorded path: a SHA-1 digest of the unit's
// hardware address, the path's name, point count and creation time. The
// high word carries 6 in bits 12 to 15, the mark of an identity of this
// scheme.
#pragma once

#include "core/runtime/types.h"
#include "navstore/store/nav_records.h"

#include <cstddef>

// Sets pLorpath's u64UID from the hardware address of "eth0" (else
// "eth0:avahi", else none) and the path's header.
void U_QUILLON_COMMON_vGenerateLorpathUID(LORPATH* pLorpath);

// The identity itself: pu8Mac (6 bytes) may be null when the unit has no
// hardware address; the name is read up to its NUL, at most u32NameMax bytes.
U64 U_QUILLON_COMMON_u64LorpathUID(const U8* pu8Mac, const char* pcName, size_t u32NameMax,
                                   U32 u32Count, U32 u32DateTime);
