#!/usr/bin/env python3
"""Lists the longest functions of the program's own code, longest first.

    scripts/longest-functions.py [-n COUNT] [FOLDER...]   (default: src cli app)

A function is what clang-format's layout makes of one: a head ending at a line
that holds only "{" in the first column, and a body ending at the next line that
holds only "}" in the first column (functions inside a namespace are not
indented). Functions written inside a class body are left out; they are short
by habit. The length counts every line from the head's first line to the
closing brace. Prints "LINES  FILE:LINE  NAME".
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".h")
NAME = re.compile(r"([~A-Za-z_][\w:~]*(?:operator\s*\S+)?)\s*\(")


def head_start(lines, brace):
    """Index of the first line of the function head that ends above `brace`."""
    i = brace - 1
    while i >= 0 and lines[i].strip():
        text = lines[i].rstrip()
        if i < brace - 1 and (text.endswith(";") or text.endswith("}") or text.startswith("#")
                              or text.startswith("//") or text.endswith("*/")):
            return i + 1
        i -= 1
    return i + 1


def function_name(head):
    flat = " ".join(part.strip() for part in head)
    flat = re.sub(r"\btemplate\s*<[^>]*>", "", flat)
    depth = 0
    # The name is the identifier before the parameter list's opening bracket at depth 0.
    for m in NAME.finditer(flat):
        before = flat[: m.start()]
        depth = before.count("(") - before.count(")")
        if depth == 0:
            return m.group(1)
    return flat[:60]


def functions(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    result = []
    i = 0
    while i < len(lines):
        if lines[i] == "{":
            start = head_start(lines, i)
            head = lines[start:i]
            end = i + 1
            while end < len(lines) and lines[end] != "}" and not lines[end].startswith("};"):
                end += 1
            if head and "(" in " ".join(head) and not re.match(
                    r"\s*(namespace|class|struct|enum|union|extern)\b", head[0]):
                result.append((end - start + 1, start + 1, function_name(head)))
            i = end + 1
        else:
            i += 1
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", type=int, default=25, help="how many to list (0: all)")
    parser.add_argument("folders", nargs="*", default=["src", "cli", "app"])
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = []
    for folder in args.folders:
        top = folder if os.path.isabs(folder) else os.path.join(root, folder)
        for dirpath, _dirs, files in os.walk(top):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(dirpath, name)
                    for length, line, fname in functions(path):
                        found.append((length, os.path.relpath(path, root), line, fname))
    found.sort(key=lambda f: (-f[0], f[1], f[2]))
    for length, path, line, fname in found[: args.n or None]:
        print(f"{length:5d}  {path}:{line}  {fname}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
