#!/usr/bin/env python3
"""scripts/run-tests-whole.py on stand-in test programs, listed to it by a ctest file as a build lists its
shards: a test that leans on what an earlier one in its program left behind, and one that a leftover
spoils, are each named with the order that failed them; every run's result is printed as the run ends."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "run-tests-whole.py")

# A stand-in for a GoogleTest program: its arguments name its tests and what each does to a state they
# share in the process. Shuffled, it runs them in reverse where the seed is odd and in order where it is
# even. It prints each failure as GoogleTest does. "wait" holds the program until a file "go" is in its
# working folder (a bound of polls keeps a stand-in left behind from waiting for ever).
PROGRAM = """\
import os, sys, time
tests = [arg.split("=") for arg in sys.argv[1:] if not arg.startswith("--gtest")]
seed = next((int(a.split("=")[1]) for a in sys.argv if a.startswith("--gtest_random_seed=")), 0)
if "--gtest_shuffle" in sys.argv and seed % 2:
    tests.reverse()
marked, failed = False, []
for name, does in tests:
    passed = True
    if does == "leave":
        marked = True
    elif does == "lean":
        passed = marked
    elif does == "spoiled":
        passed = not marked
    elif does == "wait":
        for _ in range(6000):
            if os.path.exists("go"):
                break
            time.sleep(0.01)
    if not passed:
        print("stand_in.cpp:1: Failure")
        print("[  FAILED  ] %s (0 ms)" % name)
        failed.append(name)
if failed:
    print("[  FAILED  ] %d tests, listed below:" % len(failed))
    for name in failed:
        print("[  FAILED  ] %s" % name)
sys.exit(1 if failed else 0)
"""


def write_build(folder, programs):
    """A build folder whose ctest file lists each program (name: its tests) in two shards."""
    program = os.path.join(folder, "stand_in.py")
    with open(program, "w") as f:
        f.write(PROGRAM)
    lines = []
    for name, tests in programs.items():
        for shard in range(2):
            test = "%s.shard%d" % (name, shard)
            lines.append("add_test([=[%s]=] \"%s\" \"%s\" %s)" % (test, sys.executable, program,
                                                                " ".join('"%s"' % t for t in tests)))
            lines.append("set_tests_properties([=[%s]=] PROPERTIES ENVIRONMENT \"GTEST_TOTAL_SHARDS=2;"
                         "GTEST_SHARD_INDEX=%d\" TIMEOUT \"60\" WORKING_DIRECTORY \"%s\")" % (test, shard, folder))
    with open(os.path.join(folder, "CTestTestfile.cmake"), "w") as f:
        f.write("\n".join(lines) + "\n")


def run_script(folder, *options):
    return subprocess.run([sys.executable, SCRIPT, folder, *options], capture_output=True, text=True,
                          timeout=120)


class RunTestsWhole(unittest.TestCase):
    def test_a_test_that_needs_or_is_spoiled_by_another_ones_leftovers_is_named_with_its_order(self):
        programs = {
            "test_leans": ["Leaves.AMark=leave", "Leans.OnTheMark=lean", "Alone.Passes=plain"],
            "test_spoils": ["Leaves.AMark=leave", "Spoiled.ByTheMark=spoiled"],
            "test_alone": ["Alone.Passes=plain", "Alone.PassesToo=plain"],
        }
        with tempfile.TemporaryDirectory() as folder:
            write_build(folder, programs)
            result = run_script(folder, "--seeds", "1,2", "--jobs", "2")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        failed = [(line, lines[at + 1]) for at, line in enumerate(lines) if line.startswith("FAILED ")]
        self.assertEqual(sorted((line.split(":")[0], test) for line, test in failed),
                         [("FAILED test_leans (seed 1)", "    Leans.OnTheMark (0 ms)"),
                          ("FAILED test_spoils (in order)", "    Spoiled.ByTheMark (0 ms)"),
                          ("FAILED test_spoils (seed 2)", "    Spoiled.ByTheMark (0 ms)")])
        self.assertEqual(sorted(line for line in lines if line.startswith("passed ")),
                         ["passed test_alone (%s)" % order for order in ("in order", "seed 1", "seed 2")] +
                         ["passed test_leans (in order)", "passed test_leans (seed 2)",
                          "passed test_spoils (seed 1)"])
        self.assertEqual(lines[-1].split(" (")[0], "6 of 9 runs passed")

    def test_each_result_is_printed_as_its_run_ends(self):
        # The waiting program ends only once the other's result has been read.
        with tempfile.TemporaryDirectory() as folder:
            write_build(folder, {"test_waits": ["Waits.ForGo=wait"], "test_quick": ["Quick.Passes=plain"]})
            script = subprocess.Popen([sys.executable, SCRIPT, folder, "--seeds", "", "--jobs", "2"],
                                      stdout=subprocess.PIPE, text=True)
            try:
                self.assertEqual(script.stdout.readline(), "passed test_quick (in order)\n")
                open(os.path.join(folder, "go"), "w").close()
                self.assertEqual(script.stdout.readline(), "passed test_waits (in order)\n")
                self.assertIn("2 of 2 runs passed", script.stdout.read())
                self.assertEqual(script.wait(), 0)
            finally:
                script.kill()
                script.wait()
                script.stdout.close()


if __name__ == "__main__":
    unittest.main()
