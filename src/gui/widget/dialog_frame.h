#pragma once

#include "root_navigator.h"

#include <QWidget>

class QVBoxLayout;

// The dark panel of the application's dialogs (prompt, input and the progress
// dialogs): fixed width, corner radius 5, a column of content inside a margin.
class DialogFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr int defaultWidth = 450;
    static constexpr int defaultPadding = 20;
    static constexpr qreal radius = 5;

    explicit DialogFrame(int width = defaultWidth, int padding = defaultPadding,
                         QWidget *parent = nullptr);

    QVBoxLayout *body() const { return _body; }

    // Black 70 % over the window, the panel a little above the middle.
    static RouteOptions routeOptions(bool barrierDismissible);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *_body;
};
