// The geographic index: the sites closest to a position, by rhumb-line
// distance or in the plane of map metres, and the sites inside an area.
#include "chartinfo/ports/Bp_priv.h"

#include "nav/maths/nv_navig.h"

#include <cstdlib>

namespace {

constexpr DOUBLE PLAIN_FAR = 10800.0; // nautical miles: half the world
constexpr DOUBLE SMART_FAR = 40076600.0 * 40076600.0;
constexpr S64 HALF_WORLD = 20038300;
constexpr S64 WORLD = 40076600;

struct SLOT {
    DOUBLE distance;
    SINT port;
};

struct SLOTS {
    SLOT slot[BP_MAX_CLOSEST];
    SINT n;
    SINT found = 0;

    SLOTS(SINT wanted, DOUBLE far)
        : n(wanted < 0                ? 0
            : wanted > BP_MAX_CLOSEST ? BP_MAX_CLOSEST
                                      : wanted) {
        for (SINT k = 0; k < n; ++k)
            slot[k] = SLOT{far, 0};
    }
    // The first slot farther than d; n when none. Ties go after the sites
    // already held, so they keep index order.
    SINT place(DOUBLE d) const {
        SINT k = 0;
        while (k < n && !(slot[k].distance > d))
            ++k;
        return k;
    }
    void insert(SINT k, DOUBLE d, SINT port) {
        for (SINT j = n - 1; j > k; --j)
            slot[j] = slot[j - 1];
        slot[k] = SLOT{d, port};
        ++found;
    }
    ERRORCODE result(SINT* list) const {
        if (found == 0) return BP_NO_SITE;
        const SINT listed = found < n ? found : n;
        list[0] = listed;
        for (SINT k = 0; k < listed; ++k)
            list[1 + k] = slot[k].port;
        return BP_SUCCESS;
    }
};

DOUBLE planar(SLONG x, SLONG y, SLONG px, SLONG py) {
    S64 dx = std::llabs(static_cast<S64>(x) - px);
    if ((x < 0) != (px < 0) && dx > HALF_WORLD) dx = WORLD - dx;
    const DOUBLE ddx = static_cast<DOUBLE>(dx), ddy = static_cast<DOUBLE>(static_cast<S64>(y) - py);
    return ddx * ddx + ddy * ddy;
}

ERRORCODE needs_tables(const BPTABLE* t) {
    return bp::present(t->SiteDataTab) && bp::present(t->GeoIndTab) ? BP_SUCCESS
                                                                    : BP_NO_SITE_TABLES;
}

struct GEO {
    SLONG x, y;
    UINT32 header_offset;
};

GEO geo(const BPTABLE* t, SINT n) {
    const UINT32 r = bp::record(t->GeoIndTab, n);
    return GEO{bp::rds32(t, r), bp::rds32(t, r + 4), bp::rd32(t, r + 8)};
}

enum class FORM { Plain, Smart };

// The distance from a search position to a site; false when it cannot be
// measured. A site too near a pole for a rhumb line is then no candidate:
// it must not end the search for every other site of the card.
bool distance(const POINT& from, const GEO& g, FORM form, DOUBLE* d) {
    if (form == FORM::Smart) {
        *d = planar(from.x, from.y, g.x, g.y);
        return true;
    }
    const POINT to{g.x, g.y};
    return !bp_IsHardError(bp_LinearDistance(&from, &to, d));
}

ERRORCODE closest(BPTABLE* t, SLONG x, SLONG y, SINT* list, SINT n, FORM form) {
    ERRORCODE rc = needs_tables(t);
    if (rc != BP_SUCCESS) return rc;
    SLOTS slots(n, form == FORM::Plain ? PLAIN_FAR : SMART_FAR);
    list[0] = 0;
    if ((rc = bp::presence(t)) != BP_SUCCESS) return rc;
    const POINT from{x, y};
    for (SINT r = 1; r <= t->GeoIndTab.nrecords; ++r) {
        const GEO g = geo(t, r);
        SINT port;
        bp::SITE s;
        if ((rc = bp::read_site_at(t, g.header_offset, &port, &s)) != BP_SUCCESS) return rc;
        if (!bp::passes_qualifier(t, s.qualifier)) continue;
        DOUBLE d;
        if (!distance(from, g, form, &d)) continue;
        const SINT k = slots.place(d);
        if (k == slots.n) continue;
        SINT pass = 0;
        if ((rc = bp_SelectSiteByType(t, port, &pass)) != BP_SUCCESS) return rc;
        if (pass) slots.insert(k, d, port);
    }
    return bp::with_presence(t, slots.result(list));
}

ERRORCODE by_service(BPTABLE* t, SLONG x, SLONG y, SINT type, SINT code, SINT* list, SINT n,
                     FORM form) {
    ERRORCODE rc = needs_tables(t);
    if (rc != BP_SUCCESS) return rc;
    SLOTS slots(n, form == FORM::Plain ? PLAIN_FAR : SMART_FAR);
    list[0] = 0;
    if ((rc = bp::presence(t)) != BP_SUCCESS) return rc;
    const POINT from{x, y};
    for (SINT r = 1; r <= t->GeoIndTab.nrecords; ++r) {
        const GEO g = geo(t, r);
        SINT flag = 0;
        if ((rc = bp::offers(t, t->SiteDataTab.BeginOfTabAddr + g.header_offset, type, code,
                             &flag)) != BP_SUCCESS)
            return rc;
        if (!flag) continue;
        DOUBLE d;
        if (!distance(from, g, form, &d)) continue;
        const SINT k = slots.place(d);
        if (k == slots.n) continue;
        SINT port;
        bp::SITE s;
        if ((rc = bp::read_site_at(t, g.header_offset, &port, &s)) != BP_SUCCESS) return rc;
        if (bp::passes_qualifier(t, s.qualifier)) slots.insert(k, d, port);
    }
    return bp::with_presence(t, slots.result(list));
}

} // namespace

ERRORCODE bp_LinearDistance(const POINT* from, const POINT* to, DOUBLE* distance) {
    if (distance == nullptr) return BP_ERR_NO_POINT;
    *distance = 0.0;
    if (from == nullptr || to == nullptr) return BP_ERR_NO_POINT;
    DOUBLE course = 0.0;
    ERRORCODE rc = nv_RouteAngle(from, to, &course);
    if (bp_IsHardError(rc)) return rc;
    POSITION a, b;
    if (bp_IsHardError(rc = nv_MeterToDegr(from, &a))) return rc;
    if (bp_IsHardError(rc = nv_MeterToDegr(to, &b))) return rc;
    return nv_CalcDistance(&a, &b, course, distance);
}

ERRORCODE bp_GetClosestPortCodes(BPTABLE* table, SLONG x, SLONG y, SINT* list, SINT n) {
    return closest(table, x, y, list, n, FORM::Plain);
}

ERRORCODE bp_SmartGetClosestPortCodes(BPTABLE* table, SLONG x, SLONG y, SINT* list, SINT n) {
    return closest(table, x, y, list, n, FORM::Smart);
}

ERRORCODE bp_GetPortCodesByService(BPTABLE* table, SLONG x, SLONG y, SINT type, SINT code,
                                   SINT* list, SINT n) {
    return by_service(table, x, y, type, code, list, n, FORM::Plain);
}

ERRORCODE bp_SmartGetPortCodesByService(BPTABLE* table, SLONG x, SLONG y, SINT type, SINT code,
                                        SINT* list, SINT n) {
    return by_service(table, x, y, type, code, list, n, FORM::Smart);
}

ERRORCODE bp_CheckSitesForService(BPTABLE* table, SINT type, SINT code) {
    ERRORCODE rc = needs_tables(table);
    if (rc != BP_SUCCESS) return rc;
    if ((rc = bp::presence(table)) != BP_SUCCESS) return rc;
    for (SINT r = 1; r <= table->GeoIndTab.nrecords; ++r) {
        const GEO g = geo(table, r);
        SINT port;
        bp::SITE s;
        if ((rc = bp::read_site_at(table, g.header_offset, &port, &s)) != BP_SUCCESS) return rc;
        if (!bp::passes_qualifier(table, s.qualifier)) continue;
        SINT flag = 0;
        if ((rc = bp::offers(table, s.header, type, code, &flag)) != BP_SUCCESS) return rc;
        if (flag) return BP_SUCCESS;
    }
    return BP_NO_SITE;
}

ERRORCODE bp_FindRangeAddrForLon(BPTABLE* table, BP_AREA* area, BP_RANGE* range) {
    *range = BP_RANGE{0, 0};
    if (area->x1 > area->x2) {
        area->x1 = nv_AllAround(area->x1);
        area->x2 = nv_AllAround(area->x2);
    }
    const SINT count = table->GeoIndTab.nrecords;
    if (count <= 0) return BP_NO_LON_RANGE;
    auto x_of = [&](SINT i) { return bp::rds32(table, bp::record(table->GeoIndTab, i + 1)); };
    SINT low = 0, high = count - 1, at = -1;
    while (low <= high) {
        const SINT probe = (low + high + 1) / 2;
        const SLONG x = x_of(probe);
        if (x > area->x2) {
            high = probe - 1;
        } else if (x >= area->x1) {
            at = probe;
            break;
        } else {
            low = probe + 1;
        }
    }
    if (at < 0) return BP_NO_LON_RANGE;
    SINT first = at, last = at;
    while (first > 0 && x_of(first - 1) >= area->x1)
        --first;
    while (last < count - 1 && x_of(last + 1) <= area->x2)
        ++last;
    *range =
        BP_RANGE{bp::record(table->GeoIndTab, first + 1), bp::record(table->GeoIndTab, last + 1)};
    return BP_SUCCESS;
}

ERRORCODE bp_ReadPortsForLat(BPTABLE* table, const BP_AREA* area, BP_RANGE* range, SINT* list,
                             SINT capacity) {
    list[0] = 0;
    const INFOTABLE& geo_tab = table->GeoIndTab;
    const UINT32 size = static_cast<UINT32>(geo_tab.recordsize);
    if (size == 0) return BP_NO_AREA_SITE;
    for (UINT32 r = range->Start; r <= range->End && r >= bp::record(geo_tab, 1); r += size) {
        const SLONG y = bp::rds32(table, r + 4);
        if (y < area->y1 || y > area->y2) continue;
        SINT port;
        bp::SITE s;
        ERRORCODE rc = bp::read_site_at(table, bp::rd32(table, r + 8), &port, &s);
        if (rc != BP_SUCCESS) return rc;
        if (!bp::passes_qualifier(table, s.qualifier)) continue;
        SINT pass = 0;
        if ((rc = bp_SelectSiteByType(table, port, &pass)) != BP_SUCCESS) return rc;
        if (!pass) continue;
        if (list[0] >= capacity) {
            range->Start = r;
            return BP_MORE;
        }
        list[++list[0]] = port;
        if (r + size < r) break;
    }
    range->Start = range->End + size;
    return list[0] > 0 ? BP_SUCCESS : BP_NO_AREA_SITE;
}

ERRORCODE bp_GetPortCodesByArea(BPTABLE* table, BP_AREA* area, BOOL restart, BP_RANGE* range,
                                SINT* list, SINT capacity) {
    ERRORCODE rc = needs_tables(table);
    if (rc != BP_SUCCESS) return rc;
    list[0] = 0;
    if ((rc = bp::presence(table)) != BP_SUCCESS) return rc;
    if (restart) {
        rc = bp_FindRangeAddrForLon(table, area, range);
        if (bp_IsHardError(rc)) return rc;
        if (rc != BP_SUCCESS) return bp::with_presence(table, BP_NO_AREA_SITE);
    }
    rc = bp_ReadPortsForLat(table, area, range, list, capacity);
    if (bp_IsHardError(rc)) return rc;
    return bp::with_presence(table, rc);
}
