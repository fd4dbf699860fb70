#!/usr/bin/env python3
"""Checks that no C-style function is defined with two parameter lists.

The unit's API is C-like but compiled as C++: a header whose declaration
has drifted from the definition still links, because the two parameter
lists name two different functions. Once a stand-in or a second file
defines the drifted one, callers reach a different body depending on the
header they include, without a word from the compiler or the linker.

A C-style name is a function of the global namespace whose name is not
plain lower-case snake_case: the API names (U_NAV_..., T_..., H_..., L_...,
G_..., fLocalFindDepthToPing, nv_RouteAngle ...). Our own snake_case
helpers may be overloaded and are left alone. The program's functions are
all local symbols once linked, so every defined text symbol counts.

Usage: signatures.py PROGRAM [LIBRARY...]
"""
import re
import subprocess
import sys

# Our own helpers: overloads of these are ordinary C++.
HELPER = re.compile(r"^[a-z0-9_]+$")
IDENTIFIER = re.compile(r"^[A-Za-z_]\w*$")
# Compiler-made copies of a function keep its name with suffixes.
CLONES = re.compile(r"(\s*\[clone [^]]*\])+$")
ABI_TAG = re.compile(r"\[abi:[^]]*\]")


def parameter_list(symbol, start):
    """The parenthesised list that opens at `start`, or None when the symbol
    goes on after it (a lambda or a static inside the function)."""
    depth = 0
    for i in range(start, len(symbol)):
        depth += {"(": 1, ")": -1}.get(symbol[i], 0)
        if depth == 0:
            return symbol[start:i + 1] if i + 1 == len(symbol) else None
    return None


def functions(paths):
    """(name, parameter list) of every global-namespace function defined in
    the files."""
    out = subprocess.run(["nm", "-C", "--defined-only", *paths], check=True,
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        m = re.match(r"^[0-9a-f]+\s+[TtWw]\s+(.*)$", line)
        if not m:
            continue
        symbol = ABI_TAG.sub("", CLONES.sub("", m.group(1)))
        base = symbol.split("(", 1)[0]
        if not IDENTIFIER.match(base):
            continue  # a namespace or class member, an operator, a template
        params = parameter_list(symbol, len(base))
        if params is not None:
            yield base, params


def drifted(pairs):
    """{name: parameter lists} of the C-style names defined more than one way."""
    seen = {}
    for base, params in pairs:
        if not HELPER.match(base):
            seen.setdefault(base, set()).add(params)
    return {name: sorted(lists) for name, lists in seen.items() if len(lists) > 1}


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    bad = drifted(functions(sys.argv[1:]))
    for name in sorted(bad):
        print(f"{name} is defined with {len(bad[name])} parameter lists:")
        for params in bad[name]:
            print(f"    {name}{params}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
