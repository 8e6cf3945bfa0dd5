#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

// Core code shows toasts, prompts, the busy overlay, pickers and web pages only
// through these facades. They forward to one UiHost: the GUI installs the real
// one at start-up, tests install a scripted one, and without any host (the
// command-line front end) nothing is shown and every dialog closes at once.

enum class ToastMessageType { success, warning };

// What a progress dialog shows.
struct ProgressInfo
{
    QString title;
    QString message;
    double fraction = -1; // 0..1; < 0: no bar
    QString countText;
};

class UiHost
{
public:
    virtual ~UiHost() = default;

    virtual void showToast(QString message, ToastMessageType type) = 0;

    // The dialogs complete when their route has been removed. Confirm and cancel
    // actions run after the dialog has closed.
    virtual QCoro::Task<> promptDialog(QString title, QString content,
                                       std::function<void()> confirm,
                                       std::function<void()> cancel, bool barrierDismissible) = 0;
    virtual QCoro::Task<> inputDialog(QString title, QString initialText,
                                      std::function<void(const QString &)> confirm,
                                      std::function<void()> cancel) = 0;
    // The busy overlay: only the workflow that opened it closes it (popRoute).
    virtual QCoro::Task<> showCustomDialog() = 0;
    virtual void showLoading() = 0;

    // Closes the topmost route of the root navigator; false when there is none.
    virtual bool popRoute() = 0;
    virtual int routeCount() const = 0;

    // Empty result: the user cancelled. extensions without dots ("prst", "wav").
    virtual QCoro::Task<QStringList> pickFiles(QString title,
                                               QStringList extensions,
                                               bool allowMultiple) = 0;
    virtual QCoro::Task<QString> pickFolder(QString title) = 0;

    virtual bool openUrl(QUrl url) = 0;

    // A progress dialog opened (first report), changed, or closed (last report);
    // id tells the dialogs apart.
    virtual void showProgress(quintptr id, const ProgressInfo &info, bool closed)
    {
        Q_UNUSED(id);
        Q_UNUSED(info);
        Q_UNUSED(closed);
    }
};

namespace UiHostRegistry {
// The host stays owned by the caller; nullptr restores the silent default.
void install(UiHost *host);
UiHost &current();
} // namespace UiHostRegistry

struct Toast
{
    static void showToast(QString message, ToastMessageType type);
};

struct DialogHelper
{
    static QCoro::Task<> promptDialog(QString title, QString content,
                                      std::function<void()> confirm, std::function<void()> cancel,
                                      bool barrierDismissible = true);
    static QCoro::Task<> inputDialog(QString title, QString initialText,
                                     std::function<void(const QString &)> confirm,
                                     std::function<void()> cancel);
    static QCoro::Task<> showCustomDialog();
    // Closes the topmost dialog (a back navigation of the root navigator).
    static bool pop();
};

// A progress dialog owned by a workflow: not dismissible, open from construction
// until close() or destruction (closing twice is harmless). Without a host,
// updates go to the sink set with setFallbackSink (the CLI prints them).
class ProgressDialog
{
public:
    explicit ProgressDialog(ProgressInfo info);
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog &) = delete;
    ProgressDialog &operator=(const ProgressDialog &) = delete;

    void update(ProgressInfo info);
    void close();
    bool isOpen() const { return _open; }

    static void setFallbackSink(std::function<void(const ProgressInfo &info, bool closed)> sink);

private:
    void _report(bool closed);

    ProgressInfo _info;
    bool _open = true;
};

struct LoadingUtils
{
    static void showLoading();
};

struct FilePicker
{
    static QCoro::Task<QStringList> pickFiles(QString title, QStringList extensions,
                                              bool allowMultiple);
    static QCoro::Task<QString> pickFolder(QString title);
};

struct UrlOpener
{
    static bool openUrl(QUrl url);
};
