#pragma once

#include <QSettings>
#include <QSizeF>
#include <QString>

class QLocale;

// The per-user preferences store, opened once at start-up and shared by every
// reader and writer of the keys below.
namespace PreferenceUtils {

inline constexpr const char16_t *windowWidthKey = u"window_width";
inline constexpr const char16_t *windowHeightKey = u"window_height";
inline constexpr const char16_t *softwareLanguageKey = u"software_language";
inline constexpr const char16_t *firstInstallationKey = u"firstInstallation";

inline constexpr double defaultWindowWidth = 950;
inline constexpr double defaultWindowHeight = 740;

void init();
QSettings &store();

// Writers of the home page and its menu; a failed write reports nothing.
void storeWindowSize(const QSizeF &size);
void storeLanguage(const QString &languageCode);

// The language code of a locale, in its current form ("iw" is read as "he");
// English for the neutral C locale.
QString languageCodeOf(const QLocale &locale);

// The language the menu's links follow: the stored "software_language", or the
// system locale's code when none is stored. Links are Chinese only for "zh".
QString linkLanguageCode();

} // namespace PreferenceUtils

class GlobalSoftwareSettings
{
public:
    static GlobalSoftwareSettings &sharedInstance();
    bool firstInstallation = true;
};

struct GlobalPreferences
{
    QSizeF windowSize; // 950 x 740 when nothing is stored
    QString language; // stored code, or the system locale's language code
};

// Reads the keys, fills GlobalSoftwareSettings and returns size and language.
GlobalPreferences getGlobalPreferences();
// The same, with the locale that stands for the system's (tests pass their own).
GlobalPreferences getGlobalPreferences(const QLocale &systemLocale);
