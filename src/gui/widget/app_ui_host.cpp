/*
 * Carries out the application's dialog, toast, busy, progress and file-picker requests on top of a
 * RootNavigator. install creates the navigator on the window, makes it current, and registers the
 * host in UiHostRegistry. The host is a child of the navigator and unregisters itself on the
 * navigator's closing signal or when destroyed. Dialogs are pushed as navigator routes, and each
 * coroutine ends when its route is popped. Busy overlays and progress panels are handed out as
 * integer tokens that map to held routes, so closing by token pops that route wherever it sits.
 */
#include "app_ui_host.h"

#include "accessible_roles.h"
#include "failure_list_dialog.h"
#include "input_dialog.h"
#include "loading.h"
#include "progress_panel.h"
#include "prompt_dialog.h"
#include "root_navigator.h"
#include "toast.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {

// Lets the event loop run while the picker is open; the dialog goes with it.
QCoro::Task<QStringList> runFileDialog(QFileDialog *dialog)
{
    // The dialog may be destroyed while the coroutine waits. The guard then turns null, and the
    // result is no files and no deleteLater.
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    // Suspends until finished is emitted; its int is the dialog's result code.
    const int result = co_await qCoro(dialog, &QDialog::finished);
    QStringList chosen;
    if (guard) {
        if (result == QDialog::Accepted)
            chosen = guard->selectedFiles();
        // The coroutine owns the dialog, so it is deleted once done, whether accepted or rejected.
        guard->deleteLater();
    }
    co_return chosen;
}

} // namespace

AppUiHost *AppUiHost::install(QWidget *window)
{
    // The accessibility factory goes in first, and the navigator is made current before the host
    // is registered.
    AccessibleRoles::install();
    auto *navigator = new RootNavigator(window);
    RootNavigator::setCurrent(navigator);
    auto *host = new AppUiHost(navigator);
    UiHostRegistry::install(host);
    return host;
}

AppUiHost::AppUiHost(RootNavigator *navigator)
    : QObject(navigator)
    , _navigator(navigator)
    , _toasts(new ToastOverlay(navigator))
{
    // Whoever calls the facades after the window has gone gets the silent host.
    connect(navigator, &RootNavigator::closing, this, &AppUiHost::_uninstall);
}

AppUiHost::~AppUiHost()
{
    _uninstall();
}

void AppUiHost::_uninstall()
{
    // Clears the registry only while this host is still the registered one, so a host installed
    // later is left in place.
    if (&UiHostRegistry::current() == this)
        UiHostRegistry::install(nullptr);
}

void AppUiHost::showToast(QString message, ToastMessageType type)
{
    _toasts->showToast(message, type);
}

QCoro::Task<> AppUiHost::promptDialog(QString title, QString content, std::function<void()> confirm,
                                      std::function<void()> cancel, bool barrierDismissible)
{
    NavigatorRoute *route = PromptDialog::show(_navigator, title, content, std::move(confirm),
                                               std::move(cancel), barrierDismissible);
    // Ends when the route is popped, whichever of confirm or cancel the dialog ran.
    co_await route->untilPopped();
}

QCoro::Task<> AppUiHost::failureList(QString title, QString summary, QList<FailedItem> failed,
                                     std::function<void()> retry)
{
    NavigatorRoute *route =
        FailureListDialog::show(_navigator, title, summary, failed, std::move(retry));
    co_await route->untilPopped();
}

QCoro::Task<> AppUiHost::inputDialog(QString title, QString initialText,
                                     std::function<void(const QString &)> confirm,
                                     std::function<void()> cancel, int maxLength)
{
    NavigatorRoute *route = InputDialog::show(_navigator, title, initialText, std::move(confirm),
                                              std::move(cancel), maxLength);
    co_await route->untilPopped();
}

int AppUiHost::openBusyOverlay()
{
    return _hold(Loading::show(_navigator));
}

void AppUiHost::closeBusyOverlay(int token)
{
    _closeHeld(token);
}

int AppUiHost::routeCount() const
{
    return _navigator->routeCount();
}

QCoro::Task<QStringList> AppUiHost::pickFiles(QString title, QStringList extensions,
                                              bool allowMultiple)
{
    auto *dialog = new QFileDialog(_navigator->window(), title);
    dialog->setObjectName(u"filePicker"_s);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Each extension becomes a pattern joined into one filter: {"wav", "nam"} gives "*.wav *.nam".
    // An empty list sets no filter, so every file shows.
    if (!extensions.isEmpty()) {
        QStringList patterns;
        for (const QString &extension : std::as_const(extensions))
            patterns.append(u"*."_s + extension);
        dialog->setNameFilter(patterns.join(u' '));
    }
    co_return co_await runFileDialog(dialog);
}

QCoro::Task<QString> AppUiHost::pickFolder(QString title)
{
    auto *dialog = new QFileDialog(_navigator->window(), title);
    dialog->setObjectName(u"folderPicker"_s);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    const QStringList chosen = co_await runFileDialog(dialog);
    // A cancelled picker yields an empty list and so an empty QString.
    co_return chosen.isEmpty() ? QString() : chosen.first();
}

bool AppUiHost::openUrl(QUrl url)
{
    return QDesktopServices::openUrl(url);
}

int AppUiHost::_hold(NavigatorRoute *route)
{
    // Each call hands out the next token by post-increment, so open routes never share one.
    const int token = _nextToken++;
    _heldRoutes.insert(token, route);
    return token;
}

void AppUiHost::_closeHeld(int token)
{
    // Closes the held route itself, wherever it is in the stack.
    const QPointer<NavigatorRoute> route = _heldRoutes.take(token);
    // take() removes the entry, so a second close with the same token finds nothing. A null
    // pointer or an already popped route is left alone.
    if (route && !route->isPopped())
        route->popSelf();
}

int AppUiHost::openProgress(ProgressInfo info)
{
    auto *panel = new ProgressPanel(info);
    // The same token keys both the held route and the panel, so closeProgress can clear both.
    const int token = _hold(_navigator->push(panel, DialogFrame::routeOptions(false)));
    _progressPanels.insert(token, panel);
    return token;
}

void AppUiHost::updateProgress(int token, ProgressInfo info)
{
    // An unknown or closed token finds no panel, and the update is dropped.
    if (ProgressPanel *panel = progressPanel(token))
        panel->setInfo(info);
}

void AppUiHost::closeProgress(int token)
{
    _progressPanels.remove(token);
    _closeHeld(token);
}

ProgressPanel *AppUiHost::progressPanel(int token) const
{
    // An unknown token yields a default value whose data() is null.
    return _progressPanels.value(token).data();
}
