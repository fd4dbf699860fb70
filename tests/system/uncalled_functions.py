#!/usr/bin/env python3
"""Lists the functions of our own sources that nothing in the program calls.

Reads the linked program itself: its libraries are compiled with
-ffunction-sections and it is linked with --emit-relocs, so every reference
from one function or table to another is a relocation the program keeps.
From the program's roots (its entry, main, the initialiser and finaliser
tables, the symbols it exports to the shared libraries, the thread-local
initial data) the references are followed through code and data: a virtual
function is reached through its class's table once a constructor of the
class is, a handler through the table that holds it once something reads
the table. A function of src/ that is not reached, whose out-of-line copy
and clones no reached code refers to and which is inlined into no reached
function, is uncalled.

Instrumentation does not count as a caller: AddressSanitizer's module
constructor hands every global of its unit to the runtime, so its
references are not followed (otherwise each table of handlers in a linked
unit would count as used). Debugging and unwinding tables are not followed
either.

Every uncalled function must be listed, with its reason, in the exceptions
file (NAME without its parameter list, a line each, under an `@ reason`
line); an exception that names no uncalled function of the program fails
too, so the list only shrinks.

Usage: uncalled_functions.py PROGRAM SOURCE_DIR EXCEPTIONS
"""
import bisect
import collections
import os
import re
import struct
import subprocess
import sys

SHT_SYMTAB, SHT_RELA, SHT_NOBITS, SHT_DYNSYM = 2, 4, 8, 11
SHF_ALLOC, SHF_EXECINSTR, SHF_TLS = 0x2, 0x4, 0x400
STT_OBJECT, STT_FUNC, STT_SECTION, STT_FILE = 1, 2, 3, 4
# x86-64 relocations that hold a 32-bit field relative to the place; the
# field sits before the instruction's end, so the target is S + A + 4.
PC_RELATIVE = {2, 4, 9, 41, 42}
PC_RELATIVE_64 = {24}
ABSOLUTE = {1, 10, 11}
# Sections whose references say nothing about a call.
NOT_FOLLOWED = re.compile(r"^\.(eh_frame|eh_frame_hdr|gcc_except_table|debug|note|comment|stab)")
# AddressSanitizer's module constructor and destructor (GCC names them by
# their priority, 99).
SANITIZER_INIT = re.compile(r"^_sub_[ID]_00099_\d+$")
# GCC's clones and parts of a function: the function is called when one is.
CLONE = re.compile(r"\.(constprop|isra|part|cold|lto_priv|localalias)(\.\d+)*.*$")


class Elf:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:4] != b"\x7fELF" or d[4] != 2 or d[5] != 1:
            raise SystemExit(f"{path}: not a 64-bit little-endian ELF file")
        (self.entry,) = struct.unpack_from("<Q", d, 24)
        shoff, = struct.unpack_from("<Q", d, 40)
        shentsize, shnum, shstrndx = struct.unpack_from("<HHH", d, 58)
        self.sections = []
        for i in range(shnum):
            name, typ, flags, addr, off, size, link, info, align, entsize = struct.unpack_from(
                "<IIQQQQIIQQ", d, shoff + i * shentsize)
            self.sections.append(dict(name_off=name, type=typ, flags=flags, addr=addr, off=off,
                                      size=size, link=link, info=info, entsize=entsize))
        strtab = self.sections[shstrndx]
        for s in self.sections:
            s["name"] = self.cstr(strtab["off"] + s["name_off"])

    def cstr(self, off):
        end = self.data.index(b"\0", off)
        return self.data[off:end].decode("utf-8", "replace")

    def symbols(self, kind):
        """(name, value, size, type, bind, shndx) of a symbol table."""
        out = []
        for s in self.sections:
            if s["type"] != kind:
                continue
            stroff = self.sections[s["link"]]["off"]
            for name, info, _, shndx, value, size in struct.iter_unpack(
                    "<IBBHQQ", self.data[s["off"]:s["off"] + s["size"]]):
                out.append((self.cstr(stroff + name) if name else "", value, size, info & 15,
                            info >> 4, shndx))
        return out

    def relocations(self):
        """(section of the places, [(place, type, symbol index, addend)])."""
        for s in self.sections:
            if s["type"] != SHT_RELA:
                continue
            target = self.sections[s["info"]]
            if not target["flags"] & SHF_ALLOC or NOT_FOLLOWED.match(target["name"]):
                continue
            relas = struct.iter_unpack("<QQq", self.data[s["off"]:s["off"] + s["size"]])
            yield target, [(off, info & 0xFFFFFFFF, info >> 32, add) for off, info, add in relas]


class Program:
    """The program's reference graph: a node is the start address of a
    function or object (aliases share one), or of a stretch of data without
    a symbol (a constant the compiler made)."""

    def __init__(self, path):
        self.elf = Elf(path)
        self.symtab = self.elf.symbols(SHT_SYMTAB)
        if not self.symtab:
            raise SystemExit(f"{path} has no symbol table")
        self.names = collections.defaultdict(list)  # node -> symbol names
        self.local_file = {}  # (node, name) -> source file of a local symbol
        self.functions = set()
        starts = {}
        current_file = ""
        for name, value, size, typ, bind, shndx in self.symtab:
            if typ == STT_FILE:
                current_file = name
                continue
            if typ not in (STT_FUNC, STT_OBJECT) or shndx == 0 or shndx >= 0xFF00:
                continue
            starts[value] = max(starts.get(value, 0), size)
            self.names[value].append(name)
            if bind == 0:
                self.local_file[(value, name)] = current_file
            if typ == STT_FUNC:
                self.functions.add(value)
        self.starts = sorted(starts)
        self.ends = [s + max(starts[s], 1) for s in self.starts]
        self.edges = collections.defaultdict(set)
        self.gap_starts = []
        self._read_references()

    def symbol_at(self, addr):
        i = bisect.bisect_right(self.starts, addr) - 1
        if i >= 0 and addr < self.ends[i]:
            return self.starts[i]
        return None

    def node_at(self, addr, pc_relative=False):
        n = self.symbol_at(addr)
        if n is not None:
            return n
        if pc_relative:
            # An operand after the field (cmpl $1, x(%rip)) moves the
            # target up to four bytes past the computed one.
            i = bisect.bisect_right(self.starts, addr)
            if i < len(self.starts) and self.starts[i] - addr <= 4:
                return self.starts[i]
        i = bisect.bisect_right(self.gap_starts, addr) - 1
        return ("gap", self.gap_starts[i]) if i >= 0 else ("gap", 0)

    def _read_references(self):
        syms = self.symtab
        raw = []
        gap_targets = set()
        for section, relas in self.elf.relocations():
            for place, typ, symi, addend in relas:
                if symi == 0 or symi >= len(syms):
                    continue
                name, value, _, styp, _, shndx = syms[symi]
                if shndx == 0:
                    continue  # a shared library's
                if styp == STT_SECTION:
                    if typ in PC_RELATIVE:
                        target, pc = value + addend + 4, True
                    elif typ in PC_RELATIVE_64:
                        target, pc = value + addend + 8, True
                    elif typ in ABSOLUTE:
                        target, pc = value + addend, False
                    else:
                        continue  # thread-local offsets and the like
                else:
                    target, pc = value, False
                raw.append((place, target, pc))
                if self.symbol_at(target) is None:
                    gap_targets.add(target)
        # A stretch without a symbol starts where something refers to it; a
        # stretch nothing refers to belongs to the one before it.
        self.gap_starts = sorted(gap_targets)
        for place, target, pc in raw:
            self.edges[self.node_at(place)].add(self.node_at(target, pc))

    def roots(self):
        out = {self.node_at(self.elf.entry)}
        for name, value, _, typ, _, shndx in self.symtab:
            if name == "main" and typ == STT_FUNC:
                out.add(value)
        for name, value, _, typ, _, shndx in self.elf.symbols(SHT_DYNSYM):
            if shndx != 0 and shndx < 0xFF00 and typ in (STT_FUNC, STT_OBJECT):
                out.add(self.node_at(value))
        for s in self.elf.sections:
            tables = s["name"] in (".init_array", ".fini_array", ".preinit_array", ".init", ".fini")
            if tables or (s["flags"] & SHF_TLS and s["type"] != SHT_NOBITS):
                out.add(self.node_at(s["addr"]))
                for place in range(s["addr"], s["addr"] + s["size"], 8):
                    out.add(self.node_at(place))
        return out

    def reached(self):
        skip = {n for n, names in self.names.items() if any(SANITIZER_INIT.match(x) for x in names)}
        seen = set()
        todo = list(self.roots())
        while todo:
            n = todo.pop()
            if n in seen:
                continue
            seen.add(n)
            if n in skip:
                continue
            todo.extend(self.edges.get(n, ()))
        return seen


def base_name(symbol):
    return CLONE.sub("", symbol)


def inlined_into(program, path, reached):
    """Names of the functions inlined into reached code, from the debugging
    information (linkage names, or plain names of C-style ones)."""
    proc = subprocess.Popen(["readelf", "--debug-dump=info", path], stdout=subprocess.PIPE,
                            text=True, errors="replace", bufsize=1 << 20)
    die_re = re.compile(r"^ <(\d+)><([0-9a-f]+)>: Abbrev Number: \d+ \((DW_TAG_\w+)\)")
    attr_re = re.compile(r"^\s+<[0-9a-f]+>\s+(DW_AT_\w+)\s*: (.*)$")
    dies = {}  # offset -> [tag, attrs]
    stack = []  # (depth, offset) of the enclosing DIEs
    current = None
    for line in proc.stdout:
        m = die_re.match(line)
        if m:
            depth, off, tag = int(m.group(1)), int(m.group(2), 16), m.group(3)
            current = None
            if tag in ("DW_TAG_subprogram", "DW_TAG_inlined_subroutine"):
                current = dies[off] = [tag, {}, depth]
            while stack and stack[-1][0] >= depth:
                stack.pop()
            stack.append((depth, off))
            continue
        if current is None:
            continue
        m = attr_re.match(line)
        if m:
            key, val = m.group(1), m.group(2)
            if key in ("DW_AT_linkage_name", "DW_AT_name"):
                val = val.rsplit(": ", 1)[-1].strip() if val.startswith("(") else val.strip()
                current[1][key] = val
            elif key in ("DW_AT_abstract_origin", "DW_AT_specification"):
                current[1][key] = int(val.strip().strip("<>"), 16)
            elif key in ("DW_AT_low_pc", "DW_AT_entry_pc"):
                try:
                    current[1][key] = int(val.split()[-1], 16)
                except ValueError:
                    pass
            # The enclosing DIEs of an inlined copy, for one without an
            # address of its own.
            if current[0] == "DW_TAG_inlined_subroutine" and "parents" not in current[1]:
                current[1]["parents"] = [o for _, o in stack[:-1]]
    proc.wait()

    def name_of(off, depth=0):
        die = dies.get(off)
        if die is None or depth > 8:
            return None
        attrs = die[1]
        if "DW_AT_linkage_name" in attrs:
            return attrs["DW_AT_linkage_name"]
        for ref in ("DW_AT_specification", "DW_AT_abstract_origin"):
            if ref in attrs:
                n = name_of(attrs[ref], depth + 1)
                if n:
                    return n
        return attrs.get("DW_AT_name")

    def address_of(off):
        die = dies.get(off)
        if die is None:
            return None
        return die[1].get("DW_AT_entry_pc", die[1].get("DW_AT_low_pc"))

    names = set()
    for off, (tag, attrs, _) in dies.items():
        if tag != "DW_TAG_inlined_subroutine" or "DW_AT_abstract_origin" not in attrs:
            continue
        addr = address_of(off)
        if addr is None:
            for parent in reversed(attrs.get("parents") or []):
                addr = address_of(parent)
                if addr:
                    break
        name = name_of(attrs["DW_AT_abstract_origin"])
        if not name:
            continue
        if not addr:
            # Nowhere to place it: counted as called rather than reported.
            names.add(name)
            continue
        node = program.symbol_at(addr)
        if node is None or node in reached:
            names.add(name)
    return names


def source_files(path, addresses):
    """The source file of each function start (the outermost of the inline
    chain addr2line gives)."""
    out = {}
    addresses = sorted(addresses)
    if not addresses:
        return out
    res = subprocess.run(["addr2line", "-a", "-i", "-e", path], input="\n".join(hex(a) for a in addresses),
                         capture_output=True, text=True, check=True).stdout
    current = None
    for line in res.splitlines():
        if line.startswith("0x"):
            current = int(line, 16)
            continue
        if current is not None:
            out[current] = line.rsplit(":", 1)[0]
    return out


def in_sources(file, source_dir):
    """True for a file of source_dir/src (the build may have been compiled in
    another checkout through the shared compiler cache, so the part after the
    last /src/ is looked up in this one)."""
    norm = os.path.normpath(file)
    idx = norm.rfind("/src/")
    while idx >= 0:
        if os.path.isfile(os.path.join(source_dir, "src", norm[idx + 5:])):
            return True
        idx = norm.rfind("/src/", 0, idx)
    return False


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True,
                         check=True).stdout.split("\n")
    return dict(zip(names, out))


def without_parameters(demangled):
    """`ns::f(int) const` -> `ns::f`: the name before its parameter list."""
    depth = 0
    for i, c in enumerate(demangled):
        if demangled.startswith("(anonymous namespace)", i):
            continue
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            if demangled.startswith("operator()", max(0, i - 8)) and demangled[i:i + 2] == "()":
                continue
            return demangled[:i]
    return demangled


def read_exceptions(path):
    """NAME -> (reason, line): a line `@ reason` gives the reason of the
    names on the lines after it."""
    out = {}
    reason = None
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("@"):
                reason = line[1:].strip()
                if not reason:
                    raise SystemExit(f"{path}:{n}: a reason is missing after @")
                continue
            if reason is None:
                raise SystemExit(f"{path}:{n}: {line} has no reason (an `@ reason` line before it)")
            out[line] = (reason, n)
    return out


def uncalled(path, source_dir):
    program = Program(path)
    reached = program.reached()
    inlined = inlined_into(program, path, reached)
    reached_names = set()
    for node in reached:
        for name in program.names.get(node, ()):
            reached_names.add(base_name(name))
    candidates = {}
    for node in program.functions:
        if node in reached:
            continue
        for name in program.names[node]:
            if SANITIZER_INIT.match(name):
                continue
            base = base_name(name)
            if base in reached_names or base in inlined:
                continue
            candidates.setdefault(node, base)
    files = source_files(path, candidates)
    ours = {n: b for n, b in candidates.items() if in_sources(files.get(n, ""), source_dir)}
    plain = demangle(sorted(set(ours.values()) | reached_names))
    # A constructor's or destructor's variants (complete, base, deleting)
    # are one function: called when one of them is.
    reached_plain = {plain[b] for b in reached_names}
    found = collections.defaultdict(set)
    for node, base in ours.items():
        if plain[base] in reached_plain:
            continue
        found[without_parameters(plain[base])].add(files[node].rsplit("/src/", 1)[-1])
    return found


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    path, source_dir, exceptions_path = sys.argv[1:]
    exceptions = read_exceptions(exceptions_path)
    found = uncalled(path, source_dir)
    failed = False
    for name in sorted(found):
        if name not in exceptions:
            failed = True
            print(f"uncalled: {name} ({', '.join(sorted(found[name]))})")
    for name, (reason, line) in sorted(exceptions.items(), key=lambda e: e[1][1]):
        if name not in found:
            failed = True
            print(f"{exceptions_path}:{line}: {name} is called now (or gone): remove it from the list")
    if not failed:
        print(f"every function of src/ has a caller but the {len(exceptions)} listed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
