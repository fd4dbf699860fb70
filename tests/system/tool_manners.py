#!/usr/bin/python3
"""The emulated peers' manners, as a newcomer meets them.

  tool_manners.py help TOOL...     every option of each tool's --help says
                                   what it does
  tool_manners.py refuse TOOL...   a bad argument gets one line on standard
                                   error and a failing status, no traceback
  tool_manners.py gwsim GWSIM      each head reports its own unit type, and a
                                   head follows a unit started again (its
                                   port made anew, the device pointed at it)

Nothing here touches a network: every refused argument is refused before
a tool opens anything.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

# Arguments each tool must refuse, the device (where it takes one) first.
BAD = {
    "gwsim": [["/nonexistent/a", "-"], ["DEV", "-", "--type", "70000"],
              ["DEV", "-", "--waypoint", "NOCOMMAS"], ["DEV", "-", "--mode-a", "x"]],
    "accsim": [["/nonexistent/a", "--unit", "3"], ["DEV", "--unit", "x"],
               ["DEV", "--unit", "3", "--dl-modes", "a,b", "--downrigger", "3"]],
    "donglesim": [["/nonexistent/a"], ["DEV", "--battery", "200"],
                  ["DEV", "--heartbeat", "soon"]],
    "qlsim": [["--listen", "70000"], ["--listen", "-1"], ["--unit", "999.1.1.1"],
              ["--version", "0x1FFFFFFFF"], ["--script", "/nonexistent/script"]],
}


def fail(text):
    print(f"FAIL: {text}")
    return 1


def options_of(help_text):
    """Each option of argparse's help with the words that describe it."""
    entries = []
    for line in help_text.splitlines():
        m = re.match(r"^  (-\S.*?)(?:\s{2,}(\S.*))?$", line)
        if m:
            entries.append([m.group(1), m.group(2) or ""])
        elif entries and entries[-1] and re.match(r"^\s{6,}\S", line):
            entries[-1][1] += " " + line.strip()
        elif line and not line.startswith(" "):
            entries.append(None)  # a new section ends the last entry
    return [e for e in entries if e]


def check_help(tools):
    bad = 0
    for tool in tools:
        name = os.path.basename(tool)
        out = subprocess.run([tool, "--help"], capture_output=True, text=True, timeout=30)
        if out.returncode != 0:
            bad += fail(f"{name} --help ends with {out.returncode}: {out.stderr}")
            continue
        entries = options_of(out.stdout)
        if len(entries) < 3:
            bad += fail(f"{name} --help lists {len(entries)} options:\n{out.stdout}")
        for option, words in entries:
            if len(words.split()) < 2:
                bad += fail(f"{name}: option {option!r} is not described")
    return bad


def check_refusals(tools, device):
    bad = 0
    for tool in tools:
        name = os.path.basename(tool)
        for args in BAD[name]:
            args = [device if a == "DEV" else a for a in args]
            out = subprocess.run([tool] + args, capture_output=True, text=True, timeout=30)
            lines = out.stderr.splitlines()
            if out.returncode == 0 or len(lines) != 1 or "Traceback" in out.stderr \
                    or not lines[0].startswith(name + ":"):
                bad += fail(f"{name} {' '.join(args)}: status {out.returncode}, "
                            f"standard error:\n{out.stderr}")
    return bad


def lrc(data):
    return (-sum(data)) & 0xFF


def read_request(reg, count=1, unit=3):
    body = bytes([unit, 3, reg >> 8, reg & 0xFF, count >> 8, count & 0xFF])
    return (":" + (body + bytes([lrc(body)])).hex().upper() + "\r\n").encode()


def ask(master, reg, limit=10.0):
    """Register `reg` as the head on the far side of `master` answers it."""
    os.write(master, read_request(reg))
    got = b""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            got += os.read(master, 256)
        except OSError:  # nothing yet, or no head on the far side
            time.sleep(0.02)
        m = re.search(rb":([0-9A-F]+)\r\n", got)
        if m:
            frame = bytes.fromhex(m.group(1).decode())
            if lrc(frame[:-1]) != frame[-1] or frame[1] != 3:
                return None
            return frame[3] << 8 | frame[4]
    return None


def new_port(link):
    """A unit's port made anew: a pty whose far end `link` names."""
    master, slave = os.openpty()
    os.set_blocking(master, False)
    tmp = link + ".new"
    os.symlink(os.ttyname(slave), tmp)
    os.replace(tmp, link)
    os.close(slave)  # the head holds it open once it has opened it
    return master


def wait_log(path, text, limit=15.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        with open(path) as f:
            if text in f.read():
                return True
        time.sleep(0.05)
    return False


def check_gwsim(gwsim):
    bad = 0
    with tempfile.TemporaryDirectory() as d:
        a_dev, b_dev, log = f"{d}/a", f"{d}/b", f"{d}/gw.log"
        a, b = new_port(a_dev), new_port(b_dev)
        open(log, "w").close()
        gw = subprocess.Popen([gwsim, a_dev, b_dev, "--log", log])
        try:
            if not wait_log(log, "ready"):
                return fail("gwsim did not start")
            types = (ask(a, 0), ask(b, 0))
            if types != (0, 1):
                bad += fail(f"unit types of heads A and B: {types}, not (0, 1)")
            # Unit B started again: its port goes, a new one comes.
            os.close(b)
            if not wait_log(log, "head B lost its unit"):
                bad += fail("head B did not see its unit go")
            b = new_port(b_dev)
            if not wait_log(log, "head B reopened"):
                bad += fail("head B did not follow the new port")
            if ask(b, 0) != 1:
                bad += fail("head B does not answer on the new port")
            if ask(a, 0) != 0:
                bad += fail("head A stopped answering")
        finally:
            gw.terminate()
            gw.wait(10)
            if bad:
                print(open(log).read())
    return bad


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    what, tools = sys.argv[1], sys.argv[2:]
    if what == "help":
        bad = check_help(tools)
    elif what == "refuse":
        master, slave = os.openpty()
        try:
            bad = check_refusals(tools, os.ttyname(slave))
        finally:
            os.close(slave)
            os.close(master)
    elif what == "gwsim":
        bad = check_gwsim(tools[0])
    else:
        print(__doc__)
        return 2
    print("ok" if bad == 0 else f"{bad} failure(s)")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
