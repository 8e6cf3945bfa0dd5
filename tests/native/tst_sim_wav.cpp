// The stand-in's WAV normaliser (getNormalWav): what it reads, the 24-bit mono
// 44.1 kHz file it writes, the JUNK chunk it sometimes puts before the format
// chunk, and the null answer for what it cannot read.
#include "test_main.h"

#include "sim_control.h"
#include "wav_builder.h"
#include "zk_usb_api.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <numbers>
#include <optional>

namespace tst_sim_wav {

using namespace Qt::StringLiterals;
using namespace WavBuilder;

namespace {

// Reads `count` bytes from `at` as a little-endian unsigned number. It starts at the highest byte,
// and each shift makes room for the next lower one. For example, the bytes 0x34 0x12 with count 2
// give 0x1234.
quint64 le(const QByteArray &bytes, qsizetype at, int count)
{
    quint64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// What the test reads back from a normalised file, by walking its chunks.
struct Parsed
{
    QList<QByteArray> chunkIds; // in file order
    // -1 means no "fmt " chunk was seen, so isMono24At44k fails for a file without a format chunk.
    int format = -1;
    int channels = -1;
    int rate = -1;
    int bits = -1;
    // -1 comes back as -1 and not as 16777215.
    QList<int> samples; // 24-bit, sign-extended
    // Holds whether the RIFF header's size field equals the file length minus 8, which covers the
    // "RIFF" id and the size field itself.
    bool riffSizeRight = false;
};

// Walks the chunks from offset 12, after "RIFF", the size and "WAVE", and records each id in
// order. A missing header, or a chunk that claims more bytes than remain, gives nullopt. Fewer
// than 8 trailing bytes are ignored.
std::optional<Parsed> parse(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    Parsed parsed;
    // For a 56-byte file, the size field must read 48.
    parsed.riffSizeRight = qint64(le(bytes, 4, 4)) == bytes.size() - 8;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const auto size = qsizetype(le(bytes, at + 4, 4));
        // A chunk that runs past the end makes the whole file unreadable, not partly parsed.
        if (at + 8 + size > bytes.size())
            return std::nullopt;
        parsed.chunkIds << id;
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            // The format body holds the tag at offset 0, the channels at 2, the rate at 4 and the
            // bits per sample at 14. The byte rate at 8 and the block align at 12 are skipped.
            parsed.format = int(le(bytes, body, 2));
            parsed.channels = int(le(bytes, body + 2, 2));
            parsed.rate = int(le(bytes, body + 4, 4));
            parsed.bits = int(le(bytes, body + 14, 2));
        } else if (id == "data") {
            // Only whole 3-byte samples are read, so a trailing 1 or 2 bytes is dropped.
            for (qsizetype s = 0; s + 3 <= size; s += 3) {
                int v = int(le(bytes, body + s, 3));
                // Bit 23 is the 24-bit sign. For example, 0xFFFFFF minus 0x1000000 gives -1.
                if (v & 0x800000)
                    v -= 0x1000000;
                parsed.samples << v;
            }
        }
        // Chunks are padded to an even length. A 5-byte chunk is followed by one pad byte, so the
        // next chunk starts at body + 6.
        at = body + size + (size & 1);
    }
    return parsed;
}

} // namespace

// Exercises getNormalWav from the library named by BREVANE_NATIVE_LIB. Every input file is written
// to one temporary folder and read back through parse.
class TestSimWav : public QObject
{
    Q_OBJECT

private:
    QLibrary _library;
    SimControl _sim;
    getNormalWav_fn _getNormalWav = nullptr;
    QTemporaryDir _dir;
    // Numbers each written input (in1.wav, in2.wav, …) so that no row overwrites an earlier file.
    int _files = 0;

    // Returns an empty string if the file cannot be written, and that empty path is then handed to
    // the normaliser.
    QString write(const QByteArray &bytes)
    {
        const QString path = _dir.filePath(u"in%1.wav"_s.arg(++_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // The normalised file's bytes; none for a null answer.
    std::optional<QByteArray> normalise(const QString &path)
    {
        // getNormalWav takes a non-const char pointer, and `utf8` must outlive the call.
        QByteArray utf8 = path.toUtf8();
        const char *answer = _getNormalWav(utf8.data());
        // A null answer is kept apart from an answer path that cannot be opened. The second gives
        // an empty array, which parse then rejects.
        if (!answer)
            return std::nullopt;
        QFile file(QString::fromUtf8(answer));
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

    // The normaliser's file for these bytes, as the test reads it.
    std::optional<Parsed> normalisedFile(const QByteArray &wav)
    {
        const auto out = normalise(write(wav));
        // A null answer and an unparseable file both give nullopt, so QVERIFY(parsed) fails on
        // either.
        return out ? parse(*out) : std::nullopt;
    }

    static bool isMono24At44k(const Parsed &parsed)
    {
        // Every normalised file must be PCM, mono, 44100 Hz and 24-bit, with a RIFF size that
        // matches its length.
        return parsed.format == formatPcm && parsed.channels == 1 && parsed.rate == 44100
            && parsed.bits == 24 && parsed.riffSizeRight;
    }

private Q_SLOTS:
    // Any failure here stops the whole test case, since every test calls through `_getNormalWav`
    // or `_sim`.
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _library.setFileName(qEnvironmentVariable("BREVANE_NATIVE_LIB"));
        QVERIFY2(_library.load(), qPrintable(_library.errorString()));
        QVERIFY(_sim.resolve(_library));
        _getNormalWav = reinterpret_cast<getNormalWav_fn>(_library.resolve("getNormalWav"));
        QVERIFY(_getNormalWav);
    }

    void init()
    {
        _sim.reset();
        // reset alone brings back the JUNK chunk on every second file, as junkChunkBeforeTheFormat
        // shows. Turning it off here keeps "fmt " at offset 12 unless a test asks otherwise.
        _sim.setNormalWavJunk(0);
    }

    // Formats whose samples come through unchanged (up to the 24-bit scale), and
    // more channels mixed down into one.
    void normalisedSamples_data()
    {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<QList<int>>("expected");

        const QList<int> small = ramp(50, 2);
        // Scaling to 24 bits multiplies 8-bit samples by 65536 (2^16) and 16-bit samples by 256.
        QTest::newRow("8-bit") << file(formatPcm, 1, 44100, 8, pcm8(small)) << times(small, 65536);
        const QList<int> mid = ramp(300, 97);
        QTest::newRow("16-bit") << file(formatPcm, 1, 44100, 16, pcm16(mid)) << times(mid, 256);
        const QList<int> wide = ramp(300, 20011);
        QTest::newRow("24-bit, 18-byte format chunk")
            << file(formatPcm, 1, 44100, 24, pcm24(wide), 18) << wide;
        // A 32-bit word is the 24-bit value times 256, so dropping its low byte gives `wide` back.
        QList<qint64> words;
        for (int s : wide)
            words << qint64(s) * 256;
        QTest::newRow("32-bit") << file(formatPcm, 1, 44100, 32, pcm32(words)) << wide;
        QList<float> reals;
        // Dividing by 8388608 (2^23) gives floats that must map back to exactly the same integers.
        for (int s : wide)
            reals << float(s) / 8388608.0f;
        QTest::newRow("32-bit float") << file(formatFloat, 1, 44100, 32, float32(reals)) << wide;
        QTest::newRow("extensible 24-bit")
            << file(formatPcm, 1, 44100, 24, pcm24(wide), 40) << wide;
        QTest::newRow("extensible float")
            << file(formatFloat, 1, 44100, 32, float32(reals), 40) << wide;
        // Floats at or beyond ±1.0 clip to the 24-bit limits: 1.0 and 2.0 give 8388607, while -1.0
        // and -2.0 give -8388608.
        QTest::newRow("full scale stays full scale")
            << file(formatFloat, 1, 44100, 32, float32({1.0f, -1.0f, 2.0f, -2.0f}))
            << QList<int> {8388607, -8388608, 8388607, -8388608};

        // More channels are mixed down.
        const QList<int> left = ramp(200, 4001);
        // The expected values match an average of the channels. Equal sides give `left`, and
        // opposite sides cancel to 0. Twice `left` beside silence halves to `left`, and four times
        // `left` beside three silent channels quarters to `left`.
        const QList<int> opposite = times(left, -1);
        QTest::newRow("stereo, same on both sides")
            << file(formatPcm, 2, 44100, 24, pcm24(interleave({left, left}))) << left;
        QTest::newRow("stereo, opposite sides cancel")
            << file(formatPcm, 2, 44100, 24, pcm24(interleave({left, opposite})))
            << QList<int>(200, 0);
        QTest::newRow("extensible stereo, one side silent") << file(
            formatPcm, 2, 44100, 24, pcm24(interleave({times(left, 2), QList<int>(200, 0)})), 40)
                                                            << left;
        QTest::newRow("four channels")
            << file(formatPcm, 4, 44100, 24,
                    pcm24(interleave({times(left, 4), QList<int>(200, 0), QList<int>(200, 0),
                                      QList<int>(200, 0)})))
            << left;
    }

    void normalisedSamples()
    {
        QFETCH(QByteArray, wav);
        QFETCH(QList<int>, expected);
        const auto parsed = normalisedFile(wav);
        QVERIFY(parsed);
        QVERIFY(isMono24At44k(*parsed));
        // The format chunk must come first, because init turned the JUNK chunk off.
        QCOMPARE(parsed->chunkIds.first(), "fmt ");
        QCOMPARE(parsed->samples, expected);
    }

    // Another rate is resampled: the length scales, a tone keeps its level.
    void otherRatesAreResampled_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bits");
        QTest::newRow("48 kHz, 16-bit") << 48000 << 16;
        QTest::newRow("96 kHz, 24-bit") << 96000 << 24;
        QTest::newRow("22.05 kHz, 16-bit") << 22050 << 16;
        QTest::newRow("8 kHz, 16-bit") << 8000 << 16;
    }

    void otherRatesAreResampled()
    {
        QFETCH(int, rate);
        QFETCH(int, bits);
        // A tenth of a second at the input rate, for example 4800 frames at 48 kHz. At 44.1 kHz
        // that should become 4410 samples, within 2.
        const int frames = rate / 10; // 100 ms
        const double amplitude = 0.5;
        QList<int> tone;
        for (int i = 0; i < frames; ++i) {
            const double v = amplitude * std::sin(2 * std::numbers::pi * 440.0 * i / rate);
            // The amplitude is half of full scale for the input's bit depth.
            tone << int(std::lround(v * (bits == 16 ? 32767 : 8388607)));
        }
        const QByteArray data = bits == 16 ? pcm16(tone) : pcm24(tone);
        const auto parsed = normalisedFile(file(formatPcm, 1, rate, bits, data));
        QVERIFY(parsed);
        QVERIFY(isMono24At44k(*parsed));
        QVERIFY2(std::abs(parsed->samples.size() - 4410) <= 2,
                 qPrintable(QString::number(parsed->samples.size())));
        // Away from the edges the level is the tone's, within a few per cent.
        int peak = 0;
        // The peak is taken over samples 500 to 3909 of 4410.
        for (qsizetype i = 500; i < parsed->samples.size() - 500; ++i)
            peak = std::max(peak, std::abs(parsed->samples[i]));
        // Measured against 24-bit full scale, the 0.5 tone must read between 0.48 and 0.52.
        const double level = peak / 8388607.0;
        QVERIFY2(std::abs(level - amplitude) < 0.02, qPrintable(QString::number(level)));
    }

    // A long recording gives its first 8192 frames, whatever its rate: the
    // converter is fed far enough past them that the tone keeps its level to the
    // end. A low rate makes up to 256 samples of each input sample; long files
    // once took minutes and gigabytes.
    void longRecordingsGiveTheirHead_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("seconds");
        QTest::newRow("44.1 kHz, 3 s") << 44100 << 1 << 3;
        QTest::newRow("48 kHz stereo, 2 s") << 48000 << 2 << 2;
        QTest::newRow("192 kHz, 2 s") << 192000 << 1 << 2;
        QTest::newRow("200 Hz, 10 minutes") << 200 << 1 << 600;
    }

    void longRecordingsGiveTheirHead()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, seconds);
        const double amplitude = 0.5;
        // The tone is capped at rate/20, so each period has at least 20 samples. At 200 Hz the
        // tone is 10 Hz.
        const double tone = std::min(440.0, rate / 20.0);
        QList<int> samples;
        // At 200 Hz for 600 s this is 120000 input samples. 8192 output samples need only about
        // 8192 × 200 / 44100 ≈ 37 of them.
        for (int i = 0; i < rate * seconds; ++i)
            samples << int(std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * tone * i / rate)));
        // Every channel carries the same signal, so mixing keeps the 0.5 level.
        const QByteArray data = pcm16(interleave(QList<QList<int>>(channels, samples)));
        const auto parsed = normalisedFile(file(formatPcm, channels, rate, 16, data));
        QVERIFY(parsed);
        QVERIFY(isMono24At44k(*parsed));
        // The output is capped at 8192 samples, however long the input.
        QCOMPARE(parsed->samples.size(), 8192);
        // The last tenth of a second: one whole period even of the 10 Hz tone.
        int peak = 0;
        // This covers samples 3782 to 8191. 4410 output samples are one period of a 10 Hz tone at
        // 44.1 kHz.
        for (qsizetype i = 8192 - 4410; i < 8192; ++i)
            peak = std::max(peak, std::abs(parsed->samples[i]));
        const double level = peak / 8388607.0;
        QVERIFY2(std::abs(level - amplitude) < 0.02, qPrintable(QString::number(level)));
    }

    void whatItCannotReadGivesNull_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text") << QByteArray("not a wav file at all, only words");
        QTest::newRow("header only") << file(formatPcm, 1, 44100, 16, {}).left(36);
        QTest::newRow("no samples") << file(formatPcm, 1, 44100, 16, {});
        // 100 Hz must be refused, while the 200 Hz long-recording row is accepted.
        QTest::newRow("rate out of the converter's reach")
            << file(formatPcm, 1, 100, 16, pcm16(ramp(100, 3)));
        QTest::newRow("a format chunk without a format")
            << file(0x1234, 1, 44100, 16, pcm16(ramp(100, 3)));
        // Two 16-bit frames at 44.1 kHz that libsndfile reads well, but not a WAV file.
        QTest::newRow("an AIFF file")
            << QByteArray::fromHex("464f524d0000003241494646434f4d4d0000001200010000000200"
                                   "10400eac4400000000000053534e440000000c0000000000000000"
                                   "00010002");
    }

    void whatItCannotReadGivesNull()
    {
        QFETCH(QByteArray, bytes);
        const int before = _sim.normalWavCount();
        QVERIFY(!normalise(write(bytes)));
        // A refused file still counts once in normalWavCount.
        QCOMPARE(_sim.normalWavCount(), before + 1);
    }

    void pathsItCannotReadGiveNull()
    {
        // A missing file, a folder, a null pointer and an empty string must all give a null
        // answer. The last two call getNormalWav directly, since normalise cannot pass a null
        // pointer.
        QVERIFY(!normalise(_dir.filePath(u"missing.wav"_s)));
        QVERIFY(!normalise(_dir.path())); // a folder
        QVERIFY(!_getNormalWav(nullptr));
        char empty[] = "";
        QVERIFY(!_getNormalWav(empty));
    }

    void junkChunkBeforeTheFormat()
    {
        const QString in = write(mono16Of(ramp(64, 11)));
        // Setting 1 puts the JUNK chunk before the format chunk of the next file.
        _sim.setNormalWavJunk(1);
        auto out = normalise(in);
        QVERIFY(out);
        auto parsed = parse(*out);
        QVERIFY(parsed);
        QCOMPARE(parsed->chunkIds.mid(0, 2), (QList<QByteArray> {"JUNK", "fmt "}));
        // The RIFF size must also count the JUNK chunk.
        QVERIFY(parsed->riffSizeRight);
        // The samples are unchanged by the extra chunk: still the 16-bit input times 256.
        QCOMPARE(parsed->samples, times(ramp(64, 11), 256));

        _sim.setNormalWavJunk(0);
        out = normalise(in);
        QVERIFY(out);
        // Offset 12 is the first chunk id, right after the RIFF header.
        QCOMPARE(out->mid(12, 4), "fmt ");

        // By default, every second file.
        _sim.reset();
        QStringList starts;
        for (int i = 0; i < 4; ++i) {
            out = normalise(in);
            QVERIFY(out);
            starts << QString::fromLatin1(out->mid(12, 4));
        }
        QCOMPARE(starts, (QStringList {u"fmt "_s, u"JUNK"_s, u"fmt "_s, u"JUNK"_s}));
        QCOMPARE(_sim.normalWavCount(), 4);
    }

    // The working file is the library's own, in a folder only this user may enter.
    void workingFileIsPrivate()
    {
        // Calls getNormalWav directly to inspect the path it answers with.
        QByteArray in = write(mono16Of({1, 2, 3})).toUtf8();
        const char *answer = _getNormalWav(in.data());
        QVERIFY(answer);
        const QFileInfo target(QString::fromUtf8(answer));
        QVERIFY(target.isFile());
        // The output is not written into the test's own folder beside the input.
        QVERIFY(!target.absoluteFilePath().startsWith(_dir.path()));
        const QFileInfo folder(target.absolutePath());
        // All group and other permission bits must be clear. The owner's bits are not checked.
        QCOMPARE(folder.permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                        | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
    }

private:
    // A 16-bit mono 44.1 kHz file of the given samples.
    static QByteArray mono16Of(const QList<int> &samples)
    {
        return file(formatPcm, 1, 44100, 16, pcm16(samples));
    }
};

BREVANE_TEST_GUILESS_MAIN(TestSimWav)

} // namespace tst_sim_wav

#include "tst_sim_wav.moc"
