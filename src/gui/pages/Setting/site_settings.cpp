/*
 * Reads the two site addresses from the preferences store, falling back to the defaults, and joins
 * the menu's page paths onto them.
 */
#include "site_settings.h"

#include "usb_tools/device_models.h"
#include "utils/sp_utils.h"

using namespace Qt::StringLiterals;

namespace {

QUrl siteFromStore(const char16_t *key, const char16_t *fallback)
{
    const QString stored =
        PreferenceUtils::store().value(QString::fromUtf16(key)).toString().trimmed();
    QUrl url(stored, QUrl::StrictMode);
    // An address is usable only when it is non-empty, valid in strict mode, has a host, and uses
    // http or https; anything else falls back to the default.
    const bool usable = !stored.isEmpty() && url.isValid() && !url.host().isEmpty()
        && (url.scheme() == u"https" || url.scheme() == u"http");
    if (!usable)
        url = QUrl(QString::fromUtf16(fallback));
    // The page paths are appended to the site address.
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path);
    // Query and fragment are removed, so the result holds only scheme, host and path before a page
    // is appended.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl withPath(QUrl site, const QString &page)
{
    site.setPath(site.path() + page);
    return site;
}

} // namespace

QUrl SiteSettings::mainSite()
{
    return siteFromStore(mainSiteKey, defaultMainSite);
}

QUrl SiteSettings::cnSite()
{
    return siteFromStore(cnSiteKey, defaultCnSite);
}

QUrl SiteSettings::linkFor(MenuLink link, bool chinese, const QString &deviceName)
{
    switch (link) {
    case MenuLink::about:
        return chinese ? withPath(cnSite(), u"/about.html"_s)
                       : withPath(mainSite(), u"/pages/about-us"_s);
    case MenuLink::feedback:
        return chinese ? withPath(cnSite(), u"/e63196.html"_s)
                       : withPath(mainSite(), u"/pages/contact"_s);
    case MenuLink::manual:
        if (chinese)
            return withPath(cnSite(), u"/295f5e.html"_s);
        // The model's own manual page is used when the port name matches a model; any other name,
        // the empty default included, opens the main site's root.
        if (const DeviceModel *model = DeviceModels::byPortName(deviceName))
            return withPath(mainSite(), model->manualPage);
        return withPath(mainSite(), u"/"_s);
    }
    return {};
}
