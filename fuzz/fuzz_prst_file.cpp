// The .prst check. The first byte picks the connected device (one of the models,
// or none); the rest is the file. An accepted file is its header and payload
// written again; any payload written for a model is accepted by it exactly when
// it can hold a preset's head and its sub-records fill it exactly.

#include "fuzz_check.h"

#include "readers/byte_order.h"
#include "readers/prst_file.h"
#include "usb_tools/device_models.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QStringList names = DeviceModels::portNamesInScanOrder();
    const qsizetype pick = data[0] % (names.size() + 1);
    const QString device = pick < names.size() ? names.at(pick) : QString();
    const QList<int> file = fuzzByteList(data + 1, size - 1);

    const PrstFile::ReadResult read = PrstFile::read(file, device);
    if (!read.ok) {
        FUZZ_CHECK(!read.error.isEmpty());
        FUZZ_CHECK(read.payload.isEmpty());
    } else {
        FUZZ_CHECK(read.error.isEmpty());
        FUZZ_CHECK(!device.isEmpty());
        FUZZ_CHECK(read.payload.size() >= PrstFile::presetHeadSize);
        FUZZ_CHECK(PrstFile::subRecordProblem(read.payload).isEmpty());
        FUZZ_CHECK(read.payload == file.sliced(PrstFile::headerSize));
        FUZZ_CHECK(PrstFile::isPresetCompatible(read.fileModel, device));
        // Written again: the same bytes, but for the reserved field.
        QByteArray expected = ByteOrder::toByteArray(file);
        expected.replace(PrstFile::modelNameSize, PrstFile::reservedSize,
                         QByteArray(PrstFile::reservedSize, '\0'));
        FUZZ_CHECK(PrstFile::encode(file.first(PrstFile::modelNameSize), read.payload) == expected);
        (void)PrstFile::fileName(QStringLiteral("P01"), PrstFile::presetName(read.payload), 1);
    }

    // The other way: the file bytes taken as a payload and written for the device.
    if (!device.isEmpty()) {
        const QByteArray written = PrstFile::encode(ZkMIDIMessage::stringToCharList(device), file);
        FUZZ_CHECK(written.size() == PrstFile::headerSize + file.size());
        const PrstFile::ReadResult back = PrstFile::read(ByteOrder::toByteList(written), device);
        FUZZ_CHECK(back.ok
                   == (file.size() >= PrstFile::presetHeadSize
                       && PrstFile::subRecordProblem(file).isEmpty()));
        if (back.ok) {
            FUZZ_CHECK(back.payload == file);
            FUZZ_CHECK(back.fileModel == device);
        }
    }
    return 0;
}
