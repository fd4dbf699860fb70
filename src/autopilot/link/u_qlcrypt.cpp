// The link cipher: AES-256 under the authentication key for the handshake
// record, AES-128 CBC under the data key for envelopes.
#include "autopilot/link/u_qlcrypt.h"

#include "autopilot/link/u_aes.h"
#include "core/runtime/h_memory.h"

#include <cstring>
#include <mutex>

namespace {

// The seed the unit and the autopilot share; the key is derived from it at
// run time and exists only in the two schedules.
constexpr U8 s_au8QuillonKeyInit[32] = {
    0xc6, 0x02, 0x20, 0xa0, 0xf8, 0x8d, 0x96, 0xb1, 0x18, 0x86, 0xbd, 0x14, 0x08, 0xe8, 0xa1, 0xd7,
    0xbf, 0x43, 0x10, 0x1b, 0x57, 0x04, 0xfb, 0xb3, 0xa0, 0xaa, 0x56, 0x09, 0xff, 0x13, 0x9c, 0xdb};

U32 s_au32AuthEncryptRkey[60];
U32 s_au32AuthDecryptRkey[60];
int s_nAuthRounds = 0;

U32 s_au32DataEncryptRkey[44];
U32 s_au32DataDecryptRkey[44];
int s_nDataRounds = 0;
U8 s_au8IVector[16];

std::mutex s_dataLock;

void derive_auth_key(U8 k[32]) {
    std::memcpy(k, s_au8QuillonKeyInit, 32);
    for (int i = 9; i <= 232; ++i)
        k[i % 32] ^= k[(3 * i + 17) % 32];
}

U32 get_u32le(const U8* p) {
    return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
           (static_cast<U32>(p[3]) << 24);
}

void put_u32le(U8* p, U32 v) {
    p[0] = static_cast<U8>(v);
    p[1] = static_cast<U8>(v >> 8);
    p[2] = static_cast<U8>(v >> 16);
    p[3] = static_cast<U8>(v >> 24);
}

// The first little-endian word grows (mod 2^32); the other 12 bytes stay.
void advance_iv(U8* iv, U32 step) {
    put_u32le(iv, get_u32le(iv) + step);
}

const G_DATA_TYPE* plain_of(const G_DATA_TYPE* t) {
    return t != nullptr && t->DataTypes != nullptr ? t->DataTypes[0] : nullptr;
}

} // namespace

void U_QLCRYPT_vInit(void) {
    U8 k[32];
    derive_auth_key(k);
    s_nAuthRounds = U_AES_nSetupEncrypt(s_au32AuthEncryptRkey, k, 256);
    U_AES_nSetupDecrypt(s_au32AuthDecryptRkey, k, 256);
    std::memset(k, 0, sizeof k);
}

void U_QLCRYPT_vAuthKey(U8 au8Key[32]) {
    derive_auth_key(au8Key);
}

void U_QLCRYPT_vDecryptAuth(QLCRYPT_AUTH* pChal) {
    U8* b = reinterpret_cast<U8*>(pChal);
    // From the last block backwards, so each previous ciphertext block is
    // still intact when it is needed.
    for (int blk = 2; blk >= 0; --blk) {
        U8* p = b + 16 * blk;
        U_AES_vDecrypt(s_au32AuthDecryptRkey, s_nAuthRounds, p, p);
        if (blk > 0)
            for (int i = 0; i < 16; ++i)
                p[i] ^= p[i - 16];
    }
}

void U_QLCRYPT_vEncryptAuth(QLCRYPT_AUTH* pChal) {
    U_QLCRYPT_vChainEncrypt(pChal, QLCRYPT_AUTH_SIZE, s_au32AuthEncryptRkey, s_nAuthRounds);
}

void U_QLCRYPT_vHandshake(QLCRYPT_AUTH* pChal) {
    U_QLCRYPT_vDecryptAuth(pChal);
    U_QLCRYPT_vSetDataKey(pChal->au8Key);
    U_QLCRYPT_vSetIVector(pChal->au8Random);
    U_QLCRYPT_vCalculateResponse(pChal->au8Chal, pChal->au8Chal);
    advance_iv(pChal->au8Random, 1);
    U_QLCRYPT_vEncryptAuth(pChal);
}

void U_QLCRYPT_vSetDataKey(const U8 au8DataKey[16]) {
    std::lock_guard<std::mutex> lock(s_dataLock);
    U_AES_nSetupEncrypt(s_au32DataEncryptRkey, au8DataKey, 128);
    s_nDataRounds = U_AES_nSetupDecrypt(s_au32DataDecryptRkey, au8DataKey, 128);
}

void U_QLCRYPT_vSetIVector(const U8 pIVector[16]) {
    std::lock_guard<std::mutex> lock(s_dataLock);
    std::memcpy(s_au8IVector, pIVector, 16);
}

void U_QLCRYPT_vGetIVector(U8 au8IVector[16]) {
    std::lock_guard<std::mutex> lock(s_dataLock);
    std::memcpy(au8IVector, s_au8IVector, 16);
}

void U_QLCRYPT_vResetData(void) {
    std::lock_guard<std::mutex> lock(s_dataLock);
    std::memset(s_au32DataEncryptRkey, 0, sizeof s_au32DataEncryptRkey);
    std::memset(s_au32DataDecryptRkey, 0, sizeof s_au32DataDecryptRkey);
    std::memset(s_au8IVector, 0, sizeof s_au8IVector);
    s_nDataRounds = 0;
}

void U_QLCRYPT_vCalculateResponse(U8* pu8Resp, const U8* pu8Chal) {
    std::lock_guard<std::mutex> lock(s_dataLock);
    U_AES_vEncrypt(s_au32DataEncryptRkey, s_nDataRounds, pu8Chal, pu8Resp);
}

void U_QLCRYPT_vChainEncrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds) {
    U8* p = static_cast<U8*>(pvData);
    const U32 blocks = (u32DataLen + 15) / 16;
    for (U32 k = 0; k < blocks; ++k) {
        U8* b = p + 16 * k;
        if (k > 0)
            for (int i = 0; i < 16; ++i)
                b[i] ^= b[i - 16];
        U_AES_vEncrypt(pu32RoundKey, nRounds, b, b);
    }
}

void U_QLCRYPT_vChainDecrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds) {
    U8* p = static_cast<U8*>(pvData);
    const U32 blocks = (u32DataLen + 15) / 16;
    for (U32 k = blocks; k-- > 0;) {
        U8* b = p + 16 * k;
        U_AES_vDecrypt(pu32RoundKey, nRounds, b, b);
        if (k > 0)
            for (int i = 0; i < 16; ++i)
                b[i] ^= b[i - 16];
    }
}

int U_QLCRYPT_nGmsgSerializer(void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                              const G_DATA_TYPE* pDataType) {
    const G_DATA_TYPE* plain = plain_of(pDataType);
    if (plain == nullptr || ppvSerialized == nullptr || pnRemaining == nullptr || pnSize == nullptr)
        return DT_ERR_FORMAT;
    const int n = plain->pfLength(pvStruct, plain);
    if (n < 0) return n;
    // The length travels in 16 bits.
    if (n > 0xFFFF) return DT_ERR_FORMAT;
    const int total = U_QLCRYPT_nEnvelopeSize(n);

    std::lock_guard<std::mutex> lock(s_dataLock);
    // Before any handshake there is no data key: no envelope can be made.
    if (s_nDataRounds == 0) return DT_ERR_LENGTH;
    bool allocated = false;
    if (*ppvSerialized != nullptr) {
        if (total > *pnRemaining) return DT_ERR_NO_ROOM;
    } else {
        *ppvSerialized = H_MEMORY_pvMalloc(static_cast<U32>(total));
        if (*ppvSerialized == nullptr) return DT_ERR_ALLOC;
        *pnRemaining = total;
        *pnSize = 0;
        allocated = true;
    }
    U8* env = static_cast<U8*>(*ppvSerialized);
    // The filler is the tail of the IV as it was before this envelope.
    std::memcpy(env + total - 16, s_au8IVector, 16);
    void* at = env + QLCRYPT_ENVELOPE_HEAD;
    int room = n;
    int written = 0;
    const int r = plain->pfSerialize(pvStruct, &at, &room, &written, plain);
    if (r < 0) {
        if (allocated) {
            H_MEMORY_vFree(*ppvSerialized);
            *ppvSerialized = nullptr;
        }
        return r;
    }
    advance_iv(s_au8IVector, QLCRYPT_IV_STEP);
    std::memcpy(env, s_au8IVector, 16);
    env[16] = static_cast<U8>(r);
    env[17] = static_cast<U8>(r >> 8);
    U_QLCRYPT_vChainEncrypt(env, static_cast<U32>(total), s_au32DataEncryptRkey, s_nDataRounds);
    *pnSize = total;
    return total;
}

int U_QLCRYPT_nGmsgDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                const G_DATA_TYPE* pDataType) {
    const G_DATA_TYPE* plain = plain_of(pDataType);
    if (plain == nullptr || pnRemaining == nullptr || pvSerialized == nullptr) return DT_ERR_LENGTH;
    const int total = *pnRemaining;
    if (total < 32 || total % 16 != 0) return DT_ERR_LENGTH;
    U8* env = static_cast<U8*>(pvSerialized);
    {
        std::lock_guard<std::mutex> lock(s_dataLock);
        if (s_nDataRounds == 0) return DT_ERR_LENGTH;
        U_QLCRYPT_vChainDecrypt(env, static_cast<U32>(total), s_au32DataDecryptRkey, s_nDataRounds);
    }
    const int n = env[16] | (env[17] << 8);
    if (n > total - QLCRYPT_ENVELOPE_HEAD) return DT_ERR_LENGTH;
    *pnRemaining = n;
    return plain->pfDeserialize(ppvStruct, env + QLCRYPT_ENVELOPE_HEAD, pnRemaining, pnSize, plain);
}

int U_QLCRYPT_nGmsgLength(void*, const G_DATA_TYPE*) {
    return -1;
}

int U_QLCRYPT_nGmsgAlignment(ALIGN_TYPE, const G_DATA_TYPE*) {
    return -1;
}

int U_QLCRYPT_nGmsgDeallocator(void* pvStruct, BOOLEAN bTypeAllocated,
                               const G_DATA_TYPE* pDataType) {
    const G_DATA_TYPE* plain = plain_of(pDataType);
    return plain != nullptr ? plain->pfDeallocate(pvStruct, bTypeAllocated, plain) : 0;
}
