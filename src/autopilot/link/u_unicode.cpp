// Name conversion. The character table is built at compile time from the
// unit's own character sets: set 0 is the first font set, set 1 the second;
// a code point that several bytes of one set stand for gets an entry per
// byte, the lowest byte first (it is the one a name is converted to).
#include "autopilot/link/u_unicode.h"

#include "graphics/g_charset.h"
#include "ui/client/u_fonts.h"

#include <array>

namespace {

constexpr int kSetA = 0; // FONT_SET_1
constexpr int kSetB = 1; // FONT_SET_2

constexpr int bytes_for(int set, char32_t cp) {
    int n = 0;
    for (int b = 1; b < 256; ++b)
        if (g_aCharset[set][b] == cp) ++n;
    return n;
}

// The k-th byte (ascending) of `set` that stands for cp, 0 when none.
constexpr U8 nth_byte(int set, char32_t cp, int k) {
    for (int b = 1; b < 256; ++b)
        if (g_aCharset[set][b] == cp && k-- == 0) return static_cast<U8>(b);
    return 0;
}

// Calls f(cp) once for each code point of either set, ascending.
template <typename F> constexpr void each_code_point(F&& f) {
    char32_t last = 0;
    for (;;) {
        char32_t next = 0x110000;
        for (int s : {kSetA, kSetB})
            for (int b = 1; b < 256; ++b) {
                const char32_t c = g_aCharset[s][b];
                if (c > last && c < next) next = c;
            }
        if (next == 0x110000) return;
        f(next);
        last = next;
    }
}

constexpr int entry_count() {
    int n = 0;
    each_code_point([&](char32_t cp) {
        const int a = bytes_for(kSetA, cp), b = bytes_for(kSetB, cp);
        n += a > b ? a : b;
    });
    return n;
}

constexpr int kEntries = entry_count();

constexpr std::array<UNICODE_TABLE_ENTRY, kEntries> make_table() {
    std::array<UNICODE_TABLE_ENTRY, kEntries> t{};
    int i = 0;
    each_code_point([&](char32_t cp) {
        const int a = bytes_for(kSetA, cp), b = bytes_for(kSetB, cp);
        for (int k = 0; k < (a > b ? a : b); ++k)
            t[i++] = {static_cast<U16>(cp), nth_byte(kSetA, cp, k), nth_byte(kSetB, cp, k)};
    });
    return t;
}

constexpr std::array<UNICODE_TABLE_ENTRY, kEntries> s_table = make_table();

// Which column of the table a language uses; -1 for a set the table lacks.
int column(U32 u32Language) {
    if (u32Language >= NUMBER_OF_LANGUAGES) return -1;
    switch (g_eFontSet[u32Language]) {
    case FONT_SET_1:
        return 0;
    case FONT_SET_2:
        return 1;
    default:
        return -1;
    }
}

U8 code_in(const UNICODE_TABLE_ENTRY& e, int col) {
    return col == 0 ? e.u8Set1 : e.u8Set2;
}

void put_error(char* pcStr, int nMaxLen) {
    static constexpr char kErr[] = "U-ERR";
    if (pcStr == nullptr || nMaxLen <= 0) return;
    int i = 0;
    for (; i < nMaxLen - 1 && kErr[i] != '\0'; ++i)
        pcStr[i] = kErr[i];
    pcStr[i] = '\0';
}

} // namespace

const UNICODE_TABLE_ENTRY* const Unicode_Table_Hex = s_table.data();
const int Unicode_Table_Count = kEntries;

void U_UNICODE_vFromVX(UCHAR16* uStr, const char* pcStr, int nMaxLen, U32 u32Language) {
    if (uStr == nullptr || nMaxLen <= 0) return;
    const int col = column(u32Language);
    int n = 0;
    if (col >= 0 && pcStr != nullptr && pcStr[0] != '\0' && nMaxLen >= 2) {
        for (; n < nMaxLen - 1 && pcStr[n] != '\0'; ++n) {
            const U8 c = static_cast<U8>(pcStr[n]);
            UCHAR16 u = 0x002E;
            for (const auto& e : s_table)
                if (code_in(e, col) == c) {
                    u = e.u16Unicode;
                    break;
                }
            uStr[n] = u;
        }
    }
    uStr[n] = 0;
}

void U_UNICODE_vToVX(char* pcStr, const UCHAR16* uStr, int nMaxLen, U32 u32Language) {
    if (pcStr == nullptr || nMaxLen <= 0) return;
    const int col = column(u32Language);
    if (col < 0 || uStr == nullptr || uStr[0] == 0 || nMaxLen < 2) {
        put_error(pcStr, nMaxLen);
        return;
    }
    int out = 0;
    // A name that fills every unit without a zero ends at nMaxLen units.
    for (int i = 0; i < nMaxLen && uStr[i] != 0 && out < nMaxLen - 1; ++i)
        for (const auto& e : s_table)
            if (e.u16Unicode == uStr[i] && code_in(e, col) != 0) {
                pcStr[out++] = static_cast<char>(code_in(e, col));
                break;
            }
    if (out == 0) {
        put_error(pcStr, nMaxLen);
        return;
    }
    pcStr[out] = '\0';
}
