/*
 * Draws an IR preview on any QPainter: a waveform panel on top and a magnitude response panel
 * below. Each panel has a title strip above it, axis labels below and value labels in the left
 * margin. paint splits the rectangle between the panels and draws the waveform, then the response;
 * render wraps paint to produce an image of a given size. frequencyTicks, dbRange and xOfHz supply
 * the response panel's grid, vertical range and logarithmic x position, based on the frequency
 * limits and floor that IrLook defines.
 */
#include "ir_plot.h"

#include "look_inside/ir_look.h"
#include "provider/theme_provider.h"
#include "resource/localizations.h"
#include "source_font.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

namespace {

QColor themeColor(int index)
{
    // Colours are taken by position from the theme provider's default palette, read as ARGB
    // values.
    return QColor::fromRgba(ThemeProvider::defaultPalette.at(size_t(index)));
}

// The theme's roles, as the window's style names them.
QColor accent()
{
    return themeColor(0);
}
QColor panel()
{
    return themeColor(5);
}
QColor grid()
{
    return themeColor(4);
}
const QColor textPrimary(0xFF, 0xFF, 0xFF);
const QColor textSecondary(0xBD, 0xBD, 0xBD);

// Lengths in pixels. The left margin holds the value labels, the title and axis heights take the
// strips above and below each panel, and gap separates the waveform's axis labels from the
// response title.
constexpr double leftMargin = 60;
constexpr double rightMargin = 18;
constexpr double titleHeight = 26;
constexpr double axisHeight = 24;
constexpr double gap = 14;

QFont plotFont(double pixels, int weight = 400)
{
    QFont font(SourceFont::family());
    // The pixel size is rounded to whole pixels; the titles pass weight 600, and everything else
    // keeps 400.
    font.setPixelSize(qRound(pixels));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QString hzLabel(double hz)
{
    // Frequencies of 1000 and above are written in thousands with a 'k': 2000 gives "2k" and 500
    // gives "500".
    return hz >= 1000 ? QString::number(hz / 1000) + u'k' : QString::number(hz);
}

void drawTitle(QPainter &p, const QRectF &area, const QString &title, const QString &note)
{
    p.setFont(plotFont(14, 600));
    p.setPen(textPrimary);
    // The title on the left and the note on the right share one strip whose bottom sits 6 pixels
    // above the panel.
    const QRectF titleRect(area.left(), area.top() - titleHeight, area.width(), titleHeight - 6);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom, title);
    p.setFont(plotFont(12));
    p.setPen(textSecondary);
    p.drawText(titleRect, Qt::AlignRight | Qt::AlignBottom, note);
}

void drawPanel(QPainter &p, const QRectF &area)
{
    p.setPen(Qt::NoPen);
    p.setBrush(panel());
    p.drawRect(area);
    p.setBrush(Qt::NoBrush);
}

void paintWaveform(QPainter &p, const QRectF &area, const QList<double> &samples)
{
    // count is at least 1, so the division never uses zero; an empty list still has a non-zero
    // duration, while its note shows 0 samples.
    const qsizetype count = std::max<qsizetype>(samples.size(), 1);
    const double ms = 1000.0 * double(count) / IrLook::sampleRate;
    drawTitle(p, area, tr(u"Waveform"),
              tr(u"%1 samples, %2 ms").arg(samples.size()).arg(ms, 0, 'f', 1));
    drawPanel(p, area);
    p.setFont(plotFont(11));
    // Grid: a line every 2 ms, and at -1, -0.5, 0, 0.5 and 1 of full scale.
    for (int t = 0; t <= int(ms); t += 2) {
        // Grid lines stop at the last even millisecond that is not past the end: 10.7 ms gives
        // lines at 0, 2, 4, 6, 8 and 10.
        const double x = area.left() + area.width() * t / ms;
        p.setPen(QPen(grid(), 1));
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        p.setPen(textSecondary);
        p.drawText(QRectF(x - 30, area.bottom() + 2, 60, axisHeight - 4),
                   Qt::AlignHCenter | Qt::AlignTop, t == 0 ? u"0 ms"_s : QString::number(t));
    }
    for (const double level : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
        // A level of 1 maps to the panel top and -1 to its bottom.
        const double y = area.center().y() - level * area.height() / 2;
        p.setPen(QPen(grid(), 1));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(textSecondary);
        p.drawText(QRectF(area.left() - leftMargin, y - 8, leftMargin - 6, 16),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(level));
    }
    QPainterPath path;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // Sample i sits at i/count of the width, so the last sample lands one step short of the
        // right edge.
        const double x = area.left() + area.width() * double(i) / double(count);
        // Samples are held to full scale, so clipped peaks run along the panel edge instead of
        // leaving it.
        const double y =
            area.center().y() - std::clamp(samples.at(i), -1.0, 1.0) * area.height() / 2;
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    p.setPen(QPen(accent(), 1.4));
    p.drawPath(path);
}

void paintResponse(QPainter &p, const QRectF &area, const QList<QPointF> &response)
{
    // Points are (Hz, dB) pairs. The vertical range comes from dbRange, and every dB value is held
    // inside it, so deep notches lie along the bottom edge.
    const auto [top, bottom] = IrPlot::dbRange(response);
    drawTitle(p, area, tr(u"Magnitude response"), tr(u"Frequency (Hz) against level (dB)"));
    drawPanel(p, area);
    p.setFont(plotFont(11));
    for (const IrPlot::Tick &tick : IrPlot::frequencyTicks()) {
        const double x = IrPlot::xOfHz(tick.value, area.left(), area.width());
        QColor line = grid();
        if (tick.label.isEmpty())
            line.setAlphaF(0.5f);
        p.setPen(QPen(line, 1));
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        if (!tick.label.isEmpty()) {
            p.setPen(textSecondary);
            p.drawText(QRectF(x - 30, area.bottom() + 2, 60, axisHeight - 4),
                       Qt::AlignHCenter | Qt::AlignTop, tick.label);
        }
    }
    const auto yOf = [&](double db) {
        // The top of the range maps to the panel top and the bottom to its foot. With a range of 0
        // to -70 on a 280-pixel panel, -35 dB lands 140 pixels down.
        return area.top() + area.height() * (top - std::clamp(db, bottom, top)) / (top - bottom);
    };
    for (double db = top; db >= bottom - 0.01; db -= 10) {
        // For the 70 dB range this makes eight lines, from the top down to 70 dB below it.
        const double y = yOf(db);
        p.setPen(QPen(grid(), 1));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(textSecondary);
        p.drawText(QRectF(area.left() - leftMargin, y - 8, leftMargin - 6, 16),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(db) + u" dB"_s);
    }
    QPainterPath path;
    bool started = false;
    for (const QPointF &point : response) {
        const QPointF at(IrPlot::xOfHz(point.x(), area.left(), area.width()), yOf(point.y()));
        if (started) {
            path.lineTo(at);
        } else {
            path.moveTo(at);
            started = true;
        }
    }
    p.save();
    // Clipping keeps parts of the curve beyond the panel, such as frequencies above the highest
    // one, from drawing over the labels.
    p.setClipRect(area);
    p.setPen(QPen(accent(), 1.8));
    p.drawPath(path);
    p.restore();
}

} // namespace

QList<IrPlot::Tick> IrPlot::frequencyTicks()
{
    QList<Tick> ticks;
    // Walks the multiples 1 to 9 of each decade from 10 Hz to 10 kHz and keeps those within
    // IrLook's limits. Only the multiples 1, 2 and 5 get labels, so 200 and 500 are labelled while
    // 300 and 400 are bare lines.
    for (double decade = 10; decade <= 10000; decade *= 10) {
        for (int m = 1; m <= 9; ++m) {
            const double hz = decade * m;
            if (hz < IrLook::lowestHz || hz > IrLook::highestHz)
                continue;
            const bool labelled = m == 1 || m == 2 || m == 5;
            ticks.append({hz, labelled ? hzLabel(hz) : QString()});
        }
    }
    return ticks;
}

std::pair<double, double> IrPlot::dbRange(const QList<QPointF> &response)
{
    // Starting at the floor gives an empty or silent response a range too.
    double peak = IrLook::floorDb;
    for (const QPointF &point : response)
        peak = std::max(peak, point.y());
    // The top is the peak rounded up to a multiple of 10, but never below -50. A peak of 3.2 dB
    // gives 10 down to -60.
    const double top = std::max(-50.0, std::ceil(peak / 10.0) * 10.0);
    return {top, top - 70.0};
}

double IrPlot::xOfHz(double hz, double left, double width)
{
    const double low = std::log10(IrLook::lowestHz);
    const double high = std::log10(IrLook::highestHz);
    // Frequencies below the lowest one are pinned to the left edge, and each decade takes an equal
    // share of the width. The result is not limited at the right.
    return left + width * (std::log10(std::max(hz, IrLook::lowestHz)) - low) / (high - low);
}

void IrPlot::paint(QPainter &painter, const QRectF &rect, const QList<double> &samples,
                   const QList<QPointF> &response)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, themeColor(1));
    const double plotWidth = rect.width() - leftMargin - rightMargin;
    // The height left after two title strips, two axis strips and the gap is split 38 to 62
    // between waveform and response, each panel at least 40 pixels high.
    const double room = rect.height() - 2 * (titleHeight + axisHeight) - gap;
    const double waveHeight = std::max(40.0, room * 0.38);
    const QRectF wave(rect.left() + leftMargin, rect.top() + titleHeight, plotWidth, waveHeight);
    const QRectF spectrum(wave.left(), wave.bottom() + axisHeight + gap + titleHeight, plotWidth,
                          std::max(40.0, room - waveHeight));
    paintWaveform(painter, wave, samples);
    paintResponse(painter, spectrum, response);
    painter.restore();
}

QImage IrPlot::render(const QList<double> &samples, const QList<QPointF> &response, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is filled before painting.
    image.fill(themeColor(1));
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), samples, response);
    return image;
}
