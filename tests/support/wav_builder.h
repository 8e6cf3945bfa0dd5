// WAV files built in the tests, byte by byte, so that every case shows what it
// holds (no binary fixtures).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstring>

namespace WavBuilder {

inline constexpr int formatPcm = 1;
inline constexpr int formatFloat = 3;
inline constexpr int formatExtensible = 0xFFFE;

inline void appendLe(QByteArray &out, quint64 value, int count)
{
    for (int i = 0; i < count; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// An id, a 32-bit size and the data, without a pad byte.
inline QByteArray chunk(QByteArrayView id, const QByteArray &data, qint64 size = -1)
{
    QByteArray out = id.toByteArray();
    appendLe(out, quint64(size < 0 ? data.size() : size), 4);
    return out + data;
}

// A chunk with the zero pad byte RIFF puts after an odd size.
inline QByteArray paddedChunk(QByteArrayView id, const QByteArray &data)
{
    const QByteArray out = chunk(id, data);
    return data.size() % 2 ? out + '\0' : out;
}

// A format chunk of 16 bytes, of 18 (extension size 0), or of 40 (extensible, the
// sub-format of `format`).
inline QByteArray fmtChunk(int format, int channels, int rate, int bits, int fmtSize = 16)
{
    QByteArray data;
    appendLe(data, quint64(fmtSize == 40 ? formatExtensible : format), 2);
    appendLe(data, quint64(channels), 2);
    appendLe(data, quint64(rate), 4);
    const int blockAlign = channels * bits / 8;
    appendLe(data, quint64(rate * blockAlign), 4);
    appendLe(data, quint64(blockAlign), 2);
    appendLe(data, quint64(bits), 2);
    if (fmtSize == 18) {
        appendLe(data, 0, 2);
    } else if (fmtSize == 40) {
        appendLe(data, 22, 2);
        appendLe(data, quint64(bits), 2); // valid bits
        appendLe(data, channels == 1 ? 0x4 : 0x3, 4); // speaker mask
        appendLe(data, quint64(format), 2); // the sub-format GUID
        data.append(QByteArray::fromHex("000000001000800000aa00389b71"));
    }
    return chunk("fmt ", data);
}

inline QByteArray riff(const QList<QByteArray> &chunks)
{
    QByteArray body = "WAVE";
    for (const QByteArray &c : chunks)
        body += c;
    return chunk("RIFF", body);
}

// Little-endian integer samples of `bytes` bytes each, cut to that width.
inline QByteArray pcm(const QList<qint64> &samples, int bytes)
{
    QByteArray out;
    for (qint64 s : samples)
        appendLe(out, quint64(s), bytes);
    return out;
}

inline QList<qint64> widened(const QList<int> &samples, int offset = 0)
{
    QList<qint64> out;
    for (int s : samples)
        out << qint64(s) + offset;
    return out;
}

inline QByteArray pcm8(const QList<int> &samples) // unsigned, 128 is silence
{
    return pcm(widened(samples, 128), 1);
}

inline QByteArray pcm16(const QList<int> &samples)
{
    return pcm(widened(samples), 2);
}

inline QByteArray pcm24(const QList<int> &samples)
{
    return pcm(widened(samples), 3);
}

inline QByteArray pcm32(const QList<qint64> &samples)
{
    return pcm(samples, 4);
}

inline QByteArray float32(const QList<float> &samples)
{
    QByteArray out;
    for (float s : samples) {
        quint32 bits = 0;
        std::memcpy(&bits, &s, sizeof bits);
        appendLe(out, bits, 4);
    }
    return out;
}

// A whole file: the format chunk, then the data.
inline QByteArray file(int format, int channels, int rate, int bits, const QByteArray &data,
                       int fmtSize = 16)
{
    return riff({fmtChunk(format, channels, rate, bits, fmtSize), chunk("data", data)});
}

// Sample values that change sign and size from one sample to the next.
inline QList<int> ramp(int count, int step)
{
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out << (i % 2 ? -1 : 1) * i * step;
    return out;
}

inline QList<int> times(const QList<int> &samples, int factor)
{
    QList<int> out;
    for (int s : samples)
        out << s * factor;
    return out;
}

// Frames of several channels, interleaved.
inline QList<int> interleave(const QList<QList<int>> &channels)
{
    QList<int> out;
    for (qsizetype i = 0; i < channels.first().size(); ++i)
        for (const auto &c : channels)
            out << c[i];
    return out;
}

// Mono 24-bit at 44 100 Hz: the form the device takes as it is.
inline QByteArray mono24(const QList<int> &samples)
{
    return file(formatPcm, 1, 44100, 24, pcm24(samples));
}

} // namespace WavBuilder
