#pragma once

#include "utils/ui_facade.h"

#include <QObject>

class RootNavigator;
class ToastOverlay;
class QWidget;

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
                              std::function<void()> cancel) override;
    QCoro::Task<> showCustomDialog() override;
    void showLoading() override;
    bool popRoute() override;
    int routeCount() const override;
    QCoro::Task<QStringList> pickFiles(QString title, QStringList extensions,
                                       bool allowMultiple) override;
    QCoro::Task<QString> pickFolder(QString title) override;
    bool openUrl(QUrl url) override;

private:
    void _uninstall();

    RootNavigator *_navigator;
    ToastOverlay *_toasts;
};
