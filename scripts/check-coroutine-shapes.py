#!/usr/bin/env python3
"""Fails on the two co_await shapes GCC 12 gets wrong (see
tests/core/tst_coroutine_temporaries.cpp): a lambda written inside a co_await
expression (a capture with a destructor is destroyed twice) and a conditional
operator inside one that chooses between calls or other temporaries (the chosen
task crashes when it ends). A conditional between names, `co_await (c ? a : b)`
on two named tasks, is safe. Name the lambda or the tasks first.
Usage: check-coroutine-shapes.py DIR|FILE..."""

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


def conditional_branches(expr):
    """The two branches of every conditional operator in expr, each as its text (a
    nested conditional's branches are also inside its parent's)."""
    for q in range(len(expr)):
        if expr[q] != "?":
            continue
        depth, colon, j = 0, -1, q + 1
        while j < len(expr):
            ch = expr[j]
            if ch in "([{":
                depth += 1
            elif ch in ")]}":
                if depth == 0:
                    break
                depth -= 1
            elif expr.startswith("::", j):
                j += 2
                continue
            elif ch == ":" and depth == 0 and colon < 0:
                colon = j
            elif ch in ";," and depth == 0:
                break
            j += 1
        if colon < 0:
            yield expr[q + 1:j], ""
        else:
            yield expr[q + 1:colon], expr[colon + 1:j]


def chooses_temporaries(expr):
    """Whether a conditional in expr picks a call's result or another temporary:
    a branch with a call, a braced or parenthesised value in it."""
    return any(re.search(r"[({]", branch) for pair in conditional_branches(expr) for branch in pair)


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
                if chooses_temporaries(expr):
                    problems.append(f"{path}:{line}: a conditional between calls inside co_await: "
                                    "name the tasks first")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:] or ["src", "cli", "app"]))
