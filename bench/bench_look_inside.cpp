// The look-inside views: the chain of one preset, the diff of two chains, and the
// IR preview from the picked file to the painted picture (beside the library's
// normaliser on its own). Prints the median and the slowest of each.
// Run: QT_QPA_PLATFORM=offscreen bench_look_inside [--rounds N]
#include "bench_support.h"

#include "irs/import_ir_helper.h"
#include "look_inside/chain_diff.h"
#include "look_inside/look_sources.h"
#include "look_inside/preset_chain.h"
#include "pages/look_inside/look_dialogs.h"
#include "readers/byte_order.h"
#include "widget/root_navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Appends the low `width` bytes of `value`, least significant first, and drops any higher bytes.
// For example, 0x1234 with width 2 appends 0x34 and then 0x12.
void appendLe(ZkByteList &out, qint64 value, int width)
{
    for (int i = 0; i < width; ++i)
        out.append(int((value >> (8 * i)) & 0xFF));
}

// A record is a 2-byte little-endian address, then a 2-byte length, then the data. For example,
// record(3, {7, 8}) gives 03 00 02 00 07 08. A length above 65535 would lose its high bytes.
ZkByteList record(int address, const ZkByteList &data)
{
    ZkByteList out;
    appendLe(out, address, 2);
    appendLe(out, data.size(), 2);
    return out + data;
}

// Numbers the records by their place in the list, so the first one gets address 0.
ZkByteList inner(const QList<ZkByteList> &records)
{
    ZkByteList out;
    for (int i = 0; i < records.size(); ++i)
        out += record(i, records.at(i));
    return out;
}

// A "Cinder Deck" preset of ten slots of eight parameter words, modules from its
// catalogue; shift changes every parameter value.
ZkByteList payload(float shift)
{
    const QList<int> ids {10001, 1001, 2001, 3001, 4001, 5001, 6001, 7001, 8001, 9001};
    ZkByteList indexes, idBytes, words, mask, define, info;
    for (int i = 0; i < ids.size(); ++i) {
        indexes.append(i);
        appendLe(idBytes, ids.at(i), 4);
        // Stores each word as the raw bits of the float 10*p + shift. Because of this, payload(0)
        // and payload(1) differ in every parameter word.
        for (int p = 0; p < 8; ++p)
            appendLe(words, std::bit_cast<quint32>(float(10 * p) + shift), 4);
    }
    appendLe(mask, 0x3FF, 4);
    ZkByteList head;
    appendLe(head, 1, 4);
    // The explicit length of 16 keeps the four embedded NULs, which pad the 12-character name to a
    // fixed 16 bytes.
    for (const char c : QByteArrayView("Bench Preset\0\0\0\0", 16))
        head.append(int(uchar(c)));
    ZkByteList count, params, volume, bpm;
    appendLe(count, ids.size(), 4);
    appendLe(params, 8, 4);
    appendLe(volume, 80, 2);
    appendLe(bpm, 120, 2);
    ZkByteList machine;
    // A view made from a string literal stops before the terminating NUL, so the machine name goes
    // in without a trailing zero.
    for (const char c : QByteArrayView("Cinder Deck"))
        machine.append(int(uchar(c)));
    // Builds the head, then four outer records. Record 255 holds the machine record, 0 the slot
    // and parameter counts, 1 volume and bpm, and 2 the mask, slot indexes, module ids and words.
    return head + record(255, inner({{0, 2, 1, 1}, machine})) + record(0, inner({count, params}))
        + record(1, inner({volume, bpm})) + record(2, inner({mask, indexes, idBytes, words}));
}

struct Stats
{
    double median = 0;
    double slowest = 0;
};

// Times each call with a monotonic clock and sorts the times. It reports the element at size/2 as
// the median and the last as the slowest; for example, 3, 1, 2, 5 sort to 1, 2, 3, 5 and give
// median 3. `rounds` must be at least 1, because an empty list has no element at 0.
Stats measure(int rounds, const std::function<void()> &step)
{
    QList<double> ms;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        step();
        ms.append(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.at(ms.size() / 2), ms.last()};
}

void print(const char *what, const Stats &stats)
{
    std::printf("%-44s median %8.3f ms   slowest %8.3f ms\n", what, stats.median, stats.slowest);
}

// Writes the samples as little-endian, interleaved integers of bits/8 bytes, and puts the
// RIFF/WAVE header in front.
QByteArray wav(int channels, int rate, int bits, int frames)
{
    QByteArray data;
    for (int i = 0; i < frames * channels; ++i) {
        const double v = std::exp(-i / 300.0) * std::cos(i * 0.3);
        // Scales the decaying cosine to the largest positive sample. For 24 bits, that is (1 <<
        // 23) - 1 = 8388607.
        const qint64 s = qint64(v * ((1 << (bits - 1)) - 1));
        for (int b = 0; b < bits / 8; ++b)
            data.append(char((s >> (8 * b)) & 0xFF));
    }
    QByteArray out = "RIFF";
    QByteArray fmt;
    const auto le = [](QByteArray &o, qint64 v, int w) {
        for (int i = 0; i < w; ++i)
            o.append(char((v >> (8 * i)) & 0xFF));
    };
    le(fmt, 1, 2);
    le(fmt, channels, 2);
    le(fmt, rate, 4);
    // The byte rate. For the stereo file, it is 48000 * 2 * 16 / 8 = 192000.
    le(fmt, rate * channels * bits / 8, 4);
    le(fmt, channels * bits / 8, 2);
    le(fmt, bits, 2);
    QByteArray body = "WAVEfmt ";
    le(body, 16, 4);
    body += fmt + "data";
    le(body, data.size(), 4);
    body += data;
    // The RIFF size counts everything after this field: "WAVE", the fmt chunk and the data chunk.
    le(out, body.size(), 4);
    return out + body;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 200;
    const QStringList args = app.arguments();
    // A missing or unparsable count (toInt gives 0), or one below 1, becomes 1.
    if (const qsizetype at = args.indexOf(u"--rounds"_s); at >= 0 && at + 1 < args.size())
        rounds = std::max(1, args[at + 1].toInt());

    const CatalogueResult<ModuleModel> catalogue = LookSources::catalogueOf(u"Cinder Deck"_s);
    if (!catalogue.ok()) {
        std::printf("no catalogue: %s\n", qPrintable(catalogue.error));
        return 1;
    }
    const ZkByteList a = payload(0);
    const ZkByteList b = payload(1);
    // Parsing runs a tenth as many rounds, but at least 1; for example, 200 rounds give 20.
    print("catalogue parse (once per view)", measure(std::max(1, rounds / 10), [] {
              (void)LookSources::catalogueOf(u"Cinder Deck"_s);
          }));
    print("chain of one preset (10 slots)", measure(rounds, [&] {
              (void)PresetChainReader::read(a, &*catalogue.value, u"Cinder Deck"_s);
          }));
    // The chains are read once, outside the timing, so the diff row measures the comparison alone.
    const PresetChain chainA = *PresetChainReader::read(a, &*catalogue.value, {}).chain;
    const PresetChain chainB = *PresetChainReader::read(b, &*catalogue.value, {}).chain;
    print("diff of two chains (every value differs)",
          measure(rounds, [&] { (void)ChainDiff::compare(chainA, chainB); }));

    QTemporaryDir folder;
    const QString plain = folder.filePath(u"plain.wav"_s);
    const QString wide = folder.filePath(u"wide.wav"_s);
    // The wide file is one second of 48 kHz stereo: 48000 frames * 2 channels * 2 bytes = 192000
    // data bytes.
    for (const auto &[path, bytes] :
         {std::pair(plain, wav(1, 44100, 24, 2000)), std::pair(wide, wav(2, 48000, 16, 48000))}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }

    QWidget window;
    window.resize(950, 740);
    RootNavigator *navigator = new RootNavigator(&window);
    RootNavigator::setCurrent(navigator);
    window.show();
    BenchSupport::runUntil([&] { return window.isVisible(); }, 2000);

    // At least 3 preview rounds; for example, 200 gives 20 and 10 gives 3.
    const int previewRounds = std::max(3, rounds / 10);
    for (const auto &[name, path] :
         {std::pair("IR preview pick to painted (24-bit mono)", plain),
          std::pair("IR preview pick to painted (16-bit stereo)", wide)}) {
        print(name, measure(previewRounds, [&, path = path] {
                  const LookSources::IrPreview preview = LookSources::irPreview(path);
                  auto *dialog = new ImportPreviewDialog(preview);
                  navigator->push(dialog, DialogFrame::routeOptions(true));
                  IrPlotView *plot = dialog->plot();
                  QElapsedTimer limit;
                  limit.start();
                  // Pumps events in slices of at most 1 ms until the plot has painted once or 5 s
                  // have passed. Each timed round therefore spans from reading the file to the
                  // first paint.
                  while (plot->paintCount() == 0 && limit.elapsed() < 5000)
                      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                  navigator->pop();
              }));
    }
    // The same stereo file through the normaliser only, to set beside the full preview row above.
    print("  of which the normaliser (16-bit stereo)",
          measure(previewRounds, [&] { (void)ImportIRHelper::readIrFiles({wide}); }));
    return 0;
}
