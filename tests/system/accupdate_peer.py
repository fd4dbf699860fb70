#!/usr/bin/env python3
"""Accessories that fetch their software from a unit, for the whole-unit
tests: an NMEA 2000 gateway and a trolling-motor autopilot. Written from the
exchanges' description alone (SLPv2 of RFC 2608 on the wire, the gateway's
tagged 8-byte steps, the autopilot's 12-byte "Qlsw" messages). Run inside a
test's network namespace; every event goes to --out as one line, flushed at
once, with the seconds since start where timing matters.

  accupdate_peer.py gateway --address A --version 1200 --out FILE
        [--packets 1023,1024]   the packet size each attempt asks for, in
                                turn (the last one repeats)
        [--keep-version]        keep reporting the old version after an
                                update, so the unit offers the file again
        [--go FILE]             connect only once the file exists
        [--stall-after BYTES]   the first attempt falls silent after that
                                many data bytes; a second connection then
                                fetches the file
        [--leave-after BYTES]   the only attempt closes its connection after
                                that many data bytes, and the gateway is
                                heard no more
  accupdate_peer.py autopilot --address A --version 100 --file C --out FILE
        [--nak-at-end]          refuse the file at END_OF_FILE
"""
import argparse
import os
import socket
import struct
import sys
import threading
import time

SLP_PORT = 427
SLP_GROUP = "239.255.255.253"
SRVRQST, SRVRPLY = 1, 2
FLAG_MCAST = 0x2000

START = time.monotonic()
LOCK = threading.Lock()
OUT = None


def log(line):
    with LOCK:
        OUT.write(line + "\n")
        OUT.flush()


def now():
    return time.monotonic() - START


def crc16(data):
    # The unit's CRC-16: polynomial 0x1021, start 0, bytes shifted in at the
    # low end, nothing appended.
    crc = 0
    for b in data:
        for _ in range(8):
            top = crc & 0x8000
            crc = ((crc << 1) | ((b >> 7) & 1)) & 0xFFFF
            b = (b << 1) & 0xFF
            if top:
                crc ^= 0x1021
    return crc


# --- SLP -------------------------------------------------------------------

def slp_str(s):
    b = s.encode()
    return struct.pack(">H", len(b)) + b


def slp_header(function, body, xid, flags=0, lang="en"):
    lang_b = lang.encode()
    length = 14 + len(lang_b) + len(body)
    return (bytes([2, function]) + length.to_bytes(3, "big") + struct.pack(">H", flags) +
            (0).to_bytes(3, "big") + struct.pack(">H", xid) + struct.pack(">H", len(lang_b)) +
            lang_b + body)


def read_str(data, at):
    n = struct.unpack_from(">H", data, at)[0]
    return data[at + 2:at + 2 + n].decode("latin-1"), at + 2 + n


def parse_header(data):
    if len(data) < 14 or data[0] != 2:
        return None
    function = data[1]
    if int.from_bytes(data[2:5], "big") != len(data):
        return None
    flags, = struct.unpack_from(">H", data, 5)
    xid, = struct.unpack_from(">H", data, 10)
    lang, at = read_str(data, 12)
    return function, flags, xid, lang, at


def type_matches(requested, registered):
    # Abstract types: "service:a.b" finds "service:a.b:concrete".
    req = requested.lower().removeprefix("service:")
    reg = registered.lower().removeprefix("service:")
    return req == reg or reg.startswith(req + ":")


class Agent(threading.Thread):
    """Answers service requests for our own URLs; logs each request for a
    type of ours with its time."""

    def __init__(self, own_address, url_fn):
        super().__init__(daemon=True)
        self.own = own_address
        self.url_fn = url_fn
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("", SLP_PORT))
        mreq = socket.inet_aton(SLP_GROUP) + socket.inet_aton(own_address)
        self.sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)

    def run(self):
        while True:
            data, peer = self.sock.recvfrom(4096)
            h = parse_header(data)
            if h is None or h[0] != SRVRQST:
                continue
            _, flags, xid, lang, at = h
            try:
                prlist, at = read_str(data, at)
                srvtype, at = read_str(data, at)
            except (struct.error, UnicodeDecodeError):
                continue
            if self.own in [p.strip() for p in prlist.split(",")]:
                continue
            url = self.url_fn()
            if url is None or not type_matches(srvtype, url.split("://")[0]):
                continue
            log("search %s at %.1f" % (srvtype, now()))
            body = struct.pack(">HH", 0, 1) + b"\0" + struct.pack(">H", 60) + slp_str(url) + b"\0"
            self.sock.sendto(slp_header(SRVRPLY, body, xid, lang=lang), peer)


def find(srvtype, own_address, wait=2.0):
    """The URLs a multicast search for the type finds."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(own_address))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 0)
    xid = int(now() * 1000) & 0xFFFF
    body = slp_str("") + slp_str(srvtype) + slp_str("DEFAULT") + slp_str("") + slp_str("")
    s.sendto(slp_header(SRVRQST, body, xid, FLAG_MCAST), (SLP_GROUP, SLP_PORT))
    urls = []
    end = time.monotonic() + wait
    while time.monotonic() < end:
        s.settimeout(max(0.05, end - time.monotonic()))
        try:
            data, _ = s.recvfrom(4096)
        except socket.timeout:
            break
        h = parse_header(data)
        if h is None or h[0] != SRVRPLY or h[2] != xid:
            continue
        at = h[4]
        error, count = struct.unpack_from(">HH", data, at)
        at += 4
        for _ in range(count):
            at += 3
            url, at = read_str(data, at)
            auths = data[at]
            at += 1
            for _ in range(auths):
                at += struct.unpack_from(">H", data, at + 2)[0]
            urls.append(url)
    s.close()
    return urls


# --- The gateway -----------------------------------------------------------

def recv_exact(conn, n):
    out = b""
    while len(out) < n:
        part = conn.recv(n - len(out))
        if not part:
            raise ConnectionError("closed")
        out += part
    return out


class Gateway:
    def __init__(self, a):
        self.version = a.version
        self.packets = [int(p) for p in a.packets.split(",")]
        self.keep_version = a.keep_version
        self.go = a.go
        self.stall_after = a.stall_after
        self.leave_after = a.leave_after
        self.own = a.address
        self.done = threading.Event()

    def url(self):
        return "service:ethacc.veldrane:%04d:00000001:00000000://%s,60000" % (
            self.version, self.own)

    def exchange(self, host, port, offer, name, stall_after=None, leave_after=None):
        """One attempt; True when the unit took "DONE"."""
        packet = self.packets.pop(0) if len(self.packets) > 1 else self.packets[0]
        conn = socket.create_connection((host, port), timeout=120)
        log("%s connected" % name)
        try:
            def step(expect_tag):
                msg = recv_exact(conn, 8)
                tag = msg[:4].decode("latin-1")
                if tag != expect_tag:
                    log("%s unexpected %r" % (name, msg))
                    raise ConnectionError("unexpected")
                return msg[4:]

            field = step("WSWU")
            version = field.decode("latin-1")
            log("%s WSWU %s" % (name, version))
            conn.sendall(b"ACK ")
            step("RPKS")
            conn.sendall(struct.pack("<I", packet))
            log("%s RPKS answered %d" % (name, packet))
            size1, = struct.unpack("<I", step("WSWS"))
            conn.sendall(b"ACK ")
            size2, = struct.unpack("<I", step("WSWS"))
            conn.sendall(b"ACK ")
            log("%s WSWS %d %d" % (name, size1, size2))
            t, = struct.unpack("<I", step("WTIM"))
            conn.sendall(b"ACK ")
            log("%s WTIM %d" % (name, t))
            step("WSWD")
            conn.sendall(b"ACK ")
            data = b""
            while len(data) < size1:
                n = min(packet, size1 - len(data))
                if leave_after is not None and len(data) + n > leave_after:
                    log("%s leaves at %d" % (name, len(data)))
                    return False
                if stall_after is not None and len(data) + n > stall_after:
                    log("%s stalls at %d" % (name, len(data)))
                    # Silent from here: wait until the unit lets go.
                    began = now()
                    conn.settimeout(120)
                    try:
                        while conn.recv(65536):
                            pass
                    except (OSError, socket.timeout):
                        pass
                    log("%s dropped by the unit after %.0f s" % (name, now() - began))
                    return False
                data += recv_exact(conn, n)
                log("%s packet %d" % (name, n))
                conn.sendall(b"ACK ")
            step("RSTA")
            conn.sendall(b"DONE")
            log("%s received %d crc %04x" % (name, len(data), crc16(data)))
            # What the offer said of the file.
            parts = offer.split("://")[0].split(":")
            log("%s offer says size %d crc %s" % (name, int(parts[3]), parts[4][-4:]))
            log("%s done at %.1f" % (name, now()))
            if not self.keep_version:
                self.version = int(version)
            return True
        except (ConnectionError, OSError) as e:
            log("%s ended: %s" % (name, e))
            return False
        finally:
            conn.close()

    def run(self):
        Agent(self.own, self.url).start()
        while True:
            offer = None
            while offer is None:
                for u in find("service:ethhost.veldrane", self.own):
                    offer = u
                time.sleep(0.5)
            log("offer %s" % offer)
            while self.go and not os.path.exists(self.go):
                time.sleep(0.2)
            host, port = offer.split("://")[1].split(",")
            if self.leave_after is not None:
                # The gateway goes mid-transfer and is gone for good.
                self.exchange(host, int(port), offer, "gateway", leave_after=self.leave_after)
                self.done.wait()
                return
            if self.stall_after is not None:
                # A second gateway waits its turn while the first one stalls.
                second = threading.Thread(target=lambda: (time.sleep(2), self.exchange(
                    host, int(port), offer, "second")), daemon=True)
                second.start()
                self.exchange(host, int(port), offer, "first", self.stall_after)
                self.stall_after = None
                second.join()
            else:
                while not self.exchange(host, int(port), offer, "gateway"):
                    time.sleep(1)
            while any(u == offer for u in find("service:ethhost.veldrane", self.own)):
                time.sleep(0.5)
            log("offer withdrawn")


# --- The autopilot ---------------------------------------------------------

ACK, NAK, CONNECT, WAIT, WANT_SW, SEND_SW, END_OF_FILE = 65, 66, 67, 70, 71, 74, 75


def qmsg(msg_id, file=0, version=0, length=0):
    return b"Qlsw" + struct.pack("<BBHI", msg_id, file, version, length)


def qread(conn):
    raw = recv_exact(conn, 12)
    if raw[:4] != b"Qlsw":
        log("bad flag %r" % raw)
    msg_id, file, version, length = struct.unpack("<BBHI", raw[4:])
    return msg_id, file, version, length


def autopilot(a):
    url = None
    while url is None:
        for u in find("service:QuillonUpdate.veldrane", a.address):
            url = u
        time.sleep(0.5)
    log("service %s" % url)
    host, port = url.split("://")[1].rsplit(":", 1)
    conn = socket.create_connection((host, int(port)), timeout=60)
    conn.sendall(qmsg(CONNECT))
    log("connect answered %d" % qread(conn)[0])
    for _ in range(3):
        conn.sendall(qmsg(WAIT))
    conn.sendall(qmsg(WANT_SW, ord("X"), 1))
    answer = qread(conn)
    log("want X answered %d" % answer[0])
    conn.sendall(qmsg(WAIT))
    conn.sendall(qmsg(WANT_SW, ord(a.file), a.version))
    msg_id, file, _, length = qread(conn)
    log("send_sw %d %s %d" % (msg_id, chr(file), length))
    conn.sendall(qmsg(ACK))
    data = b""
    pending = b""
    outstanding = 0
    most = 0
    chunk = 0
    while len(data) < length:
        n = min(512, length - len(data))
        # Hold the acknowledgements back as long as the unit keeps sending:
        # it must stop by itself once four chunks are unacknowledged.
        while len(pending) < n:
            conn.settimeout(1.0)
            try:
                part = conn.recv(65536)
            except socket.timeout:
                if outstanding > 0:
                    log("held at %d outstanding" % outstanding)
                    conn.sendall(qmsg(ACK))
                    outstanding -= 1
                continue
            if not part:
                raise ConnectionError("closed")
            pending += part
        conn.settimeout(60)
        data += pending[:n]
        pending = pending[n:]
        chunk += 1
        outstanding += 1
        most = max(most, outstanding)
        log("chunk %d %d" % (chunk, n))
    log("most outstanding %d" % most)
    conn.settimeout(1.0)
    try:
        early = conn.recv(12)
        log("before the acknowledgements: %r" % early)
    except socket.timeout:
        pass
    conn.settimeout(60)
    for _ in range(outstanding):
        conn.sendall(qmsg(ACK))
    log("received %d crc %04x" % (len(data), crc16(data)))
    msg_id = qread(conn)[0]
    log("end %d" % msg_id)
    if a.nak_at_end:
        conn.sendall(qmsg(NAK))
        log("refused")
    began = now()
    conn.settimeout(120)
    try:
        while conn.recv(64):
            pass
    except OSError:
        pass
    log("closed by the unit after %.0f s" % (now() - began))
    while True:
        time.sleep(3600)


def main():
    global OUT
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("role", choices=["gateway", "autopilot"])
    ap.add_argument("--address", required=True, help="this peer's address on eth0")
    ap.add_argument("--version", type=int, required=True)
    ap.add_argument("--packets", default="1024")
    ap.add_argument("--keep-version", action="store_true")
    ap.add_argument("--go")
    ap.add_argument("--stall-after", type=int)
    ap.add_argument("--leave-after", type=int)
    ap.add_argument("--file", default="C")
    ap.add_argument("--nak-at-end", action="store_true")
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    OUT = open(a.out, "w")
    if a.role == "gateway":
        Gateway(a).run()
    else:
        autopilot(a)


if __name__ == "__main__":
    sys.exit(main())
