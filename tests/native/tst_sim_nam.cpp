// The stand-in's tone-model converter and clone storage, through the library's
// entries: which .nam files it converts, the record it writes, how it reports
// progress, and what a clone slot keeps of an import.

#include "test_main.h"

#include "sim_library_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <future>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tst_sim_nam {

using namespace simtest;
using namespace Qt::StringLiterals;

// moc reads the braces inside the raw strings below as code and would lose the
// namespace the test class stands in: it skips these helpers.
#ifndef Q_MOC_RUN
namespace {

// Request that puts a converted record into a clone slot, addressed by module id.
constexpr int kCloneImport = 0x25;
// Request that empties clone slots, given their module ids.
constexpr int kCloneDelete = 0x27;
// The data-changed notice; after clone changes it carries kind 3.
constexpr int kDataChanged = 0x1b;
// Output area handed to the converter, larger than the biggest record here, which is 8840 bytes.
constexpr int kBufferSize = 50000;
// The only model in this test's environment.
constexpr char kCinder[] = "Cinder Deck";
// Module ids of the Cinder Deck's clone slots, from its catalogue.
constexpr int kCloneFxids[] = {11001, 11002, 11003, 11004, 11005};

// Reference of the records' CRC: CRC-16/MODBUS, bit by bit, bytes exchanged.
quint16 referenceCrc(const QByteArray &bytes)
{
    // Starts at 0xFFFF and shifts each byte in low bit first with the reflected polynomial 0xA001;
    // there is no final XOR.
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    // Swaps the two bytes. The record test reads bytes 8 and 9 as little-endian and compares the
    // result with this value.
    return quint16((crc << 8) | (crc >> 8));
}

// A JSON array of count numbers, sin(i + 1) * scale, written with nine significant digits.
// numbers(3) gives [0.00841470985,0.00909297427,0.00141120008], and numbers(0) gives [].
QByteArray numbers(int count, double scale = 0.01)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += QByteArray::number(std::sin(i + 1.0) * scale, 'g', 9);
    }
    return out + ']';
}

// A .nam JSON text with version, architecture, config and weights in that order. extra is pasted
// after the weights, so it must start with a comma, as the sample_rate and metadata rows do.
QByteArray nam(const QByteArray &architecture, const QByteArray &config, const QByteArray &weights,
               const QByteArray &version = "0.5.2", const QByteArray &extra = {})
{
    return R"({"version":")" + version + R"(","architecture":")" + architecture + R"(","config":)"
        + config + R"(,"weights":)" + weights + extra + "}";
}

// For each layer, 4 * hidden * (width + hidden) + 4 * hidden + 2 * hidden, where width is the
// input size for the first layer and hidden after it; hidden + 1 more follow. lstmWeights(1, 1,
// 12) = 624 + 48 + 24 + 13 = 709, and lstmWeights(1, 1, 3) = 48 + 12 + 6 + 4 = 70.
int lstmWeights(int layers, int input, int hidden)
{
    int count = 0;
    for (int layer = 0; layer < layers; ++layer) {
        const int width = layer == 0 ? input : hidden;
        count += 4 * hidden * (width + hidden) + 4 * hidden + 2 * hidden;
    }
    return count + hidden + 1;
}

// The weight counts below are those the format's reference loader takes for
// these configurations (and no count one more or one less).
const QByteArray convConfig =
    R"({"channels":8,"dilations":[1,2,4],"batchnorm":true,"activation":"Tanh"})";
constexpr int kConvWeights = 380;
const QByteArray waveLayer =
    R"({"input_size":1,"condition_size":1,"channels":4,"head_size":2,"kernel_size":3,)"
    R"("dilations":[1,2],"activation":"Tanh","gated":false,"head_bias":false})";
constexpr int kWaveWeights = 165;

// A layer array of a WaveNet: input, channels, head size, kernel 3, the given
// dilations and further keys (activation, gating, head bias) as JSON members.
QByteArray waveArray(int input, int channels, int head, const QByteArray &dilations,
                     const QByteArray &rest)
{
    // rest is spliced in after the dilations and a comma, so it must not start with one. input
    // sets input_size, which the two chaining rows vary.
    return R"({"input_size":)" + QByteArray::number(input) + R"(,"condition_size":1,"channels":)"
        + QByteArray::number(channels) + R"(,"head_size":)" + QByteArray::number(head)
        + R"(,"kernel_size":3,"dilations":)" + dilations + "," + rest + "}";
}

// Joins the arrays into "layers" with a null head and head_scale 0.02; the weights are
// numbers(weights).
QByteArray waveNet(const QByteArrayList &arrays, int weights)
{
    return nam("WaveNet",
               R"({"layers":[)" + arrays.join(',') + R"(],"head":null,"head_scale":0.02})",
               numbers(weights));
}

// The usual two-array export: 16 then 8 channels, dilations 1 to 512, Tanh.
QByteArray standardWaveNet(int weights)
{
    // The checks expect 13802 weights for this export and refuse 13801 and 13803 with that count.
    const QByteArray dilations = "[1,2,4,8,16,32,64,128,256,512]";
    return waveNet(
        {waveArray(1, 16, 8, dilations, R"("activation":"Tanh","gated":false,"head_bias":false)"),
         waveArray(16, 8, 1, dilations, R"("activation":"Tanh","gated":false,"head_bias":true)")},
        weights);
}

// A one-array WaveNet of 4 channels, head size 1, dilations 1 and 2.
QByteArray smallWaveNet(const QByteArray &rest, int weights)
{
    // The rows give it 161 weights when plain, 273 when gated and 87 with bottleneck 2.
    return waveNet({waveArray(1, 4, 1, "[1,2]", rest)}, weights);
}

// A minimal RIFF/WAVE file: 16-bit mono, 4 samples.
QByteArray tinyWav()
{
    const QByteArray data(8, '\0');
    // fmt chunk in the standard WAV layout: 16 bytes holding PCM format 1, one channel, 48000 Hz,
    // 96000 bytes per second, block align 2 and 16 bits.
    const QByteArray fmt = QByteArray("fmt ") + le32(16) + QByteArray::fromHex("01000100")
        + le32(48000) + le32(96000) + QByteArray::fromHex("02001000");
    // Eight zero data bytes: four 16-bit samples.
    const QByteArray body = QByteArray("WAVE") + fmt + QByteArray("data") + le32(8) + data;
    // The RIFF size counts everything after the size field, which is the body.
    return QByteArray("RIFF") + le32(int(body.size())) + body;
}

// What one converter call left behind.
struct Conversion
{
    // The entry's return value, or -100 set by convertPath when the expected reports did not all
    // arrive.
    int returned = 0;
    QByteArray buffer;
    // Written by the converter through a pointer: the record's length on success, 0 when refused.
    quint64 size = 0;
    // Text read from simLastNamProblem after the call; empty after a success.
    QByteArray problem;
};

} // namespace
#endif // Q_MOC_RUN

class TestSimNam : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void checksModels_data();
    void checksModels();
    void recordOfAConvertedModel_data();
    void recordOfAConvertedModel();
    void reportsProgressThenCompletion();
    void completionCanBeWithheld();
    void needsTheInputWavAndADevice();
    void refusesWhatIsNotAPlainFile_data();
    void refusesWhatIsNotAPlainFile();
    void refusesATooLargeFile();
    void cloneSlotKeepsRecordAndName();
    void cloneSlotRefusesUnusableRecords_data();
    void cloneSlotRefusesUnusableRecords();
    void cloneRecordsSurviveAsState();

private:
    // Runs a conversion; with settle, also takes its reports (the default timing's).
    Conversion convert(const QByteArray &model, bool withWav = true, bool settle = true);
    // Converts the file at path, using the WAV choice held in _noWav; settle works as it does for
    // convert.
    Conversion convertPath(const QString &path, bool settle = true);
    // The clone record the library holds for a Cinder Deck slot: empty when there is none,
    // "unknown" when the library knows no such slot.
    QByteArray storedRecord(int slot);
    // Import payload for kCloneImport: a 72-byte header, then the record.
    QByteArray clonePayload(int fxid, const QByteArray &name, const QByteArray &record);

    NativeLib lib;
    // Holds in.wav, out.wav and the model files for the test object's whole life.
    QTemporaryDir _files;
    // State directory handed to the library; the clone records tests read stored records back from
    // it.
    QTemporaryDir _state;
    // Opened anew in init() for every test.
    OpenDevice _device;
    // Set by convert() for one call only, so that convertPath passes an input WAV path that does
    // not exist.
    bool _noWav = false;
};

void TestSimNam::initTestCase()
{
    // Only Cinder Deck is simulated, so kCloneFxids apply.
    qputenv("BREVANE_SIM_DEVICES", kCinder);
    QVERIFY2(lib.load(), qPrintable(lib.library.errorString() + lib.missing.join(u' ')));
    QVERIFY(_files.isValid() && _state.isValid());
    QFile wav(_files.filePath(u"in.wav"_s));
    QVERIFY(wav.open(QIODevice::WriteOnly));
    // Written once; every conversion reads it unless _noWav is set.
    wav.write(tinyWav());
}

void TestSimNam::init()
{
    lib.simReset();
    lib.simSetStateDir(_state.path().toUtf8().constData());
    lib.simResetStorage(nullptr);
    queue().clear();
    // Two progress steps and no completion delay, giving the four reports that convertPath's
    // settle takes: 0, 500, 1000, then the completion.
    lib.simSetNamConversion(2, 1, 0);
    _device = open(lib, QString::fromLatin1(kCinder));
    QVERIFY(_device.handle);
}

void TestSimNam::cleanupTestCase()
{
    // Clears the state directory before the last reset.
    lib.simSetStateDir(nullptr);
    lib.simReset();
}

Conversion TestSimNam::convert(const QByteArray &model, bool withWav, bool settle)
{
    // The counter runs over the whole test run, so each call writes a new file (model1.nam,
    // model2.nam and so on) and no row reads a file written by an earlier row.
    static int n = 0;
    const QString path = _files.filePath(u"model%1.nam"_s.arg(++n));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(model);
    file.close();
    if (!withWav)
        _noWav = true;
    const Conversion conversion = convertPath(path, settle);
    // Cleared right after, so the next conversion has its WAV again.
    _noWav = false;
    return conversion;
}

Conversion TestSimNam::convertPath(const QString &path, bool settle)
{
    // A WAV path that does not exist, used when _noWav is set.
    QByteArray in =
        !_noWav ? _files.filePath(u"in.wav"_s).toUtf8() : QByteArray("/nonexistent.wav");
    QByteArray out = _files.filePath(u"out.wav"_s).toUtf8();
    QByteArray namPath = path.toUtf8();
    Conversion conversion;
    // Zero-filled, so the checks can tell whether the converter wrote anything.
    conversion.buffer = QByteArray(kBufferSize, '\0');
    // The quint64 is passed as uint64_t*, which has the same width; the converter writes the
    // record size there.
    conversion.returned =
        lib.namConvertCloData(_device.handle, in.data(), out.data(), namPath.data(),
                              reinterpret_cast<uint8_t *>(conversion.buffer.data()),
                              reinterpret_cast<uint64_t *>(&conversion.size));
    char problem[512] = {};
    // Fetched right after the call, at most 511 characters plus the terminator.
    lib.simLastNamProblem(problem, sizeof problem);
    conversion.problem = problem;
    // 0, 500, 1000 of 1000, then the completion.
    if (settle && conversion.returned == 0 && queue().take(_device.port, 4).size() != 4)
        conversion.returned = -100;
    return conversion;
}

// Each row pairs a model with a part of the expected reason. The weight counts follow the format's
// rules: a Linear with receptive_field 32 and a bias takes 32 + 1 = 33 weights, and without a bias
// receptive_field 4 takes 4.
void TestSimNam::checksModels_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("problem"); // a part of the reason; empty: converted

    const QByteArray linear = R"({"receptive_field":32,"bias":true})";
    QTest::newRow("Linear with bias") << nam("Linear", linear, numbers(33)) << QByteArray();
    QTest::newRow("Linear without bias")
        << nam("Linear", R"({"receptive_field":4,"bias":false})", numbers(4)) << QByteArray();
    QTest::newRow("Linear one weight short")
        << nam("Linear", linear, numbers(32)) << QByteArray("33 weights expected, 32 found");
    QTest::newRow("Linear one weight over")
        << nam("Linear", linear, numbers(34)) << QByteArray("33 weights expected, 34 found");
    // A receptive field of 0, or of 4.0 (not a whole number), is refused by name even though the
    // weights would fit.
    QTest::newRow("Linear field 0") << nam("Linear", R"({"receptive_field":0,"bias":false})", "[]")
                                    << QByteArray("receptive_field");
    QTest::newRow("Linear field not whole")
        << nam("Linear", R"({"receptive_field":4.0,"bias":false})", numbers(4))
        << QByteArray("receptive_field");
    QTest::newRow("Linear bias not bool")
        << nam("Linear", R"({"receptive_field":4,"bias":1})", numbers(5)) << QByteArray("bias");
    // One layer of 12 hidden units takes 709 weights.
    QTest::newRow("LSTM one layer")
        << nam("LSTM", R"({"num_layers":1,"input_size":1,"hidden_size":12})",
               numbers(lstmWeights(1, 1, 12)))
        << QByteArray();
    // Two layers of 3: 66 + 90 + 4 = 160 weights.
    QTest::newRow("LSTM two layers") << nam(
        "LSTM", R"({"num_layers":2,"input_size":1,"hidden_size":3})", numbers(lstmWeights(2, 1, 3)))
                                     << QByteArray();
    // 70 - 4 = 66 weights: exactly the final hidden + 1 = 4 are left out.
    QTest::newRow("LSTM head missing")
        << nam("LSTM", R"({"num_layers":1,"input_size":1,"hidden_size":3})",
               numbers(lstmWeights(1, 1, 3) - 4))
        << QByteArray("weights expected");
    QTest::newRow("LSTM without hidden_size")
        << nam("LSTM", R"({"num_layers":1,"input_size":1})", numbers(10))
        << QByteArray("hidden_size");
    QTest::newRow("ConvNet") << nam("ConvNet", convConfig, numbers(kConvWeights)) << QByteArray();
    QTest::newRow("ConvNet one weight short")
        << nam("ConvNet", convConfig, numbers(kConvWeights - 1))
        << QByteArray("380 weights expected, 379 found");
    QTest::newRow("ConvNet one weight over")
        << nam("ConvNet", convConfig, numbers(kConvWeights + 1))
        << QByteArray("380 weights expected, 381 found");
    QTest::newRow("ConvNet without batch norm layers") << nam(
        "ConvNet", R"({"channels":3,"dilations":[1,2],"batchnorm":false,"activation":"ReLU"})",
        numbers(34)) << QByteArray();
    // The activation may also be an object with a type, here SiLU.
    QTest::newRow("ConvNet activation object") << nam(
        "ConvNet",
        R"({"channels":8,"dilations":[1,2,4],"batchnorm":true,"activation":{"type":"SiLU"}})",
        numbers(kConvWeights)) << QByteArray();
    QTest::newRow("ConvNet unknown activation") << nam(
        "ConvNet", R"({"channels":8,"dilations":[1,2,4],"batchnorm":true,"activation":"Bogus"})",
        numbers(kConvWeights)) << QByteArray("activation \"Bogus\" is not one the format defines");
    QTest::newRow("ConvNet without batchnorm")
        << nam("ConvNet", R"({"channels":8,"dilations":[1,2],"activation":"Tanh"})", numbers(50))
        << QByteArray("batchnorm");
    QTest::newRow("ConvNet no weights")
        << nam("ConvNet", convConfig, "[]") << QByteArray("no weights");
    QTest::newRow("WaveNet") << nam(
        "WaveNet", R"({"layers":[)" + waveLayer + R"(],"head_scale":0.02})", numbers(kWaveWeights))
                             << QByteArray();
    QTest::newRow("WaveNet one weight over")
        << nam("WaveNet", R"({"layers":[)" + waveLayer + R"(],"head_scale":0.02})",
               numbers(kWaveWeights + 1))
        << QByteArray("165 weights expected, 166 found");
    QTest::newRow("WaveNet standard export") << standardWaveNet(13802) << QByteArray();
    QTest::newRow("WaveNet standard export one weight short")
        << standardWaveNet(13801) << QByteArray("13802 weights expected, 13801 found");
    QTest::newRow("WaveNet standard export one weight over")
        << standardWaveNet(13803) << QByteArray("13802 weights expected, 13803 found");
    const QByteArray plainRest = R"("activation":"Tanh","gated":false,"head_bias":false)";
    // Chaining rule: an array's channels must equal the previous array's head_size. Here the
    // second array has 3 channels against a head_size of 2.
    QTest::newRow("WaveNet head_size not the next array's channels")
        << waveNet({waveArray(1, 4, 2, "[1,2]", plainRest), waveArray(4, 3, 1, "[1]", plainRest)},
                   400)
        << QByteArray("not the previous array's head_size 2");
    // Channels 3 match head_size 3, but input_size 5 is not the previous array's 4 channels.
    QTest::newRow("WaveNet input_size not the previous array's channels")
        << waveNet({waveArray(1, 4, 3, "[1,2]", plainRest), waveArray(5, 3, 1, "[1]", plainRest)},
                   400)
        << QByteArray("not the previous array's channels 4");
    QTest::newRow("WaveNet unknown activation")
        << smallWaveNet(R"("activation":"Bogus","gated":false,"head_bias":false)", 161)
        << QByteArray("activation \"Bogus\" is not one the format defines");
    // Activation names must match exactly: "tanh" is refused.
    QTest::newRow("WaveNet activation in lower case")
        << smallWaveNet(R"("activation":"tanh","gated":false,"head_bias":false)", 161)
        << QByteArray("activation \"tanh\"");
    // Three activations given for an array with two dilations.
    QTest::newRow("WaveNet activations, one too many") << smallWaveNet(
        R"("activation":["Tanh","ReLU","Sigmoid"],"gated":false,"head_bias":false)", 161)
                                                       << QByteArray("3 activations for 2 layers");
    // Newer exports may leave out gated or use gating_mode; these forms take the plain count of
    // 161.
    QTest::newRow("newer WaveNet without gated")
        << smallWaveNet(R"("activation":"Tanh","head_bias":false)", 161) << QByteArray();
    QTest::newRow("newer WaveNet gating none") << smallWaveNet(
        R"("activation":{"type":"Tanh"},"gating_mode":"none","head_bias":false)", 161)
                                               << QByteArray();
    // Gating raises the count to 273; blended takes the same count, so one short is refused.
    QTest::newRow("newer WaveNet gating gated")
        << smallWaveNet(R"("activation":"Tanh","gating_mode":"gated","head_bias":false)", 273)
        << QByteArray();
    QTest::newRow("newer WaveNet gating blended, one short")
        << smallWaveNet(R"("activation":"Tanh","gating_mode":"blended","head_bias":false)", 272)
        << QByteArray("273 weights expected, 272 found");
    // A bottleneck of 2 brings the count down to 87.
    QTest::newRow("newer WaveNet bottleneck") << smallWaveNet(
        R"("activation":{"type":"PReLU","negative_slope":0.1},"gating_mode":"none",)"
        R"("bottleneck":2,"head_bias":false)",
        87) << QByteArray();
    QTest::newRow("newer WaveNet unknown gating mode")
        << smallWaveNet(R"("activation":"Tanh","gating_mode":"bogus","head_bias":false)", 161)
        << QByteArray("gating mode \"bogus\"");
    // An active conv_pre_film stage is refused by name.
    QTest::newRow("newer WaveNet active conditioning stage")
        << smallWaveNet(R"("activation":"Tanh","gating_mode":"none","head_bias":false,)"
                        R"("conv_pre_film":{"active":true})",
                        161)
        << QByteArray("conv_pre_film");
    QTest::newRow("WaveNet layer without kernel_size")
        << nam("WaveNet",
               R"({"layers":[{"input_size":1,"condition_size":1,"channels":4,"head_size":2,)"
               R"("dilations":[1],"activation":"Tanh","gated":false,"head_bias":false}],)"
               R"("head_scale":0.02})",
               numbers(80))
        << QByteArray("kernel_size");
    QTest::newRow("unknown architecture")
        << nam("Transformer", "{}", numbers(8)) << QByteArray("unknown architecture");
    QTest::newRow("not JSON") << QByteArray("RIFF, not a model at all") << QByteArray("not a JSON");
    QTest::newRow("JSON list") << QByteArray("[1,2,3]") << QByteArray("not a JSON object");
    // Accepted versions run from 0.5.0 to any 0.7 patch (0.7.12 passes). 0.4.9, 0.8.0, 1.0.0 and
    // 2.0.0 are outside that range, and a pre-release, a build suffix or a two-part version does
    // not have the required form.
    QTest::newRow("version 0.4.9")
        << nam("Linear", linear, numbers(33), "0.4.9") << QByteArray("outside 0.5.0 to 0.7.x");
    QTest::newRow("version 0.5.0 pre-release")
        << nam("Linear", linear, numbers(33), "0.5.0-rc1") << QByteArray("not of the form");
    QTest::newRow("version 0.5.0") << nam("Linear", linear, numbers(33), "0.5.0") << QByteArray();
    QTest::newRow("version 0.7.12") << nam("Linear", linear, numbers(33), "0.7.12") << QByteArray();
    QTest::newRow("version 0.8.0")
        << nam("Linear", linear, numbers(33), "0.8.0") << QByteArray("outside 0.5.0 to 0.7.x");
    QTest::newRow("version 1.0.0")
        << nam("Linear", linear, numbers(33), "1.0.0") << QByteArray("outside 0.5.0 to 0.7.x");
    QTest::newRow("version 2.0.0")
        << nam("Linear", linear, numbers(33), "2.0.0") << QByteArray("outside 0.5.0 to 0.7.x");
    QTest::newRow("version with a build suffix")
        << nam("Linear", linear, numbers(33), "0.5.4+build.7") << QByteArray("not of the form");
    QTest::newRow("version of two parts")
        << nam("Linear", linear, numbers(33), "1.0") << QByteArray("not of the form");
    const QByteArray twoTaps = R"({"receptive_field":2,"bias":false})";
    // The largest finite 32-bit float is about 3.4028e38, so 1e39 and -3.5e38 overflow while
    // 3.4e38 passes. The reason names the weight's index.
    QTest::newRow("weight beyond a 32-bit float")
        << nam("Linear", twoTaps, "[0.5,1e39]")
        << QByteArray("weight 1 is not a finite number as a 32-bit float");
    QTest::newRow("negative weight beyond a 32-bit float")
        << nam("Linear", twoTaps, "[-3.5e38,0.5]")
        << QByteArray("weight 0 is not a finite number as a 32-bit float");
    QTest::newRow("largest 32-bit float") << nam("Linear", twoTaps, "[0.5,3.4e38]") << QByteArray();
    QTest::newRow("true among the weights")
        << nam("Linear", twoTaps, "[0.5,true]") << QByteArray("weight 1 is not a number");
    // 1e999 and NaN already fail as JSON, before any weight is checked.
    QTest::newRow("weight beyond double range")
        << nam("Linear", R"({"receptive_field":2,"bias":false})", "[0.5,1e999]")
        << QByteArray("not a JSON");
    QTest::newRow("text weight") << nam("Linear", R"({"receptive_field":2,"bias":false})",
                                        R"([0.5,"0.1"])")
                                 << QByteArray("weight 1");
    QTest::newRow("nested weights")
        << nam("Linear", R"({"receptive_field":2,"bias":false})", "[[0.5],[0.1]]")
        << QByteArray("weight 0");
    QTest::newRow("NaN literal") << nam("Linear", R"({"receptive_field":2,"bias":false})",
                                        "[0.5,NaN]")
                                 << QByteArray("not a JSON");
    // sample_rate must not be negative and metadata must be an object; both are accepted when well
    // formed.
    QTest::newRow("negative sample rate")
        << nam("Linear", linear, numbers(33), "0.5.2", R"(,"sample_rate":-48000)")
        << QByteArray("sample_rate");
    QTest::newRow("metadata a list")
        << nam("Linear", linear, numbers(33), "0.5.2", R"(,"metadata":[])")
        << QByteArray("metadata");
    QTest::newRow("with sample rate and metadata")
        << nam("Linear", linear, numbers(33), "0.5.2",
               R"(,"sample_rate":44100,"metadata":{"loudness":-18.5,"name":"x"})")
        << QByteArray();
    // A model without config is refused by name.
    QTest::newRow("config missing")
        << QByteArray(R"({"version":"0.5.2","architecture":"Linear","weights":[1]})")
        << QByteArray("config");
}

// Every row returns 0, refused models included; the outcome shows only in the problem text and the
// buffer.
void TestSimNam::checksModels()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, problem);
    const Conversion conversion = convert(model);
    QCOMPARE(conversion.returned, 0);
    if (problem.isEmpty()) {
        QCOMPARE(conversion.problem, QByteArray());
        QCOMPARE(conversion.buffer.left(4), QByteArray("VTSI"));
        // The record's own length field, at offset 4, must match the size reported.
        QCOMPARE(qint64(conversion.size), qint64(readLe32(conversion.buffer, 4)));
    } else {
        QVERIFY2(conversion.problem.contains(problem), conversion.problem.constData());
        // Nothing that could pass for a record: the buffer stays as handed over.
        QCOMPARE(conversion.buffer, QByteArray(kBufferSize, '\0'));
        QCOMPARE(conversion.size, quint64(0));
    }
}

// A 2560-byte extension area holds exactly 640 floats (640 * 4), so 641 weights move to the
// 8704-byte area, and so do the LSTM's 709 weights.
void TestSimNam::recordOfAConvertedModel_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("weights");
    QTest::addColumn<int>("extendSize");

    QTest::newRow("tiny Linear: small area")
        << nam("Linear", R"({"receptive_field":32,"bias":true})", numbers(33)) << 33 << 2560;
    QTest::newRow("640 weights still fit")
        << nam("Linear", R"({"receptive_field":640,"bias":false})", numbers(640)) << 640 << 2560;
    // With the bias, 640 + 1 = 641 weights.
    QTest::newRow("641 weights do not")
        << nam("Linear", R"({"receptive_field":640,"bias":true})", numbers(641)) << 641 << 8704;
    const int lstm = lstmWeights(1, 1, 12);
    QTest::newRow("small LSTM: large area")
        << nam("LSTM", R"({"num_layers":1,"input_size":1,"hidden_size":12})", numbers(lstm)) << lstm
        << 8704;
}

// Checks the record layout byte by byte: magic at 0, total length at 4, CRC at 8, weight count at
// 12, type and version at 18 and 19, extension size at 20, stored float count at 132, floats from
// 136.
void TestSimNam::recordOfAConvertedModel()
{
    QFETCH(QByteArray, model);
    QFETCH(int, weights);
    QFETCH(int, extendSize);
    const Conversion conversion = convert(model);
    const QByteArray &b = conversion.buffer;
    // 136 header bytes plus the area, giving 2696 or 8840; these are the two lengths the clone
    // tests cut.
    const int total = 136 + extendSize;
    QCOMPARE(b.left(4), QByteArray("VTSI"));
    QCOMPARE(readLe32(b, 4), total);
    QCOMPARE(readLe32(b, 12), weights);
    QCOMPARE(int(b.at(18)), 0); // type
    QCOMPARE(int(b.at(19)), 0); // version
    QCOMPARE(readLe32(b, 20), extendSize);
    QCOMPARE(conversion.size, quint64(total));
    const quint16 stored = quint16(quint8(b.at(8)) | (quint8(b.at(9)) << 8));
    // The CRC covers from offset 12 to the end of the record, 2684 bytes for a 2696-byte record.
    QCOMPARE(stored, referenceCrc(b.mid(12, total - 12)));
    // The weights as 32-bit floats from the extension area on, as many as fit.
    float first = 0;
    std::memcpy(&first, b.constData() + 136, 4);
    QVERIFY(qFuzzyCompare(first, float(std::sin(1.0) * 0.01)));
    // Floats stored: min(weights, extendSize / 4). That is 33 for the tiny Linear, and all 641 of
    // the 2176 that fit in 8704 bytes.
    QCOMPARE(readLe32(b, 132), std::min(weights, extendSize / 4));
    // Past the record, the buffer keeps its zeros.
    QCOMPARE(b.mid(total), QByteArray(kBufferSize - total, '\0'));
}

// Four steps give five progress reports and one completion, which this test takes itself because
// settle is off.
void TestSimNam::reportsProgressThenCompletion()
{
    lib.simSetNamConversion(4, 1, 0);
    const Conversion conversion =
        convert(nam("Linear", R"({"receptive_field":1,"bias":false})", "[1.0]"), true, false);
    QCOMPARE(conversion.returned, 0);
    const auto messages = queue().take(_device.port, 6);
    QCOMPARE(messages.size(), 6);
    QList<qint64> processes;
    for (int i = 0; i < 5; ++i) {
        // Progress comes as process messages to onProcess, with 2 in values[3] and a total of 1000
        // in values[5].
        QCOMPARE(messages[i].kind(), qint64(ZK_KIND_PROCESS));
        QCOMPARE(messages[i].values.at(1), entry(&onProcess));
        QCOMPARE(messages[i].values.at(3), qint64(2));
        QCOMPARE(messages[i].values.at(5), qint64(1000));
        processes << messages[i].values.at(4);
    }
    // Even steps of 1000 / 4 = 250.
    QCOMPARE(processes, (QList<qint64> {0, 250, 500, 750, 1000}));
    // The completion carries 3 in values[3].
    QCOMPARE(messages[5].values.at(3), qint64(3));
}

// A completion delay of -1 withholds the completion.
void TestSimNam::completionCanBeWithheld()
{
    lib.simSetNamConversion(1, 1, -1);
    convert(nam("Linear", R"({"receptive_field":1,"bias":false})", "[1.0]"), true, false);
    // One step gives two progress reports.
    QCOMPARE(queue().take(_device.port, 2).size(), 2); // 0 and 1000
    // No completion follows within take's wait of 200.
    QCOMPARE(queue().take(_device.port, 1, 200).size(), 0);

    // A late completion still comes after the progress, once its delay is over;
    // closing the device drops what is still to come.
    lib.simSetNamConversion(1, 1, 60000);
    convert(nam("Linear", R"({"receptive_field":1,"bias":false})", "[1.0]"), true, false);
    QCOMPARE(queue().take(_device.port, 2).size(), 2);
    lib.disConnectDevice(_device.handle);
    lib.simReset(); // cuts the pause short instead of waiting a minute
    // The closed device's pending completion is gone from its queue.
    QCOMPARE(queue().pending(_device.port), 0);
}

// A missing input WAV is a refusal: the call returns 0, sets a problem text and leaves the buffer
// as it was. A null device, or a null buffer and size pointer, fails at once with -1.
void TestSimNam::needsTheInputWavAndADevice()
{
    const QByteArray model = nam("Linear", R"({"receptive_field":1,"bias":false})", "[1.0]");
    const Conversion noWav = convert(model, false);
    QCOMPARE(noWav.returned, 0);
    QVERIFY(noWav.problem.contains("input WAV"));
    QCOMPARE(noWav.buffer, QByteArray(kBufferSize, '\0'));

    QByteArray buffer(kBufferSize, '\0');
    quint64 size = 0;
    char path[] = "/nonexistent";
    // Null device: -1.
    QCOMPARE(lib.namConvertCloData(nullptr, path, path, path,
                                   reinterpret_cast<uint8_t *>(buffer.data()),
                                   reinterpret_cast<uint64_t *>(&size)),
             -1);
    // Valid device without a buffer or size pointer: -1.
    QCOMPARE(lib.namConvertCloData(_device.handle, path, path, path, nullptr, nullptr), -1);
}

// Four kinds of path that are not plain files, each named with a .nam ending.
void TestSimNam::refusesWhatIsNotAPlainFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("link to a FIFO") << u"link to fifo"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("link to /dev/zero") << u"link to device"_s;
}

// Every row creates the FIFO, because the recovery below opens that FIFO for writing; the other
// kinds then point the path elsewhere.
void TestSimNam::refusesWhatIsNotAPlainFile()
{
#if !defined(Q_OS_UNIX)
    QSKIP("FIFOs and /dev/zero are POSIX's; the Windows device names are checked by the "
          "program (tst_helpers windowsDeviceNames)");
#else
    QFETCH(QString, kind);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString fifo = folder.filePath(u"x.nam"_s);
    // POSIX mkfifo; 0600 gives the owner read and write access only.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString path = fifo;
    if (kind == u"link to fifo"_s) {
        path = folder.filePath(u"link.nam"_s);
        QVERIFY(QFile::link(fifo, path));
    } else if (kind == u"folder"_s) {
        path = folder.filePath(u"folder.nam"_s);
        QVERIFY(QDir(folder.path()).mkdir(u"folder.nam"_s));
    } else if (kind == u"link to device"_s) {
        path = folder.filePath(u"zero.nam"_s);
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    }

    // Run apart, so that a reader stuck in the FIFO fails the test instead of
    // hanging it: a writer end opened afterwards lets such a reader go on.
    auto running = std::async(std::launch::async, [this, path] { return convertPath(path); });
    if (running.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Opened non-blocking, so the test itself does not wait. If no reader is present the open
        // just fails, and the conversion is awaited either way.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        // Waits for the task to end before failing, because the lambda uses this test object.
        running.wait();
        QFAIL("the conversion waited on a file that is not a plain file");
    }
    const Conversion conversion = running.get();
    QCOMPARE(conversion.returned, 0);
    // Every kind is refused with the same reason: the FIFO, a link to it, a folder, and a link to
    // /dev/zero.
    QVERIFY2(conversion.problem.contains("not a regular file"), conversion.problem.constData());
    QCOMPARE(conversion.buffer, QByteArray(kBufferSize, '\0'));
    QCOMPARE(conversion.size, quint64(0));
#endif
}

void TestSimNam::refusesATooLargeFile()
{
    // A sparse file one byte over the cap: nothing of it is read.
    const QString path = _files.filePath(u"huge.nam"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 64 MiB + 1 = 67108865 bytes, set by resize without writing any content.
    QVERIFY(file.resize(64 * 1024 * 1024 + 1));
    file.close();
    const Conversion conversion = convertPath(path);
    // Removed before the checks, so the file is gone whether they pass or not.
    QFile::remove(path);
    QCOMPARE(conversion.returned, 0);
    QVERIFY2(conversion.problem.contains("too large (67108865 bytes, at most 67108864)"),
             conversion.problem.constData());
    QCOMPARE(conversion.size, quint64(0));
}

QByteArray TestSimNam::storedRecord(int slot)
{
    // A null buffer asks for the size only; a negative result means no such slot.
    const int size = lib.simCloneRecord(kCinder, slot, nullptr, 0);
    if (size < 0)
        return "unknown";
    QByteArray out(size, '\0');
    // The second call copies the record into the array sized by the first.
    lib.simCloneRecord(kCinder, slot, reinterpret_cast<uint8_t *>(out.data()), size);
    return out;
}

QByteArray TestSimNam::clonePayload(int fxid, const QByteArray &name, const QByteArray &record)
{
    // Header: 4 zero bytes, the module id, the 16-byte name, then 16 and 32 zero bytes, 72 bytes
    // in all before the record.
    return le32(0) + le32(fxid) + textField(name, 16) + QByteArray(16, '\0') + QByteArray(32, '\0')
        + record;
}

// Slot index 1 is module id 11002.
void TestSimNam::cloneSlotKeepsRecordAndName()
{
    const Conversion conversion =
        convert(nam("Linear", R"({"receptive_field":32,"bias":true})", numbers(33)));
    queue().clear();
    // The program sends the 8840 bytes it read, trailing zeros included.
    const QByteArray record = conversion.buffer.left(8840);
    send(lib, _device, kCloneImport, clonePayload(kCloneFxids[1], "Tiny", record),
         ZK_OPERATION_WRITE);
    const auto messages = queue().take(_device.port, 2);
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].kind(), qint64(ZK_KIND_SEND));
    QCOMPARE(messages[1].command(), qint64(kDataChanged));
    // The change notice carries kind 3, the clone kind.
    QCOMPARE(readLe32(messages[1].bytes, 0), 3);
    char name[32] = {};
    // With kind 3, simSlotState reports slot 1 as filled (0) under the imported name.
    QCOMPARE(lib.simSlotState(kCinder, 3, 1, name, sizeof name), 0);
    QCOMPARE(QByteArray(name), QByteArray("Tiny"));
    QCOMPARE(storedRecord(1), record);
    QCOMPARE(storedRecord(0), QByteArray()); // a seeded clone carries no record

    // Emptying the slot drops the record too.
    send(lib, _device, kCloneDelete, le32(kCloneFxids[1]), ZK_OPERATION_WRITE);
    QCOMPARE(queue().take(_device.port, 2).size(), 2);
    QCOMPARE(lib.simSlotState(kCinder, 3, 1, name, sizeof name), 1);
    QCOMPARE(storedRecord(1), QByteArray());
    // Slot 5 lies past the five clone slots.
    QCOMPARE(storedRecord(5), QByteArray("unknown"));
}

void TestSimNam::cloneSlotRefusesUnusableRecords_data()
{
    // Three records the slot must refuse: 136 bytes with another magic, 24 bytes cut short, and no
    // record at all.
    QTest::addColumn<QByteArray>("record");
    QByteArray blank = QByteArray("ZKSI") + QByteArray(132, '\0');
    QTest::newRow("new blank record") << blank;
    QTest::newRow("cut short") << QByteArray("VTSI") + QByteArray(20, '\0');
    QTest::newRow("no record at all") << QByteArray();
}

void TestSimNam::cloneSlotRefusesUnusableRecords()
{
    QFETCH(QByteArray, record);
    queue().clear();
    send(lib, _device, kCloneImport, clonePayload(kCloneFxids[1], "Blank", record),
         ZK_OPERATION_WRITE);
    // The transfer is reported; the device changes nothing and says no more.
    const auto report = queue().take(_device.port, 1);
    QCOMPARE(report.size(), 1);
    QCOMPARE(report.first().kind(), qint64(ZK_KIND_SEND));
    // No change notice within take's wait of 200.
    QCOMPARE(queue().take(_device.port, 1, 200).size(), 0);
    char name[32] = {};
    // Slot 1 keeps its seeded empty state (1).
    QCOMPARE(lib.simSlotState(kCinder, 3, 1, name, sizeof name), 1);
    QCOMPARE(storedRecord(1), QByteArray());
}

void TestSimNam::cloneRecordsSurviveAsState()
{
    // One LSTM layer of 12 takes 709 weights and so gets the 8704-byte area.
    const QByteArray lstm = nam("LSTM", R"({"num_layers":1,"input_size":1,"hidden_size":12})",
                                numbers(lstmWeights(1, 1, 12)));
    // 136 + 8704 = 8840 bytes: the whole record.
    const QByteArray large = convert(lstm).buffer.left(8840);
    queue().clear();
    // The device keeps only the small form: a large record changes nothing.
    send(lib, _device, kCloneImport, clonePayload(kCloneFxids[3], "Large", large),
         ZK_OPERATION_WRITE);
    QCOMPARE(queue().take(_device.port, 1).size(), 1);
    QCOMPARE(queue().take(_device.port, 1, 200).size(), 0);
    QCOMPARE(storedRecord(3), QByteArray());

    // Three Linear weights fit the 2560-byte area, giving 136 + 2560 = 2696 bytes.
    const QByteArray small =
        convert(nam("Linear", R"({"receptive_field":3,"bias":false})", numbers(3)))
            .buffer.left(2696);
    queue().clear();
    send(lib, _device, kCloneImport, clonePayload(kCloneFxids[3], "Small", small),
         ZK_OPERATION_WRITE);
    // Accepted: the report plus the kDataChanged notice.
    QCOMPARE(queue().take(_device.port, 2).size(), 2);
    QCOMPARE(storedRecord(3), small);

    // Read again from the state file, as after a restart.
    QTemporaryDir elsewhere;
    // Another, empty directory shows no record, and switching back shows it again with its name,
    // so the stored record and name are read from the state directory.
    lib.simSetStateDir(elsewhere.path().toUtf8().constData());
    QCOMPARE(storedRecord(3), QByteArray());
    lib.simSetStateDir(_state.path().toUtf8().constData());
    QCOMPARE(storedRecord(3), small);
    char name[32] = {};
    QCOMPARE(lib.simSlotState(kCinder, 3, 3, name, sizeof name), 0);
    QCOMPARE(QByteArray(name), QByteArray("Small"));
}

BREVANE_TEST_GUILESS_MAIN(TestSimNam)

} // namespace tst_sim_nam

#include "tst_sim_nam.moc"
