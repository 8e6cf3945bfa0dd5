/*
 * Builds the look-inside dialogs and the coroutines that fetch what they show. ChainDialog wraps a
 * ChainPanel, and CompareDialog lists ChainDiff's text lines. ImportPreviewDialog shows either an
 * IR's plot and facts or a tone model's card, with Cancel and Import buttons. Each dialog is
 * pushed onto the RootNavigator as a route and closes through closeDialogThenRun. The free
 * coroutines show a loading overlay while LookSources reads presets. After each await they check
 * that the asking page and the navigator still exist, and they report failures with a warning
 * toast and a debug log line, returning without a dialog.
 */
#include "look_dialogs.h"

#include "chain_panel.h"
#include "ir_plot.h"

#include "extension/ex_int.h"
#include "extension/ex_string.h"
#include "look_inside/chain_diff.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "style/app_style.h"
#include "ui_boundary/ui_facade.h"
#include "widget/prompt_dialog.h"
#include "widget/root_navigator.h"
#include "widget/st_button.h"
#include "widget/st_text.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int chainDialogWidth = 720;
constexpr int previewDialogWidth = 700;

// Passed to IrLook as its translator, so the format names and reasons it returns come back
// localised.
QString translated(const QString &english)
{
    return ZkLocalizations::tr(english);
}

} // namespace

// ---- ChainDialog ----------------------------------------------------------------

ChainDialog::ChainDialog(const PresetChain &chain, QWidget *parent)
    : DialogFrame(chainDialogWidth, defaultPadding, parent)
    , _panel(new ChainPanel(chain, this))
    , _close(new StButton(ZkLocalizations::tr(u"Close"), StButton::Look::filled, this))
{
    setObjectName(u"chainDialog"_s);
    _close->setObjectName(u"chainCloseButton"_s);
    _close->setFixedHeight(40);
    body()->addWidget(_panel);
    body()->addSpacing(16);
    body()->addWidget(_close);
    // Closing runs nothing afterwards; the empty callback just pops the dialog's route.
    connect(_close, &StButton::clicked, this, [this] { closeDialogThenRun(this, {}); });
}

NavigatorRoute *ChainDialog::show(RootNavigator *navigator, const PresetChain &chain)
{
    // The dialog has no parent; the navigator takes it as the content of the new route.
    auto *dialog = new ChainDialog(chain);
    NavigatorRoute *route = navigator->push(dialog, routeOptions(true));
    // Focus goes to the block row so the arrow keys work as soon as the dialog opens.
    route->setFocusTarget(dialog->panel()->blocks());
    return route;
}

// ---- CompareDialog --------------------------------------------------------------

CompareDialog::CompareDialog(const QString &title, const QStringList &lines, QWidget *parent)
    : DialogFrame(chainDialogWidth, defaultPadding, parent)
    , _lines(new QPlainTextEdit(this))
    , _close(new StButton(ZkLocalizations::tr(u"Close"), StButton::Look::filled, this))
{
    setObjectName(u"compareDialog"_s);
    auto *heading = new StText(title, StTextStyle::base15(), {16, 500, {}}, 2, this);
    heading->setObjectName(u"compareTitle"_s);
    _lines->setObjectName(u"compareLines"_s);
    _lines->setReadOnly(true);
    // An empty diff gets a sentence instead of a blank box.
    _lines->setPlainText(lines.isEmpty() ? ZkLocalizations::tr(u"The two presets are the same")
                                         : lines.join(u'\n'));
    _lines->setAccessibleName(title);
    _lines->setFont(AppStyle::sourceFont(13));
    _lines->setFrameShape(QFrame::NoFrame);
    _lines->setFixedHeight(360);
    // The background is made transparent so the text box blends into the dialog, with the text in
    // the primary text colour.
    _lines->setStyleSheet(u"QPlainTextEdit { background: transparent; color: %1; }"_s.arg(
        AppStyle::textPrimary().name()));
    _close->setObjectName(u"compareCloseButton"_s);
    _close->setFixedHeight(40);
    body()->addWidget(heading);
    body()->addSpacing(16);
    body()->addWidget(_lines);
    body()->addSpacing(16);
    body()->addWidget(_close);
    connect(_close, &StButton::clicked, this, [this] { closeDialogThenRun(this, {}); });
}

NavigatorRoute *CompareDialog::show(RootNavigator *navigator, const QString &title,
                                    const PresetChain &a, const PresetChain &b)
{
    // The diff is worked out from a to b, and a is passed again as context for the text lines.
    auto *dialog = new CompareDialog(title, ChainDiff::toText(ChainDiff::compare(a, b), a));
    NavigatorRoute *route = navigator->push(dialog, routeOptions(true));
    route->setFocusTarget(dialog->closeButton());
    // Here focus is moved at once, onto Close, unlike ChainDialog, which only names a focus
    // target.
    route->focusFirst();
    return route;
}

// ---- IrPlotView -----------------------------------------------------------------

IrPlotView::IrPlotView(QList<double> samples, QList<QPointF> response, QWidget *parent)
    : QWidget(parent)
    , _samples(std::move(samples))
    , _response(std::move(response))
{
    setObjectName(u"irPlot"_s);
    setMinimumHeight(360);
}

void IrPlotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    IrPlot::paint(painter, QRectF(rect()), _samples, _response);
    // Counted after each paint, so a non-zero count means at least one picture has been drawn.
    ++_paints;
}

// ---- ImportPreviewDialog ----------------------------------------------------------

ImportPreviewDialog::ImportPreviewDialog(const LookSources::IrPreview &preview, QWidget *parent)
    : DialogFrame(previewDialogWidth, defaultPadding, parent)
{
    setObjectName(u"irPreviewDialog"_s);
    // The plot is made before _build, which adds it above the facts only when it exists.
    _plot = new IrPlotView(preview.samples, preview.response, this);
    _build(ZkLocalizations::tr(u"IR preview: %1").arg(preview.fileName), irFactsText(preview));
}

ImportPreviewDialog::ImportPreviewDialog(const QString &fileName, const NamCard &card,
                                         QWidget *parent)
    : DialogFrame(defaultWidth, defaultPadding, parent)
{
    setObjectName(u"namCardDialog"_s);
    // This constructor leaves _plot null, so the tone-model dialog has no picture and uses the
    // default dialog width.
    _build(ZkLocalizations::tr(u"Tone model: %1").arg(fileName), namCardText(card));
}

void ImportPreviewDialog::_build(const QString &title, const QString &facts)
{
    _title = new StText(title, StTextStyle::base15(), {16, 500, {}}, 2, this);
    _title->setObjectName(u"previewTitle"_s);
    // The facts text may wrap to as many as 20 lines.
    _facts = new StText(facts, StTextStyle::base13Light(), {14, 400, {}}, 20, this);
    _facts->setObjectName(u"previewFacts"_s);
    body()->addWidget(_title);
    body()->addSpacing(12);
    if (_plot) {
        body()->addWidget(_plot);
        body()->addSpacing(12);
    }
    body()->addWidget(_facts);
    body()->addSpacing(20);
    // makeDialogButtonRow fills _cancel and _import, so they are valid only from here on.
    body()->addWidget(makeDialogButtonRow(&_cancel, &_import, this));
    _import->label()->setText(ZkLocalizations::tr(u"Import"));
    _import->setObjectName(u"previewImportButton"_s);
    _cancel->setObjectName(u"previewCancelButton"_s);
    // importChosen is emitted before the close starts, so a listener sees it while the dialog and
    // its route still exist.
    connect(_import, &StButton::clicked, this, [this] {
        Q_EMIT importChosen();
        closeDialogThenRun(this, {});
    });
    connect(_cancel, &StButton::clicked, this, [this] { closeDialogThenRun(this, {}); });
}

QCoro::Task<bool> ImportPreviewDialog::ask(RootNavigator *navigator, ImportPreviewDialog *dialog)
{
    QPointer<NavigatorRoute> route = navigator->push(dialog, routeOptions(true));
    // Import is the focus target, so the preview opens ready for that choice.
    route->setFocusTarget(dialog->importButton());
    // The answer is kept apart from the dialog, which goes with its route.
    const auto accepted = std::make_shared<bool>(false);
    // The route is the connection's context, so the lambda is disconnected when the route goes
    // away.
    QObject::connect(dialog, &ImportPreviewDialog::importChosen, route,
                     [accepted] { *accepted = true; });
    QCoro::Task<> closing = route->untilPopped();
    co_await closing;
    // Only the Import button sets the flag. Cancel, or any other way the route is popped, gives
    // false.
    co_return *accepted;
}

QString irFactsText(const LookSources::IrPreview &preview)
{
    const IrFacts &facts = preview.facts;
    QStringList lines;
    lines << ZkLocalizations::tr(u"Format: %1, %2 Hz, %3 channel(s), %4-bit, %5 frames")
                 .arg(IrLook::formatName(facts.format, translated))
                 .arg(facts.sampleRate)
                 .arg(facts.channels)
                 .arg(facts.bits)
                 .arg(facts.frames);
    if (facts.normalise) {
        const QStringList reasons = IrLook::normaliseReasons(facts.header, translated);
        // Reasons are joined with a full-width semicolon in Chinese and "; " otherwise.
        lines << ZkLocalizations::tr(u"Converted before import: %1")
                     .arg(reasons.join(ZkLocalizations::isChinese() ? u"；"_s : u"; "_s));
    } else {
        // This text appears whenever normalise is false; nothing here checks the header.
        lines << ZkLocalizations::tr(u"Sent as it is: 24-bit mono at 44100 Hz");
    }
    lines << (preview.converted
                  ? ZkLocalizations::tr(u"Shown: the first %1 samples of the converted copy")
                  : ZkLocalizations::tr(u"Shown: the first %1 samples the device receives"))
                 .arg(preview.samples.size());
    lines
        << ZkLocalizations::tr(u"Peak level: %1 dBFS").arg(QString::number(preview.peakDb, 'f', 1));
    return lines.join(u'\n');
}

QString namCardText(const NamCard &card)
{
    QStringList lines;
    lines << ZkLocalizations::tr(u"Architecture: %1").arg(card.architecture);
    lines << ZkLocalizations::tr(u"Version: %1")
                 .arg(card.version.isEmpty() ? ZkLocalizations::tr(u"(none)") : card.version);
    lines << ZkLocalizations::tr(u"Sample rate: %1")
                 .arg(card.sampleRate ? QString::number(*card.sampleRate) + u" Hz"_s
                                      : ZkLocalizations::tr(u"(not stated)"));
    lines << ZkLocalizations::tr(u"Weights: %1")
                 .arg(card.weights ? QString::number(*card.weights)
                                   : ZkLocalizations::tr(u"(none)"));
    for (const NamMetaField &field : card.metadata)
        lines << ZkLocalizations::tr(field.label) + u": "_s + field.value;
    return lines.join(u'\n');
}

// ---- opening the chain view -------------------------------------------------------

QCoro::Task<> presetDetails(QPointer<QWidget> host, int presetIndex)
{
    // The overlay covers the window only while the device is being read; it is closed whatever the
    // result.
    BusyOverlay overlay = LoadingUtils::showLoading();
    QCoro::Task<LookSources::DeviceChains> fetching = LookSources::chainsOfDevice({presetIndex});
    const LookSources::DeviceChains fetched = co_await fetching;
    overlay.close();
    RootNavigator *navigator = RootNavigator::current();
    // The page may have closed, or the window lost its navigator, during the wait. In that case
    // nothing is shown and no toast appears.
    if (!host || !navigator)
        co_return;
    if (!fetched.sent) {
        ExString::showWarningToast(ZkLocalizations::tr(u"The device did not send the preset"));
        co_return;
    }
    // With sent true, the first entry is taken as the one preset asked for.
    const PresetChainResult &chain = fetched.chains.first();
    if (!chain.ok()) {
        debugErrorLog(u"preset details: "_s + chain.error);
        ExString::showWarningToast(ZkLocalizations::tr(u"This preset cannot be shown"));
        co_return;
    }
    ChainDialog::show(navigator, *chain.chain);
}

namespace {

// The connected device's presets by position, as chains; none when the device
// did not send them all (a warning says so).
QCoro::Task<QList<PresetChain>> deviceChains(QList<int> positions)
{
    // The overlay is closed before any warning, so the toast is not hidden behind it.
    BusyOverlay overlay = LoadingUtils::showLoading();
    QCoro::Task<LookSources::DeviceChains> fetching = LookSources::chainsOfDevice(positions);
    const LookSources::DeviceChains fetched = co_await fetching;
    overlay.close();
    if (!fetched.sent) {
        ExString::showWarningToast(ZkLocalizations::tr(u"The device did not send the preset"));
        // One preset that cannot be read cancels the whole list. The caller then sees fewer than
        // two chains and shows nothing.
        co_return {};
    }
    QList<PresetChain> chains;
    for (const PresetChainResult &chain : fetched.chains) {
        if (!chain.ok()) {
            debugErrorLog(u"compare: "_s + chain.error);
            ExString::showWarningToast(ZkLocalizations::tr(u"This preset cannot be shown"));
            co_return {};
        }
        chains << *chain.chain;
    }
    co_return chains;
}

// The first preset's chain against the second's, or against the file's chain.
QCoro::Task<> showComparison(QPointer<QWidget> host, QList<int> presets,
                             std::optional<PresetChain> file, QString fileName)
{
    QCoro::Task<QList<PresetChain>> reading = deviceChains(presets);
    QList<PresetChain> chains = co_await reading;
    // The file's chain is appended after the device's, so it is always the second side of the
    // diff.
    if (file)
        chains << *file;
    RootNavigator *navigator = RootNavigator::current();
    // A failed read leaves fewer than two chains; the warning has already been shown, so this just
    // returns.
    if (!host || !navigator || chains.size() != 2)
        co_return;
    // presets.value(1) is only read when there is no file, that is, when two presets were passed.
    const QString other = file ? fileName : ExInt::getPresetPrefix(presets.value(1));
    CompareDialog::show(navigator,
                        ZkLocalizations::tr(u"Compare %1 with %2")
                            .arg(ExInt::getPresetPrefix(presets.first()), other),
                        chains.at(0), chains.at(1));
}

} // namespace

QCoro::Task<> comparePresets(QPointer<QWidget> host, int presetA, int presetB)
{
    // Two device presets and no file: showComparison reads both from the device.
    QCoro::Task<> showing = showComparison(host, {presetA, presetB}, std::nullopt, {});
    co_await showing;
}

QCoro::Task<> comparePresetWithFile(QPointer<QWidget> host, int preset, QString file)
{
    // An empty path means the user is asked to pick a .prst file. Dismissing the picker ends the
    // call silently.
    if (file.isEmpty()) {
        QCoro::Task<QStringList> picking = FilePicker::pickFiles(QString(), {u"prst"_s}, false);
        const QStringList paths = co_await picking;
        if (paths.isEmpty())
            co_return;
        file = paths.first();
    }
    // The file first: a file that cannot be shown needs no device.
    const PresetChainResult other = LookSources::chainOfFile(file);
    if (!other.ok()) {
        debugErrorLog(u"compare with file: "_s + other.error);
        ExString::showWarningToast(
            ZkLocalizations::tr(u"This preset file cannot be shown: %1").arg(other.error));
        co_return;
    }
    QCoro::Task<> showing =
        showComparison(host, {preset}, *other.chain, QFileInfo(file).fileName());
    co_await showing;
}

void showPresetDetails(QWidget *host, int presetIndex)
{
    // The coroutine is started and not awaited. The QPointer lets it notice, after its wait, that
    // the host has been deleted.
    presetDetails(QPointer<QWidget>(host), presetIndex);
}

QCoro::Task<> openPresetFile()
{
    QCoro::Task<QStringList> picking = FilePicker::pickFiles(QString(), {u"prst"_s}, false);
    const QStringList paths = co_await picking;
    if (paths.isEmpty())
        co_return;
    // The file is read on the calling thread, with no loading overlay.
    const PresetChainResult chain = LookSources::chainOfFile(paths.first());
    RootNavigator *navigator = RootNavigator::current();
    if (!chain.ok()) {
        debugErrorLog(u"open preset file: "_s + chain.error);
        ExString::showWarningToast(
            ZkLocalizations::tr(u"This preset file cannot be shown: %1").arg(chain.error));
        co_return;
    }
    // A readable file with no navigator is dropped silently; only read errors get a toast.
    if (navigator)
        ChainDialog::show(navigator, *chain.chain);
}
