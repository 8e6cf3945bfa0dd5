#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class MyApp;
class QApplication;
class QTextStream;

// Options of our own on the command line. "--native-lib PATH" is read by the
// device link itself.
struct StartupOptions
{
    // Save a picture of the window to this file and quit (README screenshot, packaging check).
    QString screenshotPath;
    int screenshotDelayMs = 3000;
    bool help = false; // -h, --help
    bool version = false; // --version
};

// Parses the options; nullopt with a message in *error on a malformed one.
std::optional<StartupOptions> parseStartupOptions(const QStringList &arguments, QString *error);

// The text of --help (the manual page is made from it).
QString startupHelpText();

// Answers --help and --version on out with the exit status; nullopt when neither
// was asked (or an option is malformed, which runApplication reports).
std::optional<int> answerInformationRequest(const QStringList &arguments, QTextStream &out);
// The same for main's own arguments, before the toolkit and its display are up,
// so that both work without a display.
std::optional<int> answerInformationRequest(int argc, char *argv[]);

namespace Startup {
// The window is prepared at this size, centred, and never made smaller.
inline constexpr QSize preparedSize {950, 740};
} // namespace Startup

// The start-up sequence after the toolkit is up: preferences, the saved size
// and language, the dark theme, the window prepared at 950 x 740, centred, with
// that minimum, then sized to the saved size, shown and focused.
std::unique_ptr<MyApp> startApplication(QApplication &app);

// Everything main does once the application object exists.
int runApplication(QApplication &app);
