#!/usr/bin/python3
"""Sun and moon events by PyEphem for a fixed sweep of places and dates.

Prints one line per case:
  S lat lon yyyymmdd sunrise sunset moonrise moonset
with UTC seconds since 1970 of the first event of each kind in the UTC day
(sunset: the first setting after the sunrise, or after midnight when the
Sun does not rise), -1 when there is none. Then
  P yyyymmddhhmmss code unix
for the next principal moon phases after a sweep of instants. The altitude
of the body's centre at rising and setting is -0.83 degrees (refraction and
semidiameter together), as the library under test uses.
"""
import calendar
import ephem

PLACES = [(0.0, 0.0), (51.5, -0.13), (40.7, -74.0), (21.3, -157.9), (-33.9, 151.2),
          (64.1, -21.9), (-54.8, -68.3), (35.7, 139.7), (-22.9, -43.2), (60.2, 24.9),
          (47.6, -122.3), (1.3, 103.8), (-45.0, 170.0), (25.8, -80.2)]
YEAR = 2025


def unix(d):
    return int(round((float(d) - float(ephem.Date("1970/1/1"))) * 86400))


def observer(lat, lon):
    o = ephem.Observer()
    o.lat, o.lon = str(lat), str(lon)
    o.elevation = 0
    o.pressure = 0
    o.horizon = "-0:49.8"
    return o


def first(fn, body, start, end, o):
    try:
        o.date = start
        t = fn(body, use_center=True)
    except (ephem.AlwaysUpError, ephem.NeverUpError):
        return None
    return t if t < end else None


for lat, lon in PLACES:
    for month in range(1, 13, 1):
        for day in (3, 17):
            start = ephem.Date((YEAR, month, day))
            end = ephem.Date(start + 1)
            o = observer(lat, lon)
            sun, moon = ephem.Sun(), ephem.Moon()
            rise = first(o.next_rising, sun, start, end, o)
            sset = first(o.next_setting, sun, rise if rise is not None else start, end, o)
            o.date = start
            events = []
            try:
                for _ in range(2):
                    r = o.next_rising(moon, use_center=True)
                    s = o.next_setting(moon, use_center=True)
                    t, kind = (r, 1) if r < s else (s, 0)
                    events.append((t, kind))
                    o.date = ephem.Date(t + ephem.second)
            except (ephem.AlwaysUpError, ephem.NeverUpError):
                events = None  # circumpolar Moon: printed as -2, not compared
            vals = [unix(x) if x is not None else -1 for x in (rise, sset)]
            if events is None:
                vals += [-2, -2]
            else:
                mrise = [t for t, k in events if k == 1]
                mset = [t for t, k in events if k == 0]
                vals.append(unix(mrise[0]) if mrise and mrise[0] < end else -1)
                vals.append(unix(mset[0]) if mset and mset[0] < end else -1)
            print("S %.2f %.2f %04d%02d%02d %d %d %d %d" % ((lat, lon, YEAR, month, day) + tuple(vals)))

finders = [ephem.next_new_moon, ephem.next_first_quarter_moon, ephem.next_full_moon,
           ephem.next_last_quarter_moon]
for k in range(60):
    when = ephem.Date((2001 + k // 2, 1 + (k * 5) % 12, 1 + (k * 7) % 27, (k * 5) % 24, 0, 0))
    best = min(((f(when), code) for code, f in enumerate(finders)), key=lambda x: x[0])
    y, mo, d, h, mi, s = when.tuple()
    print("P %04d%02d%02d%02d%02d%02d %d %d" % (y, mo, d, h, mi, int(s), best[1], unix(best[0])))
