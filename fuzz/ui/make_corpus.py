#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_pos_script: store-demo scripts that play
through, one for each script error, a large one and binary garbage."""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus_pos_script")

VALID = {
    "valid_tour": (
        "// a tour\r\nCHAPTER MAIN\r\nEXITMESSAGEBOX\r\nVIEW SONAR VIEW\r\n"
        'BALLOON 200 230 430 3 "Sonar"\r\n[BULLET] bottom\r\n[HSPACE 13]fish\r\n'
        "[VSPACE 4]depth [ICON] [BIG]\r\nENDBALLOON\r\nWAIT 2.57\r\nMOREINFO FISH\r\n"
        "WAIT 0.05\r\nENDMOREINFO\r\nNOBALLOON\r\nKEY +\r\nKEY CURSOR_RIGHT\r\n"
        "SET SVOM 1  // comment\r\nTARNWELLON\r\nTARNWELLOFF\r\nPHOTO OFF\r\n"
        "EXITMESSAGEBOX 10 400\r\nENDCHAPTER\r\nCHAPTER FISH\r\nWAIT 0\r\nWAIT 1\r\nENDCHAPTER\r\n"
    ),
    "valid_keys": "".join("KEY %s\n" % k for k in (
        "POWER VIEW MENU EXIT CURSOR_RIGHT CURSOR_LEFT CURSOR_DOWN CURSOR_UP + - MARK GOTO INFO "
        "SOFT1 SOFT2 SOFT3").split()),
    "valid_nested": "CHAPTER A\n" + "".join(
        "MOREINFO C%d\nWAIT 1\nENDMOREINFO\n" % i for i in range(6)) + "ENDCHAPTER\n" + "".join(
        "CHAPTER C%d\nWAIT 0\nMOREINFO C%d\nENDMOREINFO\nENDCHAPTER\n" % (i, i + 1) for i in range(6)),
    "valid_empty_balloon": 'BALLOON 0 0 0 0 ""\nENDBALLOON\nwait 3\n',
    "valid_full_balloon": 'BALLOON 1 1 700 9 "Full"\n' + "".join(
        chr(97 + n) * 99 + "\n" for n in range(9)) + "ENDBALLOON\nWAIT 1\n",
}

ERRORS = {
    "err01_no_view": "VIEW\n",
    "err02_bad_view": "VIEW NO SUCH VIEW\n",
    "err03_no_chapter": "CHAPTER\n",
    "err04_no_key": "KEY\n",
    "err05_bad_key": "KEY ++\n",
    "err06_no_wait": "WAIT\n",
    "err07_no_balloon": 'BALLOON 1 2 3 1 "t"\nno end\n',
    "err08_balloon_parameters": "BALLOON 10 20 300\nENDBALLOON\n",
    "err09_no_fcid": "SET\n",
    "err10_no_fcid_data": "SET SVOM1\n",
    "err12_bad_annotation": 'BALLOON 1 2 300 1 "t"\n[NOTATAG] x [BULLET\nENDBALLOON\nWAIT 1\n',
    "err13_no_name": "PHOTO\n",
    "err14_no_photo": "PHOTO NOTHERE.PNG\n",
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, text in {**VALID, **ERRORS}.items():
        with open(os.path.join(OUT, name + ".txt"), "wb") as f:
            f.write(text.encode("latin-1"))
    rnd = random.Random(21)
    big = "".join('BALLOON 5 5 780 20 "%s"\n%s\nENDBALLOON\nWAIT 0.%d\n' % (
        "T" * 60, "x" * 200, i % 10) for i in range(200))
    with open(os.path.join(OUT, "large.txt"), "wb") as f:
        f.write(big.encode()[:60000])
    for n in range(3):
        with open(os.path.join(OUT, "garbage%d.bin" % n), "wb") as f:
            f.write(bytes(rnd.randrange(256) for _ in range(1 << (8 + 2 * n))))


if __name__ == "__main__":
    main()
