#include "localizations.h"

#include <QFile>
#include <QStringList>
#include <QTranslator>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// The compiled table and its Linguist source, both embedded in the binary. The
// source is the single list of keys; the compiled table serves the lookups.
constexpr auto compiledTable = u":/i18n/brevane_zh_CN.qm";
constexpr auto sourceTable = u":/i18n/source/brevane_zh_CN.ts";
constexpr char tableContext[] = "ZkLocalizations";

struct Translation
{
    QTranslator translator;
    bool chinese = false;
};

Translation &translation()
{
    static Translation t;
    return t;
}

QStringList readKeys()
{
    QFile file(QString::fromUtf16(sourceTable));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    QXmlStreamReader xml(&file);
    bool inTableContext = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"context")
            inTableContext = false;
        else if (xml.name() == u"name")
            inTableContext = xml.readElementText() == QLatin1StringView(tableContext);
        else if (xml.name() == u"source" && inTableContext)
            keys << xml.readElementText();
    }
    return keys;
}

} // namespace

void ZkLocalizations::load(const QString &languageCode)
{
    auto &t = translation();
    t.chinese = false;
    if (languageCode != u"zh")
        return;
    t.chinese = t.translator.load(QString::fromUtf16(compiledTable));
}

bool ZkLocalizations::isChinese()
{
    return translation().chinese;
}

QString ZkLocalizations::tr(const QString &key)
{
    const auto &t = translation();
    // The lookup takes a C string: a key with an embedded NUL would match its prefix.
    if (!t.chinese || key.isEmpty() || key.contains(QChar(u'\0')))
        return key;
    const QString text = t.translator.translate(tableContext, key.toUtf8().constData());
    return text.isEmpty() ? key : text;
}

QStringList ZkLocalizations::keys()
{
    static const QStringList all = readKeys();
    return all;
}
