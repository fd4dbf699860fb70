#!/usr/bin/env python3
"""Checks that the program has no weak symbol of its own but the task entries.

A weak reference whose owner is missing, or whose declaration differs from
its owner's definition, stays null without a word from the linker; a weak
definition hides a missing strong one. The task table's entries are the only
ones allowed: the program links every task module whole, and a task not
built yet runs its weak pending entry.

Usage: weak_symbols.py PROGRAM TASK_TABLE_SOURCE
"""
import pathlib
import re
import subprocess
import sys

# The C and C++ runtimes' own optional references.
RUNTIME = re.compile(r"^(_ITM_|__gmon_start__|__cxa_|__dso_handle|data_start)")

# Calls of the user-interface framework that platform code still reaches by
# weak reference while that framework is on its way; each name leaves this
# list when its owner's header declares it and a stand-in or the framework
# defines it.
AWAITING_UI = set()


def task_entries(table_source):
    """The task table's entries; None (said why) when the table reads short."""
    with open(table_source, encoding="utf-8") as f:
        entries = set(re.findall(r"^#pragma weak (\w+)", f.read(), re.M))
    if len(entries) < 60:
        print(f"only {len(entries)} task entries found in {table_source}")
        return None
    return entries


def weak_symbols(program):
    """(kind letter, demangled name) of every weak symbol of the program."""
    out = subprocess.run(["nm", "-C", program], check=True, capture_output=True,
                         text=True).stdout
    found = []
    for line in out.splitlines():
        m = re.match(r"^\s*(?:[0-9a-f]+\s+)?([wWvV])\s+(.*)$", line)
        if m:
            found.append((m.group(1), m.group(2)))
    return found


def offenders(symbols, entries):
    """Unresolved weak references that are neither task entries nor awaited."""
    bad = []
    for kind, name in symbols:
        base = name.split("(", 1)[0]
        if RUNTIME.match(name) or base in entries:
            continue
        if kind in "wv" and base not in AWAITING_UI:
            bad.append(f"{kind} {name}")
    return bad


# Weak definitions cannot be told from inline functions and variables by
# nm (both are W), so they are found where they are made: only the task
# table and the pending task entries may bind weakly.
WEAK_MARK = re.compile(r"__attribute__\s*\(\(\s*weak|#\s*pragma\s+weak")
WEAK_ALLOWED = ("core/runtime/lsvc.cpp", "app/pending.cpp")
# Files that still declare the framework's calls weakly; they leave with
# AWAITING_UI.
AWAITING_UI_FILES = ()


def weak_marks(src_dir):
    bad = []
    for path in sorted(pathlib.Path(src_dir).rglob("*")):
        if path.suffix not in (".cpp", ".h", ".c") or not path.is_file():
            continue
        rel = path.relative_to(src_dir).as_posix()
        if rel in WEAK_ALLOWED or rel in AWAITING_UI_FILES:
            continue
        for n, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            if WEAK_MARK.search(line):
                bad.append(f"{rel}:{n}: {line.strip()}")
    return bad


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    entries = task_entries(sys.argv[2])
    if entries is None:
        return 1
    symbols = weak_symbols(sys.argv[1])
    bad = offenders(symbols, entries)
    for line in bad:
        print("weak, not a task entry:", line)
    # The src/ folder the task table's file lies in, at whatever depth.
    src_dir = next(p for p in pathlib.Path(sys.argv[2]).resolve().parents if p.name == "src")
    marks = weak_marks(src_dir)
    for line in marks:
        print("weak binding outside the task table:", line)
    bad += marks
    pending = sorted({n.split("(", 1)[0] for k, n in symbols if k in "wv"} & AWAITING_UI)
    if pending:
        print(f"{len(pending)} user-interface calls still weak: {', '.join(pending)}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
