#pragma once

#include "model/module_model.h"
#include "usb_tools/ZkMIDIMessage.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A preset's signal chain as a musician reads it: the payload's slot record
// joined with the model's module catalogue (names, categories, parameter names,
// ranges and units). Pure functions of their inputs: no device, no files.

struct ChainParam
{
    QString name; // the catalogue's English name
    QString nameZh; // from the module's Chinese parameter list; empty when it has none
    int algId = 0;
    std::optional<double> value; // none when the payload holds fewer words
    double min = 0;
    double max = 0;
    double step = 0;
    QString unit; // "%", "dB", "ms"; empty when the catalogue gives none

    friend bool operator==(const ChainParam &, const ChainParam &) = default;
};

struct ChainSlot
{
    int slot = 0; // 0-based, device order
    int index = 0; // from slotIndexList
    bool on = false;
    int fxid = 0;
    std::optional<QString> module; // none when the catalogue has no such id
    std::optional<QString> category;
    QList<ChainParam> params;
    // Every parameter word of the slot, also those the catalogue names no
    // parameter for (a module it lacks, or words beyond its parameter ids).
    QList<double> words;

    friend bool operator==(const ChainSlot &, const ChainSlot &) = default;
};

struct PresetChain
{
    QString name;
    int volume = 0;
    int bpm = 0;
    QString version;
    QString machine;
    QString model; // the port name of the model whose catalogue named the modules
    QList<ChainSlot> slots;

    friend bool operator==(const PresetChain &, const PresetChain &) = default;
};

struct PresetChainResult
{
    std::optional<PresetChain> chain;
    QString error; // why the payload cannot be taken apart; empty with a chain

    bool ok() const { return chain.has_value(); }
};

namespace PresetChainReader {

// A whole payload (number, name area, sub-records); catalogue may be null (every
// module then unnamed). model goes into the chain as given.
PresetChainResult read(const ZkByteList &payload, const ModuleModel *catalogue,
                       const QString &model);

// The one JSON shape the CLI prints and the tests read; "slot" counts from 1,
// as the texts do.
QJsonObject toJson(const PresetChain &chain);
// The head line, "Lead (Cinder Deck V1.2.0)", then one line per slot:
// "03 on  AMP  Brit Plexi  Gain=62 %  Bass=50 %".
QStringList toText(const PresetChain &chain);
QString headText(const PresetChain &chain);

// A slot that holds no module (id 0, which no catalogue names).
bool isEmpty(const ChainSlot &slot);
// The module's name, "(empty)" or "unknown module 4242".
QString moduleText(const ChainSlot &slot);

// A slot as the texts name it: 1-based, two digits ("03").
QString slotLabel(int slot);

// "62 %", "-6.5 dB", "(missing)" for a value the payload does not hold.
QString valueText(const ChainParam &param);

} // namespace PresetChainReader

// A .prst file taken apart without a device: its header names the model, whose
// catalogue the caller supplies through catalogueFor.
struct PrstChainSource
{
    QString model; // the port name in the header
    ZkByteList payload;
    QString error;
};

namespace PresetChainReader {

// The header's model and the checked payload (checksum, size, sub-records); a
// file of a model outside the family is refused with the reason.
PrstChainSource fromPrstFile(const QByteArray &file);

} // namespace PresetChainReader
