/*
 * Builds the busy overlay and a fixed-size spinner panel. Loading::show pushes a centred spinner
 * behind a half-black barrier that neither taps nor back navigation can dismiss; the caller keeps
 * the returned route to close it.
 */
#include "loading.h"

#include "root_navigator.h"
#include "runtime/debug_log.h"
#include "spinners.h"
#include "st_text.h"
#include "style/app_style.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Loading::Loading(QWidget *parent)
    : QWidget(parent)
    , _spinner(new CircularSpinner(AppStyle::accent(), 40, this))
{
    setObjectName(u"loading"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_spinner, 0, Qt::AlignCenter);
}

NavigatorRoute *Loading::show(RootNavigator *navigator)
{
    RouteOptions options;
    // Alpha 128 of 255 is the 50 % black.
    options.barrierColor = QColor(0, 0, 0, 128);
    options.barrierDismissible = false;
    options.allowBack = false;
    return navigator->push(new Loading, options);
}

LoadingDialog::LoadingDialog(int width, int height, QWidget *parent)
    : QWidget(parent)
    , _spinner(new FadingCircleSpinner(AppStyle::lightOrange(), 50, 1200, this))
    , _caption(new StText(QString(), StTextStyle::base15(), {}, 1, this))
{
    setObjectName(u"loadingDialog"_s);
    // qMax keeps a negative width or height from reaching setFixedSize; e.g. -5 becomes 0.
    setFixedSize(qMax(0, width), qMax(0, height));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The stretches above and below centre the spinner and caption vertically.
    layout->addStretch();
    layout->addWidget(_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(_caption);
    layout->addStretch();
    _caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    debugInfoLog(u"object LoadingDialog"_s);
}
