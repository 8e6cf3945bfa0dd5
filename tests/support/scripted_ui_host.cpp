/*
 * Records everything a UiHost would show in public lists, and answers each dialog or picker from a
 * queue the test filled, cancelling when that queue is empty. Confirm, cancel and retry callbacks
 * are posted with a zero-delay timer on this object. They therefore run on a later event-loop
 * pass, after the coroutine has returned, and are dropped if the host is destroyed first. Busy
 * overlays and progress dialogs draw tokens from one counter and share the `routes` count.
 */
#include "scripted_ui_host.h"

#include <QTimer>

ScriptedUiHost::ScriptedUiHost()
{
    // Installing itself lets code under test reach this host. The destructor clears the
    // installation.
    UiHostRegistry::install(this);
}

ScriptedUiHost::~ScriptedUiHost()
{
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
    // A barrier answer runs neither callback.
    const PromptAnswer answer =
        promptAnswers.isEmpty() ? PromptAnswer::cancel : promptAnswers.dequeue();
    // Like the real dialog: the action runs after the dialog has gone.
    if (answer == PromptAnswer::confirm && confirm)
        QTimer::singleShot(0, this, confirm);
    else if (answer == PromptAnswer::cancel && cancel)
        QTimer::singleShot(0, this, cancel);
    co_return;
}

QCoro::Task<> ScriptedUiHost::failureList(QString title, QString summary, QList<FailedItem> failed,
                                          std::function<void()> retry)
{
    failureLists.append({title, summary, failed, bool(retry)});
    // An empty queue or a false entry leaves `retry` unrun. canRetry records only whether a retry
    // callback was given.
    const bool again = !retryAnswers.isEmpty() && retryAnswers.dequeue();
    if (again && retry)
        QTimer::singleShot(0, this, retry);
    co_return;
}

QCoro::Task<> ScriptedUiHost::inputDialog(QString title, QString,
                                          std::function<void(const QString &)> confirm,
                                          std::function<void()> cancel, int maxLength)
{
    inputTitles.append(title);
    inputMaxLengths.append(maxLength);
    const std::optional<QString> answer =
        inputAnswers.isEmpty() ? std::nullopt : inputAnswers.dequeue();
    if (answer && confirm)
        QTimer::singleShot(0, this, [confirm, text = *answer] { confirm(text); });
    else if (!answer && cancel)
        QTimer::singleShot(0, this, cancel);
    co_return;
}

// Busy overlays and progress dialogs are routes: they count in `routes` while open.
int ScriptedUiHost::_open(QList<int> &tokens)
{
    ++routes;
    // Tokens start at 1 and are shared by both kinds, so an overlay token never closes a progress
    // dialog.
    const int token = _nextToken++;
    tokens.append(token);
    return token;
}

bool ScriptedUiHost::_close(QList<int> &tokens, int token)
{
    // An unknown or already closed token leaves every counter unchanged.
    if (!tokens.removeOne(token))
        return false;
    --routes;
    return true;
}

int ScriptedUiHost::openBusyOverlay()
{
    ++busyOverlaysShown;
    ++busyOverlaysOpen;
    return _open(_openOverlayTokens);
}

void ScriptedUiHost::closeBusyOverlay(int token)
{
    if (_close(_openOverlayTokens, token))
        --busyOverlaysOpen;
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

int ScriptedUiHost::openProgress(ProgressInfo info)
{
    progressUpdates.append(info);
    ++progressOpen;
    const int token = _open(_openProgressTokens);
    Q_EMIT progressChanged();
    return token;
}

void ScriptedUiHost::updateProgress(int token, ProgressInfo info)
{
    // Updates for a closed or unknown token are dropped, not recorded.
    if (!_openProgressTokens.contains(token))
        return;
    progressUpdates.append(info);
    Q_EMIT progressChanged();
}

void ScriptedUiHost::closeProgress(int token)
{
    if (!_close(_openProgressTokens, token))
        return;
    --progressOpen;
    ++progressClosed;
    Q_EMIT progressChanged();
}
