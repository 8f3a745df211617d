#!/usr/bin/env python3
"""What the list of failures shows of a failed run's log (scripts/log-report.sh). Of a fuzz target's: the
report from its first line, whichever report the log holds, with the first frames of its stack and capped.
Of a build's: the failed step's line and its first error on, capped. The end of a log that holds neither."""

import os
import subprocess
import tempfile
import unittest

REPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "log-report.sh")
REPORT_LINES = 50

# What libFuzzer prints before the first input runs, and a line of the engine's own that names an error
# without being a report.
START = [
    "INFO: Running with entropic power schedule (0xFF, 100).",
    "INFO: Seed: 3008654282",
    "INFO:        4 files found in tests/data/fuzz/image_readers/",
    "INFO: seed corpus: files: 4 min: 44b max: 93b total: 271b rss: 94Mb",
    "ERROR: the picture's header names no size",
    "#2\tINITED cov: 5410 ft: 6203 corp: 4/271b exec/s: 0 rss: 96Mb",
]
INPUT = [
    "MS: 2 ChangeBit-InsertByte-; base unit: 0000000000000000000000000000000000000000",
    "artifact_prefix='build/fuzz/fuzz_findings/x-'; Test unit written to build/fuzz/fuzz_findings/x-crash-39",
    "Base64: MTAwCjMKMCA0CjIgMSAyIDMKMQo=",
]


def stack(first_function, depth=10):
    """A stack as the sanitizers print it: the faulting function, then the target and libFuzzer below."""
    below = ["LLVMFuzzerTestOneInput tools/packer/fuzz/ImageReadersFuzz.cpp:31:9",
             "fuzzer::Fuzzer::ExecuteCallback(unsigned char const*, unsigned long) crtstuff.c",
             "fuzzer::Fuzzer::RunOne(unsigned char const*, unsigned long) crtstuff.c",
             "fuzzer::Fuzzer::Loop(std::vector<fuzzer::SizedFile>&) crtstuff.c",
             "fuzzer::FuzzerDriver(int*, char***, int (*)(unsigned char const*, unsigned long)) crtstuff.c",
             "main (build/fuzz/tools/packer/fuzz_image_readers+0x2252472)",
             "__libc_start_main csu/../csu/libc-start.c:360:3",
             "_start (build/fuzz/tools/packer/fuzz_image_readers+0x221cf30)"]
    functions = ([first_function] + below)[:depth]
    return ["    #%d 0x56547892502f in %s" % (n, f) for n, f in enumerate(functions)]


SHADOW = ["  0x0c087fff%04x: fa fa 00 00 00 00 00 04 fa fa fa fa fa fa fa fa" % (n * 16) for n in range(40)]
ASAN = (["=================================================================",
         "==14852==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x604000000a3c at pc 0x56547892",
         "READ of size 1 at 0x604000000a3c thread T0"]
        + stack("GIF_ReadRow(unsigned char const*, int) engine/Graphics/Graphics_ImageDecode.cpp:287:17")
        + ["", "0x604000000a3c is located 0 bytes to the right of 44-byte region",
           "allocated by thread T0 here:"]
        + stack("operator new[](unsigned long)")
        + ["", "SUMMARY: AddressSanitizer: heap-buffer-overflow Graphics_ImageDecode.cpp:287 in GIF_ReadRow",
           "Shadow bytes around the buggy address:"] + SHADOW + INPUT)
UBSAN = (["engine/Graphics/Graphics_ImageDecode.cpp:120:23: runtime error: signed integer overflow: "
          "2147483647 + 20 cannot be represented in type 'int'"]
         + stack("GIF_HeaderSize(unsigned char const*) engine/Graphics/Graphics_ImageDecode.cpp:120:23")
         + ["", "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior Graphics_ImageDecode.cpp:120:23 in "]
         + INPUT)
TIMEOUT = (["ALARM: working on the last Unit for 26 seconds", "       and the timeout value is 25"] + INPUT
           + ["==20211== ERROR: libFuzzer: timeout after 26 seconds"]
           + stack("JPEG_DecodeScan(JpegState&) engine/Graphics/Graphics_ImageDecode.cpp:96:5")
           + ["SUMMARY: libFuzzer: timeout"])
OUT_OF_MEMORY = (["==20377== ERROR: libFuzzer: out-of-memory (malloc(4294967296))",
                  "   To change the out-of-memory limit use -rss_limit_mb=<N>", ""]
                 + stack("MemoryManager_Alloc(unsigned long) engine/Platform/MemoryManager.cpp:40:12")
                 + [""] + INPUT + ["SUMMARY: libFuzzer: out-of-memory (malloc(4294967296))"])
DEADLY_SIGNAL = (["==20400== ERROR: libFuzzer: deadly signal"]
                 + stack("CSprite::LoadFromImageData(unsigned char const*, unsigned) Sprite_Class.cpp:210")
                 + ["NOTE: libFuzzer has rudimentary signal handlers.", "SUMMARY: libFuzzer: deadly signal"]
                 + INPUT)
# A target that could not start: its loader's complaint after lines of its own, but no report.
NOT_STARTED = ["line %d of the run" % n for n in range(60)] + [
    "build/fuzz/tools/packer/fuzz_image_readers: error while loading shared libraries: libSDL2-2.0.so.0"]

# A build's log as ninja writes it: steps that passed, the failed step's line, its command, the compiler's
# lines (an error then its candidate notes, far more than a list can hold), and ninja's last word.
BUILD_START = ["-- Configuring done (2.1s)", "-- Generating done (0.3s)",
               "[1/153] Building CXX object CMakeFiles/engine_Base.dir/Unity/unity_0_cxx.cxx.o",
               "[2/153] Building CXX object CMakeFiles/engine_Code.dir/Unity/unity_1_cxx.cxx.o"]
FAILED_STEP = "FAILED: CMakeFiles/engine_Path.dir/Unity/unity_0_cxx.cxx.o"
COMMAND = "/usr/bin/c++ -DVEL_TEST -I/work/engine -O2 -g1 -Werror -std=gnu++20 -c Unity/unity_0_cxx.cxx"
COMPILER_ERROR = ("engine/Path/Path_Main.cpp:12:22: error: no match for 'operator<<' (operand types are "
                  "'std::ostream' and 'std::vector<int>')")
NOTES = ["In file included from /usr/include/c++/12/iostream:39,", "                 from engine/Path/Path_Main.cpp:3:"]
NOTES += ["/usr/include/c++/12/ostream:%d:7: note: candidate: 'operator<<(%d)'" % (100 + n, n) for n in range(100)]
NOTES += ["/usr/include/c++/12/ostream:754:5: error: no type named 'type' in 'struct std::enable_if<false>'"]
BUILD_END = ["ninja: build stopped: subcommand failed."]
COMPILE_FAILED = (BUILD_START + [FAILED_STEP, COMMAND, "engine/Path/Path_Main.cpp: In function 'void f()':",
                                 COMPILER_ERROR] + NOTES + BUILD_END)
LINK_FAILED = BUILD_START + [
    "FAILED: brisella", COMMAND.replace("-c Unity/unity_0_cxx.cxx", "-o brisella"),
    "/usr/bin/ld: CMakeFiles/brisella.dir/main.cpp.o: in function `main':",
    "main.cpp:(.text+0x1c): undefined reference to `Runner_Start()'",
    "collect2: error: ld returned 1 exit status"] + BUILD_END
# A step that fails without a compiler (a source writer), while a compile beside it fails after it.
TWO_FAILED = BUILD_START + ["FAILED: generated/Samples.cpp", "tools/packer/pack: cannot open tests/data/x.png",
                            FAILED_STEP, COMMAND, COMPILER_ERROR] + BUILD_END
CONFIGURE_FAILED = ["-- The CXX compiler identification is GNU 12.2.0"] + [
    "-- Looking for thing %d" % n for n in range(50)] + [
    "CMake Error at CMakeLists.txt:40 (find_package):", "  Could not find a package configuration file",
    "-- Configuring incomplete, errors occurred!"]


def report(lines, kind="fuzz"):
    with tempfile.NamedTemporaryFile("w", suffix=".log") as log:
        log.write("".join(line + "\n" for line in lines))
        log.flush()
        result = subprocess.run(["bash", REPORT, kind, log.name], capture_output=True, text=True, check=True)
    return result.stdout.splitlines()


class FuzzReport(unittest.TestCase):
    def test_the_block_starts_at_the_report_and_holds_the_first_frames_of_its_stack(self):
        # (name, log after libFuzzer's start, the report's first line, the frame #0 it shows)
        cases = [
            ("AddressSanitizer", ASAN, ASAN[1], "GIF_ReadRow"),
            ("UBSan", UBSAN, UBSAN[0], "GIF_HeaderSize"),
            ("timeout", TIMEOUT, "==20211== ERROR: libFuzzer: timeout after 26 seconds", "JPEG_DecodeScan"),
            ("out of memory", OUT_OF_MEMORY, OUT_OF_MEMORY[0], "MemoryManager_Alloc"),
            ("deadly signal", DEADLY_SIGNAL, DEADLY_SIGNAL[0], "CSprite::LoadFromImageData"),
        ]
        for name, lines, first, frame in cases:
            with self.subTest(name):
                block = report(START + lines)
                self.assertEqual(block[0], first)
                frames = [line for line in block if line.lstrip().startswith("#")]
                self.assertIn(frame, frames[0])
                self.assertIn("LLVMFuzzerTestOneInput", frames[1])
                for line in START:
                    self.assertNotIn(line, block)

    def test_a_long_report_is_cut_after_its_first_lines_and_a_short_one_shown_to_the_end(self):
        asan = report(START + ASAN)
        self.assertEqual(asan, ASAN[1:1 + REPORT_LINES])
        self.assertIn("SUMMARY: AddressSanitizer", "\n".join(asan))
        self.assertEqual(report(START + UBSAN), UBSAN)

    def test_a_log_without_a_report_shows_its_last_lines(self):
        self.assertEqual(report(START + NOT_STARTED), NOT_STARTED[-40:])


class BuildReport(unittest.TestCase):
    def test_the_block_names_the_failed_step_and_starts_its_lines_at_the_first_error(self):
        # (case, log, the block's first lines)
        cases = [
            ("a long compiler error", COMPILE_FAILED, [FAILED_STEP, COMPILER_ERROR, NOTES[0]]),
            ("a link", LINK_FAILED, ["FAILED: brisella", "main.cpp:(.text+0x1c): undefined reference to "
                                     "`Runner_Start()'", "collect2: error: ld returned 1 exit status"]),
            ("a step with no error line before another step's error",
             TWO_FAILED, ["FAILED: generated/Samples.cpp", "tools/packer/pack: cannot open tests/data/x.png",
                          FAILED_STEP]),
        ]
        for name, lines, first in cases:
            with self.subTest(name):
                block = report(lines, "build")
                self.assertEqual(block[:len(first)], first)
                for line in BUILD_START:
                    self.assertNotIn(line, block)

    def test_a_long_error_is_cut_after_its_first_lines(self):
        block = report(COMPILE_FAILED, "build")
        self.assertEqual(block, [FAILED_STEP] + ([COMPILER_ERROR] + NOTES)[:REPORT_LINES])
        self.assertNotIn(NOTES[-1], block)

    def test_a_build_that_did_not_configure_shows_its_last_lines(self):
        self.assertEqual(report(CONFIGURE_FAILED, "build"), CONFIGURE_FAILED[-40:])


if __name__ == "__main__":
    unittest.main()
