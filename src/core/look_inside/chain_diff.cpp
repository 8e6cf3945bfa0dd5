#include "chain_diff.h"

#include <QJsonArray>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QJsonValue moduleValue(const ChainSlot *slot)
{
    if (!slot)
        return QJsonValue(QJsonValue::Null);
    // A module the catalogue does not name is still told apart by its id.
    return slot->module ? QJsonValue(*slot->module) : QJsonValue(slot->fxid);
}

QJsonValue jsonValue(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QString wordName(qsizetype word)
{
    return u"word "_s + QString::number(word);
}

std::optional<double> word(const ChainSlot &slot, qsizetype at)
{
    return at < slot.words.size() ? std::optional<double>(slot.words.at(at)) : std::nullopt;
}

// Two words that are not numbers (NaN) hold the same setting when both are.
bool sameValue(const std::optional<double> &a, const std::optional<double> &b)
{
    if (a && b && std::isnan(*a) && std::isnan(*b))
        return true;
    return a == b;
}

QString valueText(const QJsonValue &value, const QString &unit)
{
    if (value.isNull() || value.isUndefined())
        return u"(none)"_s;
    if (value.isBool())
        return value.toBool() ? u"on"_s : u"off"_s;
    if (value.isString())
        return value.toString();
    const QString number = QString::number(value.toDouble(), 'g', 7);
    return unit.isEmpty() ? number : number + u' ' + unit;
}

} // namespace

QList<ChainChange> ChainDiff::compare(const PresetChain &a, const PresetChain &b)
{
    QList<ChainChange> changes;
    if (a.volume != b.volume)
        changes.append({std::nullopt, u"volume"_s, a.volume, b.volume, {}});
    if (a.bpm != b.bpm)
        changes.append({std::nullopt, u"bpm"_s, a.bpm, b.bpm, {}});

    const qsizetype count = std::max(a.slots.size(), b.slots.size());
    for (qsizetype i = 0; i < count; ++i) {
        const ChainSlot *slotA = i < a.slots.size() ? &a.slots.at(i) : nullptr;
        const ChainSlot *slotB = i < b.slots.size() ? &b.slots.at(i) : nullptr;
        if (!slotA || !slotB || slotA->fxid != slotB->fxid) {
            changes.append({int(i), u"module"_s, moduleValue(slotA), moduleValue(slotB), {}});
            continue;
        }
        if (slotA->on != slotB->on)
            changes.append({int(i), u"on"_s, slotA->on, slotB->on, {}});
        // The same module id names the same parameters in the same order.
        QSet<int> named;
        for (qsizetype p = 0; p < slotA->params.size() && p < slotB->params.size(); ++p) {
            const ChainParam &pa = slotA->params.at(p);
            const ChainParam &pb = slotB->params.at(p);
            named.insert(pa.algId);
            if (!sameValue(pa.value, pb.value))
                changes.append(
                    {int(i), pa.name, jsonValue(pa.value), jsonValue(pb.value), pa.unit});
        }
        // A module the catalogue lacks, or words past its parameters, still
        // make two presets differ.
        const qsizetype words = std::max(slotA->words.size(), slotB->words.size());
        for (qsizetype w = 0; w < words; ++w) {
            const std::optional<double> wa = word(*slotA, w);
            const std::optional<double> wb = word(*slotB, w);
            if (!named.contains(int(w)) && !sameValue(wa, wb))
                changes.append({int(i), wordName(w), jsonValue(wa), jsonValue(wb), {}});
        }
    }
    return changes;
}

QJsonObject ChainDiff::toJson(const QList<ChainChange> &changes)
{
    QJsonArray list;
    for (const ChainChange &change : changes) {
        list.append(QJsonObject {
            {u"slot"_s, change.slot ? QJsonValue(*change.slot) : QJsonValue(QJsonValue::Null)},
            {u"what"_s, change.what},
            {u"a"_s, change.a},
            {u"b"_s, change.b},
        });
    }
    return QJsonObject {{u"same"_s, changes.isEmpty()}, {u"changes"_s, list}};
}

QStringList ChainDiff::toText(const QList<ChainChange> &changes, const PresetChain &a)
{
    QStringList lines;
    for (const ChainChange &change : changes) {
        if (!change.slot) {
            lines << change.what + u": "_s + valueText(change.a, {}) + u" -> "_s
                    + valueText(change.b, {});
            continue;
        }
        const ChainSlot *slot = *change.slot < a.slots.size() ? &a.slots.at(*change.slot) : nullptr;
        QString where = u"slot "_s + PresetChainReader::slotLabel(*change.slot);
        if (slot && change.what != u"module"_s)
            where += u' ' + slot->module.value_or(QString::number(slot->fxid));
        lines << where + u' ' + change.what + u": "_s + valueText(change.a, change.unit) + u" -> "_s
                + valueText(change.b, change.unit);
    }
    return lines;
}
