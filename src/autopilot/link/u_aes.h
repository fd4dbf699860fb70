// AES block cipher (FIPS-197) for 128-, 192- and 256-bit keys.
//
// Key schedules are arrays of 4 x (rounds + 1) words: 44 for a 128-bit key,
// 52 for 192, 60 for 256. The functions keep no state; any thread may call
// them at once on schedules of its own.
#pragma once

#include "core/runtime/types.h"

// Words a schedule needs at most (a 256-bit key).
constexpr int U_AES_MAX_RKEY_WORDS = 60;

// Fill `rk` with the encryption (decryption) schedule of `key`; return the
// number of rounds (10, 12, 14), or 0 for a key size other than 128, 192 or
// 256 bits, when `rk` is left untouched.
int U_AES_nSetupEncrypt(U32* rk, const U8* key, int keybits);
int U_AES_nSetupDecrypt(U32* rk, const U8* key, int keybits);

// One 16-byte block; input and output may be the same buffer.
void U_AES_vEncrypt(const U32* rk, int nrounds, const U8 plaintext[16], U8 ciphertext[16]);
void U_AES_vDecrypt(const U32* rk, int nrounds, const U8 ciphertext[16], U8 plaintext[16]);
