// Addressed sub-records: what is taken off the front writes back to exactly the
// bytes it came from, and what stays cannot start a record.

#include "fuzz_check.h"

#include "model/sub_data_model.h"
#include "readers/byte_order.h"

namespace {

QList<int> encoded(const SubDataModel &record)
{
    QList<int> out;
    for (const int value : {record.address, record.dataSize})
        ByteOrder::appendLe(out, quint16(value));
    out.append(record.data);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<int> input = fuzzByteList(data, size);
    QList<int> rest = input;
    const QList<SubDataModel> records = SubDataModel::fromDataList(rest);

    QList<int> written;
    for (const SubDataModel &record : records) {
        FUZZ_CHECK(record.dataSize >= 0);
        // Whole data, or none when the record was cut short.
        FUZZ_CHECK(record.data.size() == record.dataSize || record.data.isEmpty());
        FUZZ_CHECK(record.address >= -32768 && record.address <= 32767);
        written.append(encoded(record));
        (void)record.toString();
    }
    FUZZ_CHECK(written.size() + rest.size() == input.size());
    FUZZ_CHECK(written == input.first(written.size()));
    FUZZ_CHECK(rest == input.sliced(written.size()));
    // What stays is too short for a header or has a negative size.
    FUZZ_CHECK(rest.size() < 4 || (rest.at(3) & 0x80) != 0);

    // A record that cannot be read leaves the list as it was.
    QList<int> again = rest;
    FUZZ_CHECK(!SubDataModel::fromDataOrNull(again));
    FUZZ_CHECK(again == rest);
    return 0;
}
