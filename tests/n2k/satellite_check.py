#!/usr/bin/python3
"""Reads the adaptor's satellite sentences with pynmea2 (Debian
python3-nmea2), an independent parser, and prints what it found.

  satellite_check.py FILE

FILE holds one sentence a line as the adaptor writes them (no "$", a fixed
"*55" in place of a checksum, which the NMEA task does not check): the
"*55" is dropped and "$" put in front. Prints per GSV "gsv TOTAL NUM COUNT
PRN/ELEV/AZ/SNR...", per GSA "gsa FIX PRN... HDOP", and "bad LINE: WHY"
for a sentence pynmea2 refuses (exit status 1).
"""
import sys

import pynmea2


def main():
    bad = False
    for line in open(sys.argv[1]):
        line = line.strip()
        if not line:
            continue
        body = line[:-3] if line.endswith("*55") else line
        try:
            msg = pynmea2.parse("$" + body)
        except pynmea2.ParseError as e:
            print("bad %s: %s" % (line, e))
            bad = True
            continue
        if msg.sentence_type == "GSV":
            sats = []
            for i in range(1, 5):
                prn = getattr(msg, "sv_prn_num_%d" % i)
                if prn:
                    sats.append("%d/%d/%d/%d" % (int(prn), int(getattr(msg, "elevation_deg_%d" % i)),
                                                int(getattr(msg, "azimuth_%d" % i)),
                                                int(getattr(msg, "snr_%d" % i) or 0)))
            print("gsv %s %s %s %s" % (msg.num_messages, msg.msg_num, msg.num_sv_in_view,
                                       " ".join(sats)))
        elif msg.sentence_type == "GSA":
            prns = [getattr(msg, "sv_id%02d" % i) for i in range(1, 13)]
            print("gsa %s %s %s" % (msg.mode_fix_type, " ".join(str(int(p)) for p in prns if p),
                                    msg.hdop))
        else:
            print("bad %s: type %s" % (line, msg.sentence_type))
            bad = True
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
