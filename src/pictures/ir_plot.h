#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

// The picture of an IR before import: its waveform above its magnitude response
// (logarithmic frequency axis from 20 Hz to 20 kHz with labelled ticks, dB axis,
// grid). Drawn with QPainter only (QtGui), so that the window's preview and
// `brevane-cli inspect-ir --plot` draw the same picture.
namespace IrPlot {

struct Tick
{
    double value;
    QString label; // empty: a grid line without a label
};

// The frequency ticks: every 1-2-5 step labelled ("20", "50", "100", ..., "20k"),
// the other multiples as unlabelled grid lines.
QList<Tick> frequencyTicks();
// The dB range drawn for a response: a multiple of 10 at or above its peak, and
// 70 dB below that.
std::pair<double, double> dbRange(const QList<QPointF> &response);

// x of a frequency in [left, left + width], logarithmic from 20 Hz to 20 kHz.
double xOfHz(double hz, double left, double width);

void paint(QPainter &painter, const QRectF &rect, const QList<double> &samples,
           const QList<QPointF> &response);
QImage render(const QList<double> &samples, const QList<QPointF> &response, QSize size);

} // namespace IrPlot
