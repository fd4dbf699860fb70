#!/usr/bin/env python3
"""The folder check of library_graph.py on small trees of its own: a header
declaring another library's function, or an internal header included from
another folder, fails it; what a library declares of its own passes.

Usage: library_graph_test.py
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import library_graph  # noqa: E402

MAP = """| library | folder | floor | for |
| --- | --- | --- | --- |
| korvid_a | a | 1 | The first. |
| korvid_b | b | 0 | The second. |
"""


def write_tree(root, files):
    for path, text in {"README.md": MAP, **files}.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(text)


def offences(files, defined, weak=None):
    """The offences of a tree, as (header, text) pairs; defined and weak are
    {name: libraries} as nm would give them."""
    root = tempfile.mkdtemp()
    try:
        write_tree(root, files)
        mapped = library_graph.folder_map(os.path.join(root, "README.md"))
        found = library_graph.header_offences(mapped, root, (defined, weak or {}))
        return sorted(o for folder in found.values() for o in folder)
    finally:
        shutil.rmtree(root)


class HeaderOffences(unittest.TestCase):
    def test_cases(self):
        # (what, files, defined, weak, the offending headers expected)
        cases = [
            ("another library's function", {"a/a.h": "void b_run(int x);\n"},
             {"b_run": {"korvid_b"}}, {}, ["a/a.h"]),
            ("its own function", {"a/a.h": "void a_run(int x);\n"},
             {"a_run": {"korvid_a"}}, {}, []),
            ("a member of another library's class, in a namespace",
             {"a/a.h": "namespace n {\nstruct S {\n  public:\n    S();\n    int f(const char* p) const;\n};\n}\n"},
             {"n::S::f": {"korvid_b"}, "n::S::S": {"korvid_a"}}, {}, ["a/a.h"]),
            ("a C function in an extern block, after a body",
             {"a/a.h": 'extern "C" {\ninline int a_twice(int x) { return 2 * x; }\nvoid b_run(void);\n}\n'},
             {"b_run": {"korvid_b"}}, {}, ["a/a.h"]),
            ("a function defined in the header", {"a/a.h": "inline void b_run() {}\n"},
             {"b_run": {"korvid_b"}}, {}, []),
            ("another library's function declared in a source", {"a/a.cpp": "void b_run(int x);\n"},
             {"b_run": {"korvid_b"}}, {}, ["a/a.cpp"]),
            ("a function defined nowhere", {"a/a.h": "void gone(void);\n"}, {}, {}, ["a/a.h"]),
            ("a function only the program defines", {"a/a.h": "void Main(void);\n"},
             {"Main": {library_graph.PROGRAM}}, {}, []),
            ("a task entry its library refers to weakly", {"a/a.h": "void T_B_vMain(void);\n"},
             {"T_B_vMain": {"korvid_b"}}, {"T_B_vMain": {"korvid_a"}}, []),
            ("pointers, typedefs and objects are no functions",
             {"a/a.h": "extern int (*b_hook)(void);\ntypedef void (*FN)(int);\nconstexpr int k = b_run(1);\n"
                       "using G = void(int);\n"},
             {"b_hook": {"korvid_b"}, "b_run": {"korvid_b"}, "FN": {"korvid_b"}}, {}, []),
            ("a comment or a string is no declaration", {"a/a.h": '// void b_run(int);\nconst char* s = "b_run(1);";\n'},
             {"b_run": {"korvid_b"}}, {}, []),
            ("an internal header included from another folder",
             {"a/a_internal.h": "", "b/b.cpp": '#include "a/a_internal.h"\n'}, {}, {}, ["a/a_internal.h"]),
            ("an internal header included from its own folder",
             {"a/a_internal.h": "", "a/a.cpp": '#include "a/a_internal.h"\n'}, {}, {}, []),
        ]
        for what, files, defined, weak, expected in cases:
            with self.subTest(what):
                found = offences(files, defined, weak)
                self.assertEqual(sorted({h for h, _ in found}), expected, found)


class DefinedFunctions(unittest.TestCase):
    def test_names_of_compiled_libraries(self):
        # The names nm gives of a real archive join the names the headers
        # declare: members, operators, templates and C functions.
        cxx = shutil.which(os.environ.get("CXX", "c++")) or shutil.which("g++") or shutil.which("clang++")
        if not cxx:
            self.skipTest("no C++ compiler")
        work = tempfile.mkdtemp()
        try:
            header = ("namespace n {\nstruct S {\n    S(int x);\n    ~S();\n    bool operator==(const S& o) const;\n"
                      "    const char* name(unsigned long k) const;\n};\ntemplate <typename T> T twice(T v);\n}\n"
                      'extern "C" void b_run(void (*done)(int));\nvoid T_A_vMain(void);\n')
            source = ("#include \"h.h\"\nnamespace n {\nS::S(int) {}\nS::~S() {}\n"
                      "bool S::operator==(const S&) const { return true; }\n"
                      "const char* S::name(unsigned long) const { return \"\"; }\n"
                      "template <typename T> T twice(T v) { return v + v; }\ntemplate int twice<int>(int);\n}\n"
                      'extern "C" void b_run(void (*)(int)) {}\n#pragma weak T_A_vMain\n'
                      "void call() { if (T_A_vMain) T_A_vMain(); }\n")
            with open(os.path.join(work, "h.h"), "w") as f:
                f.write(header)
            with open(os.path.join(work, "b.cpp"), "w") as f:
                f.write(source)
            obj, archive = os.path.join(work, "b.o"), os.path.join(work, "libkorvid_b.a")
            subprocess.run([cxx, "-c", "-O2", "-o", obj, os.path.join(work, "b.cpp")], check=True)
            subprocess.run(["ar", "rc", archive, obj], check=True)
            defined, weak = library_graph.defined_functions([archive])
            declared = {library_graph.plain_name(n + "()") for n, _ in library_graph.header_declarations(header)}
            self.assertEqual(declared - {"T_A_vMain"}, {k for k, v in defined.items() if "korvid_b" in v} & declared)
            self.assertEqual(weak.get("T_A_vMain"), {"korvid_b"})
        finally:
            shutil.rmtree(work)


if __name__ == "__main__":
    unittest.main()
