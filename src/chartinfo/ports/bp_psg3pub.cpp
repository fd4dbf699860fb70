// Extra service data (chart objects tied to a site by S-57 code and unique
// identifier) and external file names (a site's pilot-book pages), each
// read in batches that continue from a context the caller keeps.
#include "chartinfo/ports/Bp_priv.h"

namespace {

constexpr U16 EXTRA_DATA_TABLE = 15;
constexpr UINT32 NAME_SIZE = 128;
constexpr UINT32 GROUP_HEAD = 6;
constexpr UINT32 ENTITY = 6;

// A group's entity count (its low 16 bits) and code (its low byte), the
// group checked to end inside the section.
ERRORCODE group_at(const BPTABLE* t, UINT32 g, UINT32 end, UINT32* n, U8* code) {
    if (static_cast<U64>(g) + GROUP_HEAD > end) return BP_ERR_PAST_END;
    *n = bp::rd32(t, g) & 0xFFFFu;
    *code = static_cast<U8>(bp::rd16(t, g + 4) & 0xFF);
    if (static_cast<U64>(g) + GROUP_HEAD + static_cast<U64>(ENTITY) * *n > end)
        return BP_ERR_PAST_END;
    return BP_SUCCESS;
}

// Reads entities from the context's next handle into the batch, from the
// group at the first handle, while the group has some and the batch room.
ERRORCODE read_entities(BPTABLE* t, SERVICEDATA_INFO* info, UINT32 n, U8 code) {
    XF2_SECTION_CONTEXT& c = info->ServiceContext;
    SERVICE_DATA& d = info->ServiceData;
    while (c.uNextEntityIndex < n && d.uNoOfEntites < BP_XF2_BATCH) {
        XF2DATA& x = d.XF2Data[d.uNoOfEntites];
        const ERRORCODE rc = bp_GetExtFileName(t, bp::rd16(t, c.uNextHandle), x.FileName, 0);
        if (bp_IsHardError(rc)) return rc;
        if (rc != BP_SUCCESS && rc != BP_NO_ITEM_TABLE) x.FileName[0] = '\0';
        x.S57Code = code;
        x.UniqueID = bp::rd32(t, c.uNextHandle + 2);
        c.uNextHandle += ENTITY;
        ++c.uNextEntityIndex;
        ++d.uNoOfEntites;
    }
    return BP_SUCCESS;
}

// The site's section of table 15: start and end from its index record.
ERRORCODE section_of(BPTABLE* t, SINT port, UINT32* start, UINT32* end) {
    U16 item;
    ERRORCODE rc = bp_GetItemId(t, EXTRA_DATA_TABLE, &item);
    if (rc != BP_SUCCESS) return rc;
    U32 offset = 0;
    if ((rc = bp_CheckPortDataService(t, port, item, &offset)) != BP_SUCCESS) return rc;
    if (offset == 0) return BP_ABSENT;
    UINT32 table = 0;
    if ((rc = bp_GetServiceTableAddr(t, item, &table)) != BP_SUCCESS) return rc;
    if (table == 0) return BP_ERR_NO_TABLE;
    const U16 size = bp::rd16(t, table + 8), count = bp::rd16(t, table + 10);
    const U64 table_end = table + static_cast<U64>(bp::rd32(t, table));
    if (offset < 12 || offset >= 12u + static_cast<UINT32>(count) * size || size < 4)
        return BP_ERR_BAD_OFFSET;
    const bool last = offset + size >= 12u + static_cast<UINT32>(count) * size;
    const U64 s = table + static_cast<U64>(bp::rd32(t, table + offset));
    // The last section ends 4 bytes before the table does.
    const U64 e =
        last ? table_end - 4 : table + static_cast<U64>(bp::rd32(t, table + offset + size));
    if (s > e || e > table_end) return BP_ERR_BAD_OFFSET;
    *start = static_cast<UINT32>(s);
    *end = static_cast<UINT32>(e);
    return BP_SUCCESS;
}

} // namespace

ERRORCODE bp_GetExtFileName(BPTABLE* table, UINT32 number, UCHAR* buffer, SINT mode) {
    const ERRORCODE map = bp_ItemToDataPresence(table);
    if (bp_IsHardError(map)) return map;
    const INFOTABLE& names = table->ExternalFileNameDataTab;
    buffer[0] = '\0';
    if (!bp::present(names)) return BP_ERR_NO_TABLE;
    UINT32 at;
    if (mode == 0) {
        if (number < 1 || number > static_cast<UINT32>(names.nrecords)) return BP_ERR_BAD_OFFSET;
        at = bp::record(names, static_cast<SINT>(number));
    } else {
        if (names.BeginOfTabAddr + static_cast<U64>(number) + 4 > names.EndOfTabAddr)
            return BP_ERR_PAST_END;
        at = names.BeginOfTabAddr + number;
    }
    const UINT32 text = names.BeginOfTabAddr + bp::rd32(table, at);
    for (UINT32 i = 0;; ++i) {
        if (i == NAME_SIZE - 1) {
            buffer[NAME_SIZE - 1] = '\0';
            return BP_ERR_NAME_TOO_LONG;
        }
        if (static_cast<U64>(text) + i >= names.EndOfTabAddr) {
            buffer[i] = '\0';
            return BP_ERR_PAST_END;
        }
        buffer[i] = bp::rd8(table, text + i);
        if (buffer[i] == '\0') break;
    }
    return map;
}

ERRORCODE bp_getSpecificS57CodeData(BPTABLE* table, UINT16 s57, SERVICEDATA_INFO* info) {
    (void)s57; // the group was found by the first call
    XF2_SECTION_CONTEXT& c = info->ServiceContext;
    info->ServiceData.uNoOfEntites = 0;
    if (c.uNextHandle >= c.uEndHandle) return BP_NO_MORE;
    UINT32 n;
    U8 code;
    ERRORCODE rc = group_at(table, c.uFirstHandle, c.uEndHandle, &n, &code);
    if (rc != BP_SUCCESS) return rc;
    c.uLastS57Code = code;
    if ((rc = read_entities(table, info, n, code)) != BP_SUCCESS) return rc;
    return info->ServiceData.uNoOfEntites == BP_XF2_BATCH ? BP_MORE : BP_SUCCESS;
}

ERRORCODE bp_getAllS57CodeData(BPTABLE* table, SERVICEDATA_INFO* info) {
    XF2_SECTION_CONTEXT& c = info->ServiceContext;
    info->ServiceData.uNoOfEntites = 0;
    if (static_cast<U64>(c.uFirstHandle) + GROUP_HEAD > c.uEndHandle) return BP_NO_MORE;
    while (info->ServiceData.uNoOfEntites < BP_XF2_BATCH) {
        UINT32 n;
        U8 code;
        ERRORCODE rc = group_at(table, c.uFirstHandle, c.uEndHandle, &n, &code);
        if (rc != BP_SUCCESS) return rc;
        c.uLastS57Code = code;
        if ((rc = read_entities(table, info, n, code)) != BP_SUCCESS) return rc;
        if (c.uNextEntityIndex < n) break;
        const UINT32 next = c.uFirstHandle + GROUP_HEAD + ENTITY * n;
        if (static_cast<U64>(next) + GROUP_HEAD > c.uEndHandle) break;
        c.uFirstHandle = next;
        c.uNextEntityIndex = 0;
        c.uNextHandle = next + GROUP_HEAD;
    }
    return info->ServiceData.uNoOfEntites == BP_XF2_BATCH ? BP_MORE : BP_SUCCESS;
}

ERRORCODE bp_GetXF2ServiceData(BPTABLE* table, SINT port, UINT16 s57, SINT first,
                               SERVICEDATA_INFO* info) {
    XF2_SECTION_CONTEXT& c = info->ServiceContext;
    if (first) {
        UINT32 start, end;
        ERRORCODE rc = section_of(table, port, &start, &end);
        if (rc != BP_SUCCESS) return rc;
        c = XF2_SECTION_CONTEXT{start, end, start + GROUP_HEAD, 0, 0};
        info->ServiceData.uNoOfEntites = 0;
        if (s57 != 0) {
            UINT32 g = start;
            for (;;) {
                UINT32 n;
                U8 code;
                if (static_cast<U64>(g) + GROUP_HEAD > end) return BP_NOTHING;
                if ((rc = group_at(table, g, end, &n, &code)) != BP_SUCCESS) return rc;
                if (code == (s57 & 0xFF)) break;
                g += GROUP_HEAD + ENTITY * n;
            }
            c.uFirstHandle = g;
            c.uNextHandle = g + GROUP_HEAD;
        }
    }
    if (s57 == 0) {
        const ERRORCODE rc = bp_getAllS57CodeData(table, info);
        return rc == BP_SUCCESS && info->ServiceData.uNoOfEntites == 0 ? BP_NOTHING : rc;
    }
    const ERRORCODE rc = bp_getSpecificS57CodeData(table, s57, info);
    if ((rc == BP_SUCCESS || rc == BP_NO_MORE) && info->ServiceData.uNoOfEntites == 0)
        return c.uNextEntityIndex != 0 ? BP_NO_MORE : BP_NOTHING;
    return rc;
}

ERRORCODE bp_GetExternFileName(BPTABLE* table, SINT port, SINT first, EXTERNALFILENAME_INFO* info) {
    SECTION_CONTEXT& c = info->ServiceContext;
    if (first) {
        info->ExtFileName[0] = '\0';
        bp::SITE s;
        ERRORCODE rc = bp::read_site(table, port, &s);
        if (rc != BP_SUCCESS) return rc;
        UINT32 list, n;
        if ((rc = bp::services(table, s.block, &list, &n)) != BP_SUCCESS) return rc;
        c = SECTION_CONTEXT{list, list + ENTITY * n, list};
    }
    const UINT32 names = table->ExternalFileNameDataTab.BeginOfTabAddr;
    bool matched = false;
    for (UINT32 e = c.uNextHandle; e < c.uEndHandle; e += ENTITY) {
        UINT32 data = 0;
        if (names == 0 || bp_GetServiceTableAddr(table, bp::rd16(table, e), &data) != BP_SUCCESS ||
            data != names)
            continue;
        if (matched) {
            c.uNextHandle = e;
            return BP_MORE;
        }
        matched = true;
        const ERRORCODE rc = bp_GetExtFileName(table, bp::rd32(table, e + 2), info->ExtFileName, 1);
        if (bp_IsHardError(rc)) return rc;
    }
    c.uNextHandle = c.uEndHandle;
    if (matched) return BP_SUCCESS;
    info->ExtFileName[0] = '\0';
    return first ? BP_NO_SERVICES : BP_NO_MORE;
}
