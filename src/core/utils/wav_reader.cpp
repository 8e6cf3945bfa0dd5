#include "wav_reader.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype riffIdAt = 0;
constexpr qsizetype waveIdAt = 8;
constexpr qsizetype fmtIdAt = 12;
constexpr qsizetype fmtSizeAt = 16;
constexpr qsizetype channelsAt = 22;
constexpr qsizetype sampleRateAt = 24;
constexpr qsizetype bitsAt = 34;
// A format chunk of 16 bytes ends here; a longer one keeps its extension size here.
constexpr qsizetype plainChunksAt = 36;
constexpr qsizetype extensionSizeAt = 36;
constexpr qint64 plainFormatSize = 16;
constexpr qsizetype chunkHeaderSize = 8;
constexpr qsizetype bytesPerSample = 3;

quint8 byteAt(const QByteArray &bytes, qsizetype at)
{
    return quint8(bytes[at]);
}

// Little-endian unsigned number of `count` bytes; the caller checked the range.
quint64 unsignedAt(const QByteArray &bytes, qsizetype at, int count)
{
    quint64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | byteAt(bytes, at + i);
    return value;
}

std::array<quint8, 4> idAt(const QByteArray &bytes, qsizetype at)
{
    return {byteAt(bytes, at), byteAt(bytes, at + 1), byteAt(bytes, at + 2), byteAt(bytes, at + 3)};
}

bool fits(const QByteArray &bytes, qint64 at, qint64 count)
{
    return at >= 0 && count >= 0 && at + count <= qint64(bytes.size());
}

WavReader::IrRead invalid(const QString &problem)
{
    return {{}, problem};
}

bool isValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

} // namespace

std::optional<WavHdr> WavReader::getWavHdr(const QByteArray &bytes)
{
    if (bytes.size() < headerSize)
        return std::nullopt;
    WavHdr header;
    header.riffId = idAt(bytes, riffIdAt);
    header.waveId = idAt(bytes, waveIdAt);
    header.fmtId = idAt(bytes, fmtIdAt);
    header.fmtSize = qint64(unsignedAt(bytes, fmtSizeAt, 4));
    header.channels = int(unsignedAt(bytes, channelsAt, 2));
    header.sampleRate = qint64(unsignedAt(bytes, sampleRateAt, 4));
    // 37 bytes hold byte 35, the last of the sample depth.
    header.bitsPerSample = int(unsignedAt(bytes, bitsAt, 2));
    return header;
}

bool WavReader::needsNormalising(const WavHdr &header)
{
    return header.bitsPerSample != deviceBitsPerSample || header.sampleRate != deviceSampleRate
        || header.channels != 1;
}

WavReader::IrRead WavReader::readIrBlock(const QByteArray &bytes)
{
    const std::optional<WavHdr> header = getWavHdr(bytes);
    if (!header)
        return invalid(u"the file is shorter than a WAV header (%1 bytes)"_s.arg(headerSize));

    // Each of the four bytes one of R, I and F; their order is not checked.
    for (const quint8 c : header->riffId) {
        if (c != 'R' && c != 'I' && c != 'F')
            return invalid(u"the file does not start with a RIFF id"_s);
    }
    if (header->waveId != std::array<quint8, 4> {'W', 'A', 'V', 'E'})
        return invalid(u"the file is not a WAVE file"_s);

    qint64 at = 0;
    if (header->fmtSize == plainFormatSize) {
        at = plainChunksAt;
    } else if (header->fmtSize > plainFormatSize) {
        if (!fits(bytes, extensionSizeAt, 2))
            return invalid(u"the format chunk ends past the end of the file"_s);
        at = extensionSizeAt + 2 + qint64(unsignedAt(bytes, extensionSizeAt, 2));
    } else {
        return invalid(u"the format chunk is shorter than 16 bytes"_s);
    }

    // Each step moves at least 8 bytes on, so the walk ends.
    qint64 dataSize = 0;
    for (;;) {
        if (!fits(bytes, at, chunkHeaderSize))
            return invalid(u"no data chunk with samples before the end of the file"_s);
        const QByteArrayView id = QByteArrayView(bytes).sliced(at, 4);
        if (!isValidUtf8(id))
            return invalid(u"a chunk id at offset %1 is not text"_s.arg(at));
        const qint64 size = qint64(unsignedAt(bytes, at + 4, 4));
        at += chunkHeaderSize;
        // An empty data chunk is skipped like any other chunk.
        if (size > 0 && id == QByteArrayView("data")) {
            dataSize = size;
            break;
        }
        at += size;
    }

    const qint64 n = std::min<qint64>(dataSize, maxDataBytes);
    QList<int> block;
    block.reserve(irBlockSize + 4);
    for (qint64 step = 0; step < n; step += bytesPerSample) {
        // A size that is not a multiple of 3 reads on into the bytes after the data.
        if (!fits(bytes, at + step, bytesPerSample))
            return invalid(u"the data chunk ends before its last sample"_s);
        const quint32 raw = quint32(unsignedAt(bytes, at + step, 3));
        const quint32 extended = (raw & 0x800000u) ? (raw | 0xFF000000u) : raw;
        if (block.size() < irBlockSize) {
            for (int i = 0; i < 4; ++i)
                block.append(int((extended >> (8 * i)) & 0xFFu));
        }
    }
    // Samples past the 512th are checked above but the device takes no more.
    block.resize(irBlockSize, 0);
    return {block, {}};
}

QByteArray WavReader::moveFormatChunkTo12(QByteArray bytes)
{
    const qsizetype found = bytes.indexOf("fmt ", fmtIdAt);
    if (found > fmtIdAt)
        bytes.remove(fmtIdAt, found - fmtIdAt);
    return bytes;
}
