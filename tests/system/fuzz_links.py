#!/usr/bin/env python3
"""No fuzz target links a task library.

A parser of outside bytes is fuzzed alone: fed bytes, giving records, with
no task, mailbox or view behind it. A task library is told mechanically: a
library of the build that defines an entry of the task table (the weak
entries of core/runtime/lsvc.cpp), the kernel's own library excepted, since every
library stands on it. A fuzz target links one when the library is on its
link line or on that of a library it links (the closure CMake writes).

Fuzz targets still reaching a task while their parser is on its way out of
it are listed below with why; one that no longer links a task library, or
that is no fuzz target any more, fails too, so the list only shrinks.

Usage: fuzz_links.py LINKS_FILE TASK_TABLE_SOURCE LIBRARY.a...
LINKS_FILE has one line per fuzz target: its name, then every library of
its link closure, separated by spaces.
"""
import concurrent.futures
import os
import re
import subprocess
import sys

from weak_symbols import task_entries

# The kernel: tasks of its own, and below every other library.
KERNEL = "korvid_core"

# Fuzz targets that still link a task library, each with why. It is empty:
# keep it so.
AWAITED = {}


def library_name(path):
    f = os.path.basename(path)
    return f[3:-2] if f.startswith("lib") else f[:-2]


def entry_name(symbol):
    """The plain name of a function symbol: a C name, or a C++ one unmangled."""
    m = re.match(r"_Z(\d+)", symbol)
    if not m:
        return symbol
    return symbol[m.end():m.end() + int(m.group(1))]


def entries_defined(archive, entries):
    """The task entries a static library defines (as code)."""
    out = subprocess.run(["nm", "-g", "--defined-only", archive], capture_output=True, text=True,
                         check=True).stdout
    found = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] == "T":
            name = entry_name(parts[2])
            if name in entries:
                found.add(name)
    return found


def task_libraries(archives, entries):
    archives = [a for a in archives if library_name(a) != KERNEL]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        defined = pool.map(lambda a: entries_defined(a, entries), archives)
        return {library_name(a): found for a, found in zip(archives, defined) if found}


def read_links(links_file):
    links = {}
    with open(links_file, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if words:
                links[words[0]] = set(words[1:])
    return links


def offences(links, tasks):
    """Messages for every fuzz target against the rule and the list."""
    bad = []
    for target in sorted(links):
        reached = sorted(links[target] & tasks.keys())
        if reached and target not in AWAITED:
            for lib in reached:
                bad.append(f"{target} links the task library {lib} (tasks "
                           f"{', '.join(sorted(tasks[lib]))})")
        elif not reached and target in AWAITED:
            bad.append(f"{target} links no task library any more: remove it from the list")
    for target in sorted(AWAITED.keys() - links.keys()):
        bad.append(f"awaited fuzz target {target} does not exist: remove it from the list")
    return bad


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    entries = task_entries(sys.argv[2])
    if entries is None:
        return 1
    tasks = task_libraries(sys.argv[3:], entries)
    links = read_links(sys.argv[1])
    if len(tasks) < 5 or len(links) < 10:
        print(f"only {len(tasks)} task libraries and {len(links)} fuzz targets found")
        return 1
    bad = offences(links, tasks)
    for line in bad:
        print(line)
    if not bad:
        awaited = f" but {len(AWAITED)} awaited targets" if AWAITED else ""
        print(f"{len(links)} fuzz targets, {len(tasks)} task libraries, none linked{awaited}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
