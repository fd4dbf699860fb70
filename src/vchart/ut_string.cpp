// Bounded string routines and integer to text.
#include "vchart/gp_util.h"

namespace {

int lower(char c) {
    const int v = static_cast<signed char>(c);
    return v >= 'A' && v <= 'Z' ? v + ('a' - 'A') : v;
}

} // namespace

char* ut_strcpy(char* pDest, const char* pSrc) {
    char* d = pDest;
    while ((*d++ = *pSrc++) != '\0') {
    }
    return pDest;
}

char* ut_strncpy(char* pDest, const char* pSrc, SINT n) {
    if (n <= 0) return pDest;
    SINT i = 0;
    for (; i < n && pSrc[i] != '\0'; ++i)
        pDest[i] = pSrc[i];
    pDest[i] = '\0';
    return pDest;
}

char* ut_strcat(char* pDest, const char* pSrc) {
    ut_strcpy(pDest + ut_strlen(pDest), pSrc);
    return pDest;
}

char* ut_strncat(char* pDest, const char* pSrc, SINT n) {
    if (n > 0) ut_strncpy(pDest + ut_strlen(pDest), pSrc, n);
    return pDest;
}

SINT ut_strlen(const char* pStr) {
    SINT n = 0;
    while (pStr[n] != '\0')
        ++n;
    return n;
}

SINT ut_strcmp(const char* pA, const char* pB) {
    for (;; ++pA, ++pB) {
        const int a = static_cast<signed char>(*pA), b = static_cast<signed char>(*pB);
        if (a != b) return a - b;
        if (a == 0) return 0;
    }
}

SINT ut_stricmp(const char* pA, const char* pB) {
    for (;; ++pA, ++pB) {
        const int a = lower(*pA), b = lower(*pB);
        if (a != b) return a - b;
        if (a == 0) return 0;
    }
}

SINT ut_strnicmp(const char* pA, const char* pB, SINT n) {
    int diff = 0;
    for (SINT i = 0; i < n; ++i) {
        const int a = lower(pA[i]), b = lower(pB[i]);
        diff = a - b;
        if (diff != 0 || a == 0) break;
    }
    return diff;
}

char* ut_itoa(SINT value, char* pBuffer, SINT base) {
    if (base != 2 && base != 10 && base != 16) return nullptr;
    char* p = pBuffer;
    // The magnitude in unsigned arithmetic: negating INT_MIN is undefined.
    U32 u = static_cast<U32>(value);
    if (base == 10 && value < 0) {
        *p++ = '-';
        u = 0u - u;
    }
    char* digits = p;
    const U32 b = static_cast<U32>(base);
    do {
        *p++ = "0123456789abcdef"[u % b];
        u /= b;
    } while (u != 0);
    *p = '\0';
    for (char* q = p - 1; digits < q; ++digits, --q) {
        const char t = *digits;
        *digits = *q;
        *q = t;
    }
    return pBuffer;
}
