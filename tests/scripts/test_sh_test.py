#!/usr/bin/env python3
"""test.sh's course on stand-in builds, tests and fuzz runs: a part that fails, the optimised tree's build
among them, does not stop the others; the list of failures names each; and the command then fails. Where
the optimised tree did not build, its tests are not run and the other two build their own source
writers."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# Each stand-in writes a line of what it was asked to the calls file, and fails where a variable says.
STAND_INS = {
    "scripts/install-deps.sh": "#!/bin/sh\n",
    "scripts/configure.sh": """#!/bin/sh
generators=none
for arg in "$@"; do
  case "$arg" in -DVEL_GENERATORS_FROM=*) generators="${arg#-DVEL_GENERATORS_FROM=}";; esac
done
echo "configure $(basename "$1") generators=$generators" >> "$CALLS"
""",
    "scripts/fuzz.sh": """#!/bin/sh
echo "fuzz generators=$VEL_GENERATORS_FROM" >> "$CALLS"
if [ -n "$FUZZ_FAILS" ]; then
  echo "fuzz_image_readers found a fault; its report (the whole log: $1/fuzz_image_readers.log):"
  echo "  ==31824==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x60400000083c"
  echo "      #0 0x55d32128802f in GIF_ReadRow engine/Graphics/Graphics_ImageDecode.cpp:287:17"
  echo "fuzz_model_text: Done 500 runs"
  exit 1
fi
echo "fuzz_image_readers: Done 500 runs"
""",
    "bin/cmake": """#!/bin/sh
tree="$(basename "$2")"
echo "build $tree" >> "$CALLS"
case " $FAILED_BUILDS " in *" $tree "*)
  echo "[1/73] Building CXX object CMakeFiles/engine_Path.dir/Unity/unity_0_cxx.cxx.o"
  echo "FAILED: CMakeFiles/engine_Path.dir/Unity/unity_0_cxx.cxx.o"
  echo "/usr/bin/c++ -O2 -c Unity/unity_0_cxx.cxx"
  echo "engine/Path/Path_Main.cpp:123:44: error: 'planted' was not declared in this scope"
  echo "ninja: build stopped: subcommand failed."
  exit 1;;
esac
""",
    "bin/ctest": """#!/bin/sh
tree="$(basename "$2")"
echo "test $tree" >> "$CALLS"
case " $FAILED_TESTS " in *" $tree "*)
  echo "[  FAILED  ] Mixer.ThrowsTheBlocksAway (12 ms)"
  echo "The following tests FAILED:"
  echo "	 90 - test_engine_Sound.shard0 (Failed)"
  exit 8;;
esac
echo "100% tests passed, 0 tests failed out of 171"
""",
}


def run_test_sh(failed_builds="", failed_tests="", fuzz_fails=False):
    """Runs a copy of test.sh beside the stand-ins; gives its exit code, its lines and the calls made."""
    with tempfile.TemporaryDirectory() as top:
        shutil.copy(os.path.join(TOP, "test.sh"), top)
        os.makedirs(os.path.join(top, "scripts"))
        shutil.copy(os.path.join(TOP, "scripts", "log-report.sh"), os.path.join(top, "scripts"))
        for path, text in STAND_INS.items():
            os.makedirs(os.path.dirname(os.path.join(top, path)), exist_ok=True)
            with open(os.path.join(top, path), "w") as f:
                f.write(text)
            os.chmod(os.path.join(top, path), stat.S_IRWXU)
        calls = os.path.join(top, "calls")
        env = dict(os.environ, CALLS=calls, FAILED_BUILDS=failed_builds, FAILED_TESTS=failed_tests,
                   FUZZ_FAILS="1" if fuzz_fails else "",
                   PATH=os.path.join(top, "bin") + os.pathsep + os.environ["PATH"])
        result = subprocess.run(["bash", os.path.join(top, "test.sh")], env=env, capture_output=True,
                                text=True, timeout=60)
        with open(calls) as f:
            made = {line.strip().replace(top + "/", "") for line in f}
        return result.returncode, result.stdout, made


class TestSh(unittest.TestCase):
    def test_every_part_runs_and_each_failure_is_listed(self):
        optimised_build_failed = "== The optimised tree did not build"
        sanitized_build_failed = "== The sanitizer tree did not build"
        # (case, stand-ins' failures, what the list shows, what it must not, the calls made, and not)
        cases = [
            ("all pass", {}, ["Every test passed.", "fuzz_image_readers: Done 500 runs"], ["Failures:"],
             {"test test", "test asan", "configure asan generators=build/test", "fuzz generators=build/test"},
             set()),
            ("the optimised tree does not build", {"failed_builds": "test"},
             [optimised_build_failed, "FAILED: CMakeFiles/engine_Path.dir/Unity/unity_0_cxx.cxx.o\n"
              "engine/Path/Path_Main.cpp:123:44: error: 'planted'", "ninja: build stopped"],
             ["Every test passed.", "== The optimised tests"],
             {"build asan", "test asan", "configure asan generators=", "fuzz generators="}, {"test test"}),
            ("the sanitizer tree does not build", {"failed_builds": "asan"},
             [sanitized_build_failed, "Path_Main.cpp:123:44"], [optimised_build_failed],
             {"test test", "fuzz generators=build/test"}, {"test asan"}),
            ("neither tree builds", {"failed_builds": "test asan", "fuzz_fails": True},
             [optimised_build_failed, sanitized_build_failed, "fuzz_image_readers found a fault"], [],
             {"configure asan generators=", "build asan", "fuzz generators="}, {"test test", "test asan"}),
            ("tests and a fuzz target fail", {"failed_tests": "test asan", "fuzz_fails": True},
             ["== The optimised tests", "== The sanitizer tests", "90 - test_engine_Sound.shard0",
              "[  FAILED  ] Mixer.ThrowsTheBlocksAway", "fuzz_image_readers found a fault",
              "  ==31824==ERROR: AddressSanitizer: heap-buffer-overflow",
              "      #0 0x55d32128802f in GIF_ReadRow"],
             ["fuzz_model_text: Done", optimised_build_failed], {"test test", "test asan"}, set()),
        ]
        for name, failures, shown, not_shown, made, not_made in cases:
            with self.subTest(name):
                code, output, calls = run_test_sh(**failures)
                self.assertEqual(code, 0 if name == "all pass" else 1, output)
                listed = output[output.find("Failures:"):] if failures else output
                for text in shown:
                    self.assertIn(text, listed)
                for text in not_shown:
                    self.assertNotIn(text, listed)
                self.assertLessEqual(made, calls)
                self.assertFalse(not_made & calls, calls)
                self.assertIn("build test", calls)


if __name__ == "__main__":
    unittest.main()
