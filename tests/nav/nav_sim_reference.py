#!/usr/bin/env python3
"""An independent reference of the boat simulator's motion step.

Reads a scenario on standard input and prints one line per step:
    X Y HEADING SPEED AIM_INDEX
(the written position in map metres, the course and speed after the step,
and the step of the square course being sailed).
Scenario lines:
    start X Y          the start point in map metres (the boat is seeded there)
    scale K            map metres per 1024 metres at the course's latitude
    dest X Y           the destination waypoint while navigating
    step MS CLOCK NAV  one step: milliseconds since the previous one, the
                       millisecond clock at the step, 1 while navigating
The boat's floats are kept at single precision, as the unit keeps them.
"""
import math
import struct
import sys

from nav_tick_reference import MAX_X, WORLD, bearing, metres

# (acceleration, speed limit, aim point offset from the start)
SQUARE = [(0.1, 2.5, (0, 1000)), (-0.05, 2.0, (-1000, 1000)), (0.1, 2.5, (-1000, 0)),
          (-0.1, 2.5, (0, 0))]
WEAVE = [0, -7, -15, -7, 0, 7, 15, 7]


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def main():
    start = (0, 0)
    dest = (0, 0)
    k = 0.0
    steps = []
    for line in sys.stdin:
        f = line.split()
        if not f:
            continue
        if f[0] == "start":
            start = (int(f[1]), int(f[2]))
        elif f[0] == "scale":
            k = f32(float(f[1]))
        elif f[0] == "dest":
            dest = (int(f[1]), int(f[2]))
        elif f[0] == "step":
            steps.append((int(f[1]), int(f[2]), f[3] == "1"))

    x, y = float(start[0]), float(start[1])
    b = start
    heading, speed, limit, gain, acc = 90.0, f32(0.0), f32(2.5), f32(0.2), f32(0.1)
    aim = (start[0], start[1] + 1000)
    index, saved_aim, saved_index = 0, aim, 0
    square, was_navigating, weave = True, False, 0
    for ms, clock, navigating in steps:
        if navigating:
            aim = dest
            saved_aim, index = aim, saved_index
            speed = limit = f32(2.5)
            acc = f32(0.0)
            was_navigating, square = True, False
        else:
            if was_navigating:
                aim, index, was_navigating = saved_aim, saved_index, False
            if square and f32(metres(b, aim)) < 15.0:
                index = (index + 1) % 4
                a, lim, off = SQUARE[index]
                aim = (start[0] + off[0], start[1] + off[1])
                saved_aim, saved_index = aim, index
                limit, acc = f32(lim), f32(a)

        e = bearing(b, aim) - heading
        if e > 180.0:
            e -= 360.0
        elif e < -180.0:
            e += 360.0
        rudder = f32(0.0) if speed == 0.0 else f32(max(-20.0, min(20.0, e / f32(speed * gain))))
        if navigating and clock % 20000 < 4000:
            weave = (weave + 1) % 8
            rudder = f32(rudder + WEAVE[weave])

        t = f32(f32(ms) * f32(0.001))
        m = f32(f32(f32(speed * f32(1.0 / 1024.0)) * t) * k)
        rad = heading * math.pi / 180.0
        x += m * math.sin(rad)
        y += m * math.cos(rad)
        heading = f32(math.fmod(360.0 + heading + f32(f32(speed * gain) * rudder), 360.0))
        speed = f32(speed + f32(t * acc))
        speed = min(speed, limit) if acc > 0 else max(speed, limit)

        bx = round(x)
        if bx > MAX_X:
            bx -= WORLD
        elif bx < -MAX_X:
            bx += WORLD
        b = (bx, round(y))
        print(f"{b[0]} {b[1]} {heading:.6f} {speed:.6f} {index}")


if __name__ == "__main__":
    main()
