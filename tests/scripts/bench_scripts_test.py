#!/usr/bin/env python3
"""The benches' scripts. The game bench compares only frames both builds play alike: its frame-by-frame
comparison of traces on small plays, the order its runs take, and the whole bench on stand-in programs
that print fixed traces. The benches beside a peer find the peers beside the checkout or where a variable
says, and say what is missing."""

import importlib.util
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench")
spec = importlib.util.spec_from_file_location("measure", os.path.join(BENCH, "game", "measure.py"))
measure = importlib.util.module_from_spec(spec)
spec.loader.exec_module(measure)

# A game of 20 frames: the title to frame 5, the first course from 6, the second from 13.
PLAN = """\
play game 20 -
span game 1 5 - title and first card
span game 6 12 rm_course1 course 1
span game 13 20 rm_course2 course 2
span game 1 20 - whole game
"""
# The same game in a baseline's own plays, whose first course takes three frames more.
PLAN_LONGER_COURSE_1 = """\
play game 23 -
span game 1 5 - title and first card
span game 6 15 rm_course1 course 1
span game 16 23 rm_course2 course 2
span game 1 23 - whole game
"""


def trace_text(stretches):
    """Trace lines as the program prints them, from (first, last, room, her x on the first frame or None):
    the controller every frame, the heroine walking a pixel a frame while she is in the room."""
    lines = []
    for first, last, room, x in stretches:
        for frame in range(first, last + 1):
            lines.append("trace %d %s obj_controller 0 0" % (frame, room))
            if x is not None:
                lines.append("trace %d %s obj_brisella %d 100.5" % (frame, room, x + frame - first))
    return "".join(line + "\n" for line in lines)


# The play as planned, and ways another run leaves it.
PLAYED = [(1, 5, "rm_title", None), (6, 12, "rm_course1", 0), (13, 20, "rm_course2", 0)]
STOPS_AT_15 = [(1, 5, "rm_title", None), (6, 12, "rm_course1", 0), (13, 14, "rm_course2", 0),
               (15, 20, "rm_course2", 1)]
# She falls on the first course's frame 4 and the course starts again, from its card, on frame 10.
RESTARTS_COURSE_1 = [(1, 5, "rm_title", None), (6, 8, "rm_course1", 0), (9, 9, "rm_card", None),
                     (10, 16, "rm_course1", 0), (17, 20, "rm_course2", 0)]
ENDS_AT_17 = PLAYED[:2] + [(13, 17, "rm_course2", 0)]
# One extra step in the second course: her x runs one pixel ahead from frame 18.
STEPS_AHEAD_AT_18 = PLAYED[:2] + [(13, 17, "rm_course2", 0), (18, 20, "rm_course2", 6)]


def read_plan(text):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "plan.txt"), "w") as plan:
            plan.write(text)
        return measure.read_plan(folder)[0]


def read_trace(stretches):
    trace = measure.Trace()
    for line in trace_text(stretches).splitlines():
        trace.add(*measure.read_trace_line(line))
    return trace


def compare(reference_play, others, continuous=True):
    """Each span's label and frames compared, and the partings' frames and reasons, for other runs given as
    (their play, their stretches)."""
    reference = read_trace(PLAYED)
    partings = [{tile.name: measure.parting_in(reference, tile, read_trace(stretches), play.span(tile.name),
                                               "after", "before %d" % n)
                 for tile in reference_play.tiles()} for n, (play, stretches) in enumerate(others)]
    ends = measure.alike_ends(reference_play, partings, continuous)
    spans = {}
    for span in reference_play.spans:
        compared = measure.Compared(span, [FakeBuild("after", reference_play)] +
                                    [FakeBuild("before %d" % n, play) for n, (play, _) in enumerate(others)], ends)
        spans[span.name] = (compared.label(), compared.frames) if compared.frames else None
    parted = [(ends[t.name][1].frame, ends[t.name][1].why) for t in reference_play.tiles() if ends[t.name][1]]
    return spans, parted


class FakeBuild:
    def __init__(self, label, play):
        self.label, self.plays = label, {play.name: play}


class TraceLines(unittest.TestCase):
    def test_a_line_gives_frame_room_object_and_place(self):
        cases = [
            ("trace 31107 rm_course6 obj_brisella 10234 567.25", (31107, "rm_course6", "obj_brisella", "10234 567.25")),
            ("trace 2  obj_controller 0 0", (2, "", "obj_controller", "0 0")),
            ("Song name: Culvert", None),
            ("trace x rm_title obj_controller 0 0", None),
            ("trace 3 rm_title obj_controller 0", None),
        ]
        for line, expected in cases:
            with self.subTest(line):
                self.assertEqual(measure.read_trace_line(line), expected)

    def test_a_frame_holds_its_room_and_every_heroine(self):
        trace = measure.Trace()
        for line in ["trace 7 rm_course1 obj_controller 0 0", "trace 7 rm_course1 obj_brisella 3 4",
                     "trace 7 rm_course1 obj_brisella 5 6", "trace 8 rm_course1 obj_controller 0 0"]:
            trace.add(*measure.read_trace_line(line))
        self.assertEqual(trace.at(7), ("rm_course1", ("3 4", "5 6")))
        self.assertEqual(trace.at(8), ("rm_course1", ()))
        self.assertIsNone(trace.at(9))
        self.assertEqual(measure.describe(trace.at(7)), "rm_course1, the heroine at (3, 4) and (5, 6)")
        self.assertEqual(measure.describe(trace.at(8)), "rm_course1, no heroine")


class FrameComparison(unittest.TestCase):
    def test_one_play_is_compared_up_to_the_first_frame_any_run_parts_at(self):
        play = read_plan(PLAN)
        at_15 = "after: rm_course2, the heroine at (2, 100.5); before 0: rm_course2, the heroine at (1, 100.5)"
        cases = [
            # (what, the other runs' stretches, spans compared, partings)
            ("alike to the end", [PLAYED],
             {"title and first card": ("title and first card", 4), "course 1": ("course 1", 7),
              "course 2": ("course 2", 8), "whole game": ("whole game", 19)}, []),
            ("she stops where the other walks on", [STOPS_AT_15],
             {"title and first card": ("title and first card", 4), "course 1": ("course 1", 7),
              "course 2": ("course 2, to 14", 2), "whole game": ("whole game, to 14", 13)}, [(15, at_15)]),
            ("a course that starts again is left at the fall, and nothing after it is compared",
             [RESTARTS_COURSE_1],
             {"title and first card": ("title and first card", 4), "course 1": ("course 1, to 8", 3),
              "course 2": None, "whole game": ("whole game, to 8", 7)},
             [(9, "after: rm_course1, the heroine at (3, 100.5); before 0: rm_card, no heroine")]),
            ("a play that ends sooner is compared to its end", [ENDS_AT_17],
             {"course 2": ("course 2, to 17", 5), "whole game": ("whole game, to 17", 16)},
             [(18, "after: rm_course2, the heroine at (5, 100.5); before 0: no frame traced")]),
            ("of several runs the first to part ends the comparison", [PLAYED, STEPS_AHEAD_AT_18, STOPS_AT_15],
             {"course 2": ("course 2, to 14", 2), "whole game": ("whole game, to 14", 13)},
             [(15, at_15.replace("before 0", "before 2"))]),
            ("the first frame can part", [[(1, 20, "rm_menu", None)]],
             {"title and first card": None, "course 1": None, "course 2": None, "whole game": None},
             [(1, "after: rm_title, no heroine; before 0: rm_menu, no heroine")]),
        ]
        for what, others, spans, partings in cases:
            with self.subTest(what):
                compared, parted = compare(play, [(play, stretches) for stretches in others])
                self.assertEqual({name: compared[name] for name in spans}, spans)
                self.assertEqual(parted, partings)

    def test_a_baseline_playing_its_own_plays_starts_each_span_afresh(self):
        ours = read_plan(PLAN)
        # She falls on its first course's frame 5 and starts again from where the course starts.
        theirs = read_plan(PLAN_LONGER_COURSE_1)
        stretches = [(1, 5, "rm_title", None), (6, 9, "rm_course1", 0), (10, 15, "rm_course1", 0),
                     (16, 23, "rm_course2", 0)]
        compared, parted = compare(ours, [(theirs, stretches)], continuous=False)
        self.assertEqual(compared, {"title and first card": ("title and first card", 4),
                                    "course 1": ("course 1, to 9", 4), "course 2": ("course 2", 8),
                                    "whole game": ("whole game, 16 of 19 frames", 16)})
        self.assertEqual(parted, [(10, "after: rm_course1, the heroine at (4, 100.5); before 0: rm_course1, the "
                                       "heroine at (0, 100.5)")])
        # The second course is timed at its own frames in each play.
        ends = measure.alike_ends(ours, [{t.name: None for t in ours.tiles()}], False)
        pieces = measure.pieces(ours.span("whole game"), ours, ends, theirs)
        self.assertEqual([(p.first, p.start, p.end) for p in pieces], [(1, 1, 5), (6, 5, 12), (16, 15, 23)])

    def test_a_span_the_baseline_lacks_or_plays_shorter_is_named(self):
        ours = read_plan(PLAN)
        theirs = read_plan(PLAN.replace("span game 13 20", "span game 13 16"))
        without = read_plan(PLAN.replace("span game 6 12 rm_course1 course 1\n", ""))
        _, parted = compare(ours, [(theirs, PLAYED)], continuous=False)
        self.assertEqual(parted, [(17, "before 0's course 2 ends sooner, on its frame 16")])
        compared, parted = compare(ours, [(without, PLAYED)], continuous=False)
        self.assertEqual(parted, [(6, "before 0 has no course 1")])
        self.assertEqual(compared["course 2"], ("course 2", 8))


class RunOrder(unittest.TestCase):
    def test_the_builds_take_turns_at_going_first(self):
        builds = ["after", "before"]
        cases = [
            # (plays, rounds, the order: a letter per run, a space between plays drawn and undrawn)
            (["game"], 1, "ab ba"),
            (["game"], 3, "ab ba ba ab ab ba"),
            (["course1", "course2"], 1, "ab ba ab ba"),
            (["course1", "course2"], 2, "ab ba ab ba ba ab ba ab"),
        ]
        for plays, rounds, expected in cases:
            with self.subTest(plays=plays, rounds=rounds):
                order = measure.run_order(builds, plays, rounds)
                units = [order[i:i + 2] for i in range(0, len(order), 2)]
                self.assertEqual(" ".join("".join(b[0] for _, _, _, b in unit) for unit in units), expected)
                self.assertEqual([(r, p, d) for r, p, d, _ in order[::2]],
                                 [(r, p, d) for r in range(rounds) for p in plays for d in (True, False)])
        self.assertEqual([b for _, _, _, b in measure.run_order(["build"], ["game"], 2)], ["build"] * 4)


class RoundRatios(unittest.TestCase):
    def test_a_ratio_is_the_median_of_the_rounds_own_each_printed_after_it(self):
        class Rounds:
            """A span whose measure gives, for each build, its rounds' values in order."""

            def __init__(self, values):
                self.values = values

            def rounds(self, build, drawn, measure_run):
                return self.values[build]

        cases = [
            # (what, each build's rounds, the cells)
            ("the rounds' ratios 0.93, 0.90 and 1.10, where the medians' would be 0.90",
             {"after": [9.3, 9.9, 12.1], "before": [10, 11, 11]}, ["9.90", "11.00", "0.93x (0.93 0.90 1.10)"]),
            ("one round", {"after": [4], "before": [8]}, ["4.00", "8.00", "0.50x"]),
            ("a round of nought before", {"after": [1, 2], "before": [1, 0]}, ["1.50", "0.50", "-"]),
            ("one build", {"build": [1, 3, 2]}, ["2.00"]),
        ]
        for what, values, cells in cases:
            with self.subTest(what):
                self.assertEqual(measure.with_ratio(Rounds(values), list(values), True, None, "%.2f"), cells)


# A stand-in program: it prints the trace lines in trace.txt beside it up to VEL_TEST_FRAMES, one frame at
# a time, each once the reader has taken the last (so every frame is read while it runs). It compiles a
# program into its shader cache for each number of cores and each way of drawing it meets, and fails where
# another build's program used the same cache.
PROGRAM = """\
#!{python}
import fcntl, os, struct, sys, termios, time
here = os.path.dirname(os.path.abspath(__file__))
last = int(os.environ["VEL_TEST_FRAMES"])
cache = os.environ["MESA_SHADER_CACHE_DIR"]
os.makedirs(cache, exist_ok=True)
with open(os.path.join(cache, "users"), "a+") as users:
    users.write(here + "\\n")
    users.seek(0)
    if len(set(users.read().split())) > 1:
        sys.exit("two builds share " + cache)
compiled = os.path.join(cache, "program_%d_%s" % (len(os.sched_getaffinity(0)), os.environ.get("VEL_TEST_DRAW")))
open(compiled, "a").close()
open("run.log", "w").write("log\\n")
frames = {{}}
for line in open(os.path.join(here, "trace.txt")):
    frames.setdefault(int(line.split()[1]), []).append(line)
for frame in sorted(frames):
    if frame > last:
        break
    os.write(2, "".join(frames[frame]).encode())
    while struct.unpack("i", fcntl.ioctl(2, termios.FIONREAD, b"0000"))[0]:
        time.sleep(0.001)
"""
PLAYBACK = "#!/bin/sh\ncp \"$1\" \"$2\"\n"
PLAYS = "#!/bin/sh\necho 'end 20' >\"$1/game.txt\"\ncat \"$(dirname \"$0\")/plan.txt\"\n"


def write_build(root, name, stretches, plays_plan=None):
    """A build folder whose programs are stand-ins; with plays_plan, a bench_game_plays of its own."""
    build = os.path.join(root, name)
    files = {"brisella": PROGRAM.format(python=sys.executable), "trace.txt": trace_text(stretches),
             "tools/playback/playback": PLAYBACK}
    if plays_plan:
        files.update({"bench/bench_game_plays": PLAYS, "bench/plan.txt": plays_plan})
    for path, text in files.items():
        path = os.path.join(build, path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return build


class WholeBench(unittest.TestCase):
    """game.sh on stand-in builds: what it says of the frames it compares."""

    def bench(self, after, before, before_plan=None, options=("--rounds", "1")):
        with tempfile.TemporaryDirectory() as root:
            builds = [write_build(root, "after", after, PLAN), write_build(root, "before", before, before_plan)]
            result = subprocess.run(["bash", os.path.join(BENCH, "game.sh"), "--startup-rounds", "0", *options]
                                    + builds, capture_output=True, text=True, timeout=120)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            return result.stdout, result.stderr

    def test_the_output_names_where_the_builds_part_and_times_the_frames_before(self):
        out, err = self.bench(PLAYED, RESTARTS_COURSE_1)
        self.assertIn("has no bench/bench_game_plays: it plays the same recorded game", out)
        self.assertIn("The builds part at frame 9, frame 4 of course 1: after (round 1, drawn): rm_course1, the "
                      "heroine at (3, 100.5); before (round 1, drawn): rm_card, no heroine", out)
        self.assertIn("not compared after it: course 2", out)
        rows = [line.split()[:4] for line in out.splitlines() if line.startswith("  ")]
        self.assertIn(["course", "1,", "to", "8"], rows)
        self.assertIn(["whole", "game,", "to", "8"], rows)
        self.assertNotIn(["course", "2"], [row[:2] for row in rows])
        # Each build goes first once: drawn after first, undrawn before first.
        self.assertEqual([line for line in err.splitlines() if line.startswith("round")],
                         ["round 1 of 1: game, after, drawn", "round 1 of 1: game, before, drawn",
                          "round 1 of 1: game, before, undrawn", "round 1 of 1: game, after, undrawn"])

    def test_a_baseline_with_plays_of_its_own_plays_them_and_says_so(self):
        # Its second course is compared from its own first frame.
        out, _ = self.bench(PLAYED, [(1, 5, "rm_title", None), (6, 15, "rm_course1", 0), (16, 23, "rm_course2", 0)],
                            PLAN_LONGER_COURSE_1)
        self.assertIn("before plays its own tree's recorded game: each span is timed from its own first frame", out)
        self.assertIn("The builds play alike: the same room and heroine on every traced frame", out)
        rows = [line.split()[:3] for line in out.splitlines() if line.startswith("  ")]
        self.assertIn(["course", "2", "8"], rows)
        self.assertIn(["whole", "game", "19"], rows)

    def test_each_build_fills_a_shader_cache_of_its_own_on_the_benchs_cores_before_the_counted_rounds(self):
        # On one core, where the stand-in's cache filled on every core would be cold.
        core = str(min(os.sched_getaffinity(0)))
        _, err = self.bench(PLAYED, PLAYED, PLAN, ("--rounds", "2", "--cores", core))
        lines = err.splitlines()
        compiled = [(lines[at - 1].split(":")[0], line) for at, line in enumerate(lines)
                    if "compiled into" in line]
        self.assertEqual(len(compiled), 2 * 2 + 2 * 2 * 2)
        # The first run of each build compiles its drawing and the list of its users, its undrawn run the other.
        self.assertEqual(compiled[:4], [("warm-up", "  2 programs compiled into after's shader cache"),
                                        ("warm-up", "  2 programs compiled into before's shader cache"),
                                        ("warm-up", "  1 program compiled into before's shader cache"),
                                        ("warm-up", "  1 program compiled into after's shader cache")])
        for heading, line in compiled[4:]:
            self.assertEqual((heading[:5], line[:12]), ("round", "  0 programs"))

    def test_alike_builds_are_compared_whole(self):
        out, _ = self.bench(PLAYED, PLAYED, PLAN)
        self.assertIn("before plays its own tree's recorded game, the same as after's", out)
        self.assertIn("The builds play alike: the same room and heroine on every traced frame", out)
        rows = [line.split()[:3] for line in out.splitlines() if line.startswith("  ")]
        self.assertIn(["whole", "game", "19"], rows)


class PeerFolders(unittest.TestCase):
    def test_the_peers_are_found_beside_the_checkout_or_where_the_variable_says(self):
        cases = [
            # (what, peer folders made under the root, VEL_PEERS_DIR under the root or None, found or message)
            ("beside the checkout, as CI lays them", ["work/wt/shared/peers/love-bunnymark"], None,
             "work/wt/shared/peers/love-bunnymark"),
            ("in a folder above the one that holds the checkout",
             ["shared/peers/love-bunnymark", "work/wt/shared/peers/other"], None, "shared/peers/love-bunnymark"),
            ("the nearest first", ["shared/peers/love-bunnymark", "work/wt/shared/peers/love-bunnymark"], None,
             "work/wt/shared/peers/love-bunnymark"),
            ("where the variable says, before the checkout's",
             ["shared/peers/love-bunnymark", "mine/love-bunnymark"], "mine", "mine/love-bunnymark"),
            ("the variable names a folder without it", ["shared/peers/love-bunnymark"], "mine",
             "the peer love-bunnymark is not in VEL_PEERS_DIR"),
            ("nowhere", ["work/shared/peers/other"], None,
             "the peer love-bunnymark is not in shared/peers beside the checkout or above it; set VEL_PEERS_DIR"),
        ]
        for what, folders, variable, expected in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                checkout = os.path.join(root, "work", "wt", "checkout")
                os.makedirs(os.path.join(checkout, "bench"))
                shutil.copy(os.path.join(BENCH, "peers.sh"), os.path.join(checkout, "bench"))
                for folder in folders:
                    os.makedirs(os.path.join(root, folder))
                env = {k: v for k, v in os.environ.items() if k != "VEL_PEERS_DIR"}
                if variable:
                    env["VEL_PEERS_DIR"] = os.path.join(root, variable)
                result = subprocess.run(["bash", "-c", 'source "$1" && find_peer love-bunnymark', "bench.sh",
                                         os.path.join(checkout, "bench", "peers.sh")],
                                        capture_output=True, text=True, env=env)
                if expected.endswith("love-bunnymark"):
                    self.assertEqual((result.returncode, result.stdout), (0, os.path.join(root, expected) + "\n"),
                                     result.stderr)
                else:
                    self.assertNotEqual(result.returncode, 0)
                    self.assertEqual(result.stdout, "")
                    self.assertIn("bench.sh: " + expected, result.stderr)


if __name__ == "__main__":
    unittest.main()
