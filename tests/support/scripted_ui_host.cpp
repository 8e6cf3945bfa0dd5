#include "scripted_ui_host.h"

#include <QTimer>
#include <qcoro/qcorosignal.h>

ScriptedUiHost::ScriptedUiHost()
{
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

void ScriptedUiHost::showProgress(quintptr id, const ProgressInfo &info, bool closed)
{
    const bool known = _openProgress.contains(id);
    progressUpdates.append(info);
    if (!known && !closed) {
        _openProgress.append(id);
        ++progressOpen;
    } else if (known && closed) {
        _openProgress.removeAll(id);
        --progressOpen;
        ++progressClosed;
    }
}
