// Recorded-path identities.
#include "autopilot/common/u_quillon_common.h"

#include "autopilot/common/u_sha1.h"
#include "core/runtime/gsocket.h"

U64 U_QUILLON_COMMON_u64LorpathUID(const U8* pu8Mac, const char* pcName, size_t u32NameMax,
                                   U32 u32Count, U32 u32DateTime) {
    SHA1_CTX ctx;
    U_SHA1_vReset(&ctx);
    if (pu8Mac != nullptr) U_SHA1_vInput(&ctx, pu8Mac, 6);
    size_t len = 0;
    while (pcName != nullptr && len < u32NameMax && pcName[len] != '\0')
        ++len;
    if (len > 0) U_SHA1_vInput(&ctx, pcName, static_cast<U32>(len));
    const U8 tail[8] = {static_cast<U8>(u32Count),          static_cast<U8>(u32Count >> 8),
                        static_cast<U8>(u32Count >> 16),    static_cast<U8>(u32Count >> 24),
                        static_cast<U8>(u32DateTime),       static_cast<U8>(u32DateTime >> 8),
                        static_cast<U8>(u32DateTime >> 16), static_cast<U8>(u32DateTime >> 24)};
    U_SHA1_vInput(&ctx, tail, sizeof tail);
    U_SHA1_bFinal(&ctx);
    const U32 high = (ctx.H[1] & 0x0FFFu) | 0x6000u;
    return (static_cast<U64>(high) << 32) | ctx.H[0];
}

void U_QUILLON_COMMON_vGenerateLorpathUID(LORPATH* pLorpath) {
    if (pLorpath == nullptr) return;
    U8 mac[6];
    const bool have =
        GSOCKET_bGetMacAddress(mac, "eth0") || GSOCKET_bGetMacAddress(mac, "eth0:avahi");
    LORPATH_HEADER* h = &pLorpath->tHeader;
    h->u64UID = U_QUILLON_COMMON_u64LorpathUID(have ? mac : nullptr, h->sName, sizeof h->sName,
                                               h->nCount, h->u32DateTime);
}
