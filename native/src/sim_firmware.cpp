// The firmware side of the simulated devices: the checks of our firmware files,
// the updater's answer to an offered version, the restarts and the transfer.
#include "sim_firmware.h"

#include "simulator.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace sim {

namespace {

// The mark that parseFirmwareHeader requires at bytes 16 to 19.
constexpr char kMark[4] = {'B', 'V', 'F', 'W'};
constexpr size_t kPortNameBytes = 16;
// At most 15 decimal digits stay far below the int64 limit (19 digits), so the loop in
// offeredVersionNumber cannot overflow.
constexpr int kMaxOfferedDigits = 15;

// Progress report states: 1 while transferring, 0 done, 2 failed.
constexpr int32_t kStateTransferring = 1;
constexpr int32_t kStateDone = 0;
constexpr int32_t kStateFailed = 2;
constexpr int32_t kProcessMode = 2; // the firmware pump's mode

// The same 4 bytes as readLe32 but unsigned, so lengths and CRCs at or above 2^31 stay positive.
uint32_t readLeU32(const uint8_t *p)
{
    return static_cast<uint32_t>(readLe32(p));
}

// A process-kind message; _deliverLocked posts it through the process callback with state,
// process, total and this mode.
Outgoing progressReport(int32_t state, int32_t process, int32_t total)
{
    Outgoing report;
    report.kind = ZK_KIND_PROCESS;
    report.state = state;
    report.process = process;
    report.total = total;
    report.mode = kProcessMode;
    return report;
}

} // namespace

std::optional<FirmwareHeader> parseFirmwareHeader(const Bytes &file)
{
    if (file.size() < kFirmwareHeaderBytes)
        return std::nullopt;
    // Reading from byte 16 is within bounds because the size check above guarantees all 32 header
    // bytes.
    if (!std::equal(std::begin(kMark), std::end(kMark), file.begin() + 16))
        return std::nullopt;
    FirmwareHeader header;
    const auto *name = reinterpret_cast<const char *>(file.data());
    // strnlen stops at 16, so a name that fills its field without a zero byte is still cut at the
    // field width.
    header.portName.assign(name, strnlen(name, kPortNameBytes));
    header.payloadLength = readLeU32(file.data() + 20);
    // Any byte other than 'V', such as 'B', marks the version as not a release.
    header.version.release = file[28] == 'V';
    header.version.major = file[29];
    header.version.minor = file[30];
    header.version.patch = file[31];
    return header;
}

bool firmwareChecksumAgrees(const Bytes &file)
{
    const auto header = parseFirmwareHeader(file);
    if (!header)
        return false;
    // Sizes in 64 bits: a length field near 4 GiB must not wrap.
    const uint64_t expected =
        uint64_t(kFirmwareHeaderBytes) + header->payloadLength + kFirmwareCrcBytes;
    if (file.size() != expected)
        return false;
    const size_t covered = file.size() - kFirmwareCrcBytes;
    // crc32(0, Z_NULL, 0) gives zlib's initial value; the CRC covers header and payload, all but
    // the last 4 bytes, and is compared with those bytes read little-endian.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), file.data(), static_cast<uInt>(covered));
    return static_cast<uint32_t>(crc) == readLeU32(file.data() + covered);
}

std::optional<Bytes> readFirmwareFile(const char *path)
{
    if (!path || !*path)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure; files over 64 MiB are refused before anything is allocated.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxFirmwareBytes)
        return std::nullopt;
    Bytes bytes(static_cast<size_t>(size));
    in.seekg(0);
    // An empty file reads nothing and yields empty Bytes, which parseFirmwareHeader rejects later.
    if (size > 0 && !in.read(reinterpret_cast<char *>(bytes.data()), size))
        return std::nullopt;
    return bytes;
}

int64_t firmwareVersionNumber(const FirmwareVersion &version)
{
    // The numbers are joined without separators: 1.0.9 gives "109" and 109, 1.1.4 gives 114.
    const std::string digits = std::to_string(version.major) + std::to_string(version.minor)
        + std::to_string(version.patch);
    return std::stoll(digits);
}

std::optional<int64_t> offeredVersionNumber(const Bytes &payload)
{
    // A letter, then digits up to the first zero byte (or the end of the field).
    const auto end = std::find(payload.begin(), payload.end(), uint8_t(0));
    // An empty payload, or one whose first byte is zero, offers nothing.
    if (end == payload.begin())
        return std::nullopt;
    const uint8_t letter = payload.front();
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
        return std::nullopt;
    // Example: "V123" followed by zeros ends at index 4, giving three digits and the number 123;
    // "V" followed by a zero has no digits and is refused.
    const auto digits = std::distance(payload.begin() + 1, end);
    if (digits < 1 || digits > kMaxOfferedDigits)
        return std::nullopt;
    int64_t number = 0;
    for (auto it = payload.begin() + 1; it != end; ++it) {
        if (*it < '0' || *it > '9')
            return std::nullopt;
        number = number * 10 + (*it - '0');
    }
    return number;
}

FirmwareControl FirmwareControl::fromEnvironment()
{
    FirmwareControl control;
    const char *env = std::getenv("BREVANE_SIM_FIRMWARE_TIMINGS");
    if (!env)
        return control;
    int restart = -1;
    int transfer = -1;
    // Both numbers must parse and be non-negative, else the defaults stay; "500,1000" gives a 500
    // ms restart and a 1000 ms transfer.
    if (std::sscanf(env, "%d,%d", &restart, &transfer) == 2 && restart >= 0 && transfer >= 0) {
        control.restart = Ms(restart);
        control.transfer = Ms(transfer);
    }
    return control;
}

// ---- the simulator's firmware side ---------------------------------------------

bool Simulator::_isPresentLocked(int model) const
{
    // Present only while plugged and outside the restart window that _restartLocked opens.
    return _plugged[static_cast<size_t>(model)]
        && !_firmwareControl.isRestarting(model, FirmwareControl::Clock::now());
}

FirmwareVersion Simulator::_firmwareLocked(int model)
{
    // Precedence: a version set on the simulator, then the one storage records after a transfer,
    // then the model's shipped version.
    if (const auto &set = _firmware[static_cast<size_t>(model)])
        return *set;
    if (const auto &installed = _storageLocked(model).firmware)
        return *installed;
    return modelInfo(model).firmware;
}

bool Simulator::_firmwareAnswerLocked(int model, const Request &request, std::vector<Outgoing> &out)
{
    if (request.command == Command::firmwareVersion) {
        // out[0] is the send report; its status is the updater's verdict.
        if (_firmwareControl.objects[static_cast<size_t>(model)]) {
            // Takes the offer, then objects to it with a notice of its own.
            out.front().status = 3;
            out.push_back(_noticeLocked(Command::firmwareVersion, {1}));
            return true;
        }
        const auto offered = offeredVersionNumber(request.payload);
        // An offer that does not parse counts as not newer. Example: installed 1.0.9 is 109;
        // "V110" gives 110 > 109 and status 3, "V109" gives status 2.
        const bool newer = offered && *offered > firmwareVersionNumber(_firmwareLocked(model));
        out.front().status = newer ? 3 : 2;
        return true;
    }
    if (request.command == Command::enterUpdater) {
        // The report goes out first; the restart follows it from the device's queue.
        for (const auto &device : _devicesOfLocked(model)) {
            if (device->isGone())
                continue;
            // The job runs on the device's thread with no lock held (see _run), so it takes the
            // simulator's _mutex itself before restarting.
            device->schedule(
                [model] {
                    auto &simulator = Simulator::instance();
                    std::lock_guard lock(simulator._mutex);
                    simulator._restartLocked(model, true);
                },
                SimDevice::Clock::now());
        }
        return true;
    }
    return false;
}

void Simulator::_restartLocked(int model, bool intoUpdater)
{
    const auto m = static_cast<size_t>(model);
    _updater[m] = intoUpdater;
    // Until offUntil passes, _isPresentLocked reports the model absent; each device's unplug drops
    // its queued jobs and queues a state 0 report.
    _firmwareControl.offUntil[m] = FirmwareControl::Clock::now() + _firmwareControl.restart;
    for (const auto &device : _devicesOfLocked(model))
        device->unplug();
}

void Simulator::_finishTransfer(int model, FirmwareVersion version)
{
    std::lock_guard lock(_mutex);
    _changeLocked(
        model,
        [version](Storage &storage) {
            storage.firmware = version;
            storage.updater = false;
            return 1;
        },
        true);
    // Clearing a set version lets _firmwareLocked report the version just stored.
    _firmware[static_cast<size_t>(model)].reset();
    // Then the model restarts out of the updater, unplugging its devices once more.
    _restartLocked(model, false);
}

int32_t Simulator::isRealFirmware(void *dev, const char *path)
{
    // The file is read before the lock is taken; 0 means the file's port name matches the device's
    // model, -1 an unknown device, an unreadable file or a missing mark.
    const auto file = readFirmwareFile(path);
    const auto header = file ? parseFirmwareHeader(*file) : std::nullopt;
    std::lock_guard lock(_mutex);
    const auto device = _findLocked(dev);
    if (!device || !header)
        return -1;
    return header->portName == modelInfo(device->model()).portName ? 0 : -1;
}

int32_t Simulator::checkCrc(const char *path)
{
    const auto file = readFirmwareFile(path);
    // Needs no device or lock: only the file's length and CRC are checked.
    return file && firmwareChecksumAgrees(*file) ? 0 : -1;
}

int32_t Simulator::startUpdate(void *dev, const char *path)
{
    const auto file = readFirmwareFile(path);
    std::lock_guard lock(_mutex);
    const auto device = _findLocked(dev);
    // Only the updater takes a transfer.
    if (!device || device->isGone() || !_inUpdaterLocked(device->model()))
        return -1;
    const int model = device->model();
    const auto now = SimDevice::Clock::now();
    const auto header = file ? parseFirmwareHeader(*file) : std::nullopt;
    // A bad file while in the updater sends one failed progress report and returns -1 without
    // counting a transfer.
    if (!header || header->portName != modelInfo(model).portName
        || !firmwareChecksumAgrees(*file)) {
        device->notify({progressReport(kStateFailed, 0, 0)}, now);
        return -1;
    }
    // Counted before any report, so firmwareTransferCount includes a transfer the device is pulled
    // out of.
    ++_firmwareControl.transfers[static_cast<size_t>(model)];
    // From here the installed firmware is incomplete until the transfer ends.
    _keepUpdaterLocked(model, true);

    // At least 1, so a zero-length payload still reports a nonzero total.
    const int32_t total = static_cast<int32_t>(std::max<uint32_t>(1, header->payloadLength));
    const int steps = FirmwareControl::transferSteps;
    const auto span = _firmwareControl.transfer;
    for (int i = 1; i <= steps; ++i) {
        // Example: total 1000 over 20 steps gives reports of 50, 100, up to 1000, spaced span/20
        // apart; with the default 3000 ms that is every 150 ms.
        const auto process = static_cast<int32_t>(int64_t(total) * i / steps);
        device->notify({progressReport(kStateTransferring, process, total)},
                       now + span * i / steps);
    }
    device->notify({progressReport(kStateDone, total, total)}, now + span);
    // Pulled out before this point, the device keeps the version it had.
    const FirmwareVersion version = header->version;
    // Due at the same moment as the done report and queued after it, so storage changes only once
    // all the reports have gone out; unplug clears this job if it comes first.
    device->schedule([model, version] { Simulator::instance()._finishTransfer(model, version); },
                     now + span);
    return 0;
}

void Simulator::setFirmwareTimings(int32_t restartMs, int32_t transferMs)
{
    std::lock_guard lock(_mutex);
    // A negative value restores the default.
    _firmwareControl.restart =
        restartMs < 0 ? FirmwareControl::defaultRestart : FirmwareControl::Ms(restartMs);
    _firmwareControl.transfer =
        transferMs < 0 ? FirmwareControl::defaultTransfer : FirmwareControl::Ms(transferMs);
}

void Simulator::setFirmwareObjection(const char *portName, bool on)
{
    // Unknown or null port names change nothing.
    const int model = portName ? modelByPortName(portName) : -1;
    if (model < 0)
        return;
    std::lock_guard lock(_mutex);
    _firmwareControl.objects[static_cast<size_t>(model)] = on;
}

int32_t Simulator::firmwareVersion(const char *portName, int32_t *major, int32_t *minor,
                                   int32_t *patch)
{
    const int model = portName ? modelByPortName(portName) : -1;
    if (model < 0)
        return -1;
    std::lock_guard lock(_mutex);
    const auto version = _firmwareLocked(model);
    if (major)
        *major = version.major;
    if (minor)
        *minor = version.minor;
    if (patch)
        *patch = version.patch;
    // 1 for a release ('V'), 0 otherwise, -1 for an unknown port name; null out pointers are
    // skipped.
    return version.release ? 1 : 0;
}

int32_t Simulator::firmwareTransferCount(const char *portName)
{
    const int model = portName ? modelByPortName(portName) : -1;
    if (model < 0)
        return -1;
    std::lock_guard lock(_mutex);
    // The count kept in FirmwareControl::transfers, raised by each startUpdate that gets past its
    // checks.
    return _firmwareControl.transfers[static_cast<size_t>(model)];
}

} // namespace sim
