// The firmware version helpers: the version text of a firmware file's first
// bytes, and the device's version text read as three numbers. The first byte
// picks the helper.

#include "fuzz_check.h"

#include "readers/version_number.h"
#include "readers/firmware_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = fuzzBytes(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        const QString dotted = firmwareVersionText(bytes, u".");
        const QString plain = firmwareVersionText(bytes, u"");
        if (bytes.size() < firmwareVersionHeadBytes) {
            FUZZ_CHECK(dotted.isEmpty() && plain.isEmpty());
            return 0;
        }
        // The name letter, then bytes 29, 30 and 31 in decimal.
        const QString numbers = QString::number(quint8(bytes[29]))
            + QString::number(quint8(bytes[30])) + QString::number(quint8(bytes[31]));
        FUZZ_CHECK(plain.endsWith(numbers));
        FUZZ_CHECK(dotted.endsWith(QString::number(quint8(bytes[29])) + u'.'
                                   + QString::number(quint8(bytes[30])) + u'.'
                                   + QString::number(quint8(bytes[31]))));
        FUZZ_CHECK(plain.size() == dotted.size() - 2);
        FUZZ_CHECK(plain.size() - numbers.size() <= 1);
        return 0;
    }

    const QString text = QString::fromUtf8(bytes);
    QString error;
    const std::optional<VersionNumber> number = VersionNumber::fromString(text, &error);
    if (!number) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(number->major >= 0 && number->minor >= 0 && number->patch >= 0);
    // Written and read again: the same three numbers.
    const std::optional<VersionNumber> again = VersionNumber::fromString(number->toString());
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->major == number->major && again->minor == number->minor
               && again->patch == number->patch);
    FUZZ_CHECK(again->toInt() == number->toInt());
    FUZZ_CHECK(number->toInt() >= 0);
    return 0;
}
