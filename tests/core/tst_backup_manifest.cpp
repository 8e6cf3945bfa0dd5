// The manifest of a device backup and the check of a backup folder before a
// restore: pure bytes to manifest, and every problem of a folder named with its file.
#include "test_main.h"

#include "preset_bytes.h"

#include "backup/backup_check.h"
#include "backup/backup_manifest.h"
#include "readers/prst_file.h"
#include "test_files.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace tst_backup_manifest {

using namespace Qt::StringLiterals;
using TestFiles::readAll;
using TestFiles::writeFile;

namespace {

// Together these three names decide which restores pass. A backup made on the first name may go
// into the first or the second, but never into the third.
constexpr const char16_t *cinderDeck = u"Cinder Deck"; // KTR7
constexpr const char16_t *emberScout = u"Ember Scout"; // KTR3, takes KTR7 presets
constexpr const char16_t *tonekiln = u"TONEKILN"; // KCB4, takes only its own

BackupManifest::Manifest sample()
{
    // The sample covers both values of each flag, an IR slot with an empty name, and a fixed
    // offset of 3600 seconds. A round trip must therefore keep every field, including the offset.
    BackupManifest::Manifest m;
    m.model = u"KTR7"_s;
    m.portName = QString::fromUtf16(cinderDeck);
    m.firmware = u"1.4.2"_s;
    m.created = QDateTime(QDate(2026, 12, 17), QTime(14, 3, 5), QTimeZone(3600));
    m.program = u"0.1.0"_s;
    // QByteArray(64, 'a') is 64 hexadecimal digits, so it passes the sha256 format check without
    // being the hash of any file.
    m.presets = {{u"P01"_s, 0, u"Clean"_s, u"P01-Clean.prst"_s, QByteArray(64, 'a'), false, false},
                 {u"P02"_s, 1, u"Lead"_s, u"P02-Lead.prst"_s, QByteArray(64, 'b'), true, true}};
    m.irSlots = {{1, u"Room"_s, true}, {2, QString(), false}};
    m.cloneSlots = {{1, u"Amp"_s, true}};
    return m;
}

QJsonObject sampleObject()
{
    // Each refused row starts from the writer's own output and changes one field, so the error it
    // expects can only come from that field.
    return QJsonDocument::fromJson(BackupManifest::write(sample())).object();
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

QByteArray presetFile(const QString &port, int number, const QByteArray &name)
{
    // A define record for 10 slots of 1 parameter each is enough for PrstFile to read a number and
    // a name back. The port name goes into the file through PrstFile::encode, which lets a file
    // claim another model.
    const ZkByteList payload = PresetBytes::payload(PresetBytes::slotDefine(10, 1), number, name);
    return PrstFile::encode(ZkMIDIMessage::stringToCharList(port), payload);
}

} // namespace

class TestBackupManifest : public QObject
{
    Q_OBJECT

private:
    // A backup folder of two presets of the port, as a backup writes it.
    BackupManifest::Manifest writeBackup(const QString &folder, const QString &port)
    {
        BackupManifest::Manifest m = sample();
        m.portName = port;
        // Each hash is taken from the exact bytes written, so an untouched folder passes the
        // check. Any later change to a file then shows up as a hash mismatch.
        for (int i = 0; i < m.presets.size(); ++i) {
            const QByteArray bytes = presetFile(port, i, m.presets[i].name.toLatin1());
            m.presets[i].sha256 = BackupManifest::sha256Hex(bytes);
            writeFile(folder + u'/' + m.presets[i].file, bytes);
        }
        // The manifest is written last, after every hash in it is filled in.
        writeFile(folder + u"/backup.json"_s, BackupManifest::write(m));
        return m;
    }

private Q_SLOTS:
    void roundTrip()
    {
        const BackupManifest::Manifest m = sample();
        const BackupManifest::ReadResult read = BackupManifest::read(BackupManifest::write(m));
        QVERIFY2(read.manifest, qPrintable(read.error));
        QCOMPARE(*read.manifest, m);
        // QDateTime equality compares instants, so the offset is checked on its own to prove it
        // survives the round trip.
        QCOMPARE(read.manifest->created.offsetFromUtc(), 3600);
    }

    void writtenFieldNames()
    {
        const QJsonObject o = sampleObject();
        QCOMPARE(o.value(u"format").toInt(), 1);
        // The 3600-second offset appears as +01:00. The time is written with its own offset, not
        // turned into UTC.
        QCOMPARE(o.value(u"created").toString(), u"2026-12-17T14:03:05+01:00"_s);
        // QJsonObject returns its keys sorted, so these lists are alphabetical whatever order the
        // writer used.
        QCOMPARE(
            QStringList(o.keys()),
            QStringList({u"cloneSlots"_s, u"created"_s, u"firmware"_s, u"format"_s, u"irSlots"_s,
                         u"model"_s, u"portName"_s, u"presets"_s, u"program"_s}));
        // Index 1 is the preset with both flags true, so a flag that is written as false or
        // dropped would show up here.
        const QJsonObject preset = o.value(u"presets").toArray().at(1).toObject();
        QCOMPARE(QStringList(preset.keys()),
                 QStringList({u"file"_s, u"label"_s, u"name"_s, u"position"_s, u"sha256"_s,
                              u"usesClone"_s, u"usesUserIr"_s}));
        QCOMPARE(preset.value(u"usesUserIr").toBool(), true);
        const QJsonObject slot = o.value(u"irSlots").toArray().at(0).toObject();
        QCOMPARE(slot, QJsonObject({{u"slot"_s, 1}, {u"name"_s, u"Room"_s}, {u"used"_s, true}}));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // An undefined value removes the key instead of inserting it. That lets one helper make
        // both the missing rows and the wrong-type rows.
        const auto with = [](const QString &key, const QJsonValue &value) {
            QJsonObject o = sampleObject();
            if (value.isUndefined())
                o.remove(key);
            else
                o.insert(key, value);
            return json(o);
        };
        // Only the second preset is changed, so every error from this helper names presets[1]. The
        // "position twice" row relies on the first preset still holding position 0.
        const auto withPreset = [](const QString &key, const QJsonValue &value) {
            QJsonObject o = sampleObject();
            QJsonArray presets = o.value(u"presets").toArray();
            QJsonObject p = presets.at(1).toObject();
            if (value.isUndefined())
                p.remove(key);
            else
                p.insert(key, value);
            presets.replace(1, p);
            o.insert(u"presets"_s, presets);
            return json(o);
        };
        QTest::newRow("not JSON") << QByteArray("{\"format\": 1,") << u"not JSON"_s;
        QTest::newRow("not an object") << QByteArray("[1, 2]") << u"not a JSON object"_s;
        // Empty input gives the same message as broken JSON. No separate empty case exists.
        QTest::newRow("empty") << QByteArray() << u"not JSON"_s;
        QTest::newRow("format 2") << with(u"format"_s, 2)
                                  << u"format: 2, this program reads format 1"_s;
        QTest::newRow("format missing")
            << with(u"format"_s, QJsonValue::Undefined) << u"format: missing"_s;
        QTest::newRow("model missing")
            << with(u"model"_s, QJsonValue::Undefined) << u"model: missing"_s;
        QTest::newRow("portName a number") << with(u"portName"_s, 7) << u"portName: not a text"_s;
        QTest::newRow("created not a date")
            << with(u"created"_s, u"yesterday"_s) << u"created: not a date and time"_s;
        QTest::newRow("presets not a list")
            << with(u"presets"_s, u"all"_s) << u"presets: not a list"_s;
        QTest::newRow("irSlots missing")
            << with(u"irSlots"_s, QJsonValue::Undefined) << u"irSlots: missing"_s;
        QTest::newRow("preset not an object")
            << with(u"presets"_s, QJsonArray {1}) << u"presets[0]: not an object"_s;
        QTest::newRow("preset file missing")
            << withPreset(u"file"_s, QJsonValue::Undefined) << u"presets[1].file: missing"_s;
        QTest::newRow("preset file outside")
            << withPreset(u"file"_s, u"../x.prst"_s)
            << u"presets[1].file: \"../x.prst\" is not a .prst file of the backup's folder"_s;
        // This expected text is only the start of the message, because refused compares with
        // startsWith.
        QTest::newRow("preset file not .prst")
            << withPreset(u"file"_s, u"x.txt"_s) << u"presets[1].file: \"x.txt\""_s;
        QTest::newRow("position a text")
            << withPreset(u"position"_s, u"1"_s) << u"presets[1].position: not a whole number"_s;
        // A negative number and a fraction get the same message as a text. A position must be a
        // whole number from 0 upward.
        QTest::newRow("position negative")
            << withPreset(u"position"_s, -1) << u"presets[1].position: not a whole number"_s;
        QTest::newRow("position fraction")
            << withPreset(u"position"_s, 1.5) << u"presets[1].position: not a whole number"_s;
        QTest::newRow("position twice")
            << withPreset(u"position"_s, 0) << u"presets[1].position: 0 is given twice"_s;
        QTest::newRow("sha256 short") << withPreset(u"sha256"_s, u"abc"_s)
                                      << u"presets[1].sha256: not 64 hexadecimal digits"_s;
        QTest::newRow("usesClone a number")
            << withPreset(u"usesClone"_s, 1) << u"presets[1].usesClone: not true or false"_s;
        // Two entries for IR slot 1 are refused at the second entry, index 1, not at the first.
        QJsonObject twice = sampleObject();
        twice.insert(
            u"irSlots"_s,
            QJsonArray {QJsonObject {{u"slot"_s, 1}, {u"name"_s, u""_s}, {u"used"_s, false}},
                        QJsonObject {{u"slot"_s, 1}, {u"name"_s, u""_s}, {u"used"_s, false}}});
        QTest::newRow("slot twice") << json(twice) << u"irSlots[1].slot: given twice"_s;
        // Slots count from 1, so slot 0 is refused even though preset positions count from 0.
        QTest::newRow("slot 0") << with(
            u"cloneSlots"_s,
            QJsonArray {QJsonObject {{u"slot"_s, 0}, {u"name"_s, u""_s}, {u"used"_s, false}}})
                                << u"cloneSlots[0].slot: not a whole number from 1"_s;
    }

    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const BackupManifest::ReadResult read = BackupManifest::read(bytes);
        QVERIFY(!read.manifest);
        // Only the start of the error is compared, so a row may give a shorter prefix and leave
        // the detail unchecked.
        QVERIFY2(read.error.startsWith(error), qPrintable(read.error));
    }

    // ---- the check of a folder

    void checkPasses_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("byManifest");
        QTest::newRow("same model, folder") << QString::fromUtf16(cinderDeck) << false;
        // check accepts either the folder itself or the path of its backup.json, and both give the
        // same result.
        QTest::newRow("same model, backup.json") << QString::fromUtf16(cinderDeck) << true;
        QTest::newRow("a model that takes its presets") << QString::fromUtf16(emberScout) << false;
    }

    void checkPasses()
    {
        QFETCH(QString, device);
        QFETCH(bool, byManifest);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const BackupManifest::Manifest m = writeBackup(dir.path(), QString::fromUtf16(cinderDeck));
        const BackupCheck::CheckedBackup checked =
            BackupCheck::check(byManifest ? dir.filePath(u"backup.json"_s) : dir.path(), device);
        QVERIFY2(checked.ok(), qPrintable(checked.problems.join(u'\n')));
        QCOMPARE(*checked.manifest, m);
        // The payloads come back in manifest order, so index 1 holds the preset written with the
        // name "Lead".
        QCOMPARE(checked.payloads.size(), 2);
        QCOMPARE(PrstFile::presetName(checked.payloads.at(1)), u"Lead"_s);
    }

    void checkRefuses_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("problem");
        const QString cinder = QString::fromUtf16(cinderDeck);
        QTest::newRow("a changed byte")
            << u"changed byte"_s << cinder << u"P02-Lead.prst: its sha256 is not the one"_s;
        QTest::newRow("a missing file")
            << u"missing file"_s << cinder << u"P01-Clean.prst: no such file"_s;
        // This row leaves the folder intact, so the refusal comes from the device name alone.
        QTest::newRow("another model")
            << QString() << QString::fromUtf16(tonekiln)
            << u"backup.json: a backup of \"Cinder Deck\" cannot go into \"TONEKILN\""_s;
        QTest::newRow("manifest not JSON")
            << u"manifest not JSON"_s << cinder << u"backup.json: not JSON"_s;
        QTest::newRow("no manifest")
            << u"no manifest"_s << cinder << u"backup.json: no such file"_s;
        QTest::newRow("a file of another model")
            << u"file of another model"_s << cinder
            << u"P01-Clean.prst: a preset of \"TONEKILN\" cannot go into \"Cinder Deck\""_s;
        QTest::newRow("a file that is a folder")
            << u"folder"_s << cinder << u"P01-Clean.prst: a folder, not a file"_s;
    }

    void checkRefuses()
    {
        QFETCH(QString, damage);
        QFETCH(QString, device);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        BackupManifest::Manifest m = writeBackup(dir.path(), QString::fromUtf16(cinderDeck));
        const QString first = dir.filePath(m.presets[0].file);
        const QString second = dir.filePath(m.presets[1].file);
        if (damage == u"changed byte"_s) {
            QByteArray bytes = readAll(second);
            // Flipping the lowest bit of the last byte keeps the file's size but changes its hash.
            bytes[bytes.size() - 1] = char(bytes.back() ^ 1);
            QVERIFY(writeFile(second, bytes));
        } else if (damage == u"missing file"_s) {
            QVERIFY(QFile::remove(first));
        } else if (damage == u"manifest not JSON"_s) {
            QVERIFY(writeFile(dir.filePath(u"backup.json"_s), "{\"format\": 1"));
        } else if (damage == u"no manifest"_s) {
            QVERIFY(QFile::remove(dir.filePath(u"backup.json"_s)));
        } else if (damage == u"file of another model"_s) {
            const QByteArray bytes = presetFile(QString::fromUtf16(tonekiln), 0, "Clean");
            QVERIFY(writeFile(first, bytes));
            // The manifest's hash is updated for the replaced file, so the model in the file's
            // header is the only problem left.
            m.presets[0].sha256 = BackupManifest::sha256Hex(bytes);
            QVERIFY(writeFile(dir.filePath(u"backup.json"_s), BackupManifest::write(m)));
        } else if (damage == u"folder"_s) {
            QVERIFY(QFile::remove(first));
            // A folder under the preset's file name takes the file's place, so the check must tell
            // a folder from a file.
            QVERIFY(QDir(dir.path()).mkdir(m.presets[0].file));
        }
        const BackupCheck::CheckedBackup checked = BackupCheck::check(dir.path(), device);
        QVERIFY(!checked.ok());
        // Each kind of damage must give exactly one problem, with no follow-on errors from the
        // same cause.
        QCOMPARE(checked.problems.size(), 1);
        QVERIFY2(checked.problems.first().contains(problem), qPrintable(checked.problems.first()));
    }

    void checkRefusesAnotherFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(u"notes.txt"_s);
        QVERIFY(writeFile(file, "x"));
        // A path that is neither a folder nor a file named backup.json is refused at once, with a
        // single problem naming that path.
        const BackupCheck::CheckedBackup checked =
            BackupCheck::check(file, QString::fromUtf16(cinderDeck));
        QCOMPARE(checked.problems,
                 QStringList {file + u": not a backup folder or its backup.json"_s});
    }
};

BREVANE_TEST_GUILESS_MAIN(TestBackupManifest)

} // namespace tst_backup_manifest

#include "tst_backup_manifest.moc"
