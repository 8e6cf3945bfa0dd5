// The global-data answer: any bytes leave either no version or a well-formed one,
// and a version record written back from that text reads as the same text.

#include "fuzz_check.h"

#include "model/global_model.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

bool isVersionText(const QString &text)
{
    static const QRegularExpression pattern(u"^[VB](\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"_s);
    return pattern.match(text).hasMatch();
}

// Built once: compiling a pattern costs more than reading the answer.
const QRegularExpression &versionParts()
{
    static const QRegularExpression pattern(u"^([VB])(\\d+)\\.(\\d+)\\.(\\d+)$"_s);
    return pattern;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QList<int> payload = fuzzByteList(data, size);
    GlobalModel model;
    model.updateGlobalData(payload);
    // Every record header is read; at most one byte of a header stays.
    FUZZ_CHECK(payload.size() <= 1);
    FUZZ_CHECK(model.firmWareVersion.isEmpty() || isVersionText(model.firmWareVersion));
    FUZZ_CHECK(model.firmWareisRelease() == model.firmWareVersion.startsWith(u'V'));

    if (!model.firmWareVersion.isEmpty()) {
        const QRegularExpressionMatch match = versionParts().match(model.firmWareVersion);
        const QList<int> record {0x01,
                                 0x01,
                                 4,
                                 0,
                                 match.captured(4).toInt(),
                                 match.captured(3).toInt(),
                                 match.captured(2).toInt(),
                                 match.captured(1) == u"V"_s ? 1 : 0};
        QList<int> again = record;
        GlobalModel reread;
        reread.updateGlobalData(again);
        FUZZ_CHECK(reread.firmWareVersion == model.firmWareVersion);
    }

    // The version record on its own: too short keeps what was there.
    GlobalModel direct;
    direct.firmWareVersion = u"V9.9.9"_s;
    const QList<int> raw = fuzzByteList(data, size);
    direct.updateFirmWareVersion(raw, int(raw.size()));
    FUZZ_CHECK(raw.size() >= 3 ? isVersionText(direct.firmWareVersion)
                               : direct.firmWareVersion == u"V9.9.9"_s);
    return 0;
}
