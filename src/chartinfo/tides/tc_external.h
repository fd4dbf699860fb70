// What the tide library needs from its neighbours: the types of the
// port-services database's records (its calls, which find a port's station
// record on the card and copy it out, are declared with it in
// chartinfo/ports/Gp_bluep.h), the memory readers that decode a copied
// record, and the date and time utilities of the vector chart library.
#pragma once

#include "chart/access/t_chart_readb.h"
#include "core/runtime/types.h"
#include "vchart/gp_util.h"

// ---------------------------------------------------------------- date, time
// ut_date2time, ut_time2date, the offset and date-time routines are the
// vector chart library's (vchart/gp_util.h).

// ------------------------------------------------------ memory record readers
// ch_ReadByteCache, ch_ReadWordCache, ch_GetChUDblWordCache and
// ch_ReadFloatCache decode a record copied into memory (chart/access/t_chart_readb.h).

// ------------------------------------------------ port-services database's types
struct tag_BPTable;
typedef struct tag_BPTable BPTABLE;
struct tag_HarmonicInfoTable;

// Site qualifiers the tide code filters by: tide stations 5, current stations
// 6, any site 11 (the struct CURRENT_STATION takes the plain name here).
typedef U32 SITE_QUALIFIER;
constexpr SITE_QUALIFIER SITE_QUALIFIER_TIDE_STATION = 5;
constexpr SITE_QUALIFIER SITE_QUALIFIER_CURRENT_STATION = 6;
constexpr SITE_QUALIFIER GENERIC_SITE = 11;

// A copied record: count of bytes held, then the bytes.
enum { UC_BUFFER_SIZE = 1536 };
typedef struct {
    SINT Count;
    UCHAR Buff[UC_BUFFER_SIZE];
} UC_BUFFER;

// A range of the name index (bp_GetPortCodesByName).
typedef struct {
    UINT32 Start;
    UINT32 End;
} BP_RANGE;
