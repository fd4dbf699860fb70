// What the tide library needs from its neighbours: the port-services
// database that finds a port's station record on the card and copies it out,
// the memory readers that decode a copied record, and the date and time
// utilities of the vector chart library. The library reads through these
// calls only; their owners define them (the database is chartinfo/ports/Gp_bluep.h,
// korvid_chartinfo).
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

// ------------------------------------------------------ port-services database
struct tag_BPTable;
typedef struct tag_BPTable BPTABLE;
struct tag_HarmonicInfoTable;

// The tide library's area inside the caller's BPTABLE.
struct tag_HarmonicInfoTable* bp_HarmonicInfoTable(BPTABLE* table);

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

ERRORCODE bp_GetItemId(BPTABLE* table, U16 data_table_id, U16* item);
ERRORCODE bp_SetFilterQualifier(BPTABLE* table, SITE_QUALIFIER qualifier);
ERRORCODE bp_CheckPortDataService(BPTABLE* table, SINT port_code, U16 item, U32* data_offset);
ERRORCODE bp_GetPortServiceDataInfo(BPTABLE* table, U16 item, U32 data_offset, U16* method,
                                    U16* length, U16* reference_kind, U32* reference);
// Copies at most capacity bytes of the record's data from position on; the
// buffer count is the number copied and position becomes the data length.
ERRORCODE bp_GetPortServiceDataOffset(BPTABLE* table, U16 item, U32 data_offset, U32* position,
                                      UC_BUFFER* buffer, SINT capacity);
ERRORCODE bp_GetPortServiceData(BPTABLE* table, U16 item, U32 data_offset, U32* length,
                                UC_BUFFER* buffer, SINT capacity);
ERRORCODE bp_GetCommonData(BPTABLE* table, U16 key, UC_BUFFER* buffer, SINT capacity);
// Port codes of the sites whose name begins with name: a SINT count first,
// then the codes, at most capacity SINTs in all. A null range stands for
// the whole name index.
typedef struct {
    UINT32 Start;
    UINT32 End;
} BP_RANGE;
ERRORCODE bp_GetPortCodesByName(BPTABLE* table, const char* name, BOOLEAN first_only,
                                BP_RANGE* range, BOOLEAN restart, SINT* list, SINT capacity);
