// Site filters: qualifier codes, the qualifier and site type filters, and
// the counts and ranges over all sites.
#include "chartinfo/ports/Bp_priv.h"

#include <cmath>

namespace {

struct QUALIFIER_CODE {
    U16 code; // flag bits 5 to 11
    SITE_QUALIFIER qualifier;
};

constexpr QUALIFIER_CODE kQualifiers[] = {
    {0, PORT},
    {1, POINT_OF_INTEREST},
    {2, TOWN},
    {9, LAKE_POND},
    {17, SITE_QUALIFIER_TIDE_STATION},
    {25, SITE_QUALIFIER_CURRENT_STATION},
    {33, HUT},
    {41, STARTING_POINT},
    {49, RESORT},
    {57, PARK},
};

// Positions a walk on the filtered name index: the last passing record,
// and the first one when there is a record above 0.
ERRORCODE position_walk(BPTABLE* t, WALKINFOTABLE* w) {
    ERRORCODE rc = bp_SetNamePrevIdx(t, t->NameIndTab.nrecords, w);
    if (bp_IsHardError(rc)) return rc;
    w->LastIdx = w->PrevIdx;
    if (w->LastIdx > 0) {
        rc = bp_SetNameNextIdx(t, -1, w);
        if (bp_IsHardError(rc)) return rc;
        w->FirstIdx = w->NextIdx;
    }
    return BP_SUCCESS;
}

ERRORCODE set_filters(BPTABLE* t, SITE_QUALIFIER q, SITE_TYPE type, WALKINFOTABLE* w, bool clear) {
    if (!bp::present(t->SiteDataTab) || !bp::present(t->NameIndTab)) return BP_NO_SITE_TABLES;
    ERRORCODE rc = bp::presence(t);
    if (rc != BP_SUCCESS) return rc;
    t->SiteQual = q;
    t->SiteType = type;
    if (clear) *w = WALKINFOTABLE{0, 0, 0, 0};
    rc = position_walk(t, w);
    return rc != BP_SUCCESS ? rc : bp::with_presence(t, BP_SUCCESS);
}

} // namespace

ERRORCODE bp_ConvertSiteQualifier(UINT16 flags, SITE_QUALIFIER* qualifier) {
    const U16 code = (flags >> 5) & 0x7F;
    for (const QUALIFIER_CODE& q : kQualifiers) {
        if (q.code == code) {
            *qualifier = q.qualifier;
            return BP_SUCCESS;
        }
    }
    *qualifier = VOID_QUALIFIER;
    return BP_ERR_QUALIFIER;
}

ERRORCODE bp_SetSiteFilters(BPTABLE* table, SITE_QUALIFIER qualifier, SITE_TYPE type,
                            WALKINFOTABLE* walk) {
    return walk != nullptr ? set_filters(table, qualifier, type, walk, true)
                           : set_filters(table, qualifier, type, &table->WalkNameInd, false);
}

ERRORCODE bp_SetFilterQualifier(BPTABLE* table, SITE_QUALIFIER qualifier) {
    return set_filters(table, qualifier, table->SiteType, &table->WalkNameInd, true);
}

ERRORCODE bp_SelectSiteByType(BPTABLE* table, SINT port, SINT* pass) {
    if (table->SiteType == ALL_SITES) {
        *pass = 1;
        return BP_SUCCESS;
    }
    SINT main = 0;
    const ERRORCODE rc = bp_GetMainPort(table, port, &main);
    if (bp_IsHardError(rc)) return rc;
    *pass = table->SiteType == PRIMARY_SITES ? rc == BP_NO_MAIN_PORT : rc != BP_NO_MAIN_PORT;
    return BP_SUCCESS;
}

ERRORCODE bp_GetPortsNumber(BPTABLE* table, SINT* count) {
    *count = 0;
    for (SINT port = 1; port <= table->SiteDataTab.nrecords; ++port) {
        bp::SITE s;
        ERRORCODE rc = bp::read_site(table, port, &s);
        if (rc != BP_SUCCESS) return rc;
        if (!bp::passes_qualifier(table, s.qualifier)) continue;
        SINT pass = 0;
        rc = bp_SelectSiteByType(table, port, &pass);
        if (bp_IsHardError(rc)) return rc;
        *count += pass;
    }
    return BP_SUCCESS;
}

ERRORCODE bp_GetMaxSiteRange(BPTABLE* table, DOUBLE* range, SINT all) {
    *range = 0.0;
    SINT largest = 0;
    for (SINT port = 1; port <= table->SiteDataTab.nrecords; ++port) {
        bp::SITE s;
        ERRORCODE rc = bp::read_site(table, port, &s);
        if (rc != BP_SUCCESS) return rc;
        if (all == 0 && !bp::passes_qualifier(table, s.qualifier)) continue;
        const SINT k = s.flags & 0x1F;
        if (k > largest) largest = k;
    }
    if (largest != 0) *range = std::ldexp(1.0, largest - 4);
    return BP_SUCCESS;
}

ERRORCODE bp_GetMaxIconsRange(BPTABLE* table, DOUBLE* range) {
    return bp_GetMaxSiteRange(table, range, 0);
}
