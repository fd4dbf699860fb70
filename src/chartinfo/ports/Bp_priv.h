// What the port-services modules share: reads at a file address of the
// table's card file, table record addresses and the site reads every query
// starts from. Not for other subsystems.
#pragma once

#include "chartinfo/ports/Gp_bluep.h"

namespace bp {

inline U8 rd8(SINT id, UINT32 address) {
    CHART_CONTEXT c{id, address};
    return static_cast<U8>(ch_ReadByte(&c));
}
inline U16 rd16(SINT id, UINT32 address) {
    CHART_CONTEXT c{id, address};
    return static_cast<U16>(ch_ReadWord(&c));
}
inline U32 rd32(SINT id, UINT32 address) {
    CHART_CONTEXT c{id, address};
    return ch_GetChUDblWord(&c);
}
inline S32 rds32(SINT id, UINT32 address) {
    CHART_CONTEXT c{id, address};
    return ch_GetChSDblWord(&c);
}
inline U8 rd8(const BPTABLE* t, UINT32 address) {
    return rd8(t->ChartId, address);
}
inline U16 rd16(const BPTABLE* t, UINT32 address) {
    return rd16(t->ChartId, address);
}
inline U32 rd32(const BPTABLE* t, UINT32 address) {
    return rd32(t->ChartId, address);
}
inline S32 rds32(const BPTABLE* t, UINT32 address) {
    return rds32(t->ChartId, address);
}

inline bool present(const INFOTABLE& tab) {
    return tab.BeginOfTabAddr != 0;
}

// File address of record n (1-based) of a table. Card values are 32 bits:
// an address that would pass 4 GiB wraps, reads bytes that are not the
// record's and is caught by the checks of the reader, never by memory.
inline UINT32 record(const INFOTABLE& tab, SINT n) {
    return tab.BeginOfTabAddr + 12u +
           static_cast<UINT32>(n - 1) * static_cast<UINT32>(tab.recordsize);
}
// The address just past the last record.
inline UINT32 records_end(const INFOTABLE& tab) {
    return record(tab, tab.nrecords + 1);
}

// Strings copied from a card: at most length - 1 characters up to the
// terminator, never reading at or past end; buffer[length - 1] (or the
// terminator after the copy) is always 0. False when the text met end
// before its terminator.
bool copy_text(SINT id, UINT32 address, UINT32 end, char* buffer, SINT length);

// The base B and the directory's address (B + the data header's length)
// of the table's kind in that file; 0x10010011 for a bad kind 1 header.
ERRORCODE locate_directory(const BPTABLE* t, SINT chart_id, UINT32* base, UINT32* directory);

// The presence test of the table's own file.
inline ERRORCODE presence(const BPTABLE* t) {
    return bp_ChartPresence(t, t->ChartId);
}

// A failing final presence test replaces the result.
inline ERRORCODE with_presence(const BPTABLE* t, ERRORCODE rc) {
    const ERRORCODE p = presence(t);
    return p != BP_SUCCESS ? p : rc;
}

// One site as the reads see it.
struct SITE {
    UINT32 header; // file address of the header record
    UINT32 block;  // file address of the data block
    U16 flags;
    SITE_QUALIFIER qualifier;
};

// The header offset (from table 10's start) of a port code; 0x10009 for a
// code outside table 10's records.
ERRORCODE header_offset(const BPTABLE* t, SINT port, UINT32* offset);
// The port code of a header offset; 0x10009 when it is not a record start
// inside table 10.
ERRORCODE port_of(const BPTABLE* t, UINT32 offset, SINT* port);
// Reads header, data block address, flags and qualifier (0x1000A for an
// unknown qualifier code, the other fields filled).
ERRORCODE read_site(const BPTABLE* t, SINT port, SITE* site);
// The site of a header offset, as read_site, with its port code.
ERRORCODE read_site_at(const BPTABLE* t, UINT32 offset, SINT* port, SITE* site);
bool passes_qualifier(const BPTABLE* t, SITE_QUALIFIER q);
// The site's service entries: the first entry's address and their count;
// 0x1000C when the list reaches the end of table 10.
ERRORCODE services(const BPTABLE* t, UINT32 block, UINT32* first, UINT32* count);
// Whether the site (header file address) offers the service: type 1 an
// item, any other type a group.
ERRORCODE offers(BPTABLE* t, UINT32 header, SINT type, SINT code, SINT* flag);
// The main port's header offset of a site (0: it is a main port itself).
ERRORCODE main_port_offset(const BPTABLE* t, const SITE& site, UINT32* offset);

// Name index: whether record i (0-based) passes both filters, and its
// site's port code.
ERRORCODE name_record_passes(BPTABLE* t, SINT i, bool* pass, SINT* port);

// Puts codes collected at the far end of a list (list[capacity - k + 1 ..
// capacity]) behind the count at its front.
void move_to_front(SINT* list, SINT capacity, SINT k);

} // namespace bp
