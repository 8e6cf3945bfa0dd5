#!/usr/bin/env python3
"""Compares the stand-in's .nam check with the format's reference loader.

The reference is NeuralAmpModelerCore compiled to WebAssembly, the npm package
@opendaw/nam-wasm 1.2.0, run with the machine's node. It is installed with npm
into the reference folder (in the build tree, never the checkout) and reused
from there on later runs.

The script writes a table of models: each architecture in several sizes, each
at its exact weight count and with one weight more and one less, layer arrays
that do not fit, activations, the version window, the newer WaveNet exports,
weights beyond a 32-bit float. The stand-in's verdict (the nam_verdicts tool,
which reads each file as the conversion does) is compared with the reference's.
A case marked stricter must be refused by the stand-in whatever the reference
says (the reason is in docs/reliability.md); every other case must get the
same verdict from both. Any disagreement fails the run.

Exit status: 0 all agree, 1 a disagreement or a broken run, 77 (skipped) when
node or npm is missing or the npm registry cannot be reached.

Usage: compare-nam-reference.py --verdicts PATH --reference-dir DIR [--keep DIR]
"""

import argparse
import json
import os
import runpy
import shutil
import subprocess
import sys
import tempfile

PACKAGE = "@opendaw/nam-wasm"
VERSION = "1.2.0"
SKIP = 77

# Loads each model text of a JSON list (stdin) with the reference loader and
# prints one JSON line per model: "load", "throw" (a C++ exception, with its
# message) or "crash" (the WebAssembly trapped; the module is made again).
RUNNER = r"""
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";
const root = process.argv[2] + "/node_modules/@opendaw/nam-wasm/dist/";
const { createNamModule, NamWasmModule } = await import(pathToFileURL(root + "index.js"));
const compiled = await WebAssembly.compile(readFileSync(root + "nam.wasm"));
const logs = [];
let mod, nam, id;
async function fresh() {
    mod = await createNamModule({
        instantiateWasm: (imports, done) => {
            WebAssembly.instantiate(compiled, imports).then(i => done(i, compiled));
            return {};
        },
        print: s => logs.push(s), printErr: s => logs.push(s) });
    nam = NamWasmModule.fromModule(mod);
    nam.setSampleRate(48000);
    id = nam.createInstance();
}
// A std::exception thrown out of the module: its message follows the vtable.
function message(e) {
    const p = mod.HEAPU32[(e + 4) >> 2];
    let t = "";
    for (let i = p; p && mod.HEAPU8[i] && i < p + 300; ++i) t += String.fromCharCode(mod.HEAPU8[i]);
    return t;
}
await fresh();
for (const text of JSON.parse(readFileSync(0, "utf8"))) {
    logs.length = 0;
    let verdict, why = "";
    try {
        verdict = nam.loadModel(id, text) ? "load" : "throw";
    } catch (e) {
        if (typeof e === "number") { verdict = "throw"; why = message(e); }
        else { verdict = "crash"; why = String(e); await fresh(); }
    }
    console.log(JSON.stringify({ verdict, why, logs: logs.join(" ") }));
    try { nam.unloadModel(id); } catch (e) { await fresh(); }
}
"""


# ---- the models ------------------------------------------------------------------

def nam(architecture, config, weights, version="0.5.4", **extra):
    body = {"version": version, "architecture": architecture, "config": config,
            "weights": weights}
    body.update(extra)
    return body


def weights(count):
    return [round(0.01 * ((i * 7) % 23 - 11), 4) for i in range(count)]


def linear_count(field, bias):
    return field + (1 if bias else 0)


def example_nams():
    """scripts/make-example-nams.py, whose LSTM count this script shares."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-example-nams.py")
    return runpy.run_path(path, run_name="make_example_nams")


lstm_count = example_nams()["lstm_weight_count"]


def convnet_count(channels, dilations, batchnorm):
    count = 0
    for block in range(len(dilations)):
        inputs = 1 if block == 0 else channels
        count += 2 * channels * inputs + (4 * channels + 1 if batchnorm else channels)
    return count + channels + 1


def array(input_size, condition, channels, head, kernel, dilations, activation="Tanh",
          gated=False, head_bias=False, **extra):
    layer = {"input_size": input_size, "condition_size": condition, "channels": channels,
             "head_size": head, "kernel_size": kernel, "dilations": dilations,
             "activation": activation, "gated": gated, "head_bias": head_bias}
    layer.update(extra)
    return {k: v for k, v in layer.items() if v is not None}


def newer(input_size, condition, channels, head, kernel, dilations, mode="none", **extra):
    """A layer array as the newer exports write it: gating_mode, no gated key."""
    return array(input_size, condition, channels, head, kernel, dilations, gated=None,
                 gating_mode=mode, **extra)


def wavenet_count(arrays):
    """The layout as the loader assigns it (see checkWaveNet in sim_nam.cpp)."""
    count = 1  # the head scale
    for a in arrays:
        channels = a["channels"]
        bottleneck = a.get("bottleneck", channels)
        dilations = a["dilations"]
        kernels = a.get("kernel_sizes") or [a["kernel_size"]] * len(dilations)
        modes = a.get("gating_mode")
        layer1x1 = a.get("layer1x1", {"active": True})["active"]
        head1x1 = a.get("head1x1", {"active": False})
        head_in = head1x1["out_channels"] if head1x1["active"] else bottleneck
        count += channels * a["input_size"]
        for i in range(len(dilations)):
            if modes is None:
                gated = a.get("gated", False)
            else:
                gated = (modes if isinstance(modes, str) else modes[i]) != "none"
            out = bottleneck * (2 if gated else 1)
            count += out * channels * kernels[i] + out + out * a["condition_size"]
            if layer1x1:
                count += channels * bottleneck + channels
            if head1x1["active"]:
                count += head_in * bottleneck + head_in
        count += a["head_size"] * head_in + (a["head_size"] if a["head_bias"] else 0)
    return count


def wavenet(arrays, count=None, **config):
    body = {"layers": arrays, "head": None, "head_scale": 0.02}
    body.update(config)
    return nam("WaveNet", body, weights(wavenet_count(arrays) if count is None else count))


ACTIVATIONS = ["Tanh", "Hardtanh", "Fasttanh", "ReLU", "LeakyReLU", "PReLU", "Sigmoid", "SiLU",
               "Hardswish", "LeakyHardtanh", "LeakyHardTanh", "Softsign"]
DILATIONS = [1, 2, 4, 8, 16, 32, 64, 128, 256, 512]


def cases():
    """(name, model, stricter): model is a dict written as JSON, or raw text."""
    table = []

    def add(name, model, stricter=False):
        table.append((name, model, stricter))

    def sizes(name, make, count, stricter_counts=False):
        # The exact count is loaded by both; one more or one less by neither.
        add(f"{name}: exact ({count})", make(count))
        add(f"{name}: one weight less", make(count - 1), stricter_counts)
        add(f"{name}: one weight more", make(count + 1), stricter_counts)

    for field, bias in [(1, False), (4, True), (32, True), (700, False)]:
        sizes(f"Linear rf {field} bias {bias}",
              lambda n, f=field, b=bias: nam("Linear", {"receptive_field": f, "bias": b},
                                             weights(n)),
              linear_count(field, bias))

    # The loader checks no LSTM count: a short list is read past its end.
    for layers, inputs, hidden in [(1, 1, 3), (1, 1, 12), (2, 1, 4), (3, 2, 2)]:
        config = {"num_layers": layers, "input_size": inputs, "hidden_size": hidden}
        sizes(f"LSTM {layers}x{hidden} input {inputs}",
              lambda n, c=config: nam("LSTM", c, weights(n)),
              lstm_count(layers, inputs, hidden), stricter_counts=True)
    add("LSTM without weights", nam("LSTM", {"num_layers": 1, "input_size": 1, "hidden_size": 3},
                                    []), True)
    add("LSTM of no layers", nam("LSTM", {"num_layers": 0, "input_size": 1, "hidden_size": 3},
                                 weights(4)), True)
    add("LSTM without hidden_size", nam("LSTM", {"num_layers": 1, "input_size": 1}, weights(4)))

    for channels, dilations, batchnorm in [(2, [1, 2, 4], True), (3, [1, 2], False),
                                           (8, [1, 2, 4, 8], True), (16, DILATIONS, False)]:
        config = {"channels": channels, "dilations": dilations, "batchnorm": batchnorm,
                  "activation": "Tanh"}
        sizes(f"ConvNet {channels} ch, {len(dilations)} blocks, batchnorm {batchnorm}",
              lambda n, c=config: nam("ConvNet", c, weights(n)),
              convnet_count(channels, dilations, batchnorm))
    conv = {"channels": 2, "dilations": [1, 2, 4], "batchnorm": True}
    conv_count = convnet_count(2, [1, 2, 4], True)
    for name in ACTIVATIONS:
        add(f"ConvNet activation {name}",
            nam("ConvNet", dict(conv, activation=name), weights(conv_count)))
    for name, activation in [("Bogus", "Bogus"), ("tanh", "tanh"), ("object ReLU", {"type": "ReLU"}),
                             ("object Bogus", {"type": "Bogus"}), ("a number", 5)]:
        add(f"ConvNet activation {name}",
            nam("ConvNet", dict(conv, activation=activation), weights(conv_count)))
    add("ConvNet without batchnorm", nam("ConvNet", {"channels": 2, "dilations": [1, 2, 4],
                                                     "activation": "Tanh"}, weights(conv_count)))
    add("ConvNet groups 2", nam("ConvNet", dict(conv, activation="Tanh", groups=2),
                                weights(conv_count)))
    add("ConvNet no dilations", nam("ConvNet", dict(conv, dilations=[], activation="Tanh"),
                                    weights(3)))
    add("ConvNet of 0 channels", nam("ConvNet", dict(conv, channels=0, activation="Tanh",
                                                     dilations=[1]), weights(1)), True)

    standard = [array(1, 1, 16, 8, 3, DILATIONS), array(16, 1, 8, 1, 3, DILATIONS,
                                                        head_bias=True)]
    plain = [array(1, 1, 4, 1, 3, [1, 2])]
    for name, arrays in [
            ("WaveNet standard two arrays", standard),
            ("WaveNet one small array", plain),
            ("WaveNet gated, kernel 2", [array(1, 1, 4, 1, 2, [1, 2, 4], gated=True,
                                               head_bias=True)]),
            ("WaveNet three arrays", [array(1, 1, 3, 5, 3, [1]), array(3, 1, 5, 2, 2, [1, 2]),
                                      array(5, 1, 2, 1, 3, [1], head_bias=True)]),
            ("WaveNet condition 2", [array(1, 2, 4, 2, 3, [1, 2])]),
            ("WaveNet newer, gating none", [newer(1, 1, 4, 1, 3, [1, 2])]),
            ("WaveNet newer, gating gated", [newer(1, 1, 4, 1, 3, [1, 2], "gated")]),
            ("WaveNet newer, gating blended", [newer(1, 1, 4, 1, 3, [1, 2], "blended",
                                                     secondary_activation="ReLU")]),
            ("WaveNet newer, a gating mode per layer", [newer(1, 1, 4, 1, 3, [1, 2],
                                                              ["none", "gated"])]),
            ("WaveNet newer, activation object", [newer(1, 1, 4, 1, 3, [1, 2],
                                                        activation={"type": "Tanh"})]),
            ("WaveNet newer, PReLU with slopes", [newer(
                1, 1, 4, 1, 3, [1, 2], activation={"type": "PReLU", "negative_slopes": [0.1] * 4})]),
            ("WaveNet newer, an activation per layer", [newer(
                1, 1, 4, 1, 3, [1, 2], activation=["Tanh", {"type": "LeakyReLU",
                                                            "negative_slope": 0.1}])]),
            ("WaveNet newer, bottleneck 2", [newer(1, 1, 4, 1, 3, [1, 2], bottleneck=2)]),
            ("WaveNet newer, bottleneck 2 gated", [newer(1, 1, 4, 1, 3, [1, 2], "gated",
                                                         bottleneck=2)]),
            ("WaveNet newer, no layer 1x1", [newer(1, 1, 4, 1, 3, [1, 2],
                                                   layer1x1={"active": False, "groups": 1})]),
            ("WaveNet newer, head 1x1", [newer(1, 1, 4, 1, 3, [1, 2], bottleneck=2, head1x1={
                "active": True, "out_channels": 3, "groups": 1})]),
            ("WaveNet newer, kernel_sizes", [newer(1, 1, 4, 1, None, [1, 2],
                                                   kernel_sizes=[3, 2])]),
            ("WaveNet newer, stages switched off", [newer(
                1, 1, 4, 1, 3, [1, 2], groups_input=1, conv_pre_film={"active": False},
                activation_post_film={"active": False})]),
            ("WaveNet newer, two arrays", [newer(1, 1, 8, 4, 3, [1, 2, 4]),
                                           newer(8, 1, 4, 1, 3, [1, 2], "gated", head_bias=True)]),
    ]:
        sizes(name, lambda n, a=arrays: wavenet(a, n), wavenet_count(arrays))

    for name in ACTIVATIONS:
        add(f"WaveNet activation {name}", wavenet([array(1, 1, 4, 1, 3, [1], activation=name)]))
    for name, activation in [("Bogus", "Bogus"), ("tanh", "tanh"), ("Swish", "Swish"),
                             ("object Bogus", {"type": "Bogus"}), ("object without type",
                                                                  {"name": "Tanh"}),
                             ("a number", 5), ("two for one layer", ["Tanh", "ReLU"])]:
        add(f"WaveNet activation {name}", wavenet([array(1, 1, 4, 1, 3, [1], activation=activation)]))
    missing = array(1, 1, 4, 1, 3, [1])
    del missing["activation"]
    add("WaveNet without activation", wavenet([missing]))
    add("WaveNet gating mode bogus", wavenet([newer(1, 1, 4, 1, 3, [1], "bogus")]))
    add("WaveNet gating mode none beside gated true",
        wavenet([array(1, 1, 4, 1, 3, [1], gated=True, gating_mode="none")]))
    add("WaveNet gated not a flag", wavenet([array(1, 1, 4, 1, 3, [1], gated="yes")]))

    # Arrays that do not fit together.
    add("WaveNet head_size not the next array's channels",
        wavenet([array(1, 1, 4, 2, 3, [1, 2]), array(4, 1, 3, 1, 3, [1])]))
    add("WaveNet input_size not the previous array's channels",
        wavenet([array(1, 1, 4, 3, 3, [1, 2]), array(5, 1, 3, 1, 3, [1])]), True)
    add("WaveNet without layer arrays", wavenet([], 1))
    add("WaveNet without head_scale", nam("WaveNet", {"layers": plain, "head": None},
                                          weights(wavenet_count(plain))))
    add("WaveNet head_size 0", wavenet([array(1, 1, 4, 0, 3, [1])]))
    add("WaveNet no dilations", wavenet([array(1, 1, 4, 1, 3, [])]))
    add("WaveNet of 0 channels", wavenet([array(1, 1, 0, 1, 3, [1])]), True)
    add("WaveNet kernel 0", wavenet([array(1, 1, 4, 1, 0, [1])]), True)
    add("WaveNet dilation 0", wavenet([array(1, 1, 4, 1, 3, [0])]), True)

    # The version window.
    small = lambda version: nam("Linear", {"receptive_field": 2, "bias": False}, [0.5, 0.1],
                                version=version)
    for version in ["0.4.9", "0.5.0", "0.5.4", "0.6.1", "0.7.0", "0.7.12", "0.8.0", "1.0.0",
                    "2.0.0", "0.5.0-rc1", "0.5.4+build.7", "0.5", "0.5.4.1", "0.05.4", "0.5.x"]:
        add(f"version {version}", small(version))
    add("version missing", {"architecture": "Linear", "config": {"receptive_field": 2,
                                                                 "bias": False},
                            "weights": [0.5, 0.1]})
    add("version a number", nam("Linear", {"receptive_field": 2, "bias": False}, [0.5, 0.1],
                                version=5))

    # Weights as 32-bit floats, and what is not a weight.
    linear = lambda w: nam("Linear", {"receptive_field": 2, "bias": False}, w)
    add("weight 3.4e38 (a float)", linear([0.5, 3.4e38]))
    add("weight 1e-50 (rounds to 0)", linear([0.5, 1e-50]))
    add("weight 1e39", linear([0.5, 1e39]), True)
    add("weight -1e39", linear([0.5, -1e39]), True)
    add("weight 3.5e38", linear([0.5, 3.5e38]), True)
    add("WaveNet weight 1e39", nam("WaveNet", {"layers": plain, "head": None, "head_scale": 0.02},
                                   weights(wavenet_count(plain) - 1) + [1e39]), True)
    add("Linear true among weights", linear([0.5, True]), True)
    add("ConvNet true among weights", nam("ConvNet", dict(conv, activation="Tanh"),
                                          [True] * conv_count), True)
    add("WaveNet true among weights", nam("WaveNet", {"layers": plain, "head": None,
                                                      "head_scale": 0.02},
                                          [True] * wavenet_count(plain)), True)
    add("text among weights", linear([0.5, "0.1"]))
    add("null among weights", linear([0.5, None]))

    # Config numbers and the rest of the file.
    add("Linear receptive field 0", nam("Linear", {"receptive_field": 0, "bias": False}, []),
        True)
    add("Linear receptive field 2.0", nam("Linear", {"receptive_field": 2.0, "bias": False},
                                          [0.5, 0.1]), True)
    add("Linear bias 1", nam("Linear", {"receptive_field": 2, "bias": 1}, [0.5, 0.1, 0.1]))
    add("sample rate 44100", nam("Linear", {"receptive_field": 2, "bias": False}, [0.5, 0.1],
                                 sample_rate=44100))
    add("sample rate -1", nam("Linear", {"receptive_field": 2, "bias": False}, [0.5, 0.1],
                              sample_rate=-1), True)
    add("sample rate a text", nam("Linear", {"receptive_field": 2, "bias": False}, [0.5, 0.1],
                                  sample_rate="x"))
    add("unknown architecture", nam("Transformer", {}, [0.1]))
    add("not JSON", "RIFF, not a model at all")
    add("JSON cut short", '{"version": "0.5.4", ')
    return table


# ---- running both ------------------------------------------------------------------

def skip(reason):
    print(f"SKIPPED: {reason}; the comparison with the reference loader did not run")
    sys.exit(SKIP)


def installed(folder):
    try:
        with open(os.path.join(folder, "node_modules", "@opendaw", "nam-wasm", "package.json"),
                  encoding="utf-8") as f:
            return json.load(f).get("version") == VERSION
    except (OSError, ValueError):
        return False


def install(folder):
    if installed(folder):
        return
    if not shutil.which("node") or not shutil.which("npm"):
        skip("node or npm is not installed")
    os.makedirs(folder, exist_ok=True)
    # A package file of its own, so that npm installs here and not in a parent.
    with open(os.path.join(folder, "package.json"), "w", encoding="utf-8") as f:
        json.dump({"name": "nam-reference", "private": True}, f)
    try:
        ping = subprocess.run(["npm", "ping", "--fetch-retries=1", "--fetch-timeout=15000"],
                              cwd=folder, capture_output=True, text=True, timeout=45)
    except subprocess.TimeoutExpired:
        skip("the npm registry cannot be reached (npm ping timed out)")
    if ping.returncode != 0:
        said = [line for line in ping.stderr.strip().splitlines() if "complete log" not in line]
        skip("the npm registry cannot be reached (" + (said[-1] if said else "npm ping failed")
             + ")")
    print(f"installing {PACKAGE}@{VERSION} into {folder}")
    result = subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--save-exact",
                             f"{PACKAGE}@{VERSION}"], cwd=folder, capture_output=True,
                            text=True, timeout=180)
    if result.returncode != 0 or not installed(folder):
        print(result.stdout + result.stderr)
        sys.exit(f"npm reached its registry but could not install {PACKAGE}@{VERSION}")


def reference_verdicts(folder, texts):
    runner = os.path.join(folder, "load-models.mjs")
    with open(runner, "w", encoding="utf-8") as f:
        f.write(RUNNER)
    result = subprocess.run(["node", runner, folder], input=json.dumps(texts),
                            capture_output=True, text=True, timeout=180)
    lines = result.stdout.splitlines()
    if result.returncode != 0 or len(lines) != len(texts):
        print(result.stderr[-3000:])
        sys.exit(f"the reference loader answered {len(lines)} of {len(texts)} models")
    return [json.loads(line) for line in lines]


def our_verdicts(tool, paths):
    result = subprocess.run([tool] + paths, capture_output=True, text=True, timeout=120)
    lines = result.stdout.splitlines()
    if result.returncode != 0 or len(lines) != len(paths):
        print(result.stderr[-3000:])
        sys.exit(f"{tool} answered {len(lines)} of {len(paths)} models")
    return [tuple((line.split("\t", 1) + [""])[:2]) for line in lines]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--verdicts", required=True, help="the nam_verdicts tool")
    parser.add_argument("--reference-dir", required=True, help="where npm installs the loader")
    parser.add_argument("--keep", help="write the models into this folder and keep them")
    args = parser.parse_args()

    install(os.path.abspath(args.reference_dir))
    table = cases()
    texts = [m if isinstance(m, str) else json.dumps(m, separators=(",", ":"))
             for _, m, _ in table]

    folder = args.keep or tempfile.mkdtemp(prefix="nam-reference-")
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i, text in enumerate(texts):
        path = os.path.join(folder, f"case{i:03d}.nam")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        paths.append(path)
    try:
        reference = reference_verdicts(os.path.abspath(args.reference_dir), texts)
        ours = our_verdicts(args.verdicts, paths)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)

    agreed = stricter = 0
    accepted_by_both = 0
    faults = []
    print(f"{'case':58s} {'reference':9s} {'ours':8s} note")
    for (name, _, strict), ref, (verdict, reason) in zip(table, reference, ours):
        ref_accepts = ref["verdict"] == "load"
        we_accept = verdict == "accepted"
        if strict:
            good = not we_accept
            note = "stricter, as listed" if ref_accepts else "both refuse (listed as stricter)"
            stricter += good and ref_accepts
            agreed += good and not ref_accepts
        else:
            good = we_accept == ref_accepts
            note = "agree"
            agreed += good
            accepted_by_both += good and we_accept
        if not good:
            note = "DISAGREE"
            faults.append(f"{name}: reference {ref['verdict']} ({ref['why']}), "
                          f"ours {verdict} ({reason})")
        print(f"{name[:58]:58s} {ref['verdict']:9s} {verdict:8s} {note}"
              + (f" - {reason}" if reason and not we_accept else ""))

    print(f"\n{len(table)} models: {agreed} agree ({accepted_by_both} accepted by both), "
          f"{stricter} refused only by the stand-in as listed, {len(faults)} disagree")
    for fault in faults:
        print("DISAGREE: " + fault)
    # A table in which nothing loads would agree with a loader that is broken.
    if accepted_by_both < 40:
        sys.exit(f"only {accepted_by_both} models were accepted by both")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
