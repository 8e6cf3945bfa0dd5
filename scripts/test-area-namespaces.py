#!/usr/bin/env python3
"""Every tests/<layer>/tst_<area>.cpp keeps its code in a namespace named after
the file (namespace tst_<area> { ... }), from the first line after its includes
to its moc include. The test files are compiled in batches of several files
(unity builds), and without that namespace two files' helpers of one name, or
their using-directives, would meet in one batch.

  test-area-namespaces.py [--check] FILE...

Without --check, puts the namespace into the files that lack it (a type named
in Q_DECLARE_METATYPE is qualified, and the macro stands outside the namespace,
where Qt needs it). With --check, lists the files that lack it and exits 1.
"""
import pathlib
import re
import sys


def opening(name):
    return f"namespace {name} {{"


def closing(name):
    return f"}} // namespace {name}"


def is_wrapped(lines, name):
    return opening(name) in lines and closing(name) in lines


def wrap(text, name):
    lines = text.split("\n")
    includes = [i for i, line in enumerate(lines)
                if line.startswith("#include") and not line.rstrip().endswith('.moc"')]
    mocs = [i for i, line in enumerate(lines) if re.match(r'#include ".*\.moc"', line)]
    if not includes or len(mocs) != 1:
        raise ValueError("no includes, or not exactly one moc include")
    start = includes[-1] + 1
    while start < len(lines) and (not lines[start].strip() or lines[start].startswith("#")):
        start += 1
    moc = mocs[0]
    declared = set(re.findall(r"\b(?:enum class|enum|struct|class|using)\s+(\w+)", text))
    body = []
    for line in lines[start:moc]:
        found = re.match(r"Q_DECLARE_METATYPE\((.*)\)\s*$", line)
        if not found:
            body.append(line)
            continue
        type_name = found.group(1)
        if type_name in declared:
            type_name = f"{name}::{type_name}"
        body += [closing(name), f"Q_DECLARE_METATYPE({type_name})", opening(name)]
    while body and not body[-1].strip():
        body.pop()
    text = "\n".join(lines[:start] + [opening(name), ""] + body
                     + ["", closing(name), ""] + lines[moc:])
    # Macros side by side stand outside together.
    return text.replace(f"{opening(name)}\n{closing(name)}\n", "")


def main(arguments):
    check = "--check" in arguments
    files = [pathlib.Path(a) for a in arguments if a != "--check"]
    lacking = []
    for path in files:
        name = path.stem
        text = path.read_text(encoding="utf-8")
        if is_wrapped(text.split("\n"), name):
            continue
        if check:
            lacking.append(path)
            continue
        path.write_text(wrap(text, name), encoding="utf-8")
        print(f"wrapped {path}")
    for path in lacking:
        print(f"{path}: its code is not in namespace {path.stem} (run {sys.argv[0]} on it)")
    return 1 if lacking else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
