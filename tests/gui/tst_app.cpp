// Start-up: preferences, saved size, language, the frame and its options, and one
// window per user and home folder (the built program started as a user does).
#include "test_main.h"

#include "app_frame.h"
#include "app_test_support.h"
#include "pages/Connect/not_connected_widget.h"
#include "pages/Connect/product_picture.h"
#include "pages/home/home_guide_item.h"
#include "pages/home/home_guide_widget.h"
#include "pages/home/home_page.h"
#include "resource/app_identity.h"
#include "resource/localizations.h"
#include "runtime/durations.h"
#include "single_instance.h"
#include "startup.h"
#include "startup_preload.h"
#include "utils/sp_utils.h"
#include "widget/st_text.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <cstring>
#include <optional>

#if defined(Q_OS_LINUX)
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace tst_app {

using namespace Qt::StringLiterals;

namespace {

// Generous limits for a loaded machine; a start takes well under a second.
constexpr int startLimitMs = 60000;
constexpr int endLimitMs = 30000;

// The built program beside this test, with the home folder given (empty: this
// test's own), no device, and its first frame reported on standard output.
struct AppProcess
{
    QProcess process;
    QByteArray output;

    explicit AppProcess(const QString &home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"BREVANE_REPORT_FIRST_FRAME"_s, u"1"_s);
        if (!home.isEmpty()) {
            environment.insert(u"HOME"_s, home);
            environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
            environment.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
            environment.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
            environment.insert(u"XDG_RUNTIME_DIR"_s, home + u"/runtime"_s);
            environment.insert(u"BREVANE_SIM_STATE"_s, home + u"/sim-state"_s);
        }
        process.setProcessEnvironment(environment);
        process.setProgram(QCoreApplication::applicationDirPath() + u"/brevane-manager"_s);
    }

    ~AppProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(startLimitMs);
        }
    }

    // Started and showing its window.
    bool startWindow()
    {
        process.start();
        QDeadlineTimer deadline(startLimitMs);
        while (!output.contains("first-frame")) {
            if (deadline.hasExpired()
                || (process.state() == QProcess::NotRunning && process.bytesAvailable() == 0))
                return false;
            process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
            output += process.readAllStandardOutput();
        }
        return true;
    }

    // Started and ended by itself; its exit code (-1 when it crashed or hung).
    int runToEnd()
    {
        process.start();
        if (!process.waitForFinished(endLimitMs))
            return -1;
        output += process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

// What a program killed with a home folder leaves behind is removed.
void removeLeftovers(const QString &home)
{
    const QString key = SingleInstance::keyFor(home, home + u"/runtime"_s);
    QFile::remove(SingleInstance::lockPath(key));
    SingleInstance::removeLeftoverSocket(key);
}

#if defined(Q_OS_LINUX)
// Sends bytes to the running window's socket as a foreign caller would, and returns
// what came back before the window closed the connection (nullopt: no connection,
// or still open after limitMs).
std::optional<QByteArray> askRaw(const QString &key, const QByteArray &bytes, int limitMs)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(QDir(QDir::tempPath()).filePath(key));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return std::nullopt;
    if (!bytes.isEmpty() && ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) < 0)
        return std::nullopt;
    QByteArray answer;
    const QDeadlineTimer deadline(limitMs);
    while (!deadline.hasExpired()) {
        // The window answers on this thread's event loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pollfd entry {fd, POLLIN, 0};
        if (::poll(&entry, 1, 10) <= 0)
            continue;
        char chunk[256];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return answer; // closed by the window
        answer.append(chunk, got);
    }
    return std::nullopt;
}
#endif

} // namespace

class TestApp : public QObject
{
    Q_OBJECT

public:
    // A system locale that is neither English nor Chinese, to see where the language comes from.
    static void initMain()
    {
        qputenv("LC_ALL", "de_DE.UTF-8");
        qputenv("LANG", "de_DE.UTF-8");
    }

private:
    QApplication *application()
    {
        return qobject_cast<QApplication *>(QCoreApplication::instance());
    }

    static QStringList guideTitles(MyApp &frame)
    {
        QStringList titles;
        for (HomeGuideItem *item : frame.homePage()->guide()->items())
            titles << item->title();
        return titles;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // No model plugged: these tests look at the first screen, the one
        // without a device, and the stand-in's default model would replace it
        // as soon as the scan found it.
        qputenv("BREVANE_SIM_DEVICES", "");
        TestDurations::shorten();
        setApplicationIdentity();
        PreferenceUtils::init();
    }

    void init() { PreferenceUtils::store().clear(); }

    void emptyPreferencesGiveDefaultSizeAndTheLocaleLanguage()
    {
        auto frame = startApplication(*application());
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));

        QCOMPARE(frame->windowTitle(), u"Brevane Manager"_s);
        QCOMPARE(frame->size(), QSize(950, 740));
        QCOMPARE(frame->minimumSize(), QSize(950, 740));
        QVERIFY(frame->isVisible());
        // main() sets a German system locale for this executable.
        QCOMPARE(frame->language(), u"de"_s);
        QCOMPARE(QLocale().language(), QLocale::English);
        QCOMPARE(guideTitles(*frame), QStringList {u"Firmware Upgrade"_s});

        // Never placed with its title bar above or left of the usable screen.
        const QRect available = frame->screen()->availableGeometry();
        QVERIFY(frame->x() >= available.left());
        QVERIFY(frame->y() >= available.top());
    }

    void savedSizeIsRestored_data()
    {
        QTest::addColumn<QVariant>("width");
        QTest::addColumn<QVariant>("height");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("stored 1200 x 800")
            << QVariant(1200.0) << QVariant(800.0) << QSize(1200, 800);
        QTest::newRow("fractions round") << QVariant(1100.6) << QVariant(790.2) << QSize(1101, 790);
        QTest::newRow("below the minimum") << QVariant(600.0) << QVariant(400.0) << QSize(950, 740);
        QTest::newRow("damaged values") << QVariant(u"wide"_s) << QVariant(-5.0) << QSize(950, 740);
    }

    void savedSizeIsRestored()
    {
        QFETCH(QVariant, width);
        QFETCH(QVariant, height);
        QFETCH(QSize, expected);
        PreferenceUtils::store().setValue(u"window_width"_s, width);
        PreferenceUtils::store().setValue(u"window_height"_s, height);

        auto frame = startApplication(*application());
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QCOMPARE(frame->size(), expected);
        QCOMPARE(frame->minimumSize(), QSize(950, 740));
    }

    void storedLanguageChoosesTheTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("guideTitle");
        QTest::addColumn<QString>("menuText");
        QTest::addColumn<QLocale::Language>("locale");
        QTest::newRow("zh") << u"zh"_s << u"固件升级"_s << u"菜单"_s << QLocale::Chinese;
        QTest::newRow("en") << u"en"_s << u"Firmware Upgrade"_s << u"Menu"_s << QLocale::English;
        QTest::newRow("fr") << u"fr"_s << u"Firmware Upgrade"_s << u"Menu"_s << QLocale::English;
        QTest::newRow("zh_CN is not zh")
            << u"zh_CN"_s << u"Firmware Upgrade"_s << u"Menu"_s << QLocale::English;
    }

    void storedLanguageChoosesTheTexts()
    {
        QFETCH(QString, stored);
        QFETCH(QString, guideTitle);
        QFETCH(QString, menuText);
        QFETCH(QLocale::Language, locale);
        PreferenceUtils::store().setValue(u"software_language"_s, stored);

        auto frame = startApplication(*application());
        QCOMPARE(frame->language(), stored);
        QCOMPARE(guideTitles(*frame), QStringList {guideTitle});
        auto *menuLabel = frame->findChild<StText *>(u"homeMenuText"_s);
        QVERIFY(menuLabel);
        QCOMPARE(menuLabel->text(), menuText);
        QCOMPARE(QLocale().language(), locale);
        QCOMPARE(frame->locale().language(), locale);
    }

    void theFirstScreenShowsThePicturesDecodedBesideIt()
    {
        auto frame = startApplication(*application());
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        auto *brand = frame->findChild<ProductPicture *>(u"brandPicture"_s);
        QVERIFY(brand);
        QVERIFY(brand->hasPicture());
        QVERIFY(!frame->homePage()->guide()->logo()->pixmap().isNull());

        // A preloaded picture is the one a plain read gives; what was not
        // preloaded, or was taken already, is read on the spot.
        const QString picture = u":/"_s + QString::fromUtf16(NotConnectedWidget::brandPicture);
        const QImage plain(picture);
        QVERIFY(!plain.isNull());
        StartupPreload::start({picture}, QApplication::font());
        QCOMPARE(StartupPreload::takeImage(picture), plain);
        QCOMPARE(StartupPreload::takeImage(picture), plain);
        QVERIFY(StartupPreload::takeImage(u":/assets/no-such-picture.png"_s).isNull());
    }

    void theSharedStateIsReachableWhileTheFrameIsOpen()
    {
        {
            auto frame = startApplication(*application());
            QCOMPARE(MyApp::current(), frame.get());
            QVERIFY(pageProvider() && themeProvider() && moduleProvider() && deviceDataProvider());
            QCOMPARE(pageProvider(), frame->pageProvider());
        }
        QVERIFY(!MyApp::current());
        QVERIFY(!pageProvider());
    }

    void closingTheWindowEndsTheRun()
    {
        QTimer::singleShot(200, this, [] {
            if (MyApp *frame = MyApp::current())
                frame->close();
        });
        QCOMPARE(runApplication(*application()), 0);
        QVERIFY(!MyApp::current());
    }

    void screenshotOptionTakesAPictureAndQuits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"window.png"_s);
        const QStringList arguments {u"brevane-manager"_s, u"--screenshot"_s, path,
                                     u"--screenshot-delay=50"_s};
        QString error;
        const auto options = parseStartupOptions(arguments, &error);
        QVERIFY2(options, qPrintable(error));
        QCOMPARE(options->screenshotPath, path);
        QCOMPARE(options->screenshotDelayMs, 50);
    }

    void malformedOptionsAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no file") << QStringList {u"app"_s, u"--screenshot"_s};
        QTest::newRow("empty file") << QStringList {u"app"_s, u"--screenshot="_s};
        QTest::newRow("delay not a number")
            << QStringList {u"app"_s, u"--screenshot-delay"_s, u"soon"_s};
        QTest::newRow("negative delay") << QStringList {u"app"_s, u"--screenshot-delay=-4"_s};
    }

    void malformedOptionsAreRefused()
    {
        QFETCH(QStringList, arguments);
        QString error;
        QVERIFY(!parseStartupOptions(arguments, &error));
        QVERIFY(!error.isEmpty());
    }

    // --help and --version answer at once, before any window; anything else starts it.
    void informationRequests_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code"); // -1: no answer, the program starts
        QTest::addColumn<QString>("printed"); // its first line

        QTest::newRow("version") << QStringList {u"app"_s, u"--version"_s} << 0
                                 << u"brevane-manager " BREVANE_PROJECT_VERSION ""_s;
        QTest::newRow("help") << QStringList {u"app"_s, u"--help"_s} << 0
                              << u"Usage: brevane-manager [OPTIONS]"_s;
        QTest::newRow("short help") << QStringList {u"app"_s, u"-platform"_s, u"xcb"_s, u"-h"_s}
                                    << 0 << u"Usage: brevane-manager [OPTIONS]"_s;
        QTest::newRow("screenshot")
            << QStringList {u"app"_s, u"--screenshot"_s, u"a.png"_s} << -1 << QString();
        QTest::newRow("malformed, reported by the start")
            << QStringList {u"app"_s, u"--version"_s, u"--screenshot-delay=soon"_s} << -1
            << QString();
    }

    void informationRequests()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, printed);
        QString text;
        QTextStream out(&text);
        const std::optional<int> answer = answerInformationRequest(arguments, out);
        out.flush();
        QCOMPARE(answer.value_or(-1), code);
        QCOMPARE(text.section(u'\n', 0, 0), printed);
    }

    // ---- one window per user and home folder ------------------------------------------

    void aSecondStartHandsOverToTheFirst()
    {
        QTemporaryDir home;
        QTemporaryDir otherHome;
        QVERIFY(home.isValid() && otherHome.isValid());
        {
            AppProcess first(home.path());
            QVERIFY2(first.startWindow(), first.process.readAllStandardError().constData());

            // The second start asks the first to raise its window, is answered, and ends
            // without a window of its own.
            AppProcess second(home.path());
            QCOMPARE(second.runToEnd(), 0);
            QVERIFY(!second.output.contains("first-frame"));
            QCOMPARE(second.process.readAllStandardError(), QByteArray());
            QCOMPARE(first.process.state(), QProcess::Running);

            // Another home folder (another user) has a window of its own.
            AppProcess elsewhere(otherHome.path());
            QVERIFY(elsewhere.startWindow());
            QCOMPARE(first.process.state(), QProcess::Running);
        }
        removeLeftovers(home.path());
        removeLeftovers(otherHome.path());
    }

    void aKilledFirstStartDoesNotBlockTheNext()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString lock = SingleInstance::lockPath(
            SingleInstance::keyFor(home.path(), home.path() + u"/runtime"_s));
        {
            AppProcess killed(home.path());
            QVERIFY(killed.startWindow());
            killed.process.kill();
            QVERIFY(killed.process.waitForFinished(startLimitMs));
        }
        QVERIFY2(QFile::exists(lock), "the killed program left no lock behind");
        {
            AppProcess next(home.path());
            QVERIFY2(next.startWindow(), next.process.readAllStandardError().constData());
            // ...and it holds the lock now: a further start hands over to it.
            AppProcess after(home.path());
            QCOMPARE(after.runToEnd(), 0);
            QVERIFY(!after.output.contains("first-frame"));
        }
        removeLeftovers(home.path());
    }

#if defined(Q_OS_LINUX)
    // The one-window check is on the way to the first frame: it must not load the
    // network library (and the Kerberos and proxy libraries that come with it).
    void theStartLoadsNoNetworkLibrary()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        {
            AppProcess first(home.path());
            QVERIFY(first.startWindow());
            QFile maps(u"/proc/%1/maps"_s.arg(first.process.processId()));
            QVERIFY(maps.open(QIODevice::ReadOnly));
            const QByteArray mapped = maps.readAll();
            QVERIFY(mapped.contains("libQt6Widgets"));
            QVERIFY(!mapped.contains("libQt6Network"));
        }
        removeLeftovers(home.path());
    }

    // The start's workers that readied the fonts leave once done, with their font
    // engines: a font file mapped twice is one that a worker still holds.
    void theStartWorkersLeaveWithTheirFonts()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        {
            AppProcess first(home.path());
            QVERIFY(first.startWindow());
            const auto fontMappings = [&first] {
                QFile maps(u"/proc/%1/maps"_s.arg(first.process.processId()));
                if (!maps.open(QIODevice::ReadOnly))
                    return -1;
                QHash<QByteArray, int> count;
                int most = 0;
                for (const QByteArray &line : maps.readAll().split('\n')) {
                    const QByteArray file = line.mid(line.indexOf('/'));
                    if (line.contains('/') && file.contains("/fonts/")
                        && line.contains(" 00000000 "))
                        most = qMax(most, ++count[file]);
                }
                return most;
            };
            QVERIFY(fontMappings() >= 1); // the window's own text
            QTRY_COMPARE_WITH_TIMEOUT(fontMappings(), 1, 10000);
        }
        removeLeftovers(home.path());
    }

    void aCallerThatIsNotOursIsDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("another line") << QByteArray("hello\n");
        QTest::newRow("the request without its line end") << QByteArray("raise");
        QTest::newRow("too long without a line end") << QByteArray(100, 'r');
        QTest::newRow("nothing") << QByteArray();
    }

    void aCallerThatIsNotOursIsDropped()
    {
        QFETCH(QByteArray, bytes);
        Durations::Override durations;
        durations->instanceHandover = std::chrono::milliseconds(300);
        const QString key = SingleInstance::keyFor(u"/nonexistent/home"_s,
                                                   QString::fromLatin1(QTest::currentDataTag()));
        SingleInstance instance(key);
        QString message;
        QCOMPARE(instance.start(&message), SingleInstance::Role::first);
        QSignalSpy raised(&instance, &SingleInstance::raiseRequested);

        // Dropped without an answer (a silent caller once its time is up).
        QCOMPARE(askRaw(key, bytes, startLimitMs), QByteArray());
        QCOMPARE(raised.size(), 0);
        // The window still answers a real request.
        QCOMPARE(askRaw(key, "raise\n", startLimitMs), QByteArray("raised\n"));
        QCOMPARE(raised.size(), 1);
    }
#endif

    // The running window comes to the front when a second start hands over.
    void theRunningWindowIsRaised()
    {
        SingleInstance instance(SingleInstance::defaultKey());
        QString message;
        QCOMPARE(instance.start(&message), SingleInstance::Role::first);
        QCOMPARE(message, QString());
        auto frame = startApplication(*application());
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        connect(&instance, &SingleInstance::raiseRequested, frame.get(),
                [window = frame.get()] { SingleInstance::bringToFront(window); });
        QSignalSpy raised(&instance, &SingleInstance::raiseRequested);
        frame->showMinimized();
        QTRY_VERIFY(frame->isMinimized());

        // This test's own home folder: the program hands over to this process.
        AppProcess second({});
        second.process.start();
        QTRY_VERIFY_WITH_TIMEOUT(second.process.state() == QProcess::NotRunning, startLimitMs);
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        QCOMPARE(raised.size(), 1);
        QVERIFY(!frame->isMinimized());
        QVERIFY(frame->isVisible());
        QTRY_VERIFY(frame->isActiveWindow());
    }

    void otherOptionsAreLeftToTheirOwners()
    {
        QString error;
        const auto options = parseStartupOptions(
            {u"app"_s, u"--native-lib"_s, u"/tmp/lib.so"_s, u"-platform"_s, u"offscreen"_s},
            &error);
        QVERIFY(options);
        QVERIFY(options->screenshotPath.isEmpty());
    }
};

BREVANE_TEST_MAIN(TestApp)

} // namespace tst_app

#include "tst_app.moc"
