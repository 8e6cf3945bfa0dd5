/*
 * Keeps one per-user INI QSettings store, created on first use, and reads and writes the window
 * size, language and first-installation keys through it. Readers fall back to defaults, or leave a
 * setting untouched, when a value is missing or cannot be read. Writers sync at once.
 */
#include "sp_utils.h"

#include "resource/app_identity.h"

#include <QLocale>

#include <cmath>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QSettings> &settingsInstance()
{
    // Destroyed at exit, which writes out anything not yet synced.
    static std::unique_ptr<QSettings> settings;
    return settings;
}

QString key(const char16_t *name)
{
    return QString::fromUtf16(name);
}

// A hand-edited or damaged file may hold anything: only a positive finite number
// counts as a size.
double readSize(const QSettings &settings, const char16_t *name, double fallback)
{
    const QVariant value = settings.value(key(name));
    // A key that was never written gives the fallback.
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Text that is not a number, zero, a negative value, infinity or NaN all give the fallback; a
    // stored width of "-5" reads as 950.
    return ok && std::isfinite(number) && number > 0 ? number : fallback;
}

std::optional<bool> readBool(const QSettings &settings, const char16_t *name)
{
    const QVariant value = settings.value(key(name));
    if (!value.isValid())
        return std::nullopt;
    // A real boolean is taken as it is. A string is trimmed and lower-cased first, so " TRUE "
    // reads as true, while "yes" reads as neither and counts as missing.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return std::nullopt;
}

QString languageOrSystem(const QSettings &settings, const QLocale &systemLocale)
{
    const QString stored = settings.value(key(PreferenceUtils::softwareLanguageKey)).toString();
    // An empty stored value counts as none stored.
    return stored.isEmpty() ? PreferenceUtils::languageCodeOf(systemLocale) : stored;
}

} // namespace

void PreferenceUtils::init()
{
    auto &settings = settingsInstance();
    // A second call keeps the store that already exists.
    if (!settings)
        settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                               AppIdentity::organizationName.toString(),
                                               AppIdentity::applicationName.toString());
}

QSettings &PreferenceUtils::store()
{
    // store() opens the store itself, so a caller does not need to call init() first.
    init();
    return *settingsInstance();
}

void PreferenceUtils::storeWindowSize(const QSizeF &size)
{
    auto &settings = store();
    settings.setValue(key(windowWidthKey), size.width());
    settings.setValue(key(windowHeightKey), size.height());
    // Synced at once, so the value is on disk even if the program ends abnormally.
    settings.sync();
}

void PreferenceUtils::storeLanguage(const QString &languageCode)
{
    auto &settings = store();
    settings.setValue(key(softwareLanguageKey), languageCode);
    settings.sync();
}

QString PreferenceUtils::languageCodeOf(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    // C and AnyLanguage have no language code of their own, so English stands in for them.
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return u"en"_s;
    // QLocale reads outdated codes ("iw", "in", "ji") as their languages and
    // hands out the current code.
    return QLocale::languageToCode(language);
}

QString PreferenceUtils::linkLanguageCode()
{
    return languageOrSystem(store(), QLocale::system());
}

GlobalSoftwareSettings &GlobalSoftwareSettings::sharedInstance()
{
    static GlobalSoftwareSettings settings;
    return settings;
}

GlobalPreferences getGlobalPreferences()
{
    return getGlobalPreferences(QLocale::system());
}

GlobalPreferences getGlobalPreferences(const QLocale &systemLocale)
{
    using namespace PreferenceUtils;
    const QSettings &settings = store();
    GlobalPreferences preferences;
    preferences.windowSize = QSizeF(readSize(settings, windowWidthKey, defaultWindowWidth),
                                    readSize(settings, windowHeightKey, defaultWindowHeight));
    preferences.language = languageOrSystem(settings, systemLocale);
    // A missing or unreadable value leaves the shared flag as it was, which is true unless set
    // earlier.
    if (const auto first = readBool(settings, firstInstallationKey))
        GlobalSoftwareSettings::sharedInstance().firstInstallation = *first;
    return preferences;
}
