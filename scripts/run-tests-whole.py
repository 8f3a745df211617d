#!/usr/bin/env python3
"""run-tests-whole.py <build folder> [--seeds 1,2,3] [--jobs N]: every test program of a built tree, run
whole in one process (ctest runs each in shards), once in its own order and once shuffled with each seed.

A test that leans on what an earlier one in its program left behind, or that leaves something behind for
a later one, passes in ctest's shards by luck of where the shards fall; here it fails. Each program runs
as ctest runs its shards (the same command, environment and working folder, read from ctest itself),
only without the shard split (tests that ctest keeps out of the shards to run alone, such as the whole
game's play, stay out here too). Programs run side by side, at most --jobs at once; runs of programs that
share something (ctest's resource locks) never overlap. Each run's result is printed as the run ends, a
failure with the tests that failed and the log that holds its output (under <build folder>/tests-whole/),
so that a run cut short can be read; the failed runs are listed again at the end, and the exit status is
non-zero if any run failed.

It is not part of test.sh: a program run whole cannot be spread over cores as its shards are, and the
program tests alone run for minutes in one process, so every tree takes far longer than a minute on
eight cores. Run it after a change to what tests share (fixtures, the support folder, engine globals).
"""

import argparse
import json
import os
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor, as_completed
from pathlib import Path

SHARD_VARIABLES = ("GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX")


def ctest_tests(build):
    listing = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"], check=True,
                             capture_output=True, text=True).stdout
    return json.loads(listing)["tests"]


def modified_environment(base, modifications):
    env = dict(base)
    for entry in modifications:
        name, rest = entry.split("=", 1)
        operation, value = rest.split(":", 1)
        if operation == "set":
            env[name] = value
        elif operation == "unset":
            env.pop(name, None)
        elif operation == "string_append":
            env[name] = env.get(name, "") + value
        elif operation == "string_prepend":
            env[name] = value + env.get(name, "")
        else:
            sys.exit(f"run-tests-whole: ctest's environment operation '{operation}' is not known here")
    return env


class Program:
    """A test program as ctest runs its first shard, less the shard split."""

    def __init__(self, test):
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        self.name = test["name"].rsplit(".", 1)[0]
        self.command = test["command"]
        self.folder = properties.get("WORKING_DIRECTORY", os.getcwd())
        settings = [v for v in properties.get("ENVIRONMENT", []) if v.split("=", 1)[0] not in SHARD_VARIABLES]
        env = dict(os.environ)
        for variable in SHARD_VARIABLES:
            env.pop(variable, None)
        env.update(v.split("=", 1) for v in settings)
        self.env = modified_environment(env, properties.get("ENVIRONMENT_MODIFICATION", []))
        self.locks = properties.get("RESOURCE_LOCK", [])
        self.timeout = float(properties.get("TIMEOUT", 1500))


def programs_of(tests):
    shards = {}
    for test in tests:
        if test["name"].endswith(".shard0"):
            program = Program(test)
            shards[program.name] = [program, 0]
    for test in tests:
        stem, _, suffix = test["name"].rpartition(".")
        if suffix.startswith("shard") and stem in shards:
            shards[stem][1] += 1
    # The whole program may take as long as all its shards together.
    for program, count in shards.values():
        program.timeout *= count
    # The programs with the most shards run longest: they start first.
    return [(program, count) for program, count in sorted(shards.values(), key=lambda s: -s[1])]


def failed_tests(log_text):
    return [line.split("]", 1)[1].strip() for line in log_text.splitlines()
            if line.startswith("[  FAILED  ]") and "listed below" not in line and " ms)" in line]


def print_result(name, label, status, log):
    """A run's result as it ends: a failure with the tests that failed, or its log's end where none did."""
    if status == 0:
        print(f"passed {name} ({label})", flush=True)
        return
    text = log.read_text(errors="replace")
    lines = [f"FAILED {name} ({label}): exit {status}; log {log}"]
    tests = failed_tests(text)
    lines += [f"    {test}" for test in tests]
    if not tests:
        lines.append("    (no test reported failing; the log's end:)")
        lines += [f"    | {line}" for line in text.splitlines()[-20:]]
    print("\n".join(lines), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=Path)
    parser.add_argument("--seeds", default="1,2,3", help="shuffle seeds, comma separated ('' for none)")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--filter", default="", help="only programs whose name holds this text")
    args = parser.parse_args()

    build = args.build.resolve()
    seeds = [s for s in args.seeds.split(",") if s]
    programs = [(p, n) for p, n in programs_of(ctest_tests(build)) if args.filter in p.name]
    if not programs:
        sys.exit(f"run-tests-whole: no test programs in {build}")
    logs = build / "tests-whole"
    logs.mkdir(exist_ok=True)
    orders = [("in order", [])] + [(f"seed {s}", ["--gtest_shuffle", f"--gtest_random_seed={s}"]) for s in seeds]
    runs = [(program, label, extra) for program, _ in programs for label, extra in orders]
    locks = {name: threading.Lock() for program, _ in programs for name in program.locks}

    def run(program, label, extra):
        held = [locks[name] for name in sorted(program.locks)]
        for lock in held:
            lock.acquire()
        log = logs / f"{program.name}.{label.replace(' ', '')}.log"
        try:
            with open(log, "w") as out:
                completed = subprocess.run(program.command + extra, cwd=program.folder, env=program.env,
                                           stdout=out, stderr=subprocess.STDOUT, timeout=program.timeout)
            status = completed.returncode
        except subprocess.TimeoutExpired:
            status = "timed out"
        finally:
            for lock in held:
                lock.release()
        return program.name, label, status, log

    started = time.monotonic()
    results = []
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for done in as_completed([pool.submit(run, *r) for r in runs]):
            results.append(done.result())
            print_result(*results[-1])
    seconds = time.monotonic() - started

    failures = [r for r in results if r[2] != 0]
    if failures:
        print("Failed runs:")
        for name, label, status, log in failures:
            print(f"    {name} ({label}): exit {status}")
    print(f"{len(results) - len(failures)} of {len(results)} runs passed "
          f"({len(programs)} programs, {len(orders)} orders each) in {seconds:.0f} s with {args.jobs} jobs")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
