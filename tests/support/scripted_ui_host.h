#pragma once

#include "ui_boundary/ui_facade.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QStringList>

// A UiHost for tests: records what would have been shown and answers prompts,
// input dialogs and pickers from queues the test fills beforehand. Installed on
// construction, uninstalled on destruction.
class ScriptedUiHost final : public QObject, public UiHost
{
    Q_OBJECT
public:
    enum class PromptAnswer { confirm, cancel, barrier };
    struct Prompt
    {
        QString title;
        QString content;
        bool barrierDismissible;
    };

    ScriptedUiHost();
    ~ScriptedUiHost() override;

    // Answers, used in order. A prompt with no queued answer is cancelled; an
    // input dialog with none is cancelled; a picker with none is cancelled.
    QQueue<PromptAnswer> promptAnswers;
    QQueue<std::optional<QString>> inputAnswers; // nullopt: cancel
    QQueue<QStringList> fileAnswers;
    QQueue<QString> folderAnswers;
    // The result of a batch with failures: true presses "Retry failed", none
    // or false closes it.
    QQueue<bool> retryAnswers;

    // What was shown.
    QList<QPair<QString, ToastMessageType>> toasts;
    QList<Prompt> prompts;
    QStringList inputTitles;
    QList<int> inputMaxLengths; // the most characters each input dialog took
    struct FailureList
    {
        QString title;
        QString summary;
        QList<FailedItem> failed;
        bool canRetry;
    };
    QList<FailureList> failureLists;
    QList<QUrl> openedUrls;
    int busyOverlaysShown = 0; // showCustomDialog and showLoading
    int busyOverlaysOpen = 0;
    int routes = 0; // routes open now (busy overlays and progress dialogs)
    // Progress dialogs: every state shown (opening included), and how many are
    // open now and were closed.
    QList<ProgressInfo> progressUpdates;
    int progressOpen = 0;
    int progressClosed = 0;

    QString lastToast() const { return toasts.isEmpty() ? QString() : toasts.last().first; }

    void showToast(QString message, ToastMessageType type) override;
    QCoro::Task<> promptDialog(QString title, QString content, std::function<void()> confirm,
                               std::function<void()> cancel, bool barrierDismissible) override;
    QCoro::Task<> inputDialog(QString title, QString initialText,
                              std::function<void(const QString &)> confirm,
                              std::function<void()> cancel, int maxLength) override;
    int openBusyOverlay() override;
    void closeBusyOverlay(int token) override;
    QCoro::Task<QStringList> pickFiles(QString title, QStringList extensions,
                                       bool allowMultiple) override;
    QCoro::Task<QString> pickFolder(QString title) override;
    bool openUrl(QUrl url) override;
    int openProgress(ProgressInfo info) override;
    void updateProgress(int token, ProgressInfo info) override;
    void closeProgress(int token) override;
    QCoro::Task<> failureList(QString title, QString summary, QList<FailedItem> failed,
                              std::function<void()> retry) override;

Q_SIGNALS:
    void progressChanged();

private:
    int _open(QList<int> &tokens);
    bool _close(QList<int> &tokens, int token);

    QList<int> _openOverlayTokens;
    QList<int> _openProgressTokens;
    int _nextToken = 1;
};
