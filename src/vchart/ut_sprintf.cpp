// Fixed-point number output with the last digit rounded half up.
#include "vchart/gp_util.h"

#include <cmath>
#include <cstdint>

namespace {

// A double's integer part in base-10000 parts, least significant first: up
// to 309 decimal digits.
constexpr int kMaxParts = 100;

struct BIG {
    U32 part[kMaxParts];
    int count;
};

void add_one(BIG* n) {
    // The carry runs through every full part, so 9999 9999 + 1 becomes
    // 1 0000 0000 rather than a wrong middle group.
    for (int i = 0;; ++i) {
        if (i == n->count) n->part[n->count++] = 0;
        if (++n->part[i] < 10000) return;
        n->part[i] = 0;
    }
}

// The exact integer part of a finite non-negative magnitude, and whether
// its fraction is at least one half.
void split(double magnitude, BIG* n, bool* round_up) {
    const double whole = std::floor(magnitude);
    *round_up = magnitude - whole >= 0.5; // exact: both are doubles
    n->count = 0;
    if (whole < 9007199254740992.0) { // 2^53: the integer fits 64 bits
        U64 v = static_cast<U64>(whole);
        do {
            n->part[n->count++] = static_cast<U32>(v % 10000);
            v /= 10000;
        } while (v != 0);
        return;
    }
    // mantissa x 2^exponent, doubled exponent times in base 10000.
    int exponent = 0;
    const double mantissa = std::frexp(whole, &exponent);
    U64 m = static_cast<U64>(std::ldexp(mantissa, 53));
    exponent -= 53;
    while (m != 0) {
        n->part[n->count++] = static_cast<U32>(m % 10000);
        m /= 10000;
    }
    for (int e = 0; e < exponent; ++e) {
        U32 carry = 0;
        for (int i = 0; i < n->count; ++i) {
            const U32 v = n->part[i] * 2 + carry;
            n->part[i] = v % 10000;
            carry = v / 10000;
        }
        if (carry != 0) n->part[n->count++] = carry;
    }
}

} // namespace

SINT ut_sprintf(char* pBuffer, const char* pFormat, DOUBLE value) {
    char* out = pBuffer;
    while (*pFormat != '\0' && *pFormat != '%')
        *out++ = *pFormat++;
    if (*pFormat != '%') return 0;
    const char fill = pFormat[1];
    if (fill == '\0') return 0;
    const char width_digit = pFormat[2];
    if (width_digit < '0' || width_digit > '9' || pFormat[3] != '.') return 0;
    const char precision_digit = pFormat[4];
    if (precision_digit < '0' || precision_digit > '9') return 0;
    const int width = width_digit - '0', precision = precision_digit - '0';

    double scaled = value * std::pow(10.0, precision);
    if (std::isnan(scaled)) scaled = 0.0;
    char* number = out;
    if (scaled < 0) {
        *out++ = '-';
        scaled = -scaled;
    }
    BIG n;
    bool round_up = false;
    if (std::isinf(scaled)) {
        n.part[0] = 0;
        n.count = 1;
    } else {
        split(scaled, &n, &round_up);
    }
    if (round_up) add_one(&n);

    // Digits least significant first, the point after the first precision
    // digits, zeros until there is one before the point; then reversed.
    char* digits = out;
    int written = 0;
    auto put = [&](char c) {
        *out++ = c;
        if (++written == precision && precision > 0) *out++ = '.';
    };
    for (int i = 0; i + 1 < n.count; ++i) {
        U32 v = n.part[i];
        for (int k = 0; k < 4; ++k, v /= 10)
            put(static_cast<char>('0' + v % 10));
    }
    for (U32 v = n.part[n.count - 1]; v != 0; v /= 10)
        put(static_cast<char>('0' + v % 10));
    while (written < precision + 1)
        put('0');
    for (char* q = out - 1; digits < q; ++digits, --q) {
        const char t = *digits;
        *digits = *q;
        *q = t;
    }
    *out = '\0';

    const int length = static_cast<int>(out - number);
    if (length < width) {
        const int gap = width - length;
        for (int i = length; i >= 0; --i) // the terminator moves too
            number[i + gap] = number[i];
        for (int i = 0; i < gap; ++i)
            number[i] = fill;
        out += gap;
    }
    return static_cast<SINT>(out - pBuffer);
}
