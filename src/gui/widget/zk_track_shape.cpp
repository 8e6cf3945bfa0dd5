/*
 * Computes and paints a slider track split at the thumb centre. getPreferredRect centres a track
 * of the given height vertically and insets it on both sides by insetFor. paint reuses that
 * rectangle and blends each side's colour from its disabled colour to its enabled colour by
 * enableAnimation.
 */
#include "zk_track_shape.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QColor lerp(const QColor &from, const QColor &to, qreal t)
{
    // Blends each channel, alpha included, in floating point. A t of 0 gives from and 1 gives to;
    // 0.5 between opaque red and opaque blue gives (0.5, 0, 0.5, 1).
    const auto mix = [t](float a, float b) {
        return a + (b - a) * static_cast<float>(t);
    };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

void fillRounded(QPainter &canvas, const QRectF &rect, qreal radius, const QColor &color)
{
    // A thumb at or beyond either end leaves one side with no width, and that side is skipped
    // instead of being drawn as an empty path.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    canvas.fillPath(path, color);
}

} // namespace

QRectF ZkTrackShape::getPreferredRect(QSizeF parentSize, std::optional<qreal> trackHeight,
                                      QPointF offset) const
{
    // A missing height gives a zero-height rectangle. A 300 by 30 parent with height 10 gives
    // inset 2 and the rectangle (2, 10, 296, 10).
    const qreal height = trackHeight.value_or(0);
    const qreal inset = insetFor(height);
    const qreal left = offset.x() + inset;
    const qreal top = offset.y() + (parentSize.height() - height) / 2;
    return {left, top, parentSize.width() - 2 * inset, height};
}

void ZkTrackShape::paint(QPainter &canvas, QPointF offset, qreal enableAnimation, QSizeF parentSize,
                         const ZkSliderTheme &theme, Qt::LayoutDirection textDirection,
                         QPointF thumbCenter) const
{
    // Nothing is drawn without a positive track height.
    if (!theme.trackHeight || *theme.trackHeight <= 0)
        return;
    const QRectF track = getPreferredRect(parentSize, theme.trackHeight, offset);
    const qreal radius = insetFor(*theme.trackHeight);
    const QColor active =
        lerp(theme.disabledActiveTrackColor, theme.activeTrackColor, enableAnimation);
    const QColor inactive =
        lerp(theme.disabledInactiveTrackColor, theme.inactiveTrackColor, enableAnimation);
    // Left to right, the part before the thumb takes the active colour and grows 1 pixel above and
    // below. Right to left, the part after the thumb takes both.
    const bool ltr = textDirection != Qt::RightToLeft;

    const QRectF left(QPointF(track.left(), track.top()), QPointF(thumbCenter.x(), track.bottom()));
    const QRectF right(QPointF(thumbCenter.x(), track.top()),
                       QPointF(track.right(), track.bottom()));
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    fillRounded(canvas, ltr ? left.adjusted(0, -1, 0, 1) : left, radius, ltr ? active : inactive);
    fillRounded(canvas, ltr ? right : right.adjusted(0, -1, 0, 1), radius, ltr ? inactive : active);
    canvas.restore();
}
