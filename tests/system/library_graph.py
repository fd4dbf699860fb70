#!/usr/bin/env python3
"""The korvid libraries link in one order: no cycle between them.

Reads the build's own static libraries with nm: library A uses library B
when an object of A leaves a symbol undefined that an object of B defines
(weak references, such as the task table's entries, do not count: they pull
nothing in). The graph of these uses must have no cycle, apart from the
awaited edges below, each of which names why it is still there. An awaited
edge that no longer exists, or that closes no cycle, fails too, so the list
only shrinks.

With --links, it also checks each library's link line: a file of lines
"NAME: LIBRARY..." (the direct link line CMake has for each library) must
name, among the korvid libraries, exactly those the library calls. A call
missing from the line links only where another library happens to bring
the callee; a library named but not called brings its whole graph into
every program that links the caller.

With --folders, it checks instead that each library has a folder of its
own under src/, as the map of src/README.md says: a file of lines
"NAME<tab>SOURCE_DIR<tab>SOURCES" (each library's folder of definition and
source list, as CMake has them) and the src/ folder are given. A library
CMake builds that the map leaves out, a mapped library CMake does not build,
a source in a folder other than its library's, a source file in a mapped
folder that is no source of that library, two libraries in one folder, or
a header of src/ outside the mapped folders fails it.

Given the libraries and the program too, it also checks that each header
declares only what its own library defines: the functions a header declares
without a body (read from its text, with its namespace and class scopes)
are joined by their qualified names with what each library defines (nm). A
header declaring a function that other libraries define and its own does
not fails, as does one declaring a function nothing defines (a stale
declaration). What only the program defines outside the libraries (app/)
may be declared by the library that calls it, as may a function the
header's own library refers to weakly (the task table's entries, left to
whoever links the library). A source declaring another library's function
fails as a header does. And a header whose name ends in _internal.h is
its folder's: included from another folder of src/, it fails (tests, fuzz
targets and benchmarks may include it: they try the library from outside
the program). The offences of AWAITED_HEADERS are forgiven while they last;
with --list, every offence is printed, grouped by the header's folder.

Usage: library_graph.py [--links FILE] LIBRARY.a...
       library_graph.py --folders SOURCES_FILE SRC_DIR [--list] [LIBRARY.a... PROGRAM]

The list of a test build, from the top of the tree:
  tests/system/library_graph.py --folders build/test/tests/system/library_sources.txt src --list \
      $(find build/test/src -name 'libkorvid_*.a') build/test/src/app/korvid
"""
import collections
import os
import re
import subprocess
import sys

# Edges still in the graph, each with why, should one ever be needed for a
# while (an owner whose calls downward are not yet registered at start-up or
# moved into a client library). It is empty: keep it so.
AWAITED = {}


# Headers that still declare another library's functions, or internal
# headers still included from another folder, each with what it still does
# until its declarations move to the library that defines them: an entry
# that no longer offends fails too, so the list only shrinks.
AWAITED_HEADERS = {}

TOKEN = re.compile(r"[A-Za-z_]\w*|\.?\d[\w.']*|::|\[\[|\]\]|\S")
# Words whose parenthesis is no parameter list.
NOT_A_NAME = {"__attribute__", "alignas", "decltype", "noexcept", "sizeof", "static_assert", "alignof",
              "__typeof__", "typeof", "void", "int", "char", "bool", "float", "double", "long", "short",
              "unsigned", "signed", "auto", "const", "volatile", "static", "extern", "inline", "constexpr",
              "return", "operator"}
OPERATOR = re.compile(r"operator\s*(\(\s*\)|\[\s*\]|<=>|<<=|>>=|->\*|->|<<|>>|&&|\|\||\+\+|--|[-+*/%^&|~!=<>,]=?"
                      r"|new\s*\[\s*\]|delete\s*\[\s*\]|new\b|delete\b)")


def strip_source(text):
    """The text with comments, literals and preprocessor lines blanked (the
    lines stay where they are); `extern "C"` is kept as one word."""
    text = re.sub(r'extern\s+"C"', "extern_C", text)
    out = re.sub(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                 lambda m: re.sub(r"[^\n]", " ", m.group(0)) if m.group(0)[0] in "/" else
                 "0" + re.sub(r"[^\n]", "", m.group(0)), text, flags=re.S)
    return re.sub(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", lambda m: "\n" * m.group(0).count("\n"), out, flags=re.M)


def tokens(text):
    """[(token, line)] of a stripped text."""
    found, line, pos = [], 1, 0
    for m in TOKEN.finditer(text):
        line += text.count("\n", pos, m.start())
        pos = m.start()
        found.append((m.group(0), line))
    return found


def past_group(words, i, opening, closing):
    """The index past the group that opens at words[i]."""
    depth = 0
    while i < len(words):
        depth += {opening: 1, closing: -1}.get(words[i], 0)
        i += 1
        if depth == 0:
            break
    return i


def drop_groups(words):
    """The words without attributes, alignas(...) and a leading template
    head."""
    out, i = [], 0
    while i < len(words):
        w = words[i]
        if w == "[[":
            while i < len(words) and words[i] != "]]":
                i += 1
            i += 1
            continue
        if w in ("__attribute__", "alignas", "__declspec") and words[i + 1:i + 2] == ["("]:
            i = past_group(words, i + 1, "(", ")")
            continue
        if w == "template" and not out and words[i + 1:i + 2] == ["<"]:
            i = past_group(words, i + 1, "<", ">")
            continue
        out.append(w)
        i += 1
    return out


def declared_name(words, class_name):
    """The name a statement declares as a function without a body, as its
    words give it (None for anything else)."""
    words = drop_groups(words)
    if not words or words[0] in ("typedef", "using", "friend", "static_assert", "namespace", "enum"):
        return None
    if "operator" in words:
        k = words.index("operator")
        j = k + 1
        if words[j:j + 2] == ["(", ")"]:
            j += 2
        while j < len(words) and words[j] != "(":
            j += 1
        name_end, open_at = j, j
        start = k
        name = "operator "
        for a, b in zip(words[k + 1:j], words[k + 2:j] + [""]):
            name += a + (" " if a.isidentifier() and b.isidentifier() else "")
    else:
        angle = 0
        open_at = None
        for j, w in enumerate(words):
            if w == "<":
                angle += 1
            elif w == ">":
                angle -= 1
            elif w == "(" and angle <= 0:
                open_at = j
                break
        if open_at is None or open_at == 0 or "=" in words[:open_at] or words[open_at + 1:open_at + 2] == ["*"]:
            # No parameter list, an object's initialiser or a pointer to a
            # function.
            return None
        start = open_at - 1
        name = words[start]
        if not name.isidentifier() or name in NOT_A_NAME:
            return None
        if start > 0 and words[start - 1] == "~":
            start -= 1
            name = "~" + name
    while start >= 2 and words[start - 1] == "::":
        k, depth = start - 2, 0
        while k > 0 and (depth or words[k] == ">"):
            # Template arguments of the qualifier.
            depth += {">": 1, "<": -1}.get(words[k], 0)
            k -= 1
        if not words[k].isidentifier():
            break
        start = k
        name = words[k] + "::" + name
    bare = name.split("::")[-1].lstrip("~")
    if start == 0 and bare != class_name and "::" not in name or start > 0 and words[start - 1] == "::":
        # Nothing before the name (a macro's use) or a qualifier not read.
        return None
    j = past_group(words, open_at, "(", ")")
    if "=" in words[j:] or words[open_at + 1:open_at + 2] and words[open_at + 1][0].isdigit():
        # Pure, defaulted or deleted; or an object made with its arguments.
        return None
    return name


def header_declarations(text):
    """[(qualified name, line)] of the functions a header declares without
    defining them there."""
    toks = tokens(strip_source(text))
    found, scope, stmt, i, bodies = [], [], [], 0, set()
    while i < len(toks):
        w, line = toks[i]
        i += 1
        words = [t for t, _ in stmt]
        if w == "{":
            head = drop_groups(words)
            if head[:1] == ["inline"]:
                head = head[1:]
            if head[:1] == ["namespace"]:
                scope.append(("namespace", "::".join(x for x in head[1:] if x != "::") or "(anonymous namespace)"))
            elif head == ["extern_C"]:
                scope.append(("extern", None))
            elif (head[:1] in (["class"], ["struct"], ["union"]) or head[:2] in (["typedef", "struct"], ["typedef", "union"])) \
                    and "(" not in head and "=" not in head:
                k = 1 if head[0] != "typedef" else 2
                name = head[k] if k < len(head) and head[k].isidentifier() and head[k] != "final" else None
                scope.append(("class", name))
            else:
                # A body, an initialiser or an enumeration: nothing in it is
                # declared at this scope.
                inner = scope[-1][1] if scope and scope[-1][0] == "class" else None
                name = declared_name(words, inner) if words else None
                if name:
                    bodies.add("::".join([n for _, n in scope if n] + [name]))
                depth = 1
                while i < len(toks) and depth:
                    depth += {"{": 1, "}": -1}.get(toks[i][0], 0)
                    i += 1
            stmt = []
        elif w == "}":
            if scope:
                scope.pop()
            stmt = []
        elif w == ";":
            if all(kind != "class" or name for kind, name in scope) and stmt:
                inner = scope[-1][1] if scope and scope[-1][0] == "class" else None
                name = declared_name(words, inner)
                if name:
                    prefix = [n for kind, n in scope if n]
                    found.append(("::".join(prefix + [name]), stmt[0][1]))
            stmt = []
        elif w == ":" and words in (["public"], ["private"], ["protected"]):
            stmt = []
        else:
            stmt.append((w, line))
    return [(n, line) for n, line in found if n not in bodies]


def plain_name(demangled):
    """A demangled function's qualified name, without its return type,
    parameters and template arguments."""
    s = re.sub(r"\[abi:\w+\]", "", demangled)
    s = OPERATOR.sub(lambda m: "operator@" + m.group(1).replace(" ", "").encode().hex(), s)
    s = s.replace("(anonymous namespace)", "{anonymous}")
    depth, cut = 0, len(s)
    for k, c in enumerate(s):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            cut = k
            break
    head = s[:cut]
    while True:
        stripped = re.sub(r"<[^<>]*>", "", head)
        if stripped == head:
            break
        head = stripped
    k = head.find("operator")
    if k >= 0:
        return head[:k].split(" ")[-1] + head[k:].strip()
    return head.strip().split(" ")[-1]


def defined_functions(archives):
    """({plain name: set of libraries that define it}, {plain name: set of
    libraries that refer to it weakly}); a file that is no static library
    (the program) counts as PROGRAM."""
    owners, weak = collections.defaultdict(set), collections.defaultdict(set)
    for path in archives:
        f = os.path.basename(path)
        lib = (f[3:-2] if f.startswith("lib") else f[:-2]) if f.endswith(".a") else PROGRAM
        # The program's own functions may be local to it.
        out = subprocess.run(["nm", "-P", "-C"] + (["-g"] if lib != PROGRAM else []) + [path],
                             capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            if line.endswith(":"):
                continue
            # -P prints "NAME TYPE VALUE SIZE"; a demangled name holds spaces.
            fields = line.split(" ")
            for k in range(len(fields) - 1, 0, -1):
                if len(fields[k]) == 1 and fields[k] in "TWiVtUw":
                    name, kind = " ".join(fields[:k]), fields[k]
                    break
            else:
                continue
            if name.startswith(("vtable for", "typeinfo", "VTT for", "guard variable", "non-virtual thunk",
                                "virtual thunk", "construction vtable", "TLS ", "transaction clone")):
                continue
            if kind == "w":
                weak[plain_name(name)].add(lib)
            elif kind != "U":
                owners[plain_name(name)].add(lib)
    return owners, weak


def symbols(archive):
    """(defined, undefined) symbol sets of a static library."""
    out = subprocess.run(["nm", "-P", "-g", archive], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind in "TDBRVWGSCiu":
            defined.add(name)
    return defined, undefined - defined


def library_graph(archives):
    libs = {}
    for path in archives:
        f = os.path.basename(path)
        libs[f[3:-2] if f.startswith("lib") else f[:-2]] = symbols(path)
    owner = collections.defaultdict(set)
    for name, (defined, _) in libs.items():
        for s in defined:
            owner[s].add(name)
    edges = collections.defaultdict(lambda: collections.defaultdict(list))
    for name, (_, undefined) in libs.items():
        for s in undefined:
            for o in owner.get(s, ()):
                if o != name:
                    edges[name][o].append(s)
    return libs, edges


def cycles(nodes, edges):
    """Strongly connected components of more than one library (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in edges.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                found.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return found


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout
    return out.split("\n")


def link_lines(path):
    """{library: set of names on its direct link line}."""
    lines = {}
    with open(path) as f:
        for line in f:
            name, sep, rest = line.partition(":")
            if sep:
                lines[name.strip()] = set(rest.split())
    return lines


def check_links(libs, edges, lines):
    """Print every library whose link line differs from its calls."""
    failed = False
    for name in sorted(libs):
        if name not in lines:
            print(f"{name}: no link line given")
            failed = True
            continue
        named = lines[name] & libs.keys()
        called = set(edges.get(name, {}))
        for b in sorted(called - named):
            names = sorted(edges[name][b])
            print(f"{name} calls {b} but does not link it: " + ", ".join(demangle(names[:4]))
                  + (" ..." if len(names) > 4 else ""))
            failed = True
        for b in sorted(named - called):
            print(f"{name} links {b} but calls nothing of it")
            failed = True
    if not failed:
        print(f"{len(libs)} libraries, each linking exactly the libraries it calls")
    return failed


def folder_map(readme):
    """{library: folder relative to src/} from the map's table rows
    "| NAME | FOLDER | FLOOR | PURPOSE |"."""
    mapped = {}
    with open(readme, encoding="utf-8") as f:
        for line in f:
            cells = [c.strip().strip("`") for c in line.strip().strip("|").split("|")]
            if len(cells) >= 2 and cells[0].startswith("korvid_"):
                mapped[cells[0]] = cells[1].strip("/")
    return mapped


# The owner of what the program defines: what no library defines is the
# program's own (app/).
PROGRAM = ""
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def header_offences(mapped, src_dir, owners):
    """{folder: [(file, offence)]} of the files of src/: a declaration of a
    function other libraries define and the file's own does not (in a
    source too, where it would only hide from the headers' check), a
    header's declaration of what nothing defines, and an internal header
    included from a file of another folder. owners is
    what defined_functions gives, or None to leave the declarations
    unread."""
    home = {folder: name for name, folder in mapped.items()}
    found = collections.defaultdict(list)
    for d, _, files in sorted(os.walk(src_dir)):
        rel = os.path.relpath(d, src_dir)
        for f in sorted(files):
            path = os.path.join(rel, f)
            if not f.endswith((".h", ".c", ".cpp")):
                continue
            with open(os.path.join(d, f), encoding="utf-8", errors="replace") as fh:
                text = fh.read()
            for m in INCLUDE.finditer(text):
                inc = m.group(1)
                if inc.endswith("_internal.h") and os.path.dirname(inc) != rel:
                    line = text.count("\n", 0, m.start()) + 1
                    found[os.path.dirname(inc)].append((inc, f"{inc}: internal, included from {path}:{line}"))
            if owners is None or rel not in home:
                continue
            header = f.endswith(".h")
            lib = home[rel]
            for name, line in header_declarations(text):
                plain = plain_name(name + "()")
                by = owners[0].get(plain, set())
                libraries = by - {PROGRAM}
                if lib in owners[1].get(plain, ()):
                    # A call left to whoever links the library (the task
                    # table's entries).
                    continue
                if libraries and lib not in libraries:
                    found[rel].append((path, f"{path}:{line}: declares {name}, defined in {' '.join(sorted(libraries))}"))
                elif not by and header:
                    found[rel].append((path, f"{path}:{line}: declares {name}, defined nowhere"))
    return found


def check_headers(mapped, src_dir, archives, listing):
    """Print every header offence not awaited (with listing, every one,
    grouped by folder); True on an offence or an awaited one that is gone."""
    found = header_offences(mapped, src_dir, defined_functions(archives) if archives else None)
    failed = False
    seen = set()
    for folder in sorted(found):
        offences = found[folder]
        shown = [o for h, o in offences if listing or h not in AWAITED_HEADERS]
        seen |= {h for h, _ in offences}
        if shown:
            failed = True
            print(f"{folder}/ ({len(shown)}):")
            for o in shown:
                print(f"  {o}")
    for key in sorted(AWAITED_HEADERS.keys() - seen):
        print(f"awaited header offence {key} is gone: remove it from the list")
        failed = True
    return failed


def check_folders(sources_file, src_dir, archives=(), listing=False):
    """Print every way the libraries' folders differ from the map; True on
    a difference."""
    src_dir = os.path.realpath(src_dir)
    readme = os.path.join(src_dir, "README.md")
    if not os.path.isfile(readme):
        print(f"{readme}: no map of the libraries")
        return True
    mapped = folder_map(readme)
    built = {}
    with open(sources_file, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3:
                continue
            name, source_dir, sources = parts
            files = set()
            for s in sources.split(";"):
                if not s:
                    continue
                path = os.path.realpath(os.path.join(source_dir, s))
                if os.path.commonpath([path, src_dir]) == src_dir:
                    files.add(os.path.relpath(path, src_dir))
            built[name] = files
    failed = False
    for name in sorted(built.keys() - mapped.keys()):
        print(f"{name}: built but missing from the map of src/README.md")
        failed = True
    for name in sorted(mapped.keys() - built.keys()):
        print(f"{name}: in the map of src/README.md but not built")
        failed = True
    folders = collections.defaultdict(list)
    for name, folder in mapped.items():
        folders[folder].append(name)
    for folder, names in sorted(folders.items()):
        if len(names) > 1:
            print(f"{folder}: the folder of {len(names)} libraries: {' '.join(sorted(names))}")
            failed = True
    owner = {}
    for name, files in built.items():
        for path in files:
            owner[path] = name
    for name in sorted(built.keys() & mapped.keys()):
        folder = mapped[name]
        if not os.path.isdir(os.path.join(src_dir, folder)):
            print(f"{name}: its folder {folder} does not exist")
            failed = True
            continue
        for path in sorted(built[name]):
            if os.path.dirname(path) != folder:
                print(f"{name}: its source {path} is not in its folder {folder}")
                failed = True
        for f in sorted(os.listdir(os.path.join(src_dir, folder))):
            path = os.path.join(folder, f)
            if f.endswith((".c", ".cpp")) and path not in built[name]:
                where = f"a source of {owner[path]}" if path in owner else "no source of it"
                print(f"{path}: in the folder of {name} but {where}")
                failed = True
    homes = set(mapped.values())
    for d, _, files in os.walk(src_dir):
        rel = os.path.relpath(d, src_dir)
        for f in sorted(files):
            if f.endswith(".h") and rel not in homes:
                print(f"{os.path.join(rel, f)}: a header outside the folders of the libraries")
                failed = True
    if check_headers(mapped, src_dir, archives, listing):
        failed = True
    if not failed:
        print(f"{len(built)} libraries, each in a folder of its own as src/README.md maps them"
              + (", each header declaring only its own library's functions" if archives else "")
              + (f" (but the {len(AWAITED_HEADERS)} awaited headers)" if archives and AWAITED_HEADERS else ""))
    return failed


def main():
    args = sys.argv[1:]
    if args[:1] == ["--folders"]:
        listing = "--list" in args[3:]
        archives = [a for a in args[3:] if a != "--list"]
        return 1 if check_folders(args[1], args[2], archives, listing) else 0
    links = None
    if args[:1] == ["--links"]:
        links, args = args[1], args[2:]
    libs, edges = library_graph(args)
    if len(libs) < 5:
        print(f"only {len(libs)} libraries given")
        return 1
    failed = check_links(libs, edges, link_lines(links)) if links else False
    for a, b in sorted(AWAITED):
        if b not in edges.get(a, {}):
            print(f"awaited edge {a} -> {b} is gone: remove it from the list")
            failed = True
    awaited = {k for k in AWAITED if k[1] in edges.get(k[0], {})}
    for k in sorted(awaited):
        alone = {a: {b: s for b, s in out.items() if (a, b) not in awaited or (a, b) == k} for a, out in edges.items()}
        if not cycles(libs, alone):
            print(f"awaited edge {k[0]} -> {k[1]} closes no cycle: remove it from the list")
            failed = True
    remaining = {a: {b: s for b, s in out.items() if (a, b) not in AWAITED} for a, out in edges.items()}
    for comp in cycles(libs, remaining):
        failed = True
        print("cycle between: " + " ".join(comp))
        for a in comp:
            for b in comp:
                if b in remaining.get(a, {}):
                    names = sorted(remaining[a][b])
                    print(f"  {a} -> {b}: " + ", ".join(demangle(names[:6])) + (" ..." if len(names) > 6 else ""))
    if not failed:
        print(f"{len(libs)} libraries, no cycle beyond {len(AWAITED)} awaited edges")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
