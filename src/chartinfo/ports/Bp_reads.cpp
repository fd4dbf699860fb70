// Site records: port codes, the per-site reads, services offered and the
// secondary sites of a main port.
#include "chartinfo/ports/Bp_priv.h"

namespace {

// Data block fields.
constexpr UINT32 ICON_EAST = 2;
constexpr UINT32 ICON_NORTH = 4;
constexpr UINT32 SERVICE_COUNT = 6;
constexpr UINT32 SERVICE_LIST = 8;
constexpr UINT32 SERVICE_ENTRY = 6;
// Header record fields.
constexpr UINT32 HEADER_GEO = 4;
constexpr UINT32 HEADER_NAME = 8;
// Name index record fields.
constexpr UINT32 NAME_MAIN = 4;
constexpr UINT32 NAME_SITE = 8;

// A read of one site that ends with the qualifier filter.
ERRORCODE filtered(const BPTABLE* t, const bp::SITE& s) {
    return bp::passes_qualifier(t, s.qualifier) ? BP_SUCCESS : BP_FILTERED;
}

} // namespace

namespace bp {

ERRORCODE header_offset(const BPTABLE* t, SINT port, UINT32* offset) {
    if (port < 1 || port > t->SiteDataTab.nrecords) return BP_ERR_BAD_OFFSET;
    *offset = 12u + static_cast<UINT32>(port - 1) * static_cast<UINT32>(t->SiteDataTab.recordsize);
    return BP_SUCCESS;
}

ERRORCODE port_of(const BPTABLE* t, UINT32 offset, SINT* port) {
    const SINT size = t->SiteDataTab.recordsize;
    if (offset < 12 || size <= 0) return BP_ERR_BAD_OFFSET;
    const UINT32 n = (offset - 12) / static_cast<UINT32>(size);
    if (n >= static_cast<UINT32>(t->SiteDataTab.nrecords)) return BP_ERR_BAD_OFFSET;
    *port = static_cast<SINT>(n) + 1;
    return BP_SUCCESS;
}

ERRORCODE read_site(const BPTABLE* t, SINT port, SITE* site) {
    UINT32 offset;
    ERRORCODE rc = header_offset(t, port, &offset);
    if (rc != BP_SUCCESS) return rc;
    site->header = t->SiteDataTab.BeginOfTabAddr + offset;
    site->block = t->SiteDataTab.BeginOfTabAddr + rd32(t, site->header);
    site->flags = rd16(t, site->block);
    return bp_ConvertSiteQualifier(site->flags, &site->qualifier);
}

ERRORCODE read_site_at(const BPTABLE* t, UINT32 offset, SINT* port, SITE* site) {
    const ERRORCODE rc = port_of(t, offset, port);
    return rc != BP_SUCCESS ? rc : read_site(t, *port, site);
}

bool passes_qualifier(const BPTABLE* t, SITE_QUALIFIER q) {
    return t->SiteQual == GENERIC_SITE || t->SiteQual == q;
}

ERRORCODE services(const BPTABLE* t, UINT32 block, UINT32* first, UINT32* count) {
    const U16 n = rd16(t, block + SERVICE_COUNT);
    // 64 bits: a data block near the top of the address space must not wrap
    // into a list that seems to fit.
    const U64 end = static_cast<U64>(block) + SERVICE_LIST + static_cast<U64>(SERVICE_ENTRY) * n;
    if (end >= t->SiteDataTab.EndOfTabAddr) return BP_ERR_PAST_END;
    *first = block + SERVICE_LIST;
    *count = n;
    return BP_SUCCESS;
}

ERRORCODE offers(BPTABLE* t, UINT32 header, SINT type, SINT code, SINT* flag) {
    return type == 1 ? bp_PortSupportItem(t, header, code, flag)
                     : bp_PortSupportGroup(t, header, code, flag);
}

ERRORCODE main_port_offset(const BPTABLE* t, const SITE& site, UINT32* offset) {
    const UINT32 name = t->NameIndTab.BeginOfTabAddr + rd32(t, site.header + HEADER_NAME);
    *offset = rd32(t, name + NAME_MAIN);
    return BP_SUCCESS;
}

ERRORCODE name_record_passes(BPTABLE* t, SINT i, bool* pass, SINT* port) {
    *pass = false;
    const UINT32 r = record(t->NameIndTab, i + 1);
    SITE s;
    ERRORCODE rc = read_site_at(t, rd32(t, r + NAME_SITE), port, &s);
    if (rc != BP_SUCCESS) return rc;
    if (!passes_qualifier(t, s.qualifier)) return BP_SUCCESS;
    SINT by_type = 0;
    rc = bp_SelectSiteByType(t, *port, &by_type);
    if (bp_IsHardError(rc)) return rc;
    *pass = by_type != 0;
    return BP_SUCCESS;
}

void move_to_front(SINT* list, SINT capacity, SINT k) {
    for (SINT i = 0; i < k; ++i)
        list[1 + i] = list[capacity - k + 1 + i];
}

} // namespace bp

ERRORCODE bp_GetPortHeaderPos(const BPTABLE* table, SINT port, UINT32* offset) {
    return bp::header_offset(table, port, offset);
}

ERRORCODE bp_CalcPortCode(BPTABLE* table, UINT32 offset, SINT* port, SITE_QUALIFIER* qualifier) {
    if (qualifier == nullptr) return bp::port_of(table, offset, port);
    bp::SITE s;
    const ERRORCODE rc = bp::read_site_at(table, offset, port, &s);
    *qualifier = s.qualifier;
    return rc;
}

ERRORCODE bp_GetPortFlag(BPTABLE* table, SINT port, UINT16* flags) {
    if (!bp::present(table->SiteDataTab)) return BP_NO_SITE_TABLES;
    bp::SITE s;
    ERRORCODE rc = bp::read_site(table, port, &s);
    if (rc == BP_ERR_BAD_OFFSET) return rc;
    *flags = s.flags;
    // This filter knows only the three commonest kinds of site.
    const U16 code = (s.flags >> 5) & 0x7F;
    if (table->SiteQual == PORT && code != 0) return BP_FILTERED;
    if (table->SiteQual == POINT_OF_INTEREST && code != 1) return BP_FILTERED;
    if (table->SiteQual == TOWN && code != 2) return BP_FILTERED;
    return BP_SUCCESS;
}

ERRORCODE bp_GetSiteQualifier(BPTABLE* table, SINT port, SITE_QUALIFIER* qualifier) {
    bp::SITE s;
    ERRORCODE rc = bp::read_site(table, port, &s);
    if (rc != BP_SUCCESS) return rc;
    *qualifier = s.qualifier;
    return filtered(table, s);
}

ERRORCODE bp_GetPortName(BPTABLE* table, SINT port, char* buffer, SINT length) {
    if (!bp::present(table->SiteDataTab) || !bp::present(table->NameIndTab)) return BP_ERR_NO_TABLE;
    bp::SITE s;
    ERRORCODE rc = bp::read_site(table, port, &s);
    if (rc != BP_SUCCESS) return rc;
    const INFOTABLE& names = table->NameIndTab;
    const UINT32 r = names.BeginOfTabAddr + bp::rd32(table, s.header + HEADER_NAME);
    const UINT32 text = names.BeginOfTabAddr + bp::rd32(table, r);
    if (!bp::copy_text(table->ChartId, text, names.EndOfTabAddr, buffer, length))
        return BP_ERR_PAST_END;
    return filtered(table, s);
}

namespace {

ERRORCODE coord(BPTABLE* table, SINT port, POINT* point, bool icon) {
    if (!bp::present(table->SiteDataTab) || !bp::present(table->GeoIndTab)) return BP_ERR_NO_TABLE;
    bp::SITE s;
    ERRORCODE rc = bp::read_site(table, port, &s);
    if (rc != BP_SUCCESS) return rc;
    const UINT32 g = table->GeoIndTab.BeginOfTabAddr + bp::rd32(table, s.header + HEADER_GEO);
    point->x = bp::rds32(table, g);
    point->y = bp::rds32(table, g + 4);
    if (icon) {
        // Wrapping sums stay defined: the offsets are a few metres on a card.
        point->x = static_cast<S32>(
            static_cast<U32>(point->x) +
            static_cast<U32>(static_cast<S16>(bp::rd16(table, s.block + ICON_EAST))));
        point->y = static_cast<S32>(
            static_cast<U32>(point->y) +
            static_cast<U32>(static_cast<S16>(bp::rd16(table, s.block + ICON_NORTH))));
    }
    return filtered(table, s);
}

} // namespace

ERRORCODE bp_GetPortCoord(BPTABLE* table, SINT port, POINT* point) {
    return coord(table, port, point, false);
}

ERRORCODE bp_GetPortIconCoord(BPTABLE* table, SINT port, POINT* point) {
    return coord(table, port, point, true);
}

ERRORCODE bp_GetPortNumItems(BPTABLE* table, SINT port, SINT* count) {
    bp::SITE s;
    ERRORCODE rc = bp::read_site(table, port, &s);
    if (rc != BP_SUCCESS) return rc;
    *count = bp::rd16(table, s.block + SERVICE_COUNT);
    return filtered(table, s);
}

ERRORCODE bp_GetMainPort(BPTABLE* table, SINT port, SINT* main) {
    if (!bp::present(table->SiteDataTab) || !bp::present(table->NameIndTab)) return BP_ERR_NO_TABLE;
    ERRORCODE rc = bp::presence(table);
    if (rc != BP_SUCCESS) return rc;
    bp::SITE s;
    rc = bp::read_site(table, port, &s);
    if (rc != BP_SUCCESS) return rc;
    UINT32 m;
    bp::main_port_offset(table, s, &m);
    if (m == 0) return BP_NO_MAIN_PORT;
    rc = bp::port_of(table, m, main);
    if (rc != BP_SUCCESS) return rc;
    return filtered(table, s);
}

ERRORCODE bp_PortSupportItem(BPTABLE* table, UINT32 header, SINT item, SINT* flag) {
    *flag = 0;
    UINT32 first, n;
    const UINT32 block = table->SiteDataTab.BeginOfTabAddr + bp::rd32(table, header);
    ERRORCODE rc = bp::services(table, block, &first, &n);
    if (rc != BP_SUCCESS) return rc;
    for (UINT32 i = 0; i < n; ++i) {
        if (bp::rd16(table, first + SERVICE_ENTRY * i) == item) {
            *flag = 1;
            break;
        }
    }
    return BP_SUCCESS;
}

ERRORCODE bp_PortSupportGroup(BPTABLE* table, UINT32 header, SINT group, SINT* flag) {
    *flag = 0;
    UINT32 first, n;
    const UINT32 block = table->SiteDataTab.BeginOfTabAddr + bp::rd32(table, header);
    ERRORCODE rc = bp::services(table, block, &first, &n);
    if (rc != BP_SUCCESS) return rc;
    const INFOTABLE& items = table->ItemTab;
    for (UINT32 i = 0; i < n; ++i) {
        const U16 item = bp::rd16(table, first + SERVICE_ENTRY * i);
        // An item the catalogue lacks belongs to no group.
        if (item < 1 || item > items.nrecords) continue;
        if (bp::rd16(table, bp::record(items, item) + 4) == group) {
            *flag = 1;
            break;
        }
    }
    return BP_SUCCESS;
}

ERRORCODE bp_GetSecondaryPortCodesByMainPortCode(BPTABLE* table, SINT main, BP_RANGE* range,
                                                 BOOL restart, SINT* list, SINT capacity) {
    const INFOTABLE& names = table->NameIndTab;
    if (!bp::present(table->SiteDataTab) || !bp::present(names)) return BP_NO_SITE_TABLES;
    if (restart) *range = BP_RANGE{bp::record(names, 1), bp::records_end(names)};
    list[0] = 0;
    const UINT32 size = static_cast<UINT32>(names.recordsize);
    if (size == 0) return BP_NO_SITE;
    for (UINT32 r = range->Start; r < range->End && r >= bp::record(names, 1); r += size) {
        if (bp::rd32(table, r + NAME_MAIN) == 0) continue;
        SINT port;
        bp::SITE s;
        ERRORCODE rc = bp::read_site_at(table, bp::rd32(table, r + NAME_SITE), &port, &s);
        if (rc != BP_SUCCESS) return rc;
        if (!bp::passes_qualifier(table, s.qualifier)) continue;
        SINT its_main = 0;
        rc = bp_GetMainPort(table, port, &its_main);
        if (bp_IsHardError(rc)) return rc;
        if (rc != BP_SUCCESS || its_main != main) continue;
        if (list[0] >= capacity) {
            range->Start = r;
            return BP_MORE;
        }
        list[++list[0]] = port;
    }
    range->Start = range->End;
    return list[0] > 0 ? BP_SUCCESS : BP_NO_SITE;
}
