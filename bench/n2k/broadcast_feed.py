#!/usr/bin/env python3
"""NMEA 2000 data-item broadcasts into a running unit beside a plain UDP
reader, in one run (root only: both sit in a network namespace of their
own, and the sender in a second one, on one veth pair).

  broadcast_feed.py KORVID READER [--rate R] [--count N] [--runs K] [--cpus LIST]

The sender broadcasts N item datagrams at R a second (a gateway's devices,
their values moving every cycle) to the namespace's broadcast address, port
60000 for the unit and, in a round of its own, 60001 for the peer READER
(udp_reader, built beside the benchmarks: one blocking read per datagram
on a socket with the system's default buffer). Each round says, for its receiver:
datagrams sent, taken in by its namespace's UDP layer, dropped by a full
socket (the namespace's receive-buffer errors), CPU seconds per 100,000
datagrams (the unit: the whole process less its idle rate measured just
before; "path": its data-item broadcast task alone), and wakes a datagram
(the receiver's threads' voluntary context switches, the unit's less its
idle rate). The reader is woken for most datagrams, the unit's broadcast
task once a burst; what a wake costs varies with what else the machine
runs, so the reader's figure, and with it the ratio, swings from run to
run with the unit's own figure unchanged. The last line of a run is the
ratio of the two CPU figures, the last line of all their medians.
Receivers run under taskset on CPUS (default 6,7); the load average is
printed with each run.
"""
import argparse
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "n2kgen"))
sys.path.insert(0, os.path.join(ROOT, "bench", "nmea"))
import n2kgen  # noqa: E402
from serial_feed import proc_cpu, thread_cpu, wait_for  # noqa: E402

NETNS = os.path.join(ROOT, "tests", "system", "netns.sh")
PATH_THREADS = ("ETHBCASTTASK",)


def sh(*args, **kw):
    return subprocess.run(list(args), check=True, stdout=subprocess.PIPE, text=True, **kw).stdout


def udp_counters(ns):
    """The namespace's UDP counters: InDatagrams and RcvbufErrors."""
    lines = [l.split() for l in sh("ip", "netns", "exec", ns, "cat", "/proc/net/snmp")
             .splitlines() if l.startswith("Udp:")]
    row = dict(zip(lines[0][1:], (int(v) for v in lines[1][1:])))
    return row["InDatagrams"], row["RcvbufErrors"]


def queued(ns, port):
    """Bytes waiting in the receive queue of the socket on `port`."""
    out = sh("ip", "netns", "exec", ns, "ss", "-uanH", "sport", "=", ":%d" % port)
    return sum(int(l.split()[1]) for l in out.splitlines() if l.split())


def packets(count):
    """`count` item datagrams: every device's items in turn, each cycle's
    values a little apart from the last one's."""
    rows = [(source, item, t, v) for source, items in n2kgen.DEVICES.values()
            for item, t, v in items]
    out = []
    for n in range(count):
        source, item, t, v = rows[n % len(rows)]
        if t == n2kgen.F:
            v = v + (n // len(rows)) % 50 * 0.01
        out.append(n2kgen.packet(item, t, n2kgen.raw_value(t, v), source, n + 1))
    return out


def wakes(pid):
    """The voluntary context switches of the threads of `pid` so far: how
    often they slept and were woken."""
    n = 0
    task_dir = "/proc/%d/task" % pid
    for tid in os.listdir(task_dir):
        try:
            with open("%s/%s/status" % (task_dir, tid)) as f:
                n += sum(int(l.split()[1]) for l in f if l.startswith("voluntary_ctxt_switches:"))
        except OSError:
            continue
    return n


def send(ns, address, port, rate, count):
    """Sends from namespace `ns` at `rate` a second, in 1 ms slices on an
    absolute clock (in a child process of the namespace)."""
    code = ("import sys,time,socket,pickle\n"
            "data=pickle.load(sys.stdin.buffer)\n"
            "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "s.setsockopt(socket.SOL_SOCKET,socket.SO_BROADCAST,1)\n"
            "s.setsockopt(socket.SOL_SOCKET,socket.SO_SNDBUF,1<<22)\n"
            "rate=%d;start=time.monotonic();at=0;per=max(rate//1000,1)\n"
            "while at<len(data):\n"
            "  for d in data[at:at+per]: s.sendto(d,('%s',%d))\n"
            "  at+=per\n"
            "  delay=start+at/rate-time.monotonic()\n"
            "  if delay>0: time.sleep(delay)\n" % (rate, address, port))
    import pickle
    p = subprocess.Popen(["ip", "netns", "exec", ns, sys.executable, "-c", code],
                         stdin=subprocess.PIPE)
    p.stdin.write(pickle.dumps(packets(count)))
    p.stdin.close()
    if p.wait() != 0:
        raise SystemExit("the sender failed")


def drained(ns, port):
    """Waits until the receiver has taken in what was queued for it."""
    wait_for(lambda: queued(ns, port) == 0, 60, 0.1)
    time.sleep(0.5)


def line(what, sent, before, after, cpu):
    got, dropped = after[0] - before[0], after[1] - before[1]
    print("%-6s sent %7d received %7d dropped %6d (%.2f %%); %s" %
          (what, sent, got, dropped, 100.0 * dropped / max(sent, 1), cpu), flush=True)
    return got


def round_unit(korvid, prefix, cpus, rate, count):
    ns, sender = prefix + "1", prefix + "2"
    root = tempfile.mkdtemp(prefix="korvid-n2kbench-")
    log = open(os.path.join(root, "unit.log"), "w+b")
    env = dict(os.environ, KORVID_ROOT=root, KORVID_SCHED="normal", KORVID_NO_WINDOW="1",
               KORVID_IFACE="eth0")
    env.pop("KORVID_CWD", None)
    unit = subprocess.Popen(["taskset", "-c", cpus, "ip", "netns", "exec", ns, korvid,
                             "nodisclaimer"], env=env, stdout=log, stderr=subprocess.DEVNULL)
    try:
        def logged(text):
            with open(os.path.join(root, "unit.log"), "rb") as f:
                return text.encode() in f.read()
        if not wait_for(lambda: logged("started task 69 "), 120):
            raise SystemExit("the unit did not start")
        if not wait_for(lambda: ":60000" in sh("ip", "netns", "exec", ns, "ss", "-uanH"), 60):
            raise SystemExit("the unit did not listen on 60000")
        # The devices become known; then the unit's rate at rest.
        send(sender, "10.77.0.255", 60000, 2000, 2000)
        drained(ns, 60000)
        time.sleep(2.0)
        idle0, woken0 = thread_cpu(unit.pid, PATH_THREADS)[1], wakes(unit.pid)
        t0 = time.monotonic()
        time.sleep(3.0)
        rest = time.monotonic() - t0
        idle_rate = (thread_cpu(unit.pid, PATH_THREADS)[1] - idle0) / rest
        idle_wakes = (wakes(unit.pid) - woken0) / rest
        before = udp_counters(ns)
        path0, total0 = thread_cpu(unit.pid, PATH_THREADS)
        woken0 = wakes(unit.pid)
        w0 = time.monotonic()
        send(sender, "10.77.0.255", 60000, rate, count)
        drained(ns, 60000)
        wall = time.monotonic() - w0
        path1, total1 = thread_cpu(unit.pid, PATH_THREADS)
        woken1 = wakes(unit.pid)
        after = udp_counters(ns)
    finally:
        unit.terminate()
        try:
            unit.wait(10)
        except subprocess.TimeoutExpired:
            unit.kill()
            unit.wait()
        subprocess.run(["rm", "-rf", root])
    got = max(after[0] - before[0], 1)
    unit_cpu = total1 - total0 - idle_rate * wall
    per_path, per_unit = 1e5 * (path1 - path0) / got, 1e5 * unit_cpu / got
    woken = (woken1 - woken0 - idle_wakes * wall) / got
    line("unit", count, before, after,
         "CPU s/100k: path %.3f, unit %.3f; wakes a datagram %.2f" % (per_path, per_unit, woken))
    return per_path, per_unit


def round_peer(reader, prefix, cpus, rate, count):
    ns, sender = prefix + "1", prefix + "2"
    peer = subprocess.Popen(["taskset", "-c", cpus, "ip", "netns", "exec", ns, reader, "60001"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait_for(lambda: ":60001" in sh("ip", "netns", "exec", ns, "ss", "-uanH"), 30):
            raise SystemExit("the reader did not listen on 60001")
        before = udp_counters(ns)
        c0, woken0 = proc_cpu(peer.pid), wakes(peer.pid)
        send(sender, "10.77.0.255", 60001, rate, count)
        drained(ns, 60001)
        c1, woken1 = proc_cpu(peer.pid), wakes(peer.pid)
        after = udp_counters(ns)
    finally:
        peer.terminate()
        peer.wait()
    got = max(after[0] - before[0], 1)
    per = 1e5 * (c1 - c0) / got
    line("reader", count, before, after,
         "CPU s/100k: %.3f; wakes a datagram %.2f" % (per, (woken1 - woken0) / got))
    return per


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("korvid")
    ap.add_argument("reader")
    ap.add_argument("--rate", type=int, default=20000)
    ap.add_argument("--count", type=int, default=100000)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--cpus", default="6,7")
    a = ap.parse_args()
    if os.geteuid() != 0:
        raise SystemExit("network namespaces need root")
    prefix = "kbb%d-" % os.getpid()
    sh(NETNS, "up", prefix, "2")
    ratios = []
    try:
        for run in range(1, a.runs + 1):
            print("run %d, load average %.2f %.2f %.2f" % ((run,) + os.getloadavg()), flush=True)
            peer = round_peer(os.path.abspath(a.reader), prefix, a.cpus, a.rate, a.count)
            path, unit = round_unit(os.path.abspath(a.korvid), prefix, a.cpus, a.rate, a.count)
            print("unit / reader %.2f, path / reader %.2f" % (unit / peer, path / peer),
                  flush=True)
            ratios.append((unit / peer, path / peer))
        if ratios:
            med = lambda v: sorted(v)[len(v) // 2]
            print("median of %d runs (goal at most 3): unit / reader %.2f, path / reader %.2f" %
                  (len(ratios), med([r[0] for r in ratios]), med([r[1] for r in ratios])),
                  flush=True)
    finally:
        subprocess.run([NETNS, "down", prefix, "2"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
