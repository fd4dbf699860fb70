#!/usr/bin/env python3
"""An owner above a library calls up into it one way only.

A library calls an owner above it through a table of calls (HandedCalls in
core/runtime/handed_calls.h) that the owner hands in from its handovers object, a
file NAME_handovers.cpp of the owner's library that the library's link
options force into every program linking it (-Wl,--undefined=SYMBOL). A
call handed in anywhere else (a static initializer of an ordinary file, a
task's start, Main) silently goes missing from a program that links the
owner but not that file, and reaches the unit later than its tasks.

What counts, read from src/ and the build's libraries:

- A handed-calls setter is a function of src/ whose body calls hand_in( on
  a HandedCalls slot.
- A plain setter is a function of src/ that does nothing but keep its
  parameters in variables outside it (each statement NAME = PARAM; or
  NAME.store(PARAM);), one of them a call or a table of calls (a function
  pointer, or a pointer to a type named *_CALLS or *Calls): the slot of an
  upward call kept outside the one shape. A list of many entries (layers,
  keys, timers, dumps) is no slot, and a call given with a request (a
  timer's, a completion's) is no registration: neither counts.
- A registration is a reference, from an object file of one library, to a
  setter defined in another library (nm: the object leaves the setter's
  symbol undefined). A reference from inside the setter's own library is
  that library's own business.

The test fails on a registration of a handed-calls setter from any object
but a handovers object, on any registration of a plain setter (an upward
call must go through a table) but the exceptions below, on a handovers
object whose symbol no link option forces, and on one not named after its
library: korvid_LIB's is LIB_handovers.cpp, defining korvid_LIB_handovers.

Usage: handovers.py SOURCE_DIR LIBRARY.a... [PROGRAM_OBJECT.o...]
"""
import collections
import os
import pathlib
import re
import subprocess
import sys

# Plain setters that another library may call, each with the reason. Keep
# it empty.
EXCEPTIONS = set()

HANDOVERS_FILE = re.compile(r"_handovers\.cpp$")
# The type of a table of calls.
TABLE = re.compile(r"(_CALLS|Calls)$")


def strip_comments(text):
    """The text without comments, string and character literals (kept as
    empty quotes, so lines and braces stay where they were)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


# A definition at the start of a line (the code is not indented inside
# namespaces): a name, its parameters and the opening brace.
DEFINITION = re.compile(r"^(?!(?:if|for|while|switch|return|else|do)\b)[A-Za-z_][^;{}()=]*?\b(\w+)\s*"
                        r"\(([^;{}]*)\)\s*(?:const\s*)?(?:noexcept\s*)?\{", re.M)


def definitions(text):
    """(name, parameter text, body text) of each function defined in text."""
    for m in DEFINITION.finditer(text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        yield m.group(1), m.group(2), text[m.end():i - 1]


def pointer_types(texts):
    """Type names that are function pointers (typedef or using), and those
    that are function types (NAME* is then a function pointer)."""
    pointers, functions = set(), set()
    for t in texts:
        pointers.update(re.findall(r"\btypedef\b[^;{}]*?\(\s*\*\s*(\w+)\s*\)\s*\(", t))
        pointers.update(re.findall(r"\busing\s+(\w+)\s*=[^;{}]*\(\s*\*\s*\)", t))
        functions.update(re.findall(r"\btypedef\b[^;{}()]*?\b(\w+)\s*\([^;{}()]*\)\s*;", t))
    return pointers, functions


def function_pointer_parameters(params, pointers, functions):
    names = []
    for p in split_parameters(params):
        p = re.sub(r"=.*$", "", p).strip()
        m = re.search(r"\(\s*\*\s*(\w+)\s*\)\s*\(", p)
        if m:
            names.append(m.group(1))
            continue
        m = re.match(r"^(?:const\s+)?(\w+)\s*(\*?)\s*(?:const\s+)?(\w+)$", p)
        if m and ((m.group(1) in pointers and not m.group(2)) or (m.group(1) in functions and m.group(2))
                  or (TABLE.search(m.group(1)) and m.group(2))):
            names.append(m.group(3))
    return names


def split_parameters(params):
    parts, depth, cur = [], 0, ""
    for c in params:
        if c == "," and depth == 0:
            parts.append(cur)
            cur = ""
            continue
        depth += {"(": 1, "<": 1, ")": -1, ">": -1}.get(c, 0)
        cur += c
    if cur.strip():
        parts.append(cur)
    return parts


def setters(src_dir):
    """{name: kind} of the setters defined in src/: "handed" or "plain"."""
    texts = {}
    for path in sorted(pathlib.Path(src_dir).rglob("*")):
        if path.suffix in (".cpp", ".h") and path.is_file():
            texts[path] = strip_comments(path.read_text(encoding="utf-8", errors="replace"))
    pointers, functions = pointer_types(texts.values())
    found = {}
    for path, text in texts.items():
        if path.suffix != ".cpp":
            continue
        for name, params, body in definitions(text):
            if re.search(r"\.\s*hand_in\s*\(", body):
                found[name] = "handed"
            elif keeps_a_call(body, function_pointer_parameters(params, pointers, functions)):
                found[name] = "plain"
    return found


def keeps_a_call(body, calls):
    """The body does nothing but keep parameters in variables outside it
    (NAME = PARAM; NAME.store(PARAM);), at least one of them a call."""
    statements = [s.strip() for s in body.split(";") if s.strip()]
    if not calls or not statements:
        return False
    kept = set()
    for s in statements:
        m = re.fullmatch(r"\w+(?:\.\w+)*\s*=\s*(\w+)", s) or \
            re.fullmatch(r"\w+(?:\.\w+)*\s*\.\s*store\s*\(\s*(\w+)\s*\)", s)
        if not m:
            return False
        kept.add(m.group(1))
    return bool(kept & set(calls))


def archive_symbols(files):
    """{(library, member): (defined base names, undefined base names)}. The
    object files given alone (the program's own, main and Main) count as
    the library "program"."""
    objects = collections.defaultdict(lambda: (set(), set()))
    in_archive = re.compile(r"^(?P<ar>[^:]+):(?P<mem>[^:]+):\s*(?:[0-9a-f]+\s+)?(?P<kind>\w)\s+(?P<name>.+)$")
    alone = re.compile(r"^(?P<mem>[^:]+):\s*(?:[0-9a-f]+\s+)?(?P<kind>\w)\s+(?P<name>.+)$")
    for path in files:
        f = os.path.basename(path)
        if f.endswith(".a"):
            lib, line_re = (f[3:-2] if f.startswith("lib") else f[:-2]), in_archive
        else:
            lib, line_re = "program", alone
        out = subprocess.run(["nm", "-A", "-C", "-g", path], capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            m = line_re.match(line)
            if not m:
                continue
            base = m.group("name").split("(", 1)[0].split("::")[-1].strip()
            defined, undefined = objects[(lib, os.path.basename(m.group("mem")))]
            (undefined if m.group("kind") == "U" else defined).add(base)
    return objects


def forced_symbols(src_dir):
    """{symbol: library} of every -Wl,--undefined= in src/'s CMake files."""
    forced = {}
    for path in pathlib.Path(src_dir).rglob("CMakeLists.txt"):
        text = path.read_text(encoding="utf-8")
        for lib, sym in re.findall(r"target_link_options\(\s*(\w+)[^)]*?--undefined=(\w+)", text):
            forced[sym] = lib
    return forced


def check(src_dir, archives):
    problems = []
    found = setters(src_dir)
    objects = archive_symbols(archives)
    home = {}
    for (lib, mem), (defined, _) in objects.items():
        for name in found:
            if name in defined:
                home[name] = lib
    for (lib, mem), (_, undefined) in sorted(objects.items()):
        for name in sorted(undefined & found.keys()):
            owner = home.get(name)
            if owner is None or owner == lib:
                continue
            if found[name] == "handed":
                if not HANDOVERS_FILE.search(mem.removesuffix(".o")):
                    problems.append(f"{lib}: {mem} hands calls to {owner} ({name}) outside its "
                                    "handovers object")
            elif name not in EXCEPTIONS:
                problems.append(f"{lib}: {mem} hands {owner} a call outside a table of handed calls ({name})")
    forced = forced_symbols(src_dir)
    for path in sorted(pathlib.Path(src_dir).rglob("*_handovers.cpp")):
        text = path.read_text(encoding="utf-8")
        syms = re.findall(r"^const bool (\w+)\s*=", text, re.M)
        if len(syms) != 1:
            problems.append(f"{path}: defines no single 'const bool korvid_..._handovers'")
            continue
        lib = forced.get(syms[0])
        member = path.name + ".o"
        named = "korvid_" + path.name.removesuffix(".cpp")
        if syms[0] != named:
            problems.append(f"{path}: defines {syms[0]}, not {named}")
        elif lib is not None and lib + "_handovers" != syms[0]:
            problems.append(f"{path}: {syms[0]} is forced by {lib}, whose handovers object is "
                            f"{lib.removeprefix('korvid_')}_handovers.cpp")
        if lib is None:
            problems.append(f"{path}: no link option forces {syms[0]} into the programs")
        elif (lib, member) not in objects:
            problems.append(f"{path}: {syms[0]} is forced by {lib}, which does not hold {member}")
    return found, problems


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    # A generator expression's list comes as one argument.
    files = [f for arg in sys.argv[2:] for f in arg.split(";") if f]
    found, problems = check(sys.argv[1], files)
    for p in problems:
        print(p)
    handed = sum(1 for k in found.values() if k == "handed")
    if not problems:
        print(f"{handed} handed-calls setters, {len(found) - handed} plain ones, "
              "every upward call handed in from a handovers object")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
