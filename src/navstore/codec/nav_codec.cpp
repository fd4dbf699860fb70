// Field-by-field codecs of the navigation records. All byte-order work of
// the store happens in this file.
#include "navstore/codec/nav_codec.h"

#include "core/runtime/byte_cursor.h"
#include "navstore/store/t_nav_nvram.h"

#include <algorithm>
#include <cstring>

namespace {

// A byte cursor with the order of the fields it handles. Every buffer is
// sized from its layout; the cursor checks each field against it anyway.
struct Out {
    ByteWriter w;
    NavOrder order;
    Out(U8* p, size_t n, NavOrder o) : w(p, n), order(o) {}
    static ByteOrder bo(NavOrder o) {
        return o == NavOrder::Big ? ByteOrder::big : ByteOrder::little;
    }
    void u8(U8 v) { w.u8(v); }
    void u16(U16 v, NavOrder o) { w.uint(v, 2, bo(o)); }
    void u32(U32 v, NavOrder o) { w.uint(v, 4, bo(o)); }
    void u64(U64 v, NavOrder o) { w.uint(v, 8, bo(o)); }
    void u16(U16 v) { u16(v, order); }
    void u32(U32 v) { u32(v, order); }
    void s32(S32 v) { u32(static_cast<U32>(v), order); }
    void point(const POINT& pt) {
        s32(pt.x);
        s32(pt.y);
    }
    void bytes(const void* src, size_t n) { w.write(src, n); }
};

struct In {
    ByteReader r;
    NavOrder order;
    In(const U8* p, size_t n, NavOrder o) : r(p, n), order(o) {}
    U8 u8() { return r.u8(); }
    U16 u16(NavOrder o) { return static_cast<U16>(r.uint(2, Out::bo(o))); }
    U32 u32(NavOrder o) { return static_cast<U32>(r.uint(4, Out::bo(o))); }
    U64 u64(NavOrder o) { return r.uint(8, Out::bo(o)); }
    U16 u16() { return u16(order); }
    U32 u32() { return u32(order); }
    S32 s32() { return static_cast<S32>(u32(order)); }
    POINT point() {
        POINT pt;
        pt.x = s32();
        pt.y = s32();
        return pt;
    }
    void bytes(void* dst, size_t n) { r.copy(dst, n); }
};

// The 60-byte track header in the cursor's order.
void put_track_header(Out& o, const TRACK_HEADER& h) {
    o.u16(h.u16Count);
    o.u16(h.u16FirstDelta);
    o.u32(h.u32DateTime);
    o.point(h.ptFirst);
    o.point(h.ptLast);
    o.point(h.ptLowerLeft);
    o.point(h.ptUpperRight);
    o.bytes(h.sName, sizeof h.sName);
}

void get_track_header(In& i, TRACK_HEADER* h) {
    h->u16Count = i.u16();
    h->u16FirstDelta = i.u16();
    h->u32DateTime = i.u32();
    h->ptFirst = i.point();
    h->ptLast = i.point();
    h->ptLowerLeft = i.point();
    h->ptUpperRight = i.point();
    i.bytes(h->sName, sizeof h->sName);
}

// A recorded path in the cursor's order. The stream form (`stream`) leaves
// the fields it does not convert in the unit's own order and zeroes the
// closest-point fields, which mean nothing on another unit; the flash
// form keeps everything.
void put_lorpath(Out& o, const LORPATH* p, bool stream) {
    const LORPATH_HEADER& h = p->tHeader;
    constexpr NavOrder mem = NavOrder::Little;
    o.u32(h.nCount);
    o.u32(h.u32DateTime);
    o.bytes(h.sName, sizeof h.sName);
    o.u32(h.pad1, mem);
    o.u32(h.u32Flags, mem);
    o.u32(h.u32TotalLengthFt);
    o.u32(h.u32DateTimeLastUsed);
    o.u32(h.u32Visible);
    o.u32(h.u32Style);
    o.u32(h.u32Color);
    o.point(h.ptLowerLeft);
    o.point(h.ptUpperRight);
    o.u64(h.u64UID, o.order);
    o.u32(h.u32LastModifiedTimeNDate);
    o.u32(h.u32DisplayedOnChart, mem);
    o.u32(stream ? 0 : h.u32ClosestTP);
    o.u32(stream ? 0 : h.u32ClosestDTG);
    o.u32(stream ? 0 : h.u32ClosestBRG);
    o.u32(h.u32MMCToLorpathId, mem);
    o.u32(static_cast<U32>(h.ptOriginPt.x), mem);
    o.u32(static_cast<U32>(h.ptOriginPt.y), mem);
    o.u32(h.u32PointsHash, mem);
    o.bytes(h.pad, sizeof h.pad);
    const size_t n = h.nCount < static_cast<size_t>(NAV_MAX_LORPATH_POINTS)
                         ? h.nCount
                         : static_cast<size_t>(NAV_MAX_LORPATH_POINTS);
    for (size_t k = 0; k < static_cast<size_t>(NAV_MAX_LORPATH_POINTS); ++k) {
        const NavOrder ord = k < n ? o.order : mem;
        o.u32(static_cast<U32>(p->aTrackPoints[k].x), ord);
        o.u32(static_cast<U32>(p->aTrackPoints[k].y), ord);
    }
}

void get_lorpath(In& i, LORPATH* p, bool stream) {
    LORPATH_HEADER& h = p->tHeader;
    constexpr NavOrder mem = NavOrder::Little;
    h.nCount = i.u32();
    h.u32DateTime = i.u32();
    i.bytes(h.sName, sizeof h.sName);
    h.pad1 = i.u32(mem);
    h.u32Flags = i.u32(mem);
    h.u32TotalLengthFt = i.u32();
    h.u32DateTimeLastUsed = i.u32();
    h.u32Visible = i.u32();
    h.u32Style = i.u32();
    h.u32Color = i.u32();
    h.ptLowerLeft = i.point();
    h.ptUpperRight = i.point();
    h.u64UID = i.u64(i.order);
    h.u32LastModifiedTimeNDate = i.u32();
    h.u32DisplayedOnChart = i.u32(mem);
    h.u32ClosestTP = i.u32();
    h.u32ClosestDTG = i.u32();
    h.u32ClosestBRG = i.u32();
    if (stream) h.u32ClosestTP = h.u32ClosestDTG = h.u32ClosestBRG = 0;
    h.u32MMCToLorpathId = i.u32(mem);
    h.ptOriginPt.x = static_cast<S32>(i.u32(mem));
    h.ptOriginPt.y = static_cast<S32>(i.u32(mem));
    h.u32PointsHash = i.u32(mem);
    i.bytes(h.pad, sizeof h.pad);
    const size_t n = h.nCount < static_cast<size_t>(NAV_MAX_LORPATH_POINTS)
                         ? h.nCount
                         : static_cast<size_t>(NAV_MAX_LORPATH_POINTS);
    for (size_t k = 0; k < static_cast<size_t>(NAV_MAX_LORPATH_POINTS); ++k) {
        const NavOrder ord = k < n ? i.order : mem;
        p->aTrackPoints[k].x = static_cast<S32>(i.u32(ord));
        p->aTrackPoints[k].y = static_cast<S32>(i.u32(ord));
    }
}

// The record files the store keeps: the slots of each type's table and the
// bytes of its record that the scan reads (a track's header alone).
struct NavFileRow {
    U8 type;
    S32 slots;
    size_t bytes;
};
constexpr NavFileRow kFileRows[] = {
    {NAV_FILE_TRACK, NAV_MAX_TRACKS, NAV_TRACK_HEADER_BYTES},
    {NAV_FILE_WAYPOINT, NAV_MAX_WAYPOINTS, NAV_WAYPOINT_BYTES},
    {NAV_FILE_ROUTE, NAV_MAX_ROUTES, NAV_ROUTE_BYTES},
    {NAV_FILE_LORPATH, NAV_MAX_LORPATHS, NAV_LORPATH_BYTES},
};

} // namespace

void nav_put_slot(const WAYPOINT* p, U8 out[NAV_WAYPOINT_BYTES], NavOrder order) {
    const U8 kind = p->u8Status & WP_KIND_MASK;
    // A free slot travels untouched: its bytes are whatever the last owner
    // left, in the unit's own order.
    Out o{out, NAV_WAYPOINT_BYTES, kind == WP_KIND_FREE ? NavOrder::Little : order};
    const NAV_SLOT* s = reinterpret_cast<const NAV_SLOT*>(p);
    if (kind == WP_KIND_GROUP_HEADER) {
        const GROUP_HEADER_V1& h = s->grp.header;
        o.u8(h.u8Status);
        o.u8(h.u8Icon);
        o.u16(h.u16Depth);
        o.u32(h.u32DateTime);
        o.u16(h.u16ParentIndex);
        o.u16(h.u16Reserved1);
        o.u16(h.u16FirstBodyIndex);
        o.u16(h.u16Reserved2);
        o.bytes(h.sName, sizeof h.sName);
    } else if (kind == WP_KIND_GROUP_BODY) {
        const GROUP_BODY_V1& b = s->grp.body;
        o.u8(b.u8Status);
        o.u8(b.u8Icon);
        o.u16(b.u16NextIndex);
        for (U16 item : b.u16Item)
            o.u16(item);
    } else {
        o.u8(p->u8Status);
        o.u8(p->u8Icon);
        o.u16(p->u16Depth);
        o.u32(p->u32DateTime);
        o.point(p->pt);
        o.bytes(p->sName, sizeof p->sName);
    }
}

void nav_get_slot(const U8 in[NAV_WAYPOINT_BYTES], WAYPOINT* p, NavOrder order) {
    const U8 kind = in[0] & WP_KIND_MASK;
    In i{in, NAV_WAYPOINT_BYTES, kind == WP_KIND_FREE ? NavOrder::Little : order};
    NAV_SLOT* s = reinterpret_cast<NAV_SLOT*>(p);
    if (kind == WP_KIND_GROUP_HEADER) {
        GROUP_HEADER_V1& h = s->grp.header;
        h.u8Status = i.u8();
        h.u8Icon = i.u8();
        h.u16Depth = i.u16();
        h.u32DateTime = i.u32();
        h.u16ParentIndex = i.u16();
        h.u16Reserved1 = i.u16();
        h.u16FirstBodyIndex = i.u16();
        h.u16Reserved2 = i.u16();
        i.bytes(h.sName, sizeof h.sName);
    } else if (kind == WP_KIND_GROUP_BODY) {
        GROUP_BODY_V1& b = s->grp.body;
        b.u8Status = i.u8();
        b.u8Icon = i.u8();
        b.u16NextIndex = i.u16();
        for (U16& item : b.u16Item)
            item = i.u16();
    } else {
        p->u8Status = i.u8();
        p->u8Icon = i.u8();
        p->u16Depth = i.u16();
        p->u32DateTime = i.u32();
        p->pt = i.point();
        i.bytes(p->sName, sizeof p->sName);
    }
}

void nav_put_route(const ROUTE* p, U8 out[NAV_ROUTE_BYTES], NavOrder order) {
    Out o{out, NAV_ROUTE_BYTES, order};
    o.u32(p->u32Word);
    o.u32(p->u32DateTime);
    o.bytes(p->sName, sizeof p->sName);
    const U32 n = RT_POINTS(p);
    for (U32 k = 0; k < NAV_MAX_ROUTE_POINTS; ++k)
        o.u16(p->anWaypoint[k], k < n ? order : NavOrder::Little);
}

void nav_get_route(const U8 in[NAV_ROUTE_BYTES], ROUTE* p, NavOrder order) {
    In i{in, NAV_ROUTE_BYTES, order};
    p->u32Word = i.u32();
    p->u32DateTime = i.u32();
    i.bytes(p->sName, sizeof p->sName);
    const U32 n = RT_POINTS(p);
    for (U32 k = 0; k < NAV_MAX_ROUTE_POINTS; ++k)
        p->anWaypoint[k] = i.u16(k < n ? order : NavOrder::Little);
}

void nav_get_route_v1(const U8 in[NAV_ROUTE_V1_BYTES], ROUTE* p, NavOrder order) {
    In i{in, NAV_ROUTE_V1_BYTES, order};
    memset(p, 0, sizeof *p);
    p->u32Word = i.u32();
    p->u32DateTime = i.u32();
    const U32 n = RT_COUNT(p) > 20 ? 20 : RT_COUNT(p);
    for (U32 k = 0; k < 20; ++k) {
        const U16 id = i.u16(k < n ? order : NavOrder::Little);
        p->anWaypoint[k] = id;
    }
    i.bytes(p->sName, sizeof p->sName);
}

void nav_put_track_header(const TRACK_HEADER* p, U8 out[NAV_TRACK_HEADER_BYTES]) {
    Out o{out, NAV_TRACK_HEADER_BYTES, NavOrder::Little};
    put_track_header(o, *p);
}

void nav_get_track_header(const U8 in[NAV_TRACK_HEADER_BYTES], TRACK_HEADER* p) {
    In i{in, NAV_TRACK_HEADER_BYTES, NavOrder::Little};
    get_track_header(i, p);
}

void nav_put_track(const TRACK* p, U8* out) {
    nav_put_track_header(&p->sHeader, out);
    Out o{out + NAV_TRACK_HEADER_BYTES, NAV_TRACK_BYTES - NAV_TRACK_HEADER_BYTES, NavOrder::Little};
    for (const TRACK_DELTA_DEPTH_TRIPLE& d : p->aDelta) {
        o.u16(static_cast<U16>(d.x));
        o.u16(static_cast<U16>(d.y));
        o.u16(d.u16Depth);
    }
    o.u16(p->u16Reserved);
}

void nav_get_track(const U8* in, TRACK* p) {
    nav_get_track_header(in, &p->sHeader);
    In i{in + NAV_TRACK_HEADER_BYTES, NAV_TRACK_BYTES - NAV_TRACK_HEADER_BYTES, NavOrder::Little};
    for (TRACK_DELTA_DEPTH_TRIPLE& d : p->aDelta) {
        d.x = static_cast<S16>(i.u16());
        d.y = static_cast<S16>(i.u16());
        d.u16Depth = i.u16();
    }
    p->u16Reserved = i.u16();
}

void nav_put_lorpath(const LORPATH* p, U8 out[NAV_LORPATH_BYTES]) {
    Out o{out, NAV_LORPATH_BYTES, NavOrder::Little};
    put_lorpath(o, p, false);
}

void nav_get_lorpath(const U8 in[NAV_LORPATH_BYTES], LORPATH* p) {
    In i{in, NAV_LORPATH_BYTES, NavOrder::Little};
    get_lorpath(i, p, false);
}

void nav_put_file_header(const FILE_HEADER* p, U8 out[NAV_FILE_HEADER_BYTES]) {
    Out o{out, NAV_FILE_HEADER_BYTES, NavOrder::Little};
    o.u32(p->U32FSVersion);
    o.u8(p->u8Type);
    o.u8(p->u8Version);
    o.u16(p->u16Index);
}

void nav_get_file_header(const U8 in[NAV_FILE_HEADER_BYTES], FILE_HEADER* p) {
    In i{in, NAV_FILE_HEADER_BYTES, NavOrder::Little};
    p->U32FSVersion = i.u32();
    p->u8Type = i.u8();
    p->u8Version = i.u8();
    p->u16Index = i.u16();
}

BOOLEAN T_NAV_NVRAM_bRouteUsable(const ROUTE* pRoute) {
    return RT_COUNT(pRoute) <= NAV_MAX_ROUTE_POINTS;
}

BOOLEAN T_NAV_NVRAM_bTrackHeaderUsable(const TRACK_HEADER* pHeader) {
    return pHeader->u16Count <= TRACK_MAX_POINTS && pHeader->u16FirstDelta < TRACK_MAX_DELTAS;
}

BOOLEAN T_NAV_NVRAM_bLorpathUsable(const LORPATH* pLorpath) {
    return pLorpath->tHeader.nCount <= NAV_MAX_LORPATH_POINTS;
}

NavFileVerdict nav_read_record_file(const U8* pBytes, size_t nRead, U64 fileBytes,
                                    NavFileRecord* pOut) {
    if (nRead < NAV_FILE_HEADER_BYTES) return NavFileVerdict::ShortHeader;
    FILE_HEADER& h = pOut->header;
    nav_get_file_header(pBytes, &h);
    if (h.U32FSVersion != NAV_FS_VERSION) return NavFileVerdict::WrongFormat;
    const NavFileRow* row = std::find_if(std::begin(kFileRows), std::end(kFileRows),
                                         [&](const NavFileRow& r) { return r.type == h.u8Type; });
    if (row == std::end(kFileRows)) return NavFileVerdict::OtherType;
    if (h.u16Index >= row->slots) return NavFileVerdict::IndexOutOfRange;
    if (nRead < NAV_FILE_HEADER_BYTES + row->bytes) return NavFileVerdict::ShortRecord;
    const U8* rec = pBytes + NAV_FILE_HEADER_BYTES;
    switch (h.u8Type) {
    case NAV_FILE_TRACK:
        // The header is all that stays in memory, but the body must be
        // whole for a load to be meaningful.
        if (fileBytes < NAV_FILE_HEADER_BYTES + NAV_TRACK_BYTES) return NavFileVerdict::ShortRecord;
        nav_get_track_header(rec, &pOut->track);
        return T_NAV_NVRAM_bTrackHeaderUsable(&pOut->track) ? NavFileVerdict::Record
                                                            : NavFileVerdict::CountBeyond;
    case NAV_FILE_WAYPOINT:
        nav_get_slot(rec, &pOut->waypoint, NavOrder::Little);
        return NavFileVerdict::Record;
    case NAV_FILE_ROUTE:
        nav_get_route(rec, &pOut->route, NavOrder::Little);
        return T_NAV_NVRAM_bRouteUsable(&pOut->route) ? NavFileVerdict::Record
                                                      : NavFileVerdict::CountBeyond;
    default:
        nav_get_lorpath(rec, &pOut->lorpath);
        return T_NAV_NVRAM_bLorpathUsable(&pOut->lorpath) ? NavFileVerdict::Record
                                                          : NavFileVerdict::CountBeyond;
    }
}

void nav_put_journal_start(S32 x, S32 y, U16 depth, U8 out[NAV_JOURNAL_START_BYTES]) {
    Out o{out, NAV_JOURNAL_START_BYTES, NavOrder::Little};
    o.s32(x);
    o.s32(y);
    o.u16(depth);
}

void nav_get_journal_start(const U8 in[NAV_JOURNAL_START_BYTES], S32* x, S32* y, U16* depth) {
    In i{in, NAV_JOURNAL_START_BYTES, NavOrder::Little};
    *x = i.s32();
    *y = i.s32();
    *depth = i.u16();
}

void nav_put_journal_delta(S16 dx, S16 dy, U16 depth, U8 out[NAV_JOURNAL_DELTA_BYTES]) {
    Out o{out, NAV_JOURNAL_DELTA_BYTES, NavOrder::Little};
    o.u16(static_cast<U16>(dx));
    o.u16(static_cast<U16>(dy));
    o.u16(depth);
}

void nav_get_journal_delta(const U8 in[NAV_JOURNAL_DELTA_BYTES], S16* dx, S16* dy, U16* depth) {
    In i{in, NAV_JOURNAL_DELTA_BYTES, NavOrder::Little};
    *dx = static_cast<S16>(i.u16());
    *dy = static_cast<S16>(i.u16());
    *depth = i.u16();
}

// --- Stream forms of tracks and recorded paths ------------------------------------------

void nav_put_track_be(const TRACK* p, U8* out) {
    Out o{out, NAV_TRACK_BYTES, NavOrder::Big};
    put_track_header(o, p->sHeader);
    // Entries past the count and the reserved word travel as they lie in
    // memory (little-endian).
    const size_t n = std::min<size_t>(p->sHeader.u16Count, TRACK_MAX_DELTAS);
    for (size_t k = 0; k < TRACK_MAX_DELTAS; ++k) {
        const NavOrder ord = k < n ? NavOrder::Big : NavOrder::Little;
        const TRACK_DELTA_DEPTH_TRIPLE& d = p->aDelta[k];
        o.u16(static_cast<U16>(d.x), ord);
        o.u16(static_cast<U16>(d.y), ord);
        o.u16(d.u16Depth, ord);
    }
    o.u16(p->u16Reserved, NavOrder::Little);
}

void nav_get_track_be(const U8* in, TRACK* p) {
    In i{in, NAV_TRACK_BYTES, NavOrder::Big};
    get_track_header(i, &p->sHeader);
    const size_t n = std::min<size_t>(p->sHeader.u16Count, TRACK_MAX_DELTAS);
    for (size_t k = 0; k < TRACK_MAX_DELTAS; ++k) {
        const NavOrder ord = k < n ? NavOrder::Big : NavOrder::Little;
        TRACK_DELTA_DEPTH_TRIPLE& d = p->aDelta[k];
        d.x = static_cast<S16>(i.u16(ord));
        d.y = static_cast<S16>(i.u16(ord));
        d.u16Depth = i.u16(ord);
    }
    p->u16Reserved = i.u16(NavOrder::Little);
}

void nav_get_old_track_be(const U8* in, size_t ring, NavOldTrack* p) {
    In i{in, nav_old_track_bytes(ring), NavOrder::Big};
    p->u16Count = i.u16();
    p->u16FirstDelta = i.u16();
    p->u32DateTime = i.u32();
    p->ptFirst = i.point();
    p->ptLast = i.point();
    i.bytes(p->sName, sizeof p->sName);
    p->deltas.assign(ring, POINT{0, 0});
    const size_t n = p->u16Count < ring ? p->u16Count : ring;
    for (size_t k = 0; k < ring; ++k) {
        const NavOrder ord = k < n ? NavOrder::Big : NavOrder::Little;
        p->deltas[k].x = static_cast<S16>(i.u16(ord));
        p->deltas[k].y = static_cast<S16>(i.u16(ord));
    }
}

void nav_put_lorpath_be(const LORPATH* p, U8 out[NAV_LORPATH_BYTES]) {
    Out o{out, NAV_LORPATH_BYTES, NavOrder::Big};
    put_lorpath(o, p, true);
}

void nav_get_lorpath_be(const U8 in[NAV_LORPATH_BYTES], LORPATH* p) {
    In i{in, NAV_LORPATH_BYTES, NavOrder::Big};
    get_lorpath(i, p, true);
}
