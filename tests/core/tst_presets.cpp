// Preset export and import through the library stand-in on a real event loop:
// the files written, the warnings and what they leave out, the checks of an
// import, and what the simulated device stores and answers afterwards.
#include "test_main.h"

#include "data_fixture.h"
#include "preset_bytes.h"

#include "presets/preset_export.h"
#include "presets/preset_import.h"
#include "presets/preset_utils.h"
#include "readers/byte_order.h"
#include "readers/prst_file.h"
#include "test_files.h"

#include "scripted_ui_host.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

namespace tst_presets {

using namespace Qt::StringLiterals;
using TestFiles::readAll;
using TestFiles::writeFile;
using namespace DataFixture;
using Answer = ScriptedUiHost::PromptAnswer;

namespace {

// Each name is both the port handed to the simulator and the model name at the head of an exported
// file, padded with NULs to 16 bytes.
constexpr const char *cinderDeck = "Cinder Deck";
constexpr const char *emberScout = "Ember Scout";
constexpr const char *tonekiln = "TONEKILN";

// Seeded presets of the Cinder Deck (see the simulator's seeds): positions
// 0, 3 plain; 1, 6 a user IR; 2 a clone in the clone slot, switched on; 7 a
// clone module with the clone slot off.
constexpr int plainPreset = 0;
// Positions count from 0 while file names count from 1: irPreset is exported as P02,
// cloneOffPreset as P08, and bothPreset as P41.
constexpr int irPreset = 1;
constexpr int clonePreset = 2;
constexpr int secondPlain = 3;
constexpr int secondIr = 6;
constexpr int cloneOffPreset = 7;
// Where a test stores a preset of its own that uses both.
constexpr int bothPreset = 40;

// Runs an event loop until the task finishes, so the simulator, the bus and the scripted prompts
// can answer while a test waits.
template<class T> T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// Turns a warning's text into a short label by substring. The IR text is checked first, so a text
// with both markers counts as "ir". Unknown text is returned whole, so a failing comparison shows
// it.
QString promptKind(const QString &content)
{
    if (content.contains(u"third-party IR"_s))
        return u"ir"_s;
    if (content.contains(u"Clone"_s))
        return u"clone"_s;
    return content;
}

} // namespace

// Each test gets a new temporary folder, a scripted UI host and a Rig connected to the Cinder
// Deck. connectModel swaps in another model when a test needs one.
class TestPresets : public QObject
{
    Q_OBJECT

private:
    SimTestFixture _fixture;
    Sim &_sim = _fixture.sim;
    std::unique_ptr<Rig> _rig;
    // Answers prompts from its queues of prompt and file answers, and records every prompt and
    // toast shown, in order.
    std::unique_ptr<ScriptedUiHost> _ui;
    // Holds the folder that exports write into and imports read from. It is deleted with its
    // contents in cleanup.
    std::unique_ptr<QTemporaryDir> _dir;

    DeviceDataProvider &data() { return *_rig->data; }
    QString folder() const { return _dir->path(); }

    // A fresh program against a freshly seeded model, with its catalogue and
    // preset list read.
    bool connectModel(const char *port)
    {
        // The old Rig goes first, then the simulator is reseeded, then a new Rig is built, so
        // every model starts from its seeded presets.
        _rig.reset();
        _sim.reset();
        _rig = std::make_unique<Rig>();
        // The chain stops at the first failure. Once the user IR ids are non-empty, the module
        // catalogue has loaded; the final fetch refreshes the program's preset list.
        return _rig->connect(_sim, port)
            && waitUntil([this] { return !_rig->modules->userIrFxids.isEmpty(); })
            && _rig->fetch(0x40);
    }

    // Reads what the simulator holds at a position into a buffer of the largest payload size. A
    // negative length means the read failed and gives an empty array, which callers can test for.
    QByteArray storedPayload(const char *port, int position)
    {
        QByteArray bytes(PrstFile::maxPayloadSize, '\0');
        const int n = _sim.presetPayload(port, position, reinterpret_cast<uint8_t *>(bytes.data()),
                                         int32_t(bytes.size()));
        return n < 0 ? QByteArray() : bytes.first(n);
    }

    // Gives the labels in the order the prompts were shown, which is the order the matrices
    // compare against.
    QStringList promptKinds() const
    {
        QStringList kinds;
        for (const auto &prompt : std::as_const(_ui->prompts))
            kinds << promptKind(prompt.content);
        return kinds;
    }

    // Both warnings are passed as prompts. An empty folder makes the export cancel before any
    // request, as exportWithoutFolderIsCancelled shows.
    ExportPresetResult exportPresets(const QList<int> &positions, const QString &to)
    {
        return await(PresetUtils::exportPreset(
            positions, PresetUtils::warningPrompt(PresetUtils::exportCloneWarning),
            PresetUtils::warningPrompt(PresetUtils::exportIrWarning), to));
    }

    // Files and locations are paired by index.
    ImportPresetResult importFiles(const QStringList &files, const QList<int> &locations)
    {
        return await(PresetUtils::importPreset(
            files, locations, PresetUtils::warningPrompt(PresetUtils::importCloneWarning),
            PresetUtils::warningPrompt(PresetUtils::importIrWarning)));
    }

    // Exports one preset (answering "OK" to any warning) and gives its file.
    QString exportOne(int position, const QString &to)
    {
        // Two confirmations cover a preset that raises both the IR and the clone warning. Leftover
        // answers and recorded prompts are cleared, so the calling test starts with empty queues.
        // A failed export or any count other than one file gives an empty path.
        _ui->promptAnswers << Answer::confirm << Answer::confirm;
        const ExportPresetResult result = exportPresets({position}, to);
        _ui->promptAnswers.clear();
        _ui->prompts.clear();
        return result.success && result.writtenFiles.size() == 1 ? result.writtenFiles.first()
                                                                 : QString();
    }

    // Stores a preset with a user IR in slot 3 and a clone in the (switched on)
    // clone slot 9 at a position of the Cinder Deck.
    bool storeBothPreset(int position)
    {
        using namespace PresetBytes;
        // Ten slot ids, all 0 except slot 3, which gets the first user IR id, and slot 9, which
        // gets the first clone id.
        QList<int> ids(10, 0);
        ids[3] = _rig->modules->userIrFxids.first();
        ids[9] = _rig->modules->cloneFxids.first();
        const Bytes bytes =
            payload(slotDefine(10, 1) + slotRecord(0x3FF, ids, 1), position, "Both Kinds");
        // After the import, the wait for one preset to go in is followed by a refetch, so
        // presetList shows the new name.
        data().importPreset(bytes);
        return await(data().waitImportPreset(1)) && _rig->fetch(0x40);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(_fixture.load(), qPrintable(_fixture.error())); }

    // Every test starts connected to the Cinder Deck with an empty, valid temporary folder.
    void init()
    {
        _fixture.init();
        _ui = std::make_unique<ScriptedUiHost>();
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        QVERIFY(connectModel(cinderDeck));
    }

    // The Rig and the UI host are released before the fixture checks its own state.
    void cleanup()
    {
        _rig.reset();
        _ui.reset();
        _dir.reset();
        QVERIFY(_fixture.cleanup());
    }

    // ---- export ------------------------------------------------------------

    void exportWritesTheDevicePayload()
    {
        // A plain preset raises no prompt and is written as P01 plus the preset's name. An
        // exported file has a 21-byte header: the model name padded to 16 bytes, four zero bytes,
        // then a CRC8 byte at offset 20 computed over the payload. The device's payload follows
        // unchanged from offset 21.
        const ExportPresetResult result = exportPresets({plainPreset}, folder());
        QVERIFY(result.success);
        QVERIFY(_ui->prompts.isEmpty());
        const QString expected = folder() + u"/P01-My Clean.prst"_s;
        QCOMPARE(result.writtenFiles, QStringList {expected});
        const QByteArray file = readAll(expected);
        QCOMPARE(file.first(16), QByteArray("Cinder Deck\0\0\0\0\0", 16));
        QCOMPARE(file.sliced(16, 4), QByteArray(4, '\0'));
        const QByteArray stored = storedPayload(cinderDeck, plainPreset);
        QVERIFY(!stored.isEmpty());
        QCOMPARE(file.sliced(21), stored);
        QCOMPARE(int(uchar(file.at(20))), ZkMIDIMessage::calcCRC8(ByteOrder::toByteList(stored)));
        QCOMPARE(PresetUtils::exportOutcome(result).textKey, u"Export success"_s);
    }

    // Three exports of the same preset take the bare name, then (1), then (2). Each file holds the
    // same payload.
    void repeatedExportsNumberTheirFiles()
    {
        QStringList written;
        for (int i = 0; i < 3; ++i) {
            const ExportPresetResult result = exportPresets({secondPlain}, folder());
            QVERIFY(result.success);
            written << result.writtenFiles;
        }
        const QString name = _sim.storedPresetName(cinderDeck, secondPlain);
        QCOMPARE(written,
                 QStringList({folder() + u"/P04-"_s + name + u".prst"_s,
                              folder() + u"/P04-"_s + name + u"(1).prst"_s,
                              folder() + u"/P04-"_s + name + u"(2).prst"_s}));
        for (const QString &path : std::as_const(written))
            QCOMPARE(readAll(path).sliced(21), storedPayload(cinderDeck, secondPlain));
    }

    // A name is skipped whatever holds it, be it a regular file, a folder or a symbolic link to a
    // missing target. The export therefore writes (3) and leaves the others untouched.
    void existingFilesAreNeverReplaced()
    {
        // A file, a folder and a dangling link already hold the first three names.
        const QString stem = folder() + u"/P01-My Clean"_s;
        QVERIFY(writeFile(stem + u".prst"_s, "mine"));
        QVERIFY(QDir().mkdir(stem + u"(1).prst"_s));
        const QString missing = folder() + u"/nowhere/target"_s;
        // The link points at a path that does not exist. If the export wrote through it, that path
        // would appear.
        QVERIFY(QFile::link(missing, stem + u"(2).prst"_s));

        const ExportPresetResult result = exportPresets({plainPreset}, folder());
        QVERIFY(result.success);
        QCOMPARE(result.writtenFiles, QStringList {stem + u"(3).prst"_s});
        QCOMPARE(readAll(stem + u".prst"_s), QByteArray("mine"));
        QVERIFY(QFileInfo(stem + u"(1).prst"_s).isDir());
        QVERIFY(!QFileInfo::exists(missing)); // nothing written through the link
        QCOMPARE(readAll(stem + u"(3).prst"_s).sliced(21), storedPayload(cinderDeck, plainPreset));
    }

    // The first free name of the file, claimed without replacing anything, and
    // no temporary file left beside it.
    void exportClaimsTheFirstFreeName_data()
    {
        // The search for a name starts from the bare name every time. In the last row only (1) is
        // taken, and the bare name is still used instead of (2).
        QTest::addColumn<QStringList>("taken"); // suffixes of names already in the folder
        QTest::addColumn<QString>("written");
        QTest::newRow("name free") << QStringList() << QString();
        QTest::newRow("name taken") << QStringList {QString()} << u"(1)"_s;
        QTest::newRow("(1) taken") << QStringList {QString(), u"(1)"_s} << u"(2)"_s;
        QTest::newRow("only (1) taken") << QStringList {u"(1)"_s} << QString();
    }

    void exportClaimsTheFirstFreeName()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, written);
        const QString stem = u"P01-My Clean"_s;
        QStringList expected;
        for (const QString &suffix : std::as_const(taken)) {
            QVERIFY(writeFile(folder() + u'/' + stem + suffix + u".prst"_s, "mine"));
            expected << stem + suffix + u".prst"_s;
        }
        const ExportPresetResult result = exportPresets({plainPreset}, folder());
        QVERIFY(result.success);
        QCOMPARE(result.writtenFiles, QStringList {folder() + u'/' + stem + written + u".prst"_s});
        QCOMPARE(readAll(result.writtenFiles.first()).sliced(21),
                 storedPayload(cinderDeck, plainPreset));
        for (const QString &name : std::as_const(expected))
            QCOMPARE(readAll(folder() + u'/' + name), QByteArray("mine"));
        expected << stem + written + u".prst"_s;
        expected.sort();
        // With hidden entries listed, the folder holds exactly the files that were taken plus the
        // one written, so no temporary file is left.
        QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                          QDir::Name),
                 expected);
    }

    // An export removes the temporary files that stopped exports left in its
    // folder once they are stale, and nothing else.
    void staleTemporaryFilesGo_data()
    {
        // A temporary name has the shape dot, file name, dot, six characters, ".part". Such files
        // are removed at 11 and 60 minutes old, even for another preset, and kept at 1 minute.
        // Hidden files of another shape, real preset files, and names with three characters in
        // place of six are never removed.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minutesOld");
        QTest::addColumn<bool>("removed");
        const QString ours = u".P01-My Clean.prst.Ab3dE9.part"_s;
        QTest::newRow("a stopped export's") << ours << 11 << true;
        QTest::newRow("another preset's") << u".P20-Other.prst.xyzXY0.part"_s << 60 << true;
        QTest::newRow("an export at work") << ours << 1 << false;
        QTest::newRow("a user's hidden file") << u".notes.part"_s << 60 << false;
        QTest::newRow("a user's preset file") << u"P09-Old.prst"_s << 60 << false;
        QTest::newRow("not our shape") << u".P01-My Clean.prst.Ab3.part"_s << 60 << false;
    }

    void staleTemporaryFilesGo()
    {
        QFETCH(QString, name);
        QFETCH(int, minutesOld);
        QFETCH(bool, removed);
        const QString path = folder() + u'/' + name;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("half a pres"), 11);
            QVERIFY(file.flush()); // a later write would set the time again
            // The file is backdated after the flush, and the block closes it before the export
            // looks at the folder.
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesOld),
                                     QFileDevice::FileModificationTime));
        }
        const ExportPresetResult result = exportPresets({plainPreset}, folder());
        QVERIFY(result.success);
        QCOMPARE(result.writtenFiles, QStringList {folder() + u"/P01-My Clean.prst"_s});
        QCOMPARE(QFileInfo::exists(path), !removed);
    }

    // The target folder would have to be created under a regular file, which fails. Each of the
    // two presets gets its own write error; the result is neither cancelled nor failedWithError,
    // and the outcome is "Export fail".
    void writeFailureGivesExportFail()
    {
        // Root writes anywhere, but not into a folder whose parent is a file.
        const QString notAFolder = folder() + u"/file"_s;
        QVERIFY(writeFile(notAFolder, "x"));
        const ExportPresetResult result =
            exportPresets({plainPreset, secondPlain}, notAFolder + u"/presets"_s);
        QVERIFY(!result.success);
        QVERIFY(!result.cancelled);
        QVERIFY(!result.failedWithError);
        QVERIFY(result.writtenFiles.isEmpty());
        QCOMPARE(result.writeErrors.size(), 2);
        QCOMPARE(PresetUtils::exportOutcome(result).textKey, u"Export fail"_s);
    }

    // The bare name and (1) through (9999) are all taken, so P01 reports "no free file name".
    // Presets are written in the order given, so P04 was written before the failure and stays on
    // disk.
    void filesWrittenBeforeAFailureStay()
    {
        // Every name P01 could take is taken, so P01 cannot be written; P04,
        // written first, stays.
        const QString stem = folder() + u"/P01-My Clean"_s;
        QVERIFY(writeFile(stem + u".prst"_s, "mine"));
        for (int k = 1; k <= 9999; ++k)
            QVERIFY(writeFile(stem + u'(' + QString::number(k) + u").prst"_s, {}));
        const ExportPresetResult result = exportPresets({secondPlain, plainPreset}, folder());
        QVERIFY(!result.success);
        QCOMPARE(result.writtenFiles.size(), 1);
        QVERIFY(result.writtenFiles.first().startsWith(folder() + u"/P04-"_s));
        QVERIFY(QFileInfo::exists(result.writtenFiles.first()));
        QCOMPARE(result.writeErrors.size(), 1);
        QVERIFY2(result.writeErrors.first().contains(u"no free file name"_s),
                 qPrintable(result.writeErrors.first()));
        QCOMPARE(readAll(stem + u".prst"_s), QByteArray("mine"));
        // The file that found no name leaves no temporary file behind.
        QVERIFY(QDir(folder()).entryList({u".*"_s}, QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(PresetUtils::exportOutcome(result).textKey, u"Export fail"_s);
    }

    // With the simulator's answers to that request kind dropped, the export fails without counting
    // as cancelled and writes nothing into the folder.
    void exportWithoutAnswersFails()
    {
        _sim.dropAnswer(0x4f, -1);
        const ExportPresetResult result = exportPresets({plainPreset, secondPlain}, folder());
        QVERIFY(!result.success);
        QVERIFY(!result.cancelled);
        QCOMPARE(PresetUtils::exportOutcome(result).textKey, u"Export fail"_s);
        QVERIFY(QDir(folder()).isEmpty());
    }

    // An empty folder cancels before anything is sent: the request count does not change.
    void exportWithoutFolderIsCancelled()
    {
        const int before = _sim.requestCount(0x4f);
        const ExportPresetResult result = exportPresets({plainPreset}, QString());
        QVERIFY(result.cancelled);
        QCOMPARE(_sim.requestCount(0x4f), before);
    }

    // The IR warning always comes before the clone warning, whatever order the positions are given
    // in. Cancelling a warning drops every preset of that kind. A clone module whose clone slot is
    // off raises no warning. When nothing is left, the outcome is "Export cancel". In the clone,
    // IR, plain row, OK then Cancel writes P02 and then P01: files follow the given order, less
    // the skipped presets.
    void exportSkipMatrix_data()
    {
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QList<int>>("cancels"); // answers in order: 1 "Cancel", 0 "OK"
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QStringList>("written"); // labels
        QTest::addColumn<QString>("outcome");

        const QList<int> plainAndIr {plainPreset, irPreset};
        QTest::newRow("IR preset, OK") << plainAndIr << QList<int> {0} << QStringList {u"ir"_s}
                                       << QStringList {u"P01"_s, u"P02"_s} << u"Export success"_s;
        QTest::newRow("IR preset, Cancel") << plainAndIr << QList<int> {1} << QStringList {u"ir"_s}
                                           << QStringList {u"P01"_s} << u"Export success"_s;
        QTest::newRow("the only preset, IR, Cancel")
            << QList<int> {irPreset} << QList<int> {1} << QStringList {u"ir"_s} << QStringList()
            << u"Export cancel"_s;
        QTest::newRow("every preset IR, Cancel: no clone warning")
            << QList<int> {irPreset, secondIr} << QList<int> {1} << QStringList {u"ir"_s}
            << QStringList() << u"Export cancel"_s;
        QTest::newRow("clone, OK")
            << QList<int> {clonePreset} << QList<int> {0} << QStringList {u"clone"_s}
            << QStringList {u"P03"_s} << u"Export success"_s;
        QTest::newRow("clone, Cancel")
            << QList<int> {clonePreset} << QList<int> {1} << QStringList {u"clone"_s}
            << QStringList() << u"Export cancel"_s;
        QTest::newRow("clone slot off: no warning")
            << QList<int> {cloneOffPreset} << QList<int>() << QStringList()
            << QStringList {u"P08"_s} << u"Export success"_s;
        QTest::newRow("IR first, then clone; OK, Cancel")
            << QList<int> {clonePreset, irPreset, plainPreset} << QList<int> {0, 1}
            << QStringList {u"ir"_s, u"clone"_s} << QStringList {u"P02"_s, u"P01"_s}
            << u"Export success"_s;
        QTest::newRow("IR and clone both cancelled, one plain left")
            << QList<int> {clonePreset, irPreset, plainPreset} << QList<int> {1, 1}
            << QStringList {u"ir"_s, u"clone"_s} << QStringList {u"P01"_s} << u"Export success"_s;
        QTest::newRow("IR and clone both cancelled, nothing left")
            << QList<int> {clonePreset, irPreset} << QList<int> {1, 1}
            << QStringList {u"ir"_s, u"clone"_s} << QStringList() << u"Export cancel"_s;
        QTest::newRow("both kinds in one preset: OK on IR, Cancel on clone")
            << QList<int> {bothPreset, plainPreset} << QList<int> {0, 1}
            << QStringList {u"ir"_s, u"clone"_s} << QStringList {u"P01"_s} << u"Export success"_s;
        QTest::newRow("both kinds in one preset: OK, OK")
            << QList<int> {bothPreset} << QList<int> {0, 0} << QStringList {u"ir"_s, u"clone"_s}
            << QStringList {u"P41"_s} << u"Export success"_s;
    }

    void exportSkipMatrix()
    {
        QFETCH(QList<int>, positions);
        QFETCH(QList<int>, cancels);
        QFETCH(QStringList, prompts);
        QFETCH(QStringList, written);
        QFETCH(QString, outcome);
        if (positions.contains(bothPreset))
            QVERIFY(storeBothPreset(bothPreset));

        // Answers are queued in the order the prompts will come: IR first, then clone.
        for (const int cancel : std::as_const(cancels))
            _ui->promptAnswers << (cancel ? Answer::cancel : Answer::confirm);
        const ExportPresetResult result = exportPresets(positions, folder());
        QCOMPARE(promptKinds(), prompts);
        // Every warning is titled "Warning" and cannot be dismissed by a tap outside it.
        for (const auto &prompt : std::as_const(_ui->prompts)) {
            QCOMPARE(prompt.title, u"Warning"_s);
            QVERIFY(!prompt.barrierDismissible);
        }
        QStringList labels;
        for (const QString &path : std::as_const(result.writtenFiles))
            labels << QFileInfo(path).fileName().first(3);
        QCOMPARE(labels, written);
        // Skipped presets leave no file behind.
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), written.size());
        QCOMPARE(PresetUtils::exportOutcome(result).textKey, outcome);
    }

    // ---- import ------------------------------------------------------------

    void roundTrip()
    {
        // A preset with a clone is exported, then imported at position 9 after its clone warning
        // is confirmed. cloneFiles lists the file's index in the input, here 0.
        const QString file = exportOne(clonePreset, folder());
        QVERIFY(!file.isEmpty());
        const QByteArray exported = readAll(file).sliced(21);
        const int notices = int(_rig->answers.count(0x1b));

        _ui->promptAnswers << Answer::confirm; // the clone goes without its capture
        const ImportPresetResult imported = importFiles({file}, {9});
        QCOMPARE(promptKinds(), QStringList {u"clone"_s});
        QVERIFY(imported.allValid);
        QVERIFY(imported.success);
        QCOMPARE(imported.cloneFiles, QList<int> {0});
        QCOMPARE(PresetUtils::importOutcome(imported).textKey, u"Import success"_s);
        QCOMPARE(data().presetList()[9].name, u"My Lead"_s);
        // The device stored it with its new number and said so.
        QByteArray expected = exported;
        // The payload's first four bytes hold the preset's position, lowest byte first, so storing
        // at 9 changes only those bytes.
        expected.replace(0, 4, QByteArray("\x09\0\0\0", 4));
        QCOMPARE(storedPayload(cinderDeck, 9), expected);
        // The change notice arrives after the import returns, so the count is awaited rather than
        // checked once.
        DATA_TRY_VERIFY(_rig->answers.count(0x1b) > notices);
        QCOMPARE(_sim.storedPresetName(cinderDeck, 9), u"My Lead"_s);

        // Exported again, only the preset number differs.
        const QString again = exportOne(9, folder());
        // Position 9 is exported as P10.
        QCOMPARE(QFileInfo(again).fileName(), u"P10-My Lead.prst"_s);
        const QByteArray reexported = readAll(again).sliced(21);
        QCOMPARE(reexported.sliced(4), exported.sliced(4));
        QCOMPARE(reexported.first(4), QByteArray("\x09\0\0\0", 4));
        QVERIFY(exported.first(4) != reexported.first(4));
    }

    // One bit flipped at byte 40, inside the payload, breaks the checksum. The whole import is
    // refused: no request is sent and no prompt is shown.
    void changedByteFailsTheCheck()
    {
        const QString file = exportOne(plainPreset, folder());
        QByteArray bytes = readAll(file);
        bytes[40] = char(bytes.at(40) ^ 0x10);
        QVERIFY(writeFile(file, bytes));
        const int requests = _sim.requestCount(0x4f);

        const ImportPresetResult refused = importFiles({file}, {9});
        QVERIFY(!refused.allValid);
        QCOMPARE(refused.invalidFiles, QStringList {file});
        QCOMPARE(refused.invalidReasons.size(), 1);
        QCOMPARE(PresetUtils::importOutcome(refused).textKey,
                 u"Import failed, please check file content"_s);
        QVERIFY(flushBus());
        QCOMPARE(_sim.requestCount(0x4f), requests);
        QVERIFY(_ui->prompts.isEmpty());

        // The same bytes with their checksum recomputed go in.
        bytes[20] = char(ZkMIDIMessage::calcCRC8(ByteOrder::toByteList(bytes.sliced(21))));
        QVERIFY(writeFile(file, bytes));
        const ImportPresetResult accepted = importFiles({file}, {9});
        QVERIFY(accepted.success);
        // The stored payload from byte 4 on matches the file from byte 25, that is, the 21-byte
        // header plus the four position bytes.
        QCOMPARE(storedPayload(cinderDeck, 9).sliced(4), bytes.sliced(25));
    }

    // A missing file and a 20-byte file, shorter than the 21-byte header, are both reported, in
    // input order. The valid file is not sent either, since the request count stays the same.
    void unreadableFilesFailTheCheck()
    {
        const QString good = exportOne(plainPreset, folder());
        const QString shortFile = folder() + u"/short.prst"_s;
        QVERIFY(writeFile(shortFile, readAll(good).first(20)));
        const QString missing = folder() + u"/missing.prst"_s;
        const int requests = _sim.requestCount(0x4f);

        const ImportPresetResult result = importFiles({good, missing, shortFile}, {4, 5, 6});
        QVERIFY(!result.allValid);
        QCOMPARE(result.invalidFiles, QStringList({missing, shortFile}));
        QVERIFY(flushBus());
        QCOMPARE(_sim.requestCount(0x4f), requests);
    }

    // An Ember Scout file goes into a Cinder Deck but is refused by a TONEKILN, with a reason
    // naming that model, and nothing is sent to it. The exported file stays in the folder while
    // connectModel reseeds the simulator.
    void emberScoutFileGoesIntoCinderDeckOnly()
    {
        QVERIFY(connectModel(emberScout));
        const QString file = exportOne(plainPreset, folder());
        QVERIFY(!file.isEmpty());
        QCOMPARE(readAll(file).first(16), QByteArray("Ember Scout\0\0\0\0\0", 16));

        QVERIFY(connectModel(cinderDeck));
        const ImportPresetResult intoCinder = importFiles({file}, {12});
        QVERIFY(intoCinder.success);
        QCOMPARE(storedPayload(cinderDeck, 12).sliced(4), readAll(file).sliced(25));

        QVERIFY(connectModel(tonekiln));
        const QByteArray before = storedPayload(tonekiln, 12);
        const int requests = _sim.requestCount(0x4f);
        const ImportPresetResult intoTonekiln = importFiles({file}, {12});
        QVERIFY(!intoTonekiln.allValid);
        QVERIFY2(intoTonekiln.invalidReasons.value(0).contains(u"TONEKILN"_s),
                 qPrintable(intoTonekiln.invalidReasons.value(0)));
        QVERIFY(flushBus());
        QCOMPARE(_sim.requestCount(0x4f), requests);
        QCOMPARE(storedPayload(tonekiln, 12), before);
    }

    void importSkipMatrix_data()
    {
        QTest::addColumn<QStringList>("files"); // a: user IR, b: plain, c: clone
        QTest::addColumn<QList<int>>("cancels");
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QStringList>("sent"); // files whose preset went in
        QTest::addColumn<QString>("outcome");

        QTest::newRow("first uses an IR, Cancel")
            << QStringList {u"a"_s, u"b"_s} << QList<int> {1} << QStringList {u"ir"_s}
            << QStringList {u"b"_s} << u"Import success"_s;
        QTest::newRow("first uses an IR, OK")
            << QStringList {u"a"_s, u"b"_s} << QList<int> {0} << QStringList {u"ir"_s}
            << QStringList {u"a"_s, u"b"_s} << u"Import success"_s;
        QTest::newRow("only an IR preset, Cancel")
            << QStringList {u"a"_s} << QList<int> {1} << QStringList {u"ir"_s} << QStringList()
            << u"Import cancel"_s;
        QTest::newRow("IR OK, clone Cancel")
            << QStringList {u"a"_s, u"b"_s, u"c"_s} << QList<int> {0, 1}
            << QStringList {u"ir"_s, u"clone"_s} << QStringList {u"a"_s, u"b"_s}
            << u"Import success"_s;
        QTest::newRow("IR Cancel, clone Cancel, nothing left")
            << QStringList {u"a"_s, u"c"_s} << QList<int> {1, 1}
            << QStringList {u"ir"_s, u"clone"_s} << QStringList() << u"Import cancel"_s;
        QTest::newRow("plain only") << QStringList {u"b"_s} << QList<int>() << QStringList()
                                    << QStringList {u"b"_s} << u"Import success"_s;
    }

    void importSkipMatrix()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<int>, cancels);
        QFETCH(QStringList, prompts);
        QFETCH(QStringList, sent);
        QFETCH(QString, outcome);

        // a, b and c stand for an IR preset, a plain one and a clone preset. Each is exported and
        // renamed to its letter, so paths are predictable.
        const QHash<QString, int> sources {
            {u"a"_s, irPreset}, {u"b"_s, secondPlain}, {u"c"_s, clonePreset}};
        QStringList paths;
        QHash<QString, QByteArray> payloads;
        for (const QString &name : std::as_const(files)) {
            const QString exported = exportOne(sources[name], folder());
            const QString path = folder() + u'/' + name + u".prst"_s;
            QVERIFY(QFile::rename(exported, path));
            paths << path;
            payloads[name] = readAll(path).sliced(21);
        }
        // One location per file, ascending: file i goes to 20 + 10 i.
        QList<int> locations;
        QHash<int, QByteArray> before;
        QHash<int, QString> namesBefore;
        for (int i = 0; i < files.size(); ++i) {
            locations << 20 + 10 * i;
            // The payload and the list name at each location are recorded first, so locations
            // whose preset was skipped can be shown unchanged.
            before[locations.last()] = storedPayload(cinderDeck, locations.last());
            namesBefore[locations.last()] = data().presetList()[locations.last()].name;
        }
        const int requests = _sim.requestCount(0x4f);

        for (const int cancel : std::as_const(cancels))
            _ui->promptAnswers << (cancel ? Answer::cancel : Answer::confirm);
        const ImportPresetResult result = importFiles(paths, locations);
        QCOMPARE(promptKinds(), prompts);
        QCOMPARE(PresetUtils::importOutcome(result).textKey, outcome);
        QVERIFY(flushBus());
        // Each preset sent is read first (the history keeps what it replaces), then written.
        QCOMPARE(_sim.requestCount(0x4f), requests + 2 * sent.size());
        for (int i = 0; i < files.size(); ++i) {
            const int location = locations.at(i);
            const QByteArray stored = storedPayload(cinderDeck, location);
            if (sent.contains(files.at(i))) {
                // A preset that went in carries its new location in its first four bytes and the
                // file's payload after them.
                QCOMPARE(stored.first(4),
                         ByteOrder::toByteArray(ZkMIDIMessage::coverIntToList4(location)));
                QCOMPARE(stored.sliced(4), payloads[files.at(i)].sliced(4));
                // The program's list takes the name found in the file's payload.
                QCOMPARE(data().presetList()[location].name,
                         PrstFile::presetName(ByteOrder::toByteList(payloads[files.at(i)])));
            } else {
                // A skipped file leaves both the stored payload and the listed name as they were.
                QCOMPARE(stored, before[location]);
                QCOMPARE(data().presetList()[location].name, namesBefore[location]);
            }
        }
    }

    // Files picked in the order c, a, b come back sorted by path as a, b, c. The import then sends
    // them to the ascending locations 5, 9 and 12 in that order.
    void pickedFilesGoToAscendingLocations()
    {
        const QList<int> sources {plainPreset, secondPlain, cloneOffPreset};
        const QStringList names {u"c"_s, u"a"_s, u"b"_s};
        QHash<QString, QByteArray> payloads;
        QStringList picked;
        for (int i = 0; i < 3; ++i) {
            const QString path = folder() + u'/' + names[i] + u".prst"_s;
            QVERIFY(QFile::rename(exportOne(sources[i], folder()), path));
            // Bytes from offset 25 on skip the header and the position, the only part that stays
            // the same after storing.
            payloads[names[i]] = readAll(path).sliced(25);
            picked << path;
        }
        _ui->fileAnswers << picked;
        const QStringList files = await(PresetUtils::pickePreset());
        QCOMPARE(files,
                 QStringList(
                     {folder() + u"/a.prst"_s, folder() + u"/b.prst"_s, folder() + u"/c.prst"_s}));
        QVERIFY(_ui->toasts.isEmpty());

        const ImportPresetResult result = importFiles(files, {5, 9, 12});
        QVERIFY(result.success);
        QCOMPARE(storedPayload(cinderDeck, 5).sliced(4), payloads[u"a"_s]);
        QCOMPARE(storedPayload(cinderDeck, 9).sliced(4), payloads[u"b"_s]);
        QCOMPARE(storedPayload(cinderDeck, 12).sliced(4), payloads[u"c"_s]);
    }

    // The upper-case extension is refused with a warning toast and an empty result. An empty pick
    // also gives an empty result, with its own toast.
    void pickRefusalShowsItsToast()
    {
        const QString wrongCase = folder() + u"/preset.PRST"_s;
        QVERIFY(writeFile(wrongCase, "x"));
        _ui->fileAnswers << QStringList {wrongCase};
        QVERIFY(await(PresetUtils::pickePreset()).isEmpty());
        QCOMPARE(_ui->toasts.size(), 1);
        QCOMPARE(_ui->lastToast(), u"Incorrect file type"_s);
        QCOMPARE(_ui->toasts.last().second, ToastMessageType::warning);

        _ui->fileAnswers << QStringList();
        QVERIFY(await(PresetUtils::pickePreset()).isEmpty());
        QCOMPARE(_ui->lastToast(), u"Please select a preset file"_s);
    }

    void namesChangeOnlyAfterAcknowledgements()
    {
        const QString file = exportOne(clonePreset, folder());
        const QString oldName = data().presetList()[30].name;
        QVERIFY(oldName != u"My Lead"_s);
        // The device takes the preset but its report, and its change notice, are lost
        // (the first report is the one of the read before the write).
        _sim.dropSendReport(0x4f, 2);
        // Every notice of that kind is dropped too, so no later event can refresh the list.
        _sim.dropAnswer(0x1b, -1);
        _ui->promptAnswers << Answer::confirm;
        const ImportPresetResult result = importFiles({file}, {30});
        // The file was valid and the device stored it, but without the report the import counts as
        // failed. The program's list keeps the old name while the simulator holds the new one.
        QVERIFY(result.allValid);
        QVERIFY(!result.success);
        QCOMPARE(PresetUtils::importOutcome(result).textKey, u"Import fail"_s);
        QCOMPARE(_sim.storedPresetName(cinderDeck, 30), u"My Lead"_s);
        QCOMPARE(data().presetList()[30].name, oldName);
    }

    void presetsLargerThanADeviceStoresAreRefused_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        // The largest payload goes in; one byte more is refused. The third row is a 90,551-byte
        // file less its header.
        QTest::newRow("the largest payload") << PrstFile::maxPayloadSize << true;
        QTest::newRow("one byte more") << PrstFile::maxPayloadSize + 1 << false;
        QTest::newRow("90,551-byte file") << 90551 - PrstFile::headerSize << false;
    }

    // A well-formed file (checksum, sub-records) whose preset no device stores is
    // refused before anything is sent.
    void presetsLargerThanADeviceStoresAreRefused()
    {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        using namespace PresetBytes;
        // A payload starts small and grows by records of at most 30000 bytes, each byte set to 7.
        // Each record adds 4 bytes beyond its data, so the last one is sized to reach exactly the
        // length asked for.
        Bytes bytes = payload(slotDefine(10, 1), 0, "Large");
        for (int address = 10; bytes.size() < size; ++address)
            bytes += record(address, Bytes(std::min<qsizetype>(size - bytes.size() - 4, 30000), 7));
        QCOMPARE(bytes.size(), size);
        // The payload is well formed, so any refusal comes from its size alone.
        QVERIFY(PrstFile::subRecordProblem(bytes).isEmpty());
        const QString file = folder() + u"/large.prst"_s;
        QVERIFY(writeFile(
            file, PrstFile::encode(ZkMIDIMessage::stringToCharList(u"Cinder Deck"_s), bytes)));
        const QByteArray before = storedPayload(cinderDeck, 9);
        const int requests = _sim.requestCount(0x4f);

        const ImportPresetResult result = importFiles({file}, {9});
        QCOMPARE(result.success, accepted);
        QVERIFY(flushBus());
        if (accepted) {
            QCOMPARE(storedPayload(cinderDeck, 9).sliced(4),
                     ByteOrder::toByteArray(bytes).sliced(4));
            return;
        }
        QVERIFY(!result.allValid);
        QVERIFY2(result.invalidReasons.value(0).contains(u"larger"_s),
                 qPrintable(result.invalidReasons.value(0)));
        QCOMPARE(PresetUtils::importOutcome(result).textKey,
                 u"Import failed, please check file content"_s);
        QCOMPARE(_sim.requestCount(0x4f), requests);
        QCOMPARE(storedPayload(cinderDeck, 9), before);
    }

    // The state folder is asked for under a regular file, so the device cannot persist the preset
    // and refuses it. The file is still valid, but the stored payload and the listed name stay
    // unchanged.
    void aRefusedWriteGivesImportFail()
    {
        const QString file = exportOne(clonePreset, folder());
        const QString oldName = data().presetList()[30].name;
        // The device's memory cannot be written: it refuses the preset.
        QTemporaryDir blocked;
        QVERIFY(writeFile(blocked.filePath(u"file"_s), "x"));
        // encodeName converts the path to the local 8-bit encoding the simulator's char pointer
        // takes.
        _sim.setStateDir(QFile::encodeName(blocked.filePath(u"file/state"_s)).constData());
        // The guard restores the default state folder even when a failed check returns from the
        // test early.
        const auto restore = qScopeGuard([this] { _sim.setStateDir(nullptr); });
        const QByteArray before = storedPayload(cinderDeck, 30);
        _ui->promptAnswers << Answer::confirm;
        const ImportPresetResult result = importFiles({file}, {30});
        QVERIFY(result.allValid);
        QVERIFY(!result.success);
        QCOMPARE(PresetUtils::importOutcome(result).textKey, u"Import fail"_s);
        QCOMPARE(storedPayload(cinderDeck, 30), before);
        QCOMPARE(data().presetList()[30].name, oldName);
    }
};

BREVANE_TEST_GUILESS_MAIN(TestPresets)

} // namespace tst_presets

#include "tst_presets.moc"
