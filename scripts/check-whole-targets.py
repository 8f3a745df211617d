#!/usr/bin/env python3
"""Compiles each target that a build tree builds in batches once more as one unit, syntax only.

A unity build puts a target's sources together a batch at a time, and the anonymous namespaces and
static names of one batch are one scope: two sources defining one file-scope name (a function with the
same parameter types as the compiler sees them, a variable, a constant, a type, an alias of another
type), or a macro or using-directive of one that changes the next, build today only because the
batches keep them apart, and fail once a new source moves them. The whole target in one unit holds
every batch the build could make, so whatever the batching, it fails on what a batch would, and the
compiler itself names both definitions. A target of one batch is already compiled whole by the build.

Reads the tree's compile_commands.json (CMake writes it for each configured tree), after the build: the
units use the tree's generated sources and precompiled headers.

Usage: check-whole-targets.py BUILD_DIR [--jobs N]
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor

BATCH = re.compile(r"/CMakeFiles/(?P<target>[^/]+)\.dir/Unity/"
                   r"unity_(?P<index>\d+)_(?P<language>c|cxx)\.(?:c|cxx)$")
DIAGNOSTIC = re.compile(r"^(?P<file>[^\s:][^:]*):\d+:(?:\d+:)? (?:error|warning|note|fatal error): ")
# The first mends usually end the rest.
SHOWN_LINES = 40


def batched_targets(build):
    """(target, language, the compile command of its first batch, its batch files in order) of each target
    built in more than one batch."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    batches = defaultdict(list)
    for entry in entries:
        match = BATCH.search(entry["file"])
        if match:
            key = (match.group("target"), match.group("language"))
            batches[key].append((int(match.group("index")), entry))
    targets = []
    for (target, language), found in sorted(batches.items()):
        if len(found) > 1:
            found.sort(key=lambda item: item[0])
            targets.append((target, language, found[0][1], [entry["file"] for _, entry in found]))
    return targets


def whole_unit_command(entry, unit):
    """The first batch's compile command made a syntax-only compile of the whole unit."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    command, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word == "-o":
            skip = True
        elif word != "-c" and os.path.normpath(os.path.join(entry["directory"], word)) != \
                os.path.normpath(entry["file"]):
            command.append(word)
    # A macro one source defines again with another body is only a warning, and changes every later
    # source of a batch.
    return command + ["-fsyntax-only", "-Werror", unit]


def write_unit(batch_files, language):
    """The batches' texts one after another, beside them."""
    unit = os.path.join(os.path.dirname(batch_files[0]), "whole_%s.%s" % (language, language))
    parts = []
    for path in batch_files:
        with open(path, encoding="utf-8") as f:
            parts.append(f.read())
    text = "".join(parts)
    try:
        with open(unit, encoding="utf-8") as f:
            if f.read() == text:
                return unit
    except FileNotFoundError:
        pass
    with open(unit, "w", encoding="utf-8") as f:
        f.write(text)
    return unit


def diagnostics(output, folder, root):
    """The compiler's error, warning and note lines, with paths from the source root where they lie under
    it (the compiler names them from the folder it ran in)."""
    found = []
    for line in output.splitlines():
        match = DIAGNOSTIC.match(line)
        if not match:
            continue
        path = os.path.normpath(os.path.join(folder, match.group("file")))
        if path.startswith(root + os.sep):
            line = os.path.relpath(path, root) + line[match.end("file"):]
        found.append(line)
    return found


def check(target, language, entry, batch_files, root):
    """(target, the compiler's status, its diagnostics, its whole error output)."""
    unit = write_unit(batch_files, language)
    # In one language whatever the locale: the same lines for every reader.
    result = subprocess.run(whole_unit_command(entry, unit), cwd=entry["directory"], capture_output=True,
                            text=True, env=dict(os.environ, LC_ALL="C"))
    lines = diagnostics(result.stdout + result.stderr, entry["directory"], root)
    return target, result.returncode, lines, result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    targets = batched_targets(args.build)
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda target: check(*target, root), targets))
    failures = 0
    for target, code, lines, stderr in results:
        if code == 0:
            continue
        failures += 1
        print("target %s: compiled as one unit, its sources fail where a batch holding them would:" %
              target)
        lines = lines or stderr.splitlines()
        for line in lines[:SHOWN_LINES]:
            print("  " + line)
        if len(lines) > SHOWN_LINES:
            print("  ... and %d more lines" % (len(lines) - SHOWN_LINES))
    print("check-whole-targets: %d target(s) built in batches, compiled whole; %d fail" %
          (len(targets), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
