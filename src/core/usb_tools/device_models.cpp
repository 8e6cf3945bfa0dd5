/*
 * Holds the fixed table of supported device models and answers lookups on it. makeTable builds one
 * row per model on the first call of all(). byPortName and fallback return pointers or references
 * into that static table, so they stay valid for the life of the program. The scan order comes
 * from each row's scanRank, not from the row order.
 */
#include "device_models.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Shared refusal texts. Every row except the third uses the older-firmware message; the third uses
// the incompatible-file message.
const QString olderFirmwareText =
    u"This firmware version is lower than the current version and cannot be updated."_s;
const QString foreignFirmwareText = u"The firmware file is not compatible with your device. "_s;

// Dialog sizes shared by the first three rows; the last two rows set their own.
const QSize uprightUpdateBox(170, 240);
const QSize uprightFirmwareUpBox(240, 280);

// Rows are appended in this order, and fallback() relies on the first one. Any field not set here
// keeps DeviceModel's default.
QList<DeviceModel> makeTable()
{
    QList<DeviceModel> rows;

    DeviceModel ktr3;
    ktr3.code = u"KTR3"_s;
    ktr3.portName = u"Ember Scout"_s;
    ktr3.scanRank = 2;
    ktr3.presetCount = 100;
    ktr3.fileManageFirmware = 110; // V1.1.0
    ktr3.acceptsPresetsOf = {u"KTR3"_s, u"KTR7"_s};
    ktr3.catalogueAsset = u"assets/data/ktr3_module_data.json"_s;
    ktr3.productPicture = u"assets/image/ktr3/Connect/ktr3.png"_s;
    ktr3.updateScreenBox = uprightUpdateBox;
    ktr3.firmwareUpBox = uprightFirmwareUpBox;
    ktr3.firmwareRefusedText = olderFirmwareText;
    ktr3.manualPage = u"/collections/multi-effects/products/ember-scout"_s;
    ktr3.updateHelperPicture = u"assets/image/ktr3/global/update_tips.png"_s;
    rows.append(ktr3);

    DeviceModel ktr7;
    ktr7.code = u"KTR7"_s;
    ktr7.portName = u"Cinder Deck"_s;
    ktr7.scanRank = 1;
    ktr7.presetCount = 100;
    ktr7.acceptsPresetsOf = {u"KTR3"_s, u"KTR7"_s};
    ktr7.catalogueAsset = u"assets/data/ktr7_module_data.json"_s;
    ktr7.productPicture = u"assets/image/ktr3/Connect/ktr7.png"_s;
    ktr7.updateScreenBox = uprightUpdateBox;
    ktr7.firmwareUpBox = uprightFirmwareUpBox;
    ktr7.firmwareRefusedText = olderFirmwareText;
    ktr7.manualPage = u"/collections/multi-effects/products/cinder-deck"_s;
    ktr7.updateHelperPicture = u"assets/image/ktr3/global/img_update ktr-7.png"_s;
    rows.append(ktr7);

    DeviceModel kcb4;
    kcb4.code = u"KCB4"_s;
    kcb4.portName = u"TONEKILN"_s;
    kcb4.scanRank = 4;
    kcb4.presetCount = 100;
    kcb4.cloneSlot = 8;
    kcb4.acceptsPresetsOf = {u"KCB4"_s};
    kcb4.catalogueAsset = u"assets/data/kcb4_module_data.json"_s;
    kcb4.productPicture = u"assets/image/ktr3/Connect/kcb4.png"_s;
    kcb4.updateScreenBox = uprightUpdateBox;
    kcb4.firmwareUpBox = uprightFirmwareUpBox;
    kcb4.firmwareRefusedText = foreignFirmwareText;
    kcb4.manualPage = u"/"_s;
    kcb4.updateHelperPicture = u"assets/image/ktr3/global/img_update tonekiln.png"_s;
    rows.append(kcb4);

    DeviceModel kvl8;
    kvl8.code = u"KVL8"_s;
    kvl8.portName = u"Veloran 4"_s;
    kvl8.scanRank = 3;
    kvl8.presetCount = 50;
    kvl8.resetFromOwnCopy = true;
    kvl8.acceptsPresetsOf = {u"KVL8"_s};
    kvl8.catalogueAsset = u"assets/data/kvl8_module_data.json"_s;
    kvl8.productPicture = u"assets/image/ktr3/Connect/kvl8.png"_s;
    kvl8.updateScreenBox = QSize(320, 210);
    kvl8.firmwareUpBox = QSize(360, 170);
    kvl8.firmwareRefusedText = olderFirmwareText;
    kvl8.manualPage = u"/"_s;
    kvl8.updateHelperPicture = u"assets/image/ktr3/global/update_tips_kvl8.png"_s;
    kvl8.updateHelperPictureHeight = 220;
    rows.append(kvl8);

    DeviceModel kro9;
    kro9.code = u"KRO9"_s;
    kro9.portName = u"Reef Otter"_s;
    kro9.scanRank = 5;
    kro9.presetCount = 15;
    kro9.presetLabels = PresetLabelStyle::banks;
    kro9.resetFromOwnCopy = true;
    kro9.resetNeedsSecondRequest = true;
    kro9.cloneSlot = 8;
    kro9.userIrInCabCategory = true;
    kro9.acceptsPresetsOf = {u"KRO9"_s};
    kro9.catalogueAsset = u"assets/data/kro9_module_data.json"_s;
    kro9.productPicture = u"assets/image/ktr3/Connect/kro9.png"_s;
    kro9.updateScreenBox = QSize(481, 148);
    kro9.firmwareUpBox = QSize(481, 148);
    kro9.firmwareRefusedText = olderFirmwareText;
    kro9.manualPage = u"/collections/guitar/products/reefotter"_s;
    kro9.updateHelperPicture = u"assets/image/ktr3/global/img_update kro-9.png"_s;
    rows.append(kro9);

    return rows;
}

} // namespace

// Finds the model whose port name the file carries and checks its code against this model's
// accepted list. An unknown port name is never accepted. The first row, for example, accepts files
// from the first and second rows.
bool DeviceModel::acceptsPresetsFrom(const QString &filePortName) const
{
    const DeviceModel *fileModel = DeviceModels::byPortName(filePortName);
    return fileModel && acceptsPresetsOf.contains(fileModel->code);
}

const QList<DeviceModel> &DeviceModels::all()
{
    // A function-local static, so the table is built once, even when it is first reached from
    // several threads.
    static const QList<DeviceModel> table = makeTable();
    return table;
}

// Linear search by exact, case-sensitive port name; returns null when no row matches.
const DeviceModel *DeviceModels::byPortName(QStringView portName)
{
    for (const DeviceModel &model : all())
        if (model.portName == portName)
            return &model;
    return nullptr;
}

const DeviceModel &DeviceModels::fallback()
{
    return all().first(); // the KTR3
}

// A stable sort on scanRank, so rows of equal rank keep their table order. With the ranks above,
// the result is the second row (rank 1), then the first (2), the fourth (3), the third (4) and the
// fifth (5).
QStringList DeviceModels::portNamesInScanOrder()
{
    QList<const DeviceModel *> models;
    for (const DeviceModel &model : all())
        models.append(&model);
    std::stable_sort(models.begin(), models.end(), [](const DeviceModel *a, const DeviceModel *b) {
        return a->scanRank < b->scanRank;
    });
    QStringList names;
    for (const DeviceModel *model : std::as_const(models))
        names.append(model->portName);
    return names;
}
