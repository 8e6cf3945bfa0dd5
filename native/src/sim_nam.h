#pragma once

#include "sim_bytes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The tone-model converter of the stand-in: checks a .nam model file (JSON) the
// way a careful converter would, and turns a good one into the tone-capture
// record the devices store. The checks and the record are pure functions; the
// conversion entry adds the files, the timing and the progress reports.
namespace sim {

struct NamModel
{
    std::string architecture;
    int architectureCode = 0; // 1 Linear, 2 LSTM, 3 ConvNet, 4 WaveNet
    int versionMajor = 0;
    int versionMinor = 0;
    double sampleRate = 48000;
    double loudness = 0; // from the metadata, when given
    double gain = 0;
    double inputLevel = 0;
    double outputLevel = 0;
    std::vector<int64_t> shape; // the config numbers of the architecture, in a fixed order
    std::vector<double> weights;
};

struct NamCheck
{
    bool ok = false;
    std::string reason; // why the file was refused; empty when ok
    NamModel model;
};

// The whole file as text. Agrees with the format's reference loader where it is
// right: versions 0.5.0 to 0.7.x, the exact weight count of each architecture,
// layer arrays that fit together, the activation names the format defines, and
// the newer WaveNet exports (gating modes, activation objects, bottlenecks).
// Stricter where the loader is weak: LSTM counts, weights that are not numbers
// or not finite as 32-bit floats, layer arrays whose input is not the previous
// array's output, and stages the record cannot describe (docs/reliability.md).
NamCheck checkNam(std::string_view text);

// The file at path, as the conversion reads it: only a regular file (links
// followed) no larger than the cap is opened, so a pipe never blocks.
NamCheck checkNamFile(const char *path);

// Record sizes: a model whose weights fit the small extension area (as 32-bit
// floats) gets it; larger models get the large one, which the program has to
// shrink before sending.
inline constexpr int32_t kToneSmallExtend = 2560;
inline constexpr int32_t kToneLargeExtend = 8704;
inline constexpr size_t kToneFixedSize = 136;
inline constexpr int32_t kToneMagicVtsi = 0x49535456; // "VTSI" in file order

// The "VTSI" record of a checked model, CRC included.
Bytes buildToneRecord(const NamModel &model);

// CRC-16/MODBUS with its two bytes exchanged, as the records store it.
uint16_t toneCrc(const uint8_t *data, size_t size);
// A record the devices accept: "VTSI", a CRC that matches bytes 12 up to its
// total length, and no more than the small extension area. Empty when good.
std::string toneRecordProblem(const Bytes &record);

// How a conversion reports: `steps` progress reports (state 2), one every
// `stepMs`, then the completion (state 3) after `completeDelayMs` more; a
// negative delay: the completion never comes.
struct ConversionTiming
{
    int32_t steps = 10;
    int32_t stepMs = 20;
    int32_t completeDelayMs = 0;
};

// The library entry: checks the input WAV and the model, writes the record (or,
// for a refused file, nothing) into out (50000 bytes) and its size into
// outSize during the call, then reports progress and completion through the
// device's process callback. 0 when started, -1 for an unknown device or a
// missing buffer (then nothing is reported).
int32_t convertNam(void *dev, const char *inWav, const char *outWav, const char *nam, uint8_t *out,
                   uint64_t *outSize);

void setConversionTiming(ConversionTiming timing);
// Cancels the reports still to come and restores the default timing.
void resetConversions();
// Why the last conversion refused its file ("" when it was converted).
std::string lastConversionProblem();

} // namespace sim
