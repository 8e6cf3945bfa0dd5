#!/usr/bin/env python3
"""Fails on the two co_await shapes GCC 12 gets wrong (see
tests/core/tst_coroutine_temporaries.cpp): a lambda written inside a co_await
expression (a capture with a destructor is destroyed twice) and a conditional
operator inside one (choosing between two calls crashes). Name the lambda or the
task first. Usage: check-coroutine-shapes.py DIR|FILE..."""

import pathlib
import re
import sys

LAMBDA = re.compile(r"\[[^\[\]]*\]\s*(\(|\{|mutable\b|->)")


def code_only(text):
    """The text with comments, string and character literals blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            # Raw strings do not occur in co_await expressions; plain escapes do.
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def expressions(code):
    """(offset, text) of every co_await expression, up to the end of its statement."""
    for m in re.finditer(r"\bco_await\b", code):
        depth, j = 0, m.end()
        while j < len(code):
            ch = code[j]
            if ch in "([{":
                depth += 1
            elif ch in ")]}":
                if depth == 0:
                    break
                depth -= 1
            elif ch in ";," and depth == 0:
                break
            j += 1
        yield m.start(), code[m.end():j]


def main(paths):
    problems = []
    for d in map(pathlib.Path, paths):
        if not d.exists():
            problems.append(f"{d}: no such file or folder")
        for path in [d] if d.is_file() else sorted(d.rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            code = code_only(path.read_text(encoding="utf-8"))
            for offset, expr in expressions(code):
                line = code.count("\n", 0, offset) + 1
                if LAMBDA.search(expr):
                    problems.append(f"{path}:{line}: a lambda inside co_await: name it first")
                if "?" in expr:
                    problems.append(f"{path}:{line}: a conditional inside co_await: name the task first")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:] or ["src", "cli", "app"]))
