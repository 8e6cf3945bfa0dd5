#include "style/app_style.h"

#include <QApplication>
#include <QWidget>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyAppStyle(app);
    QWidget window;
    window.setWindowTitle(u"Brevane Manager"_s);
    window.setMinimumSize(950, 740);
    window.resize(950, 740);
    window.show();
    return app.exec();
}
