// Scalar types shared by every subsystem of korvid.
//
// The unit's code is C-like and sized for a 32-bit board; these names keep
// that vocabulary. External byte layouts never rely on them for packing: they
// are read and written field by field (see the encoders of each format).
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t U8;
typedef int8_t S8;
typedef uint16_t U16;
typedef int16_t S16;
typedef uint32_t U32;
typedef int32_t S32;
typedef uint64_t U64;
typedef int64_t S64;
typedef float F32;
typedef double F64;

typedef U8 BOOLEAN;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Task-kernel object numbers.
typedef S32 TASK;
typedef S32 MBOX;
typedef S32 SEMA;
typedef S32 QUEUE;
typedef S32 RESOURCE;
typedef S32 MAP;

// Milliseconds of the monotonic clock.
typedef U32 TICKS;
// Mail priority: smaller is more urgent.
typedef U16 PRIORITY;

// Settings-database key: four ASCII characters, the first in the least
// significant byte.
typedef U32 FOURCHARID;
constexpr FOURCHARID MAKE_FOURCHARID(char a, char b, char c, char d) {
    return static_cast<U32>(static_cast<U8>(a)) | (static_cast<U32>(static_cast<U8>(b)) << 8) |
           (static_cast<U32>(static_cast<U8>(c)) << 16) |
           (static_cast<U32>(static_cast<U8>(d)) << 24);
}
// "ABCD" -> FOURCHARID.
constexpr FOURCHARID FCID(const char (&s)[5]) {
    return MAKE_FOURCHARID(s[0], s[1], s[2], s[3]);
}

// Result of the chart-library family and of the navigation maths:
// 0x80000000 is success, failures have bit 31 clear.
typedef U32 ERRORCODE;
constexpr ERRORCODE ERRORCODE_SUCCESS = 0x80000000u;

// Scalar types of the chart-library family.
typedef unsigned char UCHAR;
typedef signed char SCHAR;
typedef int SINT;
typedef S16 SINT16;
typedef unsigned int UINT;
typedef U16 UINT16;
typedef U32 UINT32;
typedef S32 SLONG;
typedef U32 ULONG;
typedef S32 BOOL;
typedef double FLOAT;
typedef double DOUBLE;

// Dates and times of the chart-library family.
typedef U32 UT_DATE;    // DDMMYY; years below 70 are 20xx
typedef U32 UT_TIME;    // HHMMSS
typedef S32 UT_TIMEOFS; // signed HHMMSS, hours may exceed 23
typedef struct {
    UT_DATE Date;
    UT_TIME Time;
} UT_DATETIME;
