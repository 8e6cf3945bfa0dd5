#include "firmware_loading.h"

#include "widget/loading.h"
#include "widget/root_navigator.h"

using namespace Qt::StringLiterals;

NavigatorRoute *showFirmwareLoadingPanel(bool allowBack)
{
    RootNavigator *navigator = RootNavigator::current();
    if (!navigator)
        return nullptr;
    RouteOptions options;
    options.barrierDismissible = false;
    options.allowBack = allowBack;
    auto *panel = new LoadingDialog(qMax(1, navigator->window()->width() - 180), 300);
    panel->setObjectName(u"firmwareLoadingDialog"_s);
    return navigator->push(panel, options);
}

bool closeTopLoadingRoute()
{
    RootNavigator *navigator = RootNavigator::current();
    if (!navigator)
        return false;
    NavigatorRoute *top = navigator->topRoute();
    if (!top || !top->content())
        return false;
    const bool isLoadingPanel = qobject_cast<LoadingDialog *>(top->content())
        || top->content()->findChild<LoadingDialog *>();
    if (!isLoadingPanel)
        return false;
    return navigator->removeRoute(top);
}
