#!/usr/bin/env python3
"""Writes the five module catalogues in assets/data/ from the tables below.

The catalogues are ours: every module name is made up. The simulated devices in
native/ read their user-IR and clone module ids from the same files, so changing a
table here and running this script again keeps both sides in step.

    python3 native/tools/make_catalogues.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "assets", "data")

# Per model: file code, id offset (KTR3 and KTR7 share their module ids, because
# their presets travel between them), the categories it offers, and whether its CAB
# category holds a user IR loader.
MODELS = [
    ("ktr3", 0, False),
    ("ktr7", 0, False),
    ("kvl8", 200, False),
    ("kcb4", 100, False),
    ("kro9", 300, True),
]


def alg(name, alg_id, default, lo, hi, step=1, unit="", knob=0, sync=0, widget="knob"):
    shown = [{"code": 0, "min": lo, "max": hi, "range": f"{lo}-{hi}", "showValue": unit}]
    entry = {
        "name": name,
        "algId": alg_id,
        "sync": sync,
        "knobId": knob,
        "defaultValue": default,
        "valueRange": f"{lo}~{hi}",
        "min": lo,
        "max": hi,
        "step": step,
        "code": f"P{alg_id}",
        "widgetType": widget,
        "show": shown,
    }
    return entry


def params(*names_defaults):
    out = []
    for i, (name, default, lo, hi, unit) in enumerate(names_defaults):
        out.append(alg(name, i, default, lo, hi, 1, unit, knob=i))
    return out


GAIN = ("Gain", 50, 0, 100, "%")
LEVEL = ("Level", 60, 0, 100, "%")
TONE = ("Tone", 50, 0, 100, "%")
BASS = ("Bass", 50, 0, 100, "%")
MID = ("Middle", 50, 0, 100, "%")
TREBLE = ("Treble", 50, 0, 100, "%")
MIX = ("Mix", 35, 0, 100, "%")
RATE = ("Rate", 40, 0, 100, "%")
DEPTH = ("Depth", 50, 0, 100, "%")
TIME = ("Time", 380, 20, 1500, "ms")
FEEDBACK = ("Feedback", 30, 0, 100, "%")
DECAY = ("Decay", 45, 0, 100, "%")
THRESH = ("Threshold", -40, -80, 0, "dB")

# Category id, category name, module type text, modules (name, description, parameters).
CATEGORIES = [
    (1, "DYN", "Dynamics", [
        ("Quiet Gate", "Closes below the threshold to keep the noise out.", params(THRESH, ("Release", 30, 0, 100, "%"))),
        ("Squeeze Comp", "Even compressor for clean parts.", params(("Sustain", 50, 0, 100, "%"), LEVEL, ("Attack", 20, 0, 100, "%"))),
    ]),
    (2, "DRV", "Drive", [
        ("Ember Drive", "Warm low-gain overdrive.", params(GAIN, TONE, LEVEL)),
        ("Moth Fuzz", "Thick, woolly fuzz.", params(("Fuzz", 70, 0, 100, "%"), TONE, LEVEL)),
        ("Glow Boost", "Clean boost with a gentle top lift.", params(("Boost", 40, 0, 100, "%"), LEVEL)),
    ]),
    (3, "AMP", "Amp", [
        ("Tarn Clean", "Glassy clean with deep headroom.", params(GAIN, BASS, MID, TREBLE, ("Presence", 45, 0, 100, "%"), ("Master", 55, 0, 100, "%"))),
        ("Brindle Crunch", "Mid-forward crunch.", params(GAIN, BASS, MID, TREBLE, ("Master", 55, 0, 100, "%"))),
        ("Kestrel Lead", "Smooth singing lead.", params(GAIN, BASS, MID, TREBLE, ("Presence", 60, 0, 100, "%"), ("Master", 50, 0, 100, "%"))),
        ("Slate Hi-Gain", "Tight modern high gain.", params(GAIN, BASS, MID, TREBLE, ("Depth", 50, 0, 100, "%"), ("Master", 45, 0, 100, "%"))),
    ]),
    (4, "CAB", "Cab", [
        ("Oak 1x12", "Open-back single speaker.", params(("Mic Position", 30, 0, 100, "%"), LEVEL)),
        ("Pine 2x12", "Balanced two-speaker cabinet.", params(("Mic Position", 40, 0, 100, "%"), LEVEL)),
        ("Granite 4x12", "Closed-back four-speaker cabinet.", params(("Mic Position", 50, 0, 100, "%"), LEVEL)),
    ]),
    (5, "EQ", "EQ", [
        ("Five Band EQ", "Graphic equaliser.", params(("100 Hz", 0, -12, 12, "dB"), ("400 Hz", 0, -12, 12, "dB"), ("1 kHz", 0, -12, 12, "dB"), ("3 kHz", 0, -12, 12, "dB"), ("6 kHz", 0, -12, 12, "dB"))),
        ("Tilt EQ", "One knob from dark to bright.", params(("Tilt", 0, -10, 10, "dB"), LEVEL)),
    ]),
    (6, "MOD", "Modulation", [
        ("Ripple Chorus", "Lush two-voice chorus.", params(RATE, DEPTH, MIX)),
        ("Tide Phaser", "Four-stage phaser.", params(RATE, DEPTH, ("Feedback", 40, 0, 100, "%"))),
        ("Warble Vibe", "Pitch vibrato.", params(RATE, DEPTH)),
    ]),
    (7, "DLY", "Delay", [
        ("Dusty Tape", "Tape echo with wow and flutter.", params(TIME, FEEDBACK, MIX)),
        ("Clear Digital", "Clean digital repeats.", params(TIME, FEEDBACK, MIX)),
    ]),
    (8, "RVB", "Reverb", [
        ("Wide Hall", "Large concert hall.", params(DECAY, ("Pre Delay", 20, 0, 200, "ms"), MIX)),
        ("Bright Plate", "Dense metal plate.", params(DECAY, TONE, MIX)),
    ]),
    (9, "VOL", "Volume", [
        ("Volume Pedal", "Expression-controlled volume.", params(("Volume", 100, 0, 100, "%"))),
    ]),
]

IR_MODULES = [(f"User IR {n}", "Loads the impulse response stored in user slot %d." % n) for n in range(1, 6)]
CLONE_MODULES = [(f"Sound Clone {n}", "Plays the tone capture stored in clone slot %d." % n) for n in range(1, 6)]


CN_PARAMS = {
    "Gain": "增益", "Level": "电平", "Tone": "音色", "Bass": "低音", "Middle": "中音",
    "Treble": "高音", "Mix": "混合", "Rate": "速率", "Depth": "深度", "Time": "时间",
    "Feedback": "反馈", "Decay": "衰减", "Threshold": "阈值", "Release": "释放",
    "Sustain": "延音", "Attack": "起音", "Fuzz": "失真", "Boost": "提升", "Presence": "临场感",
    "Master": "总音量", "Mic Position": "话筒位置", "Tilt": "倾斜", "Pre Delay": "预延迟",
    "Volume": "音量",
}

CN_TYPES = {
    "Dynamics": "动态效果", "Drive": "过载效果", "Amp": "箱头模拟", "Cab": "箱体模拟", "EQ": "均衡器",
    "Modulation": "调制效果", "Delay": "延迟效果", "Reverb": "混响效果", "Volume": "音量控制",
    "User IR": "用户脉冲响应", "Clone": "音色克隆", "Sound Clone": "音色克隆",
}


def module(fxid, name, mtype, description, algs, origin="Brevane"):
    return {
        "fxid": fxid,
        "fxtitle": name,
        "name": name,
        "type": mtype,
        "origin": origin,
        "mark": "",
        "associationId": 0,
        "remark": "",
        "descriptionCn": CN_TYPES.get(mtype, mtype) + "：" + name,
        "descriptionEn": description,
        "style": 0,
        "paraCn": "，".join(CN_PARAMS.get(a["name"], a["name"]) for a in algs),
        "paraEn": ", ".join(a["name"] for a in algs),
        "alg": algs,
    }


def catalogue(offset, cab_user_ir):
    # "IR" comes before "CAB": the program collects the user-IR ids in file order, and
    # slot i of the IR list is the i-th id, so the CAB loader of KRO9 must come last.
    cats = []
    ir = [module(10000 + offset + n, name, "User IR", description, params(LEVEL))
          for n, (name, description) in enumerate(IR_MODULES, start=1)]
    cats.append({"name": "IR", "moduleId": 10, "module": ir})
    clones = []
    for n, (name, description) in enumerate(CLONE_MODULES, start=1):
        mtype = "Clone" if n % 2 else "Sound Clone"
        clones.append(module(11000 + offset + n, name, mtype, description, params(GAIN, LEVEL)))
    cats.append({"name": "Clone", "moduleId": 11, "module": clones})
    for cat_id, cat_name, mtype, mods in CATEGORIES:
        entries = []
        for n, (name, description, algs) in enumerate(mods, start=1):
            entries.append(module(cat_id * 1000 + offset + n, name, mtype, description, algs))
        if cat_name == "CAB" and cab_user_ir:
            entries.append(module(cat_id * 1000 + offset + 9, "Cab User IR", "User IR",
                                  "Cabinet slot that loads a user impulse response.",
                                  params(LEVEL)))
        cats.append({"name": cat_name, "moduleId": cat_id, "module": entries})
    return {"modules": cats}


def render(data):
    """Indented down to the modules, one line per parameter: small and still readable."""
    dump = lambda v: json.dumps(v, ensure_ascii=False)
    lines = ['{"modules": [']
    for ci, cat in enumerate(data["modules"]):
        lines.append(f' {{"name": {dump(cat["name"])}, "moduleId": {cat["moduleId"]}, "module": [')
        for mi, mod in enumerate(cat["module"]):
            head = {k: v for k, v in mod.items() if k != "alg"}
            lines.append("  " + dump(head)[:-1] + ', "alg": [')
            for ai, a in enumerate(mod["alg"]):
                lines.append("   " + dump(a) + ("," if ai + 1 < len(mod["alg"]) else ""))
            lines.append("  ]}" + ("," if mi + 1 < len(cat["module"]) else ""))
        lines.append(" ]}" + ("," if ci + 1 < len(data["modules"]) else ""))
    lines.append("]}")
    return "\n".join(lines) + "\n"


def main():
    os.makedirs(OUT, exist_ok=True)
    for code, offset, cab_user_ir in MODELS:
        path = os.path.join(OUT, f"{code}_module_data.json")
        with open(path, "w", encoding="utf-8") as f:
            f.write(render(catalogue(offset, cab_user_ir)))


if __name__ == "__main__":
    main()
