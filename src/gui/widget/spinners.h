#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// An indeterminate circular progress indicator: a turning arc that grows and
// shrinks.
class CircularSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit CircularSpinner(QColor color, int size = 40, QWidget *parent = nullptr);

    QColor color() const { return _color; }
    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    int _size;
    QVariantAnimation *_turn;
};

// Twelve dots on a circle, each fading in and out after its neighbour; one
// full round per cycle.
class FadingCircleSpinner : public QWidget
{
    Q_OBJECT
public:
    static constexpr int dotCount = 12;

    explicit FadingCircleSpinner(QColor color, int size = 50, int cycleMs = 1200,
                                 QWidget *parent = nullptr);

    QColor color() const { return _color; }
    int cycleMs() const { return _cycleMs; }
    QSize sizeHint() const override { return {_size, _size}; }
    // Opacity of dot `index` at `phase` (0..1) of the cycle.
    static qreal dotOpacity(int index, qreal phase);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    int _size;
    int _cycleMs;
    QVariantAnimation *_cycle;
};
