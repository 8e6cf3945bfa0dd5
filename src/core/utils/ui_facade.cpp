/*
 * Routes every UI request from core code to one installed UiHost, or to a silent host that shows
 * nothing while none is installed. The helpers (Toast, DialogHelper, LoadingUtils, FilePicker,
 * UrlOpener) look up UiHostRegistry::current() at each call, so a host installed later takes
 * effect on the next call. A ProgressDialog reports its state under its own address as an id: once
 * when built, on each update, and once more as closed. The silent host passes progress on to the
 * fallback sink when one is set.
 */
#include "ui_facade.h"

namespace {

// Shows nothing; every dialog is closed as soon as it opens.
class SilentUiHost final : public UiHost
{
public:
    void showToast(QString, ToastMessageType) override { }
    // Completes at once and calls neither confirm nor cancel.
    QCoro::Task<> promptDialog(QString, QString, std::function<void()>,
                               std::function<void()>, bool) override
    {
        co_return;
    }
    QCoro::Task<> inputDialog(QString, QString,
                              std::function<void(const QString &)>,
                              std::function<void()>) override
    {
        co_return;
    }
    QCoro::Task<> showCustomDialog() override { co_return; }
    void showLoading() override { }
    bool popRoute() override { return false; }
    // No route stack, so there is nothing to pop.
    int routeCount() const override { return 0; }
    QCoro::Task<QStringList> pickFiles(QString, QStringList, bool) override
    {
        // An empty list, as when nothing is picked.
        co_return QStringList();
    }
    QCoro::Task<QString> pickFolder(QString) override { co_return QString(); }
    // false: no URL was opened.
    bool openUrl(QUrl) override { return false; }
    void showProgress(quintptr, const ProgressInfo &info, bool closed) override;
};

std::function<void(const ProgressInfo &, bool)> &progressSink()
{
    static std::function<void(const ProgressInfo &, bool)> sink;
    return sink;
}

void SilentUiHost::showProgress(quintptr, const ProgressInfo &info, bool closed)
{
    // With no sink set, the report is dropped.
    if (progressSink())
        progressSink()(info, closed);
}

SilentUiHost silentHost;
UiHost *installed = nullptr;

} // namespace

void UiHostRegistry::install(UiHost *host)
{
    // Installing nullptr falls back to the silent host; the registry does not own the host.
    installed = host;
}

UiHost &UiHostRegistry::current()
{
    return installed ? *installed : silentHost;
}

void Toast::showToast(QString message, ToastMessageType type)
{
    UiHostRegistry::current().showToast(message, type);
}

QCoro::Task<> DialogHelper::promptDialog(QString title, QString content,
                                         std::function<void()> confirm,
                                         std::function<void()> cancel, bool barrierDismissible)
{
    // Both handlers are moved into the host, which decides which of them runs.
    co_await UiHostRegistry::current().promptDialog(title, content, std::move(confirm),
                                                    std::move(cancel), barrierDismissible);
}

QCoro::Task<> DialogHelper::inputDialog(QString title, QString initialText,
                                        std::function<void(const QString &)> confirm,
                                        std::function<void()> cancel)
{
    co_await UiHostRegistry::current().inputDialog(title, initialText, std::move(confirm),
                                                   std::move(cancel));
}

QCoro::Task<> DialogHelper::showCustomDialog()
{
    co_await UiHostRegistry::current().showCustomDialog();
}

bool DialogHelper::pop()
{
    return UiHostRegistry::current().popRoute();
}

void LoadingUtils::showLoading()
{
    UiHostRegistry::current().showLoading();
}

QCoro::Task<QStringList> FilePicker::pickFiles(QString title,
                                               QStringList extensions, bool allowMultiple)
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

ProgressDialog::ProgressDialog(ProgressInfo info)
    : _info(std::move(info))
{
    // Reports once as soon as the dialog exists, before any update.
    _report(false);
}

ProgressDialog::~ProgressDialog()
{
    close();
}

void ProgressDialog::update(ProgressInfo info)
{
    // Updates after close are dropped, so the host never sees a closed dialog report again.
    if (!_open)
        return;
    _info = std::move(info);
    _report(false);
}

void ProgressDialog::close()
{
    // A second close, or destruction after an explicit close, reports nothing more.
    if (!_open)
        return;
    _open = false;
    _report(true);
}

void ProgressDialog::setFallbackSink(std::function<void(const ProgressInfo &, bool)> sink)
{
    // One sink is shared by all progress dialogs, and only the silent host uses it.
    progressSink() = std::move(sink);
}

void ProgressDialog::_report(bool closed)
{
    // The dialog's address serves as its id, so a host can tell several open dialogs apart.
    UiHostRegistry::current().showProgress(quintptr(this), _info, closed);
}
