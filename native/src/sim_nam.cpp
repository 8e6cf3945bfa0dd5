#include "sim_nam.h"

#include "sim_process.h"
#include "simulator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace sim {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr size_t kMaxNamBytes = 64u * 1024 * 1024; // far beyond any real model
constexpr size_t kOutBufferSize = 50000; // what the program hands over
constexpr int64_t kMaxDimension = 1 << 16; // keeps each term of a weight count in range
// Weight counts stop growing here, far beyond any file under the size cap, so
// that a list of a million dilations cannot overflow them.
constexpr int64_t kCountCap = int64_t(1) << 53;
// The largest magnitude that rounds to a finite 32-bit float (FLT_MAX plus half
// its last step); the record stores weights as 32-bit floats.
constexpr double kFloatLimit = 0x1.ffffffp+127;
constexpr int32_t kProgressTotal = 1000;
constexpr int32_t kConversionMode = 1;
constexpr int32_t kConversionProgress = 2;
constexpr int32_t kConversionDone = 3;

// ---- checking ------------------------------------------------------------------

struct Version
{
    int64_t major = 0;
    int64_t minor = 0;
    int64_t patch = 0;
};

std::optional<int64_t> number(std::string_view text)
{
    // Leading zeros are taken ("0.05.4" is 0.5.4), as the format's loader does.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Exactly MAJOR.MINOR.PATCH: the format's loader refuses a pre-release or build
// suffix ("0.5.0-rc1", "0.5.4+build").
std::optional<Version> parseVersion(std::string_view text)
{
    int64_t parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const auto dot = text.find('.');
        if ((dot == std::string_view::npos) != (i == 2))
            return std::nullopt;
        const auto part = number(text.substr(0, dot));
        if (!part)
            return std::nullopt;
        parts[i] = *part;
        text = i == 2 ? std::string_view() : text.substr(dot + 1);
    }
    return Version {parts[0], parts[1], parts[2]};
}

// 0.5.0 up to 0.7.x; the loader refuses 0.8.0 and later.
bool inVersionWindow(const Version &v)
{
    return v.major == 0 && v.minor >= 5 && v.minor <= 7;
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

// The activation names the format defines (its loader refuses any other).
constexpr std::array<std::string_view, 12> kActivations = {
    "Tanh",    "Hardtanh", "Fasttanh",  "ReLU",          "LeakyReLU",     "PReLU",
    "Sigmoid", "SiLU",     "Hardswish", "LeakyHardtanh", "LeakyHardTanh", "Softsign"};

// One activation: its name, or (newer exports) an object with the name as "type"
// and its own parameters, which carry no weights.
bool checkActivation(const Json &value, const std::string &where, std::string &reason)
{
    const Json *name = &value;
    if (value.is_object()) {
        const auto type = value.find("type");
        name = type == value.end() ? nullptr : &*type;
    }
    if (!name || !name->is_string()) {
        reason = where + " \"activation\" is not a name or an object with a \"type\"";
        return false;
    }
    const auto text = name->get<std::string>();
    if (std::find(kActivations.begin(), kActivations.end(), text) == kActivations.end()) {
        reason = where + " activation \"" + text + "\" is not one the format defines";
        return false;
    }
    return true;
}

// An activation, or one per layer of the array (a list as long as its dilations).
bool checkActivations(const Json &value, size_t layers, const std::string &where,
                      std::string &reason)
{
    if (!value.is_array())
        return checkActivation(value, where, reason);
    if (value.size() != layers) {
        reason = where + " has " + std::to_string(value.size()) + " activations for "
            + std::to_string(layers) + " layers";
        return false;
    }
    return std::all_of(value.begin(), value.end(),
                       [&](const Json &one) { return checkActivation(one, where, reason); });
}

// An optional whole number that must be 1: grouped convolutions change the
// weight layout in ways the record cannot describe.
bool checkSingleGroup(const Json &object, const char *key, const std::string &where,
                      std::string &reason)
{
    const auto it = object.find(key);
    if (it == object.end())
        return true;
    if (it->is_number_integer() && it->get<int64_t>() == 1)
        return true;
    reason = where + " \"" + key + "\" other than 1 is not handled by the converter";
    return false;
}

// ConvNet: per dilation a kernel-2 convolution (1 input channel first, then
// `channels`) with a bias unless batch-normalised, then a batch norm of 4 values
// per channel and its epsilon; last a head of one weight per channel and a bias.
bool checkConvNet(const Json &config, NamModel &model, std::string &reason, int64_t &expected)
{
    const auto channels = dimension(config, "channels", 1, reason);
    if (!channels || !checkDilations(config, "config", reason)
        || !requireKey(config, "batchnorm", &Json::is_boolean, "true or false", "config", reason)
        || !checkSingleGroup(config, "groups", "config", reason))
        return false;
    const auto activation = config.find("activation");
    if (activation == config.end() || !checkActivation(*activation, "config", reason))
        return false;
    const int64_t c = *channels;
    const bool batchnorm = config["batchnorm"].get<bool>();
    const auto blocks = static_cast<int64_t>(config["dilations"].size());
    expected = 0;
    for (int64_t block = 0; block < blocks; ++block) {
        const int64_t in = block == 0 ? 1 : c;
        expected = std::min(expected + 2 * c * in + (batchnorm ? 4 * c + 1 : c), kCountCap);
    }
    expected += c + 1;
    model.shape = {c, blocks};
    return true;
}

// Whether each layer of an array is gated: "gating_mode" ("none", "gated",
// "blended"; one for all layers or one each) comes first, else "gated"; a
// blended layer has the same weights as a gated one.
bool gatedLayers(const Json &array, size_t layers, const std::string &where,
                 std::vector<bool> &gated, std::string &reason)
{
    const auto mode = array.find("gating_mode");
    if (mode == array.end()) {
        const auto flag = array.find("gated");
        if (flag != array.end() && !flag->is_boolean()) {
            reason = where + " \"gated\" is not true or false";
            return false;
        }
        gated.assign(layers, flag != array.end() && flag->get<bool>());
        return true;
    }
    const Json modes = mode->is_array() ? *mode : Json::array();
    if (mode->is_array() && modes.size() != layers) {
        reason = where + " has " + std::to_string(modes.size()) + " gating modes for "
            + std::to_string(layers) + " layers";
        return false;
    }
    gated.clear();
    for (size_t layer = 0; layer < layers; ++layer) {
        const Json &one = mode->is_array() ? modes[layer] : *mode;
        const std::string text = one.is_string() ? one.get<std::string>() : std::string();
        if (text != "none" && text != "gated" && text != "blended") {
            reason = where + " gating mode \"" + (one.is_string() ? text : one.dump())
                + "\" is not none, gated or blended";
            return false;
        }
        gated.push_back(text != "none");
    }
    return true;
}

// An optional sub-block switch of the newer exports, {"active": bool, ...};
// false when absent.
std::optional<bool> subBlockActive(const Json &array, const char *key, bool absent,
                                   const std::string &where, std::string &reason)
{
    const auto it = array.find(key);
    if (it == array.end())
        return absent;
    if (!it->is_object() || !it->contains("active") || !(*it)["active"].is_boolean()
        || !checkSingleGroup(*it, "groups", where + " " + key, reason)) {
        if (reason.empty())
            reason = where + " \"" + key + "\" is not an object with \"active\" true or false";
        return std::nullopt;
    }
    return (*it)["active"].get<bool>();
}

// The conditioning stages of the newer exports change the layout in ways the
// record cannot describe; they are taken only when switched off.
constexpr const char *kFilmBlocks[] = {
    "conv_pre_film",       "conv_post_film",       "input_mixin_pre_film", "input_mixin_post_film",
    "activation_pre_film", "activation_post_film", "layer1x1_post_film",   "head1x1_post_film"};

// The weights of one layer array of a WaveNet, in the loader's order: the input
// 1x1 (input_size to channels, no bias); per dilation the dilated convolution
// (channels to the bottleneck, doubled when gated, with bias), the condition
// mixin (no bias), the layer 1x1 back to channels (with bias) when active, the
// head 1x1 (with bias) when active; last the head rechannel (to head_size, with
// a bias when head_bias).
std::optional<int64_t> waveNetArray(const Json &array, const std::string &where,
                                    std::string &reason)
{
    int64_t sizes[4] = {};
    const char *keys[] = {"input_size", "condition_size", "channels", "head_size"};
    for (int i = 0; i < 4; ++i) {
        const auto value = dimension(array, keys[i], 1, reason);
        if (!value) {
            reason = where + ": " + reason;
            return std::nullopt;
        }
        sizes[i] = *value;
    }
    const auto [input, condition, channels, headSize] = sizes;
    if (!checkDilations(array, where, reason))
        return std::nullopt;
    const size_t layers = array["dilations"].size();

    std::vector<int64_t> kernels;
    const bool one = array.contains("kernel_size");
    if (one == array.contains("kernel_sizes")) {
        reason = where + " needs either \"kernel_size\" or \"kernel_sizes\"";
        return std::nullopt;
    }
    if (one) {
        const auto kernel = dimension(array, "kernel_size", 1, reason);
        if (!kernel) {
            reason = where + ": " + reason;
            return std::nullopt;
        }
        kernels.assign(layers, *kernel);
    } else {
        const auto &list = array["kernel_sizes"];
        const bool good = list.is_array() && list.size() == layers
            && std::all_of(list.begin(), list.end(), [](const Json &k) {
                              return k.is_number_integer() && k.get<int64_t>() >= 1
                                  && k.get<int64_t>() <= kMaxDimension;
                          });
        if (!good) {
            reason = where + " \"kernel_sizes\" must hold one whole number of 1 or more per layer";
            return std::nullopt;
        }
        for (const auto &k : list)
            kernels.push_back(k.get<int64_t>());
    }

    std::vector<bool> gated;
    if (!gatedLayers(array, layers, where, gated, reason)
        || !requireKey(array, "head_bias", &Json::is_boolean, "true or false", where, reason))
        return std::nullopt;
    const auto activation = array.find("activation");
    if (activation == array.end()) {
        reason = where + " \"activation\" is missing";
        return std::nullopt;
    }
    if (!checkActivations(*activation, layers, where, reason))
        return std::nullopt;
    if (const auto second = array.find("secondary_activation");
        second != array.end() && !checkActivations(*second, layers, where, reason))
        return std::nullopt;
    if (!checkSingleGroup(array, "groups_input", where, reason)
        || !checkSingleGroup(array, "groups_input_mixin", where, reason))
        return std::nullopt;
    for (const char *film : kFilmBlocks) {
        const auto active = subBlockActive(array, film, false, where, reason);
        if (!active)
            return std::nullopt;
        if (*active) {
            reason = where + " \"" + film + "\" is not handled by the converter";
            return std::nullopt;
        }
    }

    int64_t bottleneck = channels;
    if (array.contains("bottleneck")) {
        const auto value = dimension(array, "bottleneck", 1, reason);
        if (!value) {
            reason = where + ": " + reason;
            return std::nullopt;
        }
        bottleneck = *value;
    }
    const auto layer1x1 = subBlockActive(array, "layer1x1", true, where, reason);
    const auto head1x1 = subBlockActive(array, "head1x1", false, where, reason);
    if (!layer1x1 || !head1x1)
        return std::nullopt;
    if (!*layer1x1 && bottleneck != channels) {
        reason = where + " without its layer 1x1 needs \"bottleneck\" equal to \"channels\"";
        return std::nullopt;
    }
    int64_t headIn = bottleneck;
    if (*head1x1) {
        const auto out = dimension(array["head1x1"], "out_channels", 1, reason);
        if (!out) {
            reason = where + " head1x1: " + reason;
            return std::nullopt;
        }
        headIn = *out;
    }

    int64_t count = channels * input;
    for (size_t layer = 0; layer < layers; ++layer) {
        const int64_t out = gated[layer] ? 2 * bottleneck : bottleneck;
        int64_t term = out * channels * kernels[layer] + out + out * condition;
        if (*layer1x1)
            term += channels * bottleneck + channels;
        if (*head1x1)
            term += headIn * bottleneck + headIn;
        count = std::min(count + term, kCountCap);
    }
    count += headSize * headIn + (array["head_bias"].get<bool>() ? headSize : 0);
    return count;
}

bool checkWaveNet(const Json &config, NamModel &model, std::string &reason, int64_t &expected)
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
    // A post-stack head and a conditioning model add stages the record cannot
    // describe; a plain export writes "head": null.
    if (const auto head = config.find("head"); head != config.end() && !head->is_null()) {
        reason = "config \"head\" other than null is not handled by the converter";
        return false;
    }
    if (config.contains("condition_dsp")) {
        reason = "config \"condition_dsp\" is not handled by the converter";
        return false;
    }
    int64_t channels = 0;
    expected = 1; // the head scale
    for (size_t i = 0; i < layers.size(); ++i) {
        const auto &layer = layers[i];
        const std::string where = "layer array " + std::to_string(i);
        if (!layer.is_object()) {
            reason = where + " is not an object";
            return false;
        }
        const auto count = waveNetArray(layer, where, reason);
        if (!count)
            return false;
        if (i > 0) {
            const auto &previous = layers[i - 1];
            // The loader requires this: the previous array's head output is
            // this array's head input.
            if (previous["head_size"] != layer["channels"]) {
                reason = where + " has " + layer["channels"].dump()
                    + " channels, not the previous array's head_size "
                    + previous["head_size"].dump();
                return false;
            }
            // Stricter than the loader, which takes any input_size here: this
            // array reads the previous array's output of `channels` rows, and a
            // different input_size reads past it or leaves rows unread.
            if (layer["input_size"] != previous["channels"]) {
                reason = where + " has input_size " + layer["input_size"].dump()
                    + ", not the previous array's channels " + previous["channels"].dump();
                return false;
            }
        }
        channels = std::max(channels, layer["channels"].get<int64_t>());
        expected = std::min(expected + *count, kCountCap);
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

// Stricter than the format's loader, which checks neither the sizes nor the
// count of an LSTM: with one weight too few it reads past the end of its list,
// with none its output is not a number. The count is exact here.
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
            if (running.thread.joinable() && processIsEnding())
                running.thread.detach();
            else if (running.thread.joinable())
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
        _report(device, kConversionProgress, 0);
        for (int32_t step = 1; step <= steps; ++step) {
            if (!_pause(timing.stepMs))
                return;
            _report(device, kConversionProgress, kProgressTotal * step / steps);
        }
        if (timing.completeDelayMs < 0 || !_pause(timing.completeDelayMs))
            return;
        _report(device, kConversionDone, kProgressTotal);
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

// Only a plain file (links followed) is opened: a pipe or a device could keep
// the read waiting for ever. Empty when the file was read whole.
std::string readModelFile(const char *path, std::string &text)
{
    if (!path || !*path)
        return "no model file named";
    std::error_code error;
    const fs::path file(path);
    const auto status = fs::status(file, error);
    if (error || !fs::exists(status))
        return "cannot read the model file";
    if (!fs::is_regular_file(status))
        return "the model file is not a regular file";
    const auto size = fs::file_size(file, error);
    if (!error && size > kMaxNamBytes)
        return "the model file is too large (" + std::to_string(size) + " bytes, at most "
            + std::to_string(kMaxNamBytes) + ")";
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "cannot read the model file";
    text.clear();
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxNamBytes) // grew since it was measured
            return "the model file is too large (more than " + std::to_string(kMaxNamBytes)
                + " bytes)";
    }
    if (in.bad())
        return "cannot read the model file";
    return {};
}

bool isWav(const char *path)
{
    std::error_code error;
    if (!path || !fs::is_regular_file(fs::path(path), error))
        return false;
    std::ifstream in(path, std::ios::binary);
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
        return refuse("version \"" + versionText + "\" is not of the form MAJOR.MINOR.PATCH");
    if (!inVersionWindow(*version))
        return refuse("version " + versionText + " is outside 0.5.0 to 0.7.x");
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
        // Stricter than the format's loader, which reads `true` as 1.0: a flag
        // among the weights is a damaged file, not a weight.
        if (!weight.is_number())
            return refuse("weight " + std::to_string(i) + " is not a number");
        // Stricter than the loader, which stores 1e39 as infinity: the record
        // holds 32-bit floats, and an infinite weight silences or blows up the
        // model on the device.
        if (!(std::fabs(weight.get<double>()) < kFloatLimit))
            return refuse("weight " + std::to_string(i)
                          + " is not a finite number as a 32-bit float");
        model.weights.push_back(weight.get<double>());
    }

    const auto &config = json["config"];
    model.architecture = json["architecture"].get<std::string>();
    int64_t expected = 0;
    bool good = false;
    if (model.architecture == "Linear") {
        model.architectureCode = 1;
        good = checkLinear(config, model, reason, expected);
    } else if (model.architecture == "LSTM") {
        model.architectureCode = 2;
        good = checkLstm(config, model, reason, expected);
    } else if (model.architecture == "ConvNet") {
        model.architectureCode = 3;
        good = checkConvNet(config, model, reason, expected);
    } else if (model.architecture == "WaveNet") {
        model.architectureCode = 4;
        good = checkWaveNet(config, model, reason, expected);
    } else {
        return refuse("unknown architecture \"" + model.architecture + "\"");
    }
    if (!good)
        return refuse(model.architecture + ": " + reason);
    if (model.weights.empty())
        return refuse(model.architecture + ": no weights");
    if (static_cast<int64_t>(model.weights.size()) != expected)
        return refuse(model.architecture + ": " + std::to_string(expected) + " weights expected, "
                      + std::to_string(model.weights.size()) + " found");
    check.ok = true;
    return check;
}

NamCheck checkNamFile(const char *path)
{
    std::string text;
    if (auto problem = readModelFile(path, text); !problem.empty())
        return refuse(std::move(problem));
    return checkNam(text);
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
    } else if (const NamCheck check = checkNamFile(nam); !check.ok) {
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
