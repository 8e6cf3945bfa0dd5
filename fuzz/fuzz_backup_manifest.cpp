// The backup manifest reader: any bytes give a manifest or a reason, and a
// manifest it accepts is written and read back to the same value.

#include "fuzz_check.h"

#include "backup/backup_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const BackupManifest::ReadResult read = BackupManifest::read(fuzzBytes(data, size));
    if (!read.manifest) {
        FUZZ_CHECK(!read.error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(read.error.isEmpty());
    for (const BackupManifest::Preset &preset : read.manifest->presets) {
        FUZZ_CHECK(preset.file.endsWith(QStringLiteral(".prst")));
        FUZZ_CHECK(!preset.file.contains(u'/') && !preset.file.startsWith(u'.'));
        FUZZ_CHECK(preset.sha256.size() == 64);
    }
    const BackupManifest::ReadResult again =
        BackupManifest::read(BackupManifest::write(*read.manifest));
    FUZZ_CHECK(again.manifest.has_value());
    FUZZ_CHECK(again.manifest->presets == read.manifest->presets);
    FUZZ_CHECK(again.manifest->irSlots == read.manifest->irSlots);
    FUZZ_CHECK(again.manifest->cloneSlots == read.manifest->cloneSlots);
    FUZZ_CHECK(again.manifest->model == read.manifest->model);
    return 0;
}
