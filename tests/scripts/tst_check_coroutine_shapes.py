#!/usr/bin/env python3
"""The co_await shape checker against a table of shapes: what it must refuse and
what it must let through (the safe shapes of tests/core/tst_coroutine_temporaries.cpp).
Usage: tst_check_coroutine_shapes.py PATH/TO/check-coroutine-shapes.py"""

import pathlib
import subprocess
import sys
import tempfile

# (name, code, findings expected)
CASES = [
    ("named task", "co_await task;", 0),
    ("call", "const X x = co_await make(1);", 0),
    ("either named task", "const X got = co_await (first ? a : b);", 0),
    ("either named task, statement", "co_await (first ? b : a);", 0),
    ("scoped names", "co_await (first ? ns::a : ns::b);", 0),
    ("condition is a call", "co_await (ready() ? a : b);", 0),
    ("conditional in an argument", "co_await echo(c ? 1 : 2);", 0),
    ("either call", "co_await (c ? f() : g());", 1),
    ("one call", "co_await (c ? a : g());", 1),
    ("temporary in an argument", "co_await echo(c ? T(1) : T(2));", 1),
    ("braced temporary", "co_await (c ? a : Task{});", 1),
    ("lambda written", "co_return co_await run([x](int n) { return n; });", 1),
    ("named lambda", "co_return co_await run(closure);", 0),
    ("conditional in a comment", "co_await task; // c ? f() : g()", 0),
    ("conditional in a string", 'co_await say("c ? f() : g()");', 0),
]


def main(checker_path):
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for i, (name, code, expected) in enumerate(CASES):
            source = pathlib.Path(folder, f"case{i}.cpp")
            source.write_text("QCoro::Task<int> f()\n{\n    " + code + "\n}\n", encoding="utf-8")
            # The checker prints one line a finding, as CTest runs it over the sources.
            run = subprocess.run([sys.executable, checker_path, str(source)],
                                 capture_output=True, text=True, check=False)
            printed = run.stdout.splitlines()
            if len(printed) != expected:
                failures.append(f"{name}: {len(printed)} findings, expected {expected}: {printed}")
    for f in failures:
        print("FAIL", f)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} shapes as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
