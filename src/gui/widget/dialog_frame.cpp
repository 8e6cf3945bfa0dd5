/*
 * Builds the shared dialog panel: the constructor fixes its width and pads one vertical column,
 * routeOptions supplies the barrier for pushing it, and paintEvent draws its rounded background.
 */
#include "dialog_frame.h"

#include "style/app_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

DialogFrame::DialogFrame(int width, int padding, QWidget *parent)
    : QWidget(parent)
    , _body(new QVBoxLayout(this))
{
    setFixedWidth(width);
    _body->setContentsMargins(padding, padding, padding, padding);
    _body->setSpacing(0);
}

RouteOptions DialogFrame::routeOptions(bool barrierDismissible)
{
    RouteOptions options;
    // Alpha 179 of 255 gives the 70 % black.
    options.barrierColor = QColor(0, 0, 0, 179);
    options.barrierDismissible = barrierDismissible;
    options.alignment = QPointF(0, -0.25);
    return options;
}

void DialogFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, AppStyle::panel());
}
