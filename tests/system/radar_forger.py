"""A host that takes the radar sensor's address and port and floods the unit
with what a sensor says, each datagram made from its layout here or in
radar_stranger.py (not from the unit's code): frames that move the radar's state back and forth at every
turn (a warm-up count-down, its end, a transmission-off reply, echoes), a
status reply, a model code, the answers naming its own address and mask, a
blanked sector and an auto-tune end; then, until the file STOP is made, a
model code of its own (77).

  radar_forger.py UNIT_ADDRESS SECONDS STOP [PORT]

Run in the sensor's own network namespace, it shares the sensor's port
(both ask for SO_REUSEADDR). Prints the number of datagrams sent, once all
are out.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from radar_stranger import CR, image_packet, sensor_socket, status_reply  # noqa: E402

LAST_MODEL = 77


def main():
    unit = sys.argv[1]
    seconds = float(sys.argv[2])
    stop = sys.argv[3]
    port = int(sys.argv[4]) if len(sys.argv) > 4 else 10001
    s, own = sensor_socket(unit, port)
    turn = [
        bytes([ord("#"), 0xA9]) + own + bytes([CR]),
        bytes([ord("#"), 0xFD]) + bytes([255, 255, 255, 0, CR]),
        bytes([ord("$"), ord("a"), 5, CR]),
        status_reply(0x01),  # standby, no images
        bytes([ord("$"), ord("a"), 0x11, CR]),
        bytes([ord("#"), ord("r"), 9, CR]),
        bytes([ord("#"), ord("t"), 0x00, CR]),
        bytes([ord("#"), 0x9C, 0, 10, 0, 20, CR]),
        bytes([ord("$"), ord("A"), ord("3"), CR]),
        image_packet(0),
    ]
    sent = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for d in turn:
            try:
                s.sendto(d, (unit, port))
                sent += 1
            except OSError:
                pass
        time.sleep(0.001)
    # The last word: a model code no turn names, so that the unit shows
    # when it has read the flood; said again (a full socket drops it)
    # until the file STOP is there, for two minutes at most.
    last = bytes([ord("#"), ord("r"), LAST_MODEL, CR])
    end = time.monotonic() + 120
    while not os.path.exists(stop) and time.monotonic() < end:
        s.sendto(last, (unit, port))
        sent += 1
        time.sleep(0.2)
    print(sent, flush=True)


if __name__ == "__main__":
    main()
