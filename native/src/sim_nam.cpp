#include "sim_nam.h"

#include "simulator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace sim {

namespace {

using Json = nlohmann::json;

constexpr size_t kMaxNamBytes = 64u * 1024 * 1024; // far beyond any real model
constexpr size_t kOutBufferSize = 50000; // what the program hands over
constexpr int64_t kMaxDimension = 1 << 16; // keeps the weight counts in range
constexpr int32_t kProgressTotal = 1000;
constexpr int32_t kConversionMode = 1;
constexpr int32_t kStateProgress = 2;
constexpr int32_t kStateDone = 3;

// ---- checking ------------------------------------------------------------------

struct Version
{
    int64_t major = 0;
    int64_t minor = 0;
    int64_t patch = 0;
    bool preRelease = false; // "0.5.0-rc1" comes before "0.5.0"
};

std::optional<int64_t> number(std::string_view text)
{
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// MAJOR.MINOR.PATCH, then an optional "-pre-release" and "+build".
std::optional<Version> parseVersion(std::string_view text)
{
    Version version;
    const auto plus = text.find('+');
    if (plus != std::string_view::npos)
        text = text.substr(0, plus);
    const auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        if (dash + 1 >= text.size())
            return std::nullopt;
        version.preRelease = true;
        text = text.substr(0, dash);
    }
    int64_t parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const auto dot = text.find('.');
        if ((dot == std::string_view::npos) != (i == 2))
            return std::nullopt; // exactly three parts
        const auto part = number(text.substr(0, dot));
        if (!part)
            return std::nullopt;
        parts[i] = *part;
        text = i == 2 ? std::string_view() : text.substr(dot + 1);
    }
    version.major = parts[0];
    version.minor = parts[1];
    version.patch = parts[2];
    return version;
}

bool atLeast050(const Version &v)
{
    if (v.major != 0)
        return v.major > 0;
    if (v.minor != 5)
        return v.minor > 5;
    return v.patch > 0 || !v.preRelease;
}

// A whole number from JSON (not 32.0, not a bool) within [minimum, kMaxDimension].
std::optional<int64_t> dimension(const Json &config, const char *key, int64_t minimum,
                                 std::string &reason)
{
    const auto it = config.find(key);
    if (it == config.end() || !it->is_number_integer()) {
        reason = std::string("config \"") + key + "\" is missing or not a whole number";
        return std::nullopt;
    }
    const int64_t value = it->is_number_unsigned()
        ? static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), INT64_MAX))
        : it->get<int64_t>();
    if (value < minimum || value > kMaxDimension) {
        reason = std::string("config \"") + key + "\" is " + std::to_string(value) + ", outside "
            + std::to_string(minimum) + ".." + std::to_string(kMaxDimension);
        return std::nullopt;
    }
    return value;
}

bool requireKey(const Json &object, const char *key, bool (Json::*isType)() const noexcept,
                const char *what, const std::string &where, std::string &reason)
{
    const auto it = object.find(key);
    if (it == object.end() || !((*it).*isType)()) {
        reason = where + " \"" + key + "\" is missing or not " + what;
        return false;
    }
    return true;
}

bool checkDilations(const Json &object, const std::string &where, std::string &reason)
{
    if (!requireKey(object, "dilations", &Json::is_array, "a list", where, reason))
        return false;
    const auto &list = object["dilations"];
    const bool good = !list.empty() && std::all_of(list.begin(), list.end(), [](const Json &d) {
        return d.is_number_integer() && d.get<int64_t>() >= 1;
    });
    if (!good)
        reason = where + " \"dilations\" must be a non-empty list of whole numbers of 1 or more";
    return good;
}

bool checkConvNet(const Json &config, NamModel &model, std::string &reason)
{
    const auto channels = dimension(config, "channels", 1, reason);
    if (!channels || !checkDilations(config, "config", reason)
        || !requireKey(config, "batchnorm", &Json::is_boolean, "true or false", "config", reason)
        || !requireKey(config, "activation", &Json::is_string, "a text", "config", reason))
        return false;
    model.shape = {*channels, static_cast<int64_t>(config["dilations"].size())};
    return true;
}

bool checkWaveNet(const Json &config, NamModel &model, std::string &reason)
{
    if (!requireKey(config, "layers", &Json::is_array, "a list", "config", reason))
        return false;
    const auto &layers = config["layers"];
    if (layers.empty()) {
        reason = "config \"layers\" is empty";
        return false;
    }
    if (!requireKey(config, "head_scale", &Json::is_number, "a number", "config", reason))
        return false;
    int64_t channels = 0;
    for (size_t i = 0; i < layers.size(); ++i) {
        const auto &layer = layers[i];
        const std::string where = "layer " + std::to_string(i);
        if (!layer.is_object()) {
            reason = where + " is not an object";
            return false;
        }
        for (const char *key :
             {"input_size", "condition_size", "channels", "head_size", "kernel_size"}) {
            const auto value = dimension(layer, key, 1, reason);
            if (!value) {
                reason = where + ": " + reason;
                return false;
            }
            if (std::string_view(key) == "channels")
                channels = std::max(channels, *value);
        }
        if (!checkDilations(layer, where, reason)
            || !requireKey(layer, "activation", &Json::is_string, "a text", where, reason)
            || !requireKey(layer, "gated", &Json::is_boolean, "true or false", where, reason)
            || !requireKey(layer, "head_bias", &Json::is_boolean, "true or false", where, reason))
            return false;
    }
    model.shape = {static_cast<int64_t>(layers.size()), channels};
    return true;
}

bool checkLinear(const Json &config, NamModel &model, std::string &reason, int64_t &expected)
{
    const auto field = dimension(config, "receptive_field", 1, reason);
    if (!field || !requireKey(config, "bias", &Json::is_boolean, "true or false", "config", reason))
        return false;
    const bool bias = config["bias"].get<bool>();
    expected = *field + (bias ? 1 : 0);
    model.shape = {*field, bias ? 1 : 0};
    return true;
}

bool checkLstm(const Json &config, NamModel &model, std::string &reason, int64_t &expected)
{
    const auto layers = dimension(config, "num_layers", 1, reason);
    if (!layers)
        return false;
    const auto input = dimension(config, "input_size", 1, reason);
    if (!input)
        return false;
    const auto hidden = dimension(config, "hidden_size", 1, reason);
    if (!hidden)
        return false;
    const int64_t h = *hidden;
    expected = 0;
    for (int64_t layer = 0; layer < *layers; ++layer) {
        const int64_t width = layer == 0 ? *input : h;
        expected += 4 * h * (width + h) + 4 * h + 2 * h; // gates, their bias, initial state
    }
    expected += h + 1; // the head
    model.shape = {*layers, *input, h};
    return true;
}

double metadataNumber(const Json &metadata, const char *key)
{
    const auto it = metadata.find(key);
    if (it == metadata.end() || !it->is_number())
        return 0;
    const double value = it->get<double>();
    return std::isfinite(value) ? value : 0;
}

NamCheck refuse(std::string reason)
{
    NamCheck check;
    check.reason = std::move(reason);
    return check;
}

// ---- the record ------------------------------------------------------------------

void appendReal(Bytes &out, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendLe(out, bits, 8);
}

// ---- conversions in flight -----------------------------------------------------

// Each conversion reports from a thread of its own, so that its pauses never
// hold up the device's answers. Reports go through the device, which drops them
// once it is closed; stopAll() cuts every pause short.
class Conversions
{
public:
    static Conversions &instance()
    {
        static Conversions conversions;
        return conversions;
    }

    ~Conversions() { stopAll(); }

    void start(std::weak_ptr<SimDevice> device, ConversionTiming timing)
    {
        std::lock_guard lock(_mutex);
        _pruneLocked();
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([this, device = std::move(device), timing, done] {
            _run(device, timing);
            done->store(true);
        });
        _threads.push_back({std::move(thread), std::move(done)});
    }

    void stopAll()
    {
        std::vector<Running> threads;
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
            threads.swap(_threads);
        }
        _wake.notify_all();
        for (auto &running : threads) {
            if (running.thread.joinable())
                running.thread.join();
        }
        std::lock_guard lock(_mutex);
        _stopping = false;
    }

    ConversionTiming timing()
    {
        std::lock_guard lock(_mutex);
        return _timing;
    }
    void setTiming(ConversionTiming timing)
    {
        std::lock_guard lock(_mutex);
        _timing = timing;
    }
    std::string problem()
    {
        std::lock_guard lock(_mutex);
        return _problem;
    }
    void setProblem(std::string problem)
    {
        std::lock_guard lock(_mutex);
        _problem = std::move(problem);
    }

private:
    struct Running
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // False when the pause was cut short.
    bool _pause(int32_t milliseconds)
    {
        std::unique_lock lock(_mutex);
        return !_wake.wait_for(lock, std::chrono::milliseconds(std::max(milliseconds, 0)),
                               [this] { return _stopping; });
    }

    void _report(const std::weak_ptr<SimDevice> &device, int32_t state, int32_t process)
    {
        const auto open = device.lock();
        if (!open)
            return;
        Outgoing message;
        message.kind = ZK_KIND_PROCESS;
        message.state = state;
        message.process = process;
        message.total = kProgressTotal;
        message.mode = kConversionMode;
        open->notify({message}, SimDevice::Clock::now());
    }

    void _run(const std::weak_ptr<SimDevice> &device, ConversionTiming timing)
    {
        const int32_t steps = std::max(timing.steps, 1);
        _report(device, kStateProgress, 0);
        for (int32_t step = 1; step <= steps; ++step) {
            if (!_pause(timing.stepMs))
                return;
            _report(device, kStateProgress, kProgressTotal * step / steps);
        }
        if (timing.completeDelayMs < 0 || !_pause(timing.completeDelayMs))
            return;
        _report(device, kStateDone, kProgressTotal);
    }

    void _pruneLocked()
    {
        for (auto it = _threads.begin(); it != _threads.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = _threads.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::vector<Running> _threads;
    ConversionTiming _timing;
    std::string _problem;
};

std::optional<std::string> readWhole(const char *path, size_t limit)
{
    if (!path || !*path)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        if (text.size() > limit)
            return std::nullopt;
    }
    return text;
}

bool isWav(const char *path)
{
    std::ifstream in(path ? path : "", std::ios::binary);
    char head[12] = {};
    return in.read(head, sizeof head) && std::memcmp(head, "RIFF", 4) == 0
        && std::memcmp(head + 8, "WAVE", 4) == 0;
}

} // namespace

// ---- checking ------------------------------------------------------------------

NamCheck checkNam(std::string_view text)
{
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded())
        return refuse("not a JSON file");
    if (!json.is_object())
        return refuse("not a JSON object");

    NamCheck check;
    NamModel &model = check.model;
    std::string reason;
    if (!requireKey(json, "version", &Json::is_string, "a text", "field", reason))
        return refuse(reason);
    const std::string versionText = json["version"].get<std::string>();
    const auto version = parseVersion(versionText);
    if (!version)
        return refuse("version \"" + versionText + "\" is not a semantic version");
    if (!atLeast050(*version))
        return refuse("version " + versionText + " is older than 0.5.0");
    model.versionMajor = static_cast<int>(std::min<int64_t>(version->major, INT32_MAX));
    model.versionMinor = static_cast<int>(std::min<int64_t>(version->minor, INT32_MAX));

    if (!requireKey(json, "architecture", &Json::is_string, "a text", "field", reason)
        || !requireKey(json, "config", &Json::is_object, "an object", "field", reason)
        || !requireKey(json, "weights", &Json::is_array, "a list", "field", reason))
        return refuse(reason);

    if (const auto rate = json.find("sample_rate"); rate != json.end() && !rate->is_null()) {
        if (!rate->is_number() || !std::isfinite(rate->get<double>()) || rate->get<double>() <= 0)
            return refuse("\"sample_rate\" is not a positive number");
        model.sampleRate = rate->get<double>();
    }
    if (const auto metadata = json.find("metadata");
        metadata != json.end() && !metadata->is_null()) {
        if (!metadata->is_object())
            return refuse("\"metadata\" is not an object");
        model.loudness = metadataNumber(*metadata, "loudness");
        model.gain = metadataNumber(*metadata, "gain");
        model.inputLevel = metadataNumber(*metadata, "input_level_dbu");
        model.outputLevel = metadataNumber(*metadata, "output_level_dbu");
    }

    const auto &weights = json["weights"];
    model.weights.reserve(weights.size());
    for (size_t i = 0; i < weights.size(); ++i) {
        const auto &weight = weights[i];
        if (!weight.is_number() || !std::isfinite(weight.get<double>()))
            return refuse("weight " + std::to_string(i) + " is not a finite number");
        model.weights.push_back(weight.get<double>());
    }

    const auto &config = json["config"];
    model.architecture = json["architecture"].get<std::string>();
    int64_t expected = -1; // -1: the structure alone is checked
    bool good = false;
    if (model.architecture == "Linear") {
        model.architectureCode = 1;
        good = checkLinear(config, model, reason, expected);
    } else if (model.architecture == "LSTM") {
        model.architectureCode = 2;
        good = checkLstm(config, model, reason, expected);
    } else if (model.architecture == "ConvNet") {
        model.architectureCode = 3;
        good = checkConvNet(config, model, reason);
    } else if (model.architecture == "WaveNet") {
        model.architectureCode = 4;
        good = checkWaveNet(config, model, reason);
    } else {
        return refuse("unknown architecture \"" + model.architecture + "\"");
    }
    if (!good)
        return refuse(model.architecture + ": " + reason);
    if (model.weights.empty())
        return refuse(model.architecture + ": no weights");
    if (expected >= 0 && static_cast<int64_t>(model.weights.size()) != expected)
        return refuse(model.architecture + ": " + std::to_string(expected) + " weights expected, "
                      + std::to_string(model.weights.size()) + " found");
    check.ok = true;
    return check;
}

// ---- the record ------------------------------------------------------------------

uint16_t toneCrc(const uint8_t *data, size_t size)
{
    // Bit by bit, reflected polynomial 0xA001 from 0xFFFF; the records keep the
    // result with its bytes exchanged.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<uint16_t>(crc >> 1);
    }
    return static_cast<uint16_t>((crc << 8) | (crc >> 8));
}

Bytes buildToneRecord(const NamModel &model)
{
    const size_t smallCapacity = kToneSmallExtend / 4;
    const int32_t extendSize =
        model.weights.size() <= smallCapacity ? kToneSmallExtend : kToneLargeExtend;
    const size_t stored = std::min(model.weights.size(), static_cast<size_t>(extendSize / 4));
    const auto weightCount = static_cast<int32_t>(
        std::min<size_t>(model.weights.size(), static_cast<size_t>(INT32_MAX)));

    double low = model.weights.empty() ? 0 : model.weights.front();
    double high = low;
    double sum = 0;
    for (const double w : model.weights) {
        low = std::min(low, w);
        high = std::max(high, w);
        sum += w;
    }
    const double mean = model.weights.empty() ? 0 : sum / double(model.weights.size());

    Bytes out;
    out.reserve(kToneFixedSize + static_cast<size_t>(extendSize));
    appendLe(out, static_cast<uint32_t>(kToneMagicVtsi), 4);
    appendLe(out, kToneFixedSize + static_cast<uint32_t>(extendSize), 4);
    appendLe(out, 0, 2); // the CRC, filled in below
    appendLe(out, 0, 2);
    appendLe(out, static_cast<uint32_t>(weightCount), 4);
    out.push_back(static_cast<uint8_t>(model.architectureCode));
    out.push_back(0);
    out.push_back(0); // type
    out.push_back(0); // version
    appendLe(out, static_cast<uint32_t>(extendSize), 4);

    auto shape = [&model](size_t i) {
        return i < model.shape.size() ? static_cast<double>(model.shape[i]) : 0.0;
    };
    for (const double r :
         {model.sampleRate, double(model.versionMajor), double(model.versionMinor)})
        appendReal(out, r);
    for (const double r : {model.loudness, model.gain})
        appendReal(out, r);
    for (const double r : {low, high, mean})
        appendReal(out, r);
    for (const double r : {model.inputLevel, model.outputLevel})
        appendReal(out, r);
    for (size_t i = 0; i < 4; ++i)
        appendLe(out, floatBits(static_cast<float>(shape(i))), 4);
    appendLe(out, static_cast<uint32_t>(model.architectureCode), 4);
    appendLe(out, static_cast<uint32_t>(weightCount), 4);
    appendLe(out, static_cast<uint32_t>(extendSize / 4), 4);
    appendLe(out, static_cast<uint32_t>(stored), 4);

    for (size_t i = 0; i < stored; ++i)
        appendLe(out, floatBits(static_cast<float>(model.weights[i])), 4);
    out.resize(kToneFixedSize + static_cast<size_t>(extendSize), 0);

    const uint16_t crc = toneCrc(out.data() + 12, out.size() - 12);
    out[8] = static_cast<uint8_t>(crc & 0xFF);
    out[9] = static_cast<uint8_t>(crc >> 8);
    return out;
}

std::string toneRecordProblem(const Bytes &record)
{
    if (record.size() < kToneFixedSize)
        return "shorter than a record";
    if (readLe32(record.data()) != kToneMagicVtsi)
        return "not a converted record";
    const int32_t total = readLe32(record.data() + 4);
    if (total < 12 || static_cast<size_t>(total) > record.size())
        return "total length outside the record";
    const uint16_t stored = static_cast<uint16_t>(record[8] | (record[9] << 8));
    if (toneCrc(record.data() + 12, static_cast<size_t>(total) - 12) != stored)
        return "CRC mismatch";
    if (readLe32(record.data() + 20) > kToneSmallExtend)
        return "extension area larger than the device holds";
    return {};
}

// ---- the conversion --------------------------------------------------------------

int32_t convertNam(void *dev, const char *inWav, const char * /*outWav*/, const char *nam,
                   uint8_t *out, uint64_t *outSize)
{
    auto device = Simulator::instance().device(dev);
    if (!device || !out || !outSize)
        return -1;

    std::string problem;
    Bytes record;
    if (!isWav(inWav)) {
        problem = "the input WAV is missing or not a WAV file";
    } else if (const auto text = readWhole(nam, kMaxNamBytes); !text) {
        problem = "cannot read the model file";
    } else if (const NamCheck check = checkNam(*text); !check.ok) {
        problem = check.reason;
    } else {
        record = buildToneRecord(check.model);
    }

    // A refused file leaves the buffer as the program handed it over (zeros), which
    // no check takes for a record.
    if (!record.empty())
        std::memcpy(out, record.data(), std::min(record.size(), kOutBufferSize));
    *outSize = record.size();

    auto &conversions = Conversions::instance();
    conversions.setProblem(problem);
    if (!problem.empty())
        std::fprintf(stderr, "7342USB: namConvertCloData: %s: %s\n", nam ? nam : "(no file)",
                     problem.c_str());
    conversions.start(device, conversions.timing());
    return 0;
}

void setConversionTiming(ConversionTiming timing)
{
    Conversions::instance().setTiming(timing);
}

void resetConversions()
{
    auto &conversions = Conversions::instance();
    conversions.stopAll();
    conversions.setTiming({});
    conversions.setProblem({});
}

std::string lastConversionProblem()
{
    return Conversions::instance().problem();
}

} // namespace sim
