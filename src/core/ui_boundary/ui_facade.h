#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Core code shows toasts, prompts, the busy overlay, pickers and web pages only
// through these facades. They forward to one UiHost: the GUI installs the real
// one at start-up, tests install a scripted one, and without any host (the
// command-line front end) nothing is shown and every dialog closes at once.

enum class ToastMessageType { success, warning };

// What a progress dialog shows: a header, a message, a bar at `fraction` (0..1;
// below 0 shows no bar) and a short text beside it ("50%", "3/12").
struct ProgressInfo
{
    QString title;
    QString message;
    double fraction = -1;
    QString countText;
    // When set, the dialog offers "Cancel", which calls it; the workflow stops at
    // its next step and closes the dialog itself.
    std::function<void()> cancel {};
};

// One item of a batch that failed, and why (both shown as they stand).
struct FailedItem
{
    QString name;
    QString reason;

    bool operator==(const FailedItem &) const = default;
};

class UiHost
{
public:
    virtual ~UiHost() = default;

    virtual void showToast(QString message, ToastMessageType type) = 0;

    // The dialogs complete when their route has been removed. Confirm and cancel
    // actions run after the dialog has closed.
    virtual QCoro::Task<> promptDialog(QString title, QString content,
                                       std::function<void()> confirm, std::function<void()> cancel,
                                       bool barrierDismissible) = 0;
    // maxLength: the most characters the name may have (what the device keeps).
    virtual QCoro::Task<> inputDialog(QString title, QString initialText,
                                      std::function<void(const QString &)> confirm,
                                      std::function<void()> cancel, int maxLength) = 0;
    // The busy overlay, opened and closed only through its holder (BusyOverlay):
    // openBusyOverlay answers a token; closing removes that overlay's own route,
    // wherever it lies, and closing a closed token does nothing.
    virtual int openBusyOverlay() = 0;
    virtual void closeBusyOverlay(int token) = 0;

    // Empty result: the user cancelled. extensions without dots ("prst", "wav").
    virtual QCoro::Task<QStringList> pickFiles(QString title, QStringList extensions,
                                               bool allowMultiple) = 0;
    virtual QCoro::Task<QString> pickFolder(QString title) = 0;

    virtual bool openUrl(QUrl url) = 0;

    // Progress dialogs: not dismissible, closed only by their owner. openProgress
    // answers a token for the later calls; closing a closed token does nothing.
    virtual int openProgress(ProgressInfo info) = 0;
    virtual void updateProgress(int token, ProgressInfo info) = 0;
    virtual void closeProgress(int token) = 0;

    // The result of a batch with failures: the summary, the failed items with
    // their reasons, "Close" and, when a retry is given, "Retry failed", which
    // runs it after the dialog has closed. Completes when the dialog has closed.
    // A host without such a dialog shows nothing.
    virtual QCoro::Task<> failureList(QString title, QString summary, QList<FailedItem> failed,
                                      std::function<void()> retry);
};

namespace UiHostRegistry {
// The host stays owned by the caller; nullptr restores the silent default.
void install(UiHost *host);
UiHost &current();
// False while the silent default serves (the command-line front end).
bool isInstalled();
} // namespace UiHostRegistry

// The busy overlay held by the workflow that opened it: open until close() or
// destruction, and then only its own route goes, whatever lies above it. Kept in
// a coroutine frame it stays open across suspensions and closes when the
// coroutine ends or is destroyed. Move-only; a moved-from or default holder
// closes nothing. Without a host nothing is shown.
class BusyOverlay
{
public:
    BusyOverlay() = default;
    ~BusyOverlay();
    BusyOverlay(BusyOverlay &&other) noexcept;
    BusyOverlay &operator=(BusyOverlay &&other) noexcept;
    BusyOverlay(const BusyOverlay &) = delete;
    BusyOverlay &operator=(const BusyOverlay &) = delete;

    void close();
    bool isOpen() const { return _host != nullptr; }

private:
    friend struct LoadingUtils;
    friend struct DialogHelper;
    static BusyOverlay open();

    UiHost *_host = nullptr; // null: nothing open
    int _token = -1;
};

struct Toast
{
    static void showToast(QString message, ToastMessageType type);
};

struct DialogHelper
{
    static QCoro::Task<> promptDialog(QString title, QString content, std::function<void()> confirm,
                                      std::function<void()> cancel, bool barrierDismissible = true);
    static QCoro::Task<> inputDialog(QString title, QString initialText,
                                     std::function<void(const QString &)> confirm,
                                     std::function<void()> cancel, int maxLength = 20);
    // A "Cancel"/"OK" warning awaited by a workflow: true when the user pressed
    // "Cancel" (a dialog closed without an answer counts as "Cancel"). It cannot be
    // dismissed by a barrier tap. Without a host nothing is shown and it answers
    // `answerWithoutHost`.
    static QCoro::Task<bool> askCancel(QString title, QString content, bool answerWithoutHost);
    // The input dialog awaited: the text confirmed, or none when it was
    // cancelled. Without a host nothing is shown and the initial text is the answer.
    static QCoro::Task<std::optional<QString>> askText(QString title, QString initialText,
                                                       int maxLength);
    // The result of a batch that failed in part (the preset export and import, a
    // restore): the failed items with their reasons and, when retry is given,
    // "Retry failed", which runs retry once the dialog has closed (it runs the
    // same operation for those items only). Without a host nothing is shown.
    static QCoro::Task<> showFailures(QString title, QString summary, QList<FailedItem> failed,
                                      std::function<void()> retry);
    // The busy overlay of the factory reset; it closes with the holder returned.
    [[nodiscard]] static BusyOverlay showCustomDialog();
};

// A progress dialog owned by a workflow: open from construction until close() or
// destruction (closing twice is harmless). Without a host, its states go to the
// sink set with setFallbackSink (the command-line front end prints them), else
// nowhere.
class ProgressDialog
{
public:
    using Sink = std::function<void(const ProgressInfo &info, bool closed)>;

    explicit ProgressDialog(ProgressInfo info);
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog &) = delete;
    ProgressDialog &operator=(const ProgressDialog &) = delete;

    // The dialog's new state; a "Cancel" offered once stays offered.
    void update(ProgressInfo info);
    void close();
    bool isOpen() const { return _open; }
    const ProgressInfo &info() const { return _info; }

    static void setFallbackSink(Sink sink);

private:
    ProgressInfo _info;
    UiHost *_host = nullptr; // null: the fallback sink
    int _token = -1;
    bool _open = true;
};

struct LoadingUtils
{
    // The busy overlay of a workflow; it closes with the holder returned.
    [[nodiscard]] static BusyOverlay showLoading();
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
