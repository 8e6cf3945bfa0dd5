// The tone-capture import: the record's bytes, its CRC and its low-model form as
// tables, the naming and progress rules, and the whole import through the library
// stand-in, which converts real .nam files and stores what the device receives.
#include "test_main.h"

#include "data_fixture.h"

#include "clones/tc_helper.h"
#include "model/catch_file.h"
#include "readers/tone_catch_crc_utils.h"
#include "resource/assets.h"
#include "resource/localizations.h"
#include "runtime/import_file_logger.h"

#include "scripted_ui_host.h"
#include "test_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <bit>

namespace tst_tone_capture {

using namespace Qt::StringLiterals;
using namespace DataFixture;

} // namespace tst_tone_capture
// Q_DECLARE_METATYPE specializes a template in the global namespace, so the test namespace is
// closed around these two lines; the declarations let QTest data columns carry a whole record and
// a check outcome.
Q_DECLARE_METATYPE(ToneCatchFile)
Q_DECLARE_METATYPE(ToneCatchCrcUtils::Check::Outcome)
namespace tst_tone_capture {

// moc reads the braces inside the raw strings below as code and would lose the
// namespace the test class stands in: it skips these helpers.
#ifndef Q_MOC_RUN
namespace {

// Device name the simulator is addressed by, both to connect and to read back what a slot holds.
constexpr const char *cinderDeck = "Cinder Deck";
// Request kind the simulator is asked about for the import: its last payload, its request count
// and which reports to drop.
constexpr int cloneImport = 0x25;
constexpr int slot = 1; // empty in the seeded device

// Each char is cast to quint8 first, so bytes above 0x7F stay positive in the list.
ZkByteList bytesOf(const QByteArray &text)
{
    ZkByteList out;
    for (const char c : text)
        out << quint8(c);
    return out;
}

// Little-endian, low byte first, keeping only width bytes: le(136, 4) gives {136, 0, 0, 0} and
// le(0xFFFE, 2) gives {0xFE, 0xFF}.
ZkByteList le(quint64 value, int width)
{
    ZkByteList out;
    for (int i = 0; i < width; ++i)
        out << int((value >> (8 * i)) & 0xFF);
    return out;
}

// A record with every field set to something distinct; no group is all one-bits.
ToneCatchFile sampleRecord(int extendSize = 40, int trailing = 0)
{
    // totalLength is fixedSize plus extendSize, so with the default extension of 40 the record is
    // 176 bytes; the extension list gets extendSize + trailing bytes, and the trailing ones lie
    // past totalLength.
    ToneCatchFile file;
    file.head = {ToneCatchFile::magicVtsi,
                 ToneCatchFile::fixedSize + extendSize,
                 0xBEEF,
                 -2,
                 0x01020304,
                 -5,
                 6,
                 0,
                 0,
                 extendSize};
    file.data.realsA = {48000.0, -0.5, 1e-3};
    file.data.realsB = {2.25, -7.0};
    file.data.realsC = {0.0, 3.5, -1e10};
    file.data.realsD = {42.0, 0.125};
    file.data.floatA = 1.5f;
    file.data.floatB = -2.0f;
    file.data.floatC = 0.0f;
    file.data.floatD = 100.25f;
    file.data.pairA = {-3, 70000};
    file.data.pairB = {9, 700};
    // Extension bytes run 3, 10, 17, ... by (i * 7 + 3) % 256, so neighbours differ and a shifted
    // or cut copy shows.
    for (int i = 0; i < extendSize + trailing; ++i)
        file.extend << (i * 7 + 3) % 256;
    // The CRC is set only after every other field, since it covers them; the result passes
    // checkRecord.
    file.head.crc16 = quint16(file.calcCrc16());
    return file;
}

// A JSON array of count values in [-0.09, 0.09]: i = 0 gives 0.01 * (0 - 9) = -0.09, i = 1 gives
// 0.01 * (37 % 19 - 9) = 0.09.
QByteArray numbers(int count)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + QByteArray::number(0.01 * ((i * 37) % 19 - 9));
    return out + ']';
}

QByteArray namFile(const QByteArray &architecture, const QByteArray &config,
                   const QByteArray &weights)
{
    // Raw strings keep the JSON quotes unescaped; config and weights go in unquoted, as JSON
    // values.
    return R"({"version":"0.5.2","architecture":")" + architecture + R"(","config":)" + config
        + R"(,"weights":)" + weights + "}";
}

// The default of 33 weights is accepted by the converter for this config; invalidFilesLeaveTheSlot
// passes 32 to get the weight-count refusal.
QByteArray linearNam(int weights = 33)
{
    return namFile("Linear", R"({"receptive_field":32,"bias":true})", numbers(weights));
}

QByteArray lstmNam()
{
    const int hidden = 12;
    // With hidden = 12 this is 4 * 12 * 13 + 72 + 12 + 1 = 709 weights.
    const int weights = 4 * hidden * (1 + hidden) + 6 * hidden + hidden + 1;
    return namFile("LSTM", R"({"num_layers":1,"input_size":1,"hidden_size":12})", numbers(weights));
}

template<class T> T await(QCoro::Task<T> &task)
{
    // QCoro::waitFor runs an event loop until the task completes, so the simulator, the bus and
    // the logger keep working while the test blocks.
    return QCoro::waitFor(task);
}

} // namespace
#endif // Q_MOC_RUN

// Tests the record format, CRC, shrinking, naming and progress helpers directly, then the whole
// import through TcHelper against the simulated Cinder Deck, with a scripted UI host answering
// pickers and prompts.
class TestToneCapture : public QObject
{
    Q_OBJECT

private:
    SimTestFixture _fixture;
    // Bound to the fixture's simulator, which needs _fixture declared above it so it is built
    // first.
    Sim &_sim = _fixture.sim;
    // Rig and host are rebuilt in init and destroyed in cleanup, so no connection or queued answer
    // outlives a test.
    std::unique_ptr<Rig> _rig;
    std::unique_ptr<ScriptedUiHost> _host;
    // Holds the .nam files written for imports for the whole test case.
    QTemporaryDir _files;

    // Valid only between init and cleanup, while _rig exists.
    DeviceDataProvider &data() { return *_rig->data; }

    QString writeNam(const QString &fileName, const QByteArray &content)
    {
        // A failed open writes nothing, but the path is still returned, so the import then meets a
        // missing or empty file.
        const QString path = _files.filePath(fileName);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return path;
    }

    // Connects the Cinder Deck with its clone list and catalogue in place.
    bool connectDevice()
    {
        // Waits for all five clone fxids before fetching 0x24, the same fetch smallModelImports
        // uses to reread the clone list; any failing step returns false.
        return _rig->connect(_sim, cinderDeck)
            && waitUntil([this] { return _rig->modules->cloneFxids.size() == 5; })
            && _rig->fetch(0x24);
    }

    // The file picked and imported; replacing the slot once used is confirmed.
    ImportTcResult importPicked(const QString &path)
    {
        if (!_rig->data->soundCloneList().value(slot).isEmpty)
            _host->promptAnswers.enqueue(ScriptedUiHost::PromptAnswer::confirm);
        // The picker answer is queued before the task starts because the import asks for the file
        // while it runs; await then blocks until the import result.
        _host->fileAnswers.enqueue({path});
        QCoro::Task<ImportTcResult> import =
            TcHelper::importSingleTc(_rig->modules->cloneFxids.value(slot), slot);
        return await(import);
    }

    QByteArray storedRecord(int index)
    {
        // Two calls: the first, with no buffer, gives the record size; a negative size is clamped
        // to zero, so an unreadable slot yields an empty array.
        const int size = _sim.cloneRecord(cinderDeck, index, nullptr, 0);
        QByteArray out(qMax(size, 0), '\0');
        _sim.cloneRecord(cinderDeck, index, reinterpret_cast<uint8_t *>(out.data()), size);
        return out;
    }

    // Every line of the import log once the lines issued so far are written.
    QStringList logLines()
    {
        // The marker line itself lands in the log, so a count taken from here includes it, and
        // reads past that count later see only new lines.
        QFuture<void> marker = ImportFileLogger::info(u"Test.marker"_s, u"-"_s);
        marker.waitForFinished();
        QFuture<QString> path = ImportFileLogger::getLogFilePath();
        QFile file(path.result());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the final newline.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Log messages with this tag, from the given line on.
    static QStringList messages(const QStringList &lines, const QString &tag, qsizetype from = 0)
    {
        QStringList out;
        // E.g. a line holding "][TcHelper.importSingleTc] start import" yields "start import";
        // from lets a test skip lines written by earlier tests, since the log file is shared.
        const QString marker = u"]["_s + tag + u"] "_s;
        for (qsizetype i = from; i < lines.size(); ++i) {
            const qsizetype at = lines[i].indexOf(marker);
            if (at >= 0)
                out << lines[i].mid(at + marker.size());
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Loaded once for the case: English strings, so messages compare as text, and TcHelper set
        // up once.
        QVERIFY2(_fixture.load(), qPrintable(_fixture.error()));
        ZkLocalizations::load(u"en"_s);
        QVERIFY(_files.isValid());
        TcHelper::init();
    }

    void init()
    {
        // Each test starts from a fresh fixture and the simulator's default conversion script;
        // tests that need another progress sequence, or a conversion that never ends, set their
        // own.
        _fixture.init();
        Durations::current().conversionLimit = Durations::ms(600); // 200 ticks of 3 ms
        _sim.setNamConversion(4, 2, 0);
        _host = std::make_unique<ScriptedUiHost>();
        _rig = std::make_unique<Rig>();
        // The bus must flush once the rig is built, before the test body runs.
        QVERIFY(flushBus());
    }

    void cleanup()
    {
        // Rig first, then host, then the fixture, whose cleanup must succeed.
        _rig.reset();
        _host.reset();
        QVERIFY(_fixture.cleanup());
    }

    // ---- the record ---------------------------------------------------------

    void crcCheckValue_data()
    {
        // The standard check string: CRC-16/MODBUS gives 0x4B37, kept as 0x374B; empty input
        // returns the initial 0xFFFF, which exchanging the bytes leaves as it is.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("crc");
        QTest::newRow("digits 1..9") << QByteArray("123456789") << 0x374B;
        QTest::newRow("nothing") << QByteArray() << 0xFFFF;
        // CRC-16/MODBUS of 0x00 is 0x40BF; the records keep its bytes exchanged.
        QTest::newRow("one zero byte") << QByteArray(1, '\0') << 0xBF40;
    }

    void crcCheckValue()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, crc);
        QCOMPARE(int(ToneCatchCrcUtils::crc16(bytesOf(input))), crc);
    }

    void newRecordIsZksiAndZeros()
    {
        // A default record serializes to the 136-byte fixed part only: the four magic bytes
        // "ZKSI", then 132 zero bytes.
        const ZkByteList bytes = ToneCatchFile().toBytes();
        QCOMPARE(bytes.size(), 136);
        QCOMPARE(bytes.mid(0, 4), bytesOf("ZKSI"));
        QCOMPARE(bytes.mid(4), ZkByteList(132, 0));
    }

    void roundTrip_data()
    {
        QTest::addColumn<ToneCatchFile>("record");
        // Rows cover no extension, 40 extension bytes, 9 bytes past totalLength, and an extendSize
        // far above the 4 bytes present.
        QTest::newRow("head and data part only") << sampleRecord(0);
        QTest::newRow("with extension") << sampleRecord(40);
        QTest::newRow("bytes past totalLength") << sampleRecord(40, 9);
        ToneCatchFile odd = sampleRecord(4);
        odd.head.extendSize = 9999; // the reader takes what is there, whatever it says
        QTest::newRow("extendSize that lies") << odd;
    }

    void roundTrip()
    {
        QFETCH(ToneCatchFile, record);
        const ZkByteList bytes = record.toBytes();
        // Size follows the extension list, not the head fields: trailing bytes and a lying
        // extendSize are serialized as they stand.
        QCOMPARE(bytes.size(), 136 + record.extend.size());
        const ZkByteList copy = bytes;
        const auto read = ToneCatchFile::fromBytes(bytes);
        QVERIFY(read);
        QCOMPARE(bytes, copy); // the caller's list is left as it was
        QCOMPARE(read->head, record.head);
        QCOMPARE(read->data, record.data);
        QCOMPARE(read->extend, record.extend);
        // Serializing the read record again gives the same bytes, so reading loses nothing,
        // trailing bytes included.
        QCOMPARE(read->toBytes(), bytes);
    }

    void readsLittleEndianFields()
    {
        // Layout with no extension: head at 0..23, ten 8-byte reals (A, B, C, D) at 24..103, four
        // floats at 104..119, pairA at 120 and pairB at 128, 136 bytes in all.
        const ZkByteList bytes = sampleRecord(0).toBytes();
        QCOMPARE(bytes.mid(0, 4), bytesOf("VTSI"));
        QCOMPARE(bytes.mid(4, 4), le(136, 4));
        QCOMPARE(bytes.mid(8, 2), le(sampleRecord(0).head.crc16, 2));
        QCOMPARE(bytes.mid(10, 2), le(0xFFFE, 2)); // aux16 -2
        // Four one-byte head fields after aux32: -5 is 0xFB, then 6, 0, 0.
        QCOMPARE(bytes.mid(16, 4), (ZkByteList {0xFB, 6, 0, 0}));
        QCOMPARE(bytes.mid(24, 8), le(std::bit_cast<quint64>(48000.0), 8));
        QCOMPARE(bytes.mid(104, 4), le(std::bit_cast<quint32>(1.5f), 4));
        // pairA (-3, 70000) as two 4-byte little-endian ints; -3 is 0xFFFFFFFD.
        QCOMPARE(bytes.mid(120, 8), le(quint32(-3), 4) + le(70000, 4));
        QCOMPARE(bytes.mid(128, 8), le(9, 4) + le(700, 4));
    }

    void allOneGroupsReadAsMinusOne_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        QTest::addColumn<ZkByteList>("written");
        // An all-ones group is a NaN bit pattern; it reads back as -1, whose IEEE bytes, low
        // first, are these: 0xBFF0000000000000 for the double and 0xBF800000 for the float.
        const ZkByteList minusOne8 {0, 0, 0, 0, 0, 0, 0xF0, 0xBF};
        const ZkByteList minusOne4 {0, 0, 0x80, 0xBF};
        // Rows hit the first and last member of each group: reals at 24 and 96, floats at 104 and
        // 116.
        QTest::newRow("first real") << 24 << 8 << minusOne8;
        QTest::newRow("last real") << 96 << 8 << minusOne8;
        QTest::newRow("first float") << 104 << 4 << minusOne4;
        QTest::newRow("last float") << 116 << 4 << minusOne4;
    }

    void allOneGroupsReadAsMinusOne()
    {
        QFETCH(int, offset);
        QFETCH(int, width);
        QFETCH(ZkByteList, written);
        ZkByteList bytes = sampleRecord(0).toBytes();
        for (int i = 0; i < width; ++i)
            bytes[offset + i] = 0xFF;
        const auto read = ToneCatchFile::fromBytes(bytes);
        QVERIFY(read);
        QCOMPARE(read->toBytes().mid(offset, width), written);
        // Everything else comes back as it was.
        ZkByteList expected = bytes;
        for (int i = 0; i < width; ++i)
            expected[offset + i] = written[i];
        QCOMPARE(read->toBytes(), expected);
    }

    void shortBytesAreNoRecord_data()
    {
        QTest::addColumn<int>("size");
        // Every size is below the 136-byte fixed part, so none parses and the check reports
        // tooShort.
        QTest::newRow("nothing") << 0;
        QTest::newRow("head only") << 24;
        QTest::newRow("one short") << 135;
    }

    void shortBytesAreNoRecord()
    {
        QFETCH(int, size);
        const ZkByteList bytes = sampleRecord(0).toBytes().mid(0, size);
        QVERIFY(!ToneCatchFile::fromBytes(bytes));
        QCOMPARE(ToneCatchCrcUtils::checkRecord(bytes).outcome,
                 ToneCatchCrcUtils::Check::Outcome::tooShort);
    }

    void crcCoverage_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("covered");
        // The CRC covers bytes 12 up to totalLength, exclusive: with totalLength 176, offsets 11
        // and 176 are outside, 12 and 175 inside; magic, stored CRC and aux16 are never covered.
        QTest::newRow("magic") << 0 << false;
        QTest::newRow("stored CRC") << 8 << false;
        QTest::newRow("aux16") << 11 << false;
        QTest::newRow("aux32, first covered byte") << 12 << true;
        QTest::newRow("type") << 18 << true;
        QTest::newRow("a real") << 30 << true;
        QTest::newRow("pairB") << 135 << true;
        QTest::newRow("last byte before totalLength") << 175 << true;
        QTest::newRow("first byte past totalLength") << 176 << false;
        QTest::newRow("last trailing byte") << 180 << false;
    }

    void crcCoverage()
    {
        QFETCH(int, offset);
        QFETCH(bool, covered);
        // 136 + 40 = 176 is totalLength, and 5 trailing bytes make 181.
        const ZkByteList bytes = sampleRecord(40, 5).toBytes(); // totalLength 176, 181 bytes
        const int before = ToneCatchCrcUtils::tcCrc(bytes);
        QCOMPARE(before, int(sampleRecord(40, 5).head.crc16));
        ZkByteList changed = bytes;
        // XOR with 0x5A flips four bits of one byte; a CRC-16 always changes when a single byte in
        // its range changes.
        changed[offset] ^= 0x5A;
        QCOMPARE(ToneCatchCrcUtils::tcCrc(changed) != before, covered);
    }

    void crcOfAnImpossibleRange_data()
    {
        QTest::addColumn<int>("totalLength");
        // A totalLength below 12 ends the range before its start, and 177 runs past the 176 bytes
        // of sampleRecord(40); either way the CRC is -1.
        QTest::newRow("below 12") << 11;
        QTest::newRow("negative") << -1;
        QTest::newRow("past the end") << 177;
    }

    void crcOfAnImpossibleRange()
    {
        QFETCH(int, totalLength);
        ToneCatchFile record = sampleRecord(40);
        record.head.totalLength = totalLength;
        QCOMPARE(ToneCatchCrcUtils::tcCrc(record.toBytes()), -1);
        QCOMPARE(record.calcCrc16(), -1);
        // A CRC of -1 is reported as crcMismatch, not as an outcome of its own.
        QCOMPARE(ToneCatchCrcUtils::checkRecord(record.toBytes()).outcome,
                 ToneCatchCrcUtils::Check::Outcome::crcMismatch);
        // Three bytes hold no range at all.
        QCOMPARE(ToneCatchCrcUtils::tcCrc(ZkByteList {1, 2, 3}), -1);
    }

    void validityRule_data()
    {
        using Outcome = ToneCatchCrcUtils::Check::Outcome;
        QTest::addColumn<ZkByteList>("bytes");
        QTest::addColumn<Outcome>("outcome");
        // The magic must be "VTSI": the default "ZKSI" record and 8840 zero bytes, both long
        // enough, fail as badMagic; a change at byte 40, inside the CRC range, fails as
        // crcMismatch; bytes past totalLength are ignored.
        const ZkByteList good = sampleRecord(40).toBytes();
        QTest::newRow("converter's record") << good << Outcome::valid;
        ZkByteList wrongMagic = good;
        wrongMagic[0] = 'Z';
        QTest::newRow("wrong magic") << wrongMagic << Outcome::badMagic;
        QTest::newRow("new record") << ToneCatchFile().toBytes() << Outcome::badMagic;
        QTest::newRow("zeros") << ZkByteList(8840, 0) << Outcome::badMagic;
        ZkByteList wrongCrc = good;
        wrongCrc[40] ^= 1;
        QTest::newRow("changed after the CRC") << wrongCrc << Outcome::crcMismatch;
        ZkByteList trailing = good;
        trailing << 1 << 2 << 3;
        QTest::newRow("trailing bytes") << trailing << Outcome::valid;
    }

    void validityRule()
    {
        QFETCH(ZkByteList, bytes);
        QFETCH(ToneCatchCrcUtils::Check::Outcome, outcome);
        QCOMPARE(ToneCatchCrcUtils::checkRecord(bytes).outcome, outcome);
    }

    void lowModelConversion_data()
    {
        QTest::addColumn<int>("extendSize");
        QTest::addColumn<int>("pairB");
        QTest::addColumn<int>("expectedPairB");
        QTest::addColumn<int>("copied"); // bytes taken over from the source's extension

        // The target is always 136 + 2560 = 2696 bytes: the first min(extendSize, 2560) extension
        // bytes are copied and the rest zero-filled, e.g. 100 copies 100 then 2460 zeros; a
        // pairB.second above 512 becomes 512, smaller ones stay, -4 included. An extendSize of
        // 8704 matches the 8840-byte records the converter writes.
        QTest::newRow("8704 to 2696") << 8704 << 700 << 512 << 2560;
        QTest::newRow("2560 stays whole") << 2560 << 512 << 512 << 2560;
        QTest::newRow("small area zero-filled") << 100 << 3 << 3 << 100;
        QTest::newRow("negative pairB kept") << 3000 << -4 << -4 << 2560;
    }

    void lowModelConversion()
    {
        QFETCH(int, extendSize);
        QFETCH(int, pairB);
        QFETCH(int, expectedPairB);
        QFETCH(int, copied);
        ToneCatchFile source = sampleRecord(extendSize);
        source.data.pairB.second = pairB;
        ToneCatchFile target;
        // Returns true only for a type 0, version 0 source, as otherTypesAreRefused shows.
        QVERIFY(ToneCatchUtils::convertCatchFileType0Ver0(target, source));
        const ZkByteList bytes = target.toBytes();
        QCOMPARE(bytes.size(), 2696);
        QCOMPARE(target.head.totalLength, 2696);
        QCOMPARE(target.head.extendSize, 2560);
        QCOMPARE(target.head.magic, source.head.magic);
        QCOMPARE(target.head.aux32, source.head.aux32);
        QCOMPARE(target.data.realsC, source.data.realsC);
        QCOMPARE(target.data.pairB.first, source.data.pairB.first);
        QCOMPARE(target.data.pairB.second, expectedPairB);
        QCOMPARE(target.extend.mid(0, copied), source.extend.mid(0, copied));
        QCOMPARE(target.extend.mid(copied), ZkByteList(2560 - copied, 0));
        // The target's CRC is recomputed, so it passes the check though its bytes differ from the
        // source's.
        QVERIFY(ToneCatchCrcUtils::checkRecord(bytes).isValid()); // a fresh CRC
    }

    void otherTypesAreRefused_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("version");
        // A non-zero type or a non-zero version is each enough to be refused.
        QTest::newRow("type 1") << 1 << 0;
        QTest::newRow("version 1") << 0 << 1;
        QTest::newRow("type -1") << -1 << 0;
    }

    void otherTypesAreRefused()
    {
        QFETCH(int, type);
        QFETCH(int, version);
        ToneCatchFile source = sampleRecord(8704);
        source.head.type = qint8(type);
        source.head.version = qint8(version);
        ToneCatchFile target = sampleRecord(12);
        const ZkByteList before = target.toBytes();
        QVERIFY(!ToneCatchUtils::convertCatchFileType0Ver0(target, source));
        // A refused conversion leaves the target byte for byte as it was.
        QCOMPARE(target.toBytes(), before);
        // The import then treats the file as invalid instead of sending a blank record.
        QVERIFY(!TcHelper::converTcFile(source.toBytes()));
    }

    // ---- names and progress -------------------------------------------------

    void toneName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("toneName");
        // Every ".nam" goes, case-sensitive so ".NAM" stays, the name is at most 10 characters,
        // and characters outside the kept set become 'X': in "Fuzz?Ä<1>" the ?, Ä, < and > are
        // replaced, giving "FuzzXXX1X"; spaces and digits stay.
        QTest::newRow("short") << u"Clean"_s << u"Clean"_s;
        QTest::newRow("exactly 10") << u"Tweed Amp1"_s << u"Tweed Amp1"_s;
        QTest::newRow("longer than 10") << u"Plexi Crunch Ch2"_s << u"Plexi Crun"_s;
        QTest::newRow("every .nam goes") << u"a.nam.b.nam"_s << u"a.b"_s;
        QTest::newRow("other characters") << u"Fuzz?Ä<1>"_s << u"FuzzXXX1X"_s;
        QTest::newRow("upper-case extension stays") << u"Amp.NAM"_s << u"Amp.NAM"_s;
    }

    void toneName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, toneName);
        QCOMPARE(TcHelper::getToneName(fileName), toneName);
    }

    void progressLogThinning_data()
    {
        QTest::addColumn<QList<int>>("percents");
        QTest::addColumn<QList<int>>("logged");
        // The rows follow one rule: a percent is logged when it is at least 10 above the last
        // logged one, and 100 every time. From last = -1: 0 and 5 are skipped, 12 logged, 25 (22
        // or more) logged, 31 (below 35) skipped, 93 (below 95) skipped, 99 logged.
        QTest::newRow("uneven steps")
            << QList<int> {0, 5, 12, 25, 31, 40, 47, 60, 72, 85, 93, 99, 100}
            << QList<int> {12, 25, 40, 60, 72, 85, 99, 100};
        QTest::newRow("every 5") << QList<int> {0, 5, 10, 15, 20, 25, 30}
                                 << QList<int> {10, 20, 30};
        QTest::newRow("100 each time") << QList<int> {95, 100, 100} << QList<int> {95, 100, 100};
    }

    void progressLogThinning()
    {
        QFETCH(QList<int>, percents);
        QFETCH(QList<int>, logged);
        QList<int> lines;
        int last = -1;
        // The test keeps last itself and moves it only on a logged percent, so the rule compares
        // with the last logged value, not the last seen.
        for (const int percent : std::as_const(percents)) {
            if (TcHelper::shouldLogProgress(percent, last)) {
                last = percent;
                lines << percent;
            }
        }
        QCOMPARE(lines, logged);
    }

    void progressPercent_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("percent");
        // The fraction times 100 is truncated, not rounded (0.999 gives 99), and clamped to
        // 0..100.
        QTest::newRow("0.999") << 0.999 << 99;
        QTest::newRow("0.5") << 0.5 << 50;
        QTest::newRow("1.0") << 1.0 << 100;
        QTest::newRow("over") << 1.7 << 100;
        QTest::newRow("under") << -0.2 << 0;
    }

    void progressPercent()
    {
        QFETCH(double, fraction);
        QFETCH(int, percent);
        QCOMPARE(TcHelper::progressPercent(fraction), percent);
    }

    // ---- the import through the stand-in -----------------------------------

    void smallModelImports()
    {
        QVERIFY(connectDevice());
        QVERIFY(data().soundCloneList()[slot].isEmpty);
        // Lines before this point belong to earlier tests and are skipped below.
        const qsizetype logStart = logLines().size();
        _sim.setNamConversion(20, 1, 0); // 0, 5, 10, ... 100 percent

        const ImportTcResult result = importPicked(writeNam(u"tiny_linear.nam"_s, linearNam()));
        QVERIFY2(result.success, qPrintable(result.message));
        QCOMPARE(result.message, u"Import success"_s);
        // The 11-character base name tiny_linear is cut to 10.
        QCOMPARE(data().soundCloneList()[slot].scName, u"tiny_linea"_s);
        QVERIFY(!data().soundCloneList()[slot].isEmpty);
        // The host counts no progress dialog still open and one closed.
        QCOMPARE(_host->progressOpen, 0);
        QCOMPARE(_host->progressClosed, 1);
        QVERIFY(!_host->progressUpdates.isEmpty());
        QCOMPARE(_host->progressUpdates.last().countText, u"100%"_s);
        QCOMPARE(_host->progressUpdates.last().message,
                 u"Loading, please do not disconnect the device"_s);
        QCOMPARE(TcHelper::instance().nowProgress(), 1.0);

        // The device holds the record as the converter wrote it (8840 bytes read) ...
        const auto [empty, name] = _sim.storedSlot(cinderDeck, kindClones, slot);
        QVERIFY(!empty);
        QCOMPARE(name, u"tiny_linea"_s);
        const QByteArray stored = storedRecord(slot);
        // The full 8840-byte record (136 + 8704) is sent and stored here, while the LSTM import
        // below stores the 2696-byte form.
        QCOMPARE(stored.size(), 8840);
        QCOMPARE(stored.left(4), QByteArray("VTSI"));
        // ... and the clone list read from it shows the name.
        QVERIFY(_rig->fetch(0x24));
        QCOMPARE(data().soundCloneList()[slot].scName, u"tiny_linea"_s);

        const QStringList lines = logLines();
        const QStringList steps = messages(lines, u"TcHelper.importSingleTc"_s, logStart);
        // fxid 11002 is the clone fxid of slot 1 on this device; cancelledPicker passes the same
        // number.
        QVERIFY(steps.value(0).startsWith(u"start import, fxid=11002, index=1, logFile="_s));
        QVERIFY(steps.value(1).startsWith(u"selected NAM file path="_s));
        QVERIFY(steps.value(1).endsWith(
            u", name=tiny_linear.nam, exists=true, size=%1"_s.arg(linearNam().size())));
        QVERIFY(steps.contains(u"convert finished, success=true, nativeDataSize=2696"_s));
        QVERIFY(steps.contains(
            u"read converted pointer data, fixedLength=8840, nativeDataSize=2696"_s));
        QVERIFY(steps.contains(u"toneName=tiny_linea, tcDataLength=8840"_s));
        QVERIFY(
            steps.contains(u"send importTC, fxid=11002, toneName=tiny_linea, dataLength=8840"_s));
        QCOMPARE(steps.last(), u"wait importTC result=true"_s);
        QCOMPARE(messages(lines, u"TcHelper.checkTcFile"_s, logStart).last(), u"check success"_s);
        QVERIFY(messages(lines, u"DeviceDataProvider.importTC.ack"_s, logStart)
                    .contains(u"received tcImportExport ack, status=0"_s));
        QList<int> percents;
        for (const QString &line : messages(lines, u"TcHelper.convert.progress"_s, logStart))
            percents << line.section(u"percent="_s, 1).section(u',', 0, 0).toInt();
        QCOMPARE(percents, (QList<int> {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    }

    void largeModelIsSentInItsSmallForm()
    {
        QVERIFY(connectDevice());
        const ImportTcResult result = importPicked(writeNam(u"Lstm.nam"_s, lstmNam()));
        QVERIFY2(result.success, qPrintable(result.message));
        // The 72-byte request fields checked in requestFields, followed by the 2696-byte low-model
        // record.
        QCOMPARE(_sim.lastPayload(cloneImport).size(), 72 + 2696);
        const QByteArray stored = storedRecord(slot);
        QCOMPARE(stored.size(), 2696);
        const auto record = ToneCatchFile::fromBytes(bytesOf(stored));
        QVERIFY(record);
        QCOMPARE(record->head.extendSize, 2560);
        QCOMPARE(record->head.totalLength, 2696);
        // The shrunken form: extension 2560, pairB.second capped to 512 and a fresh CRC.
        QCOMPARE(record->data.pairB.second, 512);
        QVERIFY(ToneCatchCrcUtils::checkRecord(bytesOf(stored)).isValid());
        QCOMPARE(_sim.storedSlot(cinderDeck, kindClones, slot).second, u"Lstm"_s);
    }

    void requestFields()
    {
        QVERIFY(connectDevice());
        const ImportTcResult result = importPicked(writeNam(u"Tiny.nam"_s, linearNam()));
        QVERIFY(result.success);
        int operation = 0;
        const ZkByteList payload = _sim.lastPayload(cloneImport, &operation);
        // 0x11 is the operation the simulator recorded for this request.
        QCOMPARE(operation, 0x11);
        QCOMPARE(payload.mid(0, 4), le(0, 4)); // nId
        QCOMPARE(payload.mid(4, 4), le(11002, 4)); // fxId of slot 2
        QCOMPARE(payload.mid(8, 16), bytesOf("Tiny") + ZkByteList(12, 0));
        QCOMPARE(payload.mid(24, 48), ZkByteList(48, 0)); // strNode, eight 0.0 floats
        // The record begins right after 4 + 4 + 16 + 48 = 72 bytes of request fields.
        QCOMPARE(payload.mid(72, 4), bytesOf("VTSI"));
    }

    void invalidFilesLeaveTheSlot_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason"); // part of the library's own reason
        // Each content is refused by the converter; reason is a substring of the problem text the
        // simulator keeps.
        QTest::newRow("wrong weight count") << linearNam(32) << u"33 weights expected, 32 found"_s;
        QTest::newRow("unknown architecture")
            << namFile("Hypernet", "{}", numbers(5)) << u"unknown architecture"_s;
        QTest::newRow("not JSON") << QByteArray("\x89PNG not a model") << u"not a JSON"_s;
    }

    void invalidFilesLeaveTheSlot()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QVERIFY(connectDevice());
        const auto slotBefore = _sim.storedSlot(cinderDeck, kindClones, slot);
        const QByteArray recordBefore = storedRecord(slot);
        const SoundClone listBefore = data().soundCloneList()[slot];

        const ImportTcResult result = importPicked(writeNam(u"Broken Amp.nam"_s, content));
        QVERIFY(!result.success);
        // The message and the invalid-file list use the name without ".nam".
        QCOMPARE(result.message, u"Broken Amp is not a valid nam file"_s);
        QCOMPARE(result.invalidFiles, QStringList {u"Broken Amp"_s});
        // Zero-filled, so the buffer still ends in a zero byte when shorter text is written.
        std::array<char, 256> problem {};
        _sim.lastNamProblem(problem.data(), int32_t(problem.size()));
        QVERIFY2(QString::fromUtf8(problem.data()).contains(reason), problem.data());

        // Nothing was sent, and the slot, its stored record and the app's clone list are all
        // unchanged.
        QCOMPARE(_sim.requestCount(cloneImport), 0);
        QCOMPARE(_sim.storedSlot(cinderDeck, kindClones, slot), slotBefore);
        QCOMPARE(storedRecord(slot), recordBefore);
        QCOMPARE(data().soundCloneList()[slot], listBefore);
        // The progress dialog is closed once even though the import failed.
        QCOMPARE(_host->progressClosed, 1);
        QCOMPARE(_host->progressOpen, 0);
        const QStringList lines = logLines();
        QVERIFY(messages(lines, u"TcHelper.importSingleTc"_s)
                    .contains(u"tc check failed, fileName=Broken Amp"_s));
    }

    // A record that cannot be shrunk is an invalid file: the blank new record
    // that the shrinking leaves behind never reaches the user's slot.
    void recordThatCannotBeShrunk()
    {
        QVERIFY(connectDevice());
        ToneCatchFile large = sampleRecord(8704);
        // Type 1 with a recomputed CRC: the record passes checkRecord and fails only at the
        // low-model conversion.
        large.head.type = 1;
        large.head.crc16 = quint16(large.calcCrc16());
        QVERIFY(ToneCatchCrcUtils::checkRecord(large.toBytes()).isValid());
        const auto before = _sim.storedSlot(cinderDeck, kindClones, slot);

        // sendRecord takes the record bytes directly, skipping the picker and the .nam conversion.
        QCoro::Task<ImportTcResult> sending = TcHelper::sendRecord(
            _rig->modules->cloneFxids.value(slot), slot, u"Odd Type"_s, large.toBytes());
        const ImportTcResult result = await(sending);
        QCOMPARE(result.message, u"Odd Type is not a valid nam file"_s);
        QCOMPARE(result.invalidFiles, QStringList {u"Odd Type"_s});
        QCOMPARE(_sim.requestCount(cloneImport), 0);
        QCOMPARE(_sim.storedSlot(cinderDeck, kindClones, slot), before);
        QVERIFY(messages(logLines(), u"TcHelper.converTcFile"_s)
                    .contains(u"low-model conversion failed: record type 1, version 0"_s));
    }

    void conversionThatNeverCompletes()
    {
        QVERIFY(connectDevice());
        const qsizetype logStart = logLines().size();
        // A conversion script that never completes; the 600 ms limit set in init ends the wait.
        _sim.setNamConversion(2, 1, -1);
        const ImportTcResult result = importPicked(writeNam(u"Stuck.nam"_s, linearNam()));
        QVERIFY(!result.success);
        QCOMPARE(result.message, u"Import timeout"_s);
        QCOMPARE(_host->progressClosed, 1);
        QCOMPARE(_host->progressOpen, 0);
        QCOMPARE(_sim.requestCount(cloneImport), 0);
        // The converting flag is cleared on timeout, so a later import is not blocked.
        QVERIFY(!TcHelper::instance().isConverting());
        const QStringList timeouts = messages(logLines(), u"TcHelper.convert.timeout"_s, logStart);
        // Exactly one timeout is logged for the one import.
        QCOMPARE(timeouts.size(), 1);
        QCOMPARE(timeouts.first(), u"NAM convert timeout after 201 seconds"_s);
    }

    void completionAfterTheTimeOut()
    {
        QVERIFY(connectDevice());
        const qsizetype logStart = logLines().size();
        _sim.setNamConversion(2, 1, -1);
        const ImportTcResult result = importPicked(writeNam(u"Late.nam"_s, linearNam()));
        QCOMPARE(result.message, u"Import timeout"_s);
        QCOMPARE(_host->progressClosed, 1);

        // The library's completion, arriving after the import gave up.
        GlobalEventBus::instance().fire(ZkMessageProcessEvent {1, 3, 1000, 1000});
        QVERIFY(flushBus());
        QCOMPARE(_host->progressClosed, 1); // closes nothing
        // The late completion only logs: no second close, no import request, no toast.
        QCOMPARE(_host->progressOpen, 0);
        QCOMPARE(_sim.requestCount(cloneImport), 0);
        QVERIFY(_host->toasts.isEmpty());
        QVERIFY(!TcHelper::instance().isConverting());
        const QStringList lines = logLines();
        QVERIFY(
            messages(lines, u"TcHelper.convert.callback"_s)
                .contains(u"native convert callback state=3, process=1000, total=1000, mode=1"_s));
        QCOMPARE(messages(lines, u"TcHelper.convert.timeout"_s, logStart).size(), 1);

        // The next import starts afresh.
        _sim.setNamConversion(2, 1, 0);
        QVERIFY(importPicked(writeNam(u"Next.nam"_s, linearNam())).success);
        QCOMPARE(_host->progressClosed, 2);
    }

    // Each conversion works on files of its own: another run's working files,
    // even under the names every conversion once shared, stay as they are; a
    // stopped run's stale ones go; and none of this run's is left after an
    // import, whether it succeeded, was refused or timed out.
    void conversionsUseWorkingFilesOfTheirOwn()
    {
        QVERIFY(connectDevice());
        const QString base = Assets::basePath();
        const ToneCatchFile other = sampleRecord();
        QByteArray otherRecord;
        for (const int byte : other.toBytes())
            otherRecord.append(char(byte));
        // Another run's files: the fixed names and a suffixed name in the form each conversion now
        // uses.
        const QList<std::pair<QString, QByteArray>> others {
            {u"clo/cloFile.clo"_s, otherRecord},
            {u"clo/cloFile.Xy12Ab.clo"_s, otherRecord}, // a conversion at work
            {u"wavs/outputFile.wav"_s, "RIFF of another run"},
        };
        for (const auto &[name, content] : others) {
            QVERIFY(QDir(base).mkpath(QFileInfo(name).path()));
            QFile file(base + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), content.size());
        }
        const QString stale = base + u"/wavs/outputFile.Old123.wav"_s;
        {
            QFile file(stale);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-11 * 60),
                                     QFileDevice::FileModificationTime));
        }
        const qsizetype logStart = logLines().size();

        const ImportTcResult imported = importPicked(writeNam(u"Own One.nam"_s, linearNam()));
        QVERIFY2(imported.success, qPrintable(imported.message));
        QCOMPARE(storedRecord(slot).size(), 8840); // this conversion's record, not the other
        const ImportTcResult refused = importPicked(writeNam(u"Broken.nam"_s, "not a model"));
        QCOMPARE(refused.message, u"Broken is not a valid nam file"_s);
        _sim.setNamConversion(2, 1, -1);
        const ImportTcResult stuck = importPicked(writeNam(u"Stuck.nam"_s, linearNam()));
        QCOMPARE(stuck.message, u"Import timeout"_s);

        QStringList used;
        for (const QString &line : messages(logLines(), u"TcHelper.importSingleTc"_s, logStart)) {
            // Each of the three imports logs one "prepare convert" line naming its .clo and output
            // .wav path, hence 6 paths.
            if (!line.startsWith(u"prepare convert, cloPath="_s))
                continue;
            // cloPath runs to the next ", " and outputWav to the end of the line.
            used << line.section(u"cloPath="_s, 1).section(u", "_s, 0, 0)
                 << line.section(u"outputWav="_s, 1);
        }
        QCOMPARE(used.size(), 6);
        // Six distinct paths: no two conversions shared a working file.
        QCOMPARE(QSet<QString>(used.begin(), used.end()).size(), 6);
        for (const QString &path : std::as_const(used)) {
            QVERIFY2(path.startsWith(base + u"/clo/cloFile."_s)
                         || path.startsWith(base + u"/wavs/outputFile."_s),
                     qPrintable(path));
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path + u" was left behind"_s));
        }
        // Another run's files keep their exact content.
        for (const auto &[name, content] : others)
            QCOMPARE(TestFiles::readAll(base + u'/' + name), content);
        QVERIFY(!QFileInfo::exists(stale));
        // Afterwards clo holds only the other run's two files, and wavs only outputFile.wav and
        // nam_input_wav.wav.
        QCOMPARE(QDir(base + u"/clo"_s).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({u"cloFile.Xy12Ab.clo"_s, u"cloFile.clo"_s}));
        QCOMPARE(QDir(base + u"/wavs"_s).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({u"nam_input_wav.wav"_s, u"outputFile.wav"_s}));
    }

    void cancelledPicker()
    {
        QVERIFY(connectDevice());
        // No file answer is queued, so the picker returns nothing; importSingleTc is called
        // directly with the slot's fxid 11002, so no prompt is queued either.
        QCoro::Task<ImportTcResult> import = TcHelper::importSingleTc(11002, slot);
        const ImportTcResult result = await(import);
        QVERIFY(!result.success);
        QCOMPARE(result.message, u"Import cancel"_s);
        // Cancelling ends the import before any progress dialog is opened or updated.
        QCOMPARE(_host->progressClosed, 0);
        QVERIFY(_host->progressUpdates.isEmpty());
        QVERIFY(messages(logLines(), u"TcHelper.importSingleTc"_s)
                    .contains(u"file picker canceled or no NAM path selected"_s));
    }

    void deviceThatNeverAcknowledges()
    {
        QVERIFY(connectDevice());
        // No acknowledgement of the import reaches the app.
        _sim.dropSendReport(cloneImport, -1);
        _sim.dropAnswer(0x1b, -1); // nor does it say that its clone list changed
        const ImportTcResult result = importPicked(writeNam(u"Quiet.nam"_s, linearNam()));
        QVERIFY(!result.success);
        // The wait for the device runs out and the import reports failure.
        QCOMPARE(result.message, u"Import fail"_s);
        // The list changes only once the device acknowledged.
        QVERIFY(data().soundCloneList()[slot].isEmpty);
        const QStringList lines = logLines();
        // The wait expected one acknowledgement and counted none.
        QVERIFY(messages(lines, u"DeviceDataProvider.waitImportTc"_s)
                    .contains(u"timeout, targetLength=1, successCount=0, seconds=91"_s));
        QVERIFY(messages(lines, u"TcHelper.importSingleTc"_s)
                    .contains(u"device import timeout or failed, fxid=11002, toneName=Quiet"_s));
    }

    void acknowledgementCountStartsWithTheRequest()
    {
        QVERIFY(connectDevice());
        // An acknowledged import leaves its count behind: it must not count for the next one.
        QVERIFY(importPicked(writeNam(u"First.nam"_s, linearNam())).success);
        // After one acknowledged import the success count stands at 1.
        QCOMPARE(data().tcImportSuccessCount(), 1);
        _sim.dropSendReport(cloneImport, -1);
        // Were that 1 counted toward the second request, its wait would pass at once and report
        // success; "Import fail" shows the count starts anew.
        const ImportTcResult result = importPicked(writeNam(u"Again.nam"_s, linearNam()));
        QCOMPARE(result.message, u"Import fail"_s);
    }

    void withoutDevice()
    {
        // No device is connected, so the import fails before any progress update.
        const ImportTcResult result = importPicked(writeNam(u"Alone.nam"_s, linearNam()));
        QVERIFY(!result.success);
        QCOMPARE(result.message, u"Import fail"_s);
        QVERIFY(_host->progressUpdates.isEmpty());
    }
};

BREVANE_TEST_GUILESS_MAIN(TestToneCapture)

} // namespace tst_tone_capture

#include "tst_tone_capture.moc"
