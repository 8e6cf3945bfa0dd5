#pragma once

#include <QString>
#include <QUrl>

// The maker's two web sites are settings in the preferences store; the menu
// appends its page paths to them. Only http and https addresses are taken from
// the store: anything else (a damaged or tampered file) falls back to the default.
namespace SiteSettings {

inline constexpr const char16_t *mainSiteKey = u"main_site_url";
inline constexpr const char16_t *cnSiteKey = u"cn_site_url";
inline constexpr const char16_t *defaultMainSite = u"https://www.example.com";
inline constexpr const char16_t *defaultCnSite = u"https://cn.example.com";

QUrl mainSite();
QUrl cnSite();

enum class MenuLink { about, feedback, manual };

// The page a menu entry opens. chinese: the link language is "zh". deviceName:
// the port name of the first device (the manual page depends on the model on
// the main site).
QUrl linkFor(MenuLink link, bool chinese, const QString &deviceName = {});

} // namespace SiteSettings
