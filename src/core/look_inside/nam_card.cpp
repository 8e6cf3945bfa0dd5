/*
 * Turns a tone-model JSON file into a NamCard and writes a card back out as JSON. read needs a
 * JSON object with a non-empty architecture. Version, sample rate, the weights count and the eight
 * metadata keys are optional, and metadata fields appear in metaKeys order only when their value
 * is a string, number or boolean. toJson writes null for a missing sample rate or weights count,
 * and each metadata field as the file gave it.
 */
#include "nam_card.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

// The order of this table is the order of card.metadata, and its size is the 8 declared in the
// header.
const NamCardReader::MetaKey NamCardReader::metaKeys[8] = {
    {u"name", u"Name"},           {u"modeled_by", u"Modeled by"},
    {u"gear_make", u"Gear make"}, {u"gear_model", u"Gear model"},
    {u"gear_type", u"Gear type"}, {u"tone_type", u"Tone type"},
    {u"loudness", u"Loudness"},   {u"input_level_dbu", u"Input level"},
};

namespace {

// Texts as given, numbers in their shortest form; anything else is no value.
std::optional<QString> scalarText(const QJsonValue &value)
{
    // Numbers keep up to 10 significant digits, so 48000 gives "48000" and 0.1234567891234 gives
    // "0.1234567891". Objects, arrays, null and absent keys give no value.
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 10);
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return std::nullopt;
}

} // namespace

NamCardResult NamCardReader::read(const QByteArray &bytes)
{
    NamCardResult result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The offset is where the parser stopped within the bytes.
        result.error = u"the file is not JSON (%1 at byte %2)"_s.arg(parseError.errorString())
                           .arg(parseError.offset);
        return result;
    }
    if (!document.isObject()) {
        result.error = u"the file does not hold a JSON object"_s;
        return result;
    }
    const QJsonObject root = document.object();
    NamCard card;
    // A numeric architecture becomes text, and a missing one leaves it empty, which fails the
    // check below.
    card.architecture = scalarText(root.value(u"architecture"_s)).value_or(QString());
    card.version = scalarText(root.value(u"version"_s)).value_or(QString());
    // A sample rate given as a string is ignored rather than converted.
    if (const QJsonValue rate = root.value(u"sample_rate"_s); rate.isDouble())
        card.sampleRate = rate.toDouble();
    // Only the number of entries is kept, not the weights themselves.
    if (const QJsonValue weights = root.value(u"weights"_s); weights.isArray())
        card.weights = weights.toArray().size();
    // A missing or non-object "metadata" becomes an empty object, so the card then has no metadata
    // fields.
    const QJsonObject metadata = root.value(u"metadata"_s).toObject();
    for (const MetaKey &meta : metaKeys) {
        const QString key = QString::fromUtf16(meta.key);
        const QJsonValue json = metadata.value(key);
        // An absent key gives an undefined value, which scalarText rejects, so the field is
        // skipped.
        if (const std::optional<QString> value = scalarText(json))
            card.metadata.append({key, QString::fromUtf16(meta.label), *value, json});
    }
    // The architecture is checked only after the whole card is built, and on failure the card is
    // discarded.
    if (card.architecture.isEmpty()) {
        result.error = u"the file names no architecture"_s;
        return result;
    }
    result.card = std::move(card);
    return result;
}

QJsonObject NamCardReader::toJson(const NamCard &card)
{
    QJsonObject metadata;
    for (const NamMetaField &field : card.metadata)
        metadata.insert(field.key, field.json);
    return QJsonObject {
        {u"architecture"_s, card.architecture},
        {u"version"_s, card.version},
        {u"sampleRate"_s,
         card.sampleRate ? QJsonValue(*card.sampleRate) : QJsonValue(QJsonValue::Null)},
        {u"weights"_s, card.weights ? QJsonValue(*card.weights) : QJsonValue(QJsonValue::Null)},
        {u"metadata"_s, metadata},
    };
}
