// The look-inside readers: a preset's chain from hand-made payloads, the diff of
// two chains, the facts and response of an IR, and the card of a tone model.
#include "test_main.h"

#include "preset_bytes.h"
#include "wav_builder.h"

#include "irs/import_ir_helper.h"
#include "look_inside/chain_diff.h"
#include "look_inside/ir_look.h"
#include "look_inside/look_sources.h"
#include "look_inside/nam_card.h"
#include "look_inside/preset_chain.h"
#include "model/module_model.h"
#include "readers/byte_order.h"
#include "readers/prst_file.h"
#include "usb_tools/device_manager.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace tst_look_inside {

using namespace Qt::StringLiterals;
using namespace PresetBytes;

namespace {

// Three modules in three categories: a drive of three parameters (one in dB), an
// amp whose parameter ids are not in list order and a volume whose two
// parameters share a name.
const QByteArray catalogueJson = R"({"modules": [
  {"name": "DRV", "moduleId": 2, "module": [
    {"fxid": 2001, "name": "Ember Drive", "paraCn": "增益，音色，电平", "alg": [
      {"name": "Gain", "algId": 0, "min": 0, "max": 100, "step": 1, "show": [{"showValue": "%"}]},
      {"name": "Tone", "algId": 1, "min": 0, "max": 100, "step": 1, "show": [{"showValue": "%"}]},
      {"name": "Level", "algId": 2, "min": -12, "max": 12, "step": 0.5, "show": [{"showValue": "dB"}]}]}]},
  {"name": "AMP", "moduleId": 3, "module": [
    {"fxid": 3001, "name": "Tarn Clean", "alg": [
      {"name": "Master", "algId": 1, "min": 0, "max": 10, "step": 0.1},
      {"name": "Gain", "algId": 0, "min": 0, "max": 10, "step": 0.1}]}]},
  {"name": "VOL", "moduleId": 9, "module": [
    {"fxid": 9001, "name": "Split Level", "alg": [
      {"name": "Level", "algId": 0, "min": 0, "max": 100, "step": 1, "show": [{"showValue": "%"}]},
      {"name": "Level", "algId": 1, "min": -12, "max": 12, "step": 1, "show": [{"showValue": "dB"}]}]}]}
]})";

const ModuleModel &catalogue()
{
    // Parsed once on first use and kept for the whole run, so the pointers handed to the reader
    // stay valid; the optional's value is taken without a check, so the JSON above must parse.
    static const ModuleModel model = *ModuleModel::fromJson(catalogueJson).value;
    return model;
}

Bytes words(const QList<float> &values)
{
    // Each float becomes one parameter word, in the order given.
    Bytes out;
    for (const float v : values)
        out << floatWord(v);
    return out;
}

// The test row "the all-ones word reads as -1" expects the reader to turn this word into -1.
const Bytes allOnes {0xFF, 0xFF, 0xFF, 0xFF};

// A payload of the given slots (module ids), mask and parameter words.
Bytes preset(qint64 mask, const QList<int> &ids, int params, const Bytes &paramWords,
             int volume = 80, int bpm = 120)
{
    // Declares ids.size() slots of params words each, puts volume and bpm in record 1, and names
    // the preset "Lead". paramWords run slot after slot: for ids {2001, 3001} with 3 words each,
    // words 0–2 belong to slot 1 and words 3–5 to slot 2.
    return payload(record(255, inner({{0, 2, 1, 1}, text("Ember Scout", 16)}))
                       + slotDefine(int(ids.size()), params)
                       + record(1, inner({le(volume, 2), le(bpm, 2)}))
                       + slotRecord(mask, ids, params, paramWords),
                   3, "Lead");
}

PresetChain chainOf(const Bytes &bytes)
{
    // Every chain in this file is read against the catalogue above, with "Ember Scout" as the
    // machine name passed in.
    const PresetChainResult result = PresetChainReader::read(bytes, &catalogue(), u"Ember Scout"_s);
    // A failed read only logs its error and returns an empty chain, so a broken payload shows up
    // as a failed comparison rather than a crash.
    if (!result.ok())
        qWarning() << result.error;
    return result.chain.value_or(PresetChain());
}

} // namespace

class TestLookInside : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- the chain ----------------------------------------------------------

    void chainSlots_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // the payload as bytes
        QTest::addColumn<QByteArray>("expected"); // the slots as compact JSON

        // Bit i of the mask switches slot i+1 on: 0b101 gives on, off, on.
        QTest::newRow("slot states from the mask")
            << ByteOrder::toByteArray(preset(0b101, {2001, 2001, 2001}, 0, {}))
            << QByteArray(R"([{"on":true},{"on":false},{"on":true}])");
        // An unknown id keeps its fxid, but module and category are null and no parameters are
        // listed, even though one word is there.
        QTest::newRow("a module id the catalogue lacks")
            << ByteOrder::toByteArray(preset(0b1, {4242}, 1, words({7})))
            << QByteArray(R"([{"fxid":4242,"module":null,"category":null,"params":[]}])");
        // Level has no word, so its value is null, while its unit, min and step still come from
        // the catalogue.
        QTest::newRow("fewer parameter words than the module has")
            << ByteOrder::toByteArray(preset(0b1, {2001}, 2, words({40, 55})))
            << QByteArray(R"([{"module":"Ember Drive","category":"DRV","params":[)"
                          R"({"name":"Gain","value":40},{"name":"Tone","value":55},)"
                          R"({"name":"Level","value":null,"unit":"dB","min":-12,"step":0.5}]}])");
        QTest::newRow("the all-ones word reads as -1")
            << ByteOrder::toByteArray(preset(0b1, {2001}, 3, words({10, 20}) + allOnes))
            << QByteArray(R"([{"params":[{"value":10},{"value":20},{"value":-1}]}])");
        // Words are matched by algId within the slot's run of words. Slot 2 has 4.5, 6.5, 0, so
        // Master (algId 1) gets 6.5 and Gain (algId 0) gets 4.5, although Master is listed first.
        QTest::newRow("values by parameter id, not list order")
            << ByteOrder::toByteArray(
                   preset(0b11, {2001, 3001}, 3, words({1, 2, 3, 4.5f, 6.5f, 0})))
            << QByteArray(R"([{"slot":1,"index":0},{"slot":2,"index":1,"fxid":3001,"params":[)"
                          R"({"name":"Master","algId":1,"value":6.5},)"
                          R"({"name":"Gain","algId":0,"value":4.5}]}])");
    }

    // Each expected slot lists only the fields the case is about.
    void chainSlots()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        const PresetChainResult result =
            PresetChainReader::read(ByteOrder::toByteList(bytes), &catalogue(), u"Ember Scout"_s);
        QVERIFY2(result.ok(), qPrintable(result.error));
        const QJsonArray slots =
            PresetChainReader::toJson(*result.chain).value(u"slots"_s).toArray();
        const QJsonArray want = QJsonDocument::fromJson(expected).array();
        QCOMPARE(slots.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i) {
            const QJsonObject got = slots.at(i).toObject();
            const QJsonObject wanted = want.at(i).toObject();
            // Only the keys present in the expected slot are compared, so each row can stay small.
            for (auto it = wanted.begin(); it != wanted.end(); ++it) {
                if (it.key() != u"params"_s) {
                    QCOMPARE(got.value(it.key()), it.value());
                    continue;
                }
                const QJsonArray gotParams = got.value(u"params"_s).toArray();
                const QJsonArray wantParams = it.value().toArray();
                // The number of parameters must match exactly, while each parameter is again
                // compared only on the keys it lists.
                QCOMPARE(gotParams.size(), wantParams.size());
                for (qsizetype p = 0; p < wantParams.size(); ++p) {
                    const QJsonObject wantParam = wantParams.at(p).toObject();
                    for (auto f = wantParam.begin(); f != wantParam.end(); ++f)
                        QCOMPARE(gotParams.at(p).toObject().value(f.key()), f.value());
                }
            }
        }
    }

    void chainHead()
    {
        // Volume 72 and bpm 96 are given explicitly, to check that they reach the head unchanged.
        const PresetChain chain = chainOf(preset(0b1, {2001}, 3, words({1, 2, 3}), 72, 96));
        const QJsonObject json = PresetChainReader::toJson(chain);
        QCOMPARE(json.value(u"name"_s).toString(), u"Lead"_s);
        QCOMPARE(json.value(u"volume"_s).toInt(), 72);
        QCOMPARE(json.value(u"bpm"_s).toInt(), 96);
        // The version string is read from the head record that preset() always writes.
        QCOMPARE(json.value(u"version"_s).toString(), u"V1.2.0"_s);
        QCOMPARE(json.value(u"machine"_s).toString(), u"Ember Scout"_s);
        QCOMPARE(json.value(u"model"_s).toString(), u"Ember Scout"_s);
        // Exactly the documented fields, at both levels.
        QCOMPARE(json.keys(),
                 QStringList({u"bpm"_s, u"machine"_s, u"model"_s, u"name"_s, u"slots"_s,
                              u"version"_s, u"volume"_s}));
        // QJsonObject::keys() is sorted, so these lists are in alphabetical order, not in the
        // order written.
        const QJsonObject slot = json.value(u"slots"_s).toArray().first().toObject();
        QCOMPARE(slot.keys(),
                 QStringList({u"category"_s, u"fxid"_s, u"index"_s, u"module"_s, u"on"_s,
                              u"params"_s, u"slot"_s}));
        QCOMPARE(slot.value(u"params"_s).toArray().first().toObject().keys(),
                 QStringList({u"algId"_s, u"max"_s, u"min"_s, u"name"_s, u"step"_s, u"unit"_s,
                              u"value"_s}));
        // The Chinese names follow the parameters' order.
        QCOMPARE(chain.slots.first().params.at(2).nameZh, u"电平"_s);
        // Each slot line gives a two-digit slot number, the on state, the category and the module
        // name, then each parameter with its value and unit.
        QCOMPARE(PresetChainReader::toText(chain).last(),
                 u"01 on  DRV  Ember Drive  Gain=1 %  Tone=2 %  Level=3 dB"_s);
    }

    // The device's own name and version as the payload gives them, each once.
    void chainHeadText_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("head");
        // The model comes first, and the machine is added after a comma only when it differs from
        // the model.
        QTest::newRow("the model names itself, version with its V")
            << u"Cinder Deck"_s << u"Cinder Deck"_s << u"V1.2.0"_s
            << u"Lead (Cinder Deck V1.2.0)"_s;
        QTest::newRow("another machine") << u"Cinder Deck"_s << u"Ember Scout"_s << u"V1.2.0"_s
                                         << u"Lead (Cinder Deck, Ember Scout V1.2.0)"_s;
        // A version without a leading V gets one.
        QTest::newRow("a version without its V")
            << u"Cinder Deck"_s << u"Cinder Deck"_s << u"1.3.0"_s << u"Lead (Cinder Deck V1.3.0)"_s;
        // With neither machine nor version, only the model is shown in the brackets.
        QTest::newRow("no machine, no version")
            << u"Cinder Deck"_s << QString() << QString() << u"Lead (Cinder Deck)"_s;
    }
    void chainHeadText()
    {
        QFETCH(QString, model);
        QFETCH(QString, machine);
        QFETCH(QString, version);
        QFETCH(QString, head);
        // Model, machine and version are overwritten after the read, so only toText's formatting
        // is tested here.
        PresetChain chain = chainOf(preset(0b1, {2001}, 3, words({1, 2, 3})));
        chain.model = model;
        chain.machine = machine;
        chain.version = version;
        QCOMPARE(PresetChainReader::toText(chain).first(), head);
    }

    // A slot with no module says so, not "unknown module 0".
    void emptySlotText()
    {
        // Mask 0b10 leaves slot 1 off and slot 2 on; id 0 is an empty slot.
        const PresetChain chain = chainOf(preset(0b10, {0, 4242}, 1, words({0, 1})));
        // mid(2) skips the two lines that come before the slot lines.
        QCOMPARE(PresetChainReader::toText(chain).mid(2),
                 QStringList({u"01 off -    (empty)"_s, u"02 on  -    unknown module 4242"_s}));
        QVERIFY(PresetChainReader::isEmpty(chain.slots.at(0)));
        QVERIFY(!PresetChainReader::isEmpty(chain.slots.at(1)));
    }

    void chainRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");

        const Bytes good = preset(0b1, {2001}, 3, words({1, 2, 3}));
        // A payload shorter than the head is refused, and the error message gives its length.
        QTest::newRow("shorter than a preset's head")
            << ByteOrder::toByteArray(good.first(12)) << u"preset payload of 12 bytes"_s;
        // Cutting 5 bytes off the end breaks the last record.
        QTest::newRow("a sub-record cut off")
            << ByteOrder::toByteArray(good.first(good.size() - 5)) << u"record"_s;
        QTest::newRow("slots named, no slot record")
            << ByteOrder::toByteArray(payload(slotDefine(3, 2)))
            << u"names 3 effect slots but holds no slot record"_s;
        QTest::newRow("slot record too short")
            << ByteOrder::toByteArray(payload(slotDefine(2, 4) + slotRecord(0b1, {2001}, 1)))
            << u"slot record"_s;
    }

    void chainRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const PresetChainResult result =
            PresetChainReader::read(ByteOrder::toByteList(bytes), &catalogue(), u"Ember Scout"_s);
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    }

    void chainWithoutCatalogue()
    {
        const PresetChainResult result =
            PresetChainReader::read(preset(0b1, {2001}, 1, words({5})), nullptr, u"X"_s);
        QVERIFY(result.ok());
        QCOMPARE(result.chain->slots.first().module, std::nullopt);
        QCOMPARE(result.chain->slots.first().fxid, 2001);
    }

    void prstFiles_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<bool>("damage");
        QTest::addColumn<QString>("error");

        QTest::newRow("own model") << QByteArray("Reef Otter") << false << QString();
        QTest::newRow("a model outside the family")
            << QByteArray("Other Box") << false << u"\"Other Box\", which is not a model"_s;
        QTest::newRow("checksum") << QByteArray("Reef Otter") << true << u"checksum"_s;
    }

    void prstFiles()
    {
        QFETCH(QByteArray, model);
        QFETCH(bool, damage);
        QFETCH(QString, error);
        const Bytes bytes = preset(0b1, {2001}, 1, words({5}));
        // The model name goes in as a 16-byte text next to the payload.
        QByteArray file = PrstFile::encode(text(model, 16), bytes);
        if (damage)
            file[file.size() - 1] = char(file.at(file.size() - 1) ^ 0x40);
        // On any refusal the source carries an error and an empty payload; otherwise it carries
        // the model name and the payload as encoded.
        const PrstChainSource source = PresetChainReader::fromPrstFile(file);
        if (error.isEmpty()) {
            QVERIFY2(source.error.isEmpty(), qPrintable(source.error));
            QCOMPARE(source.model, QString::fromUtf8(model));
            QCOMPARE(source.payload, bytes);
        } else {
            QVERIFY2(source.error.contains(error), qPrintable(source.error));
            QVERIFY(source.payload.isEmpty());
        }
    }

    // ---- the diff -----------------------------------------------------------

    void diff_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<QByteArray>("changes"); // compact JSON

        const auto bytes = [](const Bytes &b) {
            return ByteOrder::toByteArray(b);
        };
        // Slot 1 is Ember Drive with Gain 1, Tone 2 and Level 3. Slot 2 is Tarn Clean with Gain 4
        // and Master 5, plus a third word 0 that its two parameters leave unnamed.
        const Bytes base = preset(0b11, {2001, 3001}, 3, words({1, 2, 3, 4, 5, 0}));
        QTest::newRow("same") << bytes(base) << bytes(base) << QByteArray("[]");
        // Mask 0b01 turns slot 2 off, so the on state changes from 1 to 0.
        QTest::newRow("a slot switched off")
            << bytes(base) << bytes(preset(0b01, {2001, 3001}, 3, words({1, 2, 3, 4, 5, 0})))
            << QByteArray(R"([{"slot":2,"what":"on","a":1,"b":0}])");
        // When the module changes, its parameter words are not compared, so only the module line
        // is reported.
        QTest::newRow("another module: no parameter lines")
            << bytes(base) << bytes(preset(0b11, {2001, 4242}, 3, words({1, 2, 3, 9, 9, 9})))
            << QByteArray(R"([{"slot":2,"what":"module","a":3001,"b":4242,)"
                          R"("aModule":"Tarn Clean","bModule":null}])");
        // Tone changes from 2 to 2.5. Master is algId 1, so the second word of slot 2 changing
        // from 5 to 6 is reported as Master.
        QTest::newRow("parameter values")
            << bytes(base) << bytes(preset(0b11, {2001, 3001}, 3, words({1, 2.5f, 3, 4, 6, 0})))
            << QByteArray(R"([{"slot":1,"what":"Tone","a":2,"b":2.5},)"
                          R"({"slot":2,"what":"Master","a":5,"b":6}])");
        // With 2 words per slot, b has no Level and no third word for slot 2, so both are reported
        // with b null. Tarn Clean has no algId 2, so its third word is called "word 2".
        QTest::newRow("a value the other lacks")
            << bytes(base) << bytes(preset(0b11, {2001, 3001}, 2, words({1, 2, 4, 5})))
            << QByteArray(R"([{"slot":1,"what":"Level","a":3,"b":null},)"
                          R"({"slot":2,"what":"word 2","a":0,"b":null}])");
        // For a module not in the catalogue, words are named by their index.
        QTest::newRow("a module the catalogue lacks")
            << bytes(preset(0b11, {2001, 4242}, 3, words({1, 2, 3, 4, 5, 6})))
            << bytes(preset(0b11, {2001, 4242}, 3, words({1, 2, 3, 4, 7, 6})))
            << QByteArray(R"([{"slot":2,"what":"word 1","a":5,"b":7}])");
        QTest::newRow("a word past the catalogue's parameters")
            << bytes(base) << bytes(preset(0b11, {2001, 3001}, 3, words({1, 2, 3, 4, 5, 9})))
            << QByteArray(R"([{"slot":2,"what":"word 2","a":0,"b":9}])");
        QTest::newRow("a word one preset lacks")
            << bytes(preset(0b1, {4242}, 2, words({1, 2})))
            << bytes(preset(0b1, {4242}, 1, words({1})))
            << QByteArray(R"([{"slot":1,"what":"word 1","a":2,"b":null}])");
        // Volume and bpm changes have a null slot and come before the slot changes. The added slot
        // 3 has a null a and aModule.
        QTest::newRow("volume, tempo and a slot more")
            << bytes(base)
            << bytes(preset(0b111, {2001, 3001, 2001}, 3, words({1, 2, 3, 4, 5, 0}), 70, 90))
            << QByteArray(R"([{"slot":null,"what":"volume","a":80,"b":70},)"
                          R"({"slot":null,"what":"bpm","a":120,"b":90},)"
                          R"({"slot":3,"what":"module","a":null,"b":2001,)"
                          R"("aModule":null,"bModule":"Ember Drive"}])");
        // Emptying a slot is a module change to id 0, with bModule null.
        QTest::newRow("a slot emptied")
            << bytes(base) << bytes(preset(0b11, {2001, 0}, 3, words({1, 2, 3, 4, 5, 0})))
            << QByteArray(R"([{"slot":2,"what":"module","a":3001,"b":0,)"
                          R"("aModule":"Tarn Clean","bModule":null}])");
    }

    void diff()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(QByteArray, changes);
        const QList<ChainChange> found = ChainDiff::compare(chainOf(ByteOrder::toByteList(a)),
                                                            chainOf(ByteOrder::toByteList(b)));
        const QJsonObject json = ChainDiff::toJson(found);
        QCOMPARE(json.value(u"changes"_s).toArray(), QJsonDocument::fromJson(changes).array());
        // "same" is true only when the list of changes is empty.
        QCOMPARE(json.value(u"same"_s).toBool(), changes == "[]");
        // toText gives one line per change.
        QCOMPARE(ChainDiff::toText(found, chainOf(ByteOrder::toByteList(a))).size(), found.size());
    }

    void diffText_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<QStringList>("lines");

        const auto bytes = [](const Bytes &b) {
            return ByteOrder::toByteArray(b);
        };
        QTest::newRow("on/off and a value with its unit")
            << bytes(preset(0b1, {2001}, 3, words({1, 2, 3})))
            << bytes(preset(0b0, {2001}, 3, words({1, 2, -4.5f})))
            << QStringList({u"slot 01 Ember Drive on: on -> off"_s,
                            u"slot 01 Ember Drive Level: 3 dB -> -4.5 dB"_s});
        QTest::newRow("two parameters of one name, each its own unit")
            << bytes(preset(0b1, {9001}, 2, words({40, 3})))
            << bytes(preset(0b1, {9001}, 2, words({60, -3})))
            << QStringList({u"slot 01 Split Level Level: 40 % -> 60 %"_s,
                            u"slot 01 Split Level Level: 3 dB -> -3 dB"_s});
        QTest::newRow("a word the catalogue names nothing for")
            << bytes(preset(0b1, {4242}, 2, words({1, 2})))
            << bytes(preset(0b1, {4242}, 2, words({1, 2.5f})))
            << QStringList({u"slot 01 4242 word 1: 2 -> 2.5"_s});
        QTest::newRow("modules by name, an empty slot as such")
            << bytes(preset(0b11, {2001, 0}, 1, words({1, 0})))
            << bytes(preset(0b11, {4242, 3001}, 1, words({1, 0})))
            << QStringList({u"slot 01 module: Ember Drive -> unknown module 4242"_s,
                            u"slot 02 module: (empty) -> Tarn Clean"_s});
    }

    void diffText()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(QStringList, lines);
        const PresetChain chainA = chainOf(ByteOrder::toByteList(a));
        const PresetChain chainB = chainOf(ByteOrder::toByteList(b));
        QCOMPARE(ChainDiff::toText(ChainDiff::compare(chainA, chainB), chainA), lines);
    }

    // ---- the IR -------------------------------------------------------------

    void response_data()
    {
        QTest::addColumn<QList<double>>("samples");
        QTest::addColumn<double>("hz");
        QTest::addColumn<double>("db");
        QTest::addColumn<double>("tolerance");

        const QList<double> impulse {1.0};
        const QList<double> average {0.5, 0.5};
        // A single unit sample has a flat spectrum, so it reads 0 dB at every bin.
        QTest::newRow("impulse at 0 Hz") << impulse << 0.0 << 0.0 << 1e-4;
        QTest::newRow("impulse at 1 kHz") << impulse << 1001.2939 << 0.0 << 1e-4;
        QTest::newRow("impulse at 22.05 kHz") << impulse << 22050.0 << 0.0 << 1e-4;
        // At 0 Hz the two halves add up to 1, which is 0 dB.
        QTest::newRow("average at 0 Hz") << average << 0.0 << 0.0 << 1e-4;
        // |cos(pi f / fs)|: -3 dB where f = fs / 4.
        QTest::newRow("average at 11.025 kHz") << average << 11025.0 << -3.0103 << 1e-3;
        QTest::newRow("average at 22.05 kHz")
            << average << 22050.0 << IrLook::floorDb << 20.0; // silence, within float's reach
        // The delay only shifts phase, so the magnitude stays 0.5 at every frequency, and
        // 20·log10(0.5) ≈ -6.0206 dB.
        QTest::newRow("delayed half impulse")
            << QList<double>({0, 0, 0.5}) << 5000.0 << -6.0206 << 1e-3;
    }

    void response()
    {
        QFETCH(QList<double>, samples);
        QFETCH(double, hz);
        QFETCH(double, db);
        QFETCH(double, tolerance);
        const QList<double> spectrum = IrLook::spectrumDb(samples);
        // There are fftSize/2 + 1 bins, from 0 Hz up to half the sample rate.
        QCOMPARE(spectrum.size(), IrLook::fftSize / 2 + 1);
        // Maps the frequency to its nearest bin, so each row's Hz must fall on or near a bin
        // centre.
        const qsizetype bin = qRound(hz * IrLook::fftSize / IrLook::sampleRate);
        QVERIFY2(std::abs(spectrum.at(bin) - db) <= tolerance,
                 qPrintable(u"%1 dB at bin %2"_s.arg(spectrum.at(bin)).arg(bin)));
    }

    void responseBand()
    {
        const QList<QPointF> points = IrLook::response({1.0});
        QVERIFY(!points.isEmpty());
        QVERIFY(points.first().x() >= IrLook::lowestHz);
        // The first point must lie within one sampleRate/4096 step above lowestHz, and the last
        // within one step below highestHz.
        QVERIFY(points.first().x() < IrLook::lowestHz + IrLook::sampleRate / 4096);
        QVERIFY(points.last().x() <= IrLook::highestHz);
        QVERIFY(points.last().x() > IrLook::highestHz - IrLook::sampleRate / 4096);
        for (const QPointF &p : points)
            QVERIFY(std::abs(p.y()) < 1e-4);
    }

    void blockSamplesAndPeak()
    {
        // 24-bit mono at 44.1 kHz: the block is the file's samples, full scale 2^23.
        const QByteArray wav = WavBuilder::file(WavBuilder::formatPcm, 1, 44100, 24,
                                                WavBuilder::pcm24({4194304, -8388608, 0, 1}));
        const WavReader::IrRead read = WavReader::readIrBlock(wav);
        QVERIFY(read.isValid());
        const QList<double> samples = IrLook::blockSamplesOf(read.block);
        // The block is padded to blockSamples, even though the file holds only four samples.
        QCOMPARE(samples.size(), IrLook::blockSamples);
        QCOMPARE(samples.mid(0, 3), QList<double>({0.5, -1.0, 0.0}));
        // A peak of magnitude 1.0 is 0 dB.
        QCOMPARE(IrLook::peakDb(samples), 0.0);
        QVERIFY(std::abs(IrLook::peakDb({0.5, -0.25}) - -6.0206) < 1e-3);
        // Silence returns floorDb instead of negative infinity.
        QCOMPARE(IrLook::peakDb(QList<double>(512, 0.0)), IrLook::floorDb);
    }

    void irFacts_data()
    {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QStringList>("reasons");

        using namespace WavBuilder;
        QTest::newRow("24-bit mono 44.1 kHz")
            << file(formatPcm, 1, 44100, 24, pcm24(ramp(10, 1000))) << QString() << 1 << 44100 << 1
            << 24 << 10 << QStringList();
        // 12 interleaved stereo samples make 6 frames. Each way the file differs from 24-bit mono
        // at 44100 Hz adds its own reason.
        QTest::newRow("16-bit stereo 48 kHz")
            << file(formatPcm, 2, 48000, 16, pcm16(ramp(12, 100))) << QString() << 1 << 48000 << 2
            << 16 << 6
            << QStringList({u"16-bit samples, the device takes 24-bit"_s,
                            u"48000 Hz, the device takes 44100 Hz"_s,
                            u"2 channels, mixed down to mono"_s});
        // The file is written in the extensible layout, yet the facts are expected to report
        // format 3 and the 32-bit float samples.
        QTest::newRow("extensible float")
            << file(formatFloat, 1, 44100, 32, float32({0.5f, 0.25f}), 40) << QString() << 3
            << 44100 << 1 << 32 << 2 << QStringList({u"32-bit samples, the device takes 24-bit"_s});
        // A data chunk that claims more bytes than the file holds is read up to the file's end,
        // giving the 2 frames present.
        QTest::newRow("a data chunk longer than the file")
            << riff({fmtChunk(formatPcm, 1, 44100, 24), chunk("data", pcm24({1, 2}), 3000)})
            << QString() << 1 << 44100 << 1 << 24 << 2 << QStringList();
        // An odd-sized chunk followed by its pad byte must not push the data chunk out of step.
        QTest::newRow("odd LIST chunk with its pad byte")
            << riff({fmtChunk(formatPcm, 1, 44100, 24), paddedChunk("LIST", "INFOI"),
                     chunk("data", pcm24({1, 2, 3}))})
            << QString() << 1 << 44100 << 1 << 24 << 3 << QStringList();
        // An odd-sized chunk without its pad byte must still leave the data chunk readable, with
        // all 3 frames.
        QTest::newRow("odd iXML chunk without a pad byte")
            << riff({fmtChunk(formatPcm, 1, 44100, 24), chunk("iXML", "<BWFXML/>"),
                     chunk("data", pcm24({1, 2, 3}))})
            << QString() << 1 << 44100 << 1 << 24 << 3 << QStringList();
        QTest::newRow("not RIFF") << QByteArray("RIFX....WAVEfmt ") << u"not a RIFF WAVE"_s << 0
                                  << 0 << 0 << 0 << 0 << QStringList();
        QTest::newRow("data before format")
            << riff({chunk("data", pcm24({1, 2})), fmtChunk(formatPcm, 1, 44100, 24)})
            << u"no data chunk after"_s << 0 << 0 << 0 << 0 << 0 << QStringList();
        QTest::newRow("format chunk cut short")
            << riff({chunk("fmt ", QByteArray(10, '\1'))}) << u"format chunk is cut short"_s << 0
            << 0 << 0 << 0 << 0 << QStringList();
    }

    void irFacts()
    {
        QFETCH(QByteArray, wav);
        QFETCH(QString, error);
        const IrFactsResult result = IrLook::readFacts(wav);
        if (!error.isEmpty()) {
            QVERIFY(!result.facts);
            QVERIFY2(result.error.contains(error), qPrintable(result.error));
            return;
        }
        QVERIFY2(result.facts, qPrintable(result.error));
        QTEST(result.facts->format, "format");
        QTEST(int(result.facts->sampleRate), "rate");
        QTEST(result.facts->channels, "channels");
        QTEST(result.facts->bits, "bits");
        QTEST(int(result.facts->frames), "frames");
        QTEST(result.facts->reasons, "reasons");
        // The file is marked for normalising exactly when at least one reason was found.
        QCOMPARE(result.facts->normalise, !result.facts->reasons.isEmpty());
    }

    void formatNames_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("english");

        QTest::newRow("integer") << 1 << u"integer PCM"_s;
        QTest::newRow("float") << 3 << u"floating point"_s;
        QTest::newRow("another tag") << 6 << u"format 6"_s;
    }

    // One wording for the window (through its translation) and the command line.
    void formatNames()
    {
        QFETCH(int, format);
        QFETCH(QString, english);
        QCOMPARE(IrLook::formatName(format), english);
        const auto bracketed = [](const QString &text) -> QString {
            return u'[' + text + u']';
        };
        // The second argument wraps the English text, the way a translation function would, so
        // both callers share one wording.
        QCOMPARE(IrLook::formatName(format, bracketed), u'[' + english + u']');
    }

    // Without a library the preview still draws the file's samples, but what
    // "Import" would send is the import's own answer: a file that needs the
    // normaliser is refused.
    void irPreviewWithoutLibrary_data()
    {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<bool>("imported");

        using namespace WavBuilder;
        QList<int> impulse(600, 0);
        // A mono 24-bit impulse at half of full scale, in the device's own format, so the import
        // takes it unchanged.
        impulse[0] = 4194304;
        QTest::newRow("sent as it is") << file(formatPcm, 1, 44100, 24, pcm24(impulse)) << true;
        QList<int> stereo(2400, 0);
        // Stereo, 16-bit and 48 kHz all need the normaliser, which is unavailable without the
        // library, so the import refuses the file.
        stereo[0] = stereo[1] = 16384;
        QTest::newRow("needs the normaliser")
            << file(formatPcm, 2, 48000, 16, pcm16(stereo)) << false;
    }

    void irPreviewWithoutLibrary()
    {
        QFETCH(QByteArray, wav);
        QFETCH(bool, imported);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A manager whose library file is not there.
        DeviceManager::resetForTests();
        // The library path points into an empty temporary folder, so the manager has nothing to
        // load.
        DeviceManager::setLibraryPath(dir.filePath(u"7342USB.so"_s));
        // Runs on every exit, including an early return from a failed QVERIFY, so later tests get
        // a fresh manager with the default path.
        const auto restore = qScopeGuard([] {
            DeviceManager::resetForTests();
            DeviceManager::setLibraryPath({});
        });
        QVERIFY(!DeviceManager::instance().isLoaded());
        const QString path = dir.filePath(u"room.wav"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size());
        file.close();

        const LookSources::IrPreview preview = LookSources::irPreview(path);
        QVERIFY2(preview.ok(), qPrintable(preview.error));
        // Without the library nothing is converted, and the preview shows the file's own samples.
        QVERIFY(!preview.converted);
        QCOMPARE(preview.samples.size(), IrLook::blockSamples);
        QVERIFY(preview.peakDb > IrLook::floorDb);
        // The preview's import answer must match a direct readIrFiles call on the same path, field
        // by field.
        const IRPickerResult picked = ImportIRHelper::readIrFiles({path});
        QCOMPARE(preview.picked.validNames, picked.validNames);
        QCOMPARE(preview.picked.validPaths, picked.validPaths);
        QCOMPARE(preview.picked.validData, picked.validData);
        QCOMPARE(preview.picked.invalidReasons, picked.invalidReasons);
        QCOMPARE(preview.picked.validPaths, imported ? QStringList({path}) : QStringList());
    }

    // ---- the tone model -----------------------------------------------------

    void namCard_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("card"); // compact JSON

        // The weights are reported as a count (3 here), and the nested date object is dropped from
        // the metadata.
        QTest::newRow("every field")
            << QByteArray(R"({"version": "0.5.4", "architecture": "WaveNet", "config": {},
                 "sample_rate": 48000, "weights": [0.1, 0.2, 0.3],
                 "metadata": {"name": "Plexi", "modeled_by": "Ann", "gear_make": "Maker",
                   "gear_model": "Model 1", "gear_type": "amp", "tone_type": "crunch",
                   "loudness": -18.5, "input_level_dbu": 12, "date": {"year": 2024}}})")
            << QString()
            << QByteArray(R"({"architecture":"WaveNet","metadata":{"gear_make":"Maker",)"
                          R"("gear_model":"Model 1","gear_type":"amp","input_level_dbu":12,)"
                          R"("loudness":-18.5,"modeled_by":"Ann","name":"Plexi",)"
                          R"("tone_type":"crunch"},"sampleRate":48000,"version":"0.5.4",)"
                          R"("weights":3})");
        // Missing metadata becomes an empty object and a missing sample rate becomes null, while
        // an empty weights list counts 0.
        QTest::newRow("no metadata, no rate")
            << QByteArray(R"({"version": "0.5.0", "architecture": "Linear", "weights": []})")
            << QString()
            << QByteArray(R"({"architecture":"Linear","metadata":{},"sampleRate":null,)"
                          R"("version":"0.5.0","weights":0})");
        QTest::newRow("null and object metadata values are left out")
            << QByteArray(
                   R"({"architecture": "LSTM", "metadata": {"name": null, "gear_type": {}}})")
            << QString()
            << QByteArray(R"({"architecture":"LSTM","metadata":{},"sampleRate":null,)"
                          R"("version":"","weights":null})");
        QTest::newRow("not JSON") << QByteArray("{\"architecture\": ") << u"not JSON"_s
                                  << QByteArray();
        // Valid JSON that is not an object is refused.
        QTest::newRow("a list") << QByteArray("[1, 2]") << u"JSON object"_s << QByteArray();
        QTest::newRow("no architecture")
            << QByteArray(R"({"version": "0.5.0"})") << u"no architecture"_s << QByteArray();
    }

    void namCard()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QFETCH(QByteArray, card);
        const NamCardResult result = NamCardReader::read(json);
        if (!error.isEmpty()) {
            QVERIFY(!result.card);
            QVERIFY2(result.error.contains(error), qPrintable(result.error));
            return;
        }
        QVERIFY2(result.card, qPrintable(result.error));
        // The whole card is compared as compact text, which works because QJsonObject keeps its
        // keys sorted.
        QCOMPARE(QJsonDocument(NamCardReader::toJson(*result.card)).toJson(QJsonDocument::Compact),
                 card);
    }
};

BREVANE_TEST_GUILESS_MAIN(TestLookInside)

} // namespace tst_look_inside

#include "tst_look_inside.moc"
