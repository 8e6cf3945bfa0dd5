/*
 * ToastWidget is a rounded pill with an icon, a text and an optional action button, centred
 * horizontally in its parent and placed near the bottom. A QVariantAnimation drives _progress from
 * 0 to 1, which sets the opacity and lifts the toast. When the forward run ends without a button,
 * the animation runs backward and leaves the toast invisible. ToastOverlay shows one toast at a
 * time on the navigator's overlay and deletes it when a single-shot timer fires. offerAction
 * attaches a button to a success toast, rehosts the toast and lengthens the timer, which pauses
 * while the button is hovered or focused.
 */
#include "toast.h"

#include "picture_icon.h"
#include "root_navigator.h"
#include "runtime/durations.h"
#include "st_text.h"
#include "style/app_style.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

ToastWidget::ToastWidget(const QString &message, ToastMessageType type, QWidget *layer)
    : QWidget(layer)
    , _type(type)
    , _icon(new PictureIcon(iconPath(type), QSize(iconSize, iconSize), this))
    , _text(new StText(message, StTextStyle::base13Light(), {}, maxLines, this))
    , _controller(new QVariantAnimation(this))
    , _opacity(new QGraphicsOpacityEffect(this))
{
    setObjectName(u"toast"_s);
    // The toast starts fully transparent and ignores the mouse, so clicks reach the widgets under
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _opacity->setOpacity(0);
    setGraphicsEffect(_opacity);

    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    _controller->setDuration(static_cast<int>(Durations::current().toastAnimation.count()));
    _controller->setEasingCurve(QEasingCurve::OutCirc);
    // Each animation step updates the progress, the opacity and the position together.
    connect(_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _progress = value.toReal();
        _opacity->setOpacity(_progress);
        _place();
    });
    connect(_controller, &QVariantAnimation::finished, this, [this] {
        // A toast with a button stays up until its overlay removes it.
        if (_controller->direction() == QAbstractAnimation::Forward && !_action)
            hideAnimated();
    });

    // Watches the layer so a resize re-places the toast.
    layer->installEventFilter(this);
    _place();
    show();
    raise();
    _controller->start();
}

ToastWidget::~ToastWidget()
{
    // Stops the animation so no further step runs _place while the toast is being destroyed.
    _controller->stop();
}

QString ToastWidget::iconPath(ToastMessageType type)
{
    return type == ToastMessageType::success ? u"assets/images/info_icon_success.png"_s
                                             : u"assets/images/info_icon_warning.png"_s;
}

qreal ToastWidget::alignmentY() const
{
    // Runs from 1.0 at progress 0 to 0.8 at progress 1.
    return 1.0 - 0.2 * _progress;
}

qreal ToastWidget::opacity() const
{
    return _progress;
}

void ToastWidget::hideAnimated()
{
    // A forward run that is still going turns around from its current value; a stopped animation
    // starts backward from the end.
    _controller->setDirection(QAbstractAnimation::Backward);
    if (_controller->state() != QAbstractAnimation::Running)
        _controller->start();
}

bool ToastWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    // Enter and Leave reach this filter only after addAction installs it on the toast itself and
    // lets the toast take the mouse.
    if (watched == this && event->type() == QEvent::Enter) {
        _hovered = true;
        _updateHeld();
    } else if (watched == this && event->type() == QEvent::Leave) {
        _hovered = false;
        _updateHeld();
    } else if (watched == _action
               && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        _focused = event->type() == QEvent::FocusIn;
        _updateHeld();
    }
    return QWidget::eventFilter(watched, event);
}

void ToastWidget::_updateHeld()
{
    // Held needs a button; a change is signalled only when the state flips.
    const bool held = _action && (_hovered || _focused);
    if (held == _held)
        return;
    _held = held;
    Q_EMIT heldChanged(held);
}

void ToastWidget::_place()
{
    const QWidget *layer = parentWidget();
    // The row is as wide as its content, at most 90 % of the window.
    const int maxRow = qMax(iconSize + gap + 1, qFloor(layer->width() * 0.9));
    const int actionWidth = _action ? gap + _action->sizeHint().width() : 0;
    const int row = qMin(iconSize + gap + _text->naturalWidth() + actionWidth, maxRow);
    const int textWidth = qMax(1, row - iconSize - gap - actionWidth);
    const int textHeight = _text->heightForWidth(textWidth);
    const int rowHeight = qMax(iconSize, textHeight);
    const QSize box(row + 2 * margin, rowHeight + 2 * margin);

    // The icon and the text are centred vertically in the row, and the button sits at its right
    // end.
    _icon->move(margin, margin + (rowHeight - iconSize) / 2);
    _text->setGeometry(margin + iconSize + gap, margin + (rowHeight - textHeight) / 2, textWidth,
                       textHeight);
    if (_action) {
        const QSize button = _action->sizeHint();
        _action->setGeometry(margin + row - button.width(),
                             margin + (rowHeight - button.height()) / 2, button.width(),
                             button.height());
    }
    const qreal x = (layer->width() - box.width()) / 2.0;
    // y = (H − h) / 2 × (1 + alignmentY). For example, with H = 800 and h = 60, y = 740 (bottom
    // edge) at progress 0 and 666 at progress 1.
    const qreal y = (layer->height() - box.height()) / 2.0 * (1 + alignmentY());
    setGeometry(qRound(x), qRound(y), box.width(), box.height());
}

void ToastWidget::addAction(const QString &text, std::function<void()> action, QWidget *host)
{
    // A toast takes only one button.
    if (_action)
        return;
    auto *button = new QPushButton(text, this);
    button->setObjectName(u"toastAction"_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setStyleSheet(
        u"QPushButton { color: %1; border: none; padding: 0 4px; font-weight: 600; }"_s.arg(
            AppStyle::accent().name()));
    _action = button;
    button->setAccessibleDescription(_text->text());
    button->installEventFilter(this);
    // Filtering its own events gives the toast Enter and Leave for the hover state.
    installEventFilter(this);
    // A click starts the fade-out, then runs the action, if one was given.
    connect(button, &QPushButton::clicked, this, [this, action] {
        hideAnimated();
        if (action)
            action();
    });
    // Must come before setParent, while parentWidget is still the old layer; the host then takes
    // over the resize watching.
    parentWidget()->removeEventFilter(this);
    setParent(host);
    host->installEventFilter(this);
    // The toast now takes the mouse so its button can be clicked.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    button->show();
    _place();
    show();
    raise();
    // A toast already fading out turns back toward full opacity.
    if (_controller->direction() == QAbstractAnimation::Backward) {
        _controller->setDirection(QAbstractAnimation::Forward);
        if (_controller->state() != QAbstractAnimation::Running)
            _controller->start();
    }
}

void ToastWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the height gives round ends, capped at a radius of 100.
    const qreal radius = qMin(100.0, height() / 2.0);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, AppStyle::divider());
}

ToastOverlay::ToastOverlay(RootNavigator *navigator)
    : QObject(navigator)
    , _navigator(navigator)
    , _removalTimer(new QTimer(this))
{
    _removalTimer->setSingleShot(true);
    // The toast stays its full time, never a little less.
    _removalTimer->setTimerType(Qt::PreciseTimer);
    connect(_removalTimer, &QTimer::timeout, this, &ToastOverlay::_removeCurrent);
}

void ToastOverlay::showToast(const QString &message, ToastMessageType type)
{
    _removalTimer->stop();
    // The toast on screen goes at once; toasts never queue or stack.
    if (_current) {
        // The old toast is deleted at once, with no fade.
        delete _current.data();
        _current = nullptr;
    }
    // Brings the navigator and its overlay to the front so the toast is drawn above other windows
    // and widgets.
    _navigator->bringToFront();
    _navigator->overlay()->raise();
    _current = new ToastWidget(message, type, _navigator->overlay());
    _removalTimer->start(Durations::current().toast);
}

bool ToastOverlay::offerAction(const QString &text, std::function<void()> action)
{
    // Only a success toast that is still up and has no button yet gets one; otherwise nothing
    // changes and false is returned.
    if (!_current || _current->type() != ToastMessageType::success || _current->actionButton())
        return false;
    // The host is the navigator's parent, or the navigator itself when it has none.
    QWidget *host = _navigator->parentWidget() ? _navigator->parentWidget() : _navigator;
    _current->addAction(text, std::move(action), host);
    connect(_current, &ToastWidget::heldChanged, this, &ToastOverlay::_onHeld);
    // Long enough to reach the button from anywhere in the window.
    _removalTimer->start(Durations::current().toastAction);
    return true;
}

void ToastOverlay::_onHeld(bool held)
{
    if (held) {
        // Saves the remaining time so removal can resume after the hold.
        _remainingWhenHeld = _removalTimer->remainingTime();
        _removalTimer->stop();
        return;
    }
    const int toast = int(Durations::current().toast.count());
    // Resumes with at least a full toast duration; for example, 1200 ms left with a 3000 ms toast
    // duration restarts at 3000.
    _removalTimer->start(std::max(_remainingWhenHeld, toast));
}

void ToastOverlay::_removeCurrent()
{
    // Does nothing when no toast is showing.
    if (!_current)
        return;
    _current->hide();
    // The toast is hidden at once and deleted later by the event loop; _current is cleared before
    // toastRemoved is emitted.
    _current->deleteLater();
    _current = nullptr;
    Q_EMIT toastRemoved();
}
