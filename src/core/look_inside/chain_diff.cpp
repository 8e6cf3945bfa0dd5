/*
 * Compares two preset chains into a flat list of ChainChange, then renders that list as JSON or as
 * text lines. compare records volume and bpm first, then walks the slots by index up to the longer
 * chain. A slot that is missing on one side or holds a different module id gives a single module
 * change and nothing more. A slot with the same module gives its on/off, its parameters paired by
 * position, and any words no parameter claims. toJson and toText only read the list; toText also
 * takes chain a to name each slot's module.
 */
#include "chain_diff.h"

#include <QJsonArray>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

ChainChange valueChange(std::optional<int> slot, const QString &what, const QJsonValue &a,
                        const QJsonValue &b, const QString &unit = {})
{
    ChainChange change;
    change.slot = slot;
    change.what = what;
    change.a = a;
    change.b = b;
    change.unit = unit;
    return change;
}

ChainChange moduleChange(int slot, const ChainSlot *a, const ChainSlot *b)
{
    ChainChange change = valueChange(slot, u"module"_s, {}, {});
    const auto fill = [](const ChainSlot *from, QJsonValue &id, QString &text, QJsonValue &name) {
        // A side that lacks the slot becomes null for its id and catalogue name, and an empty
        // text.
        id = from ? QJsonValue(from->fxid) : QJsonValue(QJsonValue::Null);
        text = from ? PresetChainReader::moduleText(*from) : QString();
        name = from && from->module ? QJsonValue(*from->module) : QJsonValue(QJsonValue::Null);
    };
    fill(a, change.a, change.aText, change.aModule);
    fill(b, change.b, change.bText, change.bModule);
    return change;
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
    // A word past the slot's end is nullopt, so when one slot has more words the other side shows
    // as null, which the text prints as "(none)".
    return at < slot.words.size() ? std::optional<double>(slot.words.at(at)) : std::nullopt;
}

// Two words that are not numbers (NaN) hold the same setting when both are.
bool sameValue(const std::optional<double> &a, const std::optional<double> &b)
{
    // NaN never equals itself under ==, so without this check every NaN word would be reported as
    // a change.
    if (a && b && std::isnan(*a) && std::isnan(*b))
        return true;
    return a == b;
}

QString valueText(const QJsonValue &value, const QString &unit)
{
    if (value.isNull() || value.isUndefined())
        return u"(none)"_s;
    // Seven significant digits: 0.1234567891 prints as "0.1234568", and 1e8 as "1e+08".
    const QString number = QString::number(value.toDouble(), 'g', 7);
    return unit.isEmpty() ? number : number + u' ' + unit;
}

} // namespace

QList<ChainChange> ChainDiff::compare(const PresetChain &a, const PresetChain &b)
{
    QList<ChainChange> changes;
    if (a.volume != b.volume)
        changes.append(valueChange(std::nullopt, u"volume"_s, a.volume, b.volume));
    if (a.bpm != b.bpm)
        changes.append(valueChange(std::nullopt, u"bpm"_s, a.bpm, b.bpm));

    // With 3 slots in a and 5 in b, slots 3 and 4 each give a module change whose a side is null.
    const qsizetype count = std::max(a.slots.size(), b.slots.size());
    for (qsizetype i = 0; i < count; ++i) {
        const ChainSlot *slotA = i < a.slots.size() ? &a.slots.at(i) : nullptr;
        const ChainSlot *slotB = i < b.slots.size() ? &b.slots.at(i) : nullptr;
        // Once the module ids differ, the parameters are not compared, since they belong to
        // different modules.
        if (!slotA || !slotB || slotA->fxid != slotB->fxid) {
            changes.append(moduleChange(int(i), slotA, slotB));
            continue;
        }
        if (slotA->on != slotB->on)
            changes.append(valueChange(int(i), u"on"_s, int(slotA->on), int(slotB->on)));
        // The same module id names the same parameters in the same order.
        QSet<int> named;
        // Parameters are paired only up to the shorter list. Each parameter's algId is later
        // compared against word positions, so a word a parameter covers is not reported a second
        // time as "word N".
        for (qsizetype p = 0; p < slotA->params.size() && p < slotB->params.size(); ++p) {
            const ChainParam &pa = slotA->params.at(p);
            const ChainParam &pb = slotB->params.at(p);
            named.insert(pa.algId);
            if (!sameValue(pa.value, pb.value))
                changes.append(valueChange(int(i), pa.name, jsonValue(pa.value),
                                           jsonValue(pb.value), pa.unit));
        }
        // A module the catalogue lacks, or words past its parameters, still
        // make two presets differ.
        const qsizetype words = std::max(slotA->words.size(), slotB->words.size());
        for (qsizetype w = 0; w < words; ++w) {
            const std::optional<double> wa = word(*slotA, w);
            const std::optional<double> wb = word(*slotB, w);
            // For example, if the parameters cover words 0 and 2 and word 1 differs, the change is
            // named "word 1".
            if (!named.contains(int(w)) && !sameValue(wa, wb))
                changes.append(valueChange(int(i), wordName(w), jsonValue(wa), jsonValue(wb)));
        }
    }
    return changes;
}

QJsonObject ChainDiff::toJson(const QList<ChainChange> &changes)
{
    QJsonArray list;
    for (const ChainChange &change : changes) {
        QJsonObject item {
            {u"slot"_s, change.slot ? QJsonValue(*change.slot + 1) : QJsonValue(QJsonValue::Null)},
            {u"what"_s, change.what},
            {u"a"_s, change.a},
            {u"b"_s, change.b},
        };
        // Only module changes carry the catalogue names; for other changes those fields stay
        // unset.
        if (change.what == u"module"_s) {
            item.insert(u"aModule"_s, change.aModule);
            item.insert(u"bModule"_s, change.bModule);
        }
        list.append(item);
    }
    // same is true exactly when compare found nothing.
    return QJsonObject {{u"same"_s, changes.isEmpty()}, {u"changes"_s, list}};
}

QStringList ChainDiff::toText(const QList<ChainChange> &changes, const PresetChain &a)
{
    QStringList lines;
    for (const ChainChange &change : changes) {
        // Volume and bpm have no slot and are printed without a unit.
        if (!change.slot) {
            lines << change.what + u": "_s + valueText(change.a, {}) + u" -> "_s
                    + valueText(change.b, {});
            continue;
        }
        // The slot is looked up in chain a only; when a lacks it, no module name is added to the
        // line.
        const ChainSlot *slot = *change.slot < a.slots.size() ? &a.slots.at(*change.slot) : nullptr;
        QString where = u"slot "_s + PresetChainReader::slotLabel(*change.slot);
        QString from = valueText(change.a, change.unit);
        QString to = valueText(change.b, change.unit);
        if (change.what == u"module"_s) {
            from = change.aText.isEmpty() ? u"(none)"_s : change.aText;
            to = change.bText.isEmpty() ? u"(none)"_s : change.bText;
        } else if (change.what == u"on"_s) {
            from = change.a.toInt() ? u"on"_s : u"off"_s;
            to = change.b.toInt() ? u"on"_s : u"off"_s;
        }
        // Module lines already name both modules. Other lines add the module's catalogue name from
        // a, or its fxid number when the catalogue has no name.
        if (slot && change.what != u"module"_s)
            where += u' ' + slot->module.value_or(QString::number(slot->fxid));
        lines << where + u' ' + change.what + u": "_s + from + u" -> "_s + to;
    }
    return lines;
}
