#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

// The colours and height a slider track is painted with.
struct ZkSliderTheme
{
    std::optional<qreal> trackHeight;
    QColor activeTrackColor;
    QColor inactiveTrackColor;
    QColor disabledActiveTrackColor;
    QColor disabledInactiveTrackColor;
};

// Paints a slider track as two rounded bars that meet at the thumb centre; the
// active one stands 1 pixel taller above and below.
class ZkTrackShape
{
public:
    // 4 for tracks higher than 10 pixels, 2 otherwise; also the corner radius.
    static qreal insetFor(qreal trackHeight) { return trackHeight > 10 ? 4 : 2; }

    QRectF getPreferredRect(QSizeF parentSize, std::optional<qreal> trackHeight,
                            QPointF offset = {}) const;

    // enableAnimation 0 paints the disabled colours, 1 the enabled ones.
    void paint(QPainter &canvas, QPointF offset, qreal enableAnimation, QSizeF parentSize,
               const ZkSliderTheme &theme, Qt::LayoutDirection textDirection,
               QPointF thumbCenter) const;
};
