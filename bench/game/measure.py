#!/usr/bin/env python3
# Times the recorded plays bench_game_plays wrote, headless on the virtual clock, for one build or two
# side by side, and prints the tables of bench/game.sh.
#
#     measure.py PLAYS_FOLDER ROUNDS BUILD [BASELINE_BUILD [BASELINE_PLAYS_FOLDER]]
#
# Each play runs every frame drawn and then with only its first frame drawn (VEL_TEST_DRAW=captured: the
# engine and the game do all their work and every call reaches the driver, but no pixel is coloured). The
# two builds take turns at going first, from one play (drawn or undrawn) to the next and from round to
# round. The persistent controller and the heroine are traced (VEL_TEST_TRACE), so each frame's number,
# room and where the heroine stands arrive on standard error as the frame ends: the wall time of each
# span of frames is read from them as they arrive, and with them from /proc the processor time of all the
# program's threads (the software driver draws on several) and the resident size.
#
# Only frames both builds play alike are compared: every run is held against the first build's first run
# frame by frame, room and heroine, and a span is timed only up to the frame where any run parts from it.
# A baseline given its own plays (its tree's own recorded game) plays those instead: each span then starts
# from the span's own first frame in each build's play.
#
# Each build keeps its own Mesa shader cache in the bench's work folder, filled by an uncounted round on the
# bench's own cores before the counted ones: a cache filled on another number of cores is not warm for
# these, and a build that compiles programs in its first round is timed for it. After each run the bench
# says how many entries it wrote to the cache, each a program compiled rather than read back: a warm cache
# takes none.
import math
import os
import selectors
import shutil
import subprocess
import sys
import tempfile
import time
from array import array

# A play that sends no frame for this long is taken for a hang.
STALL_SECONDS = 300
# A frame of a 60 Hz display.
FRAME_MS = 16.7
# The persistent controller traces every frame with its room; the heroine where she is.
HEROINE = "obj_brisella"
TRACED = "obj_controller," + HEROINE


class Play:
    def __init__(self, name, last, reseed):
        self.name, self.last, self.reseed = name, int(last), reseed
        self.spans = []

    def span(self, name):
        return next((span for span in self.spans if span.name == name), None)

    def tiles(self):
        """The spans that hold no other span (card to card); the others are sums of these."""
        return [span for span in self.spans if not any(other is not span and span.holds(other)
                                                        for other in self.spans)]

    def tiles_of(self, span):
        return [tile for tile in self.tiles() if span.holds(tile)]


class Span:
    def __init__(self, play, first, last, room, name):
        self.play, self.first, self.last, self.room, self.name = play, int(first), int(last), room, name

    def start(self):
        # Frame 1's own time is the start-up's: a span from the start counts from its end.
        return max(self.first - 1, 1)

    def frames(self):
        return self.last - self.start()

    def holds(self, other):
        return self.first <= other.first and other.last <= self.last


class Piece:
    """Frames first to end of one build's span, timed from the end of frame start."""

    def __init__(self, first, end):
        self.first, self.start, self.end = first, max(first - 1, 1), end

    def frames(self):
        return self.end - self.start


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


def same_plays(folder, other_folder):
    """Whether two folders of plays hold the same plan, scripts and save files."""
    names = sorted(os.listdir(folder))
    if names != sorted(os.listdir(other_folder)):
        return False
    for name in names:
        with open(os.path.join(folder, name), "rb") as one, open(os.path.join(other_folder, name), "rb") as two:
            if one.read() != two.read():
                return False
    return True


def read_trace_line(line):
    """(frame, room, object, position) of a line "trace <frame> <room> <object> <x> <y>", or None for any
    other line. The room is empty between rooms."""
    words = line.split(" ")
    if len(words) != 6 or words[0] != "trace" or not words[1].isdigit():
        return None
    return int(words[1]), words[2], words[3], words[4] + " " + words[5]


class Trace:
    """Each traced frame's room and the heroine's positions (none while she is not in the room)."""

    def __init__(self):
        self.frames = {}
        self.rooms = {}  # one string for each room name, so a long play holds few

    def add(self, frame, room, what, position):
        room = self.rooms.setdefault(room, room)
        state = self.frames.get(frame)
        heroine = state[1] if state else ()
        if what == HEROINE:
            heroine += (position,)
        self.frames[frame] = (room, heroine)

    def at(self, frame):
        return self.frames.get(frame)


def describe(state):
    if state is None:
        return "no frame traced"
    room, heroine = state
    where = room or "between rooms"
    if not heroine:
        return where + ", no heroine"
    return where + ", the heroine at " + " and ".join("(%s)" % ", ".join(p.split()) for p in heroine)


class Parting:
    """Where a run is first not where the reference run is: the frame in the reference's play, and why."""

    def __init__(self, frame, why):
        self.frame, self.why = frame, why


def parting_in(reference, tile, other, other_tile, ours, theirs):
    """The first frame of the tile where the other trace, from its own tile's first frame on, is not where
    the reference trace is, or None when it is alike to the tile's end. ours and theirs name the runs."""
    if other_tile is None:
        return Parting(tile.first, "%s has no %s" % (theirs, tile.name))
    offset = other_tile.first - tile.first
    for frame in range(tile.first, tile.last + 1):
        if frame + offset > other_tile.last:
            return Parting(frame, "%s's %s ends sooner, on its frame %d" % (theirs, tile.name, other_tile.last))
        here, there = reference.at(frame), other.at(frame + offset)
        if here != there:
            again = ", its frame %d" % (frame + offset) if offset else ""
            return Parting(frame, "%s: %s; %s%s: %s" % (ours, describe(here), theirs, again, describe(there)))
    return None


def alike_ends(play, partings, continuous):
    """The last frame of each tile that every run plays alike (the tile's first - 1 when none), and the
    parting that ends it or None. partings: for each run, {tile name: Parting or None}. In one continuous
    play, once any run has parted nothing after is alike."""
    ends = {}
    parted = False
    for tile in play.tiles():
        found = [run_partings[tile.name] for run_partings in partings if run_partings[tile.name]]
        first = min(found, key=lambda parting: parting.frame) if found else None
        if parted:
            ends[tile.name] = (tile.first - 1, None)
            continue
        ends[tile.name] = (first.frame - 1 if first else tile.last, first)
        parted = continuous and first is not None
    return ends


def pieces(span, reference_play, ends, own_play):
    """The pieces of a build's own play that are timed for a span of the reference's play: of each of the
    span's tiles, the frames every run plays alike, at the tile's own frames in the build's play."""
    result = []
    for tile in reference_play.tiles_of(span):
        own = own_play.span(tile.name)
        end = ends[tile.name][0]
        if own is None or end < tile.first:
            continue
        piece = Piece(own.first, own.first + end - tile.first)
        if piece.frames() > 0:
            result.append(piece)
    return result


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
    """One play of one build: the time each frame's trace arrived, where the play was, and the processor
    time and resident size then (indexed by frame; NaN or 0 where unknown). The warm-up's runs have no round
    index."""

    def __init__(self, build, play, round_index, drawn, work):
        self.build, self.play, self.drawn = build, play, drawn
        which = "warm-up" if round_index is None else "round %d" % (round_index + 1)
        self.what = "%s (%s, %s)" % (build.label, which, "drawn" if drawn else "undrawn")
        self.times = array("d", [math.nan]) * (play.last + 1)
        self.processor = array("d", [math.nan]) * (play.last + 1)
        self.resident = array("l", [0]) * (play.last + 1)
        self.trace = Trace()
        self.peak_kb = 0
        self.messages = []  # what else it wrote on standard error
        self.folder = tempfile.mkdtemp(prefix=play.name + "_", dir=work)
        home = os.path.join(self.folder, "home")
        os.makedirs(os.path.join(home, "Brisella"))
        save = os.path.join(build.plays_folder, play.name + ".ini")
        if os.path.exists(save):
            shutil.copyfile(save, os.path.join(home, "Brisella", "save_data.ini"))
        self.env = dict(os.environ, VEL_DISPLAY="none", VEL_TEST="1", VEL_TEST_CLOCK="virtual", VEL_TEST_SEED="7",
                        VEL_AUDIO="none", XDG_DATA_HOME=home, VEL_TEST_FRAMES=str(play.last),
                        VEL_TEST_TRACE=TRACED, MESA_SHADER_CACHE_DIR=build.shader_cache)
        self.env.pop("MESA_SHADER_CACHE_DISABLE", None)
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
        if code != 0:
            fail("%s, %s: the program ended with %d (its folder %s is kept)%s" %
                 (self.what, self.play.name, code, self.folder, "".join("\n  " + m for m in self.messages[-10:])))
        log = os.path.join(self.folder, "run.log")
        with open(log, errors="replace") as text:
            if "ERROR in" in text.read():
                fail("%s, %s: a run-time error, see %s" % (self.what, self.play.name, log))

    def check_as_reference(self):
        """The reference run plays its own plan: each span's ends traced and measured, each span in its
        room."""
        for span in self.play.spans:
            for frame in (span.start(), span.last):
                if self.trace.at(frame) is None or math.isnan(self.times[frame]) or \
                        math.isnan(self.processor[frame]) or not self.resident[frame]:
                    fail("%s, %s: frame %d was not played and measured (its folder %s is kept)" %
                         (self.what, self.play.name, frame, self.folder))
            state = self.trace.at(span.first + 1)
            if span.room != "-" and (state is None or state[0] != span.room):
                fail("%s, %s: %s was not in %s on frame %d but %s: the play went another way (its folder %s "
                     "is kept)" % (self.what, self.play.name, span.name, span.room, span.first + 1, describe(state),
                                   self.folder))

    def done(self):
        shutil.rmtree(self.folder)

    def read_traces(self, program):
        selector = selectors.DefaultSelector()
        selector.register(program.stderr, selectors.EVENT_READ)
        pending = b""
        last_sizes = None
        while True:
            if not selector.select(STALL_SECONDS):
                program.kill()
                fail("%s, %s: no frame for %d s, taken for a hang" % (self.what, self.play.name, STALL_SECONDS))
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
                text = line.decode(errors="replace")
                traced = read_trace_line(text)
                if traced is None:
                    self.messages.append(text)
                    continue
                frame = traced[0]
                self.trace.add(*traced)
                if frame > self.play.last or not math.isnan(self.times[frame]):
                    continue
                # A frame's lines come one after another: its time is its first line's.
                self.times[frame] = now
                if processor is not None:
                    self.processor[frame] = processor
                if sizes:
                    self.resident[frame] = sizes[0]
            if sizes:
                self.peak_kb = max(self.peak_kb, sizes[1])

    def ms_a_frame(self, parts, clock):
        return sum(clock[p.end] - clock[p.start] for p in parts) * 1000 / sum(p.frames() for p in parts)

    def share_over(self, parts, ms):
        """The share of the frames whose wall time was over ms, in per cent."""
        over = sum(1 for p in parts for f in range(p.start + 1, p.end + 1)
                   if (self.times[f] - self.times[f - 1]) * 1000 > ms)
        return 100 * over / sum(p.frames() for p in parts)

    def resident_mb(self, parts):
        """Resident size at the first frame, its most over the frames, at the last frame."""
        sizes = [self.resident[f] for p in parts for f in range(p.first, p.end + 1) if self.resident[f]]
        return sizes[0] / 1024, max(sizes) / 1024, sizes[-1] / 1024


class Build:
    def __init__(self, label, path, plays_folder):
        self.label, self.path, self.plays_folder = label, path, plays_folder
        self.plays = {play.name: play for play in read_plan(plays_folder)}
        self.runs = []
        self.start_up_mb, self.peak_mb = [], []
        self.shader_cache = None  # a folder of the bench's own, set once it has one


def cache_entries(folder):
    """How many compiled programs Mesa's shader cache in folder holds (its files but the index)."""
    return sum(len([name for name in names if name != "index"]) for _, _, names in os.walk(folder))


def median(values):
    values = sorted(values)
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def write_playbacks(builds, work):
    for build in builds:
        os.makedirs(os.path.join(work, build.label))
        for play in build.plays.values():
            subprocess.run([os.path.join(build.path, "tools", "playback", "playback"),
                            os.path.join(build.plays_folder, play.name + ".txt"),
                            os.path.join(work, build.label, play.name + ".play")], check=True)


def run_order(builds, play_names, rounds):
    """(round, play, drawn, build) in the order they run. Builds take turns at going first from one play,
    drawn or undrawn, to the next, and each round starts with the other build than the round before; the
    first build goes first in each play's first drawn run."""
    order = []
    for round_index in range(rounds):
        for unit, (name, drawn) in enumerate((name, drawn) for name in play_names for drawn in (True, False)):
            first = (round_index + unit) % len(builds)
            order += [(round_index, name, drawn, build) for build in builds[first:] + builds[:first]]
    return order


def play_once(build, name, round_index, drawn, work, heading):
    """Plays a run, its heading before it and after it how many programs it compiled."""
    print("%s: %s, %s, %s" % (heading, name, build.label, "drawn" if drawn else "undrawn"), file=sys.stderr,
          flush=True)
    cached = cache_entries(build.shader_cache)
    run = Run(build, build.plays[name], round_index, drawn, work)
    run.go()
    compiled = cache_entries(build.shader_cache) - cached
    print("  %d program%s compiled into %s's shader cache" % (compiled, "" if compiled == 1 else "s", build.label),
          file=sys.stderr, flush=True)
    return run


def measure(builds, rounds, work):
    """Plays every run, after an uncounted round that fills each build's shader cache. Returns each play's
    reference run (the first build's first) and, for each play, every other run's partings from it."""
    for build in builds:
        build.shader_cache = os.path.join(work, build.label, "shader_cache")
    for _, name, drawn, build in run_order(builds, list(builds[0].plays), 1):
        play_once(build, name, None, drawn, work, "warm-up").done()
    reference, partings = {}, {}
    for round_index, name, drawn, build in run_order(builds, list(builds[0].plays), rounds):
        run = play_once(build, name, round_index, drawn, work, "round %d of %d" % (round_index + 1, rounds))
        if name not in reference:
            run.check_as_reference()
            reference[name] = run
        else:
            ours = reference[name]
            partings.setdefault(name, []).append(
                {tile.name: parting_in(ours.trace, tile, run.trace, run.play.span(tile.name), ours.what, run.what)
                 for tile in ours.play.tiles()})
            run.trace = None  # a whole game's trace is large; the reference's is all that is kept
        run.done()
        build.runs.append(run)
        if drawn:
            build.start_up_mb.append(run.resident[1] / 1024)
            build.peak_mb.append(run.peak_kb / 1024)
    return reference, partings


class Compared:
    """A span of the reference's play and, for each build, the pieces of its own play timed for it."""

    def __init__(self, span, builds, ends):
        self.span = span
        reference_play = builds[0].plays[span.play]
        self.pieces = {b.label: pieces(span, reference_play, ends, b.plays[span.play]) for b in builds}
        self.ours = self.pieces[builds[0].label]
        self.frames = sum(p.frames() for p in self.ours)

    def label(self):
        """The span's name, and which of its frames are compared when not all are."""
        if self.frames == self.span.frames():
            return self.span.name
        ours = self.ours
        if ours[0].first == self.span.first and all(a.end == b.start for a, b in zip(ours, ours[1:])):
            return "%s, to %d" % (self.span.name, ours[-1].end)
        return "%s, %d of %d frames" % (self.span.name, self.frames, self.span.frames())

    def rounds(self, build, drawn, measure_run):
        """measure_run(run, pieces) for each of the build's runs of the play, drawn or not, round by round."""
        return [measure_run(run, self.pieces[build.label]) for run in build.runs
                if run.play.name == self.span.play and run.drawn == drawn]

    def value(self, build, drawn, measure_run):
        """The median over the build's rounds."""
        return median(self.rounds(build, drawn, measure_run))


def labels(builds):
    return [b.label for b in builds] + (["ratio"] if len(builds) == 2 else [])


def with_ratio(compared, builds, drawn, measure_run, form):
    """Each build's median over its rounds; beside two builds, the median of the rounds' own ratios after /
    before, each round's ratio after it. A round's ratio is taken within the round, so that what slows one
    round slows both its builds and leaves its ratio: a ratio of medians would divide one round's after by
    another round's before."""
    rounds = [compared.rounds(b, drawn, measure_run) for b in builds]
    cells = [form % median(values) for values in rounds]
    if len(builds) == 2:
        if not all(rounds[1]):
            cells.append("-")
        else:
            ratios = [after / before for after, before in zip(*rounds)]
            each = " (%s)" % " ".join("%.2f" % r for r in ratios) if len(ratios) > 1 else ""
            cells.append("%.2fx%s" % (median(ratios), each))
    return cells


def wall(run, parts):
    return run.ms_a_frame(parts, run.times)


def processor(run, parts):
    return run.ms_a_frame(parts, run.processor)


def over(run, parts):
    return run.share_over(parts, FRAME_MS)


def frame_table(builds, compared):
    """Every frame drawn: wall and processor ms a frame, and the share of frames over a 60 Hz frame."""
    groups = [("", ["span", "frames"]), ("wall ms a frame", labels(builds)),
              ("processor ms a frame", labels(builds)), ("frames over %.1f ms" % FRAME_MS,
                                                         [b.label for b in builds])]
    rows = []
    for c in compared:
        rows.append([c.label(), str(c.frames)] +
                    with_ratio(c, builds, True, wall, "%.2f") + with_ratio(c, builds, True, processor, "%.2f") +
                    ["%.1f %%" % c.value(b, True, over) for b in builds])
    return groups, rows


def drawing_table(builds, compared, clock):
    groups = [("", ["span"]), ("ms a frame, undrawn", labels(builds)),
              ("drawing's share", [b.label for b in builds])]
    rows = []
    for c in compared:
        drawn = [c.value(b, True, clock) for b in builds]
        undrawn = [c.value(b, False, clock) for b in builds]
        rows.append([c.label()] + with_ratio(c, builds, False, clock, "%.2f") +
                    ["%.0f %%" % (100 * (1 - u / d)) if d else "-" for u, d in zip(undrawn, drawn)])
    return groups, rows


def memory_table(builds, compared):
    groups = [("", ["span"])] + [(part, labels(builds)) for part in ("start", "peak", "end")]
    rows = []
    for c in compared:
        row = [c.label()]
        for part in range(3):
            row += with_ratio(c, builds, True, lambda run, parts, part=part: run.resident_mb(parts)[part], "%.0f")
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


def print_partings(builds, play, ends, continuous):
    """Where the runs part from the reference run in the play, and what that leaves out."""
    who = "The builds" if len(builds) == 2 else "The runs"
    name = "" if play.name == "game" else " in %s" % play.name
    for tile in play.tiles():
        parting = ends[tile.name][1]
        if parting:
            print("%s part%s at frame %d, frame %d of %s: %s" %
                  (who, name, parting.frame, parting.frame - tile.first + 1, tile.name, parting.why))
    left = [tile.name for tile in play.tiles() if ends[tile.name][0] < tile.first]
    if left:
        print("  not compared%s: %s" % (" after it" if continuous else "", ", ".join(left)))


def print_alike(builds, plays):
    if plays:
        print("%s play alike%s: the same room and heroine on every traced frame" %
              ("The builds" if len(builds) == 2 else "The runs",
               "" if [play.name for play in plays] == ["game"] else " in " + ", ".join(p.name for p in plays)))


def main():
    if len(sys.argv) not in (4, 5, 6):
        sys.exit("usage: measure.py PLAYS_FOLDER ROUNDS BUILD [BASELINE_BUILD [BASELINE_PLAYS_FOLDER]]")
    plays_folder, rounds = sys.argv[1], int(sys.argv[2])
    builds = [Build("after" if len(sys.argv) > 4 else "build", sys.argv[3], plays_folder)]
    if len(sys.argv) > 4:
        builds.append(Build("before", sys.argv[4], sys.argv[5] if len(sys.argv) > 5 else plays_folder))
    # Two builds playing the same plays are compared frame by frame as one play; a baseline playing its own
    # starts each span afresh from the span's own first frame.
    own_plays = len(builds) == 2 and not same_plays(plays_folder, builds[1].plays_folder)
    work = tempfile.mkdtemp(prefix="game_bench_")
    try:
        write_playbacks(builds, work)
        reference, partings = measure(builds, rounds, work)
    finally:
        # A failed run keeps its own folder for a look; the rest goes.
        for build in builds:
            shutil.rmtree(os.path.join(work, build.label), ignore_errors=True)
        if not os.listdir(work):
            os.rmdir(work)

    plays = [builds[0].plays[name] for name in reference]
    whole = any(span.name == "whole game" for play in plays for span in play.spans)
    print("\n%s, headless on the virtual clock with the software driver, median of %d round%s: %s" %
          ("The whole recorded game" if whole else "Each course's first %d frames, played from the title" %
           plays[0].spans[0].frames(), rounds, "s" if rounds > 1 else "",
           ", ".join("%s = %s" % (b.label, b.path) for b in builds)))
    if len(builds) == 2:
        print("each ratio after / before is the median of the rounds' own%s" %
              (", each round's after it in brackets" if rounds > 1 else ""))
    if len(builds) == 2 and builds[1].plays_folder != plays_folder:
        print("before plays its own tree's recorded %s%s" % (
            "game" if whole else "courses", ": each span is timed from its own first frame in each build's play"
            if own_plays else ", the same as after's"))
    compared, alike = [], []
    for play in plays:
        ends = alike_ends(play, partings.get(play.name, []), not own_plays)
        if any(parting for _, parting in ends.values()):
            print_partings(builds, play, ends, not own_plays)
        else:
            alike.append(play)
        compared += [c for c in (Compared(span, builds, ends) for span in play.spans) if c.frames > 0]
    print_alike(builds, alike)
    if not compared:
        print("no span is played alike: nothing to compare")
        return
    print("every frame drawn: wall ms a frame, the processor time of all the program's threads beside it, and "
          "the share of frames that took longer than a 60 Hz frame (wall time):")
    print_table(*frame_table(builds, compared))
    for name, clock in (("wall", wall), ("processor", processor)):
        print("\n%s ms a frame with no frame drawn; drawing's share = 1 - undrawn / drawn:" % name)
        print_table(*drawing_table(builds, compared, clock))
    print("\nresident size (MB) at each span's first frame, its most over the span, at its last frame:")
    print_table(*memory_table(builds, compared))
    print()
    title_again = next((c for c in compared if c.span.name == "title again"), None)
    whole_alike = any(c.span.name == "whole game" and c.frames == c.span.frames() for c in compared)
    for build in builds:
        line = "%s: resident %.0f MB at the first frame" % (build.label, median(build.start_up_mb))
        if whole:
            line += ", at most %.0f MB over %s" % (median(build.peak_mb), "the whole game" if whole_alike else
                                                   "its whole play, the frames not alike included")
        if title_again and title_again.frames == title_again.span.frames():
            line += ", %.0f MB back at the title at the end" % title_again.value(
                build, True, lambda run, parts: run.resident_mb(parts)[2])
        print(line)


if __name__ == "__main__":
    main()
