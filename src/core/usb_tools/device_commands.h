#pragma once

#include "zk_device_commands.h"

// The command numbers this program sends to the device or receives from it, by
// the names of the table it shares with the stand-in.
namespace DeviceCommand {

#define BREVANE_DEVICE_COMMAND(name, number) inline constexpr int name = number;
ZK_DEVICE_COMMANDS(BREVANE_DEVICE_COMMAND)
#undef BREVANE_DEVICE_COMMAND

} // namespace DeviceCommand
