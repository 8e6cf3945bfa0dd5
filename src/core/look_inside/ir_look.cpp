/*
 * Reads a WAV file's chunks into facts for display, and turns the device's IR block into samples,
 * a spectrum and a peak. readFacts walks the chunks from offset 12 with WavReader::chunkAt and
 * nextChunkAt, taking the first fmt chunk and the first data chunk after it. It then adds the
 * import's own header reading and its normalise decision, so the facts show what the import will
 * do. blockSamplesOf scales the block to full scale 1.0. spectrumDb runs a real FFT of fftSize
 * points over the zero-padded samples, response keeps the bins between 20 and 20000 Hz, and peakDb
 * takes the largest magnitude. Every dB value is clamped at floorDb.
 */
#include "ir_look.h"

#include "readers/byte_order.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Offset 12 is the end of the RIFF header: "RIFF", a 4-byte size, then "WAVE".
constexpr qint64 firstChunkAt = 12;
// The WAVE_FORMAT_EXTENSIBLE tag, whose real format is stored in the sub-format field.
constexpr int formatExtensible = 0xFFFE;
// Full scale of the 24-bit values the device's block carries.
constexpr double fullScale = 8388608.0;

double toDb(double magnitude)
{
    // The test is written as !(m > 0) so that zero, negative values and NaN all map to floorDb. A
    // magnitude of 0.5 gives about -6.02 dB, and 1e-7 would give -140, which is clamped to -120.
    if (!(magnitude > 0))
        return IrLook::floorDb;
    return std::max(IrLook::floorDb, 20.0 * std::log10(magnitude));
}

} // namespace

IrFactsResult IrLook::readFacts(const QByteArray &bytes)
{
    IrFactsResult result;
    // The size check comes first, so sliced(8, 4) is always within the bytes.
    if (bytes.size() < firstChunkAt || !bytes.startsWith("RIFF")
        || QByteArrayView(bytes).sliced(8, 4) != QByteArrayView("WAVE")) {
        result.error = u"the file is not a RIFF WAVE file"_s;
        return result;
    }
    IrFacts facts;
    bool formatSeen = false;
    std::optional<qint64> dataBytes;
    int blockAlign = 0;
    // Each step moves at least 8 bytes on, so the walk ends.
    for (qint64 at = firstChunkAt;;) {
        const std::optional<WavReader::Chunk> chunk = WavReader::chunkAt(bytes, at);
        if (!chunk)
            break;
        const QByteArrayView id = chunk->id;
        const qint64 size = chunk->size;
        const qint64 body = chunk->body;
        // Only the first fmt chunk is used; any later one is skipped like any other chunk.
        if (id == QByteArrayView("fmt ") && !formatSeen) {
            const auto tag = ByteOrder::readLe<quint16>(bytes, body);
            const auto channels = ByteOrder::readLe<quint16>(bytes, body + 2);
            const auto rate = ByteOrder::readLe<quint32>(bytes, body + 4);
            const auto align = ByteOrder::readLe<quint16>(bytes, body + 12);
            const auto bits = ByteOrder::readLe<quint16>(bytes, body + 14);
            // Each read is empty when it lies past the bytes. A missing field, or a declared size
            // under 16, counts as cut short.
            if (size < 16 || !tag || !channels || !rate || !align || !bits) {
                result.error = u"the format chunk is cut short"_s;
                return result;
            }
            facts.format = *tag;
            // An extensible chunk of at least 40 bytes holds its real tag at body+24. If that read
            // fails, value_or keeps 0xFFFE.
            if (*tag == formatExtensible && size >= 40)
                facts.format = ByteOrder::readLe<quint16>(bytes, body + 24).value_or(*tag);
            facts.channels = *channels;
            facts.sampleRate = *rate;
            facts.bits = *bits;
            blockAlign = *align;
            formatSeen = true;
        } else if (id == QByteArrayView("data") && formatSeen) {
            // The size is capped to the bytes actually present, so a truncated file counts only
            // the data it holds.
            dataBytes = std::min<qint64>(size, bytes.size() - body);
            break;
        }
        at = WavReader::nextChunkAt(bytes, *chunk);
    }
    if (!formatSeen) {
        result.error = u"the file has no format chunk"_s;
        return result;
    }
    if (!dataBytes) {
        result.error = u"the file has no data chunk after its format chunk"_s;
        return result;
    }
    // For example, 2000 data bytes with blockAlign 6 (24-bit stereo) give 333 whole frames.
    facts.frames = blockAlign > 0 ? *dataBytes / blockAlign : 0;
    // When getWavHdr cannot read the header, header, normalise and reasons keep their defaults, so
    // normalise stays false.
    if (const std::optional<WavHdr> header = WavReader::getWavHdr(bytes)) {
        facts.header = *header;
        facts.normalise = WavReader::needsNormalising(*header);
        facts.reasons = normaliseReasons(*header);
    }
    result.facts = facts;
    return result;
}

QStringList IrLook::normaliseReasons(const WavHdr &header,
                                     const std::function<QString(const QString &)> &tr)
{
    const auto text = [&tr](const QString &english) {
        return tr ? tr(english) : english;
    };
    QStringList reasons;
    // Each field that differs from the device's format adds one line; a 24-bit stereo file at
    // 48000 Hz gives two.
    if (!WavReader::needsNormalising(header))
        return reasons;
    if (header.bitsPerSample != WavReader::deviceBitsPerSample)
        reasons << text(u"%1-bit samples, the device takes 24-bit"_s).arg(header.bitsPerSample);
    if (header.sampleRate != WavReader::deviceSampleRate)
        reasons << text(u"%1 Hz, the device takes 44100 Hz"_s).arg(header.sampleRate);
    if (header.channels != 1)
        reasons << text(u"%1 channels, mixed down to mono"_s).arg(header.channels);
    return reasons;
}

QString IrLook::formatName(int format, const std::function<QString(const QString &)> &tr)
{
    const auto text = [&tr](const QString &english) {
        return tr ? tr(english) : english;
    };
    switch (format) {
    case 1:
        return text(u"integer PCM"_s);
    case 3:
        return text(u"floating point"_s);
    default:
        return text(u"format %1"_s).arg(format);
    }
}

QList<double> IrLook::blockSamplesOf(const QList<int> &block)
{
    QList<double> samples;
    samples.reserve(blockSamples);
    // Each group of 4 values is read as one little-endian signed 32-bit word; an incomplete group
    // at the end is dropped. So 2048 values give 512 samples, and 0x400000 scales to 0.5.
    for (qint64 at = 0; at + 4 <= block.size(); at += 4)
        samples.append(double(ByteOrder::readLe<qint32>(block, at).value_or(0)) / fullScale);
    return samples;
}

QList<double> IrLook::spectrumDb(const QList<double> &samples)
{
    // The unique_ptr frees the kiss_fft configuration on every return path.
    std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, decltype(&kiss_fftr_free)> config(
        kiss_fftr_alloc(fftSize, 0, nullptr, nullptr), &kiss_fftr_free);
    QList<double> db;
    if (!config)
        return db;
    std::vector<kiss_fft_scalar> in(fftSize, 0);
    for (qsizetype i = 0; i < samples.size() && i < fftSize; ++i)
        in[size_t(i)] = kiss_fft_scalar(samples.at(i));
    // A real FFT of 4096 points yields 4096 / 2 + 1 = 2049 bins, from 0 Hz up to half the sample
    // rate.
    std::vector<kiss_fft_cpx> out(fftSize / 2 + 1);
    kiss_fftr(config.get(), in.data(), out.data());
    db.reserve(qsizetype(out.size()));
    for (const kiss_fft_cpx &bin : out)
        db.append(toDb(std::hypot(double(bin.r), double(bin.i))));
    return db;
}

QList<QPointF> IrLook::response(const QList<double> &samples)
{
    const QList<double> db = spectrumDb(samples);
    QList<QPointF> points;
    for (qsizetype k = 0; k < db.size(); ++k) {
        // Bins are 44100 / 4096 ≈ 10.77 Hz apart. Bin 2 (about 21.5 Hz) is the first one kept, and
        // bin 1857 (about 19994 Hz) is the last.
        const double hz = double(k) * sampleRate / fftSize;
        if (hz >= lowestHz && hz <= highestHz)
            points.append(QPointF(hz, db.at(k)));
    }
    return points;
}

double IrLook::peakDb(const QList<double> &samples)
{
    // peak starts at 0, so empty or all-zero samples give floorDb; a peak of 0.5 gives about -6.02
    // dBFS.
    double peak = 0;
    for (const double s : samples)
        peak = std::max(peak, std::abs(s));
    return toDb(peak);
}
