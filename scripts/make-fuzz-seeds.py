#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) and
their dictionaries (fuzz/dict/<target>.dict). Every seed is small and made
here from fixed values, so running the script again writes the same files.
Files of a target's corpus that this script did not write (inputs that a
fuzzing run found worth keeping) are left alone."""
import json
import math
import os
import struct
import sys

from file_formats import chunk, crc8, inner, le, prst_file, record, riff_wave, text_field, tone_crc, \
    wav_format

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FUZZ = os.path.join(ROOT, "fuzz")

PORT_NAMES = ["Cinder Deck", "Ember Scout", "Veloran 4", "TONEKILN", "Reef Otter"]


# ---- the device's answers -------------------------------------------------------

def preset_payload(number, name, slots=3, params=2, version=(0, 2, 1, 1), machine="Cinder Deck",
                   ids=(10001, 11002, 42)):
    head = le(number, 4) + text_field(name, 16)
    ids = list(ids)[:slots] + [0] * max(0, slots - len(ids))
    mask = sum(1 << i for i in range(slots) if i % 2 == 0)
    param_bytes = b"".join(struct.pack("<f", 0.5 * (i + 1)) for i in range(slots * params))
    if slots * params:
        param_bytes = b"\xff\xff\xff\xff" + param_bytes[4:]
    body = record(0, inner(le(slots, 4), le(params, 4)))
    body += record(1, inner(le(80, 2), le(120, 2)))
    body += record(2, inner(le(mask, 4), bytes(range(slots)),
                            b"".join(le(i, 4) for i in ids), param_bytes))
    body += record(3, b"\x01\x02")  # footswitches: skipped
    body += record(255, inner(bytes(version), machine.encode()))
    return head + body


def slot_list(states, names):
    return bytes(states) + b"".join(text_field(n, 16) for n in names)


def sub_records_seeds():
    return {
        "empty": b"",
        "one": record(0x0101, [0, 2, 1, 1]),
        "three": record(1, [1]) + record(2, []) + record(0x7FFF, b"abc"),
        "cut-short": record(5, b"abcdef")[:7],
        "negative-size": le(1, 2) + le(0x8000, 2) + b"xy",
        "nested": record(2, inner(b"\x01\x00\x00\x00", b"\x00\x01", b"\x11\x27\x00\x00")),
    }


def global_data_seeds():
    return {
        "release": record(0x0101, [0, 2, 1, 1]),
        "test-firmware": record(0x0101, [3, 2, 1, 0]),
        "with-others": record(0x0100, b"\x05") + record(0x0101, [9, 0, 1, 1]) + record(0x0200, b"x"),
        "too-short-version": record(0x0101, [1, 2]),
        "cut-in-size": le(0x0101, 2) + b"\x04",
        "negative-size": le(0x0101, 2) + le(0xFFFF, 2) + b"\x00\x01\x02\x01",
        "claims-more": record(0x0101, [0, 2, 1, 1])[:6],
    }


def item_lists_seeds():
    presets = b"".join(le(i, 4) + text_field("Preset %02d" % i, 16) for i in range(6))
    names = ["Studio 412", "", "Bright Room", "", "Dark Vintage"]
    return {
        "presets": b"\x00" + presets,
        "presets-misnumbered": b"\x00" + le(7, 4) + text_field("Seven", 16) + b"\x01\x02",
        "presets-odd-name": b"\x00" + le(0, 4) + b"Caf\xc3\xa9\x01name\x00\x00\x00\x00\x00\x00",
        "clones": b"\x01" + slot_list([0, 1, 0, 1, 0], ["Tweed Capture", "", "Crunch", "", "Lead"]),
        "clones-short": b"\x01" + bytes([0, 1, 0]),
        "irs": b"\x02" + slot_list([0, 1, 0, 1, 0], names),
        "irs-cut-in-names": b"\x02" + slot_list([0, 0, 0, 0, 0], names)[:40],
    }


def preset_payload_seeds():
    return {
        "three-slots": preset_payload(3, "My Clean"),
        "ten-slots": preset_payload(12, "Ten", slots=10, params=1),
        "no-slots": preset_payload(0, "Empty", slots=0, params=0),
        "test-firmware": preset_payload(1, "Beta", version=(3, 2, 1, 0)),
        "head-only": le(0, 4) + text_field("Head", 16),
        "short-slot-record": le(0, 4) + text_field("X", 16)
        + record(0, inner(le(4, 4), le(2, 4))) + record(2, inner(le(1, 4), b"\x00")),
        "negative-counts": le(0, 4) + text_field("Y", 16) + record(0, inner(le(-1, 4), le(2, 4))),
    }


def preset_chain_seeds():
    # The target's catalogue knows 10001 (one parameter) and 2001 (three).
    seeds = dict(preset_payload_seeds())
    seeds["known-modules"] = preset_payload(5, "Known", slots=4, params=3, ids=(2001, 10001, 2001, 7))
    seeds["few-words"] = preset_payload(6, "Few", slots=2, params=1, ids=(2001, 2001))
    seeds["slots-no-record"] = le(0, 4) + text_field("Z", 16) + record(0, inner(le(3, 4), le(2, 4)))
    return seeds


def prst_seeds():
    seeds = {}
    for pick, name in enumerate(PORT_NAMES):
        payload = preset_payload(pick, "Prst %d" % pick, machine=name)
        seeds["good-%d" % pick] = bytes([pick]) + prst_file(name, payload)
    payload = preset_payload(1, "Foreign")
    seeds["wrong-model"] = bytes([0]) + prst_file("Reef Otter", payload)
    seeds["bad-crc"] = bytes([0]) + text_field("Cinder Deck", 16) + bytes(4) \
        + bytes([crc8(payload) ^ 1]) + payload
    seeds["no-device"] = bytes([len(PORT_NAMES)]) + text_field("Cinder Deck", 16) + bytes(5)
    seeds["short-payload"] = bytes([0]) + prst_file("Cinder Deck", b"abc")
    return seeds


# ---- WAV files ------------------------------------------------------------------

def wav(channels, rate, bits, frames, fmt_tag=1, extra=b"", before_fmt=b"", after_fmt=b""):
    fmt = wav_format(fmt_tag, channels, rate, bits, extra)
    data = bytearray()
    for i in range(frames):
        value = math.sin(i * 0.3) * 0.6 * math.exp(-i / 40.0)
        for _ in range(channels):
            if fmt_tag == 3:
                data += struct.pack("<f", value)
            elif bits == 8:
                data += bytes([int(128 + value * 127)])
            else:
                full = (1 << (bits - 1)) - 1
                data += le(int(round(value * full)), bits // 8)
    return riff_wave(before_fmt + chunk(b"fmt ", fmt) + after_fmt + chunk(b"data", bytes(data)))


def extensible(channels, rate, bits, frames):
    extra = struct.pack("<HHI", 22, bits, 0) + bytes.fromhex("0100000000001000800000aa00389b71")
    return wav(channels, rate, bits, frames, fmt_tag=0xFFFE, extra=extra)


def wav_reader_seeds():
    junk = chunk(b"JUNK", bytes(28))
    return {
        "mono-24-44k": wav(1, 44100, 24, 64),
        "mono-24-44k-list": wav(1, 44100, 24, 40, after_fmt=chunk(b"LIST", b"INFOISFT\x04\x00\x00\x00ours")),
        "junk-first": wav(1, 44100, 24, 32, before_fmt=junk),
        "stereo-16-48k": wav(2, 48000, 16, 48),
        "fmt-18": wav(1, 44100, 24, 20, extra=b"\x00\x00"),
        "float-32": wav(1, 44100, 32, 20, fmt_tag=3),
        "extensible": extensible(1, 44100, 24, 20),
        "data-odd-size": wav(1, 44100, 24, 10)[:-2],
        "empty-data-then-data": wav(1, 44100, 24, 0)[:-8] + chunk(b"data", b"") + chunk(b"data", bytes(9)),
        "not-riff": b"RIFX" + bytes(40),
    }


def sim_wav_seeds():
    return {
        "mono-24-44k": wav(1, 44100, 24, 48),
        "stereo-16-48k": wav(2, 48000, 16, 48),
        "mono-8-22k": wav(1, 22050, 8, 40),
        "float-32-96k": wav(1, 96000, 32, 64, fmt_tag=3),
        "extensible-quad": extensible(4, 44100, 24, 16),
        "junk-first": wav(1, 32000, 16, 30, before_fmt=chunk(b"JUNK", bytes(28))),
        "header-only": wav(1, 44100, 16, 0),
    }


# ---- tone captures --------------------------------------------------------------

def tone_record(magic=b"VTSI", extend_size=64, extend_len=None, rtype=0, version=0, pair_b=600,
                good_crc=True):
    extend_len = extend_size if extend_len is None else extend_len
    data = b"".join(struct.pack("<d", v) for v in (48000.0, 0.0, 5.0, -18.0, 0.0, -1.0, 1.0, 0.0, 12.0, 12.0))
    data = data[:-8] + b"\xff" * 8  # an all-ones real reads as -1.0
    data += b"".join(struct.pack("<f", v) for v in (32.0, 1.0, 0.0, 0.0))
    data += le(1, 4) + le(33, 4) + le(640, 4) + le(pair_b, 4)
    total = 136 + extend_len
    head = magic + le(total, 4) + b"\x00\x00" + b"\x00\x00" + le(33, 4) + bytes([1, 0, rtype, version]) \
        + le(extend_size, 4)
    out = bytearray(head + data + bytes((i * 7) & 0xFF for i in range(extend_len)))
    crc = tone_crc(out[12:total])
    if not good_crc:
        crc ^= 0x0101
    out[8:10] = le(crc, 2)
    return bytes(out)


def tone_capture_seeds():
    return {
        "small": tone_record(),
        "large-claim": tone_record(extend_size=8704, extend_len=100),
        "zksi": tone_record(magic=b"ZKSI"),
        "bad-crc": tone_record(good_crc=False),
        "type-1": tone_record(rtype=1),
        "negative-extend": tone_record(extend_size=-5, extend_len=8),
        "fixed-part-only": tone_record(extend_size=0, extend_len=0),
        "short": tone_record()[:100],
    }


def nam(architecture, config, weights, version="0.5.4", **extra):
    body = {"version": version, "architecture": architecture, "config": config,
            "weights": weights}
    body.update(extra)
    return json.dumps(body, separators=(",", ":")).encode()


def sim_nam_seeds():
    # Each accepted seed holds the exact weight count of its configuration.
    lstm_weights = [0.01 * (i % 7) for i in range(4 * 2 * (1 + 2) + 4 * 2 + 2 * 2 + 2 + 1)]
    layer = {"input_size": 1, "condition_size": 1, "channels": 2, "head_size": 1, "kernel_size": 3,
             "dilations": [1, 2], "activation": "Tanh", "gated": False, "head_bias": True}
    newer = {"input_size": 1, "condition_size": 1, "channels": 4, "head_size": 1,
             "kernel_size": 3, "dilations": [1, 2], "activation": {"type": "Tanh"},
             "gating_mode": ["none", "gated"], "bottleneck": 2, "head_bias": False,
             "layer1x1": {"active": True, "groups": 1}}
    return {
        "linear": nam("Linear", {"receptive_field": 4, "bias": True}, [0.5, 0.25, 0.125, 0.0, 0.1],
                      sample_rate=48000, metadata={"loudness": -18.5, "gain": 0.4}),
        "linear-large": nam("Linear", {"receptive_field": 700, "bias": False},
                            [0.001 * (i % 13) for i in range(700)]),
        "lstm": nam("LSTM", {"num_layers": 1, "input_size": 1, "hidden_size": 2}, lstm_weights),
        "convnet": nam("ConvNet", {"channels": 2, "dilations": [1, 2, 4], "batchnorm": True,
                                   "activation": "Tanh"}, [0.01 * (i % 5) for i in range(50)]),
        "wavenet": nam("WaveNet", {"layers": [layer], "head": None, "head_scale": 0.02},
                       [0.01 * (i % 9) for i in range(50)]),
        "wavenet-newer": nam("WaveNet", {"layers": [newer], "head": None, "head_scale": 0.02},
                             [0.01 * (i % 9) for i in range(115)]),
        "old-version": nam("Linear", {"receptive_field": 1, "bias": False}, [1.0], version="0.4.0"),
        "new-version": nam("Linear", {"receptive_field": 1, "bias": False}, [1.0], version="0.8.0"),
        "float-overflow": nam("Linear", {"receptive_field": 2, "bias": False}, [1.0, 1e39]),
        "wrong-count": nam("Linear", {"receptive_field": 3, "bias": True}, [1.0]),
        "not-json": b"{\"version\": \"0.5.0\", ",
    }


# ---- the rest ---------------------------------------------------------------------

def catalogue_seeds():
    alg = {"name": "Level", "algId": 0, "sync": 0, "knobId": 0, "defaultValue": 60,
           "valueRange": "0~100", "min": 0, "max": 100, "step": 1, "code": "P0",
           "widgetType": "knob", "show": [{"code": 0, "min": 0, "max": 100, "range": "0-100",
                                           "showValue": "%"}]}
    module = {"fxid": 10001, "fxtitle": "User IR 1", "name": "User IR 1", "type": "User IR",
              "origin": "Brevane", "mark": "", "associationId": 0, "remark": "", "style": 0,
              "paraCn": "电平", "paraEn": "Level", "alg": [alg]}
    texts = {
        "one-category": {"modules": [{"name": "IR", "moduleId": 10, "module": [module]}]},
        "text-numbers": {"modules": [{"name": "Clone", "moduleId": 11, "module": [
            dict(module, fxid="11001", alg=[dict(alg, algId="3", min="0.5", max="1e2", step="0.5")])]}]},
        "two-categories": {"modules": [{"name": "IR", "moduleId": 10, "module": [module]},
                                       {"name": "CAB", "moduleId": 43, "module": []}]},
        "missing-min": {"modules": [{"name": "IR", "moduleId": 10, "module": [
            dict(module, alg=[{k: v for k, v in alg.items() if k != "min"}])]}]},
        "not-a-list": {"modules": {"name": "IR"}},
        "fraction-id": {"modules": [{"name": "IR", "moduleId": 10.5, "module": []}]},
    }
    seeds = {k: json.dumps(v, ensure_ascii=False).encode() for k, v in texts.items()}
    seeds["malformed"] = b"{\"modules\": [ {\"name\": \"IR\", "
    return seeds


def firmware_version_seeds():
    head = bytearray(range(32))
    head[28:32] = b"V\x01\x02\x03"
    zero = bytearray(32)
    zero[28:32] = bytes([0, 1, 0, 12])
    return {
        "file-head": b"\x00" + bytes(head) + b"rest of the file",
        "file-head-zero-letter": b"\x00" + bytes(zero),
        "file-too-short": b"\x00" + bytes(head[:31]),
        "device-release": b"\x01V1.1.0",
        "device-big": b"\x01V1.12.345",
        "device-bad": b"\x01V1.1",
        "device-overflow": b"\x01V99999999999.1.2",
    }


def callback_message_seeds():
    def small(n):  # selector 4 gives (selector >> 3) - 8
        return bytes([((n + 8) << 3) | 4])

    def raw(n):
        return b"\x06" + le(n, 8)

    return {
        "state": small(0) + b"\x00" + raw(0x1234) + small(1),
        "receive": small(1) + b"\x01" + raw(0x55) + small(3) + raw(0x7FFF0000) + small(20),
        "receive-unused": small(1) + b"\x01" + raw(0) + small(3) + raw(0x7FFF0000) + small(20) + small(1),
        "receive-null-address": small(1) + b"\x01" + raw(0) + small(3) + small(0) + small(5),
        "receive-too-long": small(1) + b"\x01" + raw(0) + small(3) + raw(0x1000) + raw(1 << 21),
        "process": small(2) + b"\x02" + raw(0) + small(2) + small(5) + small(10) + small(1),
        "send": small(3) + b"\x03" + raw(0) + small(0x11) + small(7) + small(3),
        "wrong-entry": small(0) + b"\x01" + raw(0) + small(1),
        "unknown-kind": small(9) + b"\x00" + raw(0) + small(1),
        "too-short": small(2) + b"\x02" + raw(0),
    }


def backup_manifest_seeds():
    def manifest(presets, fmt=1):
        return {
            "format": fmt, "model": "KTR7", "portName": "Cinder Deck", "firmware": "1.4.2",
            "created": "2026-12-17T14:03:05+01:00", "program": "0.1.0",
            "presets": presets,
            "irSlots": [{"slot": 1, "name": "Room", "used": True},
                        {"slot": 2, "name": "", "used": False}],
            "cloneSlots": [{"slot": 1, "name": "Amp", "used": True}],
        }

    def preset(position, file, sha="ab" * 32):
        return {"label": "P%02d" % (position + 1), "position": position, "name": "Clean",
                "file": file, "sha256": sha, "usesUserIr": False, "usesClone": position == 1}

    good = [preset(0, "P01-Clean.prst"), preset(1, "P02-Clean.prst")]
    return {
        "backup": json.dumps(manifest(good), indent=4).encode(),
        "outside-file": json.dumps(manifest([preset(0, "../x.prst")])).encode(),
        "position-twice": json.dumps(manifest([preset(0, "a.prst"), preset(0, "b.prst")])).encode(),
        "short-sha": json.dumps(manifest([preset(0, "a.prst", "abc")])).encode(),
        "format-2": json.dumps(manifest(good, 2)).encode(),
        "not-json": b'{"format": 1,',
    }


DICTS = {
    "wav_reader": ["RIFF", "WAVE", "fmt ", "data", "JUNK", "LIST", "fact",
                   "\\x10\\x00\\x00\\x00", "\\x01\\x00", "\\x18\\x00", "\\x44\\xac\\x00\\x00"],
    "sim_wav": ["RIFF", "WAVE", "fmt ", "data", "JUNK", "fact", "\\x01\\x00", "\\x03\\x00",
                "\\xfe\\xff", "\\x10\\x00", "\\x18\\x00", "\\x20\\x00", "\\x44\\xac\\x00\\x00"],
    "catalogue": ["\"modules\"", "\"module\"", "\"name\"", "\"moduleId\"", "\"fxid\"", "\"alg\"",
                  "\"algId\"", "\"sync\"", "\"knobId\"", "\"min\"", "\"max\"", "\"step\"",
                  "\"show\"", "\"type\"", "1e308", "-0", "\"1.5\"", "null", "true", "[]", "{}"],
    "sim_nam": ["\"version\"", "\"architecture\"", "\"config\"", "\"weights\"", "\"Linear\"",
                "\"LSTM\"", "\"ConvNet\"", "\"WaveNet\"", "\"receptive_field\"", "\"bias\"",
                "\"num_layers\"", "\"input_size\"", "\"hidden_size\"", "\"channels\"",
                "\"dilations\"", "\"batchnorm\"", "\"activation\"", "\"layers\"",
                "\"head_scale\"", "\"condition_size\"", "\"head_size\"", "\"kernel_size\"",
                "\"gated\"", "\"head_bias\"", "\"sample_rate\"", "\"metadata\"", "\"loudness\"",
                "\"0.5.0\"", "\"0.5.0-rc1\"", "\"0.7.0\"", "\"0.8.0\"", "1e400", "1e39", "true",
                "false", "null", "\"gating_mode\"", "\"none\"", "\"blended\"", "\"type\"",
                "\"bottleneck\"", "\"layer1x1\"", "\"head1x1\"", "\"active\"", "\"groups\"",
                "\"out_channels\"", "\"kernel_sizes\"", "\"secondary_activation\"", "\"head\"",
                "\"Tanh\"", "\"ReLU\"", "\"PReLU\""],
    "tone_capture": ["VTSI", "ZKSI", "\\x00\\x0a\\x00\\x00", "\\x00\\x22\\x00\\x00",
                     "\\x88\\x0a\\x00\\x00", "\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff"],
    "firmware_version": ["V", "B", ".", "\\x01V", "V1.1.0", "2147483647"],
    "backup_manifest": ["\"format\"", "\"model\"", "\"portName\"", "\"firmware\"",
                        "\"created\"", "\"program\"", "\"presets\"", "\"label\"",
                        "\"position\"", "\"name\"", "\"file\"", "\"sha256\"",
                        "\"usesUserIr\"", "\"usesClone\"", "\"irSlots\"", "\"cloneSlots\"",
                        "\"slot\"", "\"used\"", "\".prst\"", "true", "false", "null"],
}


def write_target(name, seeds):
    folder = os.path.join(FUZZ, "corpus", name)
    os.makedirs(folder, exist_ok=True)
    for seed, data in seeds.items():
        with open(os.path.join(folder, "seed-" + seed), "wb") as f:
            f.write(data)


def main():
    targets = {
        "sub_records": sub_records_seeds(),
        "global_data": global_data_seeds(),
        "item_lists": item_lists_seeds(),
        "preset_payload": preset_payload_seeds(),
        "preset_chain": preset_chain_seeds(),
        "prst_file": prst_seeds(),
        "wav_reader": wav_reader_seeds(),
        "tone_capture": tone_capture_seeds(),
        "catalogue": catalogue_seeds(),
        "firmware_version": firmware_version_seeds(),
        "callback_message": callback_message_seeds(),
        "backup_manifest": backup_manifest_seeds(),
        "sim_nam": sim_nam_seeds(),
        "sim_wav": sim_wav_seeds(),
    }
    only = set(sys.argv[1:])
    for name, seeds in targets.items():
        if not only or name in only:
            write_target(name, seeds)
    os.makedirs(os.path.join(FUZZ, "dict"), exist_ok=True)
    for name, words in DICTS.items():
        with open(os.path.join(FUZZ, "dict", name + ".dict"), "w") as f:
            f.write("# Words the fuzzer splices into inputs; written by scripts/make-fuzz-seeds.py.\n")
            for i, word in enumerate(words):
                escaped = word.replace('"', '\\"') if not word.startswith("\\") else word
                f.write('w%d="%s"\n' % (i, escaped))


if __name__ == "__main__":
    main()
