#!/usr/bin/env python3
"""Writes the seed inputs of the NMEA fuzz targets, framing and sentences (run
from this folder)."""
import os
import struct
from functools import reduce


def nmea(body, start="$"):
    ck = reduce(lambda a, c: a ^ ord(c), body, 0)
    return ("%s%s*%02X\r\n" % (start, body, ck)).encode()


def ubx(cls, mid, payload):
    body = bytes([cls, mid]) + struct.pack("<H", len(payload)) + payload
    a = b = 0
    for x in body:
        a = (a + x) & 0xFF
        b = (b + a) & 0xFF
    return b"\xb5\x62" + body + bytes([a, b])


def sirf(payload):
    ck = sum(payload) & 0x7FFF
    return b"\xa0\xa2" + struct.pack(">H", len(payload)) + payload + struct.pack(">H", ck) + b"\xb0\xb3"


def write(name, data):
    os.makedirs("corpus_framing", exist_ok=True)
    with open(os.path.join("corpus_framing", name), "wb") as f:
        f.write(data)


write("gga", nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"))
write("rmc", nmea("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"))
write("gsa_gsv", nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1")
      + nmea("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45")
      + nmea("GPGSV,2,2,08,15,10,050,,22,64,359,42,25,05,360,20,31,90,10,"))
write("heading", nmea("HCHDG,98.3,0.0,E,12.6,W") + nmea("HEHDT,274.07,T")
      + nmea("HCHDM,101.5,M") + nmea("TIROT,-3.5,A"))
write("proprietary", nmea("PUBXEPE,2.5") + nmea("PSRFEPE,100,A,1.2,3.4,5.6,7.8")
      + nmea("PZRW160,-3,12,") + nmea("PZRW151,5,1,2,3,4,5,0.5,0.25,")
      + nmea("PZRW151,1,10,20,30,") + nmea("GPTXT,01,01,02,ANTSTATUS=OK"))
write("ais", nmea("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0", "!"))
# The wireless remote's dongle as tools/donglesim speaks it: hello, an
# operating mode, a heartbeat with the battery level, a key pressed and
# released, an acknowledgement; then a key byte out of range and fields cut
# short.
write("dongle", nmea("PZRW102") + nmea("PZRW101,01,02") + nmea("PZRW103,5A")
      + nmea("PZRW100,39,01,00") + nmea("PZRW100,39,00,00") + nmea("PZRW125,4F")
      + nmea("PZRW100,FF,01,00") + nmea("PZRW100,3") + nmea("PZRW101,") + nmea("PZRW103"))
write("no_checksum", b"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n")
write("ubx", ubx(0x01, 0x02, bytes(20) + struct.pack("<I", 2500) + bytes(4))
      + ubx(0x01, 0x12, struct.pack("<Iii", 0, 150, -80) + bytes(20) + struct.pack("<i", 100000)))
nav = bytearray(91)
nav[0] = 41
nav[50:54] = struct.pack(">I", 1234)
write("sirf", sirf(bytes(nav)) + sirf(bytes([2, 0, 0])))
write("mixed", b"\x00\xff$GPGG\x00A,1$GPRMC,1\n" + nmea("GPGGA,1,,,,,0,,,,,,,,") + b"!" * 300
      + ubx(0x01, 0x02, bytes(150)))
