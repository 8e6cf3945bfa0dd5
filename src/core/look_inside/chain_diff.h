#pragma once

#include "look_inside/preset_chain.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What differs between two chains: slots whose module or on/off differ, the
// parameters whose values differ in slots that hold the same module (words the
// catalogue names no parameter for as "word N", N the word's 0-based place),
// and the preset's volume and tempo. Pure functions.
struct ChainChange
{
    std::optional<int> slot; // 0-based; none for the preset's own volume and tempo
    QString what; // "module", "on", "volume", "bpm", the parameter's name or "word N"
    // Numbers, null where that preset lacks the value: on/off as 1 and 0, a
    // module by its id (0: the slot is empty).
    QJsonValue a;
    QJsonValue b;
    QString unit; // the parameter's unit; empty for the rest
    // A module change: the modules as the texts name them ("Ember Drive",
    // "(empty)", "unknown module 4242"; empty where the preset lacks the slot),
    // and the catalogue's names (null where it has none).
    QString aText;
    QString bText;
    QJsonValue aModule;
    QJsonValue bModule;

    friend bool operator==(const ChainChange &, const ChainChange &) = default;
};

namespace ChainDiff {

QList<ChainChange> compare(const PresetChain &a, const PresetChain &b);

// {"same": bool, "changes": [{"slot", "what", "a", "b"}]}: every field of one
// type. slot counts from 1 as the texts do (null for the preset's own values);
// a and b are numbers or null (see ChainChange); a module change adds
// "aModule" and "bModule", the names or null.
QJsonObject toJson(const QList<ChainChange> &changes);
// One line per change: "slot 04 AMP Gain: 50 % -> 62 %".
QStringList toText(const QList<ChainChange> &changes, const PresetChain &a);

} // namespace ChainDiff
