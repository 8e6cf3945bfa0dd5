#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The card of a tone model (.nam, a JSON file): what the model is and which gear
// it captured, as its file states it. The import's own check (the library's)
// decides whether the model can be converted; the card only reads.
struct NamMetaField
{
    QString key; // the JSON key in "metadata", e.g. "gear_make"
    QString label; // English label, e.g. "Gear make"
    QString value; // as text
    QJsonValue json; // as the file gives it
};

struct NamCard
{
    QString architecture;
    QString version;
    std::optional<double> sampleRate; // none when the file states none
    std::optional<qint64> weights; // the length of the "weights" list
    QList<NamMetaField> metadata; // the known fields the file holds, in a fixed order
};

struct NamCardResult
{
    std::optional<NamCard> card;
    QString error;
};

namespace NamCardReader {

// The metadata keys the card shows, with their English labels, in order.
struct MetaKey
{
    const char16_t *key;
    const char16_t *label;
};
extern const MetaKey metaKeys[8];

NamCardResult read(const QByteArray &bytes);
QJsonObject toJson(const NamCard &card);

} // namespace NamCardReader
