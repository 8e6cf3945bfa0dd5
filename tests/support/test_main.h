#pragma once
// The tests of one layer are one executable; each tests/<layer>/tst_<area>.cpp
// registers its test class under "<layer>_tst_<area>", and CTest runs the
// executable with that name first (tests/every_test/test_runner.cpp). Linking
// and generating one executable per layer instead of one per area is most of
// what a fresh build of the tests costs.
//
// The files are compiled in batches (unity builds): each keeps its code, from
// the line after its includes to its moc include, in a namespace of its own
// name (namespace tst_<area>), which scripts/test-area-namespaces.py puts in
// and CTest checks. moc must see that namespace: helpers whose raw strings hold
// unbalanced braces stand between #ifndef Q_MOC_RUN and #endif.
//
// BREVANE_TEST_MAIN(Class) and BREVANE_TEST_GUILESS_MAIN(Class) stand where
// QTEST_MAIN and QTEST_GUILESS_MAIN would, and do what they do: the
// application object of the kind named, Class::initMain() before it, 96 dpi.

#include <QCoreApplication>
#include <QTest>

namespace BrevaneTests {

using AreaMain = int (*)(int argc, char **argv);

// Registers an area's main under the name made from its source path; returns
// true so that a namespace-scope constant can hold the call.
bool registerArea(const char *sourcePath, AreaMain areaMain);

// The application object, made as Qt Test makes it.
template<typename Application, typename TestObject>
int runArea(int argc, char **argv, const char *sourcePath)
{
    QTest::Internal::callInitMain<TestObject>();
    Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestObject test;
    QTest::setMainSourcePath(sourcePath);
    return QTest::qExec(&test, argc, argv);
}

} // namespace BrevaneTests

#define BREVANE_TEST_MAIN_AS(Application, TestObject)                                              \
    namespace {                                                                                    \
    const bool brevaneAreaRegistered##TestObject =                                                 \
        BrevaneTests::registerArea(__FILE__, [](int argc, char **argv) {                           \
            return BrevaneTests::runArea<Application, TestObject>(argc, argv, __FILE__);           \
        });                                                                                        \
    }

#define BREVANE_TEST_GUILESS_MAIN(TestObject) BREVANE_TEST_MAIN_AS(QCoreApplication, TestObject)
// The widget tests include QApplication themselves.
#define BREVANE_TEST_MAIN(TestObject) BREVANE_TEST_MAIN_AS(QApplication, TestObject)
