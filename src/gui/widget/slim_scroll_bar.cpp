/*
 * Paints a slim scroll bar: the size hint narrows it to 10 pixels across, and paintEvent draws
 * only the slider handle that the style places, as a pill inset 2 pixels on each long side, grey
 * while hovered or dragged and mid grey otherwise.
 */
#include "slim_scroll_bar.h"

#include "style/app_style.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace {
constexpr int thickness = 10;
} // namespace

SlimScrollBar::SlimScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    setAttribute(Qt::WA_Hover);
    // Not opaque, so the area around the handle shows the parent's background.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize SlimScrollBar::sizeHint() const
{
    const QSize hint = QScrollBar::sizeHint();
    return orientation() == Qt::Vertical ? QSize(thickness, hint.height())
                                         : QSize(hint.width(), thickness);
}

void SlimScrollBar::paintEvent(QPaintEvent *)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The style still decides where the handle is, so dragging and clicking
    // work as everywhere else.
    const QRect handle =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // When the style gives no valid handle rectangle nothing at all is drawn.
    if (!handle.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(underMouse() || isSliderDown() ? AppStyle::grey() : AppStyle::midGrey());
    const QRectF shape = orientation() == Qt::Vertical ? QRectF(handle).adjusted(2, 0, -2, 0)
                                                       : QRectF(handle).adjusted(0, 2, 0, -2);
    // Half the thickness rounds the ends fully: a 10-pixel vertical bar inset to 6 wide gives
    // radius 3.
    const qreal radius = (orientation() == Qt::Vertical ? shape.width() : shape.height()) / 2;
    painter.drawRoundedRect(shape, radius, radius);
}
