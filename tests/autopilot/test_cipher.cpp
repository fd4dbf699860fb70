// The link cipher and digests at their edges: envelope sizes and filler,
// refused envelopes, the IV's steps and wrap, the handshake, SHA-1's
// corrupted context, the word CRC, path identities and name conversion.
// Published vectors and random inputs against independent implementations
// are in qlcrypt_oracle.py.
#include "autopilot/link/u_aes.h"
#include "autopilot/link/u_crcst.h"
#include "autopilot/link/u_qlcrypt.h"
#include "autopilot/common/u_quillon_common.h"
#include "autopilot/common/u_sha1.h"
#include "autopilot/link/u_unicode.h"
#include "codec.h"
#include "core/runtime/datatypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using codec::decode;
using codec::encode;
using codec::u32_at;

const U8 kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                     0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

// Plain payloads of n opaque bytes, each in its own envelope descriptor.
struct Opaque {
    G_DATA_TYPE plain;
    const G_DATA_TYPE* members[2];
    G_DATA_TYPE env;
    explicit Opaque(int n)
        : plain{"opaque", G_DF_OPAQUE,           G_DU_NONE, 0,      nullptr, nullptr, n,
                1,        DATATYPE_STANDARD_OPS, nullptr,   nullptr},
          members{&plain, nullptr}, env{U_QLCRYPT_tEnvelopeType("envelope", members)} {}
};

std::vector<U8> decrypt(std::vector<U8> env) {
    U32 rk[44];
    const int rounds = U_AES_nSetupDecrypt(rk, kKey, 128);
    U_QLCRYPT_vChainDecrypt(env.data(), static_cast<U32>(env.size()), rk, rounds);
    return env;
}

class QuillonCipher : public ::testing::Test {
  protected:
    U8 iv[16] = {0xF0, 0xFF, 0xFF, 0xFF, 0xA1, 0xA2, 0xA3, 0xA4,
                 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC};
    void SetUp() override {
        U_QLCRYPT_vSetDataKey(kKey);
        U_QLCRYPT_vSetIVector(iv);
    }
    void TearDown() override { U_QLCRYPT_vResetData(); }
};

TEST_F(QuillonCipher, EnvelopesHoldTheAdvancedIvTheLengthThePayloadAndTheOldIvsTail) {
    struct Case {
        int n;
        size_t total;
    } cases[] = {{0, 32}, {1, 32}, {14, 32}, {15, 48}, {30, 48}, {31, 64}};
    for (const Case& c : cases) {
        U_QLCRYPT_vSetIVector(iv);
        Opaque t(c.n);
        // One byte more than the payload: an empty payload still has an address.
        std::vector<U8> payload(static_cast<size_t>(c.n) + 1);
        for (int i = 0; i < c.n; ++i)
            payload[static_cast<size_t>(i)] = static_cast<U8>(0x40 + i);
        const std::vector<U8> env = encode(t.env, payload.data());
        ASSERT_EQ(env.size(), c.total) << c.n;
        const std::vector<U8> plain = decrypt(env);
        // 0xFFFFFFF0 + 11 = 0xFFFFFFFB, no carry.
        EXPECT_EQ(u32_at(plain, 0), 0xFFFFFFFBu) << c.n;
        EXPECT_EQ(std::memcmp(plain.data() + 4, iv + 4, 12), 0) << c.n;
        EXPECT_EQ(plain[16] | (plain[17] << 8), c.n);
        EXPECT_EQ(std::memcmp(plain.data() + 18, payload.data(), static_cast<size_t>(c.n)), 0)
            << c.n;
        const size_t filler = c.total - 18 - static_cast<size_t>(c.n);
        EXPECT_EQ(std::memcmp(plain.data() + 18 + c.n, iv + 16 - filler, filler), 0) << c.n;
    }
}

TEST_F(QuillonCipher, TheIvStepsByElevenPerEnvelopeAndWrapsWithoutCarry) {
    Opaque t(4);
    U8 payload[4] = {};
    std::vector<U32> firsts;
    for (int i = 0; i < 3; ++i)
        firsts.push_back(u32_at(decrypt(encode(t.env, payload)), 0));
    // 0xFFFFFFF0 + 11, + 22 (wraps to 5), + 33.
    EXPECT_EQ(firsts, (std::vector<U32>{0xFFFFFFFBu, 0x00000006u, 0x00000011u}));
    U8 now[16];
    U_QLCRYPT_vGetIVector(now);
    EXPECT_EQ(now[4], 0xA1); // the fifth byte never takes a carry
}

TEST_F(QuillonCipher, ALackOfRoomLeavesTheIvForTheRetry) {
    Opaque t(20);
    U8 payload[20] = {};
    EXPECT_TRUE(encode(t.env, payload, 47).empty());
    U8 now[16];
    U_QLCRYPT_vGetIVector(now);
    EXPECT_EQ(std::memcmp(now, iv, 16), 0);
    EXPECT_EQ(u32_at(decrypt(encode(t.env, payload, 48)), 0), 0xFFFFFFFBu);
}

TEST_F(QuillonCipher, MalformedEnvelopesAreRefused) {
    Opaque t(4);
    // Lengths that are no envelope are refused before any decryption.
    for (size_t n : {0u, 16u, 40u, 33u}) {
        std::vector<U8> bytes(n, 0x5A);
        void* value = nullptr;
        int remaining = static_cast<int>(n), size = 0;
        EXPECT_EQ(U_QLCRYPT_nGmsgDeserializer(&value, bytes.data(), &remaining, &size, &t.env), -1)
            << n;
        EXPECT_EQ(bytes, std::vector<U8>(n, 0x5A)) << n;
    }
    // A 32-byte envelope claiming 15 bytes: more than 32 - 18.
    U8 fifteen[15] = {};
    Opaque t15(15);
    std::vector<U8> env = decrypt(encode(t15.env, fifteen));
    env.resize(32);
    env[16] = 15;
    U32 rk[44];
    const int rounds = U_AES_nSetupEncrypt(rk, kKey, 128);
    U_QLCRYPT_vChainEncrypt(env.data(), 32, rk, rounds);
    EXPECT_EQ(decode<U8>(t15.env, env), nullptr);
}

TEST(QuillonHandshake, TheReplyCarriesTheIvPlusOneTheKeyAndTheChallengeUnderTheKey) {
    U_QLCRYPT_vInit();
    U8 authKey[32];
    U_QLCRYPT_vAuthKey(authKey);
    U32 enc[60], dec[60];
    const int rounds = U_AES_nSetupEncrypt(enc, authKey, 256);
    U_AES_nSetupDecrypt(dec, authKey, 256);

    QLCRYPT_AUTH rec;
    // The random value's first word wraps.
    const U8 random[16] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::memcpy(rec.au8Random, random, 16);
    std::memcpy(rec.au8Key, kKey, 16);
    for (int i = 0; i < 16; ++i)
        rec.au8Chal[i] = static_cast<U8>(0xC0 + i);
    const QLCRYPT_AUTH sent = rec;
    U_QLCRYPT_vChainEncrypt(&rec, 48, enc, rounds);

    U_QLCRYPT_vHandshake(&rec);
    U_QLCRYPT_vChainDecrypt(&rec, 48, dec, rounds);
    EXPECT_EQ(u32_at(std::vector<U8>(rec.au8Random, rec.au8Random + 16), 0), 0u);
    EXPECT_EQ(std::memcmp(rec.au8Random + 4, random + 4, 12), 0);
    EXPECT_EQ(std::memcmp(rec.au8Key, kKey, 16), 0);
    U32 dk[44];
    const int dr = U_AES_nSetupEncrypt(dk, kKey, 128);
    U8 want[16];
    U_AES_vEncrypt(dk, dr, sent.au8Chal, want);
    EXPECT_EQ(std::memcmp(rec.au8Chal, want, 16), 0);

    // The link's IV is the random value as received; the first envelope adds 11.
    U8 now[16];
    U_QLCRYPT_vGetIVector(now);
    EXPECT_EQ(std::memcmp(now, random, 16), 0);
    U_QLCRYPT_vResetData();
}

TEST(QuillonDigests, AesRefusesOtherKeySizes) {
    U32 rk[60] = {};
    const U8 key[32] = {};
    for (int bits : {0, 64, 127, 129, 512})
        EXPECT_EQ(U_AES_nSetupEncrypt(rk, key, bits) + U_AES_nSetupDecrypt(rk, key, bits), 0);
}

TEST(QuillonDigests, InputAfterFinalCorruptsTheContext) {
    SHA1_CTX ctx;
    U_SHA1_vReset(&ctx);
    U_SHA1_vInput(&ctx, "abc", 3);
    EXPECT_FALSE(U_SHA1_bFinal(&ctx));
    EXPECT_EQ(ctx.H[0], 0xA9993E36u);
    U32 h[5];
    std::memcpy(h, ctx.H, sizeof h);
    U_SHA1_vInput(&ctx, "d", 1);
    EXPECT_EQ(std::memcmp(h, ctx.H, sizeof h), 0);
    EXPECT_TRUE(U_SHA1_bFinal(&ctx));
}

TEST(QuillonDigests, TheWordCrcReadsValuesNotMemory) {
    const U32 w = 0x12345678u;
    EXPECT_EQ(U_CRCST_u32Calc(0xFFFFFFFFu, &w, 1), 0xDF8A8A2Bu);
    EXPECT_EQ(U_CRCST_u32Calc(0xFFFFFFFFu, nullptr, 0), 0xFFFFFFFFu);
    // Odd and even counts take the same path word by word.
    const U32 three[3] = {1, 2, 3};
    EXPECT_EQ(U_CRCST_u32Calc(U_CRCST_u32Calc(7, three, 2), three + 2, 1),
              U_CRCST_u32Calc(7, three, 3));
}

TEST(QuillonDigests, PathIdentitiesCarryTheirMarkAndRepeat) {
    const U8 mac[6] = {2, 0, 0, 0, 0, 1};
    for (U32 count = 0; count < 50; ++count) {
        const U64 a = U_QUILLON_COMMON_u64LorpathUID(mac, "LORPATH 1", 12, count, 1000 + count);
        EXPECT_EQ(a >> 44, 6u);
        EXPECT_EQ((a >> 32) & 0xF000, 0x6000u);
        EXPECT_EQ(a, U_QUILLON_COMMON_u64LorpathUID(mac, "LORPATH 1", 12, count, 1000 + count));
    }
    // A name of all twelve bytes, without terminator, is read to its end only.
    const char full[13] = "ABCDEFGHIJKL";
    EXPECT_EQ(U_QUILLON_COMMON_u64LorpathUID(nullptr, full, 12, 1, 2),
              U_QUILLON_COMMON_u64LorpathUID(nullptr, "ABCDEFGHIJKLMNOP", 12, 1, 2));
}

std::u16string from_unit(const char* s, int max, U32 lang) {
    UCHAR16 out[32] = {};
    U_UNICODE_vFromVX(out, s, max, lang);
    return std::u16string(reinterpret_cast<const char16_t*>(out));
}

std::string to_unit(const std::u16string& s, int max, U32 lang) {
    std::vector<UCHAR16> in(s.begin(), s.end());
    in.resize(32, 0);
    char out[32] = {};
    U_UNICODE_vToVX(out, in.data(), max, lang);
    return out;
}

TEST(QuillonNames, NamesConvertBothWaysByTheLanguagesCharacterSet) {
    struct Case {
        const char* unit;
        U32 lang;
        std::u16string link;
    } cases[] = {
        {"Lake 1", LANGUAGE_ENGLISH, u"Lake 1"},
        {"\xC4r\xF6", LANGUAGE_GERMAN, u"\u00C4r\u00F6"},
        {"\xC4\xE0", LANGUAGE_RUSSIAN, u"\u0414\u0430"}, // Cyrillic in the upper half
        {"\x80", LANGUAGE_ENGLISH, u"\u20AC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(from_unit(c.unit, 12, c.lang), c.link) << c.unit;
        EXPECT_EQ(to_unit(c.link, 12, c.lang), c.unit) << c.unit;
    }
}

TEST(QuillonNames, WhatCannotConvertIsMarkedDroppedOrRefused) {
    // A byte without a character becomes "."; towards the unit it is dropped.
    EXPECT_EQ(from_unit("a\x81z", 12, LANGUAGE_ENGLISH), u"a.z");
    EXPECT_EQ(to_unit(u"a\u4E2Dz", 12, LANGUAGE_ENGLISH), "az");
    EXPECT_EQ(to_unit(u"\u4E2D\u6587", 12, LANGUAGE_ENGLISH), "U-ERR");
    EXPECT_EQ(to_unit(u"", 12, LANGUAGE_ENGLISH), "U-ERR");
    // A language beyond the table, an empty name, or no room.
    EXPECT_EQ(from_unit("abc", 12, 22), u"");
    EXPECT_EQ(from_unit("", 12, LANGUAGE_ENGLISH), u"");
    EXPECT_EQ(from_unit("abc", 1, LANGUAGE_ENGLISH), u"");
    EXPECT_EQ(to_unit(u"abc", 12, 22), "U-ERR");
    EXPECT_EQ(to_unit(u"abc", 1, LANGUAGE_ENGLISH), "");
    // Twenty characters keep eleven either way.
    EXPECT_EQ(from_unit("ABCDEFGHIJKLMNOPQRST", 12, LANGUAGE_ENGLISH), u"ABCDEFGHIJK");
    EXPECT_EQ(to_unit(u"ABCDEFGHIJKLMNOPQRST", 12, LANGUAGE_ENGLISH), "ABCDEFGHIJK");
}

TEST(QuillonNames, ANameFillingEveryUnitIsReadNoFurther) {
    UCHAR16 in[12];
    for (int i = 0; i < 12; ++i)
        in[i] = static_cast<UCHAR16>('a' + i);
    char out[12];
    U_UNICODE_vToVX(out, in, 12, LANGUAGE_ENGLISH);
    EXPECT_STREQ(out, "abcdefghijk");
}

} // namespace
