/*
 * Routes every UI request of the core through one installed UiHost pointer, and falls back to a
 * host that shows nothing when none is installed. The static facades forward each call to
 * UiHostRegistry::current() as it stands at that moment. BusyOverlay and ProgressDialog instead
 * remember the host they opened on, with its token, and stop calling it once another host or none
 * has been installed. askCancel() and askText() turn the host's callback dialogs into awaited
 * answers, waiting one more event-loop turn because the actions run after the dialog closes.
 * Without a host, progress states go to a settable fallback sink.
 */
#include "ui_facade.h"

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

namespace {

// Shows nothing; every dialog is closed as soon as it opens.
class SilentUiHost final : public UiHost
{
public:
    // Every override completes at once without running either action, so a caller awaiting a
    // prompt resumes with no answer. The token -1 marks overlays and progress dialogs that were
    // never opened.
    void showToast(QString, ToastMessageType) override { }
    QCoro::Task<> promptDialog(QString, QString, std::function<void()>, std::function<void()>,
                               bool) override
    {
        co_return;
    }
    QCoro::Task<> inputDialog(QString, QString, std::function<void(const QString &)>,
                              std::function<void()>, int) override
    {
        co_return;
    }
    int openBusyOverlay() override { return -1; }
    void closeBusyOverlay(int) override { }
    QCoro::Task<QStringList> pickFiles(QString, QStringList, bool) override
    {
        co_return QStringList();
    }
    QCoro::Task<QString> pickFolder(QString) override { co_return QString(); }
    bool openUrl(QUrl) override { return false; }
    int openProgress(ProgressInfo) override { return -1; }
    void updateProgress(int, ProgressInfo) override { }
    void closeProgress(int) override { }
};

// silentHost lives for the whole program, so current() always has a host to return. installed is a
// plain pointer whose host stays owned by the caller.
SilentUiHost silentHost;
UiHost *installed = nullptr;
// Shared by every ProgressDialog opened without a host; when empty, their states go nowhere.
ProgressDialog::Sink fallbackSink;

// Resumes the awaiting coroutine on a later turn of the event loop, after the
// work that was posted before it.
struct NextEventLoopTurn
{
    // Without an application object there is no event loop to post to, so the awaiter does not
    // suspend and the coroutine goes on at once.
    bool await_ready() const noexcept { return QCoreApplication::instance() == nullptr; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        // A zero-delay single-shot timer queues the resume behind events already posted, among
        // them the dialog's confirm or cancel action.
        QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }
};

// A host that has gone (the window closed) is not called any more.
bool stillInstalled(const UiHost *host)
{
    // Compares addresses: a host replaced by another, or by nullptr (which makes current() answer
    // the silent host), no longer matches.
    return host && &UiHostRegistry::current() == host;
}

} // namespace

// Installing replaces the previous host without telling it; holders opened on that host stop
// calling it through stillInstalled().
void UiHostRegistry::install(UiHost *host)
{
    installed = host;
}

UiHost &UiHostRegistry::current()
{
    return installed ? *installed : silentHost;
}

bool UiHostRegistry::isInstalled()
{
    return installed != nullptr;
}

void Toast::showToast(QString message, ToastMessageType type)
{
    UiHostRegistry::current().showToast(message, type);
}

QCoro::Task<> DialogHelper::promptDialog(QString title, QString content,
                                         std::function<void()> confirm,
                                         std::function<void()> cancel, bool barrierDismissible)
{
    co_await UiHostRegistry::current().promptDialog(title, content, std::move(confirm),
                                                    std::move(cancel), barrierDismissible);
}

QCoro::Task<> DialogHelper::inputDialog(QString title, QString initialText,
                                        std::function<void(const QString &)> confirm,
                                        std::function<void()> cancel, int maxLength)
{
    co_await UiHostRegistry::current().inputDialog(title, initialText, std::move(confirm),
                                                   std::move(cancel), maxLength);
}

QCoro::Task<bool> DialogHelper::askCancel(QString title, QString content, bool answerWithoutHost)
{
    if (!UiHostRegistry::isInstalled())
        co_return answerWithoutHost;
    // The flag starts at true, so a dialog closed without either action answers Cancel. The frame
    // and both actions share it, so it stays valid whichever of them outlives the other.
    auto cancelled = std::make_shared<bool>(true);
    std::function<void()> onOk = [cancelled] {
        *cancelled = false;
    };
    std::function<void()> onCancel = [cancelled] {
        *cancelled = true;
    };
    QCoro::Task<> prompt = UiHostRegistry::current().promptDialog(title, content, std::move(onOk),
                                                                  std::move(onCancel), false);
    co_await prompt;
    // The dialog runs its action on the event loop after it has closed.
    const NextEventLoopTurn nextTurn;
    // The flag is read only after the extra turn, because the action is queued when the dialog
    // completes; reading it at once would still see the initial true.
    co_await nextTurn;
    co_return *cancelled;
}

QCoro::Task<std::optional<QString>> DialogHelper::askText(QString title, QString initialText,
                                                          int maxLength)
{
    if (!UiHostRegistry::isInstalled())
        co_return initialText;
    // No cancel action is passed, so the optional stays empty unless OK runs.
    auto answer = std::make_shared<std::optional<QString>>();
    std::function<void(const QString &)> onOk = [answer](const QString &text) {
        *answer = text;
    };
    QCoro::Task<> dialog =
        UiHostRegistry::current().inputDialog(title, initialText, std::move(onOk), {}, maxLength);
    co_await dialog;
    // The dialog runs its action on the event loop after it has closed.
    const NextEventLoopTurn nextTurn;
    co_await nextTurn;
    co_return *answer;
}

// The default shows nothing and completes at once; a host overrides it to show the list.
QCoro::Task<> UiHost::failureList(QString, QString, QList<FailedItem>, std::function<void()>)
{
    co_return;
}

QCoro::Task<> DialogHelper::showFailures(QString title, QString summary, QList<FailedItem> failed,
                                         std::function<void()> retry)
{
    co_await UiHostRegistry::current().failureList(title, summary, std::move(failed),
                                                   std::move(retry));
}

BusyOverlay DialogHelper::showCustomDialog()
{
    return BusyOverlay::open();
}

BusyOverlay LoadingUtils::showLoading()
{
    return BusyOverlay::open();
}

// With no host installed, the holder keeps a null host and the token -1, so close() does nothing
// and isOpen() is false.
BusyOverlay BusyOverlay::open()
{
    BusyOverlay overlay;
    if (UiHostRegistry::isInstalled()) {
        overlay._host = &UiHostRegistry::current();
        overlay._token = overlay._host->openBusyOverlay();
    }
    return overlay;
}

BusyOverlay::~BusyOverlay()
{
    close();
}

// The source is left null with token -1, so its destructor closes nothing and only one holder ever
// closes the overlay.
BusyOverlay::BusyOverlay(BusyOverlay &&other) noexcept
    : _host(std::exchange(other._host, nullptr))
    , _token(std::exchange(other._token, -1))
{ }

BusyOverlay &BusyOverlay::operator=(BusyOverlay &&other) noexcept
{
    if (this != &other) {
        // The overlay this holder already had is closed before it takes over the other's.
        close();
        _host = std::exchange(other._host, nullptr);
        _token = std::exchange(other._token, -1);
    }
    return *this;
}

void BusyOverlay::close()
{
    // The host is cleared before the call, so a second close(), or the destructor after an
    // explicit close, does nothing; a host that is no longer installed is skipped.
    if (UiHost *host = std::exchange(_host, nullptr); stillInstalled(host))
        host->closeBusyOverlay(_token);
}

QCoro::Task<QStringList> FilePicker::pickFiles(QString title, QStringList extensions,
                                               bool allowMultiple)
{
    co_return co_await UiHostRegistry::current().pickFiles(title, extensions, allowMultiple);
}

QCoro::Task<QString> FilePicker::pickFolder(QString title)
{
    co_return co_await UiHostRegistry::current().pickFolder(title);
}

bool UrlOpener::openUrl(QUrl url)
{
    return UiHostRegistry::current().openUrl(url);
}

// The host is chosen once, here. Later updates go to that host, or, if there was none, to the
// fallback sink as it stands at each call.
ProgressDialog::ProgressDialog(ProgressInfo info)
    : _info(std::move(info))
{
    if (UiHostRegistry::isInstalled()) {
        _host = &UiHostRegistry::current();
        _token = _host->openProgress(_info);
    } else if (fallbackSink) {
        fallbackSink(_info, false);
    }
}

ProgressDialog::~ProgressDialog()
{
    close();
}

void ProgressDialog::update(ProgressInfo info)
{
    if (!_open)
        return;
    // A dialog that offers "Cancel" keeps offering it through its updates.
    if (!info.cancel)
        info.cancel = std::move(_info.cancel);
    // For example, an update that sets only a title and a fraction of 0.5 on a dialog offering
    // Cancel still offers it.
    _info = std::move(info);
    // A replaced host gets no updates, and the sink does not take over, because _host stays set.
    if (_host) {
        if (stillInstalled(_host))
            _host->updateProgress(_token, _info);
    } else if (fallbackSink) {
        fallbackSink(_info, false);
    }
}

void ProgressDialog::close()
{
    if (!_open)
        return;
    // _open is cleared first, so the host or the sink sees at most one close; the sink is told
    // with closed set to true.
    _open = false;
    if (_host) {
        if (stillInstalled(_host))
            _host->closeProgress(_token);
    } else if (fallbackSink) {
        fallbackSink(_info, true);
    }
}

void ProgressDialog::setFallbackSink(Sink sink)
{
    // Takes effect for every host-less dialog from its next update or close, including dialogs
    // already open.
    fallbackSink = std::move(sink);
}
