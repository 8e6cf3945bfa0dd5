/*
 * Labels a preset position in bank style only when a device is connected and it is a KRO9.
 */
#include "extension/ex_int.h"

#include "usb_tools/ZkDeviceManager.h"
#include "utils/preset_utils.h"

QString ExInt::getPresetPrefix(int position)
{
    const ZkDeviceManager &manager = ZkDeviceManager::instance();
    const bool isKro9 = manager.getCurrentDevice() && manager.isKRO9();
    return PresetUtils::getPresetPrefix(isKro9, position);
}
