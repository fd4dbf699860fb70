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
function, is uncalled. The debugging information (line tables, -g1, are
enough) ties every copy to its function, so the verdict is the same
whatever the build inlined, cloned, split or folded; where an inlined call
left no trace at all, the source of the function's own file decides (see
Sources).

Instrumentation does not count as a caller: AddressSanitizer's module
constructor hands every global of its unit to the runtime, so its
references are not followed (otherwise each table of handlers in a linked
unit would count as used). Debugging and unwinding tables are not followed
either.

Every uncalled function must be listed, with its reason, in the exceptions
file (NAME without its parameter list, a line each, under an `@ reason`
line; a template by its name without arguments, a function of an anonymous
namespace by its name within it); an exception that names no uncalled
function of the program fails too, so the list only shrinks.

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
STB_WEAK = 2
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
        self.sizes = {}
        binds = collections.defaultdict(set)  # node -> bindings of its symbols
        starts = {}
        current_file = ""
        for name, value, size, typ, bind, shndx in self.symtab:
            if typ == STT_FILE:
                current_file = name
                continue
            if typ not in (STT_FUNC, STT_OBJECT) or shndx == 0 or shndx >= 0xFF00:
                continue
            starts[value] = max(starts.get(value, 0), size)
            self.sizes[value] = max(self.sizes.get(value, 0), size)
            self.names[value].append(name)
            binds[value].add(bind)
            if bind == 0:
                self.local_file[(value, name)] = current_file
            if typ == STT_FUNC:
                self.functions.add(value)
        self.starts = sorted(starts)
        self.ends = [s + max(starts[s], 1) for s in self.starts]
        # Copies of inline functions and template instances (vague
        # linkage: every symbol weak).
        self.weak = {n for n, b in binds.items() if b == {STB_WEAK}}
        self.edges = collections.defaultdict(set)
        self.gap_starts = []
        self._read_references()
        self.referrers = collections.defaultdict(set)
        for src, targets in self.edges.items():
            for dst in targets:
                if dst != src:
                    self.referrers[dst].add(src)

    def only_through_twins(self, reached):
        """The reached functions that only a twin's jump reaches: identical
        code folding (-Os) leaves one function's symbol as a lone jump into
        another that has the same body. The code runs, but the function
        jumped into is not called for it; a build that folds the other way,
        or not at all, tells the same."""
        thunks = set()
        for node in self.functions:
            size = self.sizes.get(node, 0)
            if size not in (2, 5) or len(self.edges.get(node, ())) != 1:
                continue
            for s in self.elf.sections:
                if s["addr"] <= node < s["addr"] + s["size"] and s["flags"] & SHF_EXECINSTR:
                    op = self.elf.data[s["off"] + node - s["addr"]]
                    if (size, op) in ((5, 0xE9), (2, 0xEB)):
                        thunks.add(node)
                    break
        out = set()
        for node in reached & self.functions:
            users = {u for u in self.referrers.get(node, ()) if u in reached}
            if users and users <= thunks and node not in self.roots():
                out.add(node)
        return out

    def symbol_key(self, node, name):
        """A symbol's name without its clone suffix; for a symbol local to
        its file, with the file: two files' functions of an anonymous
        namespace share their mangled name, and one being called says
        nothing of the other."""
        base = base_name(name)
        file = self.local_file.get((node, name))
        return (file, base) if file else base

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
        code = [(s["addr"], s["addr"] + s["size"]) for s in self.elf.sections
                if s["flags"] & SHF_EXECINSTR and s["flags"] & SHF_ALLOC]
        for section, relas in self.elf.relocations():
            in_code = bool(section["flags"] & SHF_EXECINSTR)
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
                # A switch's table of offsets (data relative to itself) into
                # the code of the function that reads it: the entries name
                # labels inside that function, and the +4 above is a guess
                # that holds for code only, so an entry may seem to point
                # past the function's end, into the next one.
                if pc and not in_code and any(lo <= target <= hi for lo, hi in code):
                    continue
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


class Debug:
    """The functions the debugging information describes, each under one
    key however often the compiler copied it: its linkage name (or plain
    name, for a C-style one), or for a function of one unit without a
    linkage name (-g1 gives none to a function of an anonymous namespace)
    the entry of its first description. Every out-of-line copy (clones and
    parts too) and every inlined copy points at its key, so a function
    is called when any copy is in reached code, whatever the compiler
    inlined, cloned or folded in this build."""

    def __init__(self, program, path):
        proc = subprocess.Popen(["readelf", "--debug-dump=info", path], stdout=subprocess.PIPE,
                                text=True, errors="replace", bufsize=1 << 20)
        die_re = re.compile(r"^ <(\d+)><([0-9a-f]+)>: Abbrev Number: \d+ \((DW_TAG_\w+)\)")
        attr_re = re.compile(r"^\s+<[0-9a-f]+>\s+(DW_AT_\w+)\s*: (.*)$")
        dies = {}  # offset -> [tag, attrs, unit name]
        stack = []  # (depth, offset) of the enclosing DIEs
        current = None
        unit = ""
        for line in proc.stdout:
            m = die_re.match(line)
            if m:
                depth, off, tag = int(m.group(1)), int(m.group(2), 16), m.group(3)
                current = None
                if tag == "DW_TAG_compile_unit":
                    current = [tag, {}, ""]
                elif tag in ("DW_TAG_subprogram", "DW_TAG_inlined_subroutine"):
                    current = dies[off] = [tag, {}, unit]
                while stack and stack[-1][0] >= depth:
                    stack.pop()
                stack.append((depth, off))
                continue
            if current is None:
                continue
            m = attr_re.match(line)
            if not m:
                continue
            key, val = m.group(1), m.group(2)
            if current[0] == "DW_TAG_compile_unit":
                if key == "DW_AT_name":
                    unit = val.rsplit("): ", 1)[-1].strip() if val.startswith("(") else val.strip()
                continue
            attrs = current[1]
            if key in ("DW_AT_linkage_name", "DW_AT_name"):
                attrs[key] = val.rsplit("): ", 1)[-1].strip() if val.startswith("(") else val.strip()
            elif key in ("DW_AT_abstract_origin", "DW_AT_specification"):
                attrs[key] = int(val.strip().strip("<>"), 16)
            elif key in ("DW_AT_external", "DW_AT_ranges", "DW_AT_declaration"):
                attrs[key] = True
            elif key == "DW_AT_decl_line":
                try:
                    attrs[key] = int(val.split()[0], 0)
                except ValueError:
                    pass
            elif key in ("DW_AT_low_pc", "DW_AT_entry_pc"):
                try:
                    attrs[key] = int(val.split()[-1], 16)
                except ValueError:
                    pass
            # The enclosing DIEs of an inlined copy, for one without an
            # address of its own.
            if current[0] == "DW_TAG_inlined_subroutine" and "parents" not in attrs:
                attrs["parents"] = [o for _, o in stack[:-1]]
        proc.wait()
        self.dies = dies
        self.keys = {}
        self.program = program
        # key -> (plain name, unit) of the functions without a linkage name
        self.local = {}
        # (source file's base name, plain name) -> keys of local functions
        self.local_by_name = collections.defaultdict(set)
        self.out_of_line = {}  # start address -> key
        self.concrete = set()  # keys with an out-of-line copy described
        self.inlined = collections.defaultdict(set)  # key -> nodes holding a copy (None: unknown)
        self.inlined_units = collections.defaultdict(set)  # key -> units holding a copy
        for off, (tag, attrs, _) in dies.items():
            if tag == "DW_TAG_subprogram":
                addr = attrs.get("DW_AT_low_pc")
                if addr or attrs.get("DW_AT_ranges"):
                    k = self.key(off)
                    if k is not None:
                        self.concrete.add(k)
                        if addr:
                            self.out_of_line[addr] = k
                continue
            if "DW_AT_abstract_origin" not in attrs:
                continue
            k = self.key(attrs["DW_AT_abstract_origin"])
            if k is None:
                continue
            addr = self.address_of(off)
            if addr is None:
                for parent in reversed(attrs.get("parents") or []):
                    addr = self.address_of(parent)
                    if addr:
                        break
            self.inlined[k].add(program.symbol_at(addr) if addr else None)
            self.inlined_units[k].add(self.dies[off][2])
        # The functions of one unit described but with no copy left at all
        # (inlined into every caller and folded away with no trace, or
        # inlined only into code that was removed): the source decides.
        # A member's declaration in its class's description (full debugging
        # information describes the types; line tables do not) is no copy:
        # a constructor evaluated only at compile time leaves nothing else,
        # and the verdict must not depend on how much is described.
        for off, (tag, attrs, _) in dies.items():
            if tag == "DW_TAG_subprogram" and "DW_AT_name" in attrs and \
                    not attrs.get("DW_AT_declaration"):
                self.key(off)

    def keys_of(self, node, plain):
        """The keys of the functions whose out-of-line copy starts at node:
        by its description's address, by its symbols' names, and for a
        symbol local to one file (the symbol table names the file) by that
        file and its plain name."""
        keys = {self.program.symbol_key(node, name) for name in self.program.names[node]}
        if node in self.out_of_line:
            keys.add(self.out_of_line[node])
        for name in self.program.names[node]:
            file = self.program.local_file.get((node, name))
            if file:
                short = last_part(without_parameters(plain.get(base_name(name), name)))
                keys |= self.local_by_name.get((file, short), set())
        return keys

    def address_of(self, off):
        die = self.dies.get(off)
        if die is None:
            return None
        return die[1].get("DW_AT_entry_pc", die[1].get("DW_AT_low_pc"))

    def key(self, off):
        if off in self.keys:
            return self.keys[off]
        chain = []
        seen = set()
        at = off
        while at in self.dies and at not in seen:
            seen.add(at)
            chain.append(at)
            attrs = self.dies[at][1]
            at = attrs.get("DW_AT_abstract_origin", attrs.get("DW_AT_specification"))
        result = None
        for o in chain:
            if "DW_AT_linkage_name" in self.dies[o][1]:
                result = self.dies[o][1]["DW_AT_linkage_name"]
                break
        if result is None and chain:
            name = next((self.dies[o][1]["DW_AT_name"] for o in chain if "DW_AT_name" in self.dies[o][1]),
                        None)
            if name is None:
                result = None
            elif any(self.dies[o][1].get("DW_AT_external") for o in chain):
                result = name
            else:
                root = chain[-1]
                result = ("local", root)
                self.local[result] = (name, self.dies[root][2],
                                      next((self.dies[o][1]["DW_AT_decl_line"] for o in reversed(chain)
                                            if "DW_AT_decl_line" in self.dies[o][1]), None))
                self.local_by_name[(os.path.basename(self.dies[root][2]), name)].add(result)
        self.keys[off] = result
        return result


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
    """`ns::f(int) const` -> `ns::f`: the name without its parameter lists.
    A function local to another (a lambda's invoker) keeps its parent's
    name without the parent's parameters: `f(int)::{lambda()#1}::_FUN()`
    -> `f::{lambda()#1}::_FUN`, so it is never taken for its parent."""
    out = []
    depth = 0
    i = 0
    n = len(demangled)
    while i < n:
        if demangled.startswith("(anonymous namespace)", i):
            out.append("(anonymous namespace)")
            i += len("(anonymous namespace)")
            continue
        if demangled.startswith("operator()", i):
            out.append("operator()")
            i += len("operator()")
            continue
        c = demangled[i]
        if c in "<{":
            depth += 1
        elif c in ">}":
            depth -= 1
        elif c == "(" and depth == 0:
            # Skip the parameter list; the name goes on only after `::`.
            level = 0
            while i < n:
                if demangled[i] == "(":
                    level += 1
                elif demangled[i] == ")":
                    level -= 1
                    if level == 0:
                        break
                i += 1
            i += 1
            if demangled.startswith("::", i):
                continue
            break
        out.append(c)
        i += 1
    return "".join(out)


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


def last_part(name):
    """The plain name of a listed name: `ns::(anonymous namespace)::f` -> `f`."""
    depth = 0
    cut = 0
    for i, c in enumerate(name):
        if c in "<({":
            depth += 1
        elif c in ">)}":
            depth -= 1
        elif depth == 0 and name.startswith("::", i):
            cut = i + 2
    return name[cut:]


def defined_in(file, name, line, source_dir):
    """True when the source file (of this checkout, as in_sources) defines
    or declares a function `name` on the line its description gives: the
    plain names of the debugging information's local functions are held to
    our own sources this way, not to a system header's inline helpers
    compiled into the same unit (whose description names the unit, not the
    header)."""
    norm = os.path.normpath(file)
    idx = norm.rfind("/src/")
    while idx >= 0:
        path = os.path.join(source_dir, "src", norm[idx + 5:])
        if os.path.isfile(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.read().split("\n")
            if line is None or not 0 < line <= len(lines):
                return False
            plain = re.sub(r"<.*", "", name)
            return re.search(r"(?<!\w)" + re.escape(plain) + r"\b", lines[line - 1]) is not None
        idx = norm.rfind("/src/", 0, idx)
    return False


KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype",
            "static_assert", "defined", "noexcept", "requires"}
DEFINITION = re.compile(r"((?<![\w~])~?[A-Za-z_]\w*)\s*\(([^;{}()]|\([^;{}()]*\))*\)[\s\w&]*(?::[^;{}:][^;{}]*)?\{")
# A call by name, and an object made by a declaration (`Type name(...)`,
# `Type name{...}`, `Type name;`), which calls Type's constructor and, at
# the end of its scope, its destructor.
CALL = re.compile(r"((?<![\w~])~?[A-Za-z_]\w*)\s*(?:<[^;{}()]*>)?\s*\(")
OBJECT = re.compile(r"\b([A-Za-z_]\w*)(?:<[^;{}()]*>)?\s+[A-Za-z_]\w*\s*[({;=]")
MACRO = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)\(((?:[^\n]*\\\n)*[^\n]*)", re.M)
# A call at file scope in an initialiser (after `=`, `{`, `,` or `(`), run
# when the program starts; a declaration there is not a call.
INITIALISER_CALL = re.compile(r"[={,(?]\s*(?:[A-Za-z_]\w*::)*(~?[A-Za-z_]\w*)\s*(?:<[^;{}()]*>)?\s*\(")
# `class D final : public B, private C {`: the bases of a class.
CLASS_BASES = re.compile(r"\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*:(?!:)\s*([^;{}]+)\{")


FILE_SCOPE = "<initialisers>"


class Sources:
    """What the sources of src/ say by name, where the program cannot.

    calls: for each source file, the plain names each function defined
    there calls by name (a name followed by `(` in its body). A call the
    compiler inlined and folded away leaves no trace in the program, nor
    always in the debugging information; without link-time optimisation
    only a function of the same file can be inlined so, so a function is
    counted as called when a called function of its own file calls it in
    the source; so is one an initialiser at file scope calls, and one of
    another file that alone defines the name. A name the file
    defines more than once (overloads) says nothing about which is meant,
    so it is left to the program.

    derived: the classes deriving from each class. A constructor or
    destructor with nothing to do is inlined into its derived class's one
    without a trace: it is called when a derived class's is."""

    def __init__(self, source_dir):
        self.calls = {}
        self.defined = {}
        self.derived = collections.defaultdict(set)
        self.classes = set()
        root = os.path.join(source_dir, "src")
        for folder, _, names in os.walk(root):
            for file in names:
                if not file.endswith((".cpp", ".c", ".h", ".hpp")):
                    continue
                path = os.path.join(folder, file)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
                calls = collections.defaultdict(set)
                defined = collections.Counter()
                outside = []  # the text outside the functions' definitions
                last = 0
                for m in DEFINITION.finditer(text):
                    if m.group(1) in KEYWORDS or m.start() < last:
                        continue
                    defined[m.group(1)] += 1
                    depth, i = 0, m.end() - 1
                    while i < len(text):
                        if text[i] == "{":
                            depth += 1
                        elif text[i] == "}":
                            depth -= 1
                            if depth == 0:
                                break
                        i += 1
                    body = text[m.end():i]
                    calls[m.group(1)] |= set(CALL.findall(body))
                    for made in OBJECT.findall(body):
                        calls[m.group(1)] |= {made, "~" + made}
                    outside.append(text[last:m.start()])
                    last = i + 1
                outside.append(text[last:])
                # A function-like macro calls what its text calls, where it is used.
                for m in MACRO.finditer(text):
                    calls[m.group(1)] |= set(CALL.findall(m.group(2)))
                # A macro's text runs only where it is used.
                scope = re.sub(r"^[ \t]*#([^\n]*\\\n)*[^\n]*", " ", " ".join(outside), flags=re.M)
                calls[FILE_SCOPE] = set(INITIALISER_CALL.findall(scope))
                for m in CLASS_BASES.finditer(text):
                    self.classes.add(m.group(1))
                    for base in m.group(2).split(","):
                        words = re.sub(r"<.*", "", base).split()
                        if words:
                            self.derived[last_part(words[-1])].add(m.group(1))
                            self.classes.add(last_part(words[-1]))
                rel = os.path.relpath(path, root)
                self.calls[rel] = calls
                self.defined[rel] = defined


def without_arguments(name):
    """`f<int>` -> `f`, `g[abi:cxx11]` -> `g`: the source calls a template by
    its own name, and spells no tag."""
    return re.sub(r"<.*|\[abi:\w+\]", "", name)


def class_and_member(name):
    """`ns::C<int>::~C` -> (`C`, `~C`); a free function gives no class."""
    member = last_part(name)
    scope = name[:-len(member) - 2] if name.endswith("::" + member) else ""
    return re.sub(r"<.*", "", last_part(scope)) if scope else None, member


def uncalled(path, source_dir, listed=()):
    program = Program(path)
    if not any(s["name"] == ".debug_info" for s in program.elf.sections):
        raise SystemExit(f"{path} has no debugging information: the check needs at least line "
                         "tables (-g1) to find the source of each function and its inlined copies")
    reached = program.reached()
    reached -= program.only_through_twins(reached)
    debug = Debug(program, path)
    local_names = sorted({base_name(name) for (node, name) in program.local_file
                          if node in program.functions})
    local_plain = demangle(local_names)
    node_keys = {node: debug.keys_of(node, local_plain) for node in program.functions}
    # The keys of the called functions: of every function with an
    # out-of-line copy in reached code, and of every function with an
    # inlined copy in reached code (or in code the debugging information
    # places nowhere: counted as called rather than reported).
    called = set()
    for node in reached:
        called |= node_keys.get(node, set())
        for name in program.names.get(node, ()):
            called.add(program.symbol_key(node, name))
    for key, nodes in debug.inlined.items():
        if None in nodes or not nodes.isdisjoint(reached):
            called.add(key)
    # The plain names of the called functions by source file, then what
    # they call in the source, to a fixed point within each file.
    sources = Sources(source_dir)
    reached_files = source_files(path, [n for n in reached if n in program.functions])
    linkage_plain = demangle(sorted({k for k in called if isinstance(k, str)}))
    by_file = collections.defaultdict(set)

    def relative(file):
        norm = os.path.normpath(file)
        return norm[norm.rfind("/src/") + 5:] if "/src/" in norm else None

    for node, file in reached_files.items():
        for name in program.names[node]:
            base = base_name(name)
            by_file[relative(file)].add(without_arguments(last_part(without_parameters(
                local_plain.get(base) or linkage_plain.get(base, base)))))
    for key in called:
        if key in debug.local:
            name, unit, _ = debug.local[key]
            by_file[relative(unit)].add(without_arguments(name))
        elif isinstance(key, str):
            for unit in debug.inlined_units.get(key, ()):
                by_file[relative(unit)].add(without_arguments(last_part(without_parameters(
                    linkage_plain.get(key, key)))))
    # A unit's initialisers run when any of its functions is in the program.
    for file in list(by_file):
        by_file[file].add(FILE_SCOPE)
    # A call to a function of another file counts there when one file alone
    # defines the name: a call the optimiser proved never taken (a constant
    # argument of an inlined caller) is still a call in the program's source.
    definers = collections.defaultdict(set)
    for file, defined in sources.defined.items():
        for name in defined:
            definers[name].add(file)
    # (A function local to its file is never called from another.)
    local_to = {(relative(unit), name) for name, unit, _ in debug.local.values()}
    called_by_source = collections.defaultdict(set)  # file -> plain names
    todo = [(file, name) for file, names in by_file.items() for name in names]
    while todo:
        file, name = todo.pop()
        if name in called_by_source[file]:
            continue
        called_by_source[file].add(name)
        for callee in sources.calls.get(file, {}).get(name, ()):
            todo.append((file, callee))
            if callee not in sources.defined.get(file, ()) and len(definers.get(callee, ())) == 1:
                there = next(iter(definers[callee]))
                if (there, callee) not in local_to:
                    todo.append((there, callee))

    def called_in_source(file, name):
        name = without_arguments(name)
        return (sources.defined.get(file, {}).get(name, 0) <= 1
                and name in called_by_source.get(file, ()))

    # The constructors and destructors called, by class: a base class's are
    # called when a derived class's are.
    called_special = set()
    for key in called:
        if isinstance(key, str):
            cls, member = class_and_member(without_parameters(linkage_plain.get(key, key)))
            if cls and member in (cls, "~" + cls):
                called_special.add((cls, member.startswith("~")))
    # A class of one file (its description names only the member) and an
    # object a called function makes in the source.
    local_names = {debug.local[k][0] for k in called if k in debug.local}
    for names in called_by_source.values():
        local_names |= names
    for name in local_names:
        if name.startswith("~"):
            called_special.add((name[1:], True))
        elif name in sources.classes:
            called_special.add((name, False))

    def special_called(name):
        cls, member = class_and_member(name)
        if not cls and name.startswith("~"):
            cls, member = name[1:], name
        elif not cls and name in sources.classes:
            cls, member = name, name
        if not cls or member not in (cls, "~" + cls):
            return False
        destructor = member.startswith("~")
        todo, seen = [cls], {cls}
        while todo:
            for derived in sources.derived.get(todo.pop(), ()):
                if (derived, destructor) in called_special:
                    return True
                if derived not in seen:
                    seen.add(derived)
                    todo.append(derived)
        return False

    reached_names = {n for n in called if isinstance(n, str)}
    # The functions defined in a header: inline, as the weak ones are.
    in_header = {n for n, f in source_files(path, [n for n in program.functions if n not in reached]).items()
                 if f.endswith((".h", ".hpp"))}
    candidates = {}
    with_symbol = set()
    for node in program.functions:
        keys = node_keys[node]
        with_symbol |= keys
        if node in reached or not keys.isdisjoint(called):
            continue
        # An inline function kept out of line only for uncalled functions
        # (a build without inlining keeps one; an optimising build puts it
        # into them and keeps none) goes with them: the verdict must not
        # depend on what the build inlined.
        users = program.referrers.get(node, set())
        if users and users <= program.functions and (node in program.weak or node in in_header):
            continue
        for name in program.names[node]:
            if SANITIZER_INIT.match(name):
                continue
            candidates.setdefault(node, base_name(name))
    files = source_files(path, candidates)
    ours = {n: b for n, b in candidates.items() if in_sources(files.get(n, ""), source_dir)}
    plain = demangle(sorted(set(ours.values()) | reached_names))
    # A constructor's or destructor's variants (complete, base, deleting)
    # are one function: called when one of them is.
    reached_plain = {plain[b] for b in reached_names}
    found = collections.defaultdict(set)
    for node, base in ours.items():
        name = without_parameters(plain[base])
        file = relative(files[node])
        if plain[base] in reached_plain or called_in_source(file, last_part(name)) or special_called(name):
            continue
        found[name].add(file)
    # A function of one unit that the compiler inlined into all its callers
    # (or folded away) has no symbol of its own; it is uncalled when every
    # inlined copy lies in uncalled code and no called function of its file
    # calls it in the source. Its debugging information gives only its
    # plain name, which stands for a listed name ending in it.
    by_last = collections.defaultdict(list)
    for name in listed:
        by_last[last_part(name)].append(name)
    for key, (name, unit, line) in debug.local.items():
        if key in called or key in with_symbol or key in debug.concrete:
            continue
        if called_in_source(relative(unit), name) or special_called(name):
            continue
        if not in_sources(unit, source_dir) or not defined_in(unit, name, line, source_dir):
            continue
        for entry in by_last.get(name) or [name]:
            found[entry].add(relative(unit))
    return found


def ours(name):
    """Whether a found name is a function of our own to judge: the standard
    library's templates instantiated in our files are not, and neither are
    what the compiler makes of one of ours (a lambda goes with the function
    it stands in, a thunk with the function it adjusts for), which a build
    keeps or leaves as it inlines."""
    if name.startswith(("std::", "__gnu_cxx::", "__gthread", "__cxxabiv1::", "virtual thunk",
                        "non-virtual thunk")):
        return False
    return "{lambda(" not in name


def canonical(name):
    """The name a function is listed and reported by, alike whether the
    program keeps a symbol of it or only its debugging description: a
    template's instances go by the template's name (`f<int>` and `f<char>`
    are `f`, and the return type its symbol spells goes too), a function of
    an anonymous namespace by its name within it (`(anonymous
    namespace)::f` is `f`)."""
    name = re.sub(r"\[abi:\w+\]", "", name)
    if "<" in name and "operator" not in name:
        out, depth = [], 0
        for c in name:
            if c == "<":
                depth += 1
            elif c == ">":
                depth -= 1
            elif depth == 0:
                out.append(c)
        stripped = "".join(out)
        if not stripped.startswith(("virtual thunk", "non-virtual thunk")):
            depth, cut = 0, 0
            for i, c in enumerate(stripped):
                if c in "({":
                    depth += 1
                elif c in ")}":
                    depth -= 1
                elif c == " " and depth == 0:
                    cut = i + 1
            stripped = stripped[cut:]
        name = stripped
    depth, cut = 0, 0
    anonymous = "(anonymous namespace)::"
    for i, c in enumerate(name):
        if depth == 0 and name.startswith(anonymous, i):
            cut = i + len(anonymous)
        if c in "({":
            depth += 1
        elif c in ")}":
            depth -= 1
    return name[cut:]


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    path, source_dir, exceptions_path = sys.argv[1:]
    exceptions = read_exceptions(exceptions_path)
    found = collections.defaultdict(set)
    also = {}  # a found name -> the plain name it is listed by as well
    for name, files in uncalled(path, source_dir, exceptions).items():
        if not ours(canonical(name)):
            continue
        found[canonical(name)] |= files
        if "(anonymous namespace)::" in name:
            also[canonical(name)] = last_part(canonical(name))
    listed = {canonical(name) for name in exceptions}
    answered = set(found) | set(also.values())
    failed = False
    for name in sorted(found):
        if name not in listed and also.get(name) not in listed:
            failed = True
            print(f"uncalled: {name} ({', '.join(sorted(found[name]))})")
    for name, (reason, line) in sorted(exceptions.items(), key=lambda e: e[1][1]):
        if canonical(name) not in answered:
            failed = True
            print(f"{exceptions_path}:{line}: {name} is called now (or gone): remove it from the list")
    if not failed:
        print(f"every function of src/ has a caller but the {len(exceptions)} listed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
