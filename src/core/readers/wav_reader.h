#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// Reading user IRs out of WAV file bytes. Pure functions over a byte buffer: no
// file access, no event loop, so that they can be checked from tables and fuzzed.
// Every offset is checked against the buffer; a walk past its end makes the file
// invalid, never a read outside it.

// The header fields at their fixed places in a canonical WAV file, read without
// walking the chunks. Numbers are little-endian and unsigned.
struct WavHdr
{
    std::array<quint8, 4> riffId {}; // bytes 0..3
    std::array<quint8, 4> waveId {}; // bytes 8..11
    std::array<quint8, 4> fmtId {}; // bytes 12..15, read but never compared
    qint64 fmtSize = -1; // bytes 16..19
    int channels = -1; // bytes 22..23
    qint64 sampleRate = -1; // bytes 24..27
    int bitsPerSample = -1; // bytes 34..35
};

namespace WavReader {

// The device's IR block: up to 512 samples as signed 32-bit little-endian
// integers, zero bytes after them.
inline constexpr int irBlockSize = 2048;
// At most this many data bytes are decoded, whatever the file's length.
inline constexpr int maxDataBytes = 2048;
inline constexpr int headerSize = 37;
inline constexpr qint64 deviceSampleRate = 44100;
inline constexpr int deviceBitsPerSample = 24;

// None when the bytes are fewer than 37.
std::optional<WavHdr> getWavHdr(const QByteArray &bytes);

// One chunk of a RIFF file: its id, where its body starts and the size its
// header gives (which may reach past the end of the bytes).
struct Chunk
{
    QByteArrayView id;
    qint64 body = 0;
    qint64 size = 0;
};

// The chunk whose 8-byte header starts at `at`; none when the header is not
// wholly inside the bytes.
std::optional<Chunk> chunkAt(const QByteArray &bytes, qint64 at);

// Where the chunk after `chunk` starts. RIFF pads a chunk of odd size with one
// byte, which is skipped; some writers leave the pad out, so when the byte right
// after an odd chunk can start a chunk id (printable ASCII, never the zero pad),
// the next chunk is taken to start there. The import and the look-inside views
// walk the chunks through this one step.
qint64 nextChunkAt(const QByteArray &bytes, const Chunk &chunk);

// Whether the file must go through the library's normaliser before it can be
// read: anything but 24-bit mono at 44 100 Hz. A file of two or more channels is
// normalised too, since its frames read as consecutive samples would give the
// device a wrong impulse response.
bool needsNormalising(const WavHdr &header);

// The outcome of reading the IR block: the block, or why the file is not a valid
// IR file (an English sentence for logs and the command line).
struct IrRead
{
    QList<int> block; // irBlockSize values 0..255; empty when invalid
    QString problem;

    bool isValid() const { return !block.isEmpty(); }
};

// Checks the RIFF/WAVE ids, finds the data chunk after the format chunk and turns
// its first bytes into the IR block. The samples are taken as 24-bit as they
// come, so the caller normalises first (needsNormalising).
IrRead readIrBlock(const QByteArray &bytes);

// The library's normalised file may carry chunks between the WAVE id and the
// format chunk; the fixed-place header needs the format chunk right after the
// WAVE id. Removes the bytes from offset 12 up to the first "fmt " found from
// there; returns the bytes unchanged when there is none.
QByteArray moveFormatChunkTo12(QByteArray bytes);

} // namespace WavReader
