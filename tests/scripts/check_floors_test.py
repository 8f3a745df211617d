#!/usr/bin/env python3
"""The floors check on small trees: what it lets through and what it fails on, with the lines it prints."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-floors.py")

FLOORS = """\
host/*          0 host
engine/Platform 1 ground
engine/Base     1 ground
engine/Code   5 code
engine/Runner 7 runner
"""


def run_check(files, allowed=""):
    """Writes a tree of the given files (path -> text) with the floors table and runs the check on it."""
    with tempfile.TemporaryDirectory() as root:
        files = dict(files)
        files["cmake/floors.txt"] = FLOORS
        files["cmake/floors-allowed.txt"] = allowed
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        result = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        return result.returncode, result.stdout


BASE = {
    "engine/Base/Log.h": "#pragma once\nvoid Log(const char* text);\n",
    "engine/Code/Vm.h": "#pragma once\n#include \"Base/Log.h\"\n",
    "engine/Runner/Form.h": "#pragma once\nvoid ShowForm();\n",
    "host/fs/Fs.h": "#pragma once\n",
}


class FloorsCheckTest(unittest.TestCase):
    def test_includes(self):
        cases = [
            # (what, extra files, allowed rows, fails, printed line)
            ("includes that run down pass", {"engine/Code/Vm.cpp": '#include "Code/Vm.h"\n#include "host/fs/Fs.h"\n'},
             "", False, None),
            ("a new upward include fails, naming both ends and their floors",
             {"engine/Code/Vm.cpp": '#include <cstdio>\n#include "Runner/Form.h"\n'}, "", True,
             "engine/Code/Vm.cpp:2: floor 5 code includes engine/Runner/Form.h of floor 7 runner"),
            ("an include beside the file resolves to its own folder first",
             {"engine/Base/Log.cpp": '#include "Log.h"\n', "engine/Runner/Log.h": ""}, "", False, None),
            ("the host never includes the engine",
             {"host/fs/Fs.cpp": '#include "Base/Log.h"\n'}, "", True,
             "host/fs/Fs.cpp:1: floor 0 host includes engine/Base/Log.h of floor 1 ground"),
            ("a listed upward include passes", {"engine/Code/Vm.cpp": '#include "Runner/Form.h"\n'},
             "engine/Code/Vm.cpp engine/Runner/Form.h\n", False, None),
            ("a listed row that no longer occurs fails", {"engine/Code/Vm.cpp": '#include "Code/Vm.h"\n'},
             "engine/Code/Vm.cpp engine/Runner/Form.h\n", True,
             "cmake/floors-allowed.txt:1: engine/Code/Vm.cpp no longer includes engine/Runner/Form.h upward"),
            ("an include inside a comment is no include",
             {"engine/Code/Vm.cpp": '// #include "Runner/Form.h"\n'}, "", False, None),
            ("an include after blank lines is named on its own line",
             {"engine/Code/Vm.cpp": '#include <cstdio>\n\n\n  \n#include "Runner/Form.h"\n'}, "", True,
             "engine/Code/Vm.cpp:5: floor 5 code includes engine/Runner/Form.h"),
            ("a folder the table does not place fails, even with no includes",
             {"engine/Newthing/N.h": "#pragma once\n"}, "", True,
             "engine/Newthing: the folder has no floor in cmake/floors.txt"),
            ("a folder the table does not place fails as an includer",
             {"engine/Newthing/N.cpp": '#include "Base/Log.h"\n\n#include "Runner/Form.h"\n'}, "", True,
             "engine/Newthing/N.cpp:3: includes engine/Runner/Form.h, and engine/Newthing has no floor"),
            ("a folder the table does not place fails as the included",
             {"engine/Newthing/N.h": "#pragma once\n", "engine/Platform/P.cpp": '#include "Newthing/N.h"\n'},
             "", True, "engine/Platform/P.cpp:1: includes engine/Newthing/N.h, and engine/Newthing has no floor"),
        ]
        for what, extra, allowed, fails, line in cases:
            with self.subTest(what):
                code, out = run_check({**BASE, **extra}, allowed)
                self.assertEqual(code != 0, fails, out)
                if line:
                    self.assertIn(line, out)

    def test_file_local_functions(self):
        static_one = "static int Clamp(int value, int low) { return value < low ? low : value; }\n"
        anonymous_one = "namespace {\n\n// Keeps v at l or above.\nint\nClamp(int v, int l) {\n    return v < l ? l : v;\n}\n} // namespace\n"
        clash = "file-local Clamp(int,int) is defined more than once: "
        tool = "add_library(tool STATIC A.cpp\n  B.cpp)  # the tool\nvel_unity_build(tool)\n"
        globbed = ("file(GLOB_RECURSE SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)\n"
                   "add_library(code OBJECT ${SOURCES})\nvel_unity_build(code)\n")
        cases = [
            # (what, files, the failure printed or None)
            ("one name and signature twice in one library fails, naming each definition's line",
             {"engine/Code/A.cpp": static_one, "engine/Code/B.cpp": anonymous_one},
             "target engine_Code: " + clash + "engine/Code/A.cpp:1, engine/Code/B.cpp:5"),
            ("the same pair in one test program fails",
             {"tests/program/demo/A.cpp": static_one, "tests/program/demo/sub/B.cpp": anonymous_one},
             "target test_program_demo: " + clash + "tests/program/demo/A.cpp:1, tests/program/demo/sub/B.cpp:5"),
            ("the same pair in a library a CMake file builds in batches fails",
             {"tools/tool/CMakeLists.txt": tool, "tools/tool/A.cpp": static_one, "tools/tool/B.cpp": anonymous_one},
             "target tool: " + clash + "tools/tool/A.cpp:1, tools/tool/B.cpp:5"),
            ("the same pair among the globbed sources of such a target fails",
             {"game/CMakeLists.txt": globbed, "game/a/A.cpp": static_one, "game/b/B.cpp": anonymous_one},
             "target code: " + clash + "game/a/A.cpp:1, game/b/B.cpp:5"),
            ("a target built in batches whose sources the check cannot find fails",
             {"game/CMakeLists.txt": "vel_unity_build(elsewhere)\n"}, "target elsewhere is built in batches"),
            ("a library not built in batches may hold the pair",
             {"tools/tool/CMakeLists.txt": "add_library(tool STATIC A.cpp B.cpp)\n", "tools/tool/A.cpp": static_one,
              "tools/tool/B.cpp": anonymous_one}, None),
            ("the same pair in two libraries passes",
             {"engine/Code/A.cpp": static_one, "engine/Base/B.cpp": anonymous_one}, None),
            ("the test support files are no test program",
             {"tests/support/A.cpp": static_one, "tests/support/B.cpp": anonymous_one}, None),
            ("another signature passes",
             {"engine/Code/A.cpp": static_one,
              "engine/Code/B.cpp": "static int Clamp(double value) { return int(value); }\n"}, None),
            ("functions of the library's interface are not file-local",
             {"engine/Code/A.cpp": "int Clamp(int v, int l) { return v; }\n",
              "engine/Code/B.cpp": "namespace vm {\nint Clamp(int v, int l) { return l; }\n}\n"}, None),
            ("members of a class in an anonymous namespace are not file-local functions",
             {"engine/Code/A.cpp": "namespace {\nstruct S {\n    int Get(int a) { return a; }\n};\n}\n",
              "engine/Code/B.cpp": "namespace {\nstruct T {\n    int Get(int b) { return b; }\n};\n}\n"}, None),
        ]
        for what, extra, failure in cases:
            with self.subTest(what):
                code, out = run_check({**BASE, **extra})
                self.assertEqual(code != 0, failure is not None, out)
                if failure:
                    self.assertIn(failure, out)


if __name__ == "__main__":
    unittest.main()
