// Station record loaders. Records are copied from the card into the
// BPTABLE's buffer and parsed from memory; every read is checked against the
// bytes actually copied, so a short or damaged record fails with
// TC_ERR_MISSING instead of reading stale buffer contents.

#include "chartinfo/tides/TC_load.h"

#include "chartinfo/tides/TC_comm.h"
#include "chartinfo/tides/tc_priv.h"
#include "chartinfo/ports/Gp_bluep.h"

#include <cmath>

namespace {

// Times of day and time differences (minutes) lie within a day; larger
// values are damage and would overflow the event arithmetic, which works in
// 32-bit seconds.
bool damaged_minutes(FLOAT v) {
    return !IsNaF(&v) && std::fabs(v) > 1440.0;
}

struct READER {
    const UCHAR* base;
    SINT count;
    const UCHAR* cursor;

    bool has(SINT offset, SINT bytes) const { return offset >= 0 && offset + bytes <= count; }
    void seek(SINT offset) { cursor = base + offset; }
    SINT word() { return ch_ReadWordCache(&cursor); }
    SINT byte() { return ch_ReadByteCache(&cursor) & 0xFF; }
    FLOAT value() { return ch_ReadFloatCache(&cursor); }
};

READER reader(UC_BUFFER* b) {
    return READER{b->Buff, b->Count, b->Buff};
}

HARMONICINFOTABLE* info_of(BPTABLE* table) {
    return bp_HarmonicInfoTable(table);
}

// Time differences are hours at most; a damaged value is held to a week
// rather than overflow the 32-bit instants it is added to.
SLONG minutes_to_seconds(FLOAT minutes) {
    FLOAT s = std::trunc(minutes * 60.0);
    if (s > 604800) return 604800;
    if (s < -604800) return -604800;
    return (SLONG)s;
}

// Out-of-range mean levels saturate instead of wrapping into nonsense.
S16 to_s16(FLOAT v) {
    return tc_truncate<S16>(v);
}

U16 amplitude_of(FLOAT v) {
    FLOAT t = std::trunc(v);
    if (t <= 0) return 0;
    if (t > 65535) return 65535;
    return (U16)t;
}

UINT16 arc_minutes(FLOAT degrees) {
    FLOAT m = std::trunc(degrees * 60.0 + 0.5);
    if (m < 0 || m > 65535) return 0;
    return (UINT16)m;
}

S16 height_difference(FLOAT v, FLOAT factor) {
    FLOAT x = v * factor;
    return to_s16(x >= 0 ? x + 0.5 : x - 0.5);
}

// Reads n amplitude/phase pairs; pairs with amplitude 0 (or unreadable) are
// dropped but keep their constituent numbers.
void read_pairs(READER& r, SINT n, FLOAT factor, HARMONIC_STATION* station) {
    station->num_components = 0;
    for (SINT i = 0; i < n; ++i) {
        FLOAT amplitude = r.value();
        FLOAT phase = r.value();
        if (amplitude == 0.0 || IsNaF(&amplitude) || IsNaF(&phase)) continue;
        // A record may hold up to 150 pairs, but only 133 constituents
        // exist: pairs beyond the table have no speed and are dropped.
        if (i >= TC_CONSTITUENTS) continue;
        tide_component& c = station->components[station->num_components++];
        c.phase = tc_ToFixed(phase * (1.0 / 360.0));
        c.amplitude = amplitude_of(amplitude * factor);
        c.index = (UINT16)i;
    }
}

ERRORCODE copy_record(BPTABLE* table, U16 item, U32 data_reference, SINT capacity) {
    HARMONICINFOTABLE* h = info_of(table);
    U32 length = 0;
    if (capacity > UC_BUFFER_SIZE) capacity = UC_BUFFER_SIZE;
    h->UC_Buffer.Count = 0;
    return bp_GetPortServiceData(table, item, data_reference, &length, &h->UC_Buffer, capacity);
}

} // namespace

ERRORCODE tc_NOAATideDataLoad(TC_GLOBALS* g, U16 item, U32 data_reference, U32 reference,
                              U16* length, U16* method) {
    HARMONICINFOTABLE* h = info_of(g->bptable);
    const SLONG lto = h->LocalTimeOffset;
    g->tide.components = h->MHC.HarmonicComponentA;
    FLOAT factor;
    ERRORCODE rc;
    bool primary = reference == 0;
    if (!primary) {
        rc = copy_record(g->bptable, item, data_reference, UC_BUFFER_SIZE);
        if (rc != TC_SUCCESS) return rc;
        READER r = reader(&h->UC_Buffer);
        if (!r.has(0, 28)) return TC_ERR_MISSING;
        r.seek(2);
        SLONG offset = r.word() * 60;
        g->station_offset = offset;
        SECONDARY_TIDE_DATA& s = g->secondary_tide;
        s.time_offset = offset;
        s.time_correction = lto - offset;
        static const int slot[6] = {2, 4, 6, 3, 5, 7};
        for (int i = 0; i < 6; ++i)
            g->secondary_raw[slot[i]] = r.value();
        const FLOAT* raw = g->secondary_raw;
        if (damaged_minutes(raw[2]) || damaged_minutes(raw[3])) return TC_ERR_DATE;
        if (!IsNaF(&raw[2])) s.hw_time_diff = minutes_to_seconds(raw[2]);
        if (!IsNaF(&raw[4])) s.hw_ratio = tc_ToFixed(raw[4]);
        if (!IsNaF(&raw[3])) s.lw_time_diff = minutes_to_seconds(raw[3]);
        if (!IsNaF(&raw[5])) s.lw_ratio = tc_ToFixed(raw[5]);
        U16 kind = 0;
        U32 next = 0;
        rc = bp_GetPortServiceDataInfo(g->bptable, item, reference, method, length, &kind, &next);
        if (rc != TC_SUCCESS) return rc;
        if ((*method & TC_METHOD_MASK) != 0) return TC_ERR_REF_METHOD;
        s.primary = &g->tide;
        factor = (*method & TC_UNIT_MASK) == 1 ? 304.8 : 1000.0;
        for (int i = 6; i < 8; ++i) {
            if (IsNaF(&g->secondary_raw[i])) continue;
            FLOAT v = g->secondary_raw[i];
            g->secondary_raw[i] = v * factor;
            (i == 6 ? s.hw_height_diff : s.lw_height_diff) = height_difference(v, factor);
        }
        data_reference = reference;
    } else {
        factor = (*method & TC_UNIT_MASK) == 1 ? 304.8 : 1000.0;
    }
    if (*length < 36) return TC_ERR_MISSING;
    SINT n = (*length - 36) / 8;
    h->num_cst = n;
    if (n > TC_MAX_CONSTITUENTS) return TC_ERR_TOO_MANY;
    rc = copy_record(g->bptable, item, data_reference, 36 + 8 * n);
    if (rc != TC_SUCCESS) return rc;
    READER r = reader(&h->UC_Buffer);
    if (!r.has(0, 36 + 8 * n)) return TC_ERR_MISSING;
    r.seek(2);
    SLONG offset = r.word() * 60;
    g->reference_offset = offset;
    g->tide.time_offset = offset;
    if (primary) g->station_offset = offset;
    g->tide.time_correction = lto - offset;
    g->local_correction = lto - g->station_offset;
    r.seek(16);
    for (int i = 0; i < 4; ++i) {
        FLOAT v = r.value();
        g->station_heights[i] = IsNaF(&v) ? v : v * factor;
    }
    FLOAT z0 = r.value();
    if (IsNaF(&z0)) z0 = 0; // no mean level given: heights about mean level
    g->datum_a = z0 * factor;
    g->tide.datum = to_s16(g->datum_a);
    read_pairs(r, n, factor, &g->tide);
    return TC_SUCCESS;
}

ERRORCODE tc_SecondaryCurrentDataLoad(TC_GLOBALS* g, U16 item, U32 data_reference,
                                      UC_BUFFER* buffer) {
    HARMONICINFOTABLE* h = info_of(g->bptable);
    U32 length = 0;
    buffer->Count = 0;
    ERRORCODE rc = bp_GetPortServiceData(g->bptable, item, data_reference, &length, buffer, 64);
    if (rc != TC_SUCCESS) return rc;
    READER r = reader(buffer);
    if (!r.has(0, 28)) return TC_ERR_MISSING;
    SECONDARY_CURRENT_DATA& s = g->secondary_current;
    r.seek(2);
    SLONG offset = r.word() * 60;
    g->station_offset = offset;
    s.time_offset = offset;
    s.time_correction = h->LocalTimeOffset - offset;
    static const int slot[4] = {0, 2, 1, 3};
    SLONG* member[4] = {&s.slack_flood_time_diff, &s.flood_time_diff, &s.slack_ebb_time_diff,
                        &s.ebb_time_diff};
    for (int i = 0; i < 4; ++i) {
        FLOAT v = r.value();
        if (damaged_minutes(v)) return TC_ERR_DATE;
        g->secondary_raw[slot[i]] = IsNaF(&v) ? v : v * 60.0;
        if (!IsNaF(&v)) *member[i] = minutes_to_seconds(v);
    }
    for (int i = 0; i < 2; ++i) {
        FLOAT v = r.value();
        g->secondary_raw[4 + i] = v;
        if (!IsNaF(&v)) (i == 0 ? s.flood_ratio : s.ebb_ratio) = tc_ToFixed(v);
    }
    s.flood_speed_offset = s.ebb_speed_offset = 0;
    g->secondary_raw[6] = g->secondary_raw[7] = 0;
    if (buffer->Count > 28) {
        for (int i = 0; i < 2; ++i) {
            SINT at = i == 0 ? 44 : 60;
            FLOAT v = 0;
            if (r.has(at, 4)) {
                r.seek(at);
                v = r.value();
                if (IsNaF(&v)) v = 0;
            }
            g->secondary_direction_raw[i] = v;
            (i == 0 ? s.flood_direction : s.ebb_direction) = arc_minutes(v);
        }
    }
    return TC_SUCCESS;
}

ERRORCODE tc_NOAACurrentDataLoad(TC_GLOBALS* g, U16 item, U32 data_reference, U16 reference_kind,
                                 U32 reference, U16* length, U16* method) {
    HARMONICINFOTABLE* h = info_of(g->bptable);
    const SLONG lto = h->LocalTimeOffset;
    g->current.station.components = h->MHC.HarmonicComponentA;
    g->current_b.station.components = h->MHC.HarmonicComponentB;
    ERRORCODE rc;
    bool primary = reference == 0;
    if (!primary) {
        rc = tc_SecondaryCurrentDataLoad(g, item, data_reference, &h->UC_Buffer);
        if (rc != TC_SUCCESS) return rc;
        U16 ref_item = 0;
        rc = bp_GetItemId(g->bptable, reference_kind, &ref_item);
        if (rc != TC_SUCCESS) return rc;
        U16 kind = 0;
        U32 next = 0;
        rc = bp_GetPortServiceDataInfo(g->bptable, ref_item, reference, method, length, &kind,
                                       &next);
        if (rc != TC_SUCCESS) return rc;
        if ((*method & TC_METHOD_MASK) != 0) return TC_ERR_REF_METHOD;
        g->secondary_current.reference = &g->current;
        item = ref_item;
        data_reference = reference;
    }
    SINT root = (*method & TC_UNIT_MASK) == 2 ? 1 : 0;
    FLOAT factor = root ? 100.0 : 1000.0;
    g->current.square_root = g->current_b.square_root = root;
    U16 axis = *method & TC_AXIS_MASK;
    SINT header = axis == 0 ? 44 : 48;
    if (*length < header) return TC_ERR_MISSING;
    SINT n = axis == 0 ? (*length - 44) / 8 : (*length - 48) / 16;
    h->num_cst = n;
    if (n > TC_MAX_CONSTITUENTS) return TC_ERR_TOO_MANY;
    rc = copy_record(g->bptable, item, data_reference, 44 + 8 * n);
    if (rc != TC_SUCCESS) return rc;
    READER r = reader(&h->UC_Buffer);
    if (!r.has(0, 44 + 8 * n)) return TC_ERR_MISSING;
    r.seek(2);
    SLONG offset = r.word() * 60;
    g->reference_offset = offset;
    g->current.station.time_offset = g->current_b.station.time_offset = offset;
    if (primary) g->station_offset = offset;
    g->current.station.time_correction = g->current_b.station.time_correction = lto - offset;
    g->local_correction = lto - g->station_offset;
    for (int i = 0; i < 2; ++i) {
        r.seek(i == 0 ? 20 : 36);
        FLOAT v = r.value();
        if (IsNaF(&v)) v = 0;
        g->direction_raw[i] = v;
    }
    UINT16 da = arc_minutes(g->direction_raw[0]), db = arc_minutes(g->direction_raw[1]);
    g->current.direction_a = g->current_b.direction_a = da;
    g->current.direction_b = g->current_b.direction_b = db;
    r.seek(40);
    FLOAT mean = r.value();
    if (IsNaF(&mean)) mean = 0;
    g->datum_a = mean * factor;
    g->current.station.datum = to_s16(g->datum_a);
    read_pairs(r, n, factor, &g->current.station);
    if (axis != 0) {
        HARMONICINFOTABLE* hh = info_of(g->bptable);
        U32 position = (U32)(44 + 8 * n);
        hh->UC_Buffer.Count = 0;
        rc = bp_GetPortServiceDataOffset(g->bptable, item, data_reference, &position,
                                         &hh->UC_Buffer, 4 + 8 * n);
        if (rc != TC_SUCCESS) return rc;
        READER rb = reader(&hh->UC_Buffer);
        if (!rb.has(0, 4 + 8 * n)) return TC_ERR_MISSING;
        FLOAT mean_b = rb.value();
        if (IsNaF(&mean_b)) mean_b = 0;
        g->datum_b = mean_b * factor;
        g->current_b.station.datum = to_s16(g->datum_b);
        read_pairs(rb, n, factor, &g->current_b.station);
        g->rotary.direction_a = da;
        g->rotary.direction_b = db;
        g->rotary.axis_a = &g->current;
        g->rotary.axis_b = &g->current_b;
        g->rotary.reference_direction = axis == 8 ? 0 : da;
        g->secondary_current.rotary = &g->rotary;
    }
    return TC_SUCCESS;
}

// ------------------------------------------------------------------ BA

ERRORCODE tc_BATideDataLoad(BA_TIDE_STATION* st, U16 item, U32 data_reference, U32 reference,
                            U16* length, U16* method) {
    HARMONICINFOTABLE* h = info_of(st->bptable);
    st->value_flags = 0;
    ERRORCODE rc;
    bool secondary = reference != 0;
    if (secondary) {
        st->secondary_method = *method;
        rc = copy_record(st->bptable, item, data_reference, UC_BUFFER_SIZE);
        if (rc != TC_SUCCESS) return rc;
        READER r = reader(&h->UC_Buffer);
        if (!r.has(0, 64)) return TC_ERR_MISSING;
        r.seek(16);
        FLOAT* times[8] = {&st->hw_times[0],       &st->hw_differences[0], &st->hw_times[1],
                           &st->hw_differences[1], &st->lw_times[0],       &st->lw_differences[0],
                           &st->lw_times[1],       &st->lw_differences[1]};
        for (FLOAT* t : times) {
            FLOAT v = r.value();
            if (damaged_minutes(v)) return TC_ERR_DATE;
            *t = IsNaF(&v) ? v : v * 60.0;
        }
        for (FLOAT& d : st->height_differences)
            d = r.value();
        for (int m = 0; m < 12; ++m) {
            st->secondary_seasonal[m] = 0;
            if (r.has(64 + 4 * m, 4)) {
                r.seek(64 + 4 * m);
                FLOAT v = r.value();
                st->secondary_seasonal[m] = IsNaF(&v) ? 0 : v;
            }
        }
        U16 kind = 0;
        U32 next = 0;
        rc = bp_GetPortServiceDataInfo(st->bptable, item, reference, method, length, &kind, &next);
        if (rc != TC_SUCCESS) return rc;
        U16 m = *method & TC_METHOD_MASK;
        if (m != 0x80 && m != 0x90) return TC_ERR_REF_METHOD;
        st->reference_method = *method;
        data_reference = reference;
    }
    rc = copy_record(st->bptable, item, data_reference, UC_BUFFER_SIZE);
    if (rc != TC_SUCCESS) return rc;
    READER r = reader(&h->UC_Buffer);
    if (!r.has(0, 33)) return TC_ERR_MISSING;
    r.seek(2);
    st->time_offset = r.word() * 60;
    FLOAT factor = 1.0;
    if ((*method & TC_UNIT_MASK) == 1) {
        factor = 0.3048;
        if (secondary)
            for (FLOAT& d : st->height_differences)
                if (!IsNaF(&d)) d *= factor;
    }
    r.seek(16);
    for (FLOAT& v : st->heights) {
        v = r.value();
        if (!IsNaF(&v)) v *= factor;
    }
    FLOAT marker = tc_NaF();
    for (auto& row : st->harmonic)
        for (FLOAT& v : row)
            v = marker;
    for (FLOAT& v : st->mean_level)
        v = marker;
    for (FLOAT& v : st->seasonal)
        v = 0;
    if ((*method & TC_METHOD_MASK) != 0x80)
        return tc_BAExtraTideDataLoad(st, &h->UC_Buffer, *length);
    if (!r.has(0, 84)) return TC_ERR_MISSING;
    r.seek(32);
    st->mean_level[0] = r.value();
    for (int v = 0; v < 8; ++v)
        st->harmonic[v][0] = r.value();
    r.seek(68);
    for (int v = 8; v < 12; ++v) {
        FLOAT x = r.value();
        st->harmonic[v][0] = IsNaF(&x) ? 0 : x;
    }
    if (*length > 88 && r.has(84, 48)) {
        r.seek(84);
        for (FLOAT& s : st->seasonal) {
            s = r.value();
        }
        st->value_flags |= BA_FLAG_SEASONAL;
    }
    return TC_SUCCESS;
}

ERRORCODE tc_BAExtraTideDataLoad(BA_TIDE_STATION* st, UC_BUFFER* buffer, U16) {
    READER r = reader(buffer);
    SINT at = 32;
    for (int value = 1; value <= 14; ++value) {
        if (!r.has(at, 1)) return TC_ERR_MISSING;
        r.seek(at);
        SINT n = r.byte();
        at += 1;
        if (!r.has(at, 4 * n)) return TC_ERR_MISSING;
        U16 flag = (U16)(1u << (value - 1));
        bool shallow = value >= 10 && value <= 13;
        for (SINT i = 0; i < n; ++i) {
            FLOAT v = r.value();
            if (shallow && IsNaF(&v)) v = 0;
            if (value == 1) {
                if (i < 10) st->mean_level[i] = v;
            } else if (value == 14) {
                if (i < 12) st->seasonal[i] = IsNaF(&v) ? 0 : v;
            } else if (i < 12) {
                st->harmonic[value - 2][i] = v;
            }
        }
        at += 4 * n;
        if (n > 1) st->value_flags |= flag;
        // A count of 0 leaves the value missing (seasonal: zero, shallow-water
        // terms: zero, as a missing marker would).
        if (n == 0 && shallow) st->harmonic[value - 2][0] = 0;
    }
    return TC_SUCCESS;
}

ERRORCODE tc_GetGlobalCommonConstituents(BPTABLE* table) {
    HARMONICINFOTABLE* h = info_of(table);
    h->UC_Buffer.Count = 0;
    ERRORCODE rc = bp_GetCommonData(table, 0, &h->UC_Buffer, 12);
    if (rc != TC_SUCCESS) return rc;
    if (h->UC_Buffer.Count < 12) return TC_ERR_MISSING;
    const UCHAR* c = h->UC_Buffer.Buff;
    h->first_year = ch_GetChUDblWordCache(&c);
    h->num_epochs = ch_GetChUDblWordCache(&c);
    h->max_cst = ch_GetChUDblWordCache(&c);
    return TC_SUCCESS;
}

ERRORCODE tc_BACurrentDataLoad(BA_TIDE_STATION* st, BA_CURRENT_STATION* cs, U16 item,
                               U32 data_reference, U16 reference_kind, U32 reference, U16* length,
                               U16* method) {
    ERRORCODE rc = tc_GetGlobalCommonConstituents(cs->bptable);
    if (rc != TC_SUCCESS) return rc;
    HARMONICINFOTABLE* h = info_of(cs->bptable);
    rc = copy_record(cs->bptable, item, data_reference, UC_BUFFER_SIZE);
    if (rc != TC_SUCCESS) return rc;
    READER r = reader(&h->UC_Buffer);
    if (!r.has(0, 177)) return TC_ERR_MISSING;
    r.seek(2);
    // The stream table's time meridian is in minutes like every other
    // station record's; it is kept in seconds next to the port's instants.
    cs->time_offset = r.word() * 60;
    r.seek(8);
    for (BA_STREAM_HOUR& e : cs->hours) {
        e.kind = r.byte();
        e.direction = r.word();
        e.neap_rate = r.value();
        e.second_word = r.word();
        e.spring_rate = r.value();
        if (e.direction < 0 || IsNaF(&e.neap_rate) || IsNaF(&e.spring_rate)) return TC_ERR_MISSING;
    }
    // The predictions hang the table on the port's high waters: a stream
    // table without a port cannot be predicted.
    if (reference == 0) return TC_ERR_MISSING;
    U16 ref_item = 0;
    rc = bp_GetItemId(cs->bptable, reference_kind, &ref_item);
    if (rc != TC_SUCCESS) return rc;
    U16 kind = 0;
    U32 next = 0;
    rc = bp_GetPortServiceDataInfo(cs->bptable, ref_item, reference, method, length, &kind, &next);
    if (rc != TC_SUCCESS) return rc;
    U16 m = *method & TC_METHOD_MASK;
    if (m != 0x80 && m != 0x90) return TC_ERR_REF_METHOD;
    return tc_BATideDataLoad(st, ref_item, reference, 0, length, method);
}
