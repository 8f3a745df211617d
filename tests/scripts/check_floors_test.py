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
            ("a source lying directly in engine/, outside every folder, fails",
             {"engine/Stray.cpp": '#include "Base/Log.h"\n'}, "", True,
             "engine/Stray.cpp: a source outside the engine's folders has no floor: move it into one"),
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


if __name__ == "__main__":
    unittest.main()
