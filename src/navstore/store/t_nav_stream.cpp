// The navigation item stream: item headers, the accepted record kinds, the
// producer that cuts the unit's data into 1024-byte segments and the
// consumer that reassembles received segments into items.
#include "navstore/store/t_nav_stream.h"
#include "navstore/store/t_nav_space.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/l_utils.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr U8 kBadIceHoleIcon = 31;
constexpr U8 kStayvorIcon = 71;
constexpr S32 kMapHalfWidth = 20038300;
constexpr S32 kMapWidth = 40076600;
constexpr S32 kMapMaxY = 15433198;
constexpr size_t kRingV2 = 1999;

// One accepted (type, version, size) combination; size 0 marks the track
// whose length does not fit the size field.
struct Accepted {
    U8 type;
    U8 version;
    U16 size;
    long recordBytes;
};
constexpr Accepted kAccepted[] = {
    {NAV_ITEM_TRACK, 2, 8048, 8040}, {NAV_ITEM_TRACK, 3, 0, static_cast<long>(NAV_TRACK_BYTES)},
    {NAV_ITEM_SLOT, 2, 36, 28},      {NAV_ITEM_SLOT, 3, 36, 28},
    {NAV_ITEM_ROUTE, 3, 136, 128},   {NAV_ITEM_LORPATH, 1, 3080, 3072},
};

// Position-hold waypoints of record version 2 were stored with the ice-hole
// icon; their default names start "SV".
void repair_stayvor_icon(WAYPOINT* w) {
    if (WP_KIND(w) != WP_KIND_FREE && w->u8Icon == kBadIceHoleIcon && w->sName[0] == 'S' &&
        w->sName[1] == 'V')
        w->u8Icon = kStayvorIcon;
}

// An older track's ring of deltas, unrolled into the current form.
void unroll_old_track(const NavOldTrack& o, size_t ring, TRACK* t) {
    memset(t, 0, sizeof *t);
    TRACK_HEADER& h = t->sHeader;
    h.ptFirst = h.ptLowerLeft = h.ptUpperRight = o.ptFirst;
    h.ptLast = o.ptLast;
    h.u32DateTime = o.u32DateTime;
    memcpy(h.sName, o.sName, sizeof h.sName);
    h.u16FirstDelta = 0;
    S64 x = o.ptFirst.x, y = o.ptFirst.y;
    // The count (the first point and its deltas) claims no more points than
    // the ring holds deltas for.
    const size_t n = std::min<size_t>(o.u16Count, ring);
    h.u16Count = static_cast<U16>(std::min<size_t>(o.u16Count, ring + 1));
    for (size_t i = 0; i < n; ++i) {
        const POINT& d = o.deltas[(o.u16FirstDelta + i) % ring];
        t->aDelta[i].x = static_cast<S16>(d.x);
        t->aDelta[i].y = static_cast<S16>(d.y);
        x += static_cast<S16>(d.x);
        if (x > kMapHalfWidth) x -= kMapWidth;
        if (x < -kMapHalfWidth) x += kMapWidth;
        y = std::clamp<S64>(y + static_cast<S16>(d.y), -kMapMaxY, kMapMaxY);
        h.ptLowerLeft.x = std::min(h.ptLowerLeft.x, static_cast<S32>(x));
        h.ptLowerLeft.y = std::min(h.ptLowerLeft.y, static_cast<S32>(y));
        h.ptUpperRight.x = std::max(h.ptUpperRight.x, static_cast<S32>(x));
        h.ptUpperRight.y = std::max(h.ptUpperRight.y, static_cast<S32>(y));
    }
}

// The highest waypoint file version the start-up scan met per slot (0: no
// file); held only between the scan and the rewrite.
std::unique_ptr<U8[]> s_pu8WaypointFileVersion;
// A file of another version than the current one was met: only then can a
// slot's highest version call for a rewrite.
bool s_bOtherVersionMet = false;

// --- Producer state ---
enum class Fill { Done, Tracks, Slots, Routes };
struct Producer {
    bool running = false;
    // The selection space a selected export streams, or null for the unit.
    NAV_DATA_SPACE* space = nullptr;
    Fill state = Fill::Done;
    S32 index = 0;
    std::vector<U8> item; // the current item, converted
    size_t pos = 0;
};
Producer s_fill;

bool slot_qualifies(const WAYPOINT* w, bool groups) {
    const U8 kind = WP_KIND(w);
    if (kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB) return true;
    return groups && (kind == WP_KIND_GROUP_HEADER || kind == WP_KIND_GROUP_BODY);
}

void put_header(U8 type, U16 size, S32 index, size_t recordBytes) {
    s_fill.item.assign(NAV_ITEM_HEADER_BYTES + recordBytes, 0);
    const NAV_DATA_STRUCTURE_HEADER h{type, 3, size, static_cast<U16>(index), 0};
    nav_put_item_header(&h, s_fill.item.data());
    s_fill.pos = 0;
}

const WAYPOINT* fill_slot(S32 i) {
    return s_fill.space ? &s_fill.space->pWaypoint[i].wp : nav_own(i);
}

const ROUTE* fill_route(S32 i) {
    return s_fill.space ? &s_fill.space->pRoute[i] : &g_nav.s_Route[i];
}

// Builds the next item into the fill buffer; false when the stream ended.
bool next_item(bool groups) {
    for (;;) {
        switch (s_fill.state) {
        case Fill::Done:
            return false;
        case Fill::Tracks:
            if (s_fill.index >= NAV_MAX_TRACKS) {
                s_fill.state = Fill::Slots;
                s_fill.index = 0;
                continue;
            }
            if (g_nav.s_TrackHeader[s_fill.index].u16Count != 0) {
                const S32 i = s_fill.index++;
                TRACK* t = T_NAV_NVRAM_pLoadTrack(static_cast<U16>(i));
                put_header(NAV_ITEM_TRACK, 0, i, NAV_TRACK_BYTES);
                nav_put_track_be(t, s_fill.item.data() + NAV_ITEM_HEADER_BYTES);
                T_NAV_NVRAM_vReleaseTrack();
                return true;
            }
            ++s_fill.index;
            continue;
        case Fill::Slots:
            if (s_fill.index >= NAV_MAX_WAYPOINTS) {
                s_fill.state = Fill::Routes;
                s_fill.index = 0;
                continue;
            }
            if (slot_qualifies(fill_slot(s_fill.index), groups)) {
                const S32 i = s_fill.index++;
                WAYPOINT w = *fill_slot(i);
                if (!groups) {
                    // Receivers without groups know neither the newer icons
                    // nor hidden waypoints.
                    WAYPOINT c{};
                    c.u8Status = static_cast<U8>(w.u8Status & ~WP_HIDE);
                    c.u8Icon = w.u8Icon > 30 ? 0 : w.u8Icon;
                    c.u16Depth = w.u16Depth;
                    c.u32DateTime = w.u32DateTime;
                    c.pt = w.pt;
                    memcpy(c.sName, w.sName, sizeof c.sName);
                    w = c;
                }
                put_header(NAV_ITEM_SLOT, 36, i, NAV_WAYPOINT_BYTES);
                nav_put_slot(&w, s_fill.item.data() + NAV_ITEM_HEADER_BYTES, NavOrder::Big);
                return true;
            }
            ++s_fill.index;
            continue;
        case Fill::Routes:
            if (s_fill.index >= NAV_MAX_ROUTES) {
                s_fill.state = Fill::Done;
                continue;
            }
            if (!RT_IS_FREE(fill_route(s_fill.index))) {
                const S32 i = s_fill.index++;
                put_header(NAV_ITEM_ROUTE, 136, i, NAV_ROUTE_BYTES);
                nav_put_route(fill_route(i), s_fill.item.data() + NAV_ITEM_HEADER_BYTES,
                              NavOrder::Big);
                return true;
            }
            ++s_fill.index;
            continue;
        }
    }
}

U32 fill_segment(U8* out, bool groups) {
    if (!s_fill.running) return 0;
    size_t n = 0;
    while (n < NAV_STREAM_SEGMENT_BYTES) {
        if (s_fill.pos < s_fill.item.size()) {
            const size_t k =
                std::min(NAV_STREAM_SEGMENT_BYTES - n, s_fill.item.size() - s_fill.pos);
            memcpy(out + n, s_fill.item.data() + s_fill.pos, k);
            n += k;
            s_fill.pos += k;
            continue;
        }
        if (!next_item(groups)) break;
    }
    if (n == 0) nav_stream_fill_end();
    return static_cast<U32>(n);
}

// --- Consumer state ---
struct Consumer {
    bool running = false;
    bool stopped = false; // a refused header or the padding ended the stream
    bool refused = false; // the stream stopped at an item the unit does not take
    std::vector<U8> item;
    size_t have = 0;
    long expected = 0; // bytes still missing of the current item; -1: header split
    std::vector<std::unique_ptr<NavItem>> gathered;
    size_t perType[5] = {}; // gathered items by type (NAV_ITEM_TRACK .. NAV_ITEM_LORPATH)
};
Consumer s_save;

// The most items of a type a stream can bring: one per table slot. A sender
// repeating items for ever (a track is 128 KiB each) would otherwise hold
// memory without bound until the commit.
size_t type_limit(U8 u8Type) {
    switch (u8Type) {
    case NAV_ITEM_TRACK:
        return NAV_MAX_TRACKS;
    case NAV_ITEM_SLOT:
        return NAV_MAX_WAYPOINTS;
    case NAV_ITEM_ROUTE:
        return NAV_MAX_ROUTES;
    case NAV_ITEM_LORPATH:
        return NAV_MAX_LORPATHS;
    default:
        return 0;
    }
}

void item_complete() {
    NAV_DATA_STRUCTURE_HEADER h;
    nav_get_item_header(s_save.item.data(), &h);
    auto it = std::make_unique<NavItem>();
    if (T_NAV_DATA_nConvertRecord(&h, s_save.item.data() + NAV_ITEM_HEADER_BYTES,
                                  s_save.have - NAV_ITEM_HEADER_BYTES, it.get())) {
        if (h.u8Type >= std::size(s_save.perType) ||
            ++s_save.perType[h.u8Type] > type_limit(h.u8Type)) {
            log_me("nav stream: more items of type %u than the unit holds, stream stopped",
                   static_cast<unsigned>(h.u8Type));
            s_save.stopped = true;
            s_save.refused = true;
        } else {
            s_save.gathered.push_back(std::move(it));
        }
    }
    s_save.have = 0;
    s_save.expected = 0;
}

// The header is whole in the save buffer: the item's remaining length, or
// -1 when the unit does not take it (the stream stops).
long begin_item() {
    NAV_DATA_STRUCTURE_HEADER h;
    nav_get_item_header(s_save.item.data(), &h);
    const long rec = nav_item_record_bytes(&h, static_cast<long>(NAV_TRACK_BYTES));
    if (rec < 0) {
        // The sender's padding after the last item (zeros or 0x1A) ends the
        // stream quietly; anything else is worth a line.
        const bool padding = (h.u8Type == 0 && h.u16Size == 0) || h.u8Type == 0x1A;
        if (!padding) {
            log_me("nav stream: item type %u version %u size %u refused, stream stopped", h.u8Type,
                   h.u8Version, h.u16Size);
            s_save.refused = true;
        }
        s_save.stopped = true;
        return -1;
    }
    return static_cast<long>(NAV_ITEM_HEADER_BYTES) + rec - static_cast<long>(s_save.have);
}

// Why the gathered stream may not replace the store, or null: it must have
// ended at its end or at the sender's padding, with an item the unit takes.
const char* stream_incomplete() {
    if (s_save.refused) return "the upload stopped at an item the unit does not take";
    if (s_save.expected > 0) return "the upload ended inside an item";
    if (s_save.expected == -1 && !s_save.stopped) {
        // A header cut by the end: only padding may be cut so.
        for (size_t i = 0; i < s_save.have; ++i)
            if (s_save.item[i] != 0 && s_save.item[i] != 0x1A)
                return "the upload ended inside an item";
    }
    for (const auto& it : s_save.gathered)
        if (it->header.u8Type != NAV_ITEM_LORPATH) return nullptr;
    return "the upload brought no item";
}

void install_slot(U16 index, const WAYPOINT& w) {
    WAYPOINT* dst = nav_own(index);
    *dst = w;
    if (g_nav.s_nMaxUsedWaypointIndex[0] < index + 1) g_nav.s_nMaxUsedWaypointIndex[0] = index + 1;
    T_NAV_NVRAM_vSaveWaypoint(dst, index, TRUE);
    g_nav.s_WaypointHashTable[index] =
        WP_IS_GROUP_KIND(WP_KIND(dst)) ? 0 : T_NAV_TWR_u16HashWaypoint(dst);
}

void install(const NavItem& it) {
    const U16 index = it.header.u16Index;
    switch (it.header.u8Type) {
    case NAV_ITEM_SLOT:
        if (index < NAV_MAX_WAYPOINTS) install_slot(index, it.slot);
        break;
    case NAV_ITEM_ROUTE:
        if (index < NAV_MAX_ROUTES && !T_NAV_NVRAM_bRouteUsable(&it.route)) {
            // Later walks over the route trust its count; the slot stays free.
            log_me("nav stream: route %u with %u points refused", index,
                   static_cast<unsigned>(RT_COUNT(&it.route)));
        } else if (index < NAV_MAX_ROUTES) {
            g_nav.s_Route[index] = it.route;
            g_nav.s_RouteBackup[index] = it.route;
            T_NAV_NVRAM_vSaveRoute(&it.route, index, TRUE);
        }
        break;
    case NAV_ITEM_TRACK:
        if (index < NAV_MAX_TRACKS && it.track &&
            !T_NAV_NVRAM_bTrackHeaderUsable(&it.track->sHeader)) {
            log_me("nav stream: track %u with %u points from delta %u refused", index,
                   it.track->sHeader.u16Count, it.track->sHeader.u16FirstDelta);
        } else if (index < NAV_MAX_TRACKS && it.track) {
            T_NAV_NVRAM_vSaveTrack(it.track.get(), index, TRUE);
            g_nav.s_TrackHeader[index] = it.track->sHeader;
            T_NAV_vSetTrackVisibility(index, TRUE);
        }
        break;
    default:
        break; // recorded paths and unknown kinds do not travel this way
    }
}

} // namespace

// --- Headers and records ------------------------------------------------------------

void nav_get_item_header(const U8 in[NAV_ITEM_HEADER_BYTES], NAV_DATA_STRUCTURE_HEADER* p) {
    ByteReader r(in, NAV_ITEM_HEADER_BYTES);
    p->u8Type = r.u8();
    p->u8Version = r.u8();
    p->u16Size = r.u16be();
    p->u16Index = r.u16be();
    p->u16Reserved = r.u16le(); // not converted
}

void nav_put_item_header(const NAV_DATA_STRUCTURE_HEADER* p, U8 out[NAV_ITEM_HEADER_BYTES]) {
    ByteWriter w(out, NAV_ITEM_HEADER_BYTES);
    w.u8(p->u8Type);
    w.u8(p->u8Version);
    w.uint(p->u16Size, 2, ByteOrder::big);
    w.uint(p->u16Index, 2, ByteOrder::big);
    w.uint(p->u16Reserved, 2, ByteOrder::little);
}

long nav_item_record_bytes(const NAV_DATA_STRUCTURE_HEADER* p, long recordBytesIfZero) {
    for (const Accepted& a : kAccepted) {
        if (a.type != p->u8Type || a.version != p->u8Version || a.size != p->u16Size) continue;
        if (a.size == 0 && recordBytesIfZero != a.recordBytes) return -1;
        return a.recordBytes;
    }
    return -1;
}

bool T_NAV_DATA_nConvertRecord(const NAV_DATA_STRUCTURE_HEADER* h, const U8* rec, size_t n,
                               NavItem* out) {
    const long want = nav_item_record_bytes(h, static_cast<long>(NAV_TRACK_BYTES));
    if (want < 0 || static_cast<size_t>(want) != n) return false;
    out->header = *h;
    switch (h->u8Type) {
    case NAV_ITEM_SLOT:
        nav_get_slot(rec, &out->slot, NavOrder::Big);
        if (h->u8Version == 2) repair_stayvor_icon(&out->slot);
        break;
    case NAV_ITEM_ROUTE:
        nav_get_route(rec, &out->route, NavOrder::Big);
        break;
    case NAV_ITEM_TRACK:
        out->track = std::make_unique<TRACK>();
        if (h->u8Version == 3) {
            nav_get_track_be(rec, out->track.get());
        } else {
            NavOldTrack old;
            nav_get_old_track_be(rec, kRingV2, &old);
            unroll_old_track(old, kRingV2, out->track.get());
        }
        out->header.u16Size = 0;
        break;
    case NAV_ITEM_LORPATH:
        out->lorpath = std::make_unique<LORPATH>();
        nav_get_lorpath_be(rec, out->lorpath.get());
        break;
    default:
        return false;
    }
    out->header.u8Version = h->u8Type == NAV_ITEM_LORPATH ? 1 : 3;
    return true;
}

// --- Producer -----------------------------------------------------------------------

void T_NAV_DATA_vFillBufferInit(void) {
    if (s_fill.running) nav_stream_fill_end();
    NAV_LOCK();
    s_fill.running = true;
    s_fill.space = nullptr;
    s_fill.state = Fill::Tracks;
    s_fill.index = 0;
    s_fill.item.clear();
    s_fill.item.reserve(NAV_ITEM_MAX_BYTES);
    s_fill.pos = 0;
}

void nav_stream_fill_skip_tracks(void) {
    if (s_fill.running && s_fill.state == Fill::Tracks) {
        s_fill.state = Fill::Slots;
        s_fill.index = 0;
    }
}

U32 T_NAV_DATA_u32FillBufferSegment(U8* pu8Buffer, const void*) {
    return fill_segment(pu8Buffer, true);
}

void nav_stream_fill_space_init(NAV_DATA_SPACE* pSpace) {
    T_NAV_DATA_vFillBufferInit();
    s_fill.space = pSpace;
    s_fill.state = pSpace && pSpace->pWaypoint && pSpace->pRoute ? Fill::Slots : Fill::Done;
}

U32 T_NAV_DATA_u32FillSelectedBufferSegment(U8* pu8Buffer) {
    return fill_segment(pu8Buffer, true);
}

U32 T_NAV_DATA_u32FillNoGroupBufferSegment(U8* pu8Buffer) {
    return fill_segment(pu8Buffer, false);
}

void nav_stream_fill_end(void) {
    if (!s_fill.running) return;
    s_fill.running = false;
    s_fill.space = nullptr;
    s_fill.state = Fill::Done;
    std::vector<U8>().swap(s_fill.item);
    nav_unlock();
}

// --- Consumer -----------------------------------------------------------------------

void T_NAV_DATA_vSaveBufferInit(void) {
    if (s_save.running) T_NAV_DATA_vSaveBufferFree();
    NAV_LOCK();
    s_save.running = true;
    s_save.stopped = false;
    s_save.refused = false;
    s_save.item.assign(NAV_ITEM_MAX_BYTES, 0);
    s_save.have = 0;
    s_save.expected = 0;
    s_save.gathered.clear();
    std::fill(std::begin(s_save.perType), std::end(s_save.perType), 0);
}

void T_NAV_DATA_vSaveBufferSegment(U32 u32Count, const U8* pu8Buffer) {
    if (!s_save.running || s_save.stopped || u32Count == 0 || !pu8Buffer) return;
    const size_t n = std::min<size_t>(u32Count, NAV_STREAM_SEGMENT_BYTES);
    size_t pos = 0;
    while (pos < n && !s_save.stopped) {
        if (s_save.expected == -1 && !s_save.stopped) {
            // A header split at the previous segment's end.
            const size_t k = std::min(NAV_ITEM_HEADER_BYTES - s_save.have, n - pos);
            memcpy(s_save.item.data() + s_save.have, pu8Buffer + pos, k);
            s_save.have += k;
            pos += k;
            if (s_save.have < NAV_ITEM_HEADER_BYTES) continue;
            s_save.expected = begin_item();
            if (s_save.expected < 0) break;
        } else if (s_save.expected > 0) {
            const size_t k = std::min(static_cast<size_t>(s_save.expected), n - pos);
            memcpy(s_save.item.data() + s_save.have, pu8Buffer + pos, k);
            s_save.have += k;
            pos += k;
            s_save.expected -= static_cast<long>(k);
        } else {
            // A new item begins.
            const size_t k = std::min(NAV_ITEM_HEADER_BYTES, n - pos);
            memcpy(s_save.item.data(), pu8Buffer + pos, k);
            s_save.have = k;
            pos += k;
            if (k < NAV_ITEM_HEADER_BYTES) {
                s_save.expected = -1;
                break;
            }
            s_save.expected = begin_item();
            if (s_save.expected < 0) break;
        }
        if (s_save.expected == 0 && s_save.have >= NAV_ITEM_HEADER_BYTES) item_complete();
    }
}

size_t nav_stream_saved_items(void) {
    return s_save.gathered.size();
}

bool nav_stream_save_commit(void) {
    if (!s_save.running) return false;
    const char* why = stream_incomplete();
    if (why) {
        log_me("nav stream: %s, the stored data stays", why);
        return false;
    }
    NAV_GUARD();
    // The new set is written beside the old one and replaces it whole, or
    // not at all: a kill or a full flash leaves the old set.
    if (!T_NAV_NVRAM_bBeginReplacement()) {
        log_me("nav stream: no room to write the new data beside the old, the stored data stays");
        return false;
    }
    T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
    T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    bool groups = false;
    for (const auto& it : s_save.gathered)
        groups =
            groups || (it->header.u8Type == NAV_ITEM_SLOT && WP_IS_GROUP_KIND(WP_KIND(&it->slot)));
    std::vector<bool> installed(NAV_MAX_WAYPOINTS, false);
    std::vector<const NavItem*> moved;
    for (const auto& it : s_save.gathered) {
        const U16 index = it->header.u16Index;
        const bool slot = it->header.u8Type == NAV_ITEM_SLOT && index < NAV_MAX_WAYPOINTS;
        // A sender without groups knows nothing of the unit's tree: a slot
        // number it used that the fresh tree holds is taken elsewhere.
        if (slot && !groups && WP_IS_GROUP_KIND(WP_KIND(nav_own(index)))) {
            moved.push_back(it.get());
            continue;
        }
        install(*it);
        if (slot) installed[index] = true;
    }
    for (const NavItem* it : moved) {
        const U16 to = nav_find_waypoint_slot(WP_IS_LOCKED(&it->slot), WP_KIND(&it->slot));
        if (to == NAV_NO_ID) {
            log_me("nav stream: no free slot for waypoint %u, dropped", it->header.u16Index);
            continue;
        }
        install_slot(to, it->slot);
    }
    if (!moved.empty())
        log_me("nav stream: %u waypoints moved off the group tree's slots",
               static_cast<unsigned>(moved.size()));
    T_NAV_TWR_vHashWaypoints();
    T_NAV_TWR_vHashRoutes();
    if (groups) {
        // The sender's tree replaces the fresh one that the deletion built.
        for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
            if (!installed[i] && WP_IS_GROUP_KIND(WP_KIND(nav_own(i))))
                T_NAV_vDeleteGpWpSlot(static_cast<U16>(i));
        T_NAV_GROUP_DATA_vInitGroups();
    } else {
        // A sender without groups: everything it sent hangs below the root.
        T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup();
    }
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
    if (!T_NAV_NVRAM_bEndReplacement()) {
        log_me("nav stream: the new data could not be written whole, the stored data stays");
        // The tables follow the flash again.
        T_NAV_vInitTracksWaypointsRoutes();
        return false;
    }
    return true;
}

void T_NAV_DATA_vSaveBufferFree(void) {
    if (!s_save.running) return;
    s_save.running = false;
    s_save.gathered.clear();
    std::fill(std::begin(s_save.perType), std::end(s_save.perType), 0);
    std::vector<U8>().swap(s_save.item);
    nav_unlock();
}

void T_NAV_vConvertAndSaveItem(const U8* pSource, size_t nBytes) {
    if (!pSource || nBytes < NAV_ITEM_HEADER_BYTES) return;
    NAV_DATA_STRUCTURE_HEADER h;
    nav_get_item_header(pSource, &h);
    NavItem it;
    if (!T_NAV_DATA_nConvertRecord(&h, pSource + NAV_ITEM_HEADER_BYTES,
                                   nBytes - NAV_ITEM_HEADER_BYTES, &it))
        return;
    NAV_GUARD();
    install(it);
}

void T_NAV_DATA_vFixBadStayvorIcon(U16 u16Index, U8 u8Version, WAYPOINT* pWaypoint) {
    if (u16Index >= NAV_MAX_WAYPOINTS || !pWaypoint) return;
    if (!s_pu8WaypointFileVersion)
        s_pu8WaypointFileVersion = std::make_unique<U8[]>(NAV_MAX_WAYPOINTS); // zeroed
    if (u8Version == 2) repair_stayvor_icon(pWaypoint);
    if (u8Version != 0 && u8Version != 3) s_bOtherVersionMet = true;
    U8& seen = s_pu8WaypointFileVersion[u16Index];
    if (u8Version > seen) seen = u8Version;
}

void T_NAV_DATA_vRewriteFlaggedWaypoints(const NAV_SLOT* pTable) {
    if (!s_pu8WaypointFileVersion) return;
    if (!s_bOtherVersionMet) pTable = nullptr; // every file is of the current version
    for (U16 i = 0; pTable && i < NAV_MAX_WAYPOINTS; ++i) {
        const U8 version = s_pu8WaypointFileVersion[i];
        const U8 kind = WP_KIND(&pTable[i].wp);
        if (version == 0 || version == 3 || kind == WP_KIND_FREE || kind == WP_KIND_TEMPORARY)
            continue;
        T_NAV_NVRAM_vSaveWaypoint(&pTable[i].wp, i, FALSE);
    }
    s_pu8WaypointFileVersion.reset();
    s_bOtherVersionMet = false;
}

std::unique_ptr<NavItem> T_NAV_DATA_pvReadItem(FILE* pFile, NAV_DATA_STRUCTURE_HEADER* pHeader,
                                               long fileBytes) {
    if (!pFile || !pHeader) return nullptr;
    const long rec =
        nav_item_record_bytes(pHeader, fileBytes - static_cast<long>(NAV_ITEM_HEADER_BYTES));
    if (rec < 0) return nullptr;
    std::vector<U8> buf(static_cast<size_t>(rec));
    if (fread(buf.data(), 1, buf.size(), pFile) != buf.size()) return nullptr;
    auto it = std::make_unique<NavItem>();
    if (!T_NAV_DATA_nConvertRecord(pHeader, buf.data(), buf.size(), it.get())) return nullptr;
    *pHeader = it->header;
    return it;
}
