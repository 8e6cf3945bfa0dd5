#pragma once

#include "sim_bytes.h"
#include "sim_models.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace sim {

// Our firmware file (docs/firmware-file.md): a 32-byte header, the payload, and
// the CRC-32 of everything before it. Numbers are little-endian.
//   0..15  port name of the model, UTF-8, zero-padded
//   16..19 "BVFW"
//   20..23 payload length n
//   24..27 zero
//   28..31 'V' (or 'B' for a test build), major, minor, patch
//   32..   payload (n bytes), then the CRC-32 (4 bytes)
constexpr size_t kFirmwareHeaderBytes = 32;
constexpr size_t kFirmwareCrcBytes = 4;
constexpr size_t kMaxFirmwareBytes = 64u * 1024 * 1024;

struct FirmwareHeader
{
    std::string portName; // up to the first zero
    uint32_t payloadLength = 0;
    FirmwareVersion version;
};

// The header of a firmware file; none when the bytes are too short for one or do
// not carry our mark.
std::optional<FirmwareHeader> parseFirmwareHeader(const Bytes &file);
// True when the file is exactly header + payload + CRC long and the CRC matches.
bool firmwareChecksumAgrees(const Bytes &file);
// The whole file, or none when it cannot be read or is larger than any firmware.
std::optional<Bytes> readFirmwareFile(const char *path);

// A version as the program and the updater compare them: the three numbers written
// one after another and read as one decimal number (1.1.0 gives 110).
int64_t firmwareVersionNumber(const FirmwareVersion &version);
// The version text the program offers with 0x69 (a letter and digits, "V123",
// zero-padded), as the same kind of number; none when it is not such a text.
std::optional<int64_t> offeredVersionNumber(const Bytes &payload);

// What the tests set about restarts and transfers, and what the updater did.
struct FirmwareControl
{
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::milliseconds;

    static constexpr Ms defaultRestart {2000};
    static constexpr Ms defaultTransfer {3000};
    static constexpr int transferSteps = 20;

    Ms restart = defaultRestart; // a restarting model is gone from the scan this long
    Ms transfer = defaultTransfer; // from the start of a transfer to its last report
    std::array<bool, ModelCount> objects {}; // the updater objects to every offer by notice
    std::array<Clock::time_point, ModelCount> offUntil {}; // restarting until then
    std::array<int32_t, ModelCount> transfers {}; // transfers started since simReset

    // The defaults, or BREVANE_SIM_FIRMWARE_TIMINGS="restartMs,transferMs" (demos and
    // tests of programs that cannot reach the control entries).
    static FirmwareControl fromEnvironment();

    bool isRestarting(int model, Clock::time_point now) const
    {
        return now < offUntil[static_cast<size_t>(model)];
    }
};

} // namespace sim
