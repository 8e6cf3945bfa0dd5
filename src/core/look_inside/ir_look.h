#pragma once

#include "readers/wav_reader.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What an IR file holds before it is imported: the format as its chunks say,
// whether the import sends it through the library's normaliser and why, the
// samples of the device's IR block and their magnitude response. Pure
// functions of their inputs.
struct IrFacts
{
    int format = 0; // the WAVE format tag (1 integer PCM, 3 float); an extensible file's sub-format
    qint64 sampleRate = 0;
    int channels = 0;
    int bits = 0;
    qint64 frames = 0; // whole frames in the data bytes the file holds
    bool normalise = false; // the import sends it through the library's normaliser
    QStringList reasons; // why, in English; empty when it is not normalised
    WavHdr header; // the fields the import decides by, read at their fixed places
};

struct IrFactsResult
{
    std::optional<IrFacts> facts;
    QString error; // why the bytes are no WAV file to take apart
};

namespace IrLook {

// The device's block carries this many samples (32-bit words of 24-bit values).
inline constexpr int blockSamples = WavReader::irBlockSize / 4;
inline constexpr int fftSize = 4096;
inline constexpr double sampleRate = 44100.0;
inline constexpr double lowestHz = 20.0;
inline constexpr double highestHz = 20000.0;
// Silence is drawn and printed at this level rather than at minus infinity.
inline constexpr double floorDb = -120.0;

IrFactsResult readFacts(const QByteArray &bytes);

// The reasons the import normalises a file, worded through tr (the English
// text by default), from the fields the import itself reads.
QStringList normaliseReasons(const WavHdr &header,
                             const std::function<QString(const QString &)> &tr = {});

// The name of a WAVE format tag ("integer PCM"), worded through tr as above.
QString formatName(int format, const std::function<QString(const QString &)> &tr = {});

// The IR block (2048 values 0..255) as samples of full scale 1.0.
QList<double> blockSamplesOf(const QList<int> &block);

// |X(k)| in dB for k = 0 .. fftSize / 2: the samples (at most fftSize) padded with zeros.
QList<double> spectrumDb(const QList<double> &samples);
// The bins from lowestHz to highestHz as (Hz, dB).
QList<QPointF> response(const QList<double> &samples);
// The largest magnitude in dBFS; floorDb for silence.
double peakDb(const QList<double> &samples);

} // namespace IrLook
