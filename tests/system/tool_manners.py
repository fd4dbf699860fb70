#!/usr/bin/python3
"""The emulated peers' manners, as a newcomer meets them.

  tool_manners.py help TOOL...     every option of each tool's --help says
                                   what it does
  tool_manners.py refuse TOOL...   a bad argument gets one line on standard
                                   error and a failing status, no traceback
  tool_manners.py gwsim GWSIM      each head reports its own unit type, a
                                   head follows a unit started again (its
                                   port made anew, the device pointed at it),
                                   and a head whose unit has gone never opens
                                   another program's port that takes the
                                   number of its old one
  tool_manners.py qlsim QLSIM      qlsim's --control takes a FIFO (as
                                   gwsim's makes) as well as a file that
                                   grows: each line as it comes, and a
                                   writer closing its end ends nothing

Nothing here touches a network: every refused argument is refused before
a tool opens anything.
"""
import ctypes
import errno
import importlib.machinery
import importlib.util
import os
import queue
import re
import signal
import subprocess
import sys
import tempfile
import threading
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
              ["--version", "0x1FFFFFFFF"], ["--script", "/nonexistent/script"],
              ["--control", "/nonexistent/control"]],
}


PR_SET_PDEATHSIG = 1


def end_with_this_process():
    """In a child before it runs its program: it is killed when the
    process that started it ends, however that ends."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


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


def wait_log(path, text, limit=15.0, times=1):
    """True once `text` stands in the log `times` times."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        with open(path) as f:
            if f.read().count(text) >= times:
                return True
        time.sleep(0.05)
    return False


def terminal_numbered(name, held):
    """A new pseudo-terminal (master, slave) named `name`, as the next
    program that makes one gets the lowest free number; None when another
    program took that number first. Those made on the way stay in `held`."""
    for _ in range(64):
        master, slave = os.openpty()
        if os.ttyname(slave) == name:
            return master, slave
        held += [master, slave]
    return None


def opened_by(pid, name):
    """Whether process `pid` holds `name` open."""
    fds = f"/proc/{pid}/fd"
    for fd in os.listdir(fds):
        try:
            if os.readlink(f"{fds}/{fd}") == name:
                return True
        except OSError:
            pass
    return False


def check_gwsim(gwsim):
    bad = 0
    held = []
    with tempfile.TemporaryDirectory() as d:
        a_dev, b_dev, log, control = f"{d}/a", f"{d}/b", f"{d}/gw.log", f"{d}/gw.control"
        a, b = new_port(a_dev), new_port(b_dev)
        open(log, "w").close()
        os.mkfifo(control)
        gw = subprocess.Popen([gwsim, a_dev, b_dev, "--log", log, "--control", control],
                              preexec_fn=end_with_this_process)
        commands = os.open(control, os.O_RDWR)
        try:
            if not wait_log(log, "ready"):
                return fail("gwsim did not start")
            types = (ask(a, 0), ask(b, 0))
            if types != (0, 1):
                bad += fail(f"unit types of heads A and B: {types}, not (0, 1)")
            # Unit B started again: its new port is made before the old one
            # goes, so it has a number of its own, and only the link tells
            # the head where its unit is now.
            old_b = b
            b = new_port(b_dev)
            os.close(old_b)
            if not wait_log(log, "head B lost its unit"):
                bad += fail("head B did not see its unit go")
            if not wait_log(log, "head B reopened"):
                bad += fail("head B did not follow the new port")
            if ask(b, 0) != 1:
                bad += fail("head B does not answer on the new port")
            if ask(a, 0) != 0:
                bad += fail("head A stopped answering")
            # Unit B goes for good; its link still names its terminal. The
            # next program to make a port gets that terminal's number.
            stale = os.readlink(b_dev)
            os.close(b)
            if not wait_log(log, "head B lost its unit", times=2):
                bad += fail("head B did not see its unit go the second time")
            other = terminal_numbered(stale, held)
            if other is None:
                print(f"{stale} was taken by another program first: the stale link is not checked")
            else:
                held += other
                # Two commands answered: the head looked at its link at
                # least once after the other port was there.
                for n in (1, 2):
                    os.write(commands, b"silent off\n")
                    if not wait_log(log, "silent off", times=n):
                        bad += fail("gwsim did not answer its control")
                if opened_by(gw.pid, stale):
                    bad += fail(f"head B opened {stale}, another program's port")
                if "head B reopened" in open(log).read().split("head B lost its unit")[-1]:
                    bad += fail("head B reopened a port its link did not name anew")
        finally:
            gw.terminate()
            gw.wait(10)
            os.close(commands)
            for fd in held:
                os.close(fd)
            if bad:
                print(open(log).read())
    return bad


def load_tool(path, name):
    """A tool's script (no .py) as a module, its main() not run (and no
    cache of it written into the source tree)."""
    sys.dont_write_bytecode = True
    loader = importlib.machinery.SourceFileLoader(name, path)
    spec = importlib.util.spec_from_loader(name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def open_writer(path, kind, limit=10.0):
    """The writing end of a control, as `echo ... >> control` opens it; a
    FIFO's only once its reader has it open (never waiting without end)."""
    if kind == "file":
        return os.open(path, os.O_WRONLY | os.O_APPEND)
    end = time.monotonic() + limit
    while True:
        try:
            return os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as e:
            if e.errno != errno.ENXIO or time.monotonic() > end:
                raise
            time.sleep(0.05)


def check_qlsim_control(qlsim):
    """Lines written to the control in two goes, the writer's end closed
    after each (as `echo ... > control` does), all reach qlsim."""
    tool = load_tool(qlsim, "qlsim")
    bad = 0
    with tempfile.TemporaryDirectory() as d:
        for kind in ("fifo", "file"):
            path = f"{d}/control.{kind}"
            if kind == "fifo":
                os.mkfifo(path)
            else:
                open(path, "w").close()
            try:
                lines = tool.control_lines(path)
            except Exception as e:  # the fault: a FIFO cannot be opened or read
                bad += fail(f"qlsim cannot take a {kind} as its control: {e!r}")
                continue
            got = queue.Queue()
            threading.Thread(target=lambda: [got.put(l) for l in lines], daemon=True).start()
            for words in (["status 1 2", "period 0 0 0"], ["quit"]):
                try:
                    fd = open_writer(path, kind)
                except OSError as e:
                    bad += fail(f"qlsim's {kind} control has no reader: {e.strerror}")
                    break
                os.write(fd, "".join(w + "\n" for w in words).encode())
                os.close(fd)
                for w in words:
                    try:
                        line = got.get(timeout=10)
                    except queue.Empty:
                        bad += fail(f"qlsim's {kind} control: {w!r} did not come")
                        break
                    if line != w + "\n":
                        bad += fail(f"qlsim's {kind} control: {line!r}, not {w!r}")
    return bad


def main():
    end_with_this_process()  # ends with the test run that started it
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
    elif what == "qlsim":
        bad = check_qlsim_control(tools[0])
    else:
        print(__doc__)
        return 2
    print("ok" if bad == 0 else f"{bad} failure(s)")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
