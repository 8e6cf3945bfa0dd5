#pragma once

#include <QString>

#include <memory>

class QTemporaryFile;

// The working files of the tone-model conversion, under the per-user
// application-data folder. Each getter gives the file (its path), or nothing
// (with a line in the debug log) when the file system refuses.
class Assets
{
public:
    // The per-user application-data folder, created when missing; "" when it
    // cannot be created.
    static QString basePath();
    // basePath() + "/" + relative, created when missing (with missing parents
    // when withParents); "" on failure.
    static QString ensureFolder(const QString &relative, bool withParents = false);

    // "wavs/nam_input_wav.wav": a fresh copy of the packaged input WAV.
    static QString getNamInputWavPath();
    // The working files of one conversion, each a new empty file made exclusively
    // under a name of its own, so that two conversions at once (two windows, a
    // window and brevane-cli) never share one; removed when the object goes:
    // "wavs/outputFile.<random>.wav" for the conversion to write into,
    // "clo/cloFile.<random>.clo" for its record. Such files that a stopped run
    // left behind (untouched for Durations::staleWorkingFile) are removed first.
    static std::unique_ptr<QTemporaryFile> newNamOutputWavFile();
    static std::unique_ptr<QTemporaryFile> newCloFile();

    // The packaged input WAV (a Qt resource).
    static constexpr const char16_t *namInputWavAsset = u"assets/wavs/nam_input_wav.wav";
};

// Product picture of the open device's model, as an asset path
// ("assets/image/ktr3/Connect/ktr3.png"); turn it into a resource path with
// resPath() (resFunction.h).
QString getProductImagePath();
// The picture for a port name ("" for no device); names compare exactly. No
// device, or a name outside the family, shows the KTR3.
QString getProductImagePathForName(const QString &deviceName);
