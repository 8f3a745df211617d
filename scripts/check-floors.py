#!/usr/bin/env python3
"""Keeps the engine's includes running down its floors, and each unity-built target's file-local functions apart.

Reads cmake/floors.txt (folder -> floor) and cmake/floors-allowed.txt (the upward includes still
allowed, each "file header"), then every #include "..." under engine/ and host/, resolved as the
compiler resolves it: the including file's folder first, then the include directories the CMake files
give (engine/, the root). It fails on
  - a folder of engine/ that the table gives no floor, and each include into or out of it,
  - an include of a higher floor that the allowed list does not name,
  - a row of the allowed list that no longer occurs (so the list only shrinks),
  - two file-local functions (static, or in an anonymous namespace) with one name and signature in one
    unity-built target (a folder library, a test program, the game's code, a tool's library): a unity
    batch that puts them together no longer compiles,
  - a target a CMake file builds in batches whose sources the check cannot find.

Usage: check-floors.py [--root DIR] [--report]
  --report  also counts the allowed rows by the floors they join.
"""

import argparse
import glob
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


# ---- file-local functions ------------------------------------------------------------------------------

CODE_NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|'
                        r"'(?:\\.|[^'\\\n])*'|^[ \t]*#(?:\\\n|[^\n])*", re.S | re.M)


def strip_code(text):
    """The text with comments, string and character literals and preprocessor lines blanked (line ends
    kept)."""
    def blank(match):
        piece = match.group(0)
        kept = '""' if piece[0] in "R\"'" else ""
        return kept + "\n" * piece.count("\n")
    return CODE_NOISE.sub(blank, text)


TYPE_WORDS = {"int", "char", "short", "long", "unsigned", "signed", "double", "float", "bool", "void",
              "auto", "const", "volatile", "struct", "class", "enum", "typename"}
HEAD = re.compile(r"([A-Za-z_][\w:]*)\s*\(\s*$")
NOT_FUNCTIONS = {"if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "catch",
                 "static_assert", "noexcept", "requires", "operator"}


def parameter_types(params):
    """The parameter list with names and defaults dropped, spaces folded."""
    parts, depth, cur = [], 0, ""
    for c in params:
        if c in "<([{":
            depth += 1
        elif c in ">)]}":
            depth -= 1
        if c == "," and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += c
    parts.append(cur)
    types = []
    for part in parts:
        part = part.split("=", 1)[0].strip()
        if not part:
            continue
        part = re.sub(r"\s+", " ", part)
        part = re.sub(r"\s*([*&])\s*", r"\1 ", part).strip()
        words = part.split(" ")
        if len(words) > 1 and re.fullmatch(r"[A-Za-z_]\w*(\[\w*\])?", words[-1]) and \
                words[-1] not in TYPE_WORDS:
            words = words[:-1]
        types.append(" ".join(words).replace(" *", "*").replace(" &", "&"))
    return ",".join(t for t in types if t != "void")


def file_local_functions(text):
    """(name, signature, line) of each function defined file-locally: static at namespace scope, or
    anywhere inside an anonymous namespace (its class members aside)."""
    code = strip_code(text)
    found = []
    # A stack of the open braces: "anon", "ns" (a named namespace), or "other" (a class, function, ...).
    stack = []
    statement_start = 0
    for match in re.finditer(r"[{};]", code):
        i = match.start()
        c = code[i]
        if c == "{":
            head = code[statement_start:i]
            if re.search(r"\bnamespace\s*$", head):
                stack.append("anon")
            elif re.search(r"\bnamespace\s+[\w:]+\s*$", head) or re.search(r'\bextern\s*""\s*$', head):
                stack.append("ns")
            else:
                if all(kind in ("anon", "ns") for kind in stack):
                    function = function_head(head)
                    if function:
                        name, params, is_static, offset = function
                        if is_static or "anon" in stack:
                            line = code.count("\n", 0, statement_start + offset) + 1
                            found.append((name, parameter_types(params), line))
                stack.append("other")
            statement_start = i + 1
        elif c == "}":
            if stack:
                stack.pop()
            statement_start = i + 1
        elif all(kind in ("anon", "ns") for kind in stack):
            statement_start = i + 1
    return found


def function_head(head):
    """(name, parameters, static, where the name starts in the head) where the text before a brace is a
    function definition's head."""
    lead = len(head) - len(head.lstrip())
    head = head.strip()
    # Drop what may follow the parameter list.
    tail = re.compile(r"\s*(const|noexcept|override|final|->\s*[\w:<>,\s*&]+|\[\[[^\]]*\]\]|"
                      r"__attribute__\s*\(\(.*?\)\))\s*$")
    while True:
        stripped = tail.sub("", head)
        if stripped == head:
            break
        head = stripped
    # A constructor's initialiser list or a lambda makes this no plain function head.
    if not head.endswith(")"):
        return None
    depth, j = 0, len(head) - 1
    while j >= 0:
        if head[j] == ")":
            depth += 1
        elif head[j] == "(":
            depth -= 1
            if depth == 0:
                break
        j -= 1
    if j < 0:
        return None
    params = head[j + 1:-1]
    before = head[:j]
    m = HEAD.search(before + "(")
    if not m:
        return None
    name = m.group(1)
    if name.split("::")[-1] in NOT_FUNCTIONS or "::" in name:
        return None
    prefix = before[:m.start()].strip()
    if not prefix or prefix.endswith(("=", ",", "(", ":", "return")):
        return None  # a call, a macro or a declaration of a variable with a brace initialiser
    if re.search(r"\b(class|struct|union|enum|typedef|using)\b", prefix):
        return None
    is_static = re.search(r"(^|\s)static\b", prefix) is not None
    return name, params, is_static, lead + m.start(1)


# ---- unity-built targets --------------------------------------------------------------------------

def sources_under(root, folder, endings=(".cpp", ".c")):
    return [path for path in source_files(root, (folder,)) if path.endswith(endings)]


def convention_targets(root):
    """The targets cmake/VelTargets.cmake makes of folders, each built in batches: a library of each
    folder of engine/ and host/ (its *_main.cpp sources aside) and a test program of each folder
    tests/<root>/<folder>/."""
    found = {}
    for top in ("engine", "host"):
        if not os.path.isdir(os.path.join(root, top)):
            continue
        for folder in sorted(os.listdir(os.path.join(root, top))):
            if os.path.isdir(os.path.join(root, top, folder)):
                paths = [p for p in sources_under(root, os.path.join(top, folder)) if not p.endswith("_main.cpp")]
                found[top + "_" + folder] = paths
    tests = os.path.join(root, "tests")
    for top in sorted(os.listdir(tests)) if os.path.isdir(tests) else []:
        if top in ("support", "data") or not os.path.isdir(os.path.join(tests, top)):
            continue
        for folder in sorted(os.listdir(os.path.join(tests, top))):
            if os.path.isdir(os.path.join(tests, top, folder)):
                found["test_%s_%s" % (top, folder)] = sources_under(root, os.path.join("tests", top, folder),
                                                                    (".cpp",))
    return found


CMAKE_COMMAND = re.compile(r"^[ \t]*(\w+)[ \t]*\(", re.M)
TARGET_KINDS = {"STATIC", "SHARED", "OBJECT", "MODULE", "EXCLUDE_FROM_ALL", "WIN32"}


def cmake_commands(text):
    """(command, arguments) of each command of a CMake file, comments dropped and variables unexpanded."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in CMAKE_COMMAND.finditer(text):
        depth, i = 1, match.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield match.group(1).lower(), text[match.end():i - 1].replace('"', "").split()


def expand(word, variables):
    return re.sub(r"\$\{(\w+)\}", lambda m: " ".join(variables.get(m.group(1), [])), word).split()


def glob_sources(folder, patterns, recursive):
    found = []
    for pattern in patterns:
        pattern = os.path.join(folder, pattern)
        if recursive:
            pattern = os.path.join(os.path.dirname(pattern), "**", os.path.basename(pattern))
        found += sorted(glob.glob(pattern, recursive=recursive))
    return found


def cmake_unity_targets(root):
    """The targets the CMake files outside the folder conventions build in batches (vel_unity_build), as
    target -> sources, or None where the check cannot find a target's sources: the sources and globs its
    file names, with the variables its set() and file(GLOB ...) give."""
    found = {}
    root = os.path.abspath(root)
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            commands = list(cmake_commands(f.read()))
        variables = {"CMAKE_SOURCE_DIR": [root], "CMAKE_CURRENT_SOURCE_DIR": [folder],
                     "CMAKE_BINARY_DIR": [os.path.join(root, "<build>")],
                     "CMAKE_CURRENT_BINARY_DIR": [os.path.join(root, "<build>")]}
        targets = {}
        for command, args in commands:
            words = [w for arg in args for w in expand(arg, variables)]
            if command == "set" and words:
                values = words[1:]
                if "CACHE" in values:
                    values = values[:values.index("CACHE")]
                variables[args[0]] = [v for v in values if v != "PARENT_SCOPE"]
            elif command == "file" and len(args) > 2 and args[0] in ("GLOB", "GLOB_RECURSE"):
                patterns = [w for w in words[2:] if w not in ("CONFIGURE_DEPENDS", "LIST_DIRECTORIES", "true",
                                                            "false")]
                variables[args[1]] = glob_sources(folder, patterns, args[0] == "GLOB_RECURSE")
            elif command in ("add_library", "add_executable") and words:
                targets[words[0]] = [w for w in words[1:] if w not in TARGET_KINDS]
            elif command == "vel_unity_build" and words:
                sources = targets.get(words[0])
                if sources is None:
                    found[words[0]] = None
                    continue
                paths = []
                for word in sources:
                    path = os.path.normpath(os.path.join(folder, word))
                    if path.endswith((".cpp", ".c")) and os.path.isfile(path):
                        paths.append(os.path.relpath(path, root))
                found[words[0]] = paths
    return found


def file_local_clashes(root, targets):
    clashes = []
    for target, paths in sorted(targets.items()):
        seen = defaultdict(list)
        for path in paths:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for name, signature, line in file_local_functions(text):
                seen[(name, signature)].append((path, line))
        for (name, signature), places in sorted(seen.items()):
            files = sorted({p for p, _ in places})
            if len(files) > 1:
                clashes.append((target, name, signature, places))
    return clashes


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

    targets = convention_targets(root)
    for target, paths in sorted(cmake_unity_targets(root).items()):
        if paths is None:
            failures += 1
            print("target %s is built in batches, but the check finds no add_library or add_executable "
                  "naming its sources beside it" % target)
        else:
            targets[target] = paths
    for target, name, signature, places in file_local_clashes(root, targets):
        failures += 1
        where = ", ".join("%s:%d" % place for place in places)
        print("target %s: file-local %s(%s) is defined more than once: %s" % (target, name, signature,
                                                                              where))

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
