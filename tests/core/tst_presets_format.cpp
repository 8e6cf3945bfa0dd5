// Preset bytes without a device: the detail reader and its two questions (user
// IR, sound clone), the .prst file (model rule, checksum, short files), the
// export file names and the rules a pick of files must meet.
#include "test_main.h"

#include "model/preset_details_model.h"
#include "presets/preset_export.h"
#include "presets/preset_import.h"
#include "readers/byte_order.h"
#include "readers/prst_file.h"

#include "preset_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace tst_presets_format {

using namespace Qt::StringLiterals;

namespace {

using namespace PresetBytes;

// Tests preset bytes with no device attached: payloads and files are built with the PresetBytes
// helpers, and the tests check what the detail reader, the .prst file code and the import and
// export helpers make of them. Each _data slot feeds rows to the test slot of the same name, so
// one body checks many byte layouts. In the detail reader tests, a payload with a broken part is
// refused, and the user IR and sound clone questions then answer false. The .prst tests build
// files with PrstFile::encode and read them back, so the header layout is checked both ways. The
// pick-rule test makes real files in a temporary folder, because those checks look at the disk.
constexpr int userIrId = 10003;
constexpr int cloneId = 11002;
const QList<int> userIrIds {10001, 10002, 10003, 10004, 10005};
const QList<int> cloneIds {11001, 11002, 11003};

// Three slots of one parameter: a user IR in slot 1, a clone in slot 2, all on.
Bytes wholePayload()
{
    // Three slots with one parameter each, and mask 0b111 switches all three on. Slot 2 holds the
    // clone, so wholePayloadReads asks for clone slot 2.
    return payload(slotDefine(3, 1) + slotRecord(0b111, {1, userIrId, cloneId}, 1));
}

// Ten slots of which one holds a clone module; every slot on but offSlot.
Bytes tenSlotsWithClone(int moduleSlot, int offSlot)
{
    // Every other slot gets id 100, which is in neither userIrIds nor cloneIds, so only the slot
    // at moduleSlot can answer the clone question.
    QList<int> ids(10, 100);
    ids[moduleSlot] = cloneId;
    // 0x3FF sets the ten low bits, one per slot, with bit i for slot i. With offSlot 9 the mask is
    // 0x3FF & ~0x200 = 0x1FF. A negative offSlot clears nothing and leaves all ten slots on.
    const qint64 mask = 0x3FF & ~(offSlot < 0 ? 0 : (1 << offSlot));
    return payload(slotDefine(10, 2) + slotRecord(mask, ids, 2));
}

} // namespace

// Each private slot is one Qt Test case, and a slot named X_data supplies the rows that QFETCH
// reads in X.
class TestPresetsFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- the detail reader

    void headOnlyGivesDefaults()
    {
        // A head with no records still builds a model, and every field keeps its default.
        const auto model = PresetModel::fromPayload(payload({}));
        QVERIFY(model);
        QCOMPARE(model->presetDetailData, PresetDetailData());
        // The default tempo is 120, so a preset with no info record reads as 120 bpm.
        QCOMPARE(model->presetDetailData.presetInfoData.bpm, 120);
        QVERIFY(!PresetModel::containsUserIR(payload({}), userIrIds));
        QVERIFY(!PresetModel::containsSoundClone(payload({}), cloneIds, 9));
    }

    void readsEveryRecord()
    {
        // Records 3 and 77 come after the slot record. The model still builds, and none of the
        // checked fields change because of them.
        const Bytes records = record(255, inner({{0, 2, 1, 1}, text("Cinder Deck", 16)}))
            + slotDefine(3, 2) + record(1, inner({le(-6, 2), le(96, 2)}))
            + slotRecord(0b101, {7, userIrId, 9}, 2,
                         floatWord(1.0f) + Bytes {0xFF, 0xFF, 0xFF, 0xFF} + le(0, 4)
                             + floatWord(-2.5f) + floatWord(0.25f) + floatWord(3.0f))
            + record(3, le(1, 4) + le(2, 4)) + record(77, {1, 2, 3});
        const auto model = PresetModel::fromPayload(payload(records));
        QVERIFY(model);
        const PresetDetailData &d = model->presetDetailData;
        QCOMPARE(d.presetDefineData.version, u"V1.2.0"_s);
        QCOMPARE(d.presetDefineData.machine, u"Cinder Deck"_s);
        QCOMPARE(d.presetSlotDefineData.slotNum, 3);
        QCOMPARE(d.presetSlotDefineData.slotParamNum, 2);
        QCOMPARE(d.presetInfoData.volume, -6);
        QCOMPARE(d.presetInfoData.bpm, 96);
        // Mask 0b101 gives {1, 0, 1}: bit 0 is slot 0, and the cleared bit 1 switches slot 1 off.
        QCOMPARE(d.presetSlotData.slotState, QList<int>({1, 0, 1}));
        QCOMPARE(d.presetSlotData.slotIndexList, QList<int>({0, 1, 2}));
        QCOMPARE(d.presetSlotData.algIdList, QList<int>({7, userIrId, 9}));
        // Six parameter words at two per slot are split into three pairs. The expected values show
        // the all-ones word read as -1 and the zero word as 0.
        const QList<QList<double>> params {{1.0, -1.0}, {0.0, -2.5}, {0.25, 3.0}};
        QCOMPARE(d.presetSlotData.slotParamList, params);
        QCOMPARE(d.presetDefineData.toString(), u"{version: V1.2.0, machine: Cinder Deck}"_s);
        QCOMPARE(d.presetSlotData.toString(),
                 u"{slotState: [1, 0, 1], slotIndexList: [0, 1, 2], algIdList: [7, 10003, 9], "
                 u"slotParamList: [[1, -1], [0, -2.5], [0.25, 3]]}"_s);
    }

    void slotsBeforeTheirCountAreEmpty()
    {
        // The slot record comes first: no count is known yet, so it yields nothing.
        const auto model =
            PresetModel::fromPayload(payload(slotRecord(0b1, {userIrId}, 1) + slotDefine(1, 1)));
        QVERIFY(model);
        QCOMPARE(model->presetDetailData.presetSlotData, PresetSlotData());
        // The count is still taken from the later define record, even though the slot data before
        // it was dropped.
        QCOMPARE(model->presetDetailData.presetSlotDefineData.slotNum, 1);
        QVERIFY(!PresetModel::containsUserIR(
            payload(slotRecord(0b1, {userIrId}, 1) + slotDefine(1, 1)), userIrIds));
    }

    void unreadablePayloads_data()
    {
        QTest::addColumn<Bytes>("bytes");

        // Readable whole (see wholePayloadReads); every cut below breaks it.
        const Bytes good = wholePayload();
        // The head is 20 bytes long (a bare 20-byte head is accepted in checksFiles), so 19 bytes
        // is one byte short.
        QTest::newRow("shorter than the head") << good.first(19);
        // The slot record then claims more than remains: its data reads as
        // empty and its inner records as top-level ones. The parameters are the
        // last 16 bytes, the module ids the 16 before.
        QTest::newRow("ends inside the module ids") << good.first(good.size() - 16 - 6);
        // Dropping only the last 2 bytes cuts into the parameter words.
        QTest::newRow("ends inside the parameters") << good.first(good.size() - 2);
        // The slot record has only three inner parts. The third carries the three 4-byte module
        // ids, and no part follows for the parameters.
        QTest::newRow("three inner records") << payload(
            slotDefine(3, 1) + record(2, inner({le(7, 4), {0, 1, 2}, le(userIrId, 4) + le(0, 8)})));
        // The define record asks for zero parameters, so the empty last part fits. The only fault
        // is a single 4-byte id where three slots need three.
        QTest::newRow("fewer module ids than slots") << payload(
            slotDefine(3, 0) + record(2, inner({le(7, 4), {0, 1, 2}, le(userIrId, 4), {}})));
        QTest::newRow("negative slot count") << payload(slotDefine(-1, 1));
        // The version part here has two bytes, where readsEveryRecord gives four.
        QTest::newRow("version of two bytes") << payload(record(255, inner({{1, 1}, {}})));
        // An info record with no bytes cannot supply the 2-byte volume and tempo.
        QTest::newRow("info record empty") << payload(record(1, {}));
        // The record after slotDefine has the bytes 0xFF 0xFF where its size goes, which reads as
        // a negative size.
        QTest::newRow("header with a negative size")
            << payload(slotDefine(3, 1) + Bytes {2, 0, 0xFF, 0xFF, 1, 2});
    }

    void wholePayloadReads()
    {
        // This whole payload is the baseline that every row in unreadablePayloads cuts or bends,
        // so these three checks must pass for those rows to mean anything.
        QVERIFY(PresetModel::fromPayload(wholePayload()));
        QVERIFY(PresetModel::containsUserIR(wholePayload(), userIrIds));
        QVERIFY(PresetModel::containsSoundClone(wholePayload(), cloneIds, 2));
    }

    void unreadablePayloads()
    {
        QFETCH(Bytes, bytes);
        QString error;
        // On failure, fromPayload must also fill the error text it was given.
        QVERIFY(!PresetModel::fromPayload(bytes, &error));
        QVERIFY(!error.isEmpty());
        // A refused payload answers both questions with false rather than reading part of it.
        QVERIFY(!PresetModel::containsUserIR(bytes, userIrIds));
        QVERIFY(!PresetModel::containsSoundClone(bytes, cloneIds, 2));
    }

    void userIrInAnySlot_data()
    {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<bool>("usesIr");

        QTest::newRow("switched on")
            << payload(slotDefine(3, 0) + slotRecord(0b111, {1, userIrId, 2}, 0)) << true;
        // The user IR check ignores the slot switches: an IR in a switched-off slot still counts.
        QTest::newRow("switched off")
            << payload(slotDefine(3, 0) + slotRecord(0b000, {1, 2, userIrId}, 0)) << true;
        QTest::newRow("none") << payload(slotDefine(3, 0) + slotRecord(0b111, {1, 2, 3}, 0))
                              << false;
        // The id sits at index 2, but the count is 2, so only indexes 0 and 1 are looked at.
        QTest::newRow("past the slot count")
            << payload(slotDefine(2, 0) + slotRecord(0b111, {1, 2, userIrId}, 0)) << false;
    }

    void userIrInAnySlot()
    {
        QFETCH(Bytes, bytes);
        QFETCH(bool, usesIr);
        QCOMPARE(PresetModel::containsUserIR(bytes, userIrIds), usesIr);
    }

    void cloneNeedsTheCloneSlotOn_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<bool>("usesClone");

        // For this device cloneSlot gives 9, so switching slot 9 off hides the clone module held
        // there.
        QTest::newRow("KTR7, slot 9 off") << u"Cinder Deck"_s << tenSlotsWithClone(9, 9) << false;
        QTest::newRow("KTR7, slot 9 on") << u"Cinder Deck"_s << tenSlotsWithClone(9, -1) << true;
        // For this device the clone slot is 8.
        QTest::newRow("KCB4, slot 8 off") << u"TONEKILN"_s << tenSlotsWithClone(8, 8) << false;
        QTest::newRow("KCB4, slot 8 on") << u"TONEKILN"_s << tenSlotsWithClone(8, -1) << true;
        // Slot 8 is off, but this device's clone slot is 9, so the clone still counts.
        QTest::newRow("KTR7, slot 8 off") << u"Cinder Deck"_s << tenSlotsWithClone(9, 8) << true;
        // The same bytes count as no clone on this device, because its clone slot is the one
        // switched off.
        QTest::newRow("KRO9, slot 8 off") << u"Reef Otter"_s << tenSlotsWithClone(9, 8) << false;
        // The clone module may sit anywhere; the clone slot's switch decides.
        QTest::newRow("KCB4, module in slot 9, slot 8 on")
            << u"TONEKILN"_s << tenSlotsWithClone(9, 9) << true;
        // Only 5 slots are defined, fewer than clone slot 9 needs, so a clone module in slot 2
        // does not count.
        QTest::newRow("fewer slots than the clone slot")
            << u"Cinder Deck"_s
            << payload(slotDefine(5, 0) + slotRecord(0x1F, {1, 2, cloneId, 4, 5}, 0)) << false;
        // No slot holds an id from cloneIds, so the answer is false whatever clone slot the device
        // has.
        QTest::newRow("no clone module")
            << u"Veloran 4"_s
            << payload(slotDefine(10, 0) + slotRecord(0x3FF, QList<int>(10, 5), 0)) << false;
    }

    void cloneNeedsTheCloneSlotOn()
    {
        QFETCH(QString, device);
        QFETCH(Bytes, bytes);
        QFETCH(bool, usesClone);
        QCOMPARE(PresetModel::containsSoundClone(bytes, cloneIds, PrstFile::cloneSlot(device)),
                 usesClone);
    }

    // ---- the .prst file

    void encodesHeaderAndChecksum()
    {
        // The 7 and the name go into the payload, and presetName later reads the name back out of
        // it.
        const Bytes body = payload(slotDefine(1, 0), 7, "Clean Tone");
        const QByteArray file =
            PrstFile::encode(ZkMIDIMessage::stringToCharList(u"Cinder Deck"_s), body);
        // The header is 21 bytes: 16 for the model name, 4 zero bytes, and 1 checksum byte at
        // offset 20.
        QCOMPARE(file.size(), 21 + body.size());
        // The name is padded with zero bytes to 16.
        QCOMPARE(file.first(16), QByteArray("Cinder Deck\0\0\0\0\0", 16));
        QCOMPARE(file.sliced(16, 4), QByteArray(4, '\0'));
        // The checksum is CRC-8 over the payload only, not over the header.
        QCOMPARE(int(uchar(file.at(20))), ZkMIDIMessage::calcCRC8(body));
        QCOMPARE(ByteOrder::toByteList(file.sliced(21)), body);

        const PrstFile::ReadResult read =
            PrstFile::read(ByteOrder::toByteList(file), u"Cinder Deck"_s);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.fileModel, u"Cinder Deck"_s);
        QCOMPARE(read.payload, body);
        QCOMPARE(PrstFile::presetName(read.payload), u"Clean Tone"_s);
    }

    void checksFiles_data()
    {
        QTest::addColumn<Bytes>("file");
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("accepted");

        // The lambda pads the model text to 16 bytes and encodes it with a correct checksum, so
        // each row tests one fault.
        auto file = [](const QByteArray &model, const Bytes &body) {
            return ByteOrder::toByteList(PrstFile::encode(text(model, 16), body));
        };
        const Bytes body = payload(slotDefine(1, 0));
        // These two models accept each other's files. Other models accept only their own files.
        QTest::newRow("KTR3 file on KTR7") << file("Ember Scout", body) << u"Cinder Deck"_s << true;
        QTest::newRow("KTR7 file on KTR3") << file("Cinder Deck", body) << u"Ember Scout"_s << true;
        QTest::newRow("KTR3 file on KCB4") << file("Ember Scout", body) << u"TONEKILN"_s << false;
        QTest::newRow("KVL8 on KVL8") << file("Veloran 4", body) << u"Veloran 4"_s << true;
        QTest::newRow("KVL8 on KTR7") << file("Veloran 4", body) << u"Cinder Deck"_s << false;
        QTest::newRow("KCB4 on KCB4") << file("TONEKILN", body) << u"TONEKILN"_s << true;
        QTest::newRow("KRO9 on KRO9") << file("Reef Otter", body) << u"Reef Otter"_s << true;
        QTest::newRow("KRO9 on KCB4") << file("Reef Otter", body) << u"TONEKILN"_s << false;
        QTest::newRow("unknown model") << file("Cinder Deck 2", body) << u"Cinder Deck"_s << false;
        QTest::newRow("no device") << file("Cinder Deck", body) << QString() << false;

        Bytes changed = file("Cinder Deck", body);
        // File offset 30 is payload byte 9. Flipping one bit there leaves the stored checksum
        // wrong.
        changed[30] ^= 0x01;
        QTest::newRow("a payload byte changed") << changed << u"Cinder Deck"_s << false;
        // Writing the CRC of the changed payload back at offset 20 makes the same bytes acceptable
        // again.
        changed[20] = ZkMIDIMessage::calcCRC8(changed.sliced(21));
        QTest::newRow("the same with its checksum recomputed")
            << changed << u"Cinder Deck"_s << true;

        const Bytes good = file("Cinder Deck", body);
        QTest::newRow("empty file") << Bytes() << u"Cinder Deck"_s << false;
        // Files shorter than the 21-byte header are refused.
        QTest::newRow("15 bytes") << good.first(15) << u"Cinder Deck"_s << false;
        QTest::newRow("20 bytes") << good.first(20) << u"Cinder Deck"_s << false;
        // The header whole and its checksum right, but no preset behind it.
        QTest::newRow("header only") << file("Cinder Deck", {}) << u"Cinder Deck"_s << false;
        // A payload shorter than the 20-byte preset head is refused even when its checksum
        // matches.
        QTest::newRow("a preset cut inside its head")
            << file("Cinder Deck", body.first(19)) << u"Cinder Deck"_s << false;
        QTest::newRow("a bare head")
            << file("Cinder Deck", body.first(20)) << u"Cinder Deck"_s << true;

        // Checksum right, but the sub-records do not add up to the payload.
        Bytes claimsTooMuch = body;
        // Bytes 22 and 23 of the payload are the size of the first record after the 20-byte head,
        // low byte first.
        claimsTooMuch[22] = 0xFF; // the first sub-record's size: 0x7FFF
        claimsTooMuch[23] = 0x7F;
        QTest::newRow("a size field past the end")
            << file("Cinder Deck", claimsTooMuch) << u"Cinder Deck"_s << false;
        Bytes negative = body;
        // Setting the top bit of the size's high byte makes the size negative.
        negative[23] = 0x80;
        QTest::newRow("a negative size field")
            << file("Cinder Deck", negative) << u"Cinder Deck"_s << false;
        // Two trailing bytes start a sub-record but are too short to hold its head.
        QTest::newRow("a sub-record's head cut off")
            << file("Cinder Deck", body + Bytes {3, 0}) << u"Cinder Deck"_s << false;
        QTest::newRow("a sub-record cut short")
            << file("Cinder Deck", body.first(body.size() - 1)) << u"Cinder Deck"_s << false;
        // Appending a second whole record is accepted, so the check follows the records to the
        // exact end of the payload.
        QTest::newRow("two whole sub-records")
            << file("Cinder Deck", body + record(3, {0, 0, 0, 0})) << u"Cinder Deck"_s << true;
    }

    void checksFiles()
    {
        QFETCH(Bytes, file);
        QFETCH(QString, device);
        QFETCH(bool, accepted);
        const PrstFile::ReadResult read = PrstFile::read(file, device);
        QCOMPARE(read.ok, accepted);
        // An accepted file has an empty error, and a refused file always has a non-empty one.
        QCOMPARE(read.error.isEmpty(), accepted);
        if (accepted)
            QCOMPARE(read.payload, file.sliced(21));
        else
            QVERIFY(read.payload.isEmpty());
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("copy");
        QTest::addColumn<QString>("fileName");

        // The name pattern is label, dash, name, ".prst". A copy number of 0 adds no suffix, and
        // copy n adds "(n)" before the extension.
        QTest::newRow("first") << u"P03"_s << u"Clean Tone"_s << 0 << u"P03-Clean Tone.prst"_s;
        QTest::newRow("copy 1") << u"P03"_s << u"Clean Tone"_s << 1 << u"P03-Clean Tone(1).prst"_s;
        QTest::newRow("copy 12") << u"F50"_s << u"Lead"_s << 12 << u"F50-Lead(12).prst"_s;
        // '/' and '?' are replaced by 'X' in the name, while dots are kept as they are.
        QTest::newRow("slash") << u"B02"_s << u"A/B"_s << 0 << u"B02-AXB.prst"_s;
        QTest::newRow("question mark") << u"P01"_s << u"Why?"_s << 0 << u"P01-WhyX.prst"_s;
        QTest::newRow("dots stay") << u"P01"_s << u".."_s << 0 << u"P01-...prst"_s;
        // An empty name still keeps the dash after the label.
        QTest::newRow("empty name") << u"P01"_s << QString() << 0 << u"P01-.prst"_s;
    }

    void fileNames()
    {
        QFETCH(QString, label);
        QFETCH(QString, name);
        QFETCH(int, copy);
        QFETCH(QString, fileName);
        QCOMPARE(PrstFile::fileName(label, name, copy), fileName);
    }

    void pickRules_data()
    {
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<int>("presets");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("problem");

        QTest::newRow("nothing") << QStringList() << 100 << QStringList()
                                 << u"Please select a preset file"_s;
        QStringList many;
        for (int i = 0; i < 101; ++i)
            many << u"/p/%1.prst"_s.arg(i);
        // 101 picks against room for 100 presets are refused before any file type is checked.
        QTest::newRow("101 files for 100 presets")
            << many << 100 << QStringList() << u"Import up to 100 files"_s;
        // A preset count of 0 reads as room for no files at all.
        QTest::newRow("no device")
            << QStringList {u"/p/a.prst"_s} << 0 << QStringList() << u"Import up to 0 files"_s;
        // The extension match is case-sensitive, so ".PRST" is refused even next to a good path.
        QTest::newRow("upper-case extension") << QStringList {u"/p/a.prst"_s, u"/p/preset.PRST"_s}
                                              << 100 << QStringList() << u"Incorrect file type"_s;
        QTest::newRow("no extension")
            << QStringList {u"/p/prst"_s} << 100 << QStringList() << u"Incorrect file type"_s;
        // Only the file name's own suffix counts, not a dot in a folder name.
        QTest::newRow("a dot in the folder only")
            << QStringList {u"/p.prst/a"_s} << 100 << QStringList() << u"Incorrect file type"_s;
        // The order is plain text order, so "B" sorts before "a". The files list is filled only
        // when there is no problem, and it stays empty in every row that has one.
        QTest::newRow("sorted as texts")
            << QStringList {u"/p/c.prst"_s, u"/p/a.prst"_s, u"/p/B.prst"_s, u"/p/b.prst"_s} << 4
            << QStringList {u"/p/B.prst"_s, u"/p/a.prst"_s, u"/p/b.prst"_s, u"/p/c.prst"_s}
            << QString();
        // Every path is checked before the import opens it.
        QTest::newRow("a folder") << QStringList {u"/p/a.prst"_s, u"/p/dir.prst"_s} << 100
                                  << QStringList() << u"dir.prst: a folder, not a file"_s;
        QTest::newRow("missing") << QStringList {u"/p/a.prst"_s, u"/p/gone.prst"_s} << 100
                                 << QStringList() << u"gone.prst: no such file"_s;
    }

    void pickRules()
    {
        QFETCH(QStringList, picked);
        QFETCH(int, presets);
        QFETCH(QStringList, files);
        QFETCH(QString, problem);
        // "/p/" is a folder of the test: "dir.prst" a folder in it, "gone.prst"
        // nothing, every other name an empty file.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Test paths are rewritten from "/p/" into the temporary folder so they point at real
        // entries, and the expected list is rewritten the same way. Paths without "/p/" are left
        // alone.
        auto place = [&folder](QStringList &paths) {
            for (QString &path : paths) {
                if (path.startsWith(u"/p/"_s))
                    path = folder.filePath(path.mid(3));
            }
        };
        place(picked);
        place(files);
        for (const QString &path : std::as_const(picked)) {
            const QString name = QFileInfo(path).fileName();
            // Only paths inside the temporary folder get anything made for them.
            if (!path.startsWith(folder.path()))
                continue;
            if (name == u"dir.prst"_s)
                QVERIFY(QDir().mkdir(path));
            else if (name != u"gone.prst"_s && !QFileInfo::exists(path))
                QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        }
        const PresetUtils::PickedPresets checked = PresetUtils::checkPickedPresets(picked, presets);
        QCOMPARE(checked.files, files);
        QCOMPARE(checked.problem, problem);
    }

    void outcomes_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("failedWithError");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("text");

        // The flags are checked in order: success wins over everything, then failedWithError, then
        // cancelled. "Export fail" appears only when all three are false.
        QTest::newRow("success first") << true << true << true << u"Export success"_s;
        QTest::newRow("then an error") << false << true << true << u"Export timeout"_s;
        QTest::newRow("then cancel") << false << false << true << u"Export cancel"_s;
        QTest::newRow("else fail") << false << false << false << u"Export fail"_s;
    }

    void outcomes()
    {
        QFETCH(bool, success);
        QFETCH(bool, failedWithError);
        QFETCH(bool, cancelled);
        QFETCH(QString, text);
        ExportPresetResult result;
        result.success = success;
        result.failedWithError = failedWithError;
        result.cancelled = cancelled;
        QCOMPARE(PresetUtils::exportOutcome(result).textKey, text);
        // The outcome's success flag copies result.success in every row.
        QCOMPARE(PresetUtils::exportOutcome(result).success, success);
    }
};

// The closing .moc include builds the meta-object code that lets Qt Test find these private slots.
BREVANE_TEST_GUILESS_MAIN(TestPresetsFormat)

} // namespace tst_presets_format

#include "tst_presets_format.moc"
