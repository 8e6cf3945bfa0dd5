#pragma once

#include <QSettings>
#include <QSizeF>
#include <QString>

// The per-user preferences store, opened once at start-up and shared by every
// reader and writer of the keys below.
namespace PreferenceUtils {

inline constexpr const char16_t *windowWidthKey = u"window_width";
inline constexpr const char16_t *windowHeightKey = u"window_height";
inline constexpr const char16_t *softwareLanguageKey = u"software_language";
inline constexpr const char16_t *firstInstallationKey = u"firstInstallation";

void init();
QSettings &store();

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
