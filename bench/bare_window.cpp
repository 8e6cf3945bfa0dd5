// The yardstick of the start-up benchmark: a bare Qt Widgets window of the
// program's size and nothing else, with the same first-frame probe.
#include "first_frame_probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(950, 740);
    window.show();
    FirstFrameProbe::watch(&window);
    return app.exec();
}
