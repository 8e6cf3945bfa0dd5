#!/usr/bin/env python3
"""Writes the broken-file corpus into tests/data/broken/.

For each file type the program imports (.prst presets, .wav impulse responses,
.nam tone models, .bin firmware) one good file, which the simulated "Cinder Deck"
takes, and the broken forms of it that every workflow must refuse with a clear
message, sending nothing to the device and writing nothing:

    truncated        the good file cut short, as by an interrupted copy
    zero-length      an empty file
    huge-size-field  a length or size field far larger than the file
    wrong-magic      another kind of file under the extension
    wrong-crc        one content byte changed after the checksum was taken
    wrong-model      a file for another model (.prst, .bin)
    wrong-structure  a .nam that is JSON, but not a tone model

A directory named like a file, a file that cannot be read and a file whose name
is not valid UTF-8 cannot be kept portably in git: the test makes those itself.
The output is the same on every run.

    scripts/make-broken-files.py [OUTPUT_FOLDER]
"""

import json
import pathlib
import struct
import sys

from file_formats import PRST_HEADER, chunk, firmware_file, inner, prst_file, record, riff_wave, \
    wav_format

# ---- .prst: 16-byte model name, 4 reserved, CRC-8 of the payload, payload ----


def le32s(values):
    return b"".join(struct.pack("<i", v) for v in values)


def preset_payload(name, slots=10, params=2):
    """A plain preset: version and machine, slot counts, volume and tempo, the
    slots (no user IR, no clone) and one footswitch record."""
    head = struct.pack("<i", 7) + name.encode("ascii").ljust(16, b"\0")
    body = record(255, inner(bytes([0, 2, 1, 1]), b"Cinder Deck"))
    body += record(0, inner(struct.pack("<i", slots), struct.pack("<i", params)))
    body += record(1, inner(struct.pack("<h", 90), struct.pack("<h", 120)))
    module_ids = [1001 + i for i in range(slots)]
    body += record(2, inner(struct.pack("<i", 0b11), bytes(range(slots)), le32s(module_ids),
                            bytes(4 * slots * params)))
    body += record(3, le32s([0, 1, 2, 3]))
    return head + body


def prst_files():
    payload = preset_payload("Broken Test")
    good = prst_file("Cinder Deck", payload)
    # The size field of the last sub-record claims 32767 bytes; the checksum agrees.
    last = len(payload) - len(record(3, le32s([0, 1, 2, 3])))
    huge = bytearray(payload)
    huge[last + 2:last + 4] = struct.pack("<h", 0x7FFF)
    damaged = bytearray(good)
    damaged[PRST_HEADER + 30] ^= 0x01
    return {
        "good.prst": good,
        "truncated.prst": good[:len(good) // 2],
        "zero-length.prst": b"",
        "huge-size-field.prst": prst_file("Cinder Deck", bytes(huge)),
        # An archive renamed: its first bytes are no model name.
        "wrong-magic.prst": b"PK\x03\x04\x14\x00\x00\x00\x08\x00" + bytes(range(40)),
        "wrong-crc.prst": bytes(damaged),
        "wrong-model.prst": prst_file("TONEKILN", payload),
    }


# ---- .wav: 24-bit mono at 44 100 Hz ----------------------------------------------


def wav_file(samples, riff=b"RIFF", data_size=None):
    pcm = b"".join(struct.pack("<i", s)[:3] for s in samples)
    fmt = wav_format(1, 1, 44100, 24)
    return riff_wave(chunk(b"fmt ", fmt) + chunk(b"data", pcm, data_size), riff=riff)


def wav_files():
    samples = [((i * 40009) % 0x1000000) - 0x800000 for i in range(300)]
    good = wav_file(samples)
    return {
        "good.wav": good,
        # The data chunk says 900 bytes; half of them are there.
        "truncated.wav": good[:44 + 450],
        "zero-length.wav": b"",
        # A data chunk that claims almost 4 GiB in front of 300 samples.
        "huge-size-field.wav": wav_file(samples[:100], data_size=0xFFFFFFF0),
        # A big-endian RIFF ("RIFX") is not a file the device reads.
        "wrong-magic.wav": wav_file(samples, riff=b"RIFX"),
    }


# ---- .nam: a JSON tone model -------------------------------------------------------


def nam_text(model):
    return json.dumps(model, separators=(",", ":")).encode("utf-8")


def linear_model(receptive_field=8):
    return {
        "version": "0.5.4",
        "architecture": "Linear",
        "config": {"receptive_field": receptive_field, "bias": True},
        "weights": [round(0.5 / (i + 1), 6) for i in range(receptive_field)] + [0.0],
        "sample_rate": 48000,
    }


def nam_files():
    good = nam_text(linear_model())
    huge = linear_model()
    huge["config"]["receptive_field"] = 2**64 - 1
    return {
        "good.nam": good,
        "truncated.nam": good[:len(good) // 2],
        "zero-length.nam": b"",
        "huge-size-field.nam": nam_text(huge),
        # A picture under the extension: not JSON at all.
        "wrong-magic.nam": b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR" + bytes(range(32)),
        # JSON, but a list of numbers rather than a model.
        "wrong-structure.nam": b"[0.25,0.5,0.125]",
    }


# ---- .bin: our firmware file (docs/firmware-file.md) ---------------------------


def bin_files():
    body = bytes((i * 37 + 11) & 0xFF for i in range(256))
    newer = (1, 3, 0)  # above the Cinder Deck's factory V1.2.0
    good = firmware_file("Cinder Deck", newer, body)
    damaged = bytearray(good)
    damaged[32 + 100] ^= 0x01
    return {
        "good.bin": good,
        "truncated.bin": good[:len(good) // 2],
        "zero-length.bin": b"",
        "huge-size-field.bin": firmware_file("Cinder Deck", newer, body, length=0xFFFFFFFF),
        "wrong-magic.bin": firmware_file("Cinder Deck", newer, body, mark=b"ELF\x7f"),
        "wrong-crc.bin": bytes(damaged),
        "wrong-model.bin": firmware_file("TONEKILN", newer, body),
    }


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "tests" / "data" / "broken"
    out.mkdir(parents=True, exist_ok=True)
    files = {}
    for make in (prst_files, wav_files, nam_files, bin_files):
        files.update(make())
    for name, data in sorted(files.items()):
        (out / name).write_bytes(data)
    print(f"{len(files)} files in {out}")


if __name__ == "__main__":
    main()
