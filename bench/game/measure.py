#!/usr/bin/env python3
# Times the recorded plays bench_game_plays wrote, headless on the virtual clock, for one build or two
# side by side, and prints the tables of bench/game.sh.
#
#     measure.py PLAYS_FOLDER ROUNDS BUILD [BASELINE_BUILD]
#
# Each play runs every frame drawn and then with only its first frame drawn (VEL_TEST_DRAW=captured: the
# engine and the game do all their work and every call reaches the driver, but no pixel is coloured),
# the builds alternating which goes first from round to round. The persistent controller is traced
# (VEL_TEST_TRACE), so each frame's number and room arrive on standard error as the frame ends: the wall
# time of each span of frames is read from them as they arrive, and with them from /proc the processor
# time of all the program's threads (the software driver draws on several) and the resident size.
import os
import selectors
import shutil
import subprocess
import sys
import tempfile
import time

# A play that sends no frame for this long is taken for a hang.
STALL_SECONDS = 300
# A frame of a 60 Hz display.
FRAME_MS = 16.7


class Play:
    def __init__(self, name, last, reseed):
        self.name, self.last, self.reseed = name, int(last), reseed
        self.spans = []


class Span:
    def __init__(self, play, first, last, room, name):
        self.play, self.first, self.last, self.room, self.name = play, int(first), int(last), room, name

    def start(self):
        # Frame 1's own time is the start-up's: a span from the start counts from its end.
        return max(self.first - 1, 1)

    def frames(self):
        return self.last - self.start()


def fail(message):
    sys.exit("game.sh: " + message)


def read_plan(folder):
    plays = {}
    with open(os.path.join(folder, "plan.txt")) as plan:
        for line in plan:
            words = line.split()
            if words[0] == "play":
                plays[words[1]] = Play(*words[1:4])
            elif words[0] == "span":
                plays[words[1]].spans.append(Span(words[1], words[2], words[3], words[4], " ".join(words[5:])))
    return list(plays.values())


def processor_seconds(pid):
    """User and system time of all the process's threads so far, or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


def resident_kb(pid):
    """VmRSS and VmHWM of the process, or None once it is gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            fields = dict(line.split(":", 1) for line in status if line.startswith("Vm"))
        return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])
    except (OSError, KeyError, ValueError):
        return None


class Run:
    """One play of one build: the time each frame's trace arrived, its room, and the processor time and
    resident size then."""

    def __init__(self, build, play, plays_folder, work, drawn):
        self.build, self.play, self.drawn = build, play, drawn
        self.times, self.rooms, self.processor, self.resident = {}, {}, {}, {}
        self.peak_kb = 0
        self.messages = []  # what else it wrote on standard error
        self.folder = tempfile.mkdtemp(prefix=play.name + "_", dir=work)
        home = os.path.join(self.folder, "home")
        os.makedirs(os.path.join(home, "Brisella"))
        save = os.path.join(plays_folder, play.name + ".ini")
        if os.path.exists(save):
            shutil.copyfile(save, os.path.join(home, "Brisella", "save_data.ini"))
        self.env = dict(os.environ, VEL_DISPLAY="none", VEL_TEST="1", VEL_TEST_CLOCK="virtual", VEL_TEST_SEED="7",
                        VEL_AUDIO="none", XDG_DATA_HOME=home, VEL_TEST_FRAMES=str(play.last),
                        VEL_TEST_TRACE="obj_controller")
        if play.reseed != "-":
            self.env["VEL_TEST_RESEED_ROOMS"] = play.reseed
        if not drawn:
            self.env["VEL_TEST_DRAW"] = "captured"
        self.playback = os.path.join(work, build.label, play.name + ".play")

    def go(self):
        program = subprocess.Popen([os.path.join(self.build.path, "brisella"), "-headless", "-playback",
                                    self.playback, "-debugoutput", "run.log"], cwd=self.folder, env=self.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.read_traces(program)
        code = program.wait()
        log = os.path.join(self.folder, "run.log")
        what = "%s, %s, %s" % (self.build.label, self.play.name, "drawn" if self.drawn else "undrawn")
        if code != 0:
            fail("%s: the program ended with %d (its folder %s is kept)%s" %
                 (what, code, self.folder, "".join("\n  " + m for m in self.messages[-10:])))
        for span in self.play.spans:
            if not all(span.start() in frames and span.last in frames
                       for frames in (self.times, self.processor, self.resident)):
                fail("%s: frames %d to %d were not all played (its folder %s is kept)" %
                     (what, span.start(), span.last, self.folder))
            if span.room != "-" and self.rooms.get(span.first + 1) != span.room:
                fail("%s: %s was not in %s on frame %d but in %s: the play went another way (its folder %s "
                     "is kept)" % (what, span.name, span.room, span.first + 1, self.rooms.get(span.first + 1),
                                   self.folder))
        with open(log, errors="replace") as text:
            if "ERROR in" in text.read():
                fail("%s: a run-time error, see %s" % (what, log))
        shutil.rmtree(self.folder)

    def read_traces(self, program):
        selector = selectors.DefaultSelector()
        selector.register(program.stderr, selectors.EVENT_READ)
        pending = b""
        last_sizes = None
        while True:
            if not selector.select(STALL_SECONDS):
                program.kill()
                fail("%s: no frame for %d s, taken for a hang" % (self.play.name, STALL_SECONDS))
            chunk = os.read(program.stderr.fileno(), 65536)
            now = time.monotonic()
            if not chunk:
                break
            lines = (pending + chunk).split(b"\n")
            pending = lines.pop()
            # Once the program has ended its last lines may still be unread, and an ended process has no
            # resident size: those frames keep the last size read.
            sizes, processor = resident_kb(program.pid) or last_sizes, processor_seconds(program.pid)
            last_sizes = sizes
            for line in lines:
                words = line.split()
                if len(words) < 3 or words[0] != b"trace":
                    self.messages.append(line.decode(errors="replace"))
                    continue
                frame = int(words[1])
                self.times[frame], self.rooms[frame] = now, words[2].decode()
                if processor is not None:
                    self.processor[frame] = processor
                if sizes:
                    self.resident[frame] = sizes[0]
            if sizes:
                self.peak_kb = max(self.peak_kb, sizes[1])

    def ms_a_frame(self, span, clock):
        return (clock[span.last] - clock[span.start()]) * 1000 / span.frames()

    def share_over(self, span, ms):
        """The share of the span's frames whose wall time was over ms, in per cent."""
        over = sum(1 for f in range(span.start() + 1, span.last + 1)
                   if (self.times[f] - self.times[f - 1]) * 1000 > ms)
        return 100 * over / span.frames()

    def resident_mb(self, span):
        """Resident size at the span's first frame, its most over the span's frames, at its last frame."""
        sizes = [self.resident[f] for f in range(span.first, span.last + 1) if f in self.resident]
        return sizes[0] / 1024, max(sizes) / 1024, sizes[-1] / 1024


class Build:
    def __init__(self, label, path):
        self.label, self.path = label, path
        self.results = {}  # (span name, drawn, "wall" or "processor") -> [ms a frame of each round]
        self.memory = {}  # span name -> [(start, peak, end) of each round]
        self.start_up_mb, self.peak_mb = [], []


def median(values):
    values = sorted(values)
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def write_playbacks(builds, plays, plays_folder, work):
    for build in builds:
        os.makedirs(os.path.join(work, build.label))
        for play in plays:
            subprocess.run([os.path.join(build.path, "tools", "playback", "playback"),
                            os.path.join(plays_folder, play.name + ".txt"),
                            os.path.join(work, build.label, play.name + ".play")], check=True)


def measure(builds, plays, plays_folder, work, rounds):
    for round_index in range(rounds):
        order = builds if round_index % 2 == 0 else builds[::-1]
        for play in plays:
            for drawn in (True, False):
                for build in order:
                    print("round %d of %d: %s, %s, %s" % (round_index + 1, rounds, play.name, build.label,
                                                          "drawn" if drawn else "undrawn"),
                          file=sys.stderr, flush=True)
                    run = Run(build, play, plays_folder, work, drawn)
                    run.go()
                    keep(build, run)


def keep(build, run):
    for span in run.play.spans:
        for clock, times in (("wall", run.times), ("processor", run.processor)):
            build.results.setdefault((span.name, run.drawn, clock), []).append(run.ms_a_frame(span, times))
        build.results.setdefault((span.name, run.drawn, "over"), []).append(run.share_over(span, FRAME_MS))
        if run.drawn:
            build.memory.setdefault(span.name, []).append(run.resident_mb(span))
    if run.drawn:
        build.start_up_mb.append(run.resident.get(1, 0) / 1024)
        build.peak_mb.append(run.peak_kb / 1024)


def labels(builds):
    return [b.label for b in builds] + (["ratio"] if len(builds) == 2 else [])


def with_ratio(values, form):
    cells = [form % v for v in values]
    if len(values) == 2:
        cells.append("%.2fx" % (values[0] / values[1]))
    return cells


def frame_table(builds, spans):
    """Every frame drawn: wall and processor ms a frame, and the share of frames over a 60 Hz frame."""
    groups = [("", ["span", "frames"]), ("wall ms a frame", labels(builds)),
              ("processor ms a frame", labels(builds)), ("frames over %.1f ms" % FRAME_MS,
                                                         [b.label for b in builds])]
    rows = []
    for span in spans:
        wall = [median(b.results[span.name, True, "wall"]) for b in builds]
        processor = [median(b.results[span.name, True, "processor"]) for b in builds]
        over = [median(b.results[span.name, True, "over"]) for b in builds]
        rows.append([span.name, str(span.frames())] + with_ratio(wall, "%.2f") + with_ratio(processor, "%.2f") +
                    ["%.1f %%" % share for share in over])
    return groups, rows


def drawing_table(builds, spans, clock):
    groups = [("", ["span"]), ("ms a frame, undrawn", labels(builds)),
              ("drawing's share", [b.label for b in builds])]
    rows = []
    for span in spans:
        drawn = [median(b.results[span.name, True, clock]) for b in builds]
        undrawn = [median(b.results[span.name, False, clock]) for b in builds]
        rows.append([span.name] + with_ratio(undrawn, "%.2f") +
                    ["%.0f %%" % (100 * (1 - u / d)) for u, d in zip(undrawn, drawn)])
    return groups, rows


def memory_table(builds, spans):
    groups = [("", ["span"])] + [(part, labels(builds)) for part in ("start", "peak", "end")]
    rows = []
    for span in spans:
        row = [span.name]
        for part in range(3):
            row += with_ratio([median([sizes[part] for sizes in b.memory[span.name]]) for b in builds], "%.0f")
        rows.append(row)
    return groups, rows


def print_table(groups, rows):
    """Columns under group titles, each title over its columns; a title over one column is its head."""
    if all(len(names) == 1 for title, names in groups if title):
        groups = [("", [title] if title else names) for title, names in groups]
    heads = [name for _, names in groups for name in names]
    widths = [max(len(r[i]) for r in rows + [heads]) for i in range(len(heads))]
    column = 0
    for title, names in groups:
        # A title wider than its columns widens the last of them.
        lack = len(title) - (sum(widths[column:column + len(names)]) + 2 * (len(names) - 1))
        widths[column + len(names) - 1] += max(lack, 0)
        column += len(names)
    if any(title for title, _ in groups):
        titles, column = "", 0
        for title, names in groups:
            width = sum(widths[column:column + len(names)]) + 2 * len(names)
            titles += "  " + title.center(width - 2)
            column += len(names)
        print(titles.rstrip())
    for r in [heads] + rows:
        print("".join("  " + (c.ljust(w) if i == 0 else c.rjust(w)) for i, (c, w) in enumerate(zip(r, widths))))


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit("usage: measure.py PLAYS_FOLDER ROUNDS BUILD [BASELINE_BUILD]")
    plays_folder, rounds = sys.argv[1], int(sys.argv[2])
    builds = [Build("after" if len(sys.argv) == 5 else "build", sys.argv[3])]
    if len(sys.argv) == 5:
        builds.append(Build("before", sys.argv[4]))
    plays = read_plan(plays_folder)
    spans = [span for play in plays for span in play.spans]
    work = tempfile.mkdtemp(prefix="game_bench_")
    try:
        write_playbacks(builds, plays, plays_folder, work)
        measure(builds, plays, plays_folder, work, rounds)
    finally:
        # A failed run keeps its own folder for a look; the rest goes.
        for build in builds:
            shutil.rmtree(os.path.join(work, build.label), ignore_errors=True)
        if not os.listdir(work):
            os.rmdir(work)

    whole = any(span.name == "whole game" for span in spans)
    print("\n%s, headless on the virtual clock with the software driver, median of %d round%s%s" %
          ("The whole recorded game" if whole else "Each course's first %d frames, played from the title" %
           spans[0].frames(), rounds, "s" if rounds > 1 else "",
           ": " + ", ".join("%s = %s" % (b.label, b.path) for b in builds)))
    print("every frame drawn: wall ms a frame, the processor time of all the program's threads beside it, and "
          "the share of frames that took longer than a 60 Hz frame (wall time):")
    print_table(*frame_table(builds, spans))
    for clock in ("wall", "processor"):
        print("\n%s ms a frame with no frame drawn; drawing's share = 1 - undrawn / drawn:" % clock)
        print_table(*drawing_table(builds, spans, clock))
    print("\nresident size (MB) at each span's first frame, its most over the span, at its last frame:")
    print_table(*memory_table(builds, spans))
    print()
    for build in builds:
        if whole:
            print("%s: resident %.0f MB at the first frame, at most %.0f MB over the whole game, %.0f MB back at "
                  "the title at the end" % (build.label, median(build.start_up_mb), median(build.peak_mb),
                                            median([sizes[2] for sizes in build.memory["title again"]])))
        else:
            print("%s: resident %.0f MB at the first frame" % (build.label, median(build.start_up_mb)))

if __name__ == "__main__":
    main()
