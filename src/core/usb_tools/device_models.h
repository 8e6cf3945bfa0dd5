#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>

// How a model labels its preset positions.
enum class PresetLabelStyle {
    userAndFactory, // P01..P50 user, F01.. the factory presets fifty positions up
    banks, // A01..D03 in banks of three, then E01 and on
};

// Everything that differs from one model of the family to another. A new model
// is one new row in DeviceModels::all(); code that differs per model reads its
// row instead of asking which model it is.
struct DeviceModel
{
    QString code; // "KTR3"
    QString portName; // the USB-MIDI port pair is named after the model
    int scanRank = 0; // scans go through the models by ascending rank

    int presetCount = 0;
    PresetLabelStyle presetLabels = PresetLabelStyle::userAndFactory;
    // A preset reset copies from the preset itself (the device keeps a factory
    // copy inside) rather than from the factory preset fifty positions up.
    bool resetFromOwnCopy = false;
    // A preset reset also needs the model's second reset request (0x43).
    bool resetNeedsSecondRequest = false;
    int cloneSlot = 9; // effect slot that holds a sound clone in a preset
    // The catalogue's "CAB" category also holds user-IR loaders.
    bool userIrInCabCategory = false;
    // Release firmware number from which on the model offers file management
    // (0: every release firmware does).
    int fileManageFirmware = 0;
    // Codes of the models whose exported .prst files this model accepts.
    QStringList acceptsPresetsOf;

    QString catalogueAsset; // "assets/data/ktr3_module_data.json"
    QString productPicture; // asset path of the picture on the firmware screens
    QSize updateScreenBox; // the picture's box on the update screen
    QSize firmwareUpBox; // ... and on the firmware file screen
    // The English key of the warning when the device refuses a firmware file.
    QString firmwareRefusedText;
    QString manualPage; // path on the maker's main site ("/" its home page)
    QString updateHelperPicture; // how to start the updater, on the update helper page
    int updateHelperPictureHeight = 180;

    bool acceptsPresetsFrom(const QString &filePortName) const;
};

namespace DeviceModels {

// The family in the maker's product order (KTR3, KTR7, KCB4, KVL8, KRO9).
const QList<DeviceModel> &all();
// The row of a port name (compared exactly); null for a name outside the family.
const DeviceModel *byPortName(QStringView portName);
// The row shown while no model is known: no device, or a name outside the family.
const DeviceModel &fallback();
// Port names in the order the scan tries them.
QStringList portNamesInScanOrder();

} // namespace DeviceModels
