#!/usr/bin/env python3
"""Keeps the engine's includes running down its floors.

Reads cmake/floors.txt (folder -> floor) and cmake/floors-allowed.txt (the upward includes still
allowed, each "file header"), then every #include "..." under engine/ and host/, resolved as the
compiler resolves it: the including file's folder first, then the include directories the CMake files
give (engine/, the root). It fails on
  - a folder of engine/ that the table gives no floor (or a source lying directly in engine/), and each
    include into or out of it,
  - an include of a higher floor that the allowed list does not name,
  - a row of the allowed list that no longer occurs (so the list only shrinks).
(That no batch of a unity-built target clashes is check-whole-targets.py's, on a built tree.)

Usage: check-floors.py [--root DIR] [--report]
  --report  also counts the allowed rows by the floors they join.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

SOURCE_ENDINGS = (".cpp", ".c", ".h", ".hpp", ".inc")
# Blanks only within the line: a pattern that may cross line ends would start at the blank lines before.
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def read_rows(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if line:
                rows.append((number, line.split()))
    return rows


class Floors:
    def __init__(self, root):
        self.exact = {}
        self.wild = {}
        self.names = {}
        for number, words in read_rows(os.path.join(root, "cmake", "floors.txt")):
            folder, floor = words[0], int(words[1])
            name = " ".join(words[2:]) or folder
            if folder.endswith("/*"):
                self.wild[folder[:-2]] = floor
            else:
                self.exact[folder] = floor
            self.names[floor] = self.names.get(floor) or name

    def of(self, path):
        """The floor of a file (a path from the root), or None where the table does not place it."""
        parts = path.split("/")
        if len(parts) < 3:
            return None
        folder = parts[0] + "/" + parts[1]
        if folder in self.exact:
            return self.exact[folder]
        return self.wild.get(parts[0])

    def folder(self, path):
        parts = path.split("/")
        return parts[0] + "/" + parts[1]

    def unplaced(self, path):
        """The engine folder (or the file directly in engine/) that the table gives no floor, else None."""
        if not path.startswith("engine/") or self.of(path) is not None:
            return None
        return self.folder(path)


def source_files(root, tops):
    for top in tops:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(folder, name), root)


def resolve(root, including, header, include_dirs):
    """The header's path from the root as the compiler finds it, or None (generated or a system header)."""
    candidates = [os.path.dirname(including)] + include_dirs
    for base in candidates:
        path = os.path.normpath(os.path.join(base, header))
        if os.path.isfile(os.path.join(root, path)):
            return path
    return None


def includes(root):
    """Every include of a file of the tree under engine/ and host/, as (file, header, line)."""
    for path in source_files(root, ("engine", "host")):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            header = resolve(root, path, match.group(1), ["engine", "."])
            if header is not None:
                yield path, header, text.count("\n", 0, match.start()) + 1


def upward_includes(found_includes, floors):
    """Every include of a higher floor, as (file, file floor, header, header floor, line)."""
    found = []
    for path, header, line in found_includes:
        floor, header_floor = floors.of(path), floors.of(header)
        if floor is not None and header_floor is not None and header_floor > floor:
            found.append((path, floor, header, header_floor, line))
    return found


def unplaced_folders(root, floors):
    """The folders of engine/ (and sources directly in it) that the table gives no floor."""
    engine = os.path.join(root, "engine")
    if not os.path.isdir(engine):
        return []
    found = []
    for name in sorted(os.listdir(engine)):
        if os.path.isdir(os.path.join(engine, name)):
            a_file = "engine/%s/file" % name
        elif name.endswith(SOURCE_ENDINGS):
            a_file = "engine/" + name
        else:
            continue
        if floors.unplaced(a_file):
            found.append("engine/" + name)
    return found


def unplaced_includes(found_includes, floors):
    """Includes between two folders where one of them has no floor, as (file, header, line, folder)."""
    found = []
    for path, header, line in found_includes:
        folder = floors.unplaced(path) or floors.unplaced(header)
        if folder and floors.folder(path) != floors.folder(header):
            found.append((path, header, line, folder))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--report", action="store_true")
    args = parser.parse_args()
    root = args.root
    floors = Floors(root)

    def named(floor):
        return "%d %s" % (floor, floors.names.get(floor, ""))

    failures = 0
    allowed = {}
    allowed_path = os.path.join(root, "cmake", "floors-allowed.txt")
    for number, words in read_rows(allowed_path):
        allowed[(words[0], words[1])] = number

    for place in unplaced_folders(root, floors):
        failures += 1
        if os.path.isdir(os.path.join(root, place)):
            print("%s: the folder has no floor in cmake/floors.txt: give it a row" % place)
        else:
            print("%s: a source outside the engine's folders has no floor: move it into one" % place)
    found_includes = list(includes(root))
    for path, header, line, folder in unplaced_includes(found_includes, floors):
        failures += 1
        print("%s:%d: includes %s, and %s has no floor" % (path, line, header, folder))

    upward = upward_includes(found_includes, floors)
    occurring = set()
    for path, floor, header, header_floor, line in upward:
        key = (path, header)
        occurring.add(key)
        if key not in allowed:
            failures += 1
            print("%s:%d: floor %s includes %s of floor %s" % (path, line, named(floor), header,
                                                               named(header_floor)))
    for key, number in sorted(allowed.items(), key=lambda item: item[1]):
        if key not in occurring:
            failures += 1
            print("cmake/floors-allowed.txt:%d: %s no longer includes %s upward: remove the row" %
                  (number, key[0], key[1]))

    if args.report:
        pairs = defaultdict(int)
        for path, floor, header, header_floor, line in upward:
            pairs[(floors.folder(path), floors.folder(header))] += 1
        print("%d upward includes (%d rows allowed):" % (len(upward), len(allowed)))
        for (a, b), count in sorted(pairs.items(), key=lambda item: -item[1]):
            print("  %4d  %s -> %s" % (count, a, b))

    if failures:
        print("check-floors: %d failure(s)" % failures)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
