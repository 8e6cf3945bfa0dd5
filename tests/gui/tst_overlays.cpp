// Toasts, the prompt and input dialogs, the busy overlay and the pickers, shown
// over a real window through the root navigator.

#include "test_main.h"

#include "extension/ex_string.h"
#include "runtime/durations.h"
#include "ui_boundary/ui_facade.h"
#include "widget/app_ui_host.h"
#include "widget/input_dialog.h"
#include "widget/loading.h"
#include "widget/picture_icon.h"
#include "widget/progress_panel.h"
#include "widget/prompt_dialog.h"
#include "widget/root_navigator.h"
#include "widget/spinners.h"
#include "widget/st_button.h"
#include "widget/st_text.h"
#include "widget/toast.h"

#include "bus_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

namespace tst_overlays {

using namespace Qt::StringLiterals;

namespace {

// Types like a keyboard would, also characters QTest has no key code for.
void typeText(QWidget *widget, const QString &text)
{
    // Characters below 0x80 go through keyClick with their Latin-1 code. Anything else, such as
    // "é" (U+00E9), is sent as a raw press and release with Qt::Key_unknown and the character as
    // the event text, so the widget still receives it as typed text.
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), {});
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), {});
        }
    }
}

// The four ways busyOverlayClosesOnlyItsOwnRoute ends the holder of a busy overlay: an explicit
// close(), resetting the optional that holds it, resuming its coroutine to the end, or destroying
// its coroutine while it is still suspended.
enum class HolderEnd { close, scope, coroutineEnds, coroutineDestroyed };

// A coroutine that runs at once and waits at its one suspension until its owner
// resumes or destroys it, as a workflow's frame does while the device works.
struct SuspendedFrame
{
    // initial_suspend never suspends, so the body runs up to its co_await before the caller gets
    // the object. final_suspend always suspends, so after the body returns the frame stays until
    // destroy() is called, and done() can be checked first. Any escaping exception terminates the
    // program.
    struct promise_type
    {
        SuspendedFrame get_return_object()
        {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { std::terminate(); }
    };
    // The caller owns the frame through this handle; nothing here destroys it, so each test that
    // makes a frame calls destroy() itself.
    std::coroutine_handle<promise_type> handle;
};

// The overlay is a local of the coroutine frame, so its route stays open while the frame waits at
// the co_await. It closes either when a resume runs the body to its end, or when destroy() tears
// the suspended frame down.
SuspendedFrame holdOverlayAcrossSuspension()
{
    const BusyOverlay overlay = LoadingUtils::showLoading();
    const std::suspend_always suspended;
    co_await suspended;
}

} // namespace

} // namespace tst_overlays
// Registers HolderEnd so it can be a QTest data column; the macro specialises a global template
// and so has to stand outside the namespace.
Q_DECLARE_METATYPE(tst_overlays::HolderEnd)
namespace tst_overlays {

// QtTest runs init before and cleanup after each slot, and runs each slot once per row of its
// _data function. Every test therefore gets a fresh window, host and duration override.
class TstOverlays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void secondToastReplacesFirstAtOnce();
    void toastSlidesUpThenBack();
    void toastWrapsAndKeepsWidthBound_data();
    void toastWrapsAndKeepsWidthBound();
    void toastIconsPerType();
    void iconsAtBothPixelRatios_data();
    void iconsAtBothPixelRatios();
    void toastStaysAboveDialogs();
    void toastWithActionStaysWhileHeld_data();
    void toastWithActionStaysWhileHeld();
    void routesStayAbovePagesAddedLater();

    void promptButtonsCloseThenRun_data();
    void promptButtonsCloseThenRun();
    void promptBarrier_data();
    void promptBarrier();
    void pageTakesNoKeysWhileRouteOpen();

    void inputFilter_data();
    void inputFilter();
    void inputTakesWhatTheDeviceKeeps_data();
    void inputTakesWhatTheDeviceKeeps();
    void inputPaste_data();
    void inputPaste();
    void inputEmptyNameRefusedSpacesAccepted();
    void inputBarrierAndCancel();
    void dialogKeys_data();
    void dialogKeys();
    void inputOpensSelectedAndNamed();

    void busyOverlayRefusesEverythingButItsWorkflow();
    void showLoadingReturnsAtOnce();
    void busyOverlayClosesOnlyItsOwnRoute_data();
    void busyOverlayClosesOnlyItsOwnRoute();
    void busyOverlayClosesOnce();
    void loadingDialogPanel();

    void filePickerKeepsEventLoopRunning();
    void folderPickerCancelled();

    void askCancelAnswersTheButton_data();
    void askCancelAnswersTheButton();
    void progressDialogFollowsItsOwner();

private:
    // Returns the content widget of the navigator's top route cast to T. It returns null when no
    // route is open or when the top content is of another type.
    template<typename T> T *topDialog() const
    {
        NavigatorRoute *top = _host->navigator()->topRoute();
        return top ? qobject_cast<T *>(top->content()) : nullptr;
    }
    // Gathers only the ToastWidget children of the overlay layer that are visible, so a toast that
    // is hidden but not yet deleted does not count.
    QList<ToastWidget *> visibleToasts() const;
    // Clicks the top route at (5, 5) after checking that its content does not cover that point, so
    // the click lands on the barrier and not on the panel.
    void clickOutsidePanel();

    // Owns the whole scene for one test; destroying it in cleanup must also end the host's
    // registration, which cleanup checks.
    std::unique_ptr<QWidget> _window;
    // A page widget that lies behind every route, used to check that keys and focus do not reach
    // the page while a route is open.
    QLineEdit *_pageField = nullptr;
    AppUiHost *_host = nullptr;
    // Created fresh in init before anything is shown, and released in cleanup only after the
    // window is gone.
    std::unique_ptr<Durations::Override> _durations;
};

void TstOverlays::init()
{
    _durations = std::make_unique<Durations::Override>();
    _window = std::make_unique<QWidget>();
    // Several tests build on this 950 x 740 size: the toast width rows, the late page that covers
    // the whole window, and the 950 - 180 wide loading panel.
    _window->resize(950, 740);
    _pageField = new QLineEdit(_window.get());
    _pageField->setObjectName(u"pageField"_s);
    _pageField->setGeometry(20, 20, 200, 30);
    // The check below makes sure the registry's current host is this one, so static helpers such
    // as Toast::showToast and DialogHelper act on this window.
    _host = AppUiHost::install(_window.get());
    _window->show();
    // Pointer hit tests with childAt, focus and synthesised clicks need a mapped window, hence the
    // wait for exposure before any test runs.
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    QCOMPARE(&UiHostRegistry::current(), static_cast<UiHost *>(_host));
}

void TstOverlays::cleanup()
{
    // Kept only to compare addresses once the window is destroyed; it is never dereferenced after
    // that.
    const UiHost *installed = _host;
    // The window goes first, and only then is the registry checked, so destroying the window alone
    // must unregister the host.
    _window.reset();
    QVERIFY(&UiHostRegistry::current() != installed);
    _host = nullptr;
    _durations.reset();
    // Deferred deletions and queued completions of the closed window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Runs whatever is still queued from the closed window so that it cannot fire during the next
    // test.
    QCoreApplication::processEvents();
}

QList<ToastWidget *> TstOverlays::visibleToasts() const
{
    QList<ToastWidget *> shown;
    const auto all = _host->navigator()->overlay()->findChildren<ToastWidget *>();
    for (ToastWidget *toast : all) {
        if (toast->isVisible())
            shown.append(toast);
    }
    return shown;
}

void TstOverlays::clickOutsidePanel()
{
    NavigatorRoute *top = _host->navigator()->topRoute();
    QVERIFY(top);
    // (5, 5) is near the corner, and the centred panels of a 950 x 740 window do not reach it; the
    // check guards against a click that would land on the panel instead.
    QVERIFY(!top->content()->geometry().contains(QPoint(5, 5)));
    QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(5, 5));
}

void TstOverlays::secondToastReplacesFirstAtOnce()
{
    // A short first toast and a second one that outlives the test.
    Durations::current().toast = std::chrono::milliseconds(100);
    Durations::current().toastAnimation = std::chrono::milliseconds(50);
    // toastRemoved counts removals. Further down, a wait of 400 ms, four times the first toast's
    // 100 ms, that sees no signal shows that the first toast's expiry did not remove the second.
    QSignalSpy removed(_host->toasts(), &ToastOverlay::toastRemoved);

    Toast::showToast(u"first"_s, ToastMessageType::success);
    // A QPointer turns null when its widget is deleted, so the check after the second showToast
    // proves the first toast was deleted synchronously, with no hide animation.
    QPointer<ToastWidget> first = _host->toasts()->currentToast();
    QVERIFY(first);

    // Durations are read when a toast is shown, so only the second toast gets the hour.
    Durations::current().toast = std::chrono::hours(1);
    Toast::showToast(u"second"_s, ToastMessageType::warning);
    // Gone without its hide animation, and no queue behind it.
    QVERIFY(!first);
    QCOMPARE(visibleToasts().size(), 1);
    QCOMPARE(visibleToasts().first()->textElement()->text(), u"second"_s);

    // The first toast's timer does not cut the second one short: well past
    // the first one's time the second is still there.
    QVERIFY(!removed.wait(400));
    QCOMPARE(visibleToasts().size(), 1);
    QCOMPARE(visibleToasts().first()->textElement()->text(), u"second"_s);
}

void TstOverlays::toastSlidesUpThenBack()
{
    Durations::current().toast = std::chrono::milliseconds(2000);
    Durations::current().toastAnimation = std::chrono::milliseconds(120);
    ExString::showSuccessToast(u"Delete success"_s);
    ToastWidget *toast = _host->toasts()->currentToast();
    QVERIFY(toast);
    QWidget *layer = toast->parentWidget();
    // Starts invisible on the bottom edge.
    QCOMPARE(toast->opacity(), 0.0);
    QCOMPARE(toast->alignmentY(), 1.0);
    QCOMPARE(toast->geometry().bottom(), layer->rect().bottom());
    // Horizontally centred: the toast's centre equals half the layer's width, both in integer
    // pixels.
    QCOMPARE(toast->x() + toast->width() / 2, layer->width() / 2);

    // The lambda records the extremes reached during the run. They start at the resting values, 0
    // opacity and alignment 1, so any movement shows up.
    qreal highest = 0;
    qreal topAlignment = 1;
    connect(toast->controller(), &QVariantAnimation::valueChanged, this, [&] {
        highest = qMax(highest, toast->opacity());
        topAlignment = qMin(topAlignment, toast->alignmentY());
    });
    // The controller turns Backward once the 2000 ms display time is over and then runs back to
    // Stopped. That takes about 2000 + 2 x 120 ms, within QTRY's default 5 s timeout.
    QTRY_COMPARE(toast->controller()->direction(), QAbstractAnimation::Backward);
    QTRY_COMPARE(toast->controller()->state(), QAbstractAnimation::Stopped);
    // At the peak the toast is fully opaque and has slid up from the bottom edge (alignment 1.0)
    // to 0.8. After the backward run both values are back where they started.
    QCOMPARE(highest, 1.0);
    QCOMPARE(topAlignment, 0.8);
    QCOMPARE(toast->opacity(), 0.0);
    QCOMPARE(toast->alignmentY(), 1.0);
}

// Each row gives a window width, a message, and the number of lines the toast should show.
void TstOverlays::toastWrapsAndKeepsWidthBound_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("lines");

    const QString longText =
        u"The firmware file is not compatible with your device. "_s.repeated(12);
    QTest::newRow("short") << 950 << u"Import success"_s << 1;
    QTest::newRow("long, wide window") << 950 << longText << 4;
    QTest::newRow("long, narrow window") << 420 << longText << 4;
    // 400 characters with no break point still wrap within the bound and stop at four lines.
    QTest::newRow("one unbroken word") << 500 << u"x"_s.repeated(400) << 4;
}

void TstOverlays::toastWrapsAndKeepsWidthBound()
{
    QFETCH(int, windowWidth);
    QFETCH(QString, message);
    QFETCH(int, lines);

    _window->resize(windowWidth, 740);
    // The navigator takes the new width through layout, so the test waits for it before showing
    // the toast; otherwise the width bound would come from the old size.
    QTRY_COMPARE(_host->navigator()->width(), windowWidth);
    Toast::showToast(message, ToastMessageType::warning);
    ToastWidget *toast = _host->toasts()->currentToast();
    QVERIFY(toast);
    StText *text = toast->textElement();

    // The bound is 90% of the window width plus a 16 px allowance. At 420 px that is 378 + 16 =
    // 394 px.
    QVERIFY(toast->width() <= windowWidth * 0.9 + 16);
    QCOMPARE(text->shownLineCount(), lines);
    // At most maxLines lines of text are shown, and the toast is no taller than that plus 16 px.
    QVERIFY(text->height() <= ToastWidget::maxLines * text->lineHeight());
    QVERIFY(toast->height() <= ToastWidget::maxLines * text->lineHeight() + 16);
    if (lines == 1) {
        // As wide as its content, not as the bound.
        QVERIFY(toast->width() < windowWidth * 0.9);
        QCOMPARE(text->width(), text->naturalWidth());
    } else {
        // For the long rows, the text at its laid-out width would need more than maxLines lines,
        // which proves the cap is what stopped it at four.
        QVERIFY(text->wrappedLineCount(text->width()) > ToastWidget::maxLines);
    }

    // A narrower window narrows the toast on screen.
    _window->resize(windowWidth - 100, 740);
    QTRY_VERIFY(toast->width() <= (windowWidth - 100) * 0.9 + 16);
}

void TstOverlays::toastIconsPerType()
{
    // Each toast type gets its own icon file, 24 x 24, and it must load.
    ExString::showSuccessToast(u"ok"_s);
    PictureIcon *icon = _host->toasts()->currentToast()->icon();
    QCOMPARE(icon->path(), u"assets/images/info_icon_success.png"_s);
    QVERIFY(icon->isValid());
    QCOMPARE(icon->size(), QSize(24, 24));

    ExString::showWarningToast(u"no"_s);
    icon = _host->toasts()->currentToast()->icon();
    QCOMPARE(icon->path(), u"assets/images/info_icon_warning.png"_s);
    QVERIFY(icon->isValid());
}

void TstOverlays::iconsAtBothPixelRatios_data()
{
    QTest::addColumn<QString>("path");
    // side is the icon's logical size in pixels.
    QTest::addColumn<int>("side");
    QTest::newRow("dropdown") << u"assets/images/dropdown.png"_s << 16;
    QTest::newRow("menu") << u"assets/images/icon_menu.png"_s << 20;
    QTest::newRow("toast") << u"assets/images/info_icon_success.png"_s << 24;
    QTest::newRow("control pad") << u"assets/image/ktr3/Nav/info_icon_delete.png"_s << 20;
    QTest::newRow("update helper") << u"assets/image/ktr3/Nav/down_arrow.png"_s << 16;
}

// The build renders each drawing at its own size and at twice it: a screen of
// pixel ratio 2 gets the sharp picture, not the small one scaled up.
void TstOverlays::iconsAtBothPixelRatios()
{
    QFETCH(QString, path);
    QFETCH(int, side);
    const QIcon icon = PictureIcon::load(path);
    const QSize size(side, side);
    // Exactly two sizes are available: the logical one and double. At pixel ratio 2 a 16 px icon
    // gives a 32 x 32 pixmap, and at ratio 1 a 16 x 16 one. A path with no file gives a null icon.
    QCOMPARE(icon.availableSizes(), (QList<QSize> {size, size * 2}));
    QCOMPARE(icon.pixmap(size, 2.0).size(), size * 2);
    QCOMPARE(icon.pixmap(size, 1.0).size(), size);
    QVERIFY(PictureIcon::load(u"assets/images/missing.png"_s).isNull());
}

void TstOverlays::toastStaysAboveDialogs()
{
    // Both the overlay and the prompt task live until the test function returns, so two routes are
    // open while the toast is shown.
    const BusyOverlay overlay = LoadingUtils::showLoading();
    Toast::showToast(u"Reset success"_s, ToastMessageType::success);
    auto task = DialogHelper::promptDialog(u"Delete"_s, u"Sure?"_s, {}, {});
    RootNavigator *navigator = _host->navigator();
    QCOMPARE(navigator->routeCount(), 2);
    // The toast layer is the topmost child of the navigator.
    QCOMPARE(navigator->children().last(), navigator->overlay());
    ToastWidget *toast = _host->toasts()->currentToast();
    // The toast's centre is mapped into window coordinates. childAt then names the widget that
    // would take a click there, which must be neither the toast nor one of its children.
    const QPoint centre = toast->mapTo(_window.get(), toast->rect().center());
    QWidget *under = _window->childAt(centre);
    QVERIFY(under);
    QVERIFY(!toast->isAncestorOf(under) && under != toast); // toasts take no pointer input
}

void TstOverlays::routesStayAbovePagesAddedLater()
{
    BusyOverlay overlay = LoadingUtils::showLoading();
    // The new QLineEdit becomes a sibling created after the navigator and covers the whole window.
    auto *late = new QLineEdit(_window.get());
    late->setGeometry(0, 0, 950, 740);
    late->show();
    // The busy overlay still takes the pointer, not the page added after it.
    QWidget *hit = _window->childAt(QPoint(400, 400));
    QVERIFY(hit);
    // NavigatorRoute::of gives the route that holds the hit widget. It must be the overlay's route
    // even though the page was added later.
    QCOMPARE(NavigatorRoute::of(hit), _host->navigator()->topRoute());
    overlay.close();
    // Without routes the navigator lets the pointer through.
    QCOMPARE(_window->childAt(QPoint(400, 400)), late);
}

void TstOverlays::promptButtonsCloseThenRun_data()
{
    QTest::addColumn<QString>("button");
    // confirms and cancels give how many times each callback should run for the clicked button.
    QTest::addColumn<int>("confirms");
    QTest::addColumn<int>("cancels");
    QTest::newRow("OK") << u"okButton"_s << 1 << 0;
    QTest::newRow("Cancel") << u"cancelButton"_s << 0 << 1;
}

void TstOverlays::promptButtonsCloseThenRun()
{
    QFETCH(QString, button);
    QFETCH(int, confirms);
    QFETCH(int, cancels);

    int confirmed = 0;
    int cancelled = 0;
    // Holds the route count at the moment a callback runs; -1 means no callback has run yet.
    int routesWhenRun = -1;
    auto task = DialogHelper::promptDialog(
        u"Delete"_s, u"Delete the selected IR?"_s,
        [&] {
            ++confirmed;
            routesWhenRun = _host->routeCount();
        },
        [&] {
            ++cancelled;
            routesWhenRun = _host->routeCount();
        });
    auto *dialog = topDialog<PromptDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleText()->text(), u"Delete"_s);
    QCOMPARE(dialog->contentText()->text(), u"Delete the selected IR?"_s);
    QCOMPARE(dialog->okButton()->label()->text(), u"OK"_s);
    QCOMPARE(dialog->cancelButton()->label()->text(), u"Cancel"_s);
    // The prompt has a fixed 450 px width and 40 px high buttons.
    QCOMPARE(dialog->width(), 450);
    QCOMPARE(dialog->okButton()->height(), 40);
    // The task stays pending while the prompt is open.
    QVERIFY(!task.isReady());

    QTest::mouseClick(dialog->findChild<StButton *>(button), Qt::LeftButton);
    // Closed at once; the action waits for the event to be over.
    QCOMPARE(_host->routeCount(), 0);
    QCOMPARE(confirmed + cancelled, 0);
    QTRY_VERIFY(task.isReady());
    QTRY_COMPARE(confirmed + cancelled, 1);
    QCOMPARE(confirmed, confirms);
    QCOMPARE(cancelled, cancels);
    QCOMPARE(routesWhenRun, 0);
    QVERIFY(BusWait::flushBus()); // every action already posted has run
    // After flushing, the count is still one, so the action did not run a second time.
    QCOMPARE(confirmed + cancelled, 1);
}

void TstOverlays::promptBarrier_data()
{
    // The row decides whether a tap on the barrier may close the prompt.
    QTest::addColumn<bool>("barrierDismissible");
    QTest::newRow("dismissible") << true;
    QTest::newRow("not dismissible") << false;
}

void TstOverlays::promptBarrier()
{
    QFETCH(bool, barrierDismissible);
    int actions = 0;
    auto task = DialogHelper::promptDialog(
        u"Reset"_s, u"Reset the preset?"_s, [&] { ++actions; }, [&] { ++actions; },
        barrierDismissible);
    auto *dialog = topDialog<PromptDialog>();
    QVERIFY(dialog);
    // Centred, a quarter above the middle.
    NavigatorRoute *route = _host->navigator()->topRoute();
    // For a 950 px route the panel's x is (950 - 450) / 2 = 250. With a 740 px route and a 200 px
    // panel, y is qRound(540 / 2.0 * 0.75) = qRound(202.5) = 203.
    QCOMPARE(dialog->x(), (route->width() - 450) / 2);
    QCOMPARE(dialog->y(), qRound((route->height() - dialog->height()) / 2.0 * 0.75));
    // The barrier is black at alpha 179 of 255.
    QCOMPARE(route->options().barrierColor, QColor(0, 0, 0, 179));

    // A tap on the panel itself never closes it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(_host->routeCount(), 1);

    clickOutsidePanel();
    // A barrier tap pops the route only when the prompt is dismissible.
    QCOMPARE(_host->routeCount(), barrierDismissible ? 0 : 1);
    if (!barrierDismissible) {
        // Escape follows the barrier rule.
        QTest::keyClick(route, Qt::Key_Escape);
        QCOMPARE(_host->routeCount(), 1);
        // The non-dismissible prompt is popped directly so that its task can finish.
        QVERIFY(_host->navigator()->pop());
    }
    QTRY_VERIFY(task.isReady());
    QVERIFY(BusWait::flushBus()); // every action already posted has run
    // Closing by the barrier or by pop runs neither the confirm nor the cancel callback.
    QCOMPARE(actions, 0);
}

void TstOverlays::pageTakesNoKeysWhileRouteOpen()
{
    // The last argument makes the prompt dismissible, so Escape may close it.
    auto task = DialogHelper::promptDialog(u"Delete"_s, u"Sure?"_s, {}, {}, true);
    // Keys aimed at the page field are dropped while the route is open.
    QTest::keyClicks(_pageField, u"abc"_s);
    QCOMPARE(_pageField->text(), QString());
    // Escape anywhere in the window is back navigation.
    QTest::keyClick(_pageField, Qt::Key_Escape);
    QCOMPARE(_host->routeCount(), 0);
    QTRY_VERIFY(task.isReady());
    // Once the route has closed, the page field takes keys again.
    QTest::keyClicks(_pageField, u"abc"_s);
    QCOMPARE(_pageField->text(), u"abc"_s);
}

void TstOverlays::inputFilter_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // The set accepts ASCII letters, digits, space and the listed marks, while "?" and accented
    // letters are refused. When typed, each refused character is dropped on its own, and the name
    // holds at most 20 characters: 18 x's plus "abcd" keeps only "ab".
    QTest::newRow("letters") << u"Clean"_s << u" 2"_s << u"Clean 2"_s;
    QTest::newRow("marks of the set, 1") << u""_s << u"~!@#%.&*,_+/-'"_s << u"~!@#%.&*,_+/-'"_s;
    QTest::newRow("marks of the set, 2") << u""_s << u"\\();:<=>[]`{}"_s << u"\\();:<=>[]`{}"_s;
    QTest::newRow("question mark") << u"Lead"_s << u"?"_s << u"Lead"_s;
    QTest::newRow("accented letter") << u"Lead"_s << u"é"_s << u"Lead"_s;
    QTest::newRow("bad among good") << u"Lead"_s << u"a?b"_s << u"Leadab"_s;
    QTest::newRow("21st character") << u"x"_s.repeated(20) << u"y"_s << u"x"_s.repeated(20);
    QTest::newRow("up to 20") << u"x"_s.repeated(18) << u"abcd"_s << u"x"_s.repeated(18) + u"ab"_s;
}

void TstOverlays::inputFilter()
{
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    auto task = DialogHelper::inputDialog(u"Rename"_s, initial, {}, {});
    auto *dialog = topDialog<InputDialog>();
    QVERIFY(dialog);
    ItemNameField *field = dialog->field();
    QCOMPARE(field->text(), initial);
    QVERIFY(field->hasFocus());
    // The dialog opens with the name selected, so without moving to the end the typed text would
    // replace it.
    field->end(false);
    typeText(field, typed);
    QCOMPARE(field->text(), expected);
    // Refused characters are dropped silently, with no error text shown.
    QVERIFY(!dialog->errorText()->isVisible());
    // Popping dismisses the dialog; the task is left to go with the test's scope.
    _host->navigator()->pop();
}

// A rename field takes no more than the device keeps of the name (10
// characters of a preset's, 16 of a slot's) and counts them.
void TstOverlays::inputTakesWhatTheDeviceKeeps_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("preset") << 10 << u"Big Solo Lead Boost"_s << u"Big Solo L"_s;
    QTest::newRow("slot") << 16 << u"Big Solo Lead Boost"_s << u"Big Solo Lead Bo"_s;
    QTest::newRow("short") << 10 << u"Mine"_s << u"Mine"_s;
}

void TstOverlays::inputTakesWhatTheDeviceKeeps()
{
    QFETCH(int, limit);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    // The fifth argument sets the limit, and the empty start name makes the counter read "0/"
    // followed by the limit.
    auto task = DialogHelper::inputDialog(u"Rename"_s, QString(), {}, {}, limit);
    auto *dialog = topDialog<InputDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->counterText()->text(), u"0/"_s + QString::number(limit));
    typeText(dialog->field(), typed);
    QCOMPARE(dialog->field()->text(), expected);
    // For the preset row, 19 typed characters are cut to 10, "Big Solo L", and the counter reads
    // "10/10".
    QCOMPARE(dialog->counterText()->text(),
             QString::number(expected.size()) + u'/' + QString::number(limit));
    QVERIFY(dialog->counterText()->isVisible());
    _host->navigator()->pop();
}

void TstOverlays::inputPaste_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");

    // A paste is refused whole when any character in it is outside the set, even a "?" that lies
    // past the 20-character cut (25 a's, then "?"). Otherwise it is cut so the name holds 20
    // characters: "ab" plus 30 c's keeps 18 c's, and 25 characters pasted over a selected full
    // name keep the first 20.
    QTest::newRow("good paste") << u"IR "_s << false << u"Room (2)"_s << u"IR Room (2)"_s;
    QTest::newRow("one bad char refuses all") << u"IR "_s << false << u"Room?2"_s << u"IR "_s;
    QTest::newRow("bad char past the cut")
        << u""_s << false << u"a"_s.repeated(25) + u"?"_s << u""_s;
    QTest::newRow("long paste cut at 20")
        << u"ab"_s << false << u"c"_s.repeated(30) << u"ab"_s + u"c"_s.repeated(18);
    QTest::newRow("paste into a full field")
        << u"z"_s.repeated(20) << false << u"q"_s << u"z"_s.repeated(20);
    QTest::newRow("paste over a full field's selection, cut at 20")
        << u"z"_s.repeated(20) << true << u"0123456789"_s.repeated(2) + u"abcde"_s
        << u"0123456789"_s.repeated(2);
    QTest::newRow("chinese") << u"Clone"_s << false << u"音色"_s << u"Clone"_s;
}

void TstOverlays::inputPaste()
{
    QFETCH(QString, initial);
    QFETCH(bool, selectAll);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);

    auto task = DialogHelper::inputDialog(u"Rename"_s, initial, {}, {});
    ItemNameField *field = topDialog<InputDialog>()->field();
    if (selectAll)
        QTest::keySequence(field, QKeySequence::SelectAll);
    else
        field->end(false);
    // This overwrites the system clipboard.
    QApplication::clipboard()->setText(pasted);
    QTest::keySequence(field, QKeySequence::Paste);
    QCOMPARE(field->text(), expected);
    _host->navigator()->pop();
}

void TstOverlays::inputEmptyNameRefusedSpacesAccepted()
{
    QStringList confirmed;
    auto task = DialogHelper::inputDialog(u"Rename"_s, u"音色 1"_s,
                                          [&](const QString &name) { confirmed.append(name); }, {});
    auto *dialog = topDialog<InputDialog>();
    ItemNameField *field = dialog->field();

    // A name holding characters outside the set can still be deleted.
    field->end(false);
    // Four backspaces empty it, so deletion works even on a name the filter would refuse.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QString());

    // An empty name shows the error, keeps the dialog open and runs no callback.
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QVERIFY(dialog->errorText()->isVisible());
    QCOMPARE(dialog->errorText()->text(), u"Cannot enter empty characters"_s);
    QCOMPARE(_host->routeCount(), 1);
    QVERIFY(BusWait::flushBus()); // every action already posted has run
    QVERIFY(confirmed.isEmpty());

    // Spaces only: taken as they are, no trimming.
    QTest::keyClicks(field, u"   "_s);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QCOMPARE(_host->routeCount(), 0);
    // The dialog closes at once, but the confirm callback runs only from the event loop; it
    // receives the three spaces untrimmed.
    QVERIFY(confirmed.isEmpty());
    QTRY_COMPARE(confirmed, QStringList {u"   "_s});
    QVERIFY(task.isReady());
}

void TstOverlays::inputBarrierAndCancel()
{
    int confirmed = 0;
    int cancelled = 0;
    auto task = DialogHelper::inputDialog(
        u"Rename"_s, u"Lead"_s, [&](const QString &) { ++confirmed; }, [&] { ++cancelled; });
    // The input dialog's barrier closes it, and with no action: the cancel count below reaches
    // only 1, from the Cancel button.
    clickOutsidePanel();
    QCOMPARE(_host->routeCount(), 0);
    QTRY_VERIFY(task.isReady());

    auto again = DialogHelper::inputDialog(
        u"Rename"_s, u"Lead"_s, [&](const QString &) { ++confirmed; }, [&] { ++cancelled; });
    QTest::mouseClick(topDialog<InputDialog>()->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(again.isReady());
    // The Cancel button runs the cancel callback.
    QTRY_COMPARE(cancelled, 1);
    QCOMPARE(confirmed, 0);
}

void TstOverlays::toastWithActionStaysWhileHeld_data()
{
    QTest::addColumn<bool>("byFocus");
    QTest::newRow("pointer over it") << false;
    QTest::newRow("its button focused") << true;
}

// A toast with a button stays its action time, and on while the pointer or the
// focus is on it; once they leave it goes.
void TstOverlays::toastWithActionStaysWhileHeld()
{
    QFETCH(bool, byFocus);
    using namespace std::chrono_literals;
    // A plain toast would last 100 ms, but one with an action lasts toastAction, 300 ms, while
    // nothing holds it.
    Durations::current().toast = 100ms;
    Durations::current().toastAnimation = 20ms;
    Durations::current().toastAction = 300ms;
    QSignalSpy removed(_host->toasts(), &ToastOverlay::toastRemoved);
    Toast::showToast(u"Reset success"_s, ToastMessageType::success);
    int undone = 0;
    // offerAction adds an Undo button to the current toast and reports true for it.
    QVERIFY(_host->toasts()->offerAction(u"Undo"_s, [&undone] { ++undone; }));
    ToastWidget *toast = _host->toasts()->currentToast();
    QAbstractButton *button = toast->actionButton();
    QVERIFY(button);
    if (byFocus) {
        button->setFocus(Qt::TabFocusReason);
    } else {
        // A synthesised enter event marks the pointer as over the toast without moving the real
        // pointer.
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QApplication::sendEvent(toast, &enter);
    }
    QVERIFY(toast->isHeld());
    // Twice its action time: held, it is still there and takes the click.
    QTest::qWait(600);
    QCOMPARE(removed.count(), 0);
    QVERIFY(button->isVisible());
    if (byFocus) {
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(undone, 1);
        // Moving focus to the page field releases the hold the focused button gave.
        _pageField->setFocus(Qt::TabFocusReason);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(toast, &leave);
    }
    QVERIFY(!toast->isHeld());
    // Released, the toast is removed within QTRY's timeout.
    QTRY_COMPARE(removed.count(), 1);
}

void TstOverlays::dialogKeys_data()
{
    QTest::addColumn<bool>("input"); // the input dialog, else the prompt
    // The key is stored as an int and cast back to Qt::Key when it is sent.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("cancelFocused"); // Tab moved the focus to "Cancel" first
    QTest::addColumn<QString>("outcome"); // "confirm", "cancel" or "" (closed, no action)
    QTest::newRow("prompt, Return") << false << int(Qt::Key_Return) << false << u"confirm"_s;
    QTest::newRow("prompt, Enter") << false << int(Qt::Key_Enter) << false << u"confirm"_s;
    QTest::newRow("prompt, Return on Cancel")
        << false << int(Qt::Key_Return) << true << u"cancel"_s;
    QTest::newRow("prompt, Escape") << false << int(Qt::Key_Escape) << false << QString();
    QTest::newRow("input, Return") << true << int(Qt::Key_Return) << false << u"confirm"_s;
    QTest::newRow("input, Enter") << true << int(Qt::Key_Enter) << false << u"confirm"_s;
    QTest::newRow("input, Return on Cancel") << true << int(Qt::Key_Return) << true << u"cancel"_s;
    QTest::newRow("input, Escape") << true << int(Qt::Key_Escape) << false << QString();
}

// Return and Enter press the default button ("OK"), or the focused one;
// Escape closes without either action. Real key events at the focused widget.
void TstOverlays::dialogKeys()
{
    QFETCH(bool, input);
    QFETCH(int, key);
    QFETCH(bool, cancelFocused);
    QFETCH(QString, outcome);
    QString happened;
    QString entered;
    // Both helpers return QCoro::Task<>, so one variable holds either dialog. The prompt's last
    // argument makes it dismissible, so Escape closes it.
    QCoro::Task<> task = input
        ? DialogHelper::inputDialog(
            u"Rename P05"_s, u"Lead"_s,
            [&](const QString &text) {
                happened = u"confirm"_s;
                entered = text;
            },
            [&] { happened = u"cancel"_s; })
        : DialogHelper::promptDialog(
            u"Warning"_s, u"Reset preset P05?"_s, [&] { happened = u"confirm"_s; },
            [&] { happened = u"cancel"_s; }, true);
    QCOMPARE(_host->routeCount(), 1);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    // The prompt's "OK" has the focus; the input dialog's field does.
    QCOMPARE(focus->objectName(), input ? u"nameField"_s : u"okButton"_s);
    if (input)
        QTest::keyClicks(focus, u"Solo"_s);
    if (cancelFocused) {
        auto *cancel =
            _host->navigator()->topRoute()->content()->findChild<StButton *>(u"cancelButton"_s);
        // Tab is pressed at whatever holds focus until the Cancel button has it.
        while (QApplication::focusWidget() != cancel)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Each key closes the route synchronously; callbacks follow from the event loop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(_host->routeCount(), 0);
    QTRY_VERIFY(task.isReady());
    QVERIFY(BusWait::flushBus());
    // The Escape rows expect an empty string, since neither callback ran.
    QCOMPARE(happened, outcome);
    if (input && outcome == u"confirm"_s)
        QCOMPARE(entered, u"Solo"_s); // typing replaced the selected name
}

void TstOverlays::inputOpensSelectedAndNamed()
{
    auto task = DialogHelper::inputDialog(u"Rename IR 03"_s, u"Big Room"_s, {}, {});
    auto *dialog = topDialog<InputDialog>();
    QVERIFY(dialog);
    QVERIFY(dialog->field()->hasFocus());
    // The whole name is selected on open, which is why typing in dialogKeys replaces it.
    QCOMPARE(dialog->field()->selectedText(), u"Big Room"_s);
    // A screen reader names the field by what it renames.
    QCOMPARE(dialog->field()->accessibleName(), u"Rename IR 03"_s);
    QVERIFY(_host->navigator()->pop());
    QTRY_VERIFY(task.isReady());
}

void TstOverlays::busyOverlayRefusesEverythingButItsWorkflow()
{
    BusyOverlay overlay = DialogHelper::showCustomDialog();
    NavigatorRoute *route = _host->navigator()->topRoute();
    QVERIFY(qobject_cast<Loading *>(route->content()));
    // showCustomDialog's route has a black barrier at alpha 128 and Loading content.
    QCOMPARE(route->options().barrierColor, QColor(0, 0, 0, 128));
    QCOMPARE(qobject_cast<Loading *>(route->content())->spinner()->color(), QColor(0xFFE37525));

    clickOutsidePanel();
    // Neither a barrier tap, Escape nor maybePop closes it; maybePop reports false.
    QTest::keyClick(route, Qt::Key_Escape);
    QVERIFY(!_host->navigator()->maybePop());
    QCOMPARE(_host->routeCount(), 1);
    QVERIFY(BusWait::flushBus()); // every action already posted has run
    QCOMPARE(_host->routeCount(), 1);
    QVERIFY(overlay.isOpen());

    // Only the holder's close removes the route.
    overlay.close();
    QVERIFY(!overlay.isOpen());
    QCOMPARE(_host->routeCount(), 0);
}

void TstOverlays::askCancelAnswersTheButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("OK") << u"okButton"_s << false;
    QTest::newRow("Cancel") << u"cancelButton"_s << true;
}

void TstOverlays::askCancelAnswersTheButton()
{
    QFETCH(QString, button);
    QFETCH(bool, cancelled);
    auto task = DialogHelper::askCancel(u"Warning"_s, u"Contains clones"_s, !cancelled);
    auto *prompt = topDialog<PromptDialog>();
    QVERIFY(prompt);
    // The warning is not dismissed by a tap beside it.
    clickOutsidePanel();
    QCOMPARE(_host->routeCount(), 1);
    QTest::mouseClick(prompt->findChild<StButton *>(button), Qt::LeftButton);
    // waitFor gives the task's result: true when Cancel was clicked, false for OK.
    QCOMPARE(QCoro::waitFor(task), cancelled);
    QCOMPARE(_host->routeCount(), 0);
}

void TstOverlays::progressDialogFollowsItsOwner()
{
    // Constructing the ProgressDialog pushes its panel at once, so topDialog finds it right away.
    auto dialog = std::make_unique<ProgressDialog>(
        ProgressInfo {u"Loading"_s, u"Loading, please do not disconnect the device"_s, 0, u"0%"_s});
    auto *panel = topDialog<ProgressPanel>();
    QVERIFY(panel);
    QCOMPARE(panel->title()->text(), u"Loading"_s);
    QCOMPARE(panel->countText()->text(), u"0%"_s);

    // Neither a tap beside it nor Escape closes it.
    clickOutsidePanel();
    QTest::keyClick(_host->navigator()->topRoute(), Qt::Key_Escape);
    QCOMPARE(_host->routeCount(), 1);

    // update takes a fraction and a count text; here 0.5 and "50%".
    dialog->update(
        {u"Loading"_s, u"Loading, please do not disconnect the device"_s, 0.5, u"50%"_s});
    QCOMPARE(panel->fraction(), 0.5);
    QCOMPARE(panel->countText()->text(), u"50%"_s);

    // Its owner closes its own route even when another one lies above it.
    BusyOverlay overlay = LoadingUtils::showLoading();
    QCOMPARE(_host->routeCount(), 2);
    dialog->close();
    QCOMPARE(_host->routeCount(), 1);
    QVERIFY(qobject_cast<Loading *>(_host->navigator()->topRoute()->content()));
    dialog.reset(); // a second close changes nothing
    QCOMPARE(_host->routeCount(), 1);
    overlay.close();
    QCOMPARE(_host->routeCount(), 0);
}

void TstOverlays::showLoadingReturnsAtOnce()
{
    {
        // Both calls return without waiting, each pushing its own route.
        const BusyOverlay first = LoadingUtils::showLoading();
        const BusyOverlay second = LoadingUtils::showLoading();
        QCOMPARE(_host->routeCount(), 2);
        // Escape is refused by the top overlay.
        QTest::keyClick(_host->navigator()->topRoute(), Qt::Key_Escape);
        QCOMPARE(_host->routeCount(), 2);
    }
    // Leaving the scope destroys both holders, and each closes its own route.
    QCOMPARE(_host->routeCount(), 0);
}

void TstOverlays::busyOverlayClosesOnlyItsOwnRoute_data()
{
    QTest::addColumn<HolderEnd>("end");
    QTest::newRow("close()") << HolderEnd::close;
    QTest::newRow("end of scope") << HolderEnd::scope;
    QTest::newRow("its coroutine ends") << HolderEnd::coroutineEnds;
    QTest::newRow("its coroutine is destroyed") << HolderEnd::coroutineDestroyed;
}

// Whatever lies above the overlay when its holder ends stays open.
void TstOverlays::busyOverlayClosesOnlyItsOwnRoute()
{
    QFETCH(HolderEnd, end);
    RootNavigator *navigator = _host->navigator();
    // The optional lets the "scope" row destroy the holder partway through the test.
    std::optional<BusyOverlay> held;
    // Default-constructed with a null handle; only the coroutine rows fill it.
    SuspendedFrame frame;
    if (end == HolderEnd::close || end == HolderEnd::scope)
        held.emplace(LoadingUtils::showLoading());
    else
        frame = holdOverlayAcrossSuspension();
    QCOMPARE(navigator->routeCount(), 1);
    NavigatorRoute *overlayRoute = navigator->topRoute();
    QVERIFY(qobject_cast<Loading *>(overlayRoute->content()));
    // The route object may be deleted later than it is popped, so this pointer is polled with QTRY
    // further down.
    const QPointer<NavigatorRoute> overlayAlive(overlayRoute);
    // A prompt that is not dismissible sits above the overlay.
    auto prompt = DialogHelper::promptDialog(u"Delete"_s, u"Sure?"_s, {}, {}, false);
    QCOMPARE(navigator->routeCount(), 2);
    NavigatorRoute *promptRoute = navigator->topRoute();

    switch (end) {
    case HolderEnd::close:
        held->close();
        break;
    case HolderEnd::scope:
        held.reset();
        break;
    case HolderEnd::coroutineEnds:
        // Resuming runs past the co_await, so the body ends and its overlay local is destroyed.
        // The frame then stops at final_suspend, so done() is true and destroy() frees it.
        frame.handle.resume();
        QVERIFY(frame.handle.done());
        frame.handle.destroy();
        break;
    case HolderEnd::coroutineDestroyed:
        // Destroying the suspended frame destroys the overlay local with it.
        QVERIFY(!frame.handle.done());
        frame.handle.destroy();
        break;
    }
    // Only the prompt's route is left, and it was not popped along with the overlay.
    QCOMPARE(navigator->routes(), QList<NavigatorRoute *> {promptRoute});
    QVERIFY(qobject_cast<PromptDialog *>(promptRoute->content()));
    QVERIFY(!promptRoute->isPopped());
    QTRY_VERIFY(!overlayAlive);
    // The prompt is still pending and is popped to end it.
    QVERIFY(!prompt.isReady());
    QVERIFY(navigator->pop());
}

void TstOverlays::busyOverlayClosesOnce()
{
    RootNavigator *navigator = _host->navigator();
    // Routes, bottom to top: first overlay, prompt, second overlay.
    BusyOverlay first = LoadingUtils::showLoading();
    NavigatorRoute *firstRoute = navigator->topRoute();
    auto prompt = DialogHelper::promptDialog(u"Delete"_s, u"Sure?"_s, {}, {}, false);
    NavigatorRoute *promptRoute = navigator->topRoute();
    BusyOverlay second = LoadingUtils::showLoading();
    NavigatorRoute *secondRoute = navigator->topRoute();
    QCOMPARE(navigator->routeCount(), 3);

    // A move hands the overlay over: the moved-from holder closes nothing.
    BusyOverlay moved(std::move(first));
    // The moved-from holder reports closed, so its close() leaves all three routes.
    QVERIFY(!first.isOpen());
    QVERIFY(moved.isOpen());
    first.close();
    QCOMPARE(navigator->routeCount(), 3);

    // Ended twice, and then destroyed: one route goes, once.
    moved.close();
    moved.close();
    QCOMPARE(navigator->routes(), (QList<NavigatorRoute *> {promptRoute, secondRoute}));
    QVERIFY(firstRoute->isPopped());

    // Assigned over, an open holder closes its own overlay and takes the other.
    BusyOverlay third = LoadingUtils::showLoading();
    NavigatorRoute *thirdRoute = navigator->topRoute();
    // Move assignment closes second's own overlay (secondRoute) and takes over thirdRoute; third
    // reports closed.
    second = std::move(third);
    QVERIFY(!third.isOpen());
    QCOMPARE(navigator->routes(), (QList<NavigatorRoute *> {promptRoute, thirdRoute}));
    // Closing pops thirdRoute, leaving only the prompt, which is then popped.
    second.close();
    QCOMPARE(navigator->routes(), QList<NavigatorRoute *> {promptRoute});
    QVERIFY(navigator->pop());
}

void TstOverlays::loadingDialogPanel()
{
    // 950 - 180 = 770 px wide and 300 px high; the check below expects exactly that size.
    auto *panel = new LoadingDialog(950 - 180, 300);
    RouteOptions options;
    options.barrierDismissible = false;
    options.allowBack = false;
    // Pushed with barrier dismissal and back both off, so a tap beside it leaves it open.
    NavigatorRoute *route = _host->navigator()->push(panel, options);
    QCOMPARE(panel->size(), QSize(770, 300));
    // The panel is centred in its route, with a 50 x 50 spinner on a 1200 ms cycle and an empty
    // caption.
    QCOMPARE(panel->geometry().center(), route->rect().center());
    QCOMPARE(panel->spinner()->size(), QSize(50, 50));
    QCOMPARE(panel->spinner()->cycleMs(), 1200);
    QVERIFY(panel->caption()->text().isEmpty());
    clickOutsidePanel();
    QCOMPARE(_host->routeCount(), 1);
    QVERIFY(_host->navigator()->pop());
}

void TstOverlays::filePickerKeepsEventLoopRunning()
{
    // The temporary directory and its file are removed when dir leaves scope.
    QTemporaryDir dir;
    // An empty but existing file, so that a picker in ExistingFiles mode can accept it.
    QFile file(dir.filePath(u"one.prst"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QStringList chosen;
    bool done = false;
    const QStringList extensions {u"prst"_s};
    auto run = [&]() -> QCoro::Task<> {
        chosen = co_await FilePicker::pickFiles(u"Choose presets"_s, extensions, true);
        done = true;
    };
    auto task = run();
    QFileDialog *dialog = nullptr;
    // The picker opens after the task starts, so the test polls for it and assigns it inside the
    // condition.
    QTRY_VERIFY((dialog = _window->findChild<QFileDialog *>(u"filePicker"_s)) != nullptr);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    // The name filters come from the extension list, and they must contain "*.prst".
    QVERIFY(dialog->nameFilters().join(u' ').contains(u"*.prst"_s));

    // Timers keep firing while the picker is open.
    bool ticked = false;
    // This single-shot timer firing while the picker is open shows the event loop keeps running.
    QTimer::singleShot(10, this, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(!done);

    // fileNameEdit is the file name field of Qt's widget-based file dialog.
    auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    QVERIFY(name);
    name->setText(file.fileName());
    // Accepting ends the picker, but the coroutine resumes only from the event loop, hence the
    // QTRY.
    static_cast<QDialog *>(dialog)->accept();
    QTRY_VERIFY(done);
    QCOMPARE(chosen, QStringList {file.fileName()});
}

void TstOverlays::folderPickerCancelled()
{
    // It starts non-empty so that an empty result proves the cancelled picker assigned it.
    QString chosen = u"unset"_s;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        chosen = co_await FilePicker::pickFolder(u"Export to"_s);
        done = true;
    };
    auto task = run();
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = _window->findChild<QFileDialog *>(u"folderPicker"_s)) != nullptr);
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    // Rejecting the picker makes pickFolder give an empty string.
    dialog->reject();
    QTRY_VERIFY(done);
    QVERIFY(chosen.isEmpty());
}

BREVANE_TEST_MAIN(TstOverlays)

} // namespace tst_overlays

#include "tst_overlays.moc"
