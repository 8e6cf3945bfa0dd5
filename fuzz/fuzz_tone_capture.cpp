// The tone-capture record: the reader and writer agree, the check and the CRC
// agree, and the low-model conversion gives a record of the small form whose
// CRC is right, or refuses and leaves its target alone.

#include "fuzz_check.h"

#include "model/catch_file.h"
#include "readers/tone_catch_crc_utils.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<int> bytes = fuzzByteList(data, size);

    const int crc = ToneCatchCrcUtils::tcCrc(bytes);
    FUZZ_CHECK(crc >= -1 && crc <= 0xFFFF);
    const ToneCatchCrcUtils::Check check = ToneCatchCrcUtils::checkRecord(bytes);
    if (check.isValid()) {
        FUZZ_CHECK(check.magic == ToneCatchFile::magicVtsi);
        FUZZ_CHECK(check.calculatedCrc == check.storedCrc);
        FUZZ_CHECK(crc == check.storedCrc);
    }

    const std::optional<ToneCatchFile> file = ToneCatchFile::fromBytes(bytes);
    FUZZ_CHECK(file.has_value() == (bytes.size() >= ToneCatchFile::fixedSize));
    FUZZ_CHECK(check.outcome != ToneCatchCrcUtils::Check::Outcome::tooShort || !file);
    if (!file)
        return 0;

    // Written back: the same length, the head and the extension byte for byte
    // (an all-ones real reads as -1.0 and is written as -1.0, so the data part
    // is compared after a second reading).
    const QList<int> written = file->toBytes();
    FUZZ_CHECK(written.size() == bytes.size());
    FUZZ_CHECK(written.first(ToneCatchFile::headSize) == bytes.first(ToneCatchFile::headSize));
    FUZZ_CHECK(written.sliced(ToneCatchFile::fixedSize) == bytes.sliced(ToneCatchFile::fixedSize));
    const std::optional<ToneCatchFile> reread = ToneCatchFile::fromBytes(written);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->toBytes() == written);
    FUZZ_CHECK(file->calcCrc16() == ToneCatchCrcUtils::tcCrc(written));

    ToneCatchFile target;
    const ToneCatchFile untouched = target;
    if (!ToneCatchUtils::convertCatchFileType0Ver0(target, *file)) {
        FUZZ_CHECK(file->head.type != 0 || file->head.version != 0);
        FUZZ_CHECK(target.toBytes() == untouched.toBytes());
        return 0;
    }
    FUZZ_CHECK(target.head.extendSize == ToneCatchUtils::lowModelExtendSize);
    FUZZ_CHECK(target.extend.size() == ToneCatchUtils::lowModelExtendSize);
    FUZZ_CHECK(target.head.totalLength
               == ToneCatchFile::fixedSize + ToneCatchUtils::lowModelExtendSize);
    FUZZ_CHECK(target.data.pairB.second <= ToneCatchUtils::lowModelPairBLimit);
    const QList<int> low = target.toBytes();
    FUZZ_CHECK(low.size() == ToneCatchFile::fixedSize + ToneCatchUtils::lowModelExtendSize);
    FUZZ_CHECK(ToneCatchCrcUtils::tcCrc(low) == target.head.crc16);
    FUZZ_CHECK(ToneCatchCrcUtils::checkRecord(low).isValid()
               == (target.head.magic == ToneCatchFile::magicVtsi));
    // The extension keeps what the source had, up to what it claimed.
    const qsizetype kept = std::clamp<qsizetype>(
        std::min<qsizetype>(file->head.extendSize, ToneCatchUtils::lowModelExtendSize), 0,
        file->extend.size());
    FUZZ_CHECK(target.extend.first(kept) == file->extend.first(kept));
    for (qsizetype i = kept; i < target.extend.size(); ++i)
        FUZZ_CHECK(target.extend.at(i) == 0);
    return 0;
}
