// The firmware screens of the connect page driving a real update through the
// stand-in: the file button, "Update Now" with its loading dialog, the update
// screen during and after a transfer, "Firmware Update" on a device found in its
// updater, and a cable pulled during the transfer.
#include "source_tree.h"
#include "test_main.h"

#include "app_test_support.h"
#include "pages/Connect/firmwareUpdateWidget.h"
#include "pages/Connect/firmware_up_widget.h"
#include "pages/Connect/not_connected_widget.h"
#include "provider/device_data_provider.h"
#include "scripted_ui_host.h"
#include "usb_tools/device_commands.h"
#include "widget/loading.h"
#include "widget/root_navigator.h"
#include "widget/spinners.h"
#include "widget/st_button.h"
#include "widget/st_text.h"
#include "widget/zk_progress_widget.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace tst_firmware_screens {

using namespace Qt::StringLiterals;
using BusWait::flushBus;
using BusWait::waitUntil;

namespace {

// The closing sentence both refusals in the updater append to their own text, so the expected
// toasts below are built as a prefix plus this constant and the wording changes in one place.
const QString leaveUpdater = u"The device stays in its updater: switch it off and on again to "
                             u"start the firmware it has, or update it with a newer file."_s;

// The name under which the sim knows the one device init() resets to; every per-device sim call
// here (firmwareVersion, setUpdaterMode, setFirmwareObjection, unplug, firmwareTransferCount)
// passes it.
constexpr const char *cinderDeck = "Cinder Deck";

// Joins the source tree's examples/firmware folder with a sample's name; the names carry model and
// version the tests assert against, e.g. ktr7-V1.3.0-newer.bin leaves the device on V1.3.0 and
// ktr7-V1.1.9-older.bin is refused against the V1.2.0 it runs.
QString example(const QString &name)
{
    return SourceTree::path(QStringLiteral("examples/firmware/")) + name;
}

// True only when a navigator exists, it has a top route and that route's content is a
// LoadingDialog; with no navigator or an empty stack it returns false instead of dereferencing
// null.
bool topIsLoadingPanel()
{
    NavigatorRoute *top = RootNavigator::current() ? RootNavigator::current()->topRoute() : nullptr;
    return top && qobject_cast<LoadingDialog *>(top->content());
}

} // namespace

// Each test opens the connect page against the sim, clicks its widgets with QTest and then checks
// three things: the screen the page shows, the toasts the scripted host collected, and the
// commands the sim counted.
class TestFirmwareScreens : public QObject
{
    Q_OBJECT

private:
    // Loaded once in initTestCase and reset in init(), so per-test settings such as
    // setUpdaterMode, setFirmwareObjection or dropAnswer must be made after init, at the start of
    // each test.
    AppTestSupport::Sim _sim;
    // The window holding the connect page; each test opens it, through openConnected or directly,
    // and cleanup() closes it.
    AppTestSupport::ConnectPageWindow _shown;
    // The device's data as the window keeps it: the version the device runs.
    std::unique_ptr<DeviceDataProvider> _data;
    // Made only after the window opens, so a test that opens the window without openConnected must
    // create it itself before it reads toasts or queues fileAnswers.
    std::unique_ptr<ScriptedUiHost> _ui; // pickers and toasts; routes stay real
    // Lives for the whole test case and holds the files tests make: the upper-case KTR7.BIN copy
    // and the a.prst drop file.
    QTemporaryDir _dir;

    ConnectPage *page() const { return _shown.page; }
    // Returns the page's current screen cast to Screen, or null when another screen is up, so
    // QVERIFY(screen<X>()) asserts which screen shows.
    template<class Screen> Screen *screen() const
    {
        return qobject_cast<Screen *>(page()->currentScreen());
    }

    // Opens the window, installs a fresh scripted host and waits for the page to reach status. For
    // connected it also asks for the global data and waits until the firmware version is known;
    // for connectedFirmware (device in its updater) it returns once the status matches. It returns
    // false at the first step that fails or times out.
    bool openConnected(ConnectionStatus status = ConnectionStatus::connected)
    {
        if (!_shown.open())
            return false;
        _ui = std::make_unique<ScriptedUiHost>();
        if (!waitUntil([&] { return page()->status() == status; }))
            return false;
        // Connected, the window asks the device what it runs; until it answers
        // no file passes the version check.
        if (status != ConnectionStatus::connected)
            return true;
        _data->requestGlobalData();
        return waitUntil([&] { return !_data->globalModel().firmWareVersion.isEmpty(); });
    }

    // Reads the version the sim holds for the device and formats it like the app's toasts, e.g. 1,
    // 3, 0 gives "V1.3.0"; outputs the sim leaves untouched give "V-1.-1.-1", which no comparison
    // matches.
    QString installed() const
    {
        int major = -1, minor = -1, patch = -1;
        _sim.firmwareVersion(cinderDeck, &major, &minor, &patch);
        return u"V%1.%2.%3"_s.arg(major).arg(minor).arg(patch);
    }

private Q_SLOTS:
    // Starts the app support over the sim once, failing with the library's error text. It shortens
    // the firmware gate to 60 ms for every test, and checks that the temporary directory and the
    // sample files exist before any test relies on them.
    void initTestCase()
    {
        QVERIFY2(AppTestSupport::startUp(_sim), qPrintable(_sim.library.errorString()));
        Durations::current().firmwareGate = Durations::ms(60);
        QVERIFY(_dir.isValid());
        QVERIFY2(QFile::exists(example(u"ktr7-V1.3.0-newer.bin"_s)), "sample files missing");
    }

    // The sim and its storage are reset before the device manager and the bus, and the data
    // provider is made last, once the bus has been flushed, so no message from the previous test
    // reaches it.
    void init()
    {
        _sim.reset(); // one "Cinder Deck", normal firmware
        _sim.resetStorage(nullptr);
        // The default timings; unpluggingDuringTheTransferShowsNotConnected raises the second
        // value to 5000 so the transfer is still running when the cable goes.
        _sim.setFirmwareTimings(80, 300);
        ZkDeviceManager::resetForTests();
        QVERIFY(AppTestSupport::flushBus());
        _data = std::make_unique<DeviceDataProvider>();
    }

    // Tears down the host first, then the window, then the data provider, and flushes the bus so
    // nothing queued is still pending when the next test starts.
    void cleanup()
    {
        _ui.reset();
        _shown.close();
        _data.reset();
        QVERIFY(AppTestSupport::flushBus());
    }

    // The whole path from the connected panel. A newer file is set, and one enterUpdater request
    // goes out under the loading dialog. The update screen then shows the progress, and the device
    // comes back in normal firmware on V1.3.0 with one success toast and no route left.
    void updateNowRestartsTransfersAndComesBack()
    {
        QVERIFY(openConnected());
        auto *panel = screen<FirmwareUpWidget>();
        QVERIFY(panel);
        panel->pathField()->setText(example(u"ktr7-V1.3.0-newer.bin"_s));
        QTest::mouseClick(panel->updateNowButton(), Qt::LeftButton);
        // The loading dialog covers the restart, over the content area right of
        // the guide column, and says what it waits for.
        QVERIFY(topIsLoadingPanel());
        {
            NavigatorRoute *top = RootNavigator::current()->topRoute();
            auto *loading = qobject_cast<LoadingDialog *>(top->content());
            QCOMPARE(loading->caption()->text(),
                     u"Waiting for the device to restart into its updater"_s);
            const QRect area = loading->geometry();
            // The dialog's left edge is at x = 180 and its right edge at the route's last pixel
            // column, so it covers the content area exactly; the spinner's centre must lie within
            // 1 px of half the dialog's width, e.g. 384 to 386 for a width of 770.
            QCOMPARE(area.left(), 180);
            QCOMPARE(area.right(), top->width() - 1);
            QVERIFY(qAbs(loading->spinner()->geometry().center().x() - area.width() / 2) <= 1);
        }
        // After the bus is flushed the dialog is still up and exactly one enterUpdater was sent:
        // the restart is asked for once, not repeated while the page waits.
        QVERIFY(AppTestSupport::flushBus());
        QVERIFY(page()->isLoadingShown());
        QCOMPARE(_sim.requestCount(DeviceCommand::enterUpdater), 1);

        // The update screen shows the transfer once it reports; the dialog is gone.
        QVERIFY(waitUntil([&] { return page()->progress() > 0; }));
        auto *update = screen<FirmwareUpdateWidget>();
        QVERIFY(update);
        QVERIFY(!topIsLoadingPanel());
        QVERIFY(!page()->isLoadingShown());
        // During the transfer the progress bar and message show and the Firmware Update button is
        // hidden, so the user cannot start a second transfer.
        QVERIFY(update->progressBar()->isVisible());
        QVERIFY(update->updatingMessage()->isVisible());
        QVERIFY(!update->firmwareUpdateButton()->isVisible());
        QCOMPARE(update->progressBar()->maximum(), 4096.0);

        // Back in its normal firmware with the new version.
        QVERIFY(waitUntil([&] { return page()->status() == ConnectionStatus::connected; }));
        QVERIFY(screen<FirmwareUpWidget>());
        QCOMPARE(installed(), u"V1.3.0"_s);
        // The end of the transfer named the version the device runs now.
        QCOMPARE(
            _ui->toasts,
            (QList<QPair<QString, ToastMessageType>> {
                {u"Firmware updated: the device now runs V1.3.0"_s, ToastMessageType::success}}));
        // Once the update ends, no route remains on the navigator: the dialog pushed by the click
        // has been removed.
        QCOMPARE(RootNavigator::current()->routeCount(), 0);
    }

    // Each row pairs a path with the toast it must give; the older and same rows compare against
    // V1.2.0, the version the reset device runs, as anObjectionClosesTheLoadingDialog confirms
    // through installed().
    void updateNowRefusesABadPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty")
            << QString() << u"Please check the file path you want to update and try again. "_s;
        QTest::newRow("another model's")
            << example(u"ktr3-V1.1.0-newer.bin"_s)
            << u"The firmware file is not compatible with your device. "_s;
        // Refused before the restart: the device would refuse them in its updater.
        QTest::newRow("older") << example(u"ktr7-V1.1.9-older.bin"_s)
                               << u"V1.1.9 is older than the V1.2.0 the device runs"_s;
        QTest::newRow("same") << example(u"ktr7-V1.2.0-same.bin"_s)
                              << u"the device already runs V1.2.0"_s;
        QTest::newRow("damaged") << example(u"ktr7-V1.3.0-damaged.bin"_s)
                                 << u"The firmware file is damaged. "_s;
    }

    // Each refusal must stop before the restart: the toast matches, no route was pushed and the
    // sim counted no enterUpdater request.
    void updateNowRefusesABadPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QVERIFY(openConnected());
        auto *panel = screen<FirmwareUpWidget>();
        panel->pathField()->setText(path);
        QTest::mouseClick(panel->updateNowButton(), Qt::LeftButton);
        QCOMPARE(_ui->lastToast(), message);
        QCOMPARE(RootNavigator::current()->routeCount(), 0);
        QCOMPARE(_sim.requestCount(DeviceCommand::enterUpdater), 0);
    }

    // Update Now pressed before the device has said which firmware it runs: the
    // file cannot be compared, so it is refused and the device left as it is.
    void updateNowWaitsForTheRunningVersion()
    {
        // The sim drops the globalData answer, so the running version stays unknown. openConnected
        // would wait for that version, which is why the window and host are set up here by hand.
        _sim.dropAnswer(DeviceCommand::globalData, -1);
        QVERIFY(_shown.open());
        _ui = std::make_unique<ScriptedUiHost>();
        QVERIFY(waitUntil([&] { return page()->status() == ConnectionStatus::connected; }));
        _data->requestGlobalData();
        // Lets the request go out, and any answer arrive, before the click, so the refusal comes
        // from the missing version and not from a request still in flight.
        QVERIFY(AppTestSupport::flushBus());
        auto *panel = screen<FirmwareUpWidget>();
        panel->pathField()->setText(example(u"ktr7-V1.3.0-newer.bin"_s));
        QTest::mouseClick(panel->updateNowButton(), Qt::LeftButton);
        QCOMPARE(_ui->lastToast(),
                 u"The device has not said which firmware it runs yet: try again in a moment"_s);
        QCOMPARE(RootNavigator::current()->routeCount(), 0);
        QCOMPARE(_sim.requestCount(DeviceCommand::enterUpdater), 0);
    }

    // Three picks in turn, answered from the host's queue. An upper-case copy of the newer file is
    // refused with a toast and leaves the field empty. The sample path is taken as it is. A pick
    // with no queued answer is cancelled and keeps the text.
    void theFileButtonFillsThePathField()
    {
        QVERIFY(openConnected());
        auto *panel = screen<FirmwareUpWidget>();
        const QString capitals = _dir.filePath(u"KTR7.BIN"_s);
        // Same bytes as the newer sample, only the folder and name differ, so the refusal below
        // comes from the file's name and place, not its content.
        QFile::copy(example(u"ktr7-V1.3.0-newer.bin"_s), capitals);

        _ui->fileAnswers.enqueue({capitals});
        QTest::mouseClick(panel->fileButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !_ui->toasts.isEmpty(); }));
        QCOMPARE(_ui->lastToast(), u"Please check the file you want to update and try again. "_s);
        QVERIFY(panel->pathField()->text().isEmpty());

        _ui->fileAnswers.enqueue({example(u"ktr7-V1.3.0-newer.bin"_s)});
        QTest::mouseClick(panel->fileButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !panel->pathField()->text().isEmpty(); }));
        QCOMPARE(panel->pathField()->text(), example(u"ktr7-V1.3.0-newer.bin"_s));

        // Cancelled: the field keeps its text, the loading panel is gone.
        QTest::mouseClick(panel->fileButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return RootNavigator::current()->routeCount() == 0; }));
        QCOMPARE(panel->pathField()->text(), example(u"ktr7-V1.3.0-newer.bin"_s));
        // Only the first pick's refusal toast is there; the accepted pick and the cancelled one
        // add none.
        QCOMPARE(_ui->toasts.size(), 1);
    }

    // In its updater the device opens the page at connectedFirmware on the update screen. The
    // first click has no queued answer, so the picker is cancelled and no firmwareVersion request
    // is made. The second click, with a file, transfers without a loading dialog on top and ends
    // connected on V1.3.0.
    void firmwareUpdateOnADeviceInItsUpdater()
    {
        _sim.setUpdaterMode(cinderDeck, 1);
        QVERIFY(openConnected(ConnectionStatus::connectedFirmware));
        auto *update = screen<FirmwareUpdateWidget>();
        QVERIFY(update && update->firmwareUpdateButton()->isVisible());

        // Cancelling the dialog closes the loading dialog and changes nothing else.
        QTest::mouseClick(update->firmwareUpdateButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return RootNavigator::current()->routeCount() == 0; }));
        QVERIFY(!page()->isLoadingShown());
        QCOMPARE(_sim.requestCount(DeviceCommand::firmwareVersion), 0);

        _ui->fileAnswers.enqueue({example(u"ktr7-V1.3.0-newer.bin"_s)});
        QTest::mouseClick(update->firmwareUpdateButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return page()->progress() > 0; }));
        QVERIFY(!topIsLoadingPanel());
        QVERIFY(waitUntil([&] { return page()->status() == ConnectionStatus::connected; }));
        QCOMPARE(installed(), u"V1.3.0"_s);
    }

    // The app refuses the older file itself, before any transfer: the toast names the lower
    // version and adds leaveUpdater, the routes clear, the button stays for another try, and the
    // sim counted no transfer.
    void anOlderVersionIsRefusedOnTheUpdateScreen()
    {
        _sim.setUpdaterMode(cinderDeck, 1);
        QVERIFY(openConnected(ConnectionStatus::connectedFirmware));
        _ui->fileAnswers.enqueue({example(u"ktr7-V1.1.9-older.bin"_s)});
        QTest::mouseClick(screen<FirmwareUpdateWidget>()->firmwareUpdateButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !_ui->toasts.isEmpty(); }));
        QCOMPARE(_ui->lastToast(),
                 u"This firmware version is lower than the current version and cannot be "
                 u"updated. "_s
                     + leaveUpdater);
        QVERIFY(waitUntil([&] { return RootNavigator::current()->routeCount() == 0; }));
        QVERIFY(screen<FirmwareUpdateWidget>()->firmwareUpdateButton()->isVisible());
        QCOMPARE(_sim.firmwareTransferCount(cinderDeck), 0);
    }

    // The updater takes the offer of a newer file, then objects to it: the
    // loading dialog goes and the user is told, on both ways into the updater.
    void anObjectionClosesTheLoadingDialog_data()
    {
        QTest::addColumn<bool>("inUpdater");
        QTest::newRow("Firmware Update in the updater") << true;
        QTest::newRow("Update Now") << false;
    }

    // setFirmwareObjection makes the sim object after the offer of a newer file. Both ways end the
    // same: one warning toast, no route, status connectedFirmware (Update Now restarted the device
    // into its updater), one firmwareVersion request, no transfer, and V1.2.0 still installed.
    void anObjectionClosesTheLoadingDialog()
    {
        QFETCH(bool, inUpdater);
        _sim.setFirmwareObjection(cinderDeck, 1);
        const QString file = example(u"ktr7-V1.3.0-newer.bin"_s);
        if (inUpdater) {
            _sim.setUpdaterMode(cinderDeck, 1);
            QVERIFY(openConnected(ConnectionStatus::connectedFirmware));
            _ui->fileAnswers.enqueue({file});
            QTest::mouseClick(screen<FirmwareUpdateWidget>()->firmwareUpdateButton(),
                              Qt::LeftButton);
        } else {
            QVERIFY(openConnected());
            screen<FirmwareUpWidget>()->pathField()->setText(file);
            QTest::mouseClick(screen<FirmwareUpWidget>()->updateNowButton(), Qt::LeftButton);
        }
        // Checked with no wait: the dialog is already on top when the click returns, before the
        // bus has carried anything.
        QVERIFY(topIsLoadingPanel());

        QVERIFY(waitUntil([&] { return !_ui->toasts.isEmpty(); }));
        QCOMPARE(_ui->toasts,
                 (QList<QPair<QString, ToastMessageType>> {
                     {u"The device objected to this firmware version; nothing was transferred. "_s
                          + leaveUpdater,
                      ToastMessageType::warning}}));
        QCOMPARE(RootNavigator::current()->routeCount(), 0);
        QVERIFY(!page()->isLoadingShown());
        // Still in its updater, ready for another file.
        QCOMPARE(page()->status(), ConnectionStatus::connectedFirmware);
        QVERIFY(screen<FirmwareUpdateWidget>()->firmwareUpdateButton()->isVisible());
        QCOMPARE(_sim.requestCount(DeviceCommand::firmwareVersion), 1);
        QCOMPARE(_sim.firmwareTransferCount(cinderDeck), 0);
        QCOMPARE(installed(), u"V1.2.0"_s);
    }

    // shown says whether the panel highlights a drop during the drag; an empty toast means the
    // path field takes the file, any other text is the refusal expected.
    void aDroppedFileGoesThroughTheFileChecks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("shown"); // the panel shows it would take it
        QTest::addColumn<QString>("toast"); // "": the path field takes it
        QTest::newRow("newer firmware") << example(u"ktr7-V1.3.0-newer.bin"_s) << true << QString();
        QTest::newRow("a preset file")
            << _dir.filePath(u"a.prst"_s) << false << u"Drop one firmware .bin file here"_s;
    }

    // Sends a drag-enter and a drop straight to the panel at the path field's centre. Enter is
    // accepted even for a file that is refused, and showsDrop tells whether it would be taken.
    // After the drop the highlight is off, and the field holds the file only when no toast is
    // expected.
    void aDroppedFileGoesThroughTheFileChecks()
    {
        QFETCH(QString, file);
        QFETCH(bool, shown);
        QFETCH(QString, toast);
        // Files the sample tree lacks (the .prst row) are made with one byte, so the refusal
        // cannot come from a missing file.
        if (!QFileInfo::exists(file)) {
            QFile made(file);
            QVERIFY(made.open(QIODevice::WriteOnly));
            made.write("x");
        }
        QVERIFY(openConnected());
        auto *panel = screen<FirmwareUpWidget>();
        QVERIFY(panel);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        const QPoint at = panel->pathField()->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(panel, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(panel->showsDrop(), shown);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(panel, &drop);
        QVERIFY(!panel->showsDrop());
        QCOMPARE(panel->pathField()->text(), toast.isEmpty() ? file : QString());
        QCOMPARE(_ui->lastToast(), toast);
        // Nothing is sent before "Update Now".
        QCOMPARE(_sim.requestCount(DeviceCommand::enterUpdater), 0);
    }

    // The second timing is raised to 5000 so the transfer is still running after its first
    // progress, when the unplug comes. The page then shows notConnected with progress back at 0,
    // the old version kept and a single warning toast.
    void unpluggingDuringTheTransferShowsNotConnected()
    {
        _sim.setFirmwareTimings(80, 5000);
        _sim.setUpdaterMode(cinderDeck, 1);
        QVERIFY(openConnected(ConnectionStatus::connectedFirmware));
        _ui->fileAnswers.enqueue({example(u"ktr7-V1.3.0-newer.bin"_s)});
        QTest::mouseClick(screen<FirmwareUpdateWidget>()->firmwareUpdateButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return page()->progress() > 0; }));

        _sim.unplug(cinderDeck);
        QVERIFY(waitUntil([&] { return page()->status() == ConnectionStatus::notConnected; }));
        QVERIFY(screen<NotConnectedWidget>());
        QCOMPARE(page()->progress(), 0.0);
        QCOMPARE(installed(), u"V1.2.0"_s);
        // Said once, with where the device will come back.
        QCOMPARE(_ui->toasts,
                 (QList<QPair<QString, ToastMessageType>> {
                     {u"The firmware transfer was cut off. The device will come back in its "
                      u"updater: choose the file and update again."_s,
                      ToastMessageType::warning}}));
    }
};

BREVANE_TEST_MAIN(TestFirmwareScreens)

} // namespace tst_firmware_screens

#include "tst_firmware_screens.moc"
