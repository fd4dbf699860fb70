#include "core/runtime/base64.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char s_cBase64Chars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr U8 BASE64_PAD = 64;     // value of "="
constexpr U8 BASE64_INVALID = 65; // value of every byte outside the alphabet

constexpr std::array<U8, 256> make_decode_table() {
    std::array<U8, 256> table{};
    for (auto& v : table) {
        v = BASE64_INVALID;
    }
    for (U8 i = 0; i < 64; ++i) {
        table[static_cast<U8>(s_cBase64Chars[i])] = i;
    }
    table['='] = BASE64_PAD;
    return table;
}

constexpr std::array<U8, 256> s_u8Base64Decode = make_decode_table();

inline U8 value_of(char c) {
    return s_u8Base64Decode[static_cast<U8>(c)];
}

} // namespace

char* BASE64_pcEncode(const U8* pu8Data, int nLength) {
    if (pu8Data == nullptr || nLength <= 0) {
        return nullptr;
    }
    const size_t length = static_cast<size_t>(nLength);
    char* out = static_cast<char*>(std::malloc((length + 2) / 3 * 4 + 1));
    if (out == nullptr) {
        return nullptr;
    }
    char* p = out;
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const U32 group = (static_cast<U32>(pu8Data[i]) << 16) |
                          (static_cast<U32>(pu8Data[i + 1]) << 8) | pu8Data[i + 2];
        *p++ = s_cBase64Chars[(group >> 18) & 0x3F];
        *p++ = s_cBase64Chars[(group >> 12) & 0x3F];
        *p++ = s_cBase64Chars[(group >> 6) & 0x3F];
        *p++ = s_cBase64Chars[group & 0x3F];
    }
    const size_t rest = length - i;
    if (rest > 0) {
        U32 group = static_cast<U32>(pu8Data[i]) << 16;
        if (rest == 2) {
            group |= static_cast<U32>(pu8Data[i + 1]) << 8;
        }
        *p++ = s_cBase64Chars[(group >> 18) & 0x3F];
        *p++ = s_cBase64Chars[(group >> 12) & 0x3F];
        *p++ = rest == 2 ? s_cBase64Chars[(group >> 6) & 0x3F] : '=';
        *p++ = '=';
    }
    *p = '\0';
    return out;
}

BOOLEAN BASE64_bIsBase64(const char* pcText) {
    if (pcText == nullptr) {
        return FALSE;
    }
    const size_t length = std::strlen(pcText);
    if (length % 4 != 0) {
        return FALSE;
    }
    for (size_t i = 0; i < length; ++i) {
        const U8 v = value_of(pcText[i]);
        if (v == BASE64_INVALID) {
            return FALSE;
        }
        if (v == BASE64_PAD && i + 3 < length) {
            return FALSE;
        }
    }
    return TRUE;
}

U8* BASE64_pu8Decode(const char* pcText, int* pnLength) {
    if (pnLength != nullptr) {
        *pnLength = 0;
    }
    // Decoding is only defined for text that passes the check; anything else
    // (wrong length, foreign characters, misplaced padding) is refused here
    // rather than decoded into garbage.
    if (!BASE64_bIsBase64(pcText)) {
        return nullptr;
    }
    const size_t length = std::strlen(pcText);
    const size_t groups = length / 4;
    if (groups > static_cast<size_t>(INT_MAX) / 3) {
        return nullptr;
    }
    // One spare byte so the empty text still gives a buffer.
    U8* out = static_cast<U8*>(std::malloc(groups * 3 + 1));
    if (out == nullptr) {
        return nullptr;
    }
    size_t written = 0;
    for (size_t g = 0; g < groups; ++g) {
        const char* c = pcText + 4 * g;
        const U32 p = value_of(c[0]);
        const U32 q = value_of(c[1]);
        const U32 r = value_of(c[2]);
        const U32 s = value_of(c[3]);
        // Padding counts as the value 64 in the arithmetic; the bytes it
        // stands in for are not counted.
        out[3 * g] = static_cast<U8>(p * 4 + q / 16);
        out[3 * g + 1] = static_cast<U8>(q * 16 + r / 4);
        out[3 * g + 2] = static_cast<U8>(r * 64 + s);
        if (q == BASE64_PAD) {
            written += 0;
        } else if (r == BASE64_PAD) {
            written += 1;
        } else if (s == BASE64_PAD) {
            written += 2;
        } else {
            written += 3;
        }
    }
    if (pnLength != nullptr) {
        *pnLength = static_cast<int>(written);
    }
    return out;
}
