/*
 * Builds the home page as a row: the guide column, a vertical divider, and a content layout whose
 * single widget is replaced whenever the PageProvider signals a change. The connection status and
 * connect controllers are created and registered before the first _rebuild, so a ConnectPage made
 * there can already look them up. Resize events of the top-level window reach the page through an
 * event filter and restart a single-shot timer. Only when that timer fires is the window size
 * stored in the preferences, so a drag stores one size instead of one per step.
 */
#include "home_page.h"

#include "controller/connect_controller.h"
#include "controller/connection_status_controller.h"
#include "home_guide_widget.h"
#include "pages/Connect/connect_page.h"
#include "pages/file_manage/file_manage_page.h"
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "runtime/debug_log.h"
#include "runtime/durations.h"
#include "utils/sp_utils.h"
#include "widget/divider_line.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HomePage::HomePage(PageProvider *pageProvider, QWidget *parent)
    : QWidget(parent)
    , _pageProvider(pageProvider)
{
    setObjectName(u"homePage"_s);

    // Created before any connect page, which looks them up. The connection step
    // runs whichever page is shown.
    _connectionStatus = new ConnectionStatusController(this);
    ConnectionStatusController::put(_connectionStatus);
    _connectController = new ConnectController(_connectionStatus, this);
    ConnectController::put(_connectController);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The guide only sets the provider's key through this callback; swapping the content happens
    // in _rebuild, which is connected to PageProvider::changed below.
    _guide = new HomeGuideWidget(
        _pageProvider, [this](HomeContentEnum key) { _pageProvider->changeCurrentPageKey(key); },
        this);
    row->addWidget(_guide);

    row->addWidget(makeDividerLine(Qt::Vertical, u"homeDivider"_s, this));

    _contentArea = new QVBoxLayout;
    _contentArea->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the content area all the width left after the guide and the divider.
    row->addLayout(_contentArea, 1);

    _resizeTimer = new QTimer(this);
    _resizeTimer->setSingleShot(true);
    connect(_resizeTimer, &QTimer::timeout, this, &HomePage::_storeWindowSize);

    connect(_pageProvider, &PageProvider::changed, this, &HomePage::_rebuild);
    // Called once directly so the page shows content before the provider's first change.
    _rebuild();

    // Window size changes reach the page through its window.
    _watchedWindow = parent ? parent->window() : this;
    _watchedWindow->installEventFilter(this);
}

HomePage::~HomePage()
{
    // The QPointer is null once the window has been destroyed, and a page filtering its own events
    // needs no unhooking.
    if (_watchedWindow && _watchedWindow != this)
        _watchedWindow->removeEventFilter(this);
}

std::optional<HomeContentEnum> HomePage::currentContentKey() const
{
    // The key is reported only while the widget still exists, because the QPointer clears itself
    // if the page is deleted elsewhere while _contentKey keeps its value.
    return _content ? _contentKey : std::nullopt;
}

bool HomePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _watchedWindow && event->type() == QEvent::Resize)
        onWindowResize();
    return QWidget::eventFilter(watched, event);
}

void HomePage::onWindowResize()
{
    if (_resizeTimer->isActive())
        debugInfoLog(u"窗口大小发生变化,重复执行"_s);
    // Each resize restarts the single-shot timer, so _storeWindowSize runs once the resizes have
    // paused for the whole debounce interval.
    _resizeTimer->start(Durations::current().resizeDebounce);
}

void HomePage::_storeWindowSize()
{
    debugInfoLog(u"窗口大小发生变化，执行操作"_s);
    const QWidget *window = _watchedWindow ? _watchedWindow.data() : this;
    PreferenceUtils::storeWindowSize(QSizeF(window->size()));
}

void HomePage::_rebuild()
{
    // The guide is rebuilt on every provider change, even when the content page stays.
    _guide->rebuild();

    const HomeContentEnum key = _pageProvider->currentPageKey;
    const bool offered = _pageProvider->pages.contains(key);
    // A page keeps its state while it stays the one shown; it is replaced only
    // when another page is chosen or its own page is withdrawn.
    if (_content && offered && _contentKey == key)
        return;

    if (_content) {
        _contentArea->removeWidget(_content);
        delete _content.data();
    }
    // The key is cleared before the offered check, so when the provider has no page for the key
    // both currentContent() and currentContentKey() come back empty.
    _contentKey.reset();
    if (!offered)
        return;

    QWidget *page = nullptr;
    // Each new key gets a freshly made page; the state of the previous page is gone with it.
    switch (key) {
    case HomeContentEnum::fmUpgrade:
        page = new ConnectPage(this);
        break;
    case HomeContentEnum::fileManage:
        page = new FileManagePage(DeviceDataProvider::current(), ModuleProvider::current(), this);
        break;
    }
    _content = page;
    _contentKey = key;
    _contentArea->addWidget(page);
    page->show();
}
