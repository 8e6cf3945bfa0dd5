/*
 * Turns a WAV recording, given as a path or as bytes, into a 24-bit mono WAV at kNormalRate.
 * libsndfile reads the input, through the MemoryFile callbacks when it is bytes. readMono averages
 * the channels of a bounded head, resampled converts it with libsamplerate's best sinc converter,
 * write24BitMono encodes the result into memory, and insertJunk can add a JUNK chunk. Each step
 * returns nothing on failure and the later steps pass that on. Normaliser, one instance per
 * process behind a mutex, counts calls, chooses the JUNK mode and writes the result into a private
 * temporary folder.
 */
#include "sim_wav.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <random>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace sim {

namespace {

namespace fs = std::filesystem;

// Count of bytes before the first chunk, and the offset where the JUNK chunk goes in.
constexpr size_t kRiffHead = 12; // "RIFF", size, "WAVE"
// Payload length of the inserted JUNK chunk. Together with its 8-byte header, the file grows by 36
// bytes.
constexpr uint32_t kJunkSize = 28;

// ---- libsndfile over a byte vector -------------------------------------------------

struct MemoryFile
{
    // The whole file; a write past its end makes it longer.
    Bytes bytes;
    // Position of the next read or write. A seek may put it past the end, and a read there then
    // returns 0 bytes.
    sf_count_t at = 0;
};

sf_count_t memoryLength(void *user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile *>(user)->bytes.size());
}

// Seeks from the start, the current position or the end, as libsndfile asks. A target before 0
// returns -1 and leaves the position unchanged. A target past the end is accepted.
sf_count_t memorySeek(sf_count_t offset, int whence, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = file->at;
    else if (whence == SEEK_END)
        base = static_cast<sf_count_t>(file->bytes.size());
    const sf_count_t target = base + offset;
    if (target < 0)
        return -1;
    file->at = target;
    return file->at;
}

sf_count_t memoryRead(void *out, sf_count_t count, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    // Copies the bytes between the position and the end, at most count of them. Example: with 100
    // bytes, a position of 90 and a count of 32, 10 bytes are copied. Past the end n is 0 and the
    // position stays.
    const sf_count_t n = std::clamp<sf_count_t>(size - file->at, 0, count);
    if (n > 0)
        std::memcpy(out, file->bytes.data() + file->at, static_cast<size_t>(n));
    file->at += n;
    return n;
}

// Grows the vector to cover the write. A gap left by a seek past the end is filled with zero
// bytes.
sf_count_t memoryWrite(const void *in, sf_count_t count, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    const auto end = static_cast<size_t>(file->at + count);
    if (end > file->bytes.size())
        file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->at, in, static_cast<size_t>(count));
    file->at += count;
    return count;
}

sf_count_t memoryTell(void *user)
{
    return static_cast<MemoryFile *>(user)->at;
}

// Lets a unique_ptr call sf_close, so every early return releases the SNDFILE.
struct SndFileCloser
{
    void operator()(SNDFILE *file) const { sf_close(file); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

// ---- the steps ---------------------------------------------------------------------

// How far the best sinc converter looks to either side, in input frames at a
// ratio of 1 or more (its filter reaches about 143; this is generous). Below a
// ratio of 1 the filter is stretched by 1 / ratio.
constexpr double kConverterReach = 512;

// Output frames per input frame, from a recording's rate to ours.
double conversionRatio(int rate)
{
    return double(kNormalRate) / double(rate);
}

// The input frames that make the first kMaxNormalFrames output frames exactly as
// converting the whole recording would: those, and the converter's reach past them.
sf_count_t inputFramesNeeded(int rate)
{
    // Example: at 22050 Hz the ratio is 2, giving ceil(8192 / 2) + ceil(512 / 1) = 4608 frames. At
    // 88200 Hz the ratio is 0.5, giving 16384 + 1024 = 17408 frames. At kNormalRate exactly 8192
    // frames are needed, because no converter runs.
    const double ratio = conversionRatio(rate);
    const double needed = std::ceil(double(kMaxNormalFrames) / ratio)
        + (rate == kNormalRate ? 0 : std::ceil(kConverterReach / std::min(ratio, 1.0)));
    // Caps the value so that the cast back to sf_count_t stays in range when a tiny ratio makes
    // the count enormous.
    constexpr auto most = static_cast<double>(std::numeric_limits<sf_count_t>::max() / 2);
    return static_cast<sf_count_t>(std::min(needed, most));
}

// Every channel of every frame read, averaged into one. None for anything but
// a WAV file with samples.
std::optional<std::vector<float>> readMono(SndFile in, const SF_INFO &info, int &rate)
{
    if (!in)
        return std::nullopt;
    // Only the RIFF WAV and WAVE_FORMAT_EXTENSIBLE containers are accepted. A file with no
    // channels, no frames or no rate is refused as well.
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) || info.channels < 1
        || info.samplerate < 1 || info.frames < 1)
        return std::nullopt;
    // A rate the converter cannot bring to ours is refused before anything is read.
    if (info.samplerate != kNormalRate
        && !src_is_valid_ratio(conversionRatio(info.samplerate)))
        return std::nullopt;

    const auto channels = static_cast<size_t>(info.channels);
    // The smallest of three limits: the frames the header claims, the frames the converter needs,
    // and kMaxNormalSamples divided by the channel count (at least 1). Example: a stereo file of
    // 100000 frames at 44100 Hz gives min(100000, 8192, 4194304) = 8192.
    const sf_count_t wanted =
        std::min({info.frames, inputFramesNeeded(info.samplerate),
                  std::max<sf_count_t>(1, kMaxNormalSamples / info.channels)});
    std::vector<float> frames(static_cast<size_t>(wanted) * channels);
    sf_count_t got = 0;
    // sf_readf_float may return fewer frames than asked, so reading goes on until wanted is
    // reached or a read returns nothing.
    while (got < wanted) {
        const sf_count_t n = sf_readf_float(
            in.get(), frames.data() + static_cast<size_t>(got) * channels, wanted - got);
        if (n <= 0)
            break; // a file shorter than its header says: keep what was there
        got += n;
    }
    if (got < 1)
        return std::nullopt;

    std::vector<float> mono(static_cast<size_t>(got));
    // Each frame is summed in double precision and then narrowed. Example: a stereo frame of 0.5
    // and -0.25 gives the mono sample 0.125.
    for (size_t i = 0; i < mono.size(); ++i) {
        double sum = 0;
        for (size_t c = 0; c < channels; ++c)
            sum += frames[i * channels + c];
        mono[i] = static_cast<float>(sum / static_cast<double>(channels));
    }
    // rate is set only on success, so the caller's 0 means no usable input.
    rate = info.samplerate;
    return mono;
}

std::optional<std::vector<float>> resampled(std::vector<float> mono, int rate)
{
    if (rate == kNormalRate)
        return mono; // readMono took at most kMaxNormalFrames
    const double ratio = conversionRatio(rate); // readMono refused the ones out of reach
    // The converter stops once the output is full.
    std::vector<float> out(std::min(static_cast<size_t>(std::ceil(double(mono.size()) * ratio)) + 16,
                                    static_cast<size_t>(kMaxNormalFrames)));
    // The output holds ceil(input × ratio) + 16 frames, capped at kMaxNormalFrames. Example: 4608
    // input frames at ratio 2 give min(9232, 8192) = 8192. end_of_input = 1 lets this single call
    // flush the filter's tail.
    SRC_DATA data {};
    data.data_in = mono.data();
    data.input_frames = static_cast<long>(mono.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    data.end_of_input = 1;
    // An error, or no output frame at all, counts as failure. Otherwise out is cut down to the
    // frames actually generated.
    if (src_simple(&data, SRC_SINC_BEST_QUALITY, 1) != 0 || data.output_frames_gen < 1)
        return std::nullopt;
    out.resize(static_cast<size_t>(data.output_frames_gen));
    return out;
}

std::optional<Bytes> write24BitMono(const std::vector<float> &samples)
{
    SF_VIRTUAL_IO io {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    MemoryFile file;
    SF_INFO info {};
    info.samplerate = kNormalRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    {
        SndFile out(sf_open_virtual(&io, SFM_WRITE, &info, &file));
        if (!out)
            return std::nullopt;
        // Louder than full scale stays at full scale instead of wrapping round.
        sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
        const auto count = static_cast<sf_count_t>(samples.size());
        // A short write counts as failure, so a partial file is never returned.
        if (sf_writef_float(out.get(), samples.data(), count) != count)
            return std::nullopt;
    }
    return std::move(file.bytes);
}

// Inserts "JUNK", a 4-byte size of 28 and 28 zero bytes right after "WAVE", then adds their 36
// bytes to the RIFF size at offset 4. The chunks that follow keep their order. Input shorter than
// a RIFF head is left unchanged.
void insertJunk(Bytes &wav)
{
    if (wav.size() < kRiffHead)
        return;
    Bytes junk {'J', 'U', 'N', 'K'};
    appendLe(junk, kJunkSize, 4);
    junk.resize(junk.size() + kJunkSize, 0);
    wav.insert(wav.begin() + kRiffHead, junk.begin(), junk.end());
    writeLe32(wav.data() + 4, readLe32(wav.data() + 4) + static_cast<int32_t>(junk.size()));
}

// ---- the working file ---------------------------------------------------------------

// A folder of this library's own, made once with a name nobody can take first.
fs::path makePrivateFolder()
{
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error)
        return {};
#ifndef _WIN32
    // mkdtemp creates the folder with a random suffix and fails rather than reuse an existing one.
    // On Windows, create_directory returns false for a folder that exists, so up to 16 random
    // names are tried. An empty path means no folder could be made.
    std::string pattern = (base / "brevane-normal-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
#else
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path folder = base / ("brevane-normal-" + std::to_string(random()));
        if (fs::create_directory(folder, error))
            return folder;
    }
    return {};
#endif
}

// Writes target.tmp and renames it over the target, so the path handed out never names a
// half-written file. A failed rename removes the temporary file.
bool writeWhole(const fs::path &target, const Bytes &bytes)
{
    const fs::path temporary = target.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        // Checks the stream state after flush, so that an error in either the write or the flush
        // returns false.
        if (!out)
            return false;
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

class Normaliser
{
public:
    // Runs when the static instance is destroyed at process exit and removes the folder along with
    // the last result.
    ~Normaliser()
    {
        if (!_folder.empty()) {
            std::error_code error;
            fs::remove_all(_folder, error);
        }
    }

    // Every call is counted, including one with an empty path. The previous result is cleared
    // first, so a failing call never leaves the old path behind. The folder is made on the first
    // success and then reused. normalised.wav is overwritten each time, which is why the returned
    // pointer is valid only until the next call.
    const char *normalise(const char *path)
    {
        std::lock_guard lock(_mutex);
        ++_calls;
        _result.clear();
        if (!path || !*path)
            return nullptr;
        // Mode -1 alternates by count: calls 2, 4 and 6 get a JUNK chunk, while calls 1, 3 and 5
        // do not. Mode 1 always adds one and mode 0 never does.
        const bool junk = _junkMode == 1 || (_junkMode == -1 && _calls % 2 == 0);
        const auto bytes = normaliseWav(path, junk);
        if (!bytes)
            return nullptr;
        if (_folder.empty())
            _folder = makePrivateFolder();
        if (_folder.empty())
            return nullptr;
        const fs::path target = _folder / "normalised.wav";
        if (!writeWhole(target, *bytes))
            return nullptr;
        _result = target.string();
        return _result.c_str();
    }

    void setJunkMode(int mode)
    {
        std::lock_guard lock(_mutex);
        // Any negative value becomes -1 and any positive value becomes 1.
        _junkMode = mode < 0 ? -1 : (mode > 0 ? 1 : 0);
    }

    int calls()
    {
        std::lock_guard lock(_mutex);
        return _calls;
    }

    // Keeps _folder and _result, so the last path handed out stays valid.
    void reset()
    {
        std::lock_guard lock(_mutex);
        _junkMode = -1;
        _calls = 0;
    }

private:
    std::mutex _mutex;
    fs::path _folder;
    std::string _result; // the text handed out by the last call
    int _junkMode = -1;
    int _calls = 0;
};

Normaliser &normaliser()
{
    // A function-local static: it is built on first use, its initialisation is thread-safe, and it
    // is destroyed at exit.
    static Normaliser instance;
    return instance;
}

// The tail shared by both entries: a read failure passes through as none, then the samples are
// resampled, encoded and, when asked, given a JUNK chunk.
std::optional<Bytes> normalisedFrom(std::optional<std::vector<float>> mono, int rate,
                                    bool junkFirst)
{
    if (!mono)
        return std::nullopt;
    auto samples = resampled(std::move(*mono), rate);
    if (!samples)
        return std::nullopt;
    auto wav = write24BitMono(*samples);
    if (wav && junkFirst)
        insertJunk(*wav);
    return wav;
}

} // namespace

std::optional<Bytes> normaliseWav(const std::string &path, bool junkFirst)
{
    // Only a plain file: opening a pipe or a device could wait for ever.
    std::error_code error;
    if (!fs::is_regular_file(fs::path(path), error))
        return std::nullopt;
    SF_INFO info {};
    // sf_open may return null; readMono turns that into none.
    SndFile in(sf_open(path.c_str(), SFM_READ, &info));
    int rate = 0;
    auto mono = readMono(std::move(in), info, rate);
    return normalisedFrom(std::move(mono), rate, junkFirst);
}

std::optional<Bytes> normaliseWavBytes(const Bytes &bytes, bool junkFirst)
{
    SF_VIRTUAL_IO io {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    // The virtual file reads from its own copy of the bytes, starting at offset 0.
    MemoryFile file {bytes, 0};
    SF_INFO info {};
    SndFile in(sf_open_virtual(&io, SFM_READ, &info, &file));
    int rate = 0;
    auto mono = readMono(std::move(in), info, rate);
    return normalisedFrom(std::move(mono), rate, junkFirst);
}

const char *normalWavFile(const char *path)
{
    return normaliser().normalise(path);
}

void setNormalWavJunkMode(int mode)
{
    normaliser().setJunkMode(mode);
}

int normalWavCalls()
{
    return normaliser().calls();
}

void resetNormalWav()
{
    normaliser().reset();
}

} // namespace sim
