#pragma once

#include "ui_boundary/ui_facade.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class RootNavigator;
class ToastOverlay;
class QWidget;
class NavigatorRoute;
class ProgressPanel;

// The real UiHost: toasts, dialogs and the busy overlay over the main window
// through its root navigator, file pickers that keep the event loop running,
// and the system browser.
class AppUiHost final : public QObject, public UiHost
{
    Q_OBJECT
public:
    // Puts a root navigator over `window` and installs a host on it; both live
    // as long as the window. Returns the host.
    static AppUiHost *install(QWidget *window);

    explicit AppUiHost(RootNavigator *navigator);
    ~AppUiHost() override;

    RootNavigator *navigator() const { return _navigator; }
    ToastOverlay *toasts() const { return _toasts; }

    void showToast(QString message, ToastMessageType type) override;
    QCoro::Task<> promptDialog(QString title, QString content, std::function<void()> confirm,
                               std::function<void()> cancel, bool barrierDismissible) override;
    QCoro::Task<> inputDialog(QString title, QString initialText,
                              std::function<void(const QString &)> confirm,
                              std::function<void()> cancel, int maxLength) override;
    int openBusyOverlay() override;
    void closeBusyOverlay(int token) override;
    int routeCount() const;
    QCoro::Task<QStringList> pickFiles(QString title, QStringList extensions,
                                       bool allowMultiple) override;
    QCoro::Task<QString> pickFolder(QString title) override;
    bool openUrl(QUrl url) override;
    int openProgress(ProgressInfo info) override;
    void updateProgress(int token, ProgressInfo info) override;
    void closeProgress(int token) override;
    QCoro::Task<> failureList(QString title, QString summary, QList<FailedItem> failed,
                              std::function<void()> retry) override;

    // The panel of an open progress dialog; null when it is closed.
    ProgressPanel *progressPanel(int token) const;

private:
    void _uninstall();
    int _hold(NavigatorRoute *route);
    void _closeHeld(int token);

    // The routes of busy overlays and progress dialogs, by token: each closes
    // only its own route.
    QHash<int, QPointer<NavigatorRoute>> _heldRoutes;
    QHash<int, QPointer<ProgressPanel>> _progressPanels;
    int _nextToken = 1;

    RootNavigator *_navigator;
    ToastOverlay *_toasts;
};
