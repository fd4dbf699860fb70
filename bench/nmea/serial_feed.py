#!/usr/bin/env python3
"""Feeds a running unit NMEA through the far ends of its serial ports and
gpsd's gpsdecode the same log through a socat pty pair, in one run.

  serial_feed.py KORVID LOG AIS_LOG [--full-sentences N] [--paced-seconds S]

KORVID is the unit's program, LOG a generated GPS log, AIS_LOG an AIS log.
The unit runs under a root of its own (simulator off, no window, normal
scheduling). Three cases, one line each:

  full     LOG's first N sentences into the GPS port as fast as it takes
           them; the unit's CPU per sentence beside gpsdecode's, and the
           gpsd daemon's when it is installed, on the same bytes (ratios
           taken in this run)
  gps38400 LOG into the GPS port at 38400 baud for S seconds
  ais38400 AIS_LOG into the AIS port at 38400 baud for S seconds while a GPS
           receiver that never answers an identification talks on the GPS
           port (every 5.5 s the unit asks it again)

Each line says what was written and what the unit's framing handed on
("nmea-rx" dump), what was counted as dropped (framing, full receive
queue), and what went missing without a count. CPU is user + system time
from /proc: "path" sums the threads that carry the bytes (the pty bridge,
the "uart" readers, the serial and NMEA tasks), "unit" the whole process
less its idle rate measured just before.
"""
import argparse
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

TICK = os.sysconf("SC_CLK_TCK")
PATH_THREADS = ("uart", "UARTTASK", "NMEATASK", "serial-bridge")


def wait_for(cond, limit=60.0, step=0.05):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        v = cond()
        if v:
            return v
        time.sleep(step)
    return None


def thread_cpu(pid, names):
    """(the threads called one of `names`, whole process) CPU seconds so far."""
    part = total = 0.0
    task_dir = "/proc/%d/task" % pid
    for tid in os.listdir(task_dir):
        try:
            with open("%s/%s/stat" % (task_dir, tid)) as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        t = (int(fields[11]) + int(fields[12])) / TICK
        total += t
        if name in names:
            part += t
    return part, total


class Unit:
    def __init__(self, program):
        self.root = tempfile.mkdtemp(prefix="korvid-bench-")
        env = dict(os.environ, KORVID_ROOT=self.root, KORVID_SCHED="normal",
                   KORVID_NO_WINDOW="1")
        for k in ("KORVID_IFACE", "KORVID_CWD", "KORVID_SIMULATOR"):
            env.pop(k, None)
        self.log = open(os.path.join(self.root, "unit.log"), "w+b")
        self.proc = subprocess.Popen([program, "nodisclaimer"], env=env, stdout=self.log,
                                     stderr=subprocess.DEVNULL)

    def logged(self, text):
        with open(os.path.join(self.root, "unit.log"), "rb") as f:
            return text.encode() in f.read()

    def control(self, line):
        fd = os.open(os.path.join(self.root, "host/control"), os.O_WRONLY | os.O_NONBLOCK)
        os.write(fd, (line + "\n").encode())
        os.close(fd)

    def dump(self, name):
        out = "%s-%d.txt" % (name, time.monotonic_ns())
        path = os.path.join(self.root, out)
        self.control("%s %s" % (name, out))
        if not wait_for(lambda: os.path.exists(path), 10):
            return ""
        time.sleep(0.02)
        with open(path) as f:
            text = f.read()
        os.unlink(path)
        return text

    def rx(self, uart):
        """frames, dropped frames, stray bytes, queue drops of the source on uart."""
        for line in self.dump("nmea-rx").splitlines():
            w = line.split()
            if len(w) >= 12 and w[3] == str(uart):
                return [int(w[i]) for i in (5, 7, 9, 11)]
        return [0, 0, 0, 0]

    def cpu(self):
        """(path threads, whole process) CPU seconds so far."""
        return thread_cpu(self.proc.pid, PATH_THREADS)

    def far(self, port):
        return os.open(os.path.join(self.root, "host", port), os.O_RDWR | os.O_NOCTTY)

    def close(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def sentences(text):
    """The sentences of a text, each ended by CR LF."""
    return [l.rstrip("\r") + "\r\n" for l in text.split("\n") if l.startswith(("$", "!"))]


def write_all(fd, data):
    view = memoryview(data)
    while view:
        try:
            n = os.write(fd, view[:4096])
        except BlockingIOError:
            select.select([], [fd], [], 1.0)
            continue
        view = view[n:]


def write_paced(fd, data, baud, stop=None):
    """At most baud / 10 bytes a second, in 10 ms slices on an absolute clock."""
    per_slice = baud // 1000
    start = time.monotonic()
    at = 0
    while at < len(data) and not (stop and stop.is_set()):
        write_all(fd, data[at:at + per_slice])
        at += per_slice
        delay = start + at / (baud / 10.0) - time.monotonic()
        if delay > 0:
            time.sleep(delay)


def drain_forever(fd, stop):
    """Reads what the unit sends to a far end, so nothing waits on it."""
    os.set_blocking(fd, False)
    while not stop.is_set():
        try:
            os.read(fd, 65536)
        except BlockingIOError:
            time.sleep(0.01)
        except OSError:
            return


def settle(unit, uart, want):
    """Waits until the source on uart has handed on `want` frames, or its
    count has stood still for 3 s; its last counts."""
    last, since = None, time.monotonic()
    while True:
        now = unit.rx(uart)
        if now[0] >= want:
            return now
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since > 3.0:
            return now
        time.sleep(0.2)


def start_unit(program):
    unit = Unit(program)
    if not wait_for(lambda: unit.logged("started task 69 "), 120):
        raise SystemExit("the unit did not start")
    unit.control("setting CCST 3")
    return unit


def probe(unit, port, uart, line):
    """Repeats a sentence on a port until the unit's framing hands it on."""
    fd = unit.far(port)
    ok = wait_for(lambda: (write_all(fd, line) or True) and unit.rx(uart)[0] > 0, 120, 0.3)
    if not ok:
        raise SystemExit("the unit never read %s" % port)
    return fd


GGA_PROBE = b"$GPGGA,000000,0100.000,N,00100.000,E,2,05,1.0,1.0,M,0.0,M,,*74\r\n"
AIS_PROBE = b"\r\n!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24\r\n"


def report(case, written, before, after, cpu=None):
    got = [a - b for a, b in zip(after, before)]
    frames, dropped, stray, queue = got
    lost = written - frames
    line = "%-9s written %7d parsed %7d lost %6d (%.2f %%) counted: dropped frames %d, " \
           "queue-drops %d bytes, stray %d" % (case, written, frames, lost,
                                               100.0 * lost / max(written, 1), dropped, queue,
                                               stray)
    if cpu:
        line += "; " + cpu
    print(line, flush=True)


def proc_cpu(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def gpsdecode_cpu(data):
    """CPU seconds of gpsdecode reading `data` from a socat pty pair, and of
    socat."""
    return pty_peer_cpu(data, lambda b: ["gpsdecode"], True)


def gpsd_cpu(data):
    """CPU seconds of the gpsd daemon reading `data` as its device from a
    socat pty pair (read-only, not waiting for clients, a port of its own on
    loopback), and of socat."""
    port = str(20000 + os.getpid() % 20000)
    return pty_peer_cpu(data, lambda b: ["gpsd", "-N", "-n", "-b", "-S", port, b], False)


def pty_peer_cpu(data, command, from_stdin):
    """CPU seconds of a reader of `data` from a socat pty pair (`command` of
    the far end's path; the far end is its standard input when
    `from_stdin`), and of socat. Neither ends when the writer hangs up: both
    are stopped once the reader's CPU time has stood still for a second
    after the last byte."""
    d = tempfile.mkdtemp(prefix="korvid-gpsd-")
    a, b = os.path.join(d, "a"), os.path.join(d, "b")
    socat = subprocess.Popen(["socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: os.path.exists(a) and os.path.exists(b), 10)
    if from_stdin:
        inp = os.open(b, os.O_RDONLY | os.O_NOCTTY)
        dec = subprocess.Popen(command(b), stdin=inp, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        os.close(inp)
    else:
        dec = subprocess.Popen(command(b), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        # The daemon opens its device once it is up.
        time.sleep(1.0)
    out = os.open(a, os.O_WRONLY | os.O_NOCTTY)
    write_all(out, data)
    last, since = -1.0, time.monotonic()
    while time.monotonic() - since < 1.0:
        now = proc_cpu(dec.pid)
        if now != last:
            last, since = now, time.monotonic()
        time.sleep(0.1)
    os.close(out)
    usage = []
    for proc in (dec, socat):
        proc.terminate()
        usage.append(os.wait4(proc.pid, 0)[2])
        proc.returncode = 0
    shutil.rmtree(d, ignore_errors=True)
    return tuple(u.ru_utime + u.ru_stime for u in usage)


def gps_port(unit):
    """The GPS port's far end once the unit reads it, and the event that
    stops the reader of what the unit sends there."""
    gps = probe(unit, "ttyS0", 0, GGA_PROBE)
    stop = threading.Event()
    threading.Thread(target=drain_forever, args=(unit.far("ttyS0"), stop), daemon=True).start()
    return gps, stop


def line_seconds(data, seconds):
    """The whole sentences of `data` (repeated as needed) that a 38400 baud
    line carries in `seconds`, and how many they are."""
    while len(data) < 3840 * seconds:
        data += data
    data = data[:3840 * seconds]
    data = data[:data.rfind(b"\r\n") + 2]
    return data, len(sentences(data.decode()))


def case_full(program, lines):
    data = "".join(lines).encode()
    unit = start_unit(program)
    try:
        gps, stop = gps_port(unit)
        time.sleep(2.0)
        # The unit's own rate at rest, to take off its whole-process figure.
        idle0, t0 = unit.cpu()[1], time.monotonic()
        time.sleep(3.0)
        idle_rate = (unit.cpu()[1] - idle0) / (time.monotonic() - t0)
        before = unit.rx(0)
        path0, total0 = unit.cpu()
        w0 = time.monotonic()
        write_all(gps, data)
        after = settle(unit, 0, before[0] + len(lines))
        wall = time.monotonic() - w0
        path1, total1 = unit.cpu()
        stop.set()
        os.close(gps)
    finally:
        unit.close()
    dec, socat = gpsdecode_cpu(data)
    gpsd = gpsd_cpu(data)[0] if shutil.which("gpsd") else None
    n = len(lines)
    parsed = max(after[0] - before[0], 1)
    # CPU seconds per 100,000 sentences: the unit's per sentence it parsed
    # (a unit that lost some did not spend on them), gpsdecode's per sentence
    # written.
    per = lambda s, count=parsed: 1e5 * s / count
    unit_cpu = total1 - total0 - idle_rate * wall
    cpu = ("CPU s/100k sentences: path %.2f, unit %.2f, gpsdecode %.2f (+ socat %.2f); "
           "path / gpsdecode %.2f, unit / gpsdecode %.2f; %.0f sentences/s" %
           (per(path1 - path0), per(unit_cpu), per(dec, n), per(socat, n),
            per(path1 - path0) / per(dec, n), per(unit_cpu) / per(dec, n), parsed / wall))
    if gpsd is not None:
        cpu += "; gpsd %.2f, unit / gpsd %.2f" % (per(gpsd, n), per(unit_cpu) / per(gpsd, n))
    report("full", n, before, after, cpu)


def case_gps_paced(program, lines, seconds):
    data, n = line_seconds("".join(lines).encode(), seconds)
    unit = start_unit(program)
    try:
        gps, stop = gps_port(unit)
        time.sleep(2.0)
        before = unit.rx(0)
        write_paced(gps, data, 38400)
        after = settle(unit, 0, before[0] + n)
        stop.set()
        os.close(gps)
    finally:
        unit.close()
    report("gps38400", n, before, after)


def case_ais_paced(program, gps_lines, ais_lines, seconds):
    ais, n = line_seconds("".join(ais_lines).encode(), seconds)
    # A plain receiver: GGA and RMC only, a few a second, never answering.
    talk = "".join(l for l in gps_lines if l[3:6] in ("GGA", "RMC")).encode()
    unit = start_unit(program)
    try:
        gps, stop = gps_port(unit)
        port = probe(unit, "ttySC0", 2, AIS_PROBE)
        talker = threading.Thread(target=write_paced, args=(gps, talk, 4800, stop), daemon=True)
        talker.start()
        # Into IDENT, where the unit asks the receiver again every 5.5 s.
        time.sleep(3.0)
        before = unit.rx(2)
        write_paced(port, ais, 38400)
        after = settle(unit, 2, before[0] + n)
        stop.set()
        talker.join()
        os.close(gps)
        os.close(port)
    finally:
        unit.close()
    report("ais38400", n, before, after)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("korvid")
    ap.add_argument("log")
    ap.add_argument("ais_log")
    ap.add_argument("--full-sentences", type=int, default=50000)
    ap.add_argument("--paced-seconds", type=int, default=30)
    ap.add_argument("--cases", default="full,gps38400,ais38400")
    a = ap.parse_args()
    with open(a.log, newline="") as f:
        lines = sentences(f.read())
    with open(a.ais_log, newline="") as f:
        ais_lines = sentences(f.read())
    cases = a.cases.split(",")
    if "full" in cases:
        case_full(a.korvid, lines[:a.full_sentences])
    if "gps38400" in cases:
        case_gps_paced(a.korvid, lines, a.paced_seconds)
    if "ais38400" in cases:
        case_ais_paced(a.korvid, lines, ais_lines, a.paced_seconds)


if __name__ == "__main__":
    sys.exit(main())
