#include "startup.h"
#include "startup_preload.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    StartupPreload::startFontConfiguration(); // beside the display connection
    QApplication app(argc, argv);
    return runApplication(app);
}
