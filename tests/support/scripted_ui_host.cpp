#include "scripted_ui_host.h"

#include <QCoreApplication>
#include <QTimer>
#include <qcoro/qcorosignal.h>

ScriptedUiHost::ScriptedUiHost()
{
    UiHostRegistry::install(this);
}

ScriptedUiHost::~ScriptedUiHost()
{
    // Overlays still open end now: each one's wait resumes on a queued call to
    // this object, which would be dropped with it and leave the waiting
    // coroutines suspended (and their frames allocated) for good. Resumes already
    // queued go first; then one route at a time, as a wait must resume before
    // the signal it waits for comes again.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    while (popRoute())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    UiHostRegistry::install(nullptr);
}

void ScriptedUiHost::showToast(QString message, ToastMessageType type)
{
    toasts.append({message, type});
}

QCoro::Task<> ScriptedUiHost::promptDialog(QString title, QString content,
                                           std::function<void()> confirm,
                                           std::function<void()> cancel, bool barrierDismissible)
{
    prompts.append({title, content, barrierDismissible});
    const PromptAnswer answer =
        promptAnswers.isEmpty() ? PromptAnswer::cancel : promptAnswers.dequeue();
    // Like the real dialog: the action runs after the dialog has gone.
    if (answer == PromptAnswer::confirm && confirm)
        QTimer::singleShot(0, this, confirm);
    else if (answer == PromptAnswer::cancel && cancel)
        QTimer::singleShot(0, this, cancel);
    co_return;
}

QCoro::Task<> ScriptedUiHost::inputDialog(QString title, QString,
                                          std::function<void(const QString &)> confirm,
                                          std::function<void()> cancel)
{
    inputTitles.append(title);
    const std::optional<QString> answer =
        inputAnswers.isEmpty() ? std::nullopt : inputAnswers.dequeue();
    if (answer && confirm)
        QTimer::singleShot(0, this, [confirm, text = *answer] { confirm(text); });
    else if (!answer && cancel)
        QTimer::singleShot(0, this, cancel);
    co_return;
}

QCoro::Task<> ScriptedUiHost::showCustomDialog()
{
    ++busyOverlaysShown;
    const int myLevel = ++routes;
    while (routes >= myLevel)
        co_await qCoro(this, &ScriptedUiHost::routePopped);
}

void ScriptedUiHost::showLoading()
{
    ++busyOverlaysShown;
    ++routes;
}

bool ScriptedUiHost::popRoute()
{
    if (routes == 0)
        return false;
    --routes;
    Q_EMIT routePopped();
    return true;
}

QCoro::Task<QStringList> ScriptedUiHost::pickFiles(QString, QStringList, bool)
{
    co_return fileAnswers.isEmpty() ? QStringList() : fileAnswers.dequeue();
}

QCoro::Task<QString> ScriptedUiHost::pickFolder(QString)
{
    co_return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

bool ScriptedUiHost::openUrl(QUrl url)
{
    openedUrls.append(url);
    return true;
}

// A progress dialog is a route too: it counts in `routes` while it is open.
int ScriptedUiHost::openProgress(ProgressInfo info)
{
    progressUpdates.append(info);
    ++progressOpen;
    ++routes;
    const int token = _nextProgressToken++;
    _openProgressTokens.append(token);
    Q_EMIT progressChanged();
    return token;
}

void ScriptedUiHost::updateProgress(int token, ProgressInfo info)
{
    if (!_openProgressTokens.contains(token))
        return;
    progressUpdates.append(info);
    Q_EMIT progressChanged();
}

void ScriptedUiHost::closeProgress(int token)
{
    if (!_openProgressTokens.removeOne(token))
        return;
    --progressOpen;
    ++progressClosed;
    if (routes > 0)
        --routes;
    Q_EMIT progressChanged();
}
