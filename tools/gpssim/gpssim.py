#!/usr/bin/env python3
"""A simulated GPS receiver on the far end of a unit's serial port.

  gpssim.py KIND BAUD PORT BAUDFILE LOG [--seconds N] [--position LAT,LON]
            [--track FILE [--interval S] [--hold FILE]]

KIND is one of
  plain  NMEA 0183 only; ignores every command
  ublox  NMEA plus the u-blox text commands ($PUBX,40 rates, $PUBX,41 port
         rate, $PUBX,04 time poll) and UBX frames (B5 62 .. two Fletcher bytes)
  sirf   NMEA plus the SiRF text commands ($PSRF100 port set-up, which can
         switch to SiRF binary; $PSRF101 initialise; $PSRF103 rates) and,
         in binary mode, SiRF frames (A0 A2 len payload sum B0 B3): it sends
         geodetic navigation data (message 41) and goes back to NMEA on
         message 129

written from the receivers' public protocol descriptions. Like a real
receiver it talks and listens only at its own rate: BAUDFILE holds the
rate the unit set on the port (the host board writes it); while the two
differ the receiver hears noise (dropped) and its words do not arrive
(nothing is sent). Every command and frame it understands is logged to LOG,
one line each ("text $PUBX,04", "ubx 06 08 ok", "sirf 133 ok", "baud 38400",
"mode binary"), with "bad" for a frame whose checksum is wrong.

With --track the fixes follow a scripted track: FILE holds one "LAT,LON"
(or "LAT LON ...") a line, one fix each interval (default 1 s), the last one kept once the
track ends; positions are then given to 0.00001 minute (2 cm), so that
steps of a few metres keep their length. Each fix is logged ("fix N").
With --hold the fixes stay at the track's first line, unlogged, until the
hold FILE exists: a test lets the boat go once the unit is set up.
"""
import argparse
import os
import select
import sys
import time


def nmea(body):
    s = 0
    for c in body.encode():
        s ^= c
    return ("$%s*%02X\r\n" % (body, s)).encode()


def ubx_ok(frame):
    a = b = 0
    for c in frame[2:-2]:
        a = (a + c) & 0xFF
        b = (b + a) & 0xFF
    return frame[-2] == a and frame[-1] == b


def sirf_frame(payload):
    s = sum(payload) & 0x7FFF
    return bytes([0xA0, 0xA2, len(payload) >> 8, len(payload) & 0xFF]) + payload + bytes(
        [s >> 8, s & 0xFF, 0xB0, 0xB3])


class Receiver:
    def __init__(self, kind, baud, fd, baudfile, log):
        self.kind, self.baud, self.fd, self.baudfile = kind, baud, fd, baudfile
        self.log = log
        self.binary = False
        self.buf = b""
        self.pending_baud = None
        self.track = []
        self.fix = 0
        self.interval = 1.0
        self.hold = None

    def note(self, line):
        self.log.write(line + "\n")
        self.log.flush()

    def unit_baud(self):
        try:
            with open(self.baudfile) as f:
                return int(f.read().strip() or 0)
        except (OSError, ValueError):
            return 0

    def send(self, data):
        if self.unit_baud() == self.baud:
            os.write(self.fd, data)

    def talk(self):
        if self.track and self.hold and not os.path.exists(self.hold):
            # Standing at the track's start until the go.
            self.where = nmea_position(*self.track[0], decimals=5)
        elif self.track:
            at = min(self.fix, len(self.track) - 1)
            self.where = nmea_position(*self.track[at], decimals=5)
            if self.fix < len(self.track):
                self.note("fix %d" % self.fix)
            self.fix += 1
        if self.binary:
            payload = bytearray(91)
            payload[0] = 41
            payload[50:54] = (250).to_bytes(4, "big")  # EHPE, cm
            self.send(sirf_frame(bytes(payload)))
            return
        t = time.gmtime()
        hms = "%02d%02d%02d" % (t.tm_hour, t.tm_min, t.tm_sec)
        where = self.where
        self.send(nmea("GPGGA,%s,%s,1,08,0.9,545.4,M,46.9,M,," % (hms, where)) +
                  nmea("GPRMC,%s,A,%s,005.0,084.4,230312,003.1,W" % (hms, where)))

    def text(self, line):
        self.note("text " + line)
        if self.kind == "plain":
            return
        body = line[1:line.index("*")] if "*" in line else line[1:]
        f = body.split(",")
        if self.kind == "ublox":
            if f[0] == "PUBX" and len(f) > 1 and f[1] == "04":
                self.send(nmea("PUBX,04,120000.00,230312,302400.00,1684,15,0,0,"))
            elif f[0] == "PUBX" and len(f) > 5 and f[1] == "41":
                self.pending_baud = int(f[5])
        elif self.kind == "sirf":
            if f[0] == "PSRF101":
                self.send(nmea("PSRFTXT,Version GSW3.5.0"))
            elif f[0] == "PSRF100" and len(f) > 2:
                self.pending_baud = int(f[2])
                if f[1] == "0":
                    self.binary = True
                    self.note("mode binary")

    def frame(self, data):
        if data[0] == 0xB5 and self.kind == "ublox":
            self.note("ubx %02X %02X %s" % (data[2], data[3], "ok" if ubx_ok(data) else "bad"))
        elif data[0] == 0xA0 and self.kind == "sirf":
            n = (data[2] << 8) | data[3]
            payload = data[4:4 + n]
            ok = ((sum(payload) & 0x7FFF) == (data[4 + n] << 8 | data[5 + n]) and
                  data[-2:] == b"\xB0\xB3")
            self.note("sirf %d %s" % (payload[0], "ok" if ok else "bad"))
            if ok and payload[0] == 129:
                self.binary = False
                self.note("mode nmea")
                self.pending_baud = (payload[22] << 8) | payload[23]

    # Splits what was heard into text lines and binary frames.
    def feed(self, data):
        self.buf += data
        while self.buf:
            c = self.buf[0]
            if c == ord("$"):
                end = self.buf.find(b"\n")
                if end < 0:
                    return
                self.text(self.buf[:end].decode(errors="replace").strip())
                self.buf = self.buf[end + 1:]
            elif c == 0xB5:
                if len(self.buf) < 6:
                    return
                n = 8 + (self.buf[4] | self.buf[5] << 8)
                if len(self.buf) < n:
                    return
                self.frame(self.buf[:n])
                self.buf = self.buf[n:]
            elif c == 0xA0:
                if len(self.buf) < 4:
                    return
                n = 8 + (self.buf[2] << 8 | self.buf[3])
                if len(self.buf) < n:
                    return
                self.frame(self.buf[:n])
                self.buf = self.buf[n:]
            else:
                self.buf = self.buf[1:]

    def run(self, seconds):
        end = time.monotonic() + seconds
        next_talk = 0.0
        while time.monotonic() < end:
            now = time.monotonic()
            if now >= next_talk:
                self.talk()
                next_talk = now + (0.2 if self.binary else self.interval)
            r, _, _ = select.select([self.fd], [], [], 0.02)
            if r:
                data = os.read(self.fd, 4096)
                if self.unit_baud() == self.baud:
                    self.feed(data)
            # A new port rate takes effect once the command has been heard
            # whole, as in the receivers.
            if self.pending_baud and self.pending_baud != self.baud:
                self.baud = self.pending_baud
                self.buf = b""
                self.note("baud %d" % self.baud)
            self.pending_baud = None


def nmea_position(lat, lon, decimals=3):
    """Latitude and longitude fields of a sentence: ddmm.mmm,N,dddmm.mmm,E."""
    def field(v, degree_digits):
        d = int(abs(v))
        return "%0*d%0*.*f" % (degree_digits, d, decimals + 3, decimals, (abs(v) - d) * 60)
    return "%s,%s,%s,%s" % (field(lat, 2), "N" if lat >= 0 else "S",
                            field(lon, 3), "E" if lon >= 0 else "W")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("kind", choices=["plain", "ublox", "sirf"],
                    help="the receiver: plain NMEA, or one that takes u-blox or SiRF set-up")
    ap.add_argument("baud", type=int, help="the rate the receiver talks at (4800, 38400 ...)")
    ap.add_argument("port", help="the far end of the unit's serial port (run/host/ttyS0)")
    ap.add_argument("baudfile", help="the file of the rate the unit set (run/host/ttyS0.baud)")
    ap.add_argument("log", help="the file that logs what was sent and received")
    ap.add_argument("--seconds", type=float, default=120,
                    help="how long the receiver runs (default 120)")
    ap.add_argument("--position", default="48.1173,11.516667",
                    help="LAT,LON in degrees the fixes give (north and east positive)")
    ap.add_argument("--track", help="a file of LAT,LON lines, one fix each")
    ap.add_argument("--interval", type=float, default=1.0, help="seconds between fixes")
    ap.add_argument("--hold", help="a FILE: the track stands at its first fix until FILE exists")
    a = ap.parse_args()
    fd = os.open(a.port, os.O_RDWR | os.O_NOCTTY)
    with open(a.log, "w") as log:
        r = Receiver(a.kind, a.baud, fd, a.baudfile, log)
        r.where = nmea_position(*(float(v) for v in a.position.split(",")))
        r.interval = a.interval
        r.hold = a.hold
        if a.track:
            with open(a.track) as f:
                # Further columns (RhumbSolve's area) are passed over.
                r.track = [tuple(float(v) for v in line.replace(",", " ").split()[:2])
                           for line in f if line.strip()]
        r.run(a.seconds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
