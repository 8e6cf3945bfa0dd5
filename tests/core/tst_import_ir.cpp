// IR import from WAV files: the WAV reader from tables of files built here, the
// slot name rule, the whole import through the library stand-in (normaliser and
// simulated device included) on a real event loop, and brevane-cli import-ir.
#include "test_main.h"

#include "data_fixture.h"

#include "history/history_recorder.h"
#include "irs/import_ir_helper.h"
#include "readers/wav_reader.h"
#include "test_files.h"

#include "cli_run.h"
#include "scripted_ui_host.h"
#include "wav_builder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace tst_import_ir {

using namespace Qt::StringLiterals;
using namespace DataFixture;
using namespace WavBuilder;

namespace {

// The simulated model every test connects, and whose stored slots the tests read back.
constexpr const char *cinderDeck = "Cinder Deck";
// The message id by which the tests count and inspect import requests.
constexpr int irImport = 0x21;
// Offsets within a request: nId 4 bytes, fxId 4, strName 16, strNode 16, and fPara as eight 4-byte
// floats, so 4 + 4 + 16 + 16 + 32 = 72.
constexpr int blockAt = 72; // nId, fxId, strName, strNode, fPara, then the block

// The device's block for these samples: each as 4 bytes, zeros up to 2048.
QList<int> blockOf(const QList<int> &samples)
{
    QList<int> block;
    for (int s : samples)
        block << ZkMIDIMessage::coverIntToList4(s);
    // Pads to 2048 values, that is 512 samples of 4. With 100 samples the list is 400 values then
    // 1648 zeros; resize would also cut a longer list.
    block.resize(2048, 0);
    return block;
}

QByteArray replaced(QByteArray bytes, qsizetype at, const QByteArray &with)
{
    // Overwrites with.size() bytes at `at` and keeps the length. The copy taken by value leaves
    // the caller's bytes unchanged.
    bytes.replace(at, with.size(), with);
    return bytes;
}

QByteArray listChunk(const QByteArray &text)
{
    // A LIST chunk whose body starts with the INFO type. An odd-length `text` gives an odd chunk.
    return chunk("LIST", "INFO" + text);
}

// A field of the import request: `text` as a zero-padded 16-byte name.
QList<int> nameField(const QString &text)
{
    QList<int> out;
    // Bytes are taken unsigned so UTF-8 bytes above 127 stay 128..255. resize pads with zeros and
    // would cut past 16.
    for (const char c : text.toUtf8())
        out << int(uchar(c));
    out.resize(16, 0);
    return out;
}

} // namespace

class TestImportIr : public QObject
{
    Q_OBJECT

private:
    SimTestFixture _fixture;
    // A reference into _fixture; it is valid because _fixture is declared, and so built, first.
    Sim &_sim = _fixture.sim;
    // Rebuilt in init and dropped in cleanup; data() and the helpers below assume a test is
    // running.
    std::unique_ptr<Rig> _rig;
    std::unique_ptr<ScriptedUiHost> _ui;
    std::unique_ptr<QTemporaryDir> _files;

    DeviceDataProvider &data() { return *_rig->data; }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = _files->filePath(name);
        // Returns an empty path when writing fails, and the picker is then answered with it.
        return TestFiles::writeFile(path, bytes) ? path : QString();
    }

    // Connects the Cinder Deck and waits for its catalogue and IR list.
    bool connectDevice()
    {
        if (!_rig->connect(_sim, cinderDeck))
            return false;
        // Waits until the five user IR fx ids are known; importAs indexes into them by slot.
        if (!waitUntil([this] { return _rig->modules->userIrFxids.size() == 5; }))
            return false;
        // Then fetches and drains pending events, so the IR list is current before a test reads
        // it.
        return _rig->fetch(0x20) && flushBus();
    }

    // The file picked and imported into a slot, as the IR tab does it; replacing
    // a used slot is confirmed.
    ImportIrResult importAs(const QString &name, const QByteArray &bytes, int slot)
    {
        // A slot beyond the list counts as empty through the default. A used slot gets a confirm
        // answer queued for the replace question; an empty one gets none.
        if (!data().irList().value(slot, UserIR {true, {}}).isEmpty)
            _ui->promptAnswers.enqueue(ScriptedUiHost::PromptAnswer::confirm);
        _ui->fileAnswers.enqueue({writeFile(name, bytes)});
        const int fxId = _rig->modules->userIrFxids.value(slot);
        // Runs the import coroutine to its end on the event loop, using the fx id of the target
        // slot.
        return QCoro::waitFor(ImportIRHelper::importSingleIr(fxId, slot));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(_fixture.load(), qPrintable(_fixture.error())); }

    void init()
    {
        _fixture.init();
        // One row of importedBlockIsStored sets the junk, so each test clears it.
        _sim.setNormalWavJunk(0);
        _files = std::make_unique<QTemporaryDir>();
        QVERIFY(_files->isValid());
        _ui = std::make_unique<ScriptedUiHost>();
        _rig = std::make_unique<Rig>();
        QVERIFY(flushBus());
    }

    void cleanup()
    {
        // storedBlockSurvivesInTheStateFile points the device at folders that are gone once it
        // returns; unsetting the folder keeps later tests off them.
        _sim.setStateDir(nullptr);
        _rig.reset();
        _ui.reset();
        QVERIFY(_fixture.cleanup());
    }

    // ---- the WAV reader ------------------------------------------------------

    void readIrBlock_data()
    {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<QList<int>>("samples"); // empty: not a valid IR file

        const QList<int> hundred = ramp(100, 40009);
        QTest::newRow("100 samples") << mono24(hundred) << hundred;
        const QList<int> many = ramp(600, 13001);
        // The block holds at most 512 samples, 2048 values, so of 600 only the first 512 are kept.
        QTest::newRow("600 samples give the first 512") << mono24(many) << many.mid(0, 512);
        // The 24-bit extremes and the values around zero check that the sign is carried into the
        // fourth byte.
        const QList<int> edges {0x7FFFFF, -0x800000, -1, 0, 1, 0x123456, -0x123456};
        QTest::newRow("sign extension") << mono24(edges) << edges;
        // 18 and 40 are the lengths of a format chunk with an extension size and of an extensible
        // one; the reader must step past the extra bytes.
        QTest::newRow("format chunk of 18 bytes")
            << file(formatPcm, 1, 44100, 24, pcm24(hundred), 18) << hundred;
        QTest::newRow("format chunk of 40 bytes")
            << file(formatPcm, 1, 44100, 24, pcm24(hundred), 40) << hundred;
        const QByteArray fmt = fmtChunk(formatPcm, 1, 44100, 24);
        QTest::newRow("LIST chunk skipped")
            << riff({fmt, listChunk("ISFTsome tool"), chunk("data", pcm24(hundred))}) << hundred;
        // "INFOI" is 5 bytes with no pad byte after it, and the reader still finds the data chunk.
        QTest::newRow("odd chunk without a pad byte")
            << riff({fmt, listChunk("I"), chunk("data", pcm24(hundred))}) << hundred;
        // The same kind of odd chunk with its pad byte is read too, so both layouts are accepted.
        QTest::newRow("odd LIST chunk with its pad byte")
            << riff({fmt, paddedChunk("LIST", "INFOI"), chunk("data", pcm24(hundred))}) << hundred;
        QTest::newRow("odd iXML chunk with its pad byte")
            << riff({fmt, paddedChunk("iXML", "<BWFXML/>"), chunk("data", pcm24(hundred))})
            << hundred;
        QTest::newRow("two odd chunks with their pad bytes")
            << riff({fmt, paddedChunk("iXML", "<a/>x"), paddedChunk("LIST", "INFOabc"),
                     chunk("data", pcm24(hundred))})
            << hundred;
        QTest::newRow("odd chunk with its pad byte, then one without") << riff(
            {fmt, paddedChunk("iXML", "<a/>x"), listChunk("I"), chunk("data", pcm24(hundred))})
                                                                       << hundred;
        // A data chunk of size 0 is passed over and the next data chunk is read.
        QTest::newRow("data chunk of size 0 skipped")
            << riff({fmt, chunk("data", {}), chunk("data", pcm24(hundred))}) << hundred;
        QTest::newRow("RIFF letters in any order")
            << replaced(mono24(hundred), 0, "FIRR") << hundred;
        // 2000 samples; only the first 512 are taken.
        QTest::newRow("data larger than the cap") << mono24(ramp(2000, 3001)) << ramp(512, 3001);
        // The last step reads the two bytes after the data chunk.
        const QByteArray tenBytes = pcm24({5, -6, 7}) + QByteArray(1, '\x11');
        // tenBytes is three samples (9 bytes) and 0x11. The fourth sample takes 0x11 as its low
        // byte, then 'L' (0x4C) and 'I' (0x49) of the following LIST id, giving 0x494C11.
        QTest::newRow("size not a multiple of 3, more bytes follow")
            << riff({fmt, chunk("data", tenBytes), listChunk("")})
            << QList<int> {5, -6, 7, 0x494C11};

        // An empty list marks the rows whose file must be refused.
        const QList<int> invalid;
        // 36 bytes fall short of the header; 37 hold it but no data chunk.
        QTest::newRow("36 bytes") << mono24(hundred).left(36) << invalid;
        QTest::newRow("37 bytes") << mono24(hundred).left(37) << invalid;
        // The same ten bytes with nothing after them, so the last sample cannot be completed.
        QTest::newRow("size not a multiple of 3 at the end of the file")
            << riff({fmt, chunk("data", tenBytes)}) << invalid;
        // RIFX, the big-endian form, is refused.
        QTest::newRow("RIFX") << replaced(mono24(hundred), 0, "RIFX") << invalid;
        QTest::newRow("not WAVE") << replaced(mono24(hundred), 8, "EVAW") << invalid;
        // Byte 16 is the low byte of the format chunk's size; 14 is too short for the fields the
        // reader reads.
        QTest::newRow("format chunk of 14 bytes")
            << replaced(mono24(hundred), 16, "\x0e") << invalid;
        // An 18-byte format chunk cut at 37 bytes, so the 2-byte extension size at offset 36 is
        // only half there.
        QTest::newRow("extension size past the end")
            << file(formatPcm, 1, 44100, 24, {}, 18).left(37) << invalid;
        // The extension size at offset 36 is set to 0xFFFF, far past the end of the file.
        QTest::newRow("extension larger than the file")
            << replaced(file(formatPcm, 1, 44100, 24, pcm24(hundred), 18), 36, "\xff\xff")
            << invalid;
        QTest::newRow("no data chunk") << riff({fmt, listChunk("ISFTx")}) << invalid;
        QTest::newRow("only an empty data chunk") << riff({fmt, chunk("data", {})}) << invalid;
        // A LIST chunk claiming 0xFFFFFFF0 bytes is refused rather than jumped over to the data
        // chunk behind it.
        QTest::newRow("chunk size past the end")
            << riff({fmt, chunk("LIST", "INFO", 0xFFFFFFF0), chunk("data", pcm24(hundred))})
            << invalid;
        QTest::newRow("data size past the end")
            << riff({fmt, chunk("data", pcm24(hundred), 0xFFFFFFFF)}) << invalid;
        // A chunk id whose bytes are not printable letters.
        QTest::newRow("chunk id not text")
            << riff({fmt, chunk("\xff\xfe\x01\x02", "ab"), chunk("data", pcm24(hundred))})
            << invalid;
    }

    void readIrBlock()
    {
        QFETCH(QByteArray, wav);
        QFETCH(QList<int>, samples);
        const WavReader::IrRead read = WavReader::readIrBlock(wav);
        // A refused file gives no block and a reason.
        if (samples.isEmpty()) {
            QVERIFY(!read.isValid());
            QVERIFY(read.block.isEmpty());
            QVERIFY(!read.problem.isEmpty());
            return;
        }
        QVERIFY2(read.isValid(), qPrintable(read.problem));
        // A valid file always gives the full 2048-value block.
        QCOMPARE(read.block.size(), 2048);
        QCOMPARE(read.block, blockOf(samples));
    }

    void hundredSamplesLeave1648Zeros()
    {
        // -2 as 4 bytes is FE FF FF FF, low byte first. 100 samples fill 400 values and leave 2048
        // - 400 = 1648 zeros.
        const WavReader::IrRead read = WavReader::readIrBlock(mono24(QList<int>(100, -2)));
        QVERIFY(read.isValid());
        QCOMPARE(read.block.mid(0, 400), blockOf(QList<int>(100, -2)).mid(0, 400));
        QCOMPARE(read.block.mid(0, 4), (QList<int> {0xFE, 0xFF, 0xFF, 0xFF}));
        QCOMPARE(read.block.mid(400), QList<int>(1648, 0));
    }

    // Every cut of a file and every flipped byte is handled inside the buffer.
    void damagedFilesStayInsideTheBuffer()
    {
        // An 18-byte format chunk, a LIST chunk, then 300 bytes of samples as the last chunk.
        const QByteArray whole = riff({fmtChunk(formatPcm, 1, 44100, 24, 18), listChunk("ISFTa"),
                                       chunk("data", pcm24(ramp(100, 777)))});
        // Every prefix is refused: a cut either removes the data chunk or leaves a chunk shorter
        // than its size says.
        for (qsizetype n = 0; n < whole.size(); ++n)
            QVERIFY(!WavReader::readIrBlock(whole.left(n)).isValid());
        QVERIFY(WavReader::readIrBlock(whole).isValid());

        // A linear congruential generator with a fixed seed damages the same 3000 files on every
        // run, so any failure can be repeated.
        quint32 seed = 12345;
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = whole;
            for (int flips = 0; flips < 3; ++flips) {
                seed = seed * 1664525u + 1013904223u;
                // The bits from 8 up pick the byte to change and the top 8 bits give its new
                // value, three changes per file.
                const qsizetype at = qsizetype((seed >> 8) % quint32(bytes.size()));
                bytes[at] = char(seed >> 24);
            }
            const WavReader::IrRead read = WavReader::readIrBlock(bytes);
            // Damaged or not, the block is either empty or exactly 2048 values, never partial or
            // longer.
            QVERIFY(read.block.isEmpty() || read.block.size() == 2048);
        }
    }

    void header()
    {
        QVERIFY(!WavReader::getWavHdr(QByteArray(36, 'x')));
        // 37 bytes of a file with an 18-byte format chunk are enough for every header field
        // checked.
        const auto hdr = WavReader::getWavHdr(file(formatPcm, 2, 48000, 16, {}, 18).left(37));
        QVERIFY(hdr);
        QCOMPARE(hdr->riffId, (std::array<quint8, 4> {'R', 'I', 'F', 'F'}));
        QCOMPARE(hdr->waveId, (std::array<quint8, 4> {'W', 'A', 'V', 'E'}));
        QCOMPARE(hdr->fmtId, (std::array<quint8, 4> {'f', 'm', 't', ' '}));
        QCOMPARE(hdr->fmtSize, 18);
        QCOMPARE(hdr->channels, 2);
        QCOMPARE(hdr->sampleRate, 48000);
        QCOMPARE(hdr->bitsPerSample, 16);
    }

    void needsNormalising_data()
    {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<bool>("needed");
        // Only 24-bit mono 44.1 kHz PCM, plain or extensible, is sent as it is; any other format
        // goes to the normaliser.
        QTest::newRow("24-bit mono 44.1 kHz") << file(formatPcm, 1, 44100, 24, {}) << false;
        QTest::newRow("extensible 24-bit mono 44.1 kHz")
            << file(formatPcm, 1, 44100, 24, {}, 40) << false;
        QTest::newRow("16-bit") << file(formatPcm, 1, 44100, 16, {}) << true;
        QTest::newRow("48 kHz") << file(formatPcm, 1, 48000, 24, {}) << true;
        QTest::newRow("32-bit float") << file(formatFloat, 1, 44100, 32, {}) << true;
        QTest::newRow("24-bit stereo 44.1 kHz") << file(formatPcm, 2, 44100, 24, {}) << true;
        // The format is 24-bit mono 44.1 kHz, but the format chunk is not at offset 12, where the
        // header is read.
        QTest::newRow("JUNK before the format chunk")
            << riff({chunk("JUNK", QByteArray(28, 0)), fmtChunk(formatPcm, 1, 44100, 24)}) << true;
    }

    void needsNormalising()
    {
        QFETCH(QByteArray, wav);
        QFETCH(bool, needed);
        const auto hdr = WavReader::getWavHdr(wav);
        QVERIFY(hdr);
        QCOMPARE(WavReader::needsNormalising(*hdr), needed);
    }

    void formatChunkMovedTo12_data()
    {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray plain = mono24({1, 2, 3});
        // A file whose format chunk is already at offset 12 is returned unchanged.
        QTest::newRow("already there") << plain << plain;
        const QByteArray junkFirst =
            riff({chunk("JUNK", QByteArray(28, 0)), fmtChunk(formatPcm, 1, 44100, 24),
                  chunk("data", pcm24({1, 2, 3}))});
        // Only the chunk in between goes; the RIFF size is left as it was.
        QTest::newRow("after a JUNK chunk") << junkFirst << junkFirst.left(12) + plain.mid(12);
        // A file with no format chunk, or with too few bytes for its whole id (15 here, 16
        // needed), is returned as it is.
        const QByteArray noFormat = riff({chunk("JUNK", "ab")});
        QTest::newRow("no format chunk") << noFormat << noFormat;
        const QByteArray tooShort = QByteArray("RIFF\0\0\0\0WAVEfmt", 15);
        QTest::newRow("no room for the whole id") << tooShort << tooShort;
    }

    void formatChunkMovedTo12()
    {
        QFETCH(QByteArray, wav);
        QFETCH(QByteArray, expected);
        QCOMPARE(WavReader::moveFormatChunkTo12(wav), expected);
    }

    void slotName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("name");
        // ".wav" is removed only in lower case, and wherever it appears.
        QTest::newRow("lower-case extension") << u"MyCab.wav"_s << u"MyCab"_s;
        QTest::newRow("upper-case extension stays") << u"MyCab.WAV"_s << u"MyCab.WAV"_s;
        // Names are cut at ten characters after the extension is gone.
        QTest::newRow("cut at 10") << u"Abcd Efgh 1234 Zz.wav"_s << u"Abcd Efgh "_s;
        // A letter outside ASCII becomes X.
        QTest::newRow("accented letter") << u"Café.wav"_s << u"CafX"_s;
        QTest::newRow("^ and $ dropped") << u"^A$B.wav"_s << u"AB"_s;
        QTest::newRow("every .wav") << u"a.wav.b.wav"_s << u"a.b"_s;
        // Brackets, braces, hyphen and underscore stay. The closing brace is lost only to the
        // ten-character cut.
        QTest::newRow("kept marks") << u"(A)-[B]_{C}.wav"_s << u"(A)-[B]_{C"_s;
    }

    void slotName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, name);
        QCOMPARE(ImportIRHelper::irSlotName(fileName), name);
    }

    // ---- through the stand-in ------------------------------------------------

    void importedBlockIsStored_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<QList<int>>("samples"); // empty: resampled, compared with what was sent
        QTest::addColumn<bool>("normalised");
        QTest::addColumn<int>("junk");
        QTest::addColumn<QString>("slotName");

        // The 48 kHz row has an empty samples column because it is resampled and is checked by
        // length only.
        const QList<int> s = ramp(300, 20011);
        QTest::newRow("24-bit mono 44.1 kHz, as it is")
            << u"Room.wav"_s << mono24(s) << s << false << 0 << u"Room"_s;
        QTest::newRow("extensible 24-bit mono, as it is")
            << u"Ext.wav"_s << file(formatPcm, 1, 44100, 24, pcm24(s), 40) << s << false << 0
            << u"Ext"_s;
        const QList<int> m = ramp(300, 97);
        // 16-bit samples arrive scaled to 24 bits, each one times 256.
        QTest::newRow("16-bit 44.1 kHz")
            << u"Sixteen.wav"_s << file(formatPcm, 1, 44100, 16, pcm16(m)) << times(m, 256) << true
            << 0 << u"Sixteen"_s;
        QTest::newRow("16-bit 48 kHz") << u"Fast.wav"_s << file(formatPcm, 1, 48000, 16, pcm16(m))
                                       << QList<int>() << true << 0 << u"Fast"_s;
        QList<float> reals;
        // Each 24-bit value divided by 2^23 as a float; the same integer is expected back.
        for (int v : s)
            reals << float(v) / 8388608.0f;
        QTest::newRow("32-bit float")
            << u"Float.wav"_s << file(formatFloat, 1, 44100, 32, float32(reals)) << s << true << 0
            << u"Float"_s;
        QTest::newRow("extensible 16-bit")
            << u"Ext16.wav"_s << file(formatPcm, 1, 44100, 16, pcm16(m), 40) << times(m, 256)
            << true << 0 << u"Ext16"_s;
        // Read as it is, the frames would alternate 2s, 0, 2s, 0...
        const QList<int> half = ramp(300, 9001);
        // The left channel holds twice each value and the right holds zero, so mixed down they
        // give the values themselves.
        QTest::newRow("24-bit stereo 44.1 kHz, mixed down")
            << u"Stereo.wav"_s
            << file(formatPcm, 2, 44100, 24,
                    pcm24(interleave({times(half, 2), QList<int>(300, 0)})))
            << half << true << 0 << u"Stereo"_s;
        // With junk 1 the library's output starts with a JUNK chunk before the format chunk, and
        // the import must still read it.
        QTest::newRow("the library's file starts with a JUNK chunk")
            << u"Junk.wav"_s << file(formatPcm, 1, 44100, 16, pcm16(m)) << times(m, 256) << true
            << 1 << u"Junk"_s;
        QTest::newRow("upper-case extension")
            << u"MyCab.WAV"_s << mono24(s) << s << false << 0 << u"MyCab.WAV"_s;
        // A 16-letter name cut to ten.
        QTest::newRow("long name")
            << u"Abcdefghijklmnop.wav"_s << mono24(s) << s << false << 0 << u"Abcdefghij"_s;
    }

    void importedBlockIsStored()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, wav);
        QFETCH(QList<int>, samples);
        QFETCH(bool, normalised);
        QFETCH(int, junk);
        QFETCH(QString, slotName);

        QVERIFY(connectDevice());
        // Set after connecting; init sets it back to 0.
        _sim.setNormalWavJunk(junk);
        const int slot = 1; // empty at the start
        const ImportIrResult result = importAs(fileName, wav, slot);
        QCOMPARE(result.message, u"Import success"_s);
        QVERIFY(result.success);
        QVERIFY(result.invalidFiles.isEmpty());
        // The normaliser runs once for the rows that need it and not at all for the rest.
        QCOMPARE(_sim.normalWavCount(), normalised ? 1 : 0);

        int operation = 0;
        // The last import request; `operation` receives its operation value, expected to be 0x11.
        const QList<int> sent = _sim.lastPayload(irImport, &operation);
        QCOMPARE(operation, 0x11);
        // The request follows the blockAt layout: nId 0, the slot's fx id, the name padded to 16,
        // 48 zero bytes, then the 2048-value block.
        QCOMPARE(sent.size(), blockAt + 2048);
        QCOMPARE(sent.mid(0, 4), le32(0));
        QCOMPARE(sent.mid(4, 4), le32(_rig->modules->userIrFxids[slot]));
        QCOMPARE(sent.mid(8, 16), nameField(slotName));
        QCOMPARE(sent.mid(24, 48), QList<int>(48, 0)); // empty node name, eight floats 0.0

        const QList<int> stored = _sim.storedIrBlock(cinderDeck, slot);
        // The device stores exactly the block that was sent.
        QCOMPARE(stored, sent.mid(blockAt));
        if (!samples.isEmpty()) {
            QCOMPARE(stored, blockOf(samples));
        } else {
            // Resampled: about 300 * 44100 / 48000 samples, then zeros.
            QVERIFY(stored.mid(270 * 4, 4) != QList<int>(4, 0));
            QCOMPARE(stored.mid(280 * 4), QList<int>(2048 - 280 * 4, 0));
        }
        // The device's slot is marked used with the trimmed name, and the program's IR list comes
        // to show the same.
        QCOMPARE(_sim.storedSlot(cinderDeck, kindIrs, slot),
                 (std::pair<bool, QString> {false, slotName}));
        DATA_TRY_COMPARE(data().irList().value(slot), (UserIR {false, slotName}));
    }

    void invalidFilesSendNothing_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<bool>("normalised");
        // The first two files are refused by the reader alone. The normalised column says whether
        // the library was tried too.
        QTest::newRow("36 bytes") << u"Short.wav"_s << mono24({1, 2, 3}).left(36) << false;
        QTest::newRow("data cut short")
            << u"Cut.wav"_s << riff({fmtChunk(formatPcm, 1, 44100, 24), chunk("data", "abcd")})
            << false;
        // With this format tag the reader hands the file to the library, which cannot read it
        // either.
        QTest::newRow("the library cannot read it")
            << u"Odd.wav"_s << file(0x1234, 1, 44100, 16, pcm16({1, 2, 3})) << true;
        QTest::newRow("not a WAV file at all")
            << u"Words.wav"_s << QByteArray("These are words, not samples. ").repeated(3) << true;
    }

    void invalidFilesSendNothing()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, wav);
        QFETCH(bool, normalised);
        QVERIFY(connectDevice());
        // The list before the import, to show that a refused file changes nothing on screen
        // either.
        const QList<UserIR> before = data().irList();
        const ImportIrResult result = importAs(fileName, wav, 1);
        QVERIFY(!result.success);
        QCOMPARE(result.message, fileName + u" is not a valid IR file"_s);
        QCOMPARE(result.invalidFiles, QStringList {fileName});
        QCOMPARE(_sim.normalWavCount(), normalised ? 1 : 0);
        // Drains pending events before counting, so a late request would still be counted.
        QVERIFY(flushBus());
        QCOMPARE(_sim.requestCount(irImport), 0);
        QCOMPARE(data().irList(), before);
    }

    // A used slot is replaced only when the user agrees, and the question says
    // whether an undo could bring its content back; an empty slot is not asked about.
    void aUsedSlotIsReplacedOnlyWhenConfirmed()
    {
        using Answer = ScriptedUiHost::PromptAnswer;
        QVERIFY(connectDevice());
        const int fxId = _rig->modules->userIrFxids.value(0);
        // Queues one answer to the replace question and one picked file, then imports into `slot`.
        // The answer stays unused when the slot is empty.
        auto importInto = [this](const QString &name, int slot, Answer answer) {
            _ui->promptAnswers.enqueue(answer);
            _ui->fileAnswers.enqueue({writeFile(name, mono24(ramp(50, 9)))});
            const int id = _rig->modules->userIrFxids.value(slot);
            return QCoro::waitFor(ImportIRHelper::importSingleIr(id, slot));
        };
        QVERIFY(fxId > 0);
        // The device's own IR: the history does not know it.
        const ImportIrResult cancelled = importInto(u"First.wav"_s, 0, Answer::cancel);
        QVERIFY(!cancelled.success);
        QCOMPARE(cancelled.message, u"Import cancel"_s);
        // One question asked and nothing sent; the slot still shows the device's own IR.
        QCOMPARE(_ui->prompts.size(), 1);
        QCOMPARE(_ui->prompts.last().title, u"Replace IR 01?"_s);
        QCOMPARE(_ui->prompts.last().content,
                 u"IR 01 holds \"Studio 412\". Its content cannot be read back from the device: "
                 u"once it is replaced, Undo can only empty the slot."_s);
        QCOMPARE(_sim.requestCount(irImport), 0);
        QCOMPARE(data().irList().value(0), (UserIR {false, u"Studio 412"_s}));

        QVERIFY(importInto(u"First.wav"_s, 0, Answer::confirm).success);
        QCOMPARE(_sim.requestCount(irImport), 1);
        // Waits until the history has recorded the import. The next question depends on the
        // history knowing that this program put "First" there.
        QVERIFY(HistoryRecorder::instance().waitForWrites());
        // Now this program put it there: an undo can bring it back.
        QVERIFY(importInto(u"Second.wav"_s, 0, Answer::confirm).success);
        // Three questions so far: the cancelled one and the two confirmed.
        QCOMPARE(_ui->prompts.size(), 3);
        QCOMPARE(_ui->prompts.last().content,
                 u"IR 01 holds \"First\". This program put it there, so Undo can bring it back."_s);
        // An empty slot is filled without a question.
        QVERIFY(importInto(u"Third.wav"_s, 1, Answer::cancel).success);
        // Still three. The slot was empty, so the queued cancel answer went unused and the import
        // went ahead.
        QCOMPARE(_ui->prompts.size(), 3);
        QCOMPARE(_sim.requestCount(irImport), 3);
    }

    // import-ir refuses to replace a used slot unless --force, saying why.
    void cliAsksBeforeReplacing()
    {
        // A new state folder, so the CLI's device holds its first IRs, with ir:01 holding "Studio
        // 412".
        QTemporaryDir state;
        QVERIFY(state.isValid());
        const QString path = writeFile(u"Over.wav"_s, mono24(ramp(100, 77)));
        const CliRun refused = runCli({u"import-ir"_s, u"ir:01"_s, path}, state.path());
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.errors.contains(u"ir:01 holds \"Studio 412\"; its content cannot be read "
                                         u"back from the device, so undo could only empty the "
                                         u"slot. --force replaces it"_s),
                 qPrintable(refused.errors));
        // Refused before any output.
        QVERIFY(refused.lines.isEmpty());
        QCOMPARE(runCli({u"list"_s, u"irs"_s}, state.path()).lines.value(0), u"ir:01 Studio 412"_s);
        const CliRun forced =
            runCli({u"import-ir"_s, u"--force"_s, u"ir:01"_s, path}, state.path());
        QVERIFY2(forced.exitCode == 0, qPrintable(forced.errors));
        QCOMPARE(runCli({u"list"_s, u"irs"_s}, state.path()).lines.value(0), u"ir:01 Over"_s);
        // What this program put there can be brought back: said so.
        const CliRun again = runCli({u"import-ir"_s, u"ir:01"_s, path}, state.path());
        // Refused again without --force, now saying the content can be restored because this
        // program wrote it.
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.errors.contains(u"ir:01 holds \"Over\"; undo can bring it back"_s),
                 qPrintable(again.errors));
    }

    void pickerOutcomes()
    {
        QVERIFY(connectDevice());
        // Closed without a file.
        ImportIrResult result = QCoro::waitFor(ImportIRHelper::importSingleIr(10002, 1));
        QCOMPARE(result.message, u"Import cancel"_s);
        QVERIFY(!result.success);
        // A file gone before it was read.
        _ui->fileAnswers.enqueue({_files->filePath(u"Gone.wav"_s)});
        // Gone.wav was never written, so the picked path names no file.
        result = QCoro::waitFor(ImportIRHelper::importSingleIr(10002, 1));
        QCOMPARE(result.message, u"Gone.wav: no such file"_s);
        // readIrFiles gives the same missing file a reason of its own.
        const IRPickerResult picked =
            ImportIRHelper::readIrFiles({_files->filePath(u"Gone.wav"_s)});
        QVERIFY(picked.invalidReasons.value(0).startsWith(u"the file cannot be read"_s));
        QCOMPARE(_sim.requestCount(irImport), 0);
    }

    // The request is lost on its way: the slot shows the new name while the
    // device works, then what it showed before; the device keeps its slot.
    void failedImportLeavesTheSlotAsItWas()
    {
        QVERIFY(connectDevice());
        const int slot = 2;
        const UserIR before = data().irList().value(slot);
        QCOMPARE(before, (UserIR {false, u"Bright Room"_s}));
        // The simulated device drops the next import request.
        _sim.loseRequest(irImport, 1);
        QList<UserIR> shown;
        // The connection lasts only as long as this object. It ends with the test, and the lambda
        // never outlives the locals it captures.
        QObject context;
        connect(&data(), &DeviceDataProvider::changed, &context,
                [&] { shown << data().irList().value(slot); });
        const ImportIrResult result = importAs(u"NewRoom.wav"_s, mono24(ramp(50, 9)), slot);
        QVERIFY(!result.success);
        QCOMPARE(result.message, u"Import fail"_s);
        QVERIFY(!shown.isEmpty());
        // First the new name, shown while the device works; at the end, the old name again.
        QCOMPARE(shown.first(), (UserIR {false, u"NewRoom"_s}));
        QCOMPARE(data().irList().value(slot), before);
        QCOMPARE(shown.last(), before);
        QCOMPARE(_sim.storedSlot(cinderDeck, kindIrs, slot),
                 (std::pair<bool, QString> {false, u"Bright Room"_s}));
        // No block was stored on the device.
        QVERIFY(_sim.storedIrBlock(cinderDeck, slot).isEmpty());
    }

    // Only the acknowledgement is lost: the device stored the IR and sent its
    // list again, which the failed import leaves in place.
    void aListFromTheDeviceOutranksTheUndo()
    {
        QVERIFY(connectDevice());
        Durations::current().waitTick = Durations::ms(20); // time for the list to come
        // The device stores the IR, but its acknowledgement is dropped.
        _sim.dropSendReport(irImport, 1);
        // The lists received so far, to see a new one arrive.
        const qsizetype listsBefore = _rig->answers.count(0x20);
        const ImportIrResult result = importAs(u"Kept.wav"_s, mono24(ramp(50, 9)), 3);
        QCOMPARE(result.message, u"Import fail"_s);
        QVERIFY(_rig->answers.count(0x20) > listsBefore);
        // The import failed, yet the slot keeps the name the device's list gave it rather than
        // going back.
        QCOMPARE(data().irList().value(3), (UserIR {false, u"Kept"_s}));
    }

    void withoutDeviceTheImportFails()
    {
        // The list as an earlier device sent it; no device now.
        fireNotice(0x20, QList<int> {1, 1, 1, 1, 1} + QList<int>(80, 0));
        QVERIFY(flushBus());
        QCOMPARE(data().irList().size(), 5);
        // Acknowledgements of an earlier import.
        for (int i = 0; i < 3; ++i)
            GlobalEventBus::instance().fire(ZkMessageSendOverEvent {irImport, 0});
        QVERIFY(flushBus());
        // Three acknowledgements are counted before the import.
        QCOMPARE(data().irImportSuccessCount(), 3);
        _ui->fileAnswers.enqueue({writeFile(u"Alone.wav"_s, mono24({1, 2, 3}))});
        // The fx id and slot are passed directly, with no device to ask.
        const ImportIrResult result = QCoro::waitFor(ImportIRHelper::importSingleIr(10001, 0));
        QCOMPARE(result.message, u"Import fail"_s);
        // The count is back at 0 after the import, so earlier acknowledgements are not taken for
        // this one.
        QCOMPARE(data().irImportSuccessCount(), 0);
        QCOMPARE(data().irList().value(0), (UserIR {true, u"User IR 1"_s}));
        QCOMPARE(_sim.requestCount(-1), 0);
    }

    // The stored block outlives the library: it is in the model's state file,
    // and a state file written before blocks were kept still loads.
    void storedBlockSurvivesInTheStateFile()
    {
        QTemporaryDir state;
        QVERIFY(state.isValid());
        // State files go to this folder; setStateDir takes a C string.
        _sim.setStateDir(state.path().toUtf8().constData());
        QVERIFY(connectDevice());
        const QList<int> s = ramp(100, 5003);
        QCOMPARE(importAs(u"Saved.wav"_s, mono24(s), 4).message, u"Import success"_s);

        QTemporaryDir other;
        // An empty folder shows no block. Pointing back at the state folder loads the block from
        // its file.
        _sim.setStateDir(other.path().toUtf8().constData());
        QVERIFY(_sim.storedIrBlock(cinderDeck, 4).isEmpty());
        _sim.setStateDir(state.path().toUtf8().constData());
        QCOMPARE(_sim.storedIrBlock(cinderDeck, 4), blockOf(s));

        const QString path = state.filePath(u"ktr7_state.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QVERIFY(json.contains(u"irBlocks"_s));
        // Removing the block key makes the file look like one written before blocks were kept.
        json.remove(u"irBlocks"_s);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(json).toJson());
        file.close();
        // Going away and back makes the device load the edited file.
        _sim.setStateDir(other.path().toUtf8().constData());
        _sim.setStateDir(state.path().toUtf8().constData());
        QCOMPARE(_sim.storedSlot(cinderDeck, kindIrs, 4),
                 (std::pair<bool, QString> {false, u"Saved"_s}));
        // The slot's name loads; the block is simply absent.
        QVERIFY(_sim.storedIrBlock(cinderDeck, 4).isEmpty());
    }

    // ---- brevane-cli import-ir -----------------------------------------------

    void cliImport()
    {
        QTemporaryDir state;
        QVERIFY(state.isValid());
        const QString path = writeFile(u"MyCab.wav"_s, mono24(ramp(100, 77)));
        const CliRun run = runCli({u"import-ir"_s, u"ir:02"_s, path}, state.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        // Two lines on success: the result and what the slot now holds.
        QCOMPARE(run.lines, (QStringList {u"Import success"_s, u"ir:02 holds \"MyCab\""_s}));
        const CliRun list = runCli({u"list"_s, u"irs"_s}, state.path());
        QCOMPARE(list.lines.value(1), u"ir:02 MyCab"_s);

        // A stereo file goes through the library's normaliser.
        const QString stereo = writeFile(
            u"Wide.wav"_s, file(formatPcm, 2, 44100, 24, pcm24(interleave({{4, 8}, {0, 0}}))));
        // "ir:5" without the leading zero is accepted, and so is --force after the file.
        const CliRun wide = runCli({u"import-ir"_s, u"ir:5"_s, stereo, u"--force"_s}, state.path());
        QVERIFY2(wide.exitCode == 0, qPrintable(wide.errors));
        QCOMPARE(wide.lines.value(0), u"Import success"_s);
    }

    void cliRefusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode"); // 1: the file's content was refused; 2: usage
        QTest::addColumn<QString>("error");
        // An argument starting with @ names a file in the test's folder.
        QTest::newRow("invalid file")
            << QStringList {u"import-ir"_s, u"ir:01"_s, u"@Cut.wav"_s} << 1
            << u"brevane-cli: Cut.wav is not a valid IR file: the data chunk ends before its last sample"_s;
        // Only the start of the message is compared, since the path follows it.
        QTest::newRow("missing file") << QStringList {u"import-ir"_s, u"ir:01"_s, u"@None.wav"_s}
                                      << 2 << u"brevane-cli: import-ir: cannot read \""_s;
        QTest::newRow("a preset label")
            << QStringList {u"import-ir"_s, u"P01"_s, u"@Cut.wav"_s} << 2
            << u"brevane-cli: import-ir: \"P01\" is not an IR slot (ir:01 .. ir:05)"_s;
        QTest::newRow("no file") << QStringList {u"import-ir"_s, u"ir:01"_s} << 2
                                 << u"brevane-cli: import-ir: give the IR slot and the WAV file"_s;
    }

    void cliRefusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        // Cut.wav has a 7-byte data chunk, two samples and one byte more, with nothing after it,
        // so its last sample is incomplete.
        writeFile(u"Cut.wav"_s,
                  riff({fmtChunk(formatPcm, 1, 44100, 24), chunk("data", pcm24({1, 2}) + "x")}));
        // Replaces the @ marker with the full path in this test's folder.
        for (QString &argument : arguments) {
            if (argument.startsWith(u'@'))
                argument = _files->filePath(argument.mid(1));
        }
        // A new state folder for each row.
        QTemporaryDir state;
        const CliRun run = runCli(arguments, state.path());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.errors.contains(error), qPrintable(run.errors));
    }
};

BREVANE_TEST_GUILESS_MAIN(TestImportIr)

} // namespace tst_import_ir

#include "tst_import_ir.moc"
