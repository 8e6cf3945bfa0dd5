#!/usr/bin/env python3
"""Writes sample firmware files for the simulated devices into examples/firmware/.

For every model: one version older than the factory firmware of the simulated
device, the same version, a newer one, and a damaged copy of the newer one (one
payload byte changed after the checksum was taken). The format is described in
docs/firmware-file.md. The output is the same on every run.

    scripts/make-example-firmware.py [OUTPUT_FOLDER]
"""

import pathlib
import sys
import zlib

from file_formats import firmware_file

# Port name, file code and the factory firmware of each simulated model
# (native/src/sim_models.cpp).
MODELS = [
    ("Cinder Deck", "ktr7", (1, 2, 0)),
    ("Ember Scout", "ktr3", (1, 0, 9)),
    ("Veloran 4", "kvl8", (1, 3, 1)),
    ("TONEKILN", "kcb4", (1, 1, 4)),
    ("Reef Otter", "kro9", (1, 0, 2)),
]

PAYLOAD_BYTES = 4096


def payload(code, version):
    """Deterministic filler that differs per model and version."""
    seed = zlib.crc32(f"{code}-{version}".encode())
    out = bytearray()
    for _ in range(PAYLOAD_BYTES):
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        out.append(seed >> 24)
    return bytes(out)


def version_text(version):
    return "V" + ".".join(str(n) for n in version)


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "examples" / "firmware"
    out.mkdir(parents=True, exist_ok=True)
    for port_name, code, factory in MODELS:
        major, minor, patch = factory
        older = (major, minor, patch - 1) if patch > 0 else (major, minor - 1, 9)
        newer = (major, minor + 1, 0)
        for label, version in (("older", older), ("same", factory), ("newer", newer)):
            data = firmware_file(port_name, version, payload(code, version))
            path = out / f"{code}-{version_text(version)}-{label}.bin"
            path.write_bytes(data)
            print(path)
            if label == "newer":
                damaged = bytearray(data)
                damaged[32 + PAYLOAD_BYTES // 2] ^= 0x5A
                path = out / f"{code}-{version_text(version)}-damaged.bin"
                path.write_bytes(bytes(damaged))
                print(path)


if __name__ == "__main__":
    main()
