#!/usr/bin/python3
"""The README's tool commands, run as a newcomer copies them.

  readme_commands.py README BUILD

Every command of the README that starts a program under tools/ (or under
build/.../, the build folder BUILD) is taken as written, in a scratch folder
that holds the checkout's tools/ and tests/ and an empty run/ with the
folders the README makes before (run/cards/0, run/a, run/b, run/host):

- its program must be a file that runs (not a folder, not without its run
  bit);
- a command of a program that ends by itself (a writer, a lister) or one
  that asks for --help is run as written and must end with status 0;
- an emulated peer that serves a port or a network until stopped, a program
  named alone, or a form with placeholders (FILE, DEVICE ...), is run with
  --help after its arguments when it is a Python program, so that every
  option and value as written is one it takes; a built program of that kind
  is only looked for.

Nothing here opens a port or a network: the peers stop at --help.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

# The programs that end by themselves, writing or listing files: they run
# as written. Every other one (the emulated peers, which serve a port or a
# network until stopped) gets --help after its arguments when it is a Python
# program and is only looked for when it is a built one, so that nothing
# here opens a port or a socket.
WRITERS = {"updatefile", "navseed", "wxgen", "pbcard", "chartfixture"}
# A word standing for something the reader supplies: FILE, OUT.png, [--width W] ...
PLACEHOLDER = re.compile(r"^\[?(-[-a-z]+\s)?[A-Z][A-Z_0-9]*(\.[A-Za-z0-9]+)?\]?$")


def fail(text):
    print(f"FAIL: {text}")
    return 1


def commands(readme):
    """The README's commands in order: inline code spans (joined across line
    breaks) and the lines of its shell blocks, each as its words."""
    text = open(readme, encoding="utf-8").read()
    found = []
    in_block = False
    prose = []
    for line in text.splitlines():
        if line.startswith("```"):
            in_block = not in_block
            continue
        if in_block:
            found.append(line.split("#")[0].strip())
        else:
            prose.append(line)
    # Code spans may run over a line break of the prose.
    found += [span.replace("\n", " ") for span in re.findall(r"`([^`]+)`", "\n".join(prose))]
    out = []
    for cmd in found:
        try:
            words = shlex.split(cmd)
        except ValueError:
            continue
        # Wrappers a command may stand behind.
        while len(words) >= 4 and words[:3] == ["ip", "netns", "exec"]:
            words = words[4:]
        if words and words[0] == "env":
            words = words[1:]
        while words and re.match(r"^[A-Z_]+=", words[0]):
            words = words[1:]
        if not words or not (words[0].startswith("tools/") or
                             words[0].startswith("build/.../tools/")):
            continue
        # A path with a placeholder in it (tools/NAME/NAME) names no program.
        if any(PLACEHOLDER.match(part) for part in words[0].split("/")):
            continue
        out.append((cmd, words))
    return out


def program_path(repo, build, word):
    if word.startswith("build/.../"):
        return os.path.join(build, word[len("build/.../"):])
    return os.path.join(repo, word)


def is_python(path):
    with open(path, "rb") as f:
        return b"python" in f.readline()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    readme, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    repo = os.path.dirname(readme)
    bad = 0
    ran = 0
    with tempfile.TemporaryDirectory(prefix="readme-") as scratch:
        for name in ("tools", "tests"):
            os.symlink(os.path.join(repo, name), os.path.join(scratch, name))
        for folder in ("run/cards/0", "run/a", "run/b", "run/host"):
            os.makedirs(os.path.join(scratch, folder))
        for cmd, words in commands(readme):
            path = program_path(repo, build, words[0])
            lone = len(words) == 1
            if os.path.isdir(path):
                bad += fail(f"`{cmd}`: {words[0]} is a folder, not a program")
                continue
            if not os.path.isfile(path):
                bad += fail(f"`{cmd}`: {words[0]} does not exist")
                continue
            if not os.access(path, os.X_OK):
                # A source named by itself is a file to read, not a command.
                if lone and not words[0].endswith(".py"):
                    continue
                bad += fail(f"`{cmd}`: {words[0]} has no run bit")
                continue
            args = words[1:]
            form = lone or any(PLACEHOLDER.match(a) for a in args)
            writer = os.path.basename(path) in WRITERS
            if "--help" not in args and (form or not writer):
                if not is_python(path):
                    continue
                args = args + ["--help"]
            run = subprocess.run([path] + args, cwd=scratch, capture_output=True, text=True,
                                 timeout=600)
            ran += 1
            if run.returncode != 0:
                bad += fail(f"`{cmd}` (run as {' '.join(args) or 'written'}) ends with "
                            f"{run.returncode}:\n{run.stdout}{run.stderr}")
    if ran == 0:
        bad += fail("no command of the README was run")
    print(f"{ran} commands run" if bad == 0 else f"{bad} failure(s)")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
