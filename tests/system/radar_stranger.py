"""A host on the radar's link that is not the sensor: it sends the unit, from
the sensor port, what a sensor would, each datagram made from its layout here
(not from the unit's code).

  radar_stranger.py UNIT_ADDRESS [PORT]

In order: an answer to the address request naming itself, a warm-up
count-down, a status reply of a sensor warming up, a transmission-off reply,
a model code, then a whole turn of image packets with an echo in every
sample; a pause of 6 s, longer than the period of the unit's limited
log lines, so the last one's line is written; and a last count-down. Prints the number of
datagrams sent, once all are out.
"""
import socket
import sys
import time

CR = 0x0D


def image_packet(position):
    p = bytearray(44 + 4 * 256)
    p[0] = ord("{")
    p[37] = 4  # sweeps a packet
    p[38:40] = (512).to_bytes(2, "little")  # samples a sweep
    p[40:42] = (1024).to_bytes(2, "little")  # sweeps a turn
    p[42:44] = position.to_bytes(2, "little")
    p[44:] = b"\xff" * (4 * 256)
    return bytes(p)


def sensor_socket(unit, port):
    """A socket on the sensor port (shared) and this host's own address,
    four bytes in network order."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("", port))
    own = socket.inet_aton(s.getsockname()[0]) if s.getsockname()[0] != "0.0.0.0" else None
    if own is None:
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        probe.connect((unit, port))
        own = socket.inet_aton(probe.getsockname()[0])
        probe.close()
    return s, own


def status_reply(flags):
    """A status reply: bit 0 of the flags standby (else warming up), bit 1
    sending images."""
    status = bytearray(67)
    status[0] = ord("#")
    status[1] = 0x9A
    status[2] = flags
    return bytes(status)


def main():
    unit = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 10001
    s, own = sensor_socket(unit, port)
    sent = [
        bytes([ord("#"), 0xA9]) + own + bytes([CR]),
        bytes([ord("$"), ord("a"), 5, CR]),
        status_reply(0x00),  # warming up, no images
        bytes([ord("#"), ord("t"), 0x00, CR]),
        bytes([ord("#"), ord("r"), 9, CR]),
    ]
    sent += [image_packet(i * 4) for i in range(256)]
    for d in sent:
        s.sendto(d, (unit, 10001))
        time.sleep(0.002)
    time.sleep(6)
    last = bytes([ord("$"), ord("a"), 5, CR])
    s.sendto(last, (unit, 10001))
    print(len(sent) + 1, flush=True)


if __name__ == "__main__":
    main()
