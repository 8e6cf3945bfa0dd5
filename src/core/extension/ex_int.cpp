/*
 * Formats numbers for labels; the preset prefix uses bank labels only when a model is connected
 * and its preset label style is banks.
 */
#include "ex_int.h"

#include "presets/preset_utils.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"

QString ExInt::toPadLeft2(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QString ExInt::getPresetPrefix(int position)
{
    const DeviceModel *model = ZkDeviceManager::instance().currentModel();
    const bool bankLabels = model && model->presetLabels == PresetLabelStyle::banks;
    return PresetUtils::getPresetPrefix(bankLabels, position);
}
