#!/usr/bin/env python3
"""Lists the C++ functions longer than a bound, longest first.

A function's length is counted from the first line of its declaration to the
line of its closing brace. The count matches braces on the text with
comments, string and character literals and preprocessor lines taken out; a
brace block at namespace or class level whose head holds a parameter list is
a function (constructor initialiser braces included), one whose head holds
class, struct, union, enum or namespace is a scope, anything else (an
initialiser, a table) is skipped.

usage: long_functions.py [--max LINES] PATH...    (files or folders)
       exit 0 always; one line per function: length, file, name
"""

import argparse
import os
import re
import sys

SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".cxx", ".inl", ".ipp")
SCOPE = re.compile(r"\b(class|struct|union|enum|namespace)\b")
NAME = re.compile(r"((?:[A-Za-z_~][\w]*\s*(?:<[^()]*?>)?\s*::\s*)*(?:operator\s*[^\s(]+|~?[A-Za-z_]\w*))\s*$")


def blank_out(text):
    """The text with comments, literals and preprocessor lines replaced by
    blanks (newlines kept, so offsets and line numbers stay)."""
    out = list(text)
    i, n = 0, len(text)
    line_start = True

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if line_start and c == "#":
            j = i
            while j < n:
                if text[j] == "\n" and text[j - 1] != "\\":
                    break
                j += 1
            blank(i, j)
            i = j
            continue
        if c == "\n":
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j)
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            blank(i, j)
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                i += 1  # digit separator: 1'000'000
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i, min(j + 1, n))
            i = j + 1
        else:
            i += 1
    return "".join(out)


def matching(code, i):
    """Offset of the brace closing the one at i."""
    depth = 0
    for j in range(i, len(code)):
        if code[j] == "{":
            depth += 1
        elif code[j] == "}":
            depth -= 1
            if depth == 0:
                return j
    return len(code) - 1


def function_name(head):
    """The declared name in a function head: the name before its first
    top-level parameter list."""
    depth = 0
    for k, c in enumerate(head):
        if c == "<":
            depth += 1
        elif c == ">":
            depth = max(0, depth - 1)
        elif c == "(" and depth == 0:
            m = NAME.search(head[:k])
            if m:
                return re.sub(r"\s+", "", m.group(1))
            return "?"
    return "?"


def functions(code):
    """(first line, last line, name) of each function of the text."""
    found = []

    def scan(begin, end):
        head_start = begin
        i = begin
        while i < end:
            c = code[i]
            if c in ";}":
                head_start = i + 1
            elif c == "{":
                head = code[head_start:i]
                close = matching(code, i)
                if SCOPE.search(head.split("(")[0]) and "(" not in head.split("{")[0].split(SCOPE.search(head).group(0))[0]:
                    scan(i + 1, close)
                    head_start = close + 1
                    i = close + 1
                    continue
                if "(" in head and not re.search(r"(?<![=!<>])=(?!=)", head.split("(")[0]):
                    # a constructor's braced member initialisers belong to its head
                    k = close + 1
                    while k < end and code[k].isspace():
                        k += 1
                    if k < end and code[k] in ",{" and re.search(r"\)\s*:", head):
                        i = close + 1
                        continue
                    first = head_start + len(head) - len(head.lstrip())
                    found.append((code.count("\n", 0, first) + 1, code.count("\n", 0, close) + 1, function_name(head)))
                head_start = close + 1
                i = close + 1
                continue
            i += 1

    scan(0, len(code))
    return found


def source_files(paths):
    for path in paths:
        if os.path.isdir(path):
            for root, dirs, files in os.walk(path):
                dirs.sort()
                for name in sorted(files):
                    if name.endswith(SUFFIXES):
                        yield os.path.join(root, name)
        else:
            yield path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--max", type=int, default=60, help="list functions longer than this (lines)")
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args()
    rows = []
    for path in source_files(args.paths):
        with open(path, encoding="utf-8", errors="replace") as f:
            code = blank_out(f.read())
        for first, last, name in functions(code):
            length = last - first + 1
            if length > args.max:
                rows.append((length, path, first, name))
    for length, path, first, name in sorted(rows, key=lambda r: (-r[0], r[1], r[2])):
        print(f"{length:5d} {path}:{first} {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
