/*
 * Keeps a stack of modal routes over the main window. RootNavigator covers its parent window,
 * moves each pushed content into a NavigatorRoute that paints a barrier and places the content by
 * alignment, and filters application-wide key and focus events so the page below is out of reach
 * while a route is open. Removing a route hides it, hands the focus to the next route or back to
 * the widget focused before the push, schedules the route's deletion and resumes coroutines
 * waiting in untilPopped through the event loop. One process-wide pointer, set by setCurrent,
 * names the main window's navigator.
 */
#include "root_navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {
// The destructor clears it when it names the dying navigator, so current() stops pointing at it.
RootNavigator *currentNavigator = nullptr;
} // namespace

NavigatorRoute::NavigatorRoute(QWidget *content, const RouteOptions &options,
                               RootNavigator *navigator)
    : QWidget(navigator)
    , _navigator(navigator)
    , _content(content)
    , _options(options)
{
    // A click on the barrier gives the route the focus, so Escape then reaches keyPressEvent.
    setFocusPolicy(Qt::ClickFocus);
    content->setParent(this);
    content->show();
}

// Waiters resume from the event loop once the route is gone, like any other
// completion; the route itself may be deleted by then.
struct NavigatorRoute::PoppedAwaiter
{
    NavigatorRoute *route;
    // When the route is already popped the co_await completes at once and nothing is queued.
    bool await_ready() const noexcept { return route->_popped; }
    void await_suspend(std::coroutine_handle<> waiter) { route->_waiters.push_back(waiter); }
    void await_resume() const noexcept { }
};

NavigatorRoute::~NavigatorRoute()
{
    // A route deleted without going through removeRoute still releases its waiters; removeRoute
    // has already emptied the list, so nobody is resumed twice.
    _resumeWaiters();
}

QCoro::Task<> NavigatorRoute::untilPopped()
{
    co_await PoppedAwaiter {this};
}

void NavigatorRoute::_resumeWaiters()
{
    // exchange empties the list before anything resumes, and each resume is queued on qApp instead
    // of run inline, so waiters run after the current handler returns and a second call finds
    // nothing left.
    for (std::coroutine_handle<> waiter : std::exchange(_waiters, {}))
        QMetaObject::invokeMethod(
            qApp, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

void NavigatorRoute::popSelf()
{
    _navigator->removeRoute(this);
}

namespace {

constexpr char focusFallbackProperty[] = "brevaneFocusFallback";

bool takesFocus(const QWidget *widget)
{
    return widget->isEnabled() && widget->isVisible();
}

} // namespace

void setFocusFallback(QWidget *container, QWidget *fallback)
{
    // A property rather than a focus proxy: a proxy would take the container's
    // buttons out of the Tab chain.
    container->setProperty(focusFallbackProperty, QVariant::fromValue(QPointer<QObject>(fallback)));
}

QWidget *focusBackTo(QWidget *previous)
{
    // A null previous widget gives null; an enabled, visible one is returned unchanged.
    if (!previous || takesFocus(previous))
        return previous;
    // A button the route's work disabled (Reset, once nothing is selected): the
    // nearest container's fallback takes the focus instead.
    for (QWidget *w = previous->parentWidget(); w; w = w->parentWidget()) {
        const QPointer<QObject> named =
            w->property(focusFallbackProperty).value<QPointer<QObject>>();
        // The property holds a QPointer, so a fallback deleted since setFocusFallback reads as
        // null and the search moves on to the next ancestor.
        auto *fallback = qobject_cast<QWidget *>(named.data());
        if (fallback && takesFocus(fallback))
            return fallback;
    }
    return nullptr;
}

NavigatorRoute *NavigatorRoute::of(const QWidget *widget)
{
    for (QWidget *w = const_cast<QWidget *>(widget); w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<NavigatorRoute *>(w))
            return route;
    }
    return nullptr;
}

void NavigatorRoute::focusFirst()
{
    // The target is used only while it is alive and still inside this route; otherwise the route
    // takes the focus itself, which keeps Escape handled.
    if (_focusTarget && isAncestorOf(_focusTarget))
        _focusTarget->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

bool NavigatorRoute::event(QEvent *event)
{
    // The content asks for a new size (a shown error line, a longer text).
    if (event->type() == QEvent::LayoutRequest)
        _layoutContent();
    return QWidget::event(event);
}

void NavigatorRoute::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), _options.barrierColor);
}

void NavigatorRoute::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _layoutContent();
}

void NavigatorRoute::_layoutContent()
{
    QSize hint = _content->sizeHint().expandedTo(_content->minimumSize());
    hint = hint.boundedTo(_content->maximumSize());
    const int w = qMin(hint.width(), width());
    // heightForWidth lets wrapping text grow taller when its width has been clipped; -1 means the
    // content offers none and the hint height is kept.
    int h = _content->hasHeightForWidth() ? _content->heightForWidth(w) : -1;
    if (h < 0)
        h = hint.height();
    // The minimum height is applied first and the route height last, so on a short window the
    // route height wins.
    h = qMin(qMax(h, _content->minimumHeight()), height());
    // Worked example: route 800x600, content 550x200. Alignment (0,0) gives x = 250/2*1 = 125, y =
    // 200 (centred); (1,1) gives x = 250, y = 400; (-1,-1) gives 0, 0.
    const qreal x = (width() - w) / 2.0 * (1 + _options.alignment.x());
    const qreal y = (height() - h) / 2.0 * (1 + _options.alignment.y());
    _content->setGeometry(qRound(x), qRound(y), w, h);
}

bool NavigatorRoute::_onBarrier(QPointF pos) const
{
    // The barrier is any point outside the content's geometry, in route coordinates.
    return !_content->geometry().contains(pos.toPoint());
}

void NavigatorRoute::mousePressEvent(QMouseEvent *event)
{
    // Nothing under the route gets the press, wherever it lands.
    _barrierPressed = _onBarrier(event->position());
    event->accept();
}

void NavigatorRoute::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool tapped = _barrierPressed && _onBarrier(event->position());
    _barrierPressed = false;
    // Both flags are required, the same test maybePop applies to Escape.
    if (tapped && _options.barrierDismissible && _options.allowBack)
        popSelf();
}

void NavigatorRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Only the top route reacts, and the key is accepted even when the pop is refused, so it
        // does not travel on to the page.
        if (_navigator->topRoute() == this)
            _navigator->maybePop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool NavigatorRoute::focusNextPrevChild(bool next)
{
    // Tab cycles inside the route; the page below is out of reach.
    QList<QWidget *> chain;
    // Walks the focus chain from the route round to itself, keeping enabled, visible,
    // tab-focusable descendants of this route.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    }
    // Returning true with an empty chain still stops Tab from moving to the page.
    if (chain.isEmpty())
        return true;
    const int at = chain.indexOf(QApplication::focusWidget());
    int to;
    // Example: three widgets, focus on index 0, Shift+Tab gives (0 - 1 + 3) % 3 = 2, wrapping to
    // the last; focus outside the chain starts at the first or the last.
    if (at < 0)
        to = next ? 0 : static_cast<int>(chain.size()) - 1;
    else
        to = (at + (next ? 1 : -1) + static_cast<int>(chain.size()))
            % static_cast<int>(chain.size());
    chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

RootNavigator::RootNavigator(QWidget *window)
    : QWidget(window)
    , _overlay(new QWidget(this))
{
    setObjectName(QStringLiteral("rootNavigator"));
    _overlay->setObjectName(QStringLiteral("rootNavigatorOverlay"));
    // The overlay ignores pointer input, so toasts shown on it do not block clicks.
    _overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(window->rect());
    // Watching the window keeps the navigator sized to it; the application-wide filter sees every
    // key and focus event while routes are open.
    window->installEventFilter(this);
    qApp->installEventFilter(this);
    _updateInputTransparency();
    show();
    bringToFront();
}

RootNavigator::~RootNavigator()
{
    Q_EMIT closing();
    if (currentNavigator == this)
        currentNavigator = nullptr;
    // Whoever waits for a route learns that it is gone.
    while (!_routes.isEmpty())
        removeRoute(_routes.last());
}

RootNavigator *RootNavigator::current()
{
    return currentNavigator;
}

void RootNavigator::setCurrent(RootNavigator *navigator)
{
    currentNavigator = navigator;
}

NavigatorRoute *RootNavigator::push(QWidget *content, const RouteOptions &options)
{
    auto *route = new NavigatorRoute(content, options, this);
    // Only a focus inside this navigator's window is remembered to restore later.
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused->window() == window())
        route->_previousFocus = focused;
    _routes.append(route);
    route->setGeometry(rect());
    route->show();
    route->raise();
    // The overlay is raised over the new route so toasts stay above every route.
    _overlay->raise();
    _updateInputTransparency();
    bringToFront();
    route->focusFirst();
    Q_EMIT routesChanged();
    return route;
}

bool RootNavigator::pop()
{
    if (_routes.isEmpty())
        return false;
    return removeRoute(_routes.last());
}

bool RootNavigator::maybePop()
{
    NavigatorRoute *top = topRoute();
    // pop ignores these flags; this path is the one Escape and back navigation use.
    if (!top || !top->options().allowBack || !top->options().barrierDismissible)
        return false;
    return removeRoute(top);
}

bool RootNavigator::removeRoute(NavigatorRoute *route)
{
    const qsizetype at = _routes.indexOf(route);
    if (at < 0)
        return false;
    // Only removing the top route moves the focus; removing a lower one leaves it on the top
    // route.
    const bool wasTop = at == _routes.size() - 1;
    _routes.removeAt(at);
    // Set before the hide and the focus change so a refocus queued by eventFilter sees the route
    // as popped and does nothing.
    route->_popped = true;
    route->hide();
    _updateInputTransparency();
    if (wasTop) {
        if (NavigatorRoute *top = topRoute())
            top->focusFirst();
        else if (QWidget *back = focusBackTo(route->_previousFocus))
            back->setFocus(Qt::OtherFocusReason);
    }
    // deleteLater rather than delete: this call can come from the route's own mouse release
    // handler.
    route->deleteLater();
    route->_resumeWaiters();
    Q_EMIT routesChanged();
    // Emitted last, so receivers already find the route out of the list.
    Q_EMIT route->popped();
    return true;
}

void RootNavigator::bringToFront()
{
    raise();
}

void RootNavigator::_updateInputTransparency()
{
    // While no route is open, clicks pass through the navigator to the page below.
    setAttribute(Qt::WA_TransparentForMouseEvents, _routes.isEmpty());
}

void RootNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _overlay->setGeometry(rect());
    for (NavigatorRoute *route : std::as_const(_routes))
        route->setGeometry(rect());
}

bool RootNavigator::_isOutsideTopRoute(QObject *receiver) const
{
    if (!receiver->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(receiver);
    NavigatorRoute *top = topRoute();
    // The caller has already checked that a route exists, so top is not null. Widgets of other
    // windows count as inside and are left alone.
    return widget->window() == window() && widget != top && !top->isAncestorOf(widget);
}

bool RootNavigator::eventFilter(QObject *watched, QEvent *event)
{
    // Events of the parent window itself are only observed, never swallowed.
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // A page added to the window later must not cover the routes and toasts.
        else if (event->type() == QEvent::ChildAdded
                 && static_cast<QChildEvent *>(event)->child() != this)
            raise();
        return false;
    }
    if (_routes.isEmpty())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // While a route is open the page below takes no keys; Escape still means back.
        if (_isOutsideTopRoute(watched)) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape)
                maybePop();
            // Both press and release are swallowed, so the page sees neither half of a key stroke.
            return true;
        }
        break;
    case QEvent::FocusIn:
        if (_isOutsideTopRoute(watched)) {
            // The QPointer and the route as timer context drop the call once the route is deleted;
            // isPopped covers a route removed but not yet deleted. The focus is pulled back after
            // the current focus change completes.
            QPointer<NavigatorRoute> top = topRoute();
            QTimer::singleShot(0, top, [top] {
                if (top && !top->isPopped())
                    top->focusFirst();
            });
        }
        break;
    default:
        break;
    }
    return false;
}
