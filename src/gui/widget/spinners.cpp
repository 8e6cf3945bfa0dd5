/*
 * Two indeterminate spinners, each repainted by a looping QVariantAnimation from 0 to 1 that
 * startLoop parents to the widget. Each valueChanged triggers update, and paintEvent derives the
 * whole frame from the animation's current value. CircularSpinner draws one turning arc;
 * FadingCircleSpinner draws twelve dots whose alpha comes from dotOpacity.
 */
#include "spinners.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

QVariantAnimation *startLoop(QWidget *owner, int durationMs)
{
    auto *animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    // A loop count of -1 repeats until the owner, as the animation's parent, deletes it.
    animation->setLoopCount(-1);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [owner] { owner->update(); });
    animation->start();
    return animation;
}

} // namespace

CircularSpinner::CircularSpinner(QColor color, int size, QWidget *parent)
    : QWidget(parent)
    , _color(color)
    , _size(size)
    , _turn(startLoop(this, 1333))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CircularSpinner::paintEvent(QPaintEvent *)
{
    const qreal t = _turn->currentValue().toReal();
    // The arc runs round once per loop while its length breathes between 20 and 270 degrees.
    const qreal span = 20 + 250 * (0.5 - 0.5 * std::cos(t * 2 * M_PI));
    // The start angle moves through -720 degrees per loop; at t = 0.5 it is -360 and the span
    // peaks at 270.
    const qreal start = -t * 360 * 2;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = _size / 10.0;
    QPen pen(_color, stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Insetting by the stroke width keeps the round caps inside the widget.
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // Qt arc angles are in sixteenths of a degree; the negative span draws clockwise from the
    // start.
    painter.drawArc(box, qRound(start * 16), qRound(-span * 16));
}

FadingCircleSpinner::FadingCircleSpinner(QColor color, int size, int cycleMs, QWidget *parent)
    : QWidget(parent)
    , _color(color)
    , _size(size)
    , _cycleMs(cycleMs)
    , _cycle(startLoop(this, cycleMs))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

qreal FadingCircleSpinner::dotOpacity(int index, qreal phase)
{
    // Each dot lights up 1/12 of a cycle after the one before it and fades out
    // over the following 60 % of the cycle, leaving a fading tail behind the lit dot.
    const qreal local = std::fmod(phase - static_cast<qreal>(index) / dotCount + 2.0, 1.0);
    if (local < 0.4)
        return 0.0;
    return 1.0 - (local - 0.4) / 0.6;
}

void FadingCircleSpinner::paintEvent(QPaintEvent *)
{
    const qreal phase = _cycle->currentValue().toReal();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal dot = _size * 0.15;
    const QPointF centre = QRectF(rect()).center();
    for (int i = 0; i < dotCount; ++i) {
        painter.save();
        painter.translate(centre);
        // 30 degrees per dot; each dot is drawn at the top of its rotated frame with its outer
        // edge on the widget's edge.
        painter.rotate(360.0 * i / dotCount);
        QColor c = _color;
        c.setAlphaF(static_cast<float>(dotOpacity(i, phase)));
        painter.setBrush(c);
        painter.drawEllipse(QPointF(0, -_size / 2.0 + dot / 2.0), dot / 2.0, dot / 2.0);
        painter.restore();
    }
}
