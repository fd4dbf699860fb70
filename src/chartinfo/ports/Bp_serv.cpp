// Site service data: which table holds an item's data, a site's data
// offset, the station index record and record head, the data bytes, and
// the card's common data.
#include "chartinfo/ports/Bp_priv.h"

namespace {

constexpr U16 MIN_DIRECTORY_ENTRIES = 9;

// The index record of a data offset inside the data table at T, checked
// against the table's own header; then its station record's address and
// data length, checked against the table's end.
struct STATION_AT {
    UINT32 index;  // file address of the index record
    UINT32 record; // file address of the station record
    U16 length;    // data bytes from record + 8
};

ERRORCODE station_at(BPTABLE* t, U16 item, UINT32 offset, STATION_AT* s) {
    UINT32 table = 0;
    ERRORCODE rc = bp_GetServiceTableAddr(t, item, &table);
    if (rc != BP_SUCCESS) return rc;
    if (table == 0) return BP_ERR_NO_TABLE;
    const U64 end = table + static_cast<U64>(bp::rd32(t, table));
    const U16 size = bp::rd16(t, table + 8), count = bp::rd16(t, table + 10);
    if (offset < 12 || offset >= 12u + static_cast<UINT32>(count) * size || size < 6 ||
        table + static_cast<U64>(offset) + 6 > end)
        return BP_ERR_BAD_OFFSET;
    s->index = table + offset;
    const UINT32 r = bp::rd32(t, s->index + 2);
    if (table + static_cast<U64>(r) + 8 > end) return BP_ERR_BAD_OFFSET;
    s->record = table + r;
    s->length = bp::rd16(t, s->record + 6);
    if (s->record + static_cast<U64>(8) + s->length > end) return BP_ERR_BAD_OFFSET;
    return BP_SUCCESS;
}

// Copies bytes from a card address into a byte buffer; the count is what
// was copied.
void copy_bytes(const BPTABLE* t, UINT32 from, SINT n, UC_BUFFER* buffer) {
    if (n > UC_BUFFER_SIZE) n = UC_BUFFER_SIZE;
    if (n < 0) n = 0;
    for (SINT i = 0; i < n; ++i)
        buffer->Buff[i] = bp::rd8(t, from + static_cast<UINT32>(i));
    buffer->Count = n;
}

// The common data record of a key: its data's address and length, checked
// against table 12.
ERRORCODE common_record(BPTABLE* t, U16 key, UINT32* data, U16* length) {
    const INFOTABLE& common = t->CommonDataTab;
    if (!bp::present(common) || common.nrecords <= 0) return BP_ERR_NOT_FOUND;
    for (SINT n = 1; n <= common.nrecords; ++n) {
        const UINT32 r = bp::record(common, n);
        if (bp::rd16(t, r) != key) continue;
        *length = bp::rd16(t, r + 2);
        const U64 at = common.BeginOfTabAddr + static_cast<U64>(bp::rd32(t, r + 4));
        if (at + *length > common.EndOfTabAddr) return BP_ERR_BAD_OFFSET;
        *data = static_cast<UINT32>(at);
        return BP_SUCCESS;
    }
    return BP_ERR_NOT_FOUND;
}

} // namespace

ERRORCODE bp_ItemToDataPresence(BPTABLE* table) {
    return bp::present(table->ItemToTableTab) ? BP_SUCCESS : BP_NO_ITEM_TABLE;
}

ERRORCODE bp_GetItemId(BPTABLE* table, U16 data_table_id, U16* item) {
    if (!bp::present(table->ItemToTableTab)) return BP_NO_ITEM_TABLE;
    ERRORCODE rc = bp::presence(table);
    if (rc != BP_SUCCESS) return rc;
    const INFOTABLE& map = table->ItemToTableTab;
    rc = BP_NO_ITEM_FOR_TABLE;
    for (SINT n = 1; n <= map.nrecords; ++n) {
        const UINT32 r = bp::record(map, n);
        if (bp::rd16(table, r) == data_table_id) {
            *item = bp::rd16(table, r + 2);
            rc = BP_SUCCESS;
            break;
        }
    }
    return bp::with_presence(table, rc);
}

ERRORCODE bp_GetTableAddr(BPTABLE* table, U16 id, UINT32* address, SINT chart_id) {
    *address = 0;
    ERRORCODE rc = bp_ChartPresence(table, chart_id);
    if (rc != BP_SUCCESS) return rc;
    UINT32 base, directory;
    if ((rc = bp::locate_directory(table, chart_id, &base, &directory)) != BP_SUCCESS) return rc;
    const U16 entries = bp::rd16(chart_id, directory + 10);
    rc = BP_ERR_NO_TABLE;
    if (entries >= MIN_DIRECTORY_ENTRIES) {
        for (U16 e = 0; e < entries; ++e) {
            const UINT32 start = base + bp::rd32(chart_id, directory + 12 + 4u * e);
            if (bp::rd16(chart_id, start + 4) == id) {
                *address = start;
                rc = BP_SUCCESS;
                break;
            }
        }
    }
    const ERRORCODE p = bp_ChartPresence(table, chart_id);
    return p != BP_SUCCESS ? p : rc;
}

ERRORCODE bp_GetServiceTableAddr(BPTABLE* table, U16 item, UINT32* address) {
    const INFOTABLE& map = table->ItemToTableTab;
    if (!bp::present(map)) return BP_NO_ITEM_TABLE;
    for (SINT n = 1; n <= map.nrecords; ++n) {
        const UINT32 r = bp::record(map, n);
        if (bp::rd16(table, r + 2) == item)
            return bp_GetTableAddr(table, bp::rd16(table, r), address, table->ChartId);
    }
    return BP_ERR_NOT_FOUND;
}

ERRORCODE bp_CheckPortDataService(BPTABLE* table, SINT port, U16 item, U32* data_offset) {
    *data_offset = 0;
    if (!bp::present(table->ItemToTableTab)) return BP_NO_ITEM_TABLE;
    ERRORCODE rc = bp::presence(table);
    if (rc != BP_SUCCESS) return rc;
    bp::SITE s;
    if ((rc = bp::read_site(table, port, &s)) != BP_SUCCESS) return rc;
    UINT32 first, n;
    if ((rc = bp::services(table, s.block, &first, &n)) != BP_SUCCESS) return rc;
    rc = BP_SUCCESS;
    for (UINT32 i = 0; i < n; ++i) {
        const UINT32 e = first + 6 * i;
        if (bp::rd16(table, e) != item) continue;
        *data_offset = bp::rd32(table, e + 2);
        if (*data_offset == 0) rc = BP_NOTHING;
        break;
    }
    if (!bp::passes_qualifier(table, s.qualifier)) rc = BP_FILTERED;
    return bp::with_presence(table, rc);
}

ERRORCODE bp_GetPortServiceDataInfo(BPTABLE* table, U16 item, U32 data_offset, U16* method,
                                    U16* length, U16* reference_kind, U32* reference) {
    if (!bp::present(table->ItemToTableTab)) return BP_NO_ITEM_TABLE;
    ERRORCODE rc = bp::presence(table);
    if (rc != BP_SUCCESS) return rc;
    STATION_AT s;
    if ((rc = station_at(table, item, data_offset, &s)) != BP_SUCCESS) return rc;
    *method = bp::rd16(table, s.index);
    *reference_kind = bp::rd16(table, s.record);
    *reference = bp::rd32(table, s.record + 2);
    *length = s.length;
    return bp::with_presence(table, BP_SUCCESS);
}

ERRORCODE bp_GetPortServiceDataOffset(BPTABLE* table, U16 item, U32 data_offset, U32* position,
                                      UC_BUFFER* buffer, SINT capacity) {
    if (!bp::present(table->ItemToTableTab)) return BP_NO_ITEM_TABLE;
    ERRORCODE rc = bp::presence(table);
    if (rc != BP_SUCCESS) return rc;
    STATION_AT s;
    if ((rc = station_at(table, item, data_offset, &s)) != BP_SUCCESS) return rc;
    SINT n = *position < s.length ? static_cast<SINT>(s.length - *position) : 0;
    if (n > capacity) n = capacity;
    copy_bytes(table, s.record + 8 + *position, n, buffer);
    *position = s.length;
    return bp::with_presence(table, BP_SUCCESS);
}

ERRORCODE bp_GetPortServiceData(BPTABLE* table, U16 item, U32 data_offset, U32* length,
                                UC_BUFFER* buffer, SINT capacity) {
    *length = 0;
    U32 position = 0;
    const ERRORCODE rc =
        bp_GetPortServiceDataOffset(table, item, data_offset, &position, buffer, capacity);
    if (rc == BP_SUCCESS) *length = position;
    return rc;
}

ERRORCODE bp_GetCommonData(BPTABLE* table, U16 key, UC_BUFFER* buffer, SINT capacity) {
    return bp_GetnCommonData(table, key, 0, capacity, buffer);
}

ERRORCODE bp_GetnCommonData(BPTABLE* table, U16 key, SINT skip, SINT capacity, UC_BUFFER* buffer) {
    if (!bp::present(table->ItemToTableTab)) return BP_NO_ITEM_TABLE;
    ERRORCODE rc = bp::presence(table);
    if (rc != BP_SUCCESS) return rc;
    UINT32 data;
    U16 length;
    if ((rc = common_record(table, key, &data, &length)) != BP_SUCCESS) return rc;
    SINT n = 0;
    if (skip >= 0 && skip < length && capacity > 0)
        n = length - skip < capacity ? length - skip : capacity;
    copy_bytes(table, data + static_cast<UINT32>(skip > 0 ? skip : 0), n, buffer);
    return bp::with_presence(table, BP_SUCCESS);
}
