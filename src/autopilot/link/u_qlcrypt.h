// The autopilot link's protection: the authentication key built from the
// shared seed, the cipher of the 48-byte authentication record, the data key
// and IV the handshake delivers, and the encrypted envelope through which
// commands and recorded paths travel.
//
// The authentication schedules are written once by U_QLCRYPT_vInit (the link
// task, before it serves the link) and only read afterwards. The data key
// and the IV are shared between the link task (handshake, envelopes
// received) and every thread that sends an envelope (menu and navigation
// tasks too): one lock covers the key set-up, the IV advance with its
// encryption, and the decryption.
#pragma once

#include "core/runtime/datatype.h"

constexpr int QLCRYPT_AUTH_SIZE = 48;

// The authentication record, its three 16-byte fields in wire order.
typedef struct {
    U8 au8Random[16]; // the autopilot's random value; becomes the link's IV
    U8 au8Key[16];    // the data key (AES-128)
    U8 au8Chal[16];   // challenge, returned as its encryption under au8Key
} QLCRYPT_AUTH;
static_assert(sizeof(QLCRYPT_AUTH) == QLCRYPT_AUTH_SIZE);

// The envelope: 16-byte IV block, U16 payload length, the plain payload,
// filler from the old IV's tail, to a multiple of 16 of at least 32 bytes.
constexpr int QLCRYPT_ENVELOPE_HEAD = 18;
constexpr int QLCRYPT_IV_STEP = 11;
// Envelope bytes for a plain payload of n bytes.
constexpr int U_QLCRYPT_nEnvelopeSize(int n) {
    return (n + 33) & ~15;
}

void U_QLCRYPT_vInit(void);
// The 32-byte authentication key itself, for tools that must show it.
void U_QLCRYPT_vAuthKey(U8 au8Key[32]);

void U_QLCRYPT_vDecryptAuth(QLCRYPT_AUTH* pChal);
void U_QLCRYPT_vEncryptAuth(QLCRYPT_AUTH* pChal);
// The whole handshake on a received record, in place: decrypt, take key
// and IV, answer the challenge, the IV's first word + 1, encrypt.
void U_QLCRYPT_vHandshake(QLCRYPT_AUTH* pChal);

void U_QLCRYPT_vSetDataKey(const U8 au8DataKey[16]);
void U_QLCRYPT_vSetIVector(const U8 pIVector[16]);
// The current IV (for tests and tools).
void U_QLCRYPT_vGetIVector(U8 au8IVector[16]);
// Forget the data key and IV (tests only: the unit keeps them for its life).
void U_QLCRYPT_vResetData(void);
void U_QLCRYPT_vCalculateResponse(U8* pu8Resp, const U8* pu8Chal);

// CBC in place from an all-zero chaining value, over u32DataLen / 16 blocks
// rounded up (callers pass multiples of 16).
void U_QLCRYPT_vChainEncrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds);
void U_QLCRYPT_vChainDecrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds);

// The envelope operations of a G_DF_CUSTOM descriptor whose one member is
// the plain payload's descriptor. Without a data key the serializer and the
// deserializer refuse (-1).
int U_QLCRYPT_nGmsgSerializer(void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                              const G_DATA_TYPE* pDataType);
int U_QLCRYPT_nGmsgDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                const G_DATA_TYPE* pDataType);
int U_QLCRYPT_nGmsgLength(void* pvStruct, const G_DATA_TYPE* pDataType);
int U_QLCRYPT_nGmsgAlignment(ALIGN_TYPE eAlignType, const G_DATA_TYPE* pDataType);
int U_QLCRYPT_nGmsgDeallocator(void* pvStruct, BOOLEAN bTypeAllocated,
                               const G_DATA_TYPE* pDataType);

// An envelope descriptor whose member list holds the plain payload's
// descriptor (and a closing null).
constexpr G_DATA_TYPE U_QLCRYPT_tEnvelopeType(const char* pcName,
                                              const G_DATA_TYPE* const* ppMembers) {
    return {pcName,
            G_DF_CUSTOM,
            G_DU_NONE,
            0,
            nullptr,
            nullptr,
            -1,
            4,
            U_QLCRYPT_nGmsgSerializer,
            U_QLCRYPT_nGmsgDeserializer,
            U_QLCRYPT_nGmsgLength,
            U_QLCRYPT_nGmsgDeallocator,
            U_QLCRYPT_nGmsgAlignment,
            nullptr,
            nullptr,
            nullptr,
            ppMembers};
}
