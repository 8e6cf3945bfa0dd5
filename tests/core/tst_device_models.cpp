// The table of the five models: one row each, found by its exact port name,
// and the per-model rules that the rest of the program reads from it.
#include "test_main.h"

#include "resource/assets.h"
#include "resource/resFunction.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"

#include <QFile>
#include <QSet>
#include <QTest>

namespace tst_device_models {

using namespace Qt::StringLiterals;

// Checks the model table through DeviceModels::all, byPortName, acceptsPresetsFrom, the manager's
// list of port names to scan and the product picture lookup.
class TestDeviceModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every row must have all its fields filled, a catalogue asset that exists on disk, valid
    // update and firmware boxes, and a code and port name that no other row shares.
    void everyRowIsCompleteAndItsOwn()
    {
        // Duplicates are caught by size: five rows with one repeated code give a set of 4 against
        // 5 rows, and the comparison below fails.
        QSet<QString> codes;
        QSet<QString> ports;
        for (const DeviceModel &model : DeviceModels::all()) {
            // The row's code is the failure message, so a row with an empty port name can be told
            // apart from the others.
            QVERIFY2(!model.code.isEmpty() && !model.portName.isEmpty(), qPrintable(model.code));
            QVERIFY(model.presetCount > 0);
            QVERIFY(!model.firmwareRefusedText.isEmpty());
            QVERIFY(!model.manualPage.isEmpty());
            QVERIFY(model.updateScreenBox.isValid() && model.firmwareUpBox.isValid());
            // The asset name goes through resPath first; on failure the missing asset's name is
            // printed.
            QVERIFY2(QFile::exists(resPath(model.catalogueAsset)),
                     qPrintable(model.catalogueAsset));
            QVERIFY(model.acceptsPresetsFrom(model.portName)); // its own files, always
            codes.insert(model.code);
            ports.insert(model.portName);
        }
        QCOMPARE(codes.size(), DeviceModels::all().size());
        QCOMPARE(ports.size(), DeviceModels::all().size());
    }

    // Matching is exact: a name in another case or with a trailing space finds no row, and an
    // empty name finds nothing either.
    void portNamesCompareExactly_data()
    {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("code"); // "": outside the family
        QTest::newRow("Ember Scout") << u"Ember Scout"_s << u"KTR3"_s;
        QTest::newRow("Cinder Deck") << u"Cinder Deck"_s << u"KTR7"_s;
        QTest::newRow("TONEKILN") << u"TONEKILN"_s << u"KCB4"_s;
        QTest::newRow("Veloran 4") << u"Veloran 4"_s << u"KVL8"_s;
        QTest::newRow("Reef Otter") << u"Reef Otter"_s << u"KRO9"_s;
        QTest::newRow("other case") << u"cinder deck"_s << QString();
        QTest::newRow("trailing space") << u"Reef Otter "_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void portNamesCompareExactly()
    {
        QFETCH(QString, portName);
        QFETCH(QString, code);
        const DeviceModel *model = DeviceModels::byPortName(portName);
        // No row found is compared as an empty code, which is how the outside-the-family rows are
        // written.
        QCOMPARE(model ? model->code : QString(), code);
        // The picture of a name outside the family is the KTR3's.
        QCOMPARE(getProductImagePathForName(portName),
                 (model ? *model : DeviceModels::fallback()).productPicture);
    }

    void scanOrder()
    {
        // The list is compared in order, so the same five names in another order fail.
        QCOMPARE(ZkDeviceManager::supportedPortNames(),
                 (QStringList {u"Cinder Deck"_s, u"Ember Scout"_s, u"Veloran 4"_s, u"TONEKILN"_s,
                               u"Reef Otter"_s}));
    }

    // Ember Scout and Cinder Deck take each other's preset files both ways; the other rows here
    // accept only their own model, and a model name not in the table is refused.
    void presetFilesAcceptedPerModel_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("fileModel");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("KTR3 file on KTR7") << u"Cinder Deck"_s << u"Ember Scout"_s << true;
        QTest::newRow("KTR7 file on KTR3") << u"Ember Scout"_s << u"Cinder Deck"_s << true;
        QTest::newRow("KTR3 file on KCB4") << u"TONEKILN"_s << u"Ember Scout"_s << false;
        QTest::newRow("KVL8 file on KVL8") << u"Veloran 4"_s << u"Veloran 4"_s << true;
        QTest::newRow("KCB4 file on KVL8") << u"Veloran 4"_s << u"TONEKILN"_s << false;
        QTest::newRow("KRO9 file on KTR7") << u"Cinder Deck"_s << u"Reef Otter"_s << false;
        QTest::newRow("unknown file model") << u"Reef Otter"_s << u"Reef"_s << false;
    }

    void presetFilesAcceptedPerModel()
    {
        QFETCH(QString, device);
        QFETCH(QString, fileModel);
        QFETCH(bool, accepted);
        const DeviceModel *model = DeviceModels::byPortName(device);
        // Ends the row before the pointer is used if the device name has no row.
        QVERIFY(model);
        QCOMPARE(model->acceptsPresetsFrom(fileModel), accepted);
    }
};

BREVANE_TEST_GUILESS_MAIN(TestDeviceModels)

} // namespace tst_device_models

#include "tst_device_models.moc"
