/*
 * Exits with the code of an answered information request; otherwise starts font setup, then runs
 * the application.
 */
#include "startup.h"
#include "startup_preload.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (const std::optional<int> code = answerInformationRequest(argc, argv))
        return *code;
    StartupPreload::startFontConfiguration(); // beside the display connection
    QApplication app(argc, argv);
    return runApplication(app);
}
