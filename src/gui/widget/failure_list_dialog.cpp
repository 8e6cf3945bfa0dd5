/*
 * Builds the partial-failure dialog top to bottom: title, summary, a scroll area with one line per
 * failed item, then a button row. The retry button exists only when a retry callback is given.
 * Both buttons go through _close, which lets only the first click act and hands the chosen action
 * to closeDialogThenRun. show pushes the dialog without a dismissible barrier, so only the buttons
 * close it.
 */
#include "failure_list_dialog.h"

#include "prompt_dialog.h"
#include "resource/localizations.h"
#include "slim_scroll_bar.h"
#include "st_button.h"
#include "st_text.h"
#include "style/app_style.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FailureListDialog::FailureListDialog(const QString &title, const QString &summary,
                                     const QList<FailedItem> &failed, std::function<void()> retry,
                                     QWidget *parent)
    : DialogFrame(defaultWidth, defaultPadding, parent)
    , _title(new StText(title, StTextStyle::base15(), {16, 500, {}}, {}, this))
    , _summary(new StText(summary, StTextStyle::base13Light(), {14, 400, {}}, 10, this))
    , _retry(std::move(retry))
{
    setObjectName(u"failureListDialog"_s);
    setAccessibleName(title);
    _title->setObjectName(u"failureListTitle"_s);
    _summary->setObjectName(u"failureListSummary"_s);
    body()->addWidget(_title);
    body()->addSpacing(12);
    body()->addWidget(_summary);
    body()->addSpacing(12);

    // The list starts without a parent; setWidget below gives it to the scroll area, which then
    // owns it.
    auto *list = new QWidget;
    list->setObjectName(u"failureListItems"_s);
    auto *lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 8, 0);
    lines->setSpacing(6);
    for (const FailedItem &item : failed) {
        auto *line = new StText(item.name + u": "_s + item.reason, StTextStyle::base13Light(),
                                {13, 400, AppStyle::textSecondary()}, 3, list);
        line->setObjectName(u"failedItem"_s);
        lines->addWidget(line);
        _items << line;
    }
    lines->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"failureListScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBar(new SlimScrollBar(Qt::Vertical, scroll));
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    // The area is as tall as the list up to listHeight; e.g. a list hinting 240 pixels gets 180
    // and scrolls, one hinting 60 gets 60.
    scroll->setFixedHeight(std::min(listHeight, list->sizeHint().height()));
    body()->addWidget(scroll);
    body()->addSpacing(20);

    auto *row = new QWidget(this);
    auto *buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    _closeButton = new StButton(ZkLocalizations::tr(u"Close"), StButton::Look::outlined, row);
    _closeButton->setObjectName(u"closeButton"_s);
    QList<StButton *> shown {_closeButton};
    if (_retry) {
        _retryButton =
            new StButton(ZkLocalizations::tr(u"Retry failed"), StButton::Look::filled, row);
        _retryButton->setObjectName(u"retryButton"_s);
        shown << _retryButton;
        // Retry passes the stored callback, so it runs once the dialog has closed; Close passes an
        // empty action.
        connect(_retryButton, &StButton::clicked, this, [this] { _close(_retry); });
    }
    for (StButton *button : std::as_const(shown)) {
        button->setFixedHeight(40);
        // Ignoring the horizontal hint while giving each button stretch 1 makes them share the row
        // equally: one full-width button, or two halves.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    body()->addWidget(row);
    connect(_closeButton, &StButton::clicked, this, [this] { _close({}); });
}

NavigatorRoute *FailureListDialog::show(RootNavigator *navigator, const QString &title,
                                        const QString &summary, const QList<FailedItem> &failed,
                                        std::function<void()> retry)
{
    auto *dialog = new FailureListDialog(title, summary, failed, std::move(retry));
    // With routeOptions(false), a tap on the barrier does not dismiss the dialog; the returned
    // route lets the caller follow or close it.
    return navigator->push(dialog, routeOptions(false));
}

void FailureListDialog::_close(const std::function<void()> &action)
{
    // The flag turns a second click, made before the route is gone, into a no-op, so an action
    // cannot run twice.
    if (_closed)
        return;
    _closed = true;
    closeDialogThenRun(this, action);
}
