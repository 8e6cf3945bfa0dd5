#include "firmware_loading.h"

#include "pages/home/home_guide_widget.h"
#include "widget/loading.h"
#include "widget/root_navigator.h"
#include "widget/st_text.h"

using namespace Qt::StringLiterals;

NavigatorRoute *showFirmwareLoadingPanel(bool allowBack, const QString &caption)
{
    RootNavigator *navigator = RootNavigator::current();
    if (!navigator)
        return nullptr;
    RouteOptions options;
    options.barrierDismissible = false;
    options.allowBack = allowBack;
    // The panel covers the content area right of the guide column, so the spinner
    // sits in the middle of the page rather than over the product picture.
    options.alignment = {1, 0};
    const int guide = HomeGuideWidget::columnWidth;
    auto *panel = new LoadingDialog(qMax(1, navigator->window()->width() - guide), 300);
    panel->setObjectName(u"firmwareLoadingDialog"_s);
    panel->caption()->setText(caption);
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
