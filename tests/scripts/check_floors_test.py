#!/usr/bin/env python3
"""The floors check on small trees: what it lets through and what it fails on, with the lines it prints."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-floors.py")

FLOORS = """\
host/*        0 host
engine/Base   1 ground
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
        ]
        for what, extra, allowed, fails, line in cases:
            with self.subTest(what):
                code, out = run_check({**BASE, **extra}, allowed)
                self.assertEqual(code != 0, fails, out)
                if line:
                    self.assertIn(line, out)

    def test_file_local_functions(self):
        static_one = "static int Clamp(int value, int low) { return value < low ? low : value; }\n"
        anonymous_one = "namespace {\nint Clamp(int v, int l) {\n    return v < l ? l : v;\n}\n} // namespace\n"
        cases = [
            ("one name and signature twice in one library fails",
             {"engine/Code/A.cpp": static_one, "engine/Code/B.cpp": anonymous_one}, True),
            ("the same pair in two libraries passes",
             {"engine/Code/A.cpp": static_one, "engine/Base/B.cpp": anonymous_one}, False),
            ("another signature passes",
             {"engine/Code/A.cpp": static_one,
              "engine/Code/B.cpp": "static int Clamp(double value) { return int(value); }\n"}, False),
            ("functions of the library's interface are not file-local",
             {"engine/Code/A.cpp": "int Clamp(int v, int l) { return v; }\n",
              "engine/Code/B.cpp": "namespace vm {\nint Clamp(int v, int l) { return l; }\n}\n"}, False),
            ("members of a class in an anonymous namespace are not file-local functions",
             {"engine/Code/A.cpp": "namespace {\nstruct S {\n    int Get(int a) { return a; }\n};\n}\n",
              "engine/Code/B.cpp": "namespace {\nstruct T {\n    int Get(int b) { return b; }\n};\n}\n"}, False),
        ]
        for what, extra, fails in cases:
            with self.subTest(what):
                code, out = run_check({**BASE, **extra})
                self.assertEqual(code != 0, fails, out)
                if fails:
                    self.assertIn("library engine_Code: file-local Clamp(int,int) is defined more than once", out)


if __name__ == "__main__":
    unittest.main()
