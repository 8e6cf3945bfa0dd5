// The module catalogue: the readers with their required and defaulted fields,
// the slot ids taken from a catalogue, and loading the catalogue of the
// connected model.
#include "test_main.h"

#include "data_fixture.h"

#include "model/module_model.h"

#include <QJsonDocument>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <memory>

namespace tst_catalogue {

using namespace Qt::StringLiterals;
using namespace DataFixture;

namespace {

// Parses the text and gives its top-level object; on malformed text or a top level that is not an
// object, QJsonDocument yields an empty object, so a bad literal shows up as a reader failure in
// the test that uses it.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Runs the task to completion through QCoro::waitFor and gives its result; the task is taken by
// rvalue, so a stored task must be passed with std::move, as newerLoadWins does.
template<class T> T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// A catalogue with an "IR" category (user IRs 101 and 103 around another type),
// a "CAB" category with user IR 401, and a "Clone" category.
const QByteArray slotCatalogue = R"({"modules": [
  {"name": "IR", "moduleId": 10, "module": [
    {"fxid": 101, "type": "User IR"},
    {"fxid": 102, "type": "Factory IR"},
    {"fxid": "103", "type": "User IR"}]},
  {"name": "AMP", "moduleId": 3, "module": [
    {"fxid": 301, "type": "User IR", "alg": [{"algId": 1, "min": 0, "max": 10, "step": 1}]}]},
  {"name": "CAB", "moduleId": 4, "module": [
    {"fxid": 401, "type": "User IR"}, {"fxid": 402, "type": "Cab"}]},
  {"name": "Clone", "moduleId": 11, "module": [
    {"fxid": 1101, "type": "Clone"}, {"fxid": 1102, "type": "Sound Clone"},
    {"fxid": 1103, "type": "Capture"}]}
]})";

} // namespace

// Qt Test cases for the catalogue: the Alg and Module readers on single objects,
// ModuleModel::fromJson on whole documents, the slot ids ModuleProvider gathers from a catalogue
// text, and the catalogue chosen for each connected simulated model.
class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test, so each test sees the variable set and empty.
    void initTestCase() { qputenv("BREVANE_SIM_DEVICES", ""); }

    // ---- readers -----------------------------------------------------------

    void algValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("algId");
        QTest::addColumn<int>("sync");
        QTest::addColumn<int>("knobId");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("step");

        // Plain JSON numbers; max is given because the reader needs it, but only the other fields
        // are compared.
        QTest::newRow("numbers") << QByteArray(
            R"({"algId": 3, "sync": 1, "knobId": 2, "min": 1.5, "max": 9, "step": 0.5})")
                                 << 3 << 1 << 2 << 1.5 << 0.5;
        // Every number written as text must be converted: "2" as step gives 2.0 and "1.5" as min
        // gives 1.5.
        QTest::newRow("texts") << QByteArray(
            R"({"algId": "3", "sync": "1", "knobId": "2", "min": "1.5", "max": "9", "step": "2"})")
                               << 3 << 1 << 2 << 1.5 << 2.0;
        // Missing sync and knobId read as 0, unlike the required fields exercised in algErrors.
        QTest::newRow("sync and knobId absent")
            << QByteArray(R"({"algId": 7, "min": -12, "max": 12, "step": 1})") << 7 << 0 << 0
            << -12.0 << 1.0;
        // A real with no fraction is accepted as an integer, 4.0 giving algId 4, while algErrors
        // shows that 1.5 for algId is refused.
        QTest::newRow("integer written as real")
            << QByteArray(R"({"algId": 4.0, "min": 0, "max": 1, "step": 1})") << 4 << 0 << 0 << 0.0
            << 1.0;
    }

    void algValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, algId);
        QFETCH(int, sync);
        QFETCH(int, knobId);
        QFETCH(double, min);
        QFETCH(double, step);
        // fromMap gives a result with ok(), error and value; the error is printed so a failing row
        // tells which field the reader objected to.
        const auto alg = Alg::fromMap(QJsonDocument::fromJson(json).object());
        QVERIFY2(alg.ok(), qPrintable(alg.error));
        QCOMPARE(alg.value->algId, algId);
        QCOMPARE(alg.value->sync, sync);
        QCOMPARE(alg.value->knobId, knobId);
        QCOMPARE(alg.value->min, min);
        QCOMPARE(alg.value->step, step);
    }

    void algErrors_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mentions");

        // Each row breaks one field; the error only has to contain the field's name, not a fixed
        // wording.
        QTest::newRow("no algId") << QByteArray(R"({"min": 0, "max": 1, "step": 1})") << u"algId"_s;
        QTest::newRow("no step") << QByteArray(R"({"algId": 1, "min": 0, "max": 1})") << u"step"_s;
        QTest::newRow("min not a number")
            << QByteArray(R"({"algId": 1, "min": "low", "max": 1, "step": 1})") << u"min"_s;
        QTest::newRow("algId a real")
            << QByteArray(R"({"algId": 1.5, "min": 0, "max": 1, "step": 1})") << u"algId"_s;
        // A boolean is refused for an integer field even though it could convert to 1.
        QTest::newRow("sync a bool")
            << QByteArray(R"({"algId": 1, "sync": true, "min": 0, "max": 1, "step": 1})")
            << u"sync"_s;
        // Null counts as a missing value for the required max.
        QTest::newRow("max null") << QByteArray(R"({"algId": 1, "min": 0, "max": null, "step": 1})")
                                  << u"max"_s;
        QTest::newRow("show not a list")
            << QByteArray(R"({"algId": 1, "min": 0, "max": 1, "step": 1, "show": 3})") << u"show"_s;
    }

    void algErrors()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, mentions);
        const auto alg = Alg::fromMap(QJsonDocument::fromJson(json).object());
        QVERIFY(!alg.ok());
        QVERIFY2(alg.error.contains(mentions), qPrintable(alg.error));
    }

    // Fields the reader does not turn into typed values stay as raw JSON: associationId stays an
    // array, paraEn an object, an absent remark is undefined, and defaultValue "0.5" keeps its
    // text form instead of becoming a number.
    void unconvertedValuesAreKept()
    {
        const auto module = Module::fromMap(object(R"({"fxid": 5, "fxtitle": "T", "name": "N",
            "type": "User IR", "associationId": [1, 2], "paraEn": {"a": 1},
            "alg": [{"algId": 1, "min": 0, "max": 1, "step": 1, "defaultValue": "0.5",
                     "show": [{"code": "x", "showValue": 3}]}]})"));
        QVERIFY2(module.ok(), qPrintable(module.error));
        QCOMPARE(module.value->fxidValue(), 5);
        QCOMPARE(module.value->typeText(), u"User IR"_s);
        QVERIFY(module.value->associationId.isArray());
        QVERIFY(module.value->paraEn.isObject());
        QVERIFY(module.value->remark.isUndefined());
        QCOMPARE(module.value->alg.size(), 1);
        QCOMPARE(module.value->alg[0].defaultValue.toString(), u"0.5"_s);
        QCOMPARE(module.value->alg[0].show[0].showValue.toInt(), 3);
    }

    void catalogueErrors_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mentions");

        // Whole-document errors, from unparsable bytes down to a field deep inside a category.
        QTest::newRow("malformed") << QByteArray(R"({"modules": [)") << u"malformed JSON"_s;
        QTest::newRow("not an object") << QByteArray("[1, 2]") << u"not a JSON object"_s;
        QTest::newRow("no modules") << QByteArray("{}") << u"modules"_s;
        QTest::newRow("category name not text")
            << QByteArray(R"({"modules": [{"name": 3, "moduleId": 1}]})") << u"name"_s;
        QTest::newRow("moduleId missing")
            << QByteArray(R"({"modules": [{"name": "IR"}]})") << u"moduleId"_s;
        QTest::newRow("moduleId a real")
            << QByteArray(R"({"modules": [{"name": "IR", "moduleId": 1.5}]})") << u"moduleId"_s;
        // Fixes the error path format: the category index and name, then the module index, then
        // the alg index, then the field.
        QTest::newRow("deep: where it is")
            << QByteArray(
                   R"({"modules": [{"name": "IR", "moduleId": 1, "module": [{"fxid": 1, "alg": [{"min": 0, "max": 1, "step": 1}]}]}]})")
            << u"modules[0]: IR: module[0]: alg[0]: missing required \"algId\""_s;
        QTest::newRow("module not an object")
            << QByteArray(R"({"modules": [{"name": "IR", "moduleId": 1, "module": [7]}]})")
            << u"module[0] is not an object"_s;
    }

    void catalogueErrors()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, mentions);
        const auto model = ModuleModel::fromJson(json);
        QVERIFY(!model.ok());
        QVERIFY2(model.error.contains(mentions), qPrintable(model.error));
    }

    // ---- slot ids ----------------------------------------------------------

    void slotIds_data()
    {
        // With the KRO9 flag the CAB category's user IR 401 joins the IR category's 101 and 103;
        // without it only the IR category counts. In both rows 102 (another type) and 301 (the AMP
        // category) are left out, and "103" given as text still yields 103.
        QTest::addColumn<bool>("isKro9");
        QTest::addColumn<QList<int>>("userIrs");

        QTest::newRow("KRO9 adds the CAB user IRs") << true << QList<int> {101, 103, 401};
        QTest::newRow("other models") << false << QList<int> {101, 103};
    }

    void slotIds()
    {
        QFETCH(bool, isKro9);
        QFETCH(QList<int>, userIrs);
        ModuleProvider provider;
        QSignalSpy finished(&provider, &ModuleProvider::loadFinished);
        QVERIFY(await(provider.initFromText(slotCatalogue, isKro9)));
        QCOMPARE(provider.userIrFxids, userIrs);
        // Only the "Clone" and "Sound Clone" types become clone slots; 1103 of type "Capture" is
        // skipped.
        QCOMPARE(provider.cloneFxids, (QList<int> {1101, 1102}));
        QVERIFY(provider.moduleModel.has_value());
        QCOMPARE(provider.moduleModel->modules.size(), 4);
        QVERIFY(provider.lastError.isEmpty());
        QCOMPARE(finished.count(), 1);
        // The load reports once, with true, through loadFinished's first argument.
        QCOMPARE(finished.first().first().toBool(), true);
    }

    void failedLoadKeepsThePreviousCatalogue()
    {
        ModuleProvider provider;
        QVERIFY(await(provider.initFromText(slotCatalogue, false)));
        // The spy is made after the first load, so it counts only the failing second one.
        QSignalSpy finished(&provider, &ModuleProvider::loadFinished);
        const QByteArray noAlgId = R"({"modules": [{"name": "IR", "moduleId": 10, "module": [
            {"fxid": 101, "type": "User IR", "alg": [{"min": 0, "max": 1, "step": 1}]}]}]})";
        QVERIFY(!await(provider.initFromText(noAlgId, false)));
        QVERIFY(provider.lastError.contains(u"algId"_s));
        // The failed load empties the slot ids but leaves the earlier moduleModel, so the two can
        // disagree after a failure.
        QVERIFY(provider.userIrFxids.isEmpty());
        QCOMPARE(provider.moduleModel->modules.size(), 4); // the earlier catalogue stays
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
    }

    void slotWithoutIntegerId()
    {
        ModuleProvider provider;
        const QByteArray text = R"({"modules": [{"name": "IR", "moduleId": 10, "module": [
            {"fxid": 101, "type": "User IR"}, {"fxid": "first", "type": "User IR"}]}]})";
        QVERIFY(!await(provider.initFromText(text, false)));
        QVERIFY2(provider.lastError.contains(u"fxid"_s), qPrintable(provider.lastError));
        // Ids gathered before the bad entry stay: 101 is kept, then "first" stops the load.
        QCOMPARE(provider.userIrFxids, QList<int> {101}); // what came before the failure
    }

    void newerLoadWins()
    {
        // Hold the worker pool so that both loads are still parsing when the second starts.
        QThreadPool &pool = *QThreadPool::globalInstance();
        // Saved so the pool's limit can be restored once the blocking job is freed.
        const int threads = pool.maxThreadCount();
        pool.setMaxThreadCount(1);
        // Shared, not on this stack: the job must never touch memory of a finished test.
        auto release = std::make_shared<QSemaphore>();
        auto started = std::make_shared<QSemaphore>();
        // The job captures the semaphores by shared_ptr value, so they outlive this test if the
        // job runs past it.
        pool.start([release, started] {
            started->release();
            release->acquire();
        });
        // Waits until the job has taken the only worker, so both loads below are started while
        // that worker is occupied.
        started->acquire(); // the only worker is held from here on

        ModuleProvider provider;
        auto first = provider.initFromText(slotCatalogue, true);
        const QByteArray other = R"({"modules": [{"name": "Clone", "moduleId": 11, "module": [
            {"fxid": 9, "type": "Clone"}]}]})";
        auto second = provider.initFromText(other, false);
        // Freed only after both initFromText calls have begun; the earlier call must then resolve
        // false and the later one true.
        release->release();
        pool.setMaxThreadCount(threads);
        QVERIFY(!await(std::move(first)));
        QVERIFY(await(std::move(second)));
        // Only the second catalogue's ids remain: no user IRs and clone 9.
        QVERIFY(provider.userIrFxids.isEmpty());
        QCOMPARE(provider.cloneFxids, QList<int> {9});
    }

    // ---- the shipped catalogues --------------------------------------------

    void noDeviceNoCatalogue()
    {
        Durations::Override durations;
        TestDurations::shorten();
        ModuleProvider provider;
        // With no catalogue asset path, init() resolves false, sets lastError and leaves
        // moduleModel unset.
        QVERIFY(ModuleProvider::catalogueAssetPath().isEmpty());
        QVERIFY(!await(provider.init()));
        QVERIFY(!provider.lastError.isEmpty());
        QVERIFY(!provider.moduleModel.has_value());
        ZkDeviceManager::resetForTests();
    }

    void shippedCatalogues_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("userIrs");

        // Each row names the simulated device's port, the resource the connected model must
        // select, and its user IR count; only the KRO9 row expects 6.
        QTest::newRow("KTR3") << u"Ember Scout"_s << u":/assets/data/ktr3_module_data.json"_s << 5;
        QTest::newRow("KTR7") << u"Cinder Deck"_s << u":/assets/data/ktr7_module_data.json"_s << 5;
        QTest::newRow("KVL8") << u"Veloran 4"_s << u":/assets/data/kvl8_module_data.json"_s << 5;
        QTest::newRow("KCB4") << u"TONEKILN"_s << u":/assets/data/kcb4_module_data.json"_s << 5;
        QTest::newRow("KRO9") << u"Reef Otter"_s << u":/assets/data/kro9_module_data.json"_s << 6;
    }

    void shippedCatalogues()
    {
        QFETCH(QString, port);
        QFETCH(QString, path);
        QFETCH(int, userIrs);
        // The simulator comes from the device library, which must load and resolve before any
        // device can be connected.
        QLibrary library(DeviceManager::libraryPath());
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        Sim sim;
        QVERIFY(sim.resolve(library));
        Durations::Override durations;
        TestDurations::shorten();
        sim.reset();
        {
            Rig rig;
            QSignalSpy loaded(rig.modules.get(), &ModuleProvider::loadFinished);
            const QByteArray portName = port.toUtf8();
            QVERIFY(rig.connect(sim, portName.constData()));
            // The asset path is chosen from the connected model right after connect, before the
            // catalogue has finished loading.
            QCOMPARE(ModuleProvider::catalogueAssetPath(), path);
            // The catalogue loads asynchronously, so the count is polled until loadFinished has
            // arrived once.
            DATA_TRY_COMPARE(loaded.count(), 1);
            QVERIFY2(loaded.first().first().toBool(), qPrintable(rig.modules->lastError));
            QCOMPARE(rig.modules->userIrFxids.size(), userIrs);
            // Every shipped model gives five clone slots, whatever its user IR count.
            QCOMPARE(rig.modules->cloneFxids.size(), 5);
        }
        sim.reset();
    }
};

BREVANE_TEST_GUILESS_MAIN(TestCatalogue)

} // namespace tst_catalogue

#include "tst_catalogue.moc"
