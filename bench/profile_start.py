#!/usr/bin/env python3
"""Where the UI thread spends its start: samples the program with perf from its
launch up to its first frame (the BREVANE_REPORT_FIRST_FRAME probe) and adds
up, per run, the milliseconds of UI-thread samples under each of our functions
(the innermost one of ours on the stack), or under the Qt and loader steps that
frame them.

    bench/profile_start.py [--display :N] [--runs N] [--depth N] PROGRAM

Needs perf (linux-perf) and an X display (Xvfb). A tool, not a test.
"""
import argparse
import collections
import os
import re
import signal
import subprocess
import tempfile

# The innermost frame matching this names the sample; every other sample is "(other)".
OURS = re.compile(
    r"^(MyApp::|HomePage::|HomeGuide|HomeMenu|ConnectPage::|NotConnected|ProductPicture|"
    r"StText::|StButton|AppUiHost|RootNavigator|Toast|PictureIcon|ConnectionStatus|PageProvider|"
    r"DeviceDataProvider|ModuleProvider|ThemeProvider|ZkDevice|DeviceManager|startApplication|"
    r"runApplication|applyAppStyle|PreferenceUtils|getGlobal|ZkLocal|StartupPreload|"
    r"TextLinkButton|QApplicationPrivate::init|QGuiApplicationPrivate::processExposeEvent|"
    r"QCoreApplication::exec|dl_main|_dl_init|QWidgetPrivate::setVisible|QLayout::activate)")


def samples(program, display, data):
    home = tempfile.mkdtemp()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=home,
               XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               BREVANE_SIM_STATE=home + "/sim-state", BREVANE_REPORT_FIRST_FRAME="1")
    perf = subprocess.Popen(["perf", "record", "-F", "4000", "--call-graph", "dwarf,16384",
                             "-o", data, program],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    perf.stdout.readline()  # the first frame is out
    perf.send_signal(signal.SIGINT)
    perf.wait()
    script = subprocess.run(["perf", "script", "-i", data, "-F", "comm,pid,tid,ip,sym"],
                            capture_output=True, text=True).stdout
    for block in script.split("\n\n"):
        lines = block.strip().split("\n")
        if len(lines) < 2 or "/" not in lines[0].split()[-1]:
            continue
        pid, tid = lines[0].split()[-1].split("/")
        if pid != tid:
            continue  # the UI thread only
        yield [re.sub(r"^\s*[0-9a-f]+\s+", "", l).split("+0x")[0].split(" (")[0]
               for l in lines[1:]]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--display", default=os.environ.get("DISPLAY", ":0"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--depth", type=int, default=1)
    parser.add_argument("program")
    args = parser.parse_args()
    data = os.path.join(tempfile.mkdtemp(), "perf.data")
    counts = collections.Counter()
    total = 0
    for _ in range(args.runs):
        for frames in samples(args.program, args.display, data):
            total += 1
            ours = [f for f in frames if OURS.match(f)]
            counts[" < ".join(ours[:args.depth]) if ours else "(other)"] += 1
    per_ms = args.runs * 4.0  # 4000 samples a second
    print("UI thread up to the first frame: %.1f ms a run" % (total / per_ms))
    for name, n in counts.most_common(30):
        print("%7.1f ms  %s" % (n / per_ms, name[:160]))


if __name__ == "__main__":
    main()
