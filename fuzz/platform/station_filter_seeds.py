#!/usr/bin/env python3
"""Writes the seeds of fuzz_station_filter (run from this folder): the command
lines of the station command tests, run and refused. A first byte of 1 stands
for a unit given a network namespace's interface; "@D", "@L" and "@B" for the
target's data file, its checksum list and a list naming a device."""
import os

SEEDS = {
    "md5sum_data": b"\x00md5sum @D",
    "md5sum_check": b"\x00  md5sum -c @L",
    "md5sum_check_quiet": b"\x00md5sum -c @L >/dev/null",
    "md5sum_list_of_device": b"\x00md5sum -c @B",
    "ping_loopback": b"\x00ping -c 1 127.0.0.1 > /dev/null",
    "ping_options": b"\x00ping -n -w 2 -c 1 127.0.0.1",
    "ping_namespace": b"\x01ping -c 1 10.0.0.2 > /dev/null",
    "ping_outside": b"\x00ping -c 1 0.0.0.0 > /dev/null",
    "ping_name": b"\x00ping -c 1 127.example.net",
    "ping_unbounded": b"\x00ping -W 1 127.0.0.1",
    "chained": b"\x00md5sum @D > /dev/null; touch @D",
    "redirect_twice": b"\x00md5sum @D > /dev/null >@D",
    "substitution": b"\x00md5sum $(touch @D)",
    "device": b"\x00md5sum /dev/zero",
    "pipe": b"\x00dmesg | grep sgx",
    "tab": b"\x00md5sum @D > /dev/null\ttouch @D",
    # Found by fuzzing: a NUL passed as a plain character of a word.
    "nul_in_word": b"\x00  md5sum -c @L\x00\x00",
}

os.makedirs("corpus_station_filter", exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join("corpus_station_filter", name), "wb") as f:
        f.write(data)
