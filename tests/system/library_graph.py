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

Usage: library_graph.py [--links FILE] LIBRARY.a...
       library_graph.py --folders SOURCES_FILE SRC_DIR
"""
import collections
import os
import subprocess
import sys

# Edges still in the graph, each with why, should one ever be needed for a
# while (an owner whose calls downward are not yet registered at start-up or
# moved into a client library). It is empty: keep it so.
AWAITED = {}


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


def check_folders(sources_file, src_dir):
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
    if not failed:
        print(f"{len(built)} libraries, each in a folder of its own as src/README.md maps them")
    return failed


def main():
    args = sys.argv[1:]
    if args[:1] == ["--folders"]:
        return 1 if check_folders(args[1], args[2]) else 0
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
