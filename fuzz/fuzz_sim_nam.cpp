// The stand-in's .nam check: a refusal with a reason, or a model whose record
// the program's own reader takes: it parses, its CRC checks, and a record of
// the large form converts to the small one the devices hold.

#include "fuzz_check.h"

#include "model/catch_file.h"
#include "readers/tone_catch_crc_utils.h"
#include "sim_nam.h"

#include <cmath>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const sim::NamCheck check = sim::checkNam(text);
    if (!check.ok) {
        FUZZ_CHECK(!check.reason.empty());
        return 0;
    }
    FUZZ_CHECK(check.reason.empty());
    FUZZ_CHECK(!check.model.weights.empty());
    // Every weight is finite as the 32-bit float the record stores.
    for (const double weight : check.model.weights)
        FUZZ_CHECK(std::isfinite(weight) && std::fabs(weight) <= 3.5e38
                   && std::isfinite(static_cast<float>(weight)));
    FUZZ_CHECK(check.model.architectureCode >= 1 && check.model.architectureCode <= 4);

    const sim::Bytes record = sim::buildToneRecord(check.model);
    const QList<int> bytes = fuzzByteList(record.data(), record.size());
    FUZZ_CHECK(ToneCatchCrcUtils::checkRecord(bytes).isValid());
    const std::optional<ToneCatchFile> file = ToneCatchFile::fromBytes(bytes);
    FUZZ_CHECK(file.has_value());
    FUZZ_CHECK(file->head.extendSize == sim::kToneSmallExtend
               || file->head.extendSize == sim::kToneLargeExtend);
    if (file->head.extendSize == sim::kToneSmallExtend) {
        FUZZ_CHECK(sim::toneRecordProblem(record).empty());
        return 0;
    }
    ToneCatchFile low;
    FUZZ_CHECK(ToneCatchUtils::convertCatchFileType0Ver0(low, *file));
    const QList<int> lowBytes = low.toBytes();
    sim::Bytes lowRecord;
    for (const int b : lowBytes)
        lowRecord.push_back(uint8_t(b));
    FUZZ_CHECK(sim::toneRecordProblem(lowRecord).empty());
    return 0;
}
