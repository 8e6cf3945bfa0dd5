/*
 * Builds the "Cancel" / "OK" prompt dialog and the helpers it shares with other dialogs: a button
 * row, Return/Enter handling and a close-then-run step. show() constructs the dialog, pushes it
 * onto the root navigator as a route and puts the focus on "OK". A click on either button goes
 * through _close, which marks the dialog closed, pops its route and queues that button's action on
 * the event loop.
 */
#include "prompt_dialog.h"

#include "resource/localizations.h"
#include "st_button.h"
#include "st_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QWidget *makeDialogButtonRow(StButton **cancel, StButton **ok, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    *cancel = new StButton(ZkLocalizations::tr(u"Cancel"), StButton::Look::outlined, row);
    *ok = new StButton(ZkLocalizations::tr(u"OK"), StButton::Look::filled, row);
    (*cancel)->setObjectName(u"cancelButton"_s);
    (*ok)->setObjectName(u"okButton"_s);
    for (StButton *button : {*cancel, *ok}) {
        button->setFixedHeight(40);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Stretch factor 1 on both buttons, with an Ignored horizontal policy, makes them split
        // the row width equally whatever the length of their labels.
        layout->addWidget(button, 1);
    }
    return row;
}

bool pressDefaultButton(QKeyEvent *event, StButton *cancel, StButton *ok)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    event->accept();
    // Auto-repeated presses are still accepted, so a held key does not reach the parent, but only
    // the first press clicks.
    if (!event->isAutoRepeat())
        (cancel->hasFocus() ? cancel : ok)->click();
    return true;
}

void closeDialogThenRun(QWidget *dialog, std::function<void()> action)
{
    NavigatorRoute *route = NavigatorRoute::of(dialog);
    // The action is queued on the route's parent rather than on the route, because popSelf
    // schedules the route's deletion and a single-shot bound to a deleted context is dropped;
    // without a route the dialog's window hosts it.
    QObject *context = route ? route->parent() : dialog->window();
    if (action)
        QTimer::singleShot(0, context, std::move(action));
    // A dialog that was never pushed still runs its action; only the pop is skipped.
    if (route)
        route->popSelf();
}

PromptDialog::PromptDialog(const QString &title, const QString &content,
                           std::function<void()> confirm, std::function<void()> cancel,
                           QWidget *parent)
    : DialogFrame(defaultWidth, defaultPadding, parent)
    , _title(new StText(title, StTextStyle::base15(), {16, 500, {}}, {}, this))
    , _content(new StText(content, StTextStyle::base13Light(), {14, 400, {}}, 10, this))
    , _confirmAction(std::move(confirm))
    , _cancelAction(std::move(cancel))
{
    setObjectName(u"promptDialog"_s);
    _title->setObjectName(u"promptTitle"_s);
    _content->setObjectName(u"promptContent"_s);
    body()->addWidget(_title);
    body()->addSpacing(16);
    body()->addWidget(_content);
    body()->addSpacing(20);
    body()->addWidget(makeDialogButtonRow(&_cancel, &_ok, this));
    connect(_ok, &StButton::clicked, this, [this] { _close(_confirmAction); });
    connect(_cancel, &StButton::clicked, this, [this] { _close(_cancelAction); });
}

NavigatorRoute *PromptDialog::show(RootNavigator *navigator, const QString &title,
                                   const QString &content, std::function<void()> confirm,
                                   std::function<void()> cancel, bool barrierDismissible)
{
    auto *dialog = new PromptDialog(title, content, std::move(confirm), std::move(cancel));
    NavigatorRoute *route = navigator->push(dialog, routeOptions(barrierDismissible));
    route->setFocusTarget(dialog->okButton());
    route->focusFirst();
    return route;
}

void PromptDialog::keyPressEvent(QKeyEvent *event)
{
    if (!pressDefaultButton(event, _cancel, _ok))
        DialogFrame::keyPressEvent(event);
}

void PromptDialog::_close(const std::function<void()> &action)
{
    // Only the first click counts: the route is deleted later, so a second click arriving before
    // then would otherwise queue a second action.
    if (_closed)
        return;
    _closed = true;
    closeDialogThenRun(this, action);
}
