// Interface layer of the harmonic engines: instants converted between local
// seconds since 1970 and engine seconds since 2000, blocks of 256 samples or
// 50 events, values in metres and knots.

#include "chartinfo/tides/TC_inter.h"

#include "chartinfo/tides/TC_BA.h"
#include "chartinfo/tides/tc_priv.h"

#include <climits>

namespace {

constexpr SINT EVENT_BLOCK = 50;

U32 to_engine(U32 local, SLONG correction) {
    return local - (U32)correction - (U32)TC_EPOCH_2000;
}
U32 to_local(U32 engine, SLONG correction) {
    return engine + (U32)correction + (U32)TC_EPOCH_2000;
}
UT_TIMEOFS stamp(U32 local) {
    return (UT_TIMEOFS)local;
}

void fill_tides(TIDE* out, const SINT* values, SINT n, U32 first, U32 step, S32* prev) {
    for (SINT i = 0; i < n; ++i) {
        out[i].Time = stamp(first + (U32)i * step);
        out[i].Intensity = values[i] * 0.001;
        out[i].Type = *prev >= values[i] ? 5 : 4;
        *prev = values[i];
    }
}

void fill_current(CURRENT* c, U32 local, S32 speed, UINT flood, UINT ebb) {
    c->Time = stamp(local);
    c->Intensity = speed * 0.001;
    c->Type = speed < 0 ? 5 : 4;
    UINT d = speed < 0 ? ebb : flood;
    c->Direction = (speed < 100 && speed > -100) ? 0.0 : (FLOAT)d;
}

void fill_rotary(CURRENT* c, U32 local, const current_data& s, UCHAR type, UINT threshold) {
    c->Type = type;
    c->Time = stamp(local);
    c->Direction = s.speed >= threshold ? (FLOAT)s.direction : 0.0;
    c->Intensity = s.speed * 0.001;
}

} // namespace

ERRORCODE TC_compute_primary_tide_array(const HARMONIC_STATION* s, U32 start, U32 step, SINT count,
                                        TIDE* out, SINT* values, fixed* ratios) {
    if (count <= 0) return TC_SUCCESS;
    S32 prev = 0;
    if (count == 1) {
        TC_EVENT e;
        next_primary_tide(&e, s, to_engine(start, s->time_correction), ratios);
        prev = e.type == 1 ? INT_MAX : INT_MIN; // falling before a low water
    }
    for (SINT done = 0; done < count; done += TC_BLOCK) {
        SINT n = count - done < TC_BLOCK ? count - done : TC_BLOCK;
        U32 first = start + (U32)done * step;
        compute_primary_tide_array(s, to_engine(first, s->time_correction), step, n, values);
        fill_tides(out + done, values, n, first, step, &prev);
    }
    if (count >= 2) out[0].Type = out[1].Type;
    return TC_SUCCESS;
}

ERRORCODE TC_compute_secondary_tide_array(const SECONDARY_TIDE_DATA* s, U32 start, U32 step,
                                          SINT count, TIDE* out, SINT* values, fixed* ratios) {
    if (count <= 0) return TC_SUCCESS;
    S32 prev = 0;
    if (count == 1) {
        TC_SECONDARY_EVENT e;
        next_secondary_tides(s, to_engine(start, s->time_correction), &e, 1, ratios);
        prev = e.type == 1 ? INT_MAX : INT_MIN;
    }
    for (SINT done = 0; done < count; done += TC_BLOCK) {
        SINT n = count - done < TC_BLOCK ? count - done : TC_BLOCK;
        U32 first = start + (U32)done * step;
        compute_secondary_tide_array(s, to_engine(first, s->time_correction), step, n, values,
                                     ratios);
        fill_tides(out + done, values, n, first, step, &prev);
    }
    if (count >= 2) out[0].Type = out[1].Type;
    return TC_SUCCESS;
}

ERRORCODE TC_next_primary_tides(const HARMONIC_STATION* s, U32 start, TIDE* out, SINT count,
                                fixed* ratios) {
    U32 t = to_engine(start, s->time_correction);
    for (SINT i = 0; i < count; ++i) {
        TC_EVENT e;
        next_primary_tide(&e, s, t, ratios);
        out[i].Type = (UCHAR)e.type;
        out[i].Time = stamp(to_local(e.time, s->time_correction));
        out[i].Intensity = compute_primary_tide(s, e.time) * 0.001;
        t = e.time + 10800;
    }
    return TC_SUCCESS;
}

ERRORCODE TC_next_secondary_tides(const SECONDARY_TIDE_DATA* s, U32 start, TIDE* out, SINT count,
                                  fixed* ratios) {
    U32 t = to_engine(start, s->time_correction);
    TC_SECONDARY_EVENT buf[EVENT_BLOCK];
    for (SINT done = 0; done < count; done += EVENT_BLOCK) {
        SINT n = count - done < EVENT_BLOCK ? count - done : EVENT_BLOCK;
        next_secondary_tides(s, t, buf, n, ratios);
        for (SINT i = 0; i < n; ++i) {
            out[done + i].Type = (UCHAR)buf[i].type;
            out[done + i].Time = stamp(to_local(buf[i].time, s->time_correction));
            out[done + i].Intensity = buf[i].value * 0.001;
        }
        t = buf[n - 1].time + 10800;
    }
    return TC_SUCCESS;
}

ERRORCODE TC_compute_primary_current_array(const CURRENT_STATION* s, U32 start, U32 step,
                                           SINT count, CURRENT* out, SINT* values) {
    for (SINT done = 0; done < count; done += TC_BLOCK) {
        SINT n = count - done < TC_BLOCK ? count - done : TC_BLOCK;
        U32 first = start + (U32)done * step;
        compute_primary_current_array(s, to_engine(first, s->station.time_correction), step, n,
                                      values);
        for (SINT i = 0; i < n; ++i)
            fill_current(&out[done + i], first + (U32)i * step, values[i], s->direction_a,
                         s->direction_b);
    }
    return TC_SUCCESS;
}

ERRORCODE TC_compute_secondary_current_array(const SECONDARY_CURRENT_DATA* s, U32 start, U32 step,
                                             SINT count, CURRENT* out, SINT* values,
                                             fixed* ratios) {
    for (SINT done = 0; done < count; done += TC_BLOCK) {
        SINT n = count - done < TC_BLOCK ? count - done : TC_BLOCK;
        U32 first = start + (U32)done * step;
        compute_secondary_current_array(s, to_engine(first, s->time_correction), step, n, values,
                                        ratios);
        for (SINT i = 0; i < n; ++i)
            fill_current(&out[done + i], first + (U32)i * step, values[i], s->flood_direction,
                         s->ebb_direction);
    }
    return TC_SUCCESS;
}

ERRORCODE TC_next_primary_currents(const CURRENT_STATION* s, U32 start, CURRENT* out, SINT count,
                                   fixed* ratios) {
    SLONG tc = s->station.time_correction;
    U32 t = to_engine(start, tc);
    for (SINT i = 0; i < count; ++i) {
        TC_EVENT e;
        next_primary_current(&e, s, t, ratios);
        fill_current(&out[i], to_local(e.time, tc), compute_primary_current(s, e.time),
                     s->direction_a, s->direction_b);
        out[i].Type = (UCHAR)e.type;
        t = e.time + 3600;
    }
    return TC_SUCCESS;
}

ERRORCODE TC_next_secondary_currents(const SECONDARY_CURRENT_DATA* s, U32 start, CURRENT* out,
                                     SINT count, fixed* ratios) {
    U32 t = to_engine(start, s->time_correction);
    TC_SECONDARY_EVENT buf[EVENT_BLOCK];
    for (SINT done = 0; done < count; done += EVENT_BLOCK) {
        SINT n = count - done < EVENT_BLOCK ? count - done : EVENT_BLOCK;
        next_secondary_currents(s, t, buf, n, ratios);
        for (SINT i = 0; i < n; ++i) {
            fill_current(&out[done + i], to_local(buf[i].time, s->time_correction), buf[i].value,
                         s->flood_direction, s->ebb_direction);
            out[done + i].Type = (UCHAR)buf[i].type;
        }
        t = buf[n - 1].time + 1800;
    }
    return TC_SUCCESS;
}

ERRORCODE TC_compute_primary_rotary_array(const ROTARY_STATION* s, U32 start, U32 step, SINT count,
                                          CURRENT* out, current_data* samples, fixed* ratios) {
    SLONG tc = s->axis_a->station.time_correction;
    TC_ROTARY_EVENT next;
    next_primary_rotary(&next, s, to_engine(start, tc), ratios);
    S32 type = identify_rotary(next.type);
    for (SINT done = 0; done < count; done += TC_BLOCK) {
        SINT n = count - done < TC_BLOCK ? count - done : TC_BLOCK;
        U32 first = start + (U32)done * step;
        compute_primary_rotary_array(s, to_engine(first, tc), step, n, samples);
        for (SINT i = 0; i < n; ++i) {
            U32 local = first + (U32)i * step;
            U32 engine = to_engine(local, tc);
            if (next.type != TC_CURRENT_NONE && (S32)(engine - next.time) > 0) {
                next_primary_rotary(&next, s, engine, ratios);
                type = identify_rotary(next.type);
            }
            fill_rotary(&out[done + i], local, samples[i], (UCHAR)type, 100);
        }
    }
    return TC_SUCCESS;
}

ERRORCODE TC_compute_secondary_rotary_array(const SECONDARY_CURRENT_DATA* s, U32 start, U32 step,
                                            SINT count, CURRENT* out, current_data* samples,
                                            UINT* types, fixed* ratios) {
    for (SINT done = 0; done < count; done += TC_BLOCK) {
        SINT n = count - done < TC_BLOCK ? count - done : TC_BLOCK;
        U32 first = start + (U32)done * step;
        compute_secondary_rotary_array(s, to_engine(first, s->time_correction), step, n, samples,
                                       types, ratios);
        for (SINT i = 0; i < n; ++i)
            fill_rotary(&out[done + i], first + (U32)i * step, samples[i], (UCHAR)types[i], 100);
    }
    return TC_SUCCESS;
}

ERRORCODE TC_next_primary_rotaries(const ROTARY_STATION* s, U32 start, CURRENT* out, SINT count,
                                   fixed* ratios) {
    SLONG tc = s->axis_a->station.time_correction;
    U32 t = to_engine(start, tc);
    for (SINT i = 0; i < count; ++i) {
        TC_ROTARY_EVENT e;
        next_primary_rotary(&e, s, t, ratios);
        fill_rotary(&out[i], to_local(e.time, tc), current_data{e.direction, e.speed},
                    (UCHAR)e.type, 100);
        t = e.time + 3600;
    }
    return TC_SUCCESS;
}

ERRORCODE TC_next_secondary_rotaries(const SECONDARY_CURRENT_DATA* s, U32 start, CURRENT* out,
                                     SINT count, fixed* ratios) {
    U32 t = to_engine(start, s->time_correction);
    TC_ROTARY_EVENT buf[EVENT_BLOCK];
    for (SINT done = 0; done < count; done += EVENT_BLOCK) {
        SINT n = count - done < EVENT_BLOCK ? count - done : EVENT_BLOCK;
        next_secondary_rotaries(s, t, buf, n, ratios);
        for (SINT i = 0; i < n; ++i)
            fill_rotary(&out[done + i], to_local(buf[i].time, s->time_correction),
                        current_data{buf[i].direction, buf[i].speed}, (UCHAR)buf[i].type, 100);
        t = buf[n - 1].time + 3600;
    }
    return TC_SUCCESS;
}

ERRORCODE TC_ba_compute_primary_tide_array(const BA_TIDE_PARAMETERS* p, U32 start, U32 step,
                                           SINT count, TIDE* out, SINT* values) {
    if (count <= 0) return TC_SUCCESS;
    S32 prev = 0;
    for (SINT done = 0; done < count; done += TC_BLOCK) {
        SINT n = count - done < TC_BLOCK ? count - done : TC_BLOCK;
        U32 first = start + (U32)done * step;
        ba_compute_primary_tide_array(p, to_engine(first, p->time_correction), step, n, values);
        fill_tides(out + done, values, n, first, step, &prev);
    }
    if (count >= 2) out[0].Type = out[1].Type;
    return TC_SUCCESS;
}

ERRORCODE TC_ba_next_primary_tides(const BA_TIDE_PARAMETERS* p, U32 start, TIDE* out, SINT count) {
    U32 t = to_engine(start, p->time_correction);
    for (SINT i = 0; i < count; ++i) {
        S32 event;
        U32 instant;
        ba_next_primary_tide(&event, &instant, p, t);
        out[i].Type = (UCHAR)event;
        out[i].Time = stamp(to_local(instant, p->time_correction));
        out[i].Intensity = ba_compute_primary_tide(p, instant) * 0.001;
        t = instant + 10800;
    }
    return TC_SUCCESS;
}

fixed TC_moon_phase_fraction(U32 local) {
    return moon_phase_fraction(local - (U32)TC_EPOCH_2000);
}

ERRORCODE TC_next_moon_phase(U32 local, U32* instant, SINT* phase) {
    *instant = next_moon_phase(local - (U32)TC_EPOCH_2000, phase) + (U32)TC_EPOCH_2000;
    return TC_SUCCESS;
}

ERRORCODE TC_previous_moon_phase(U32 local, U32* instant, SINT* phase) {
    *instant = previous_moon_phase(local - (U32)TC_EPOCH_2000, phase) + (U32)TC_EPOCH_2000;
    return TC_SUCCESS;
}
