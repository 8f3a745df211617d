#!/usr/bin/env python3
"""The whole-target check on a small CMake tree batched as the project batches: each case is a target whose
two sources fall in different batches, so the tree builds, and the check names what a batch holding both
would fail on, with both files and lines."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CHECK = os.path.join(TOP, "scripts", "check-whole-targets.py")
# More sources between the two than a batch holds.
FILLERS = 16

# (target, first source, second source, what the failure says, the lines of A.cpp and B.cpp it names), or
# None where the target passes. Each source uses its own names, as real sources do.
CLAMP_INT32 = ("namespace {\nint32_t Clamp(int32_t v) { return v < 0 ? 0 : v; }\n}\n"
               "int First() { return Clamp(-1); }\n")
CASES = [
    ("constant",
     "namespace {\nconstexpr uint32_t kRecordBytes = 36;\n}\nuint32_t First() { return kRecordBytes; }\n",
     "namespace {\n\nconstexpr uint32_t kRecordBytes = 36;\n}\nuint32_t Second() { return kRecordBytes; }\n",
     "error: redefinition of 'constexpr const uint32_t {anonymous}::kRecordBytes'", [2], [3]),
    ("type",
     "namespace {\nstruct Row {\n    int a;\n};\n}\nint First() { return Row{}.a; }\n",
     "namespace {\nstruct Row {\n    double b;\n};\n}\ndouble Second() { return Row{}.b; }\n",
     "error: redefinition of 'struct {anonymous}::Row'", [2], [2]),
    ("variable",
     "static int g_count = 0;\nint First() { return g_count; }\n",
     "\nstatic int g_count = 1;\nint Second() { return g_count; }\n",
     "error: redefinition of 'int g_count'", [1], [2]),
    ("alias",
     "namespace {\nusing Rows = std::vector<int>;\n}\nsize_t First() { return Rows().size(); }\n",
     "namespace {\nusing Rows = std::vector<float>;\n}\nsize_t Second() { return Rows().size(); }\n",
     "error: conflicting declaration 'using Rows = ", [2], [2]),
    ("function",
     CLAMP_INT32,
     "namespace {\nint Clamp(int v) { return v; }\n}\nint Second() { return Clamp(-1); }\n",
     "error: redefinition of 'int {anonymous}::Clamp(int)'", [2], [2]),
    ("function_static_against_anonymous",
     CLAMP_INT32,
     "static int Clamp(int v) {\n    return v;\n}\n\nint Second() { return Clamp(-1); }\n",
     "error: call of overloaded 'Clamp(int)' is ambiguous", [2], [1, 5]),
    ("macro",
     "#define FIELD(x) x\nint First() { return FIELD(1); }\n",
     "#define FIELD(x) (x + 1)\nint Second() { return FIELD(1); }\n",
     "\"FIELD\" redefined", [1], [1]),
    ("overloads", "static int Clamp(int v) { return v; }\nint First() { return Clamp(1); }\n",
     "static double Clamp(double v) { return v; }\ndouble Second() { return Clamp(1.0); }\n", None, [], []),
]
# The same names in two targets, and in a target built a source at a time.
APART = ("namespace {\nconstexpr int kLimit = 3;\n}\nint %s() { return kLimit; }\n")


HEAD = "#include <cstddef>\n#include <cstdint>\n#include <vector>\n"


def source(text):
    return HEAD + text


def write(root, path, text):
    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
        f.write(text)


def batched_target(root, name, first, second):
    """A target of A.cpp, the fillers and B.cpp, in that order, built in batches."""
    write(root, "%s/A.cpp" % name, source(first))
    write(root, "%s/B.cpp" % name, source(second))
    fillers = []
    for i in range(FILLERS):
        fillers.append("%s/Filler%d.cpp" % (name, i))
        write(root, fillers[-1], "int %s_Filler%d() { return %d; }\n" % (name, i, i))
    sources = " ".join(["%s/A.cpp" % name] + fillers + ["%s/B.cpp" % name])
    return "add_library(%s STATIC %s)\nvel_unity_build(%s)\n" % (name, sources, name)


class WholeTargetsCheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = cls.folder.name
        lists = textwrap.dedent("""\
            cmake_minimum_required(VERSION 3.25)
            project(Tiny CXX)
            set(CMAKE_CXX_STANDARD 20)
            set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
            set(VEL_UNITY_BUILD ON)
            include(%s/cmake/VelTargets.cmake)
            """ % TOP)
        for name, first, second, *_ in CASES:
            lists += batched_target(root, name, first, second)
        lists += batched_target(root, "apart_one", APART % "One", "int Two() { return 2; }\n")
        lists += batched_target(root, "apart_two", APART % "Three", "int Four() { return 4; }\n")
        write(root, "unbatched/A.cpp", source(APART % "First"))
        write(root, "unbatched/B.cpp", source(APART % "Second"))
        lists += "add_library(unbatched STATIC unbatched/A.cpp unbatched/B.cpp)\n"
        write(root, "CMakeLists.txt", lists)
        build = os.path.join(root, "build")
        subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja"], check=True, capture_output=True)
        cls.built = subprocess.run(["cmake", "--build", build, "-j", "4"], capture_output=True, text=True)
        result = subprocess.run([sys.executable, CHECK, build, "--root", root, "--jobs", "4"],
                                capture_output=True, text=True)
        cls.code, cls.out = result.returncode, result.stdout

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def failure_of(self, target):
        """The lines the check prints under a target's name, or None where it names the target nowhere."""
        lines = self.out.splitlines()
        heading = "target %s: " % target
        for i, line in enumerate(lines):
            if line.startswith(heading):
                block = []
                for after in lines[i + 1:]:
                    if not after.startswith("  "):
                        break
                    block.append(after)
                return "\n".join(block)
        return None

    def test_each_pair_builds_in_batches_apart(self):
        self.assertEqual(self.built.returncode, 0, self.built.stdout + self.built.stderr)

    def test_a_pair_of_one_name_fails_naming_both_files_and_lines(self):
        self.assertNotEqual(self.code, 0, self.out)
        for name, _, _, message, first_lines, second_lines in CASES:
            with self.subTest(name):
                failure = self.failure_of(name)
                if message is None:
                    self.assertIsNone(failure, self.out)
                    continue
                self.assertIsNotNone(failure, self.out)
                self.assertIn(message, failure)
                shift = HEAD.count("\n")
                for file, lines in (("A", first_lines), ("B", second_lines)):
                    for line in lines:
                        self.assertIn("%s/%s.cpp:%d:" % (name, file, line + shift), failure)

    def test_names_apart_pass(self):
        for target in ("apart_one", "apart_two", "unbatched"):
            with self.subTest(target):
                self.assertIsNone(self.failure_of(target), self.out)

    def test_the_count_of_failing_targets(self):
        failing = sum(1 for case in CASES if case[3] is not None)
        self.assertIn("%d target(s) built in batches, compiled whole; %d fail" % (len(CASES) + 2, failing),
                      self.out)


if __name__ == "__main__":
    unittest.main()
