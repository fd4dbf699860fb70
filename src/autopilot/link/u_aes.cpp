// AES, table-driven: each round is four look-ups per column in the round
// tables Te0..Te3 (Td0..Td3), the last round in the S-box tables Te4 (Td4).
// The tables are computed at compile time from GF(2^8) arithmetic, so no
// hand-copied constant can be wrong; the state's words hold the block's bytes
// most significant first, as the standard orders them.
#include "autopilot/link/u_aes.h"

#include <array>

namespace {

constexpr U8 xtime(U8 x) {
    return static_cast<U8>((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

constexpr U8 gmul(U8 a, U8 b) {
    U8 p = 0;
    while (b != 0) {
        if (b & 1) p ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

constexpr U8 ginv(U8 a) {
    if (a == 0) return 0;
    // a^254 is the multiplicative inverse in GF(2^8).
    U8 r = 1;
    U8 base = a;
    for (int e = 254; e > 0; e >>= 1) {
        if (e & 1) r = gmul(r, base);
        base = gmul(base, base);
    }
    return r;
}

constexpr U8 rotl8(U8 x, int s) {
    return static_cast<U8>((x << s) | (x >> (8 - s)));
}

struct Tables {
    std::array<U8, 256> sbox{};
    std::array<U8, 256> inv{};
    std::array<U32, 256> te[5]{};
    std::array<U32, 256> td[5]{};
};

constexpr U32 word(U8 a, U8 b, U8 c, U8 d) {
    return (static_cast<U32>(a) << 24) | (static_cast<U32>(b) << 16) | (static_cast<U32>(c) << 8) |
           d;
}

constexpr U32 ror8(U32 w) {
    return (w >> 8) | (w << 24);
}

constexpr Tables make_tables() {
    Tables t;
    for (int i = 0; i < 256; ++i) {
        const U8 b = ginv(static_cast<U8>(i));
        const U8 s =
            static_cast<U8>(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
        t.sbox[i] = s;
        t.inv[s] = static_cast<U8>(i);
    }
    for (int i = 0; i < 256; ++i) {
        const U8 s = t.sbox[i];
        t.te[0][i] = word(gmul(s, 2), s, s, gmul(s, 3));
        t.te[4][i] = word(s, s, s, s);
        const U8 v = t.inv[i];
        t.td[0][i] = word(gmul(v, 14), gmul(v, 9), gmul(v, 13), gmul(v, 11));
        t.td[4][i] = word(v, v, v, v);
        for (int k = 1; k < 4; ++k) {
            t.te[k][i] = ror8(t.te[k - 1][i]);
            t.td[k][i] = ror8(t.td[k - 1][i]);
        }
    }
    return t;
}

constexpr Tables kT = make_tables();
constexpr const std::array<U32, 256>& Te0 = kT.te[0];
constexpr const std::array<U32, 256>& Te1 = kT.te[1];
constexpr const std::array<U32, 256>& Te2 = kT.te[2];
constexpr const std::array<U32, 256>& Te3 = kT.te[3];
constexpr const std::array<U32, 256>& Te4 = kT.te[4];
constexpr const std::array<U32, 256>& Td0 = kT.td[0];
constexpr const std::array<U32, 256>& Td1 = kT.td[1];
constexpr const std::array<U32, 256>& Td2 = kT.td[2];
constexpr const std::array<U32, 256>& Td3 = kT.td[3];
constexpr const std::array<U32, 256>& Td4 = kT.td[4];

static_assert(kT.sbox[0x00] == 0x63 && kT.sbox[0x53] == 0xED, "S-box of FIPS-197");
static_assert(Te0[0] == 0xC66363A5u && Td0[0] == 0x51F4A750u, "round tables");

constexpr U32 kRcon[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                           0x20000000, 0x40000000, 0x80000000, 0x1B000000, 0x36000000};

U32 load_be(const U8* p) {
    return word(p[0], p[1], p[2], p[3]);
}

void store_be(U8* p, U32 v) {
    p[0] = static_cast<U8>(v >> 24);
    p[1] = static_cast<U8>(v >> 16);
    p[2] = static_cast<U8>(v >> 8);
    p[3] = static_cast<U8>(v);
}

U8 b0(U32 w) {
    return static_cast<U8>(w >> 24);
}
U8 b1(U32 w) {
    return static_cast<U8>(w >> 16);
}
U8 b2(U32 w) {
    return static_cast<U8>(w >> 8);
}
U8 b3(U32 w) {
    return static_cast<U8>(w);
}

U32 sub_word(U32 w) {
    return (Te4[b0(w)] & 0xFF000000u) ^ (Te4[b1(w)] & 0x00FF0000u) ^ (Te4[b2(w)] & 0x0000FF00u) ^
           (Te4[b3(w)] & 0x000000FFu);
}

// The block as four state words, with the first round key added.
void load_state(const U8* in, const U32* rk, U32 st[4]) {
    for (int i = 0; i < 4; ++i)
        st[i] = load_be(in + 4 * i) ^ rk[i];
}

void store_state(U8* out, const U32 st[4]) {
    for (int i = 0; i < 4; ++i)
        store_be(out + 4 * i, st[i]);
}

int rounds_for(int keybits) {
    switch (keybits) {
    case 128:
        return 10;
    case 192:
        return 12;
    case 256:
        return 14;
    default:
        return 0;
    }
}

} // namespace

int U_AES_nSetupEncrypt(U32* rk, const U8* key, int keybits) {
    const int nrounds = rounds_for(keybits);
    if (nrounds == 0) return 0;
    const int nk = keybits / 32;
    const int total = 4 * (nrounds + 1);
    for (int i = 0; i < nk; ++i)
        rk[i] = load_be(key + 4 * i);
    for (int i = nk; i < total; ++i) {
        U32 temp = rk[i - 1];
        if (i % nk == 0)
            temp = sub_word((temp << 8) | (temp >> 24)) ^ kRcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4)
            temp = sub_word(temp);
        rk[i] = rk[i - nk] ^ temp;
    }
    return nrounds;
}

int U_AES_nSetupDecrypt(U32* rk, const U8* key, int keybits) {
    const int nrounds = U_AES_nSetupEncrypt(rk, key, keybits);
    if (nrounds == 0) return 0;
    // Round keys in reverse order...
    for (int i = 0, j = 4 * nrounds; i < j; i += 4, j -= 4)
        for (int k = 0; k < 4; ++k) {
            const U32 t = rk[i + k];
            rk[i + k] = rk[j + k];
            rk[j + k] = t;
        }
    // ...and InvMixColumns on all but the first and the last.
    for (int i = 1; i < nrounds; ++i) {
        U32* w = rk + 4 * i;
        for (int k = 0; k < 4; ++k)
            w[k] = Td0[Te4[b0(w[k])] & 0xFF] ^ Td1[Te4[b1(w[k])] & 0xFF] ^
                   Td2[Te4[b2(w[k])] & 0xFF] ^ Td3[Te4[b3(w[k])] & 0xFF];
    }
    return nrounds;
}

void U_AES_vEncrypt(const U32* rk, int nrounds, const U8 plaintext[16], U8 ciphertext[16]) {
    U32 st[4];
    load_state(plaintext, rk, st);
    U32 s0 = st[0], s1 = st[1], s2 = st[2], s3 = st[3];
    for (int r = 1; r < nrounds; ++r) {
        rk += 4;
        const U32 t0 = Te0[b0(s0)] ^ Te1[b1(s1)] ^ Te2[b2(s2)] ^ Te3[b3(s3)] ^ rk[0];
        const U32 t1 = Te0[b0(s1)] ^ Te1[b1(s2)] ^ Te2[b2(s3)] ^ Te3[b3(s0)] ^ rk[1];
        const U32 t2 = Te0[b0(s2)] ^ Te1[b1(s3)] ^ Te2[b2(s0)] ^ Te3[b3(s1)] ^ rk[2];
        const U32 t3 = Te0[b0(s3)] ^ Te1[b1(s0)] ^ Te2[b2(s1)] ^ Te3[b3(s2)] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    auto last = [&](U32 a, U32 b, U32 c, U32 d, U32 k) {
        return (Te4[b0(a)] & 0xFF000000u) ^ (Te4[b1(b)] & 0x00FF0000u) ^
               (Te4[b2(c)] & 0x0000FF00u) ^ (Te4[b3(d)] & 0x000000FFu) ^ k;
    };
    const U32 out[4] = {last(s0, s1, s2, s3, rk[0]), last(s1, s2, s3, s0, rk[1]),
                        last(s2, s3, s0, s1, rk[2]), last(s3, s0, s1, s2, rk[3])};
    store_state(ciphertext, out);
}

void U_AES_vDecrypt(const U32* rk, int nrounds, const U8 ciphertext[16], U8 plaintext[16]) {
    U32 st[4];
    load_state(ciphertext, rk, st);
    U32 s0 = st[0], s1 = st[1], s2 = st[2], s3 = st[3];
    for (int r = 1; r < nrounds; ++r) {
        rk += 4;
        const U32 t0 = Td0[b0(s0)] ^ Td1[b1(s3)] ^ Td2[b2(s2)] ^ Td3[b3(s1)] ^ rk[0];
        const U32 t1 = Td0[b0(s1)] ^ Td1[b1(s0)] ^ Td2[b2(s3)] ^ Td3[b3(s2)] ^ rk[1];
        const U32 t2 = Td0[b0(s2)] ^ Td1[b1(s1)] ^ Td2[b2(s0)] ^ Td3[b3(s3)] ^ rk[2];
        const U32 t3 = Td0[b0(s3)] ^ Td1[b1(s2)] ^ Td2[b2(s1)] ^ Td3[b3(s0)] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    auto last = [&](U32 a, U32 b, U32 c, U32 d, U32 k) {
        return (Td4[b0(a)] & 0xFF000000u) ^ (Td4[b1(b)] & 0x00FF0000u) ^
               (Td4[b2(c)] & 0x0000FF00u) ^ (Td4[b3(d)] & 0x000000FFu) ^ k;
    };
    const U32 out[4] = {last(s0, s3, s2, s1, rk[0]), last(s1, s0, s3, s2, rk[1]),
                        last(s2, s1, s0, s3, rk[2]), last(s3, s2, s1, s0, rk[3])};
    store_state(plaintext, out);
}
