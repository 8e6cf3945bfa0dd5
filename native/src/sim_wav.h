#pragma once

#include "sim_bytes.h"

#include <optional>
#include <string>

namespace sim {

// The library's WAV normaliser: reads what musicians have (PCM of 8 to 32 bits,
// 32-bit float, WAVE_FORMAT_EXTENSIBLE, any sample rate, any channel count), mixes
// the channels down to mono, resamples to 44 100 Hz with the best sinc converter
// and writes the first of them (kMaxNormalFrames) as a 24-bit PCM WAV file.

inline constexpr int kNormalRate = 44100;
// The normalised file holds at most 8192 frames (186 ms): the device keeps 512
// samples of an IR, and the program reads the first 2048 data bytes (682
// samples). Only the head of a longer recording is read and resampled, so that a
// long file, or one at a low rate (each input sample becomes up to 256), costs
// no more than that head's work and memory.
inline constexpr long kMaxNormalFrames = 8192;
// At most this many samples (frames times channels) are read, whatever the rate
// and channel count.
inline constexpr long kMaxNormalSamples = 8L * 1024 * 1024;

// The normalised file's bytes; none when the input is not a WAV file the
// normaliser can read, or holds no samples. junkFirst puts a JUNK chunk between
// the WAVE id and the format chunk, as some writers do.
std::optional<Bytes> normaliseWav(const std::string &path, bool junkFirst);
// The same for a file's bytes.
std::optional<Bytes> normaliseWavBytes(const Bytes &bytes, bool junkFirst);

// The getNormalWav entry: normalises into a working file of the library's own (in
// a private folder under the temporary directory) and returns its path, valid
// until the next call; null when it cannot. Every second file carries a JUNK
// chunk before its format chunk unless setJunkMode says otherwise.
const char *normalWavFile(const char *path);

// -1 every second file (the default), 0 never, 1 always.
void setNormalWavJunkMode(int mode);
// How many calls of normalWavFile since the last reset.
int normalWavCalls();
// Default mode, count back to zero.
void resetNormalWav();

} // namespace sim
