#include "wav_reader.h"

#include "readers/byte_order.h"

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

using ByteOrder::byteAt;
using ByteOrder::readLe;

// The caller has checked that the four bytes are inside.
std::array<quint8, 4> idAt(const QByteArray &bytes, qsizetype at)
{
    return {byteAt(bytes, at), byteAt(bytes, at + 1), byteAt(bytes, at + 2), byteAt(bytes, at + 3)};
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
    // 37 bytes hold every field, up to byte 35, the last of the sample depth.
    WavHdr header;
    header.riffId = idAt(bytes, riffIdAt);
    header.waveId = idAt(bytes, waveIdAt);
    header.fmtId = idAt(bytes, fmtIdAt);
    header.fmtSize = readLe<quint32>(bytes, fmtSizeAt).value_or(0);
    header.channels = readLe<quint16>(bytes, channelsAt).value_or(0);
    header.sampleRate = readLe<quint32>(bytes, sampleRateAt).value_or(0);
    header.bitsPerSample = readLe<quint16>(bytes, bitsAt).value_or(0);
    return header;
}

std::optional<WavReader::Chunk> WavReader::chunkAt(const QByteArray &bytes, qint64 at)
{
    if (!ByteOrder::fits(bytes.size(), at, chunkHeaderSize))
        return std::nullopt;
    return Chunk {QByteArrayView(bytes).sliced(at, 4), at + chunkHeaderSize,
                  qint64(readLe<quint32>(bytes, at + 4).value_or(0))};
}

qint64 WavReader::nextChunkAt(const QByteArray &bytes, const Chunk &chunk)
{
    const qint64 end = chunk.body + chunk.size;
    if ((chunk.size & 1) == 0 || end >= bytes.size())
        return end + (chunk.size & 1);
    const quint8 after = byteAt(bytes, end);
    const bool startsId = after >= 0x20 && after <= 0x7E;
    return startsId ? end : end + 1;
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
        const std::optional<quint16> extensionSize = readLe<quint16>(bytes, extensionSizeAt);
        if (!extensionSize)
            return invalid(u"the format chunk ends past the end of the file"_s);
        at = extensionSizeAt + 2 + *extensionSize;
    } else {
        return invalid(u"the format chunk is shorter than 16 bytes"_s);
    }

    // Each step moves at least 8 bytes on, so the walk ends.
    qint64 dataSize = 0;
    for (;;) {
        const std::optional<Chunk> chunk = chunkAt(bytes, at);
        if (!chunk)
            return invalid(u"no data chunk with samples before the end of the file"_s);
        if (!isValidUtf8(chunk->id))
            return invalid(u"a chunk id at offset %1 is not text"_s.arg(at));
        // An empty data chunk is skipped like any other chunk.
        if (chunk->size > 0 && chunk->id == QByteArrayView("data")) {
            dataSize = chunk->size;
            at = chunk->body;
            break;
        }
        at = nextChunkAt(bytes, *chunk);
    }

    const qint64 n = std::min<qint64>(dataSize, maxDataBytes);
    QList<int> block;
    block.reserve(irBlockSize + 4);
    for (qint64 step = 0; step < n; step += bytesPerSample) {
        // A size that is not a multiple of 3 reads on into the bytes after the data.
        const std::optional<qint64> sample =
            ByteOrder::readLeSigned(bytes, at + step, int(bytesPerSample));
        if (!sample)
            return invalid(u"the data chunk ends before its last sample"_s);
        if (block.size() < irBlockSize)
            ByteOrder::appendLe(block, qint32(*sample));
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
