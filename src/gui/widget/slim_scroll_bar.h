#pragma once

#include <QScrollBar>

// A scroll bar that draws only a rounded grey handle on the dark background,
// lighter while the pointer is on it. Cheap to paint, so a long list that
// appears or changes does not wait for the platform style.
class SlimScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit SlimScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
