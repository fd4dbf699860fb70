// qlcrypt: the autopilot link's cipher and digests from the command line,
// so that an independent implementation can check them.
//
//   qlcrypt aes-cbc-enc KEYHEX DATAHEX   CBC from a zero chaining value
//   qlcrypt aes-cbc-dec KEYHEX DATAHEX   (16, 24 or 32-byte key; whole blocks)
//   qlcrypt sha1 DATAHEX                 DATAHEX may be empty
//   qlcrypt crc32w STARTHEX WORD...      8 hex digits a word
//   qlcrypt authkey                      the 32-byte authentication key
//   qlcrypt uid MACHEX NAME COUNT TIME   a recorded path's identity, high word first
//   qlcrypt envelope-cmd KEYHEX IVHEX CMD P1 P2
//                                        the 48-byte envelope of a command sent
//                                        when the IV before it is IVHEX
//
// Output: one line of lowercase hex. Bad input: a message and status 1.
#include "autopilot/link/u_aes.h"
#include "autopilot/link/u_crcst.h"
#include "autopilot/link/u_qlcrypt.h"
#include "autopilot/common/u_quillon_common.h"
#include "autopilot/link/u_quillon_msg.h"
#include "autopilot/common/u_sha1.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<std::vector<U8>> hex_bytes(const char* s) {
    const size_t n = std::strlen(s);
    if (n % 2 != 0) return std::nullopt;
    std::vector<U8> out;
    for (size_t i = 0; i < n; i += 2) {
        auto nib = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int hi = nib(s[i]), lo = nib(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<U8>(hi * 16 + lo));
    }
    return out;
}

std::optional<U32> number(const char* s, int base) {
    if (*s == '\0') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s, &end, base);
    if (*end != '\0' || errno != 0 || v > 0xFFFFFFFFull || *s == '-') return std::nullopt;
    return static_cast<U32>(v);
}

void print_hex(const U8* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        std::printf("%02x", p[i]);
    std::printf("\n");
}

int bad(const char* what) {
    std::fprintf(stderr, "qlcrypt: %s\n", what);
    return 1;
}

int aes_cbc(bool enc, const char* keyhex, const char* datahex) {
    auto key = hex_bytes(keyhex);
    auto data = hex_bytes(datahex);
    if (!key || !data) return bad("not hexadecimal");
    if (data->empty() || data->size() % 16 != 0) return bad("data must be whole 16-byte blocks");
    U32 rk[U_AES_MAX_RKEY_WORDS];
    const int bits = static_cast<int>(key->size() * 8);
    const int rounds = enc ? U_AES_nSetupEncrypt(rk, key->data(), bits)
                           : U_AES_nSetupDecrypt(rk, key->data(), bits);
    if (rounds == 0) return bad("key must be 16, 24 or 32 bytes");
    if (enc)
        U_QLCRYPT_vChainEncrypt(data->data(), static_cast<U32>(data->size()), rk, rounds);
    else
        U_QLCRYPT_vChainDecrypt(data->data(), static_cast<U32>(data->size()), rk, rounds);
    print_hex(data->data(), data->size());
    return 0;
}

int sha1(const char* datahex) {
    auto data = hex_bytes(datahex);
    if (!data) return bad("not hexadecimal");
    SHA1_CTX ctx;
    U_SHA1_vReset(&ctx);
    U_SHA1_vInput(&ctx, data->data(), static_cast<U32>(data->size()));
    U_SHA1_bFinal(&ctx);
    U8 d[20];
    U_SHA1_vDigest(&ctx, d);
    print_hex(d, sizeof d);
    return 0;
}

int crc32w(int argc, char** argv) {
    if (argc < 1) return bad("crc32w STARTHEX WORD...");
    std::vector<U32> words;
    std::optional<U32> start;
    for (int i = 0; i < argc; ++i) {
        if (std::strlen(argv[i]) != 8) return bad("a word is 8 hex digits");
        auto v = number(argv[i], 16);
        if (!v) return bad("not hexadecimal");
        if (i == 0)
            start = v;
        else
            words.push_back(*v);
    }
    std::printf("%08x\n", U_CRCST_u32Calc(*start, words.data(), static_cast<int>(words.size())));
    return 0;
}

int uid(char** argv) {
    auto mac = hex_bytes(argv[0]);
    if (!mac || mac->size() != 6) return bad("MAC is 6 bytes of hex");
    auto count = number(argv[2], 10);
    auto time = number(argv[3], 10);
    if (!count || !time) return bad("COUNT and TIME are decimal U32");
    const U64 v =
        U_QUILLON_COMMON_u64LorpathUID(mac->data(), argv[1], std::strlen(argv[1]), *count, *time);
    std::printf("%016llx\n", static_cast<unsigned long long>(v));
    return 0;
}

int envelope_cmd(char** argv) {
    auto key = hex_bytes(argv[0]);
    auto iv = hex_bytes(argv[1]);
    if (!key || key->size() != 16) return bad("KEY is 16 bytes of hex");
    if (!iv || iv->size() != 16) return bad("IV is 16 bytes of hex");
    auto c = number(argv[2], 0), p1 = number(argv[3], 0), p2 = number(argv[4], 0);
    if (!c || !p1 || !p2) return bad("CMD P1 P2 are U32 numbers");
    U_QLCRYPT_vSetDataKey(key->data());
    U_QLCRYPT_vSetIVector(iv->data());
    MSG_QUILLON_CMD cmd{*c, *p1, *p2};
    U8 buf[64];
    void* at = buf;
    int room = sizeof buf, size = 0;
    const int n = U_QLCRYPT_nGmsgSerializer(&cmd, &at, &room, &size, &DT_QUILLON_COMMAND);
    if (n < 0) return bad("envelope refused");
    print_hex(buf, static_cast<size_t>(n));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return bad(
            "usage: qlcrypt aes-cbc-enc|aes-cbc-dec|sha1|crc32w|authkey|uid|envelope-cmd ...");
    const std::string op = argv[1];
    if ((op == "aes-cbc-enc" || op == "aes-cbc-dec") && argc == 4)
        return aes_cbc(op == "aes-cbc-enc", argv[2], argv[3]);
    if (op == "sha1" && argc == 3) return sha1(argv[2]);
    if (op == "crc32w") return crc32w(argc - 2, argv + 2);
    if (op == "authkey" && argc == 2) {
        U8 k[32];
        U_QLCRYPT_vAuthKey(k);
        print_hex(k, sizeof k);
        return 0;
    }
    if (op == "uid" && argc == 6) return uid(argv + 2);
    if (op == "envelope-cmd" && argc == 7) return envelope_cmd(argv + 2);
    return bad("unknown command or wrong number of arguments");
}
