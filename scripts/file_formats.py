"""The file formats and device records that our scripts write, in one place:
little-endian numbers, the addressed sub-records of the device's answers and
of .prst files, the .prst checksum and file, RIFF chunks, the tone-capture
checksum and our firmware file (docs/firmware-file.md).

Imported by make-broken-files.py, make-fuzz-seeds.py and make-example-firmware.py.
"""

import struct
import zlib


def le(value, width):
    """value as `width` little-endian bytes (negative values in two's complement)."""
    return (value & ((1 << (8 * width)) - 1)).to_bytes(width, "little")


def record(address, data):
    """An addressed sub-record: 2-byte address, 2-byte size, the data."""
    return le(address, 2) + le(len(data), 2) + bytes(data)


def inner(*parts):
    """Sub-records numbered 0, 1, 2, ... in the order given."""
    return b"".join(record(i, p) for i, p in enumerate(parts))


def text_field(text, width):
    """UTF-8 text cut or zero-padded to a fixed field."""
    raw = text.encode("utf-8")[:width]
    return raw + bytes(width - len(raw))


def crc8(data):
    """CRC-8/SMBUS (polynomial 0x07, initial value 0), the checksum of a .prst payload."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


PRST_HEADER = 21


def prst_file(model, payload):
    """A .prst file: 16-byte model name, 4 reserved bytes, CRC-8 of the payload, payload."""
    return text_field(model, 16) + bytes(4) + bytes([crc8(payload)]) + payload


def tone_crc(data):
    """The tone-capture record's checksum: CRC-16/MODBUS with its bytes swapped."""
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return ((crc << 8) | (crc >> 8)) & 0xFFFF


def chunk(chunk_id, data, size=None):
    """A RIFF chunk, padded to an even length; `size` overrides the size field."""
    body = chunk_id + le(len(data) if size is None else size, 4) + data
    return body + (b"\x00" if len(data) % 2 else b"")


def riff_wave(chunks, riff=b"RIFF"):
    """A RIFF WAVE file around the chunks given (already encoded)."""
    body = b"WAVE" + chunks
    return riff + le(len(body), 4) + body


def wav_format(tag, channels, rate, bits, extra=b""):
    """The body of a "fmt " chunk."""
    block = channels * ((bits + 7) // 8)
    return struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits) + extra


FIRMWARE_MARK = b"BVFW"


def firmware_file(port_name, version, body, letter=b"V", mark=FIRMWARE_MARK, length=None):
    """Our firmware file: 32-byte head (port name, mark, payload length, reserved,
    version letter and numbers), the payload, and the CRC-32 of all before it.
    `length` overrides the length field."""
    name = port_name.encode("utf-8")
    if len(name) > 16:
        raise ValueError(f"port name longer than 16 bytes: {port_name}")
    major, minor, patch = version
    head = name.ljust(16, b"\0") + mark
    head += struct.pack("<II", len(body) if length is None else length, 0)
    head += letter + bytes([major, minor, patch])
    data = head + body
    return data + struct.pack("<I", zlib.crc32(data) & 0xFFFFFFFF)
