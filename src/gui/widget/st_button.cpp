/*
 * Paints a QAbstractButton whose text is a child StText. The size hint comes from the label's
 * natural width plus padding, resizeEvent keeps the label inset 4 pixels, and paintEvent fills a
 * rounded rectangle according to look and state, then draws a dotted focus ring only after
 * keyboard focus.
 */
#include "st_button.h"

#include "st_text.h"
#include "style/app_style.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 8;
} // namespace

StButton::StButton(const QString &label, QWidget *parent)
    : StButton(label, Look::filled, parent)
{ }

StButton::StButton(const QString &label, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , _label(new StText(label, StTextStyle::base15(), {}, 1, this))
    , _look(look)
{
    // Also stored in the base class, so text() returns the label.
    QAbstractButton::setText(label);
    _label->setAlignment(Qt::AlignCenter);
    // The label ignores the mouse so presses and hover land on the button.
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StButton::setLook(Look look)
{
    _look = look;
    update();
}

QSize StButton::sizeHint() const
{
    // Example: a label 40 pixels wide gives 72; the height is at least 36.
    return {_label->naturalWidth() + 2 * horizontalPadding,
            qMax(36, _label->lineHeight() + 2 * verticalPadding)};
}

QSize StButton::minimumSizeHint() const
{
    return {2 * horizontalPadding, _label->lineHeight() + 2 * verticalPadding};
}

void StButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    _label->setGeometry(rect().adjusted(4, 0, -4, 0));
}

void StButton::focusInEvent(QFocusEvent *event)
{
    // Only a focus reached with the keyboard is drawn.
    _keyboardFocus =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void StButton::focusOutEvent(QFocusEvent *event)
{
    _keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void StButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = _look == Look::filled ? AppStyle::accent() : QColor(Qt::transparent);
    // Pressed beats hover; disabled is checked last and overrides both.
    if (isDown())
        fill = _look == Look::filled ? fill.darker(115) : QColor(255, 255, 255, 30);
    else if (underMouse())
        fill = _look == Look::filled ? fill.lighter(110) : QColor(255, 255, 255, 15);
    if (!isEnabled())
        fill = _look == Look::filled ? AppStyle::divider() : QColor(Qt::transparent);

    // The half-pixel inset puts the 1-pixel outline on pixel centres so it is not clipped at the
    // edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, _radius, _radius);
    painter.fillPath(path, fill);
    if (_look == Look::outlined) {
        painter.setPen(QPen(AppStyle::grey(), 1));
        painter.drawPath(path);
    }
    if (hasFocus() && _keyboardFocus) {
        painter.setPen(QPen(AppStyle::textPrimary(), 1, Qt::DotLine));
        painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), _radius, _radius);
    }
}
