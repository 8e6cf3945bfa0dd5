#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <vector>

class RootNavigator;

// How a route covers the window and how it may be left.
struct RouteOptions
{
    QColor barrierColor = QColor(0, 0, 0, 138);
    // A tap on the barrier (or Escape) closes the route, running nothing else.
    bool barrierDismissible = true;
    // False: the route refuses back navigation; only its owner closes it.
    bool allowBack = true;
    // Where the content sits: (-1,-1) top left, (0,0) centre, (1,1) bottom right.
    QPointF alignment {0, 0};
};

// One entry of the root navigator: a barrier over the whole window with its
// content placed by alignment at the content's preferred size.
class NavigatorRoute : public QWidget
{
    Q_OBJECT
public:
    NavigatorRoute(QWidget *content, const RouteOptions &options, RootNavigator *navigator);
    ~NavigatorRoute() override;

    QWidget *content() const { return _content; }
    const RouteOptions &options() const { return _options; }
    bool isPopped() const { return _popped; }

    // Completes when the route has been removed from the navigator.
    QCoro::Task<> untilPopped();
    // Removes this route, wherever it is in the stack.
    void popSelf();

    // The route a widget sits in, or null.
    static NavigatorRoute *of(const QWidget *widget);

    void setFocusTarget(QWidget *widget) { _focusTarget = widget; }
    void focusFirst();

Q_SIGNALS:
    void popped();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class RootNavigator;
    struct PoppedAwaiter;
    void _layoutContent();
    bool _onBarrier(QPointF pos) const;
    void _resumeWaiters();

    RootNavigator *_navigator;
    QWidget *_content;
    RouteOptions _options;
    QPointer<QWidget> _focusTarget;
    QPointer<QWidget> _previousFocus;
    bool _barrierPressed = false;
    bool _popped = false;
    std::vector<std::coroutine_handle<>> _waiters;
};

// Where the focus goes back to when a route closes: the widget that had it
// before, or, when that one is disabled or hidden by now, the fallback of its
// nearest container that names one; nullptr when none.
QWidget *focusBackTo(QWidget *previous);
// Names the widget that takes the focus for a disabled or hidden one inside
// the container (the file manage page's list for its action bar).
void setFocusFallback(QWidget *container, QWidget *fallback);

// The in-window stack of routes over the whole main window, with a layer for
// transient entries (toasts) above every route. It covers its parent widget
// and lets pointer input through while no route is open.
class RootNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit RootNavigator(QWidget *window);
    ~RootNavigator() override;

    // The navigator of the main window, once installed.
    static RootNavigator *current();
    static void setCurrent(RootNavigator *navigator);

    // Takes the content (reparented into the new route) and shows it on top.
    NavigatorRoute *push(QWidget *content, const RouteOptions &options);
    // Closes the topmost route, whatever it allows; false when there is none.
    bool pop();
    // Back navigation: closes the topmost route only when it allows it.
    bool maybePop();
    bool removeRoute(NavigatorRoute *route);

    int routeCount() const { return static_cast<int>(_routes.size()); }
    NavigatorRoute *topRoute() const { return _routes.isEmpty() ? nullptr : _routes.last(); }
    QList<NavigatorRoute *> routes() const { return _routes; }

    // The layer above every route; its children get no pointer input.
    QWidget *overlay() const { return _overlay; }
    // Brings the navigator above siblings added after it.
    void bringToFront();

Q_SIGNALS:
    void routesChanged();
    // The navigator is going away; hosts built on it detach here.
    void closing();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _updateInputTransparency();
    bool _isOutsideTopRoute(QObject *receiver) const;

    QList<NavigatorRoute *> _routes;
    QWidget *_overlay;
};
