#!/usr/bin/env python3
"""Writes assets/wavs/nam_input_wav.wav, the input signal of the tone-model
conversion: a 48 kHz, 24-bit mono file with a logarithmic sine sweep from 20 Hz
to 20 kHz followed by white noise, both at -6 dBFS, with short fades. The noise
is seeded, so running the script again writes the same bytes."""
import math
import os
import random
import struct
import sys
import wave

RATE = 48000
SWEEP_SECONDS = 1.5
NOISE_SECONDS = 0.5
PEAK = 0.5  # -6 dBFS
FADE = int(0.005 * RATE)


def samples():
    n = int(SWEEP_SECONDS * RATE)
    f0, f1 = 20.0, 20000.0
    k = math.log(f1 / f0)
    for i in range(n):
        t = i / RATE
        phase = 2 * math.pi * f0 * SWEEP_SECONDS / k * (math.exp(t / SWEEP_SECONDS * k) - 1)
        fade = min(1.0, i / FADE, (n - 1 - i) / FADE)
        yield PEAK * fade * math.sin(phase)
    rng = random.Random(7342)
    m = int(NOISE_SECONDS * RATE)
    for i in range(m):
        fade = min(1.0, i / FADE, (m - 1 - i) / FADE)
        yield PEAK * fade * rng.uniform(-1.0, 1.0)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "assets", "wavs", "nam_input_wav.wav")
    if len(sys.argv) > 1:
        out = sys.argv[1]
    os.makedirs(os.path.dirname(out), exist_ok=True)
    frames = bytearray()
    for value in samples():
        v = max(-8388608, min(8388607, int(round(value * 8388607))))
        frames += struct.pack("<i", v)[:3]
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(3)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
    print(out)


if __name__ == "__main__":
    main()
