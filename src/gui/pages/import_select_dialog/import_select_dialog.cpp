/*
 * Builds and drives the dialog that maps the picked preset files onto the device's preset
 * positions. All selection logic lives in ImportSelectState: each location tile and the Auto
 * Select tile pass their change to it, then _refresh sets every tile and the count line from that
 * state, so the widgets never hold the truth themselves. Tile titles come from the device's preset
 * list and are set again on each DeviceDataProvider change. Import accepts only a complete
 * selection, awaits runImport, whose progress dialog lives on that coroutine's frame, then emits
 * importFinished and pops the route; closing is refused while the import runs.
 */
#include "import_select_dialog.h"

#include "extension/ex_int.h"
#include "extension/ex_string.h"
#include "import_progress_dialog.h"
#include "pages/file_manage/file_manage_actions.h"
#include "presets/preset_import.h"
#include "presets/preset_utils.h"
#include "provider/device_data_provider.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "ui_boundary/ui_facade.h"
#include "widget/divider_line.h"
#include "widget/root_navigator.h"
#include "widget/slim_scroll_bar.h"
#include "widget/st_button.h"
#include "widget/st_check_box_list_tile.h"
#include "widget/st_text.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Rich text is needed because _lineHtml colours the count with a span; word wrap keeps long
// translations inside the 350-pixel panel.
QLabel *makeLine(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(AppStyle::sourceFont(15));
    return label;
}

} // namespace

DialogCloseButton::DialogCloseButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(u"closeButton"_s);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setAccessibleName(ZkLocalizations::tr(u"Close"));
}

void DialogCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The cross is drawn in the primary text colour while hovered or focused, grey otherwise.
    painter.setPen(QPen(underMouse() || hasFocus() ? AppStyle::textPrimary() : AppStyle::grey(), 2,
                        Qt::SolidLine, Qt::RoundCap));
    // The cross is inset 6 pixels on every side, so on the 24 by 24 button it spans 12 by 12
    // pixels.
    const QRectF cross = QRectF(rect()).adjusted(6, 6, -6, -6);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

// _state is built from _files after the move, which works because _files is declared before
// _state; with no device there are zero location tiles.
ImportSelectDialog::ImportSelectDialog(FileManageEnum fileManageType, QStringList files,
                                       DeviceDataProvider *data, QWidget *parent)
    : DialogFrame(panelWidth, panelPadding, parent)
    , _fileManageType(fileManageType)
    , _files(std::move(files))
    , _data(data)
    , _state(int(_files.size()), data ? int(data->presetList().size()) : 0)
{
    setObjectName(u"importSelectDialog"_s);

    // Title bar: the title, and the close icon on the right.
    auto *titleBar = new QHBoxLayout;
    titleBar->setContentsMargins(0, 0, 0, 0);
    _title = new StText(ZkLocalizations::tr(u"Import Preset"), StTextStyle::base15(), {16, 500, {}},
                        1, this);
    _title->setObjectName(u"importSelectTitle"_s);
    titleBar->addWidget(_title, 1, Qt::AlignVCenter);
    _close = new DialogCloseButton(this);
    titleBar->addWidget(_close, 0, Qt::AlignVCenter);
    body()->addLayout(titleBar);
    body()->addSpacing(12);

    auto *content = new QWidget(this);
    content->setFixedHeight(bodyHeight);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    body()->addWidget(content);

    _requestLine = makeLine(u"importSelectRequest"_s, content);
    _requestLine->setText(
        _lineHtml(ZkLocalizations::tr(u"Please select"), _state.totalCount(),
                  ZkLocalizations::tr(u"storage locations to import the presets")));
    column->addWidget(_requestLine);
    _countLine = makeLine(u"importSelectCount"_s, content);
    column->addWidget(_countLine);
    column->addWidget(makeDividerLine(Qt::Horizontal, u"importSelectDivider"_s, content));

    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(u"importSelectLocations"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBar(new SlimScrollBar(Qt::Vertical, scroll));
    scroll->setWidgetResizable(true);
    auto *tilesHost = new QWidget;
    auto *tiles = new QVBoxLayout(tilesHost);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(0);
    const QString full = ZkLocalizations::tr(u"Storage Locations are Full");
    // One tile per device preset position; the lambda captures p so each tile reports its own
    // position to the state.
    for (int p = 0; p < _state.selectList().size(); ++p) {
        // The title is left empty here and filled by _refreshLabels.
        auto *tile = new StCheckBoxListTile(QString(), false, true, full, tilesHost);
        tile->setObjectName(u"locationTile"_s);
        connect(tile, &StCheckBoxListTile::changed, this,
                [this, p](bool value) { onItemCheck(p, value); });
        tiles->addWidget(tile);
        _tiles.append(tile);
    }
    tiles->addStretch(1);
    scroll->setWidget(tilesHost);
    // Neither the viewport nor the host fills its background, so the panel's colour shows through
    // the list.
    scroll->viewport()->setAutoFillBackground(false);
    tilesHost->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(makeDividerLine(Qt::Horizontal, u"importSelectDivider"_s, content));

    _autoSelect = new StCheckBoxListTile(ZkLocalizations::tr(u"Auto Select"), false, true,
                                         QString(), content);
    _autoSelect->setObjectName(u"autoSelectTile"_s);
    connect(_autoSelect, &StCheckBoxListTile::changed, this, &ImportSelectDialog::onTapAutoSelect);
    column->addWidget(_autoSelect);

    _import = new StButton(ZkLocalizations::tr(u"Import"), StButton::Look::filled, content);
    _import->setObjectName(u"importButton"_s);
    _import->setFixedHeight(40);
    column->addWidget(_import);

    connect(_close, &QAbstractButton::clicked, this, &ImportSelectDialog::_closeDialog);
    connect(_import, &QAbstractButton::clicked, this, [this] { onTapImport(); });
    // The labels carry the presets' current names.
    if (_data)
        connect(_data, &DeviceDataProvider::changed, this, &ImportSelectDialog::_refreshLabels);
    // Labels first, then ticks and enabled state from the state, so the tiles are complete before
    // the dialog is first shown.
    _refreshLabels();
    _refresh();
}

NavigatorRoute *ImportSelectDialog::open(RootNavigator *navigator, FileManageEnum fileManageType,
                                         QStringList files, DeviceDataProvider *data)
{
    auto *dialog = new ImportSelectDialog(fileManageType, std::move(files), data);
    return navigator->push(dialog, routeOptions(true));
}

QString ImportSelectDialog::_lineHtml(const QString &before, int count, const QString &after)
{
    // For example, with "Selected", 2 and "Storage Locations" this gives the escaped "Selected", a
    // span in the accent colour holding " 2 ", then the escaped "Storage Locations"; the spaces
    // inside the span keep the number apart from the words.
    return before.toHtmlEscaped() + u"<span style=\"color:"_s + AppStyle::accent().name()
        + u"\"> "_s + QString::number(count) + u" </span>"_s + after.toHtmlEscaped();
}

QString ImportSelectDialog::requestText() const
{
    // The plain-text twin of the request line, without markup or colour.
    return ZkLocalizations::tr(u"Please select") + u' ' + QString::number(_state.totalCount())
        + u' ' + ZkLocalizations::tr(u"storage locations to import the presets");
}

QString ImportSelectDialog::countText() const
{
    return ZkLocalizations::tr(u"Selected") + u' ' + QString::number(_state.selectedCount()) + u' '
        + ZkLocalizations::tr(u"Storage Locations");
}

void ImportSelectDialog::_refreshLabels()
{
    for (int p = 0; p < _tiles.size(); ++p) {
        // A tile beyond the device's list, or any tile when there is no device, shows only its
        // prefix.
        const QString name =
            _data && p < _data->presetList().size() ? _data->presetList().at(p).name : QString();
        _tiles.at(p)->title()->setText(ExInt::getPresetPrefix(p) + u' ' + name);
    }
}

void ImportSelectDialog::_refresh()
{
    _countLine->setText(_lineHtml(ZkLocalizations::tr(u"Selected"), _state.selectedCount(),
                                  ZkLocalizations::tr(u"Storage Locations")));
    // Once selectedCount reaches totalCount every tile receives setMayTick(false) until a location
    // is unticked again.
    const bool mayTick = _state.mayTick();
    for (int p = 0; p < _tiles.size(); ++p) {
        // Setting the value from the state also undoes a tick the state refused, because the
        // refused position stays unticked there.
        _tiles.at(p)->setValue(_state.isTicked(p));
        _tiles.at(p)->setMayTick(mayTick);
    }
    // The Auto Select tile follows the state: ticking the last needed location by hand ticks it,
    // and unticking any location clears it.
    _autoSelect->setValue(_state.autoSelected());
}

void ImportSelectDialog::onItemCheck(int position, bool value)
{
    // The refused-or-accepted result is not needed here; _refresh shows whatever the state now
    // holds.
    _state.onItemCheck(position, value);
    _refresh();
}

void ImportSelectDialog::onTapAutoSelect(bool value)
{
    _state.onTapAutoSelect(value);
    _refresh();
}

void ImportSelectDialog::_closeDialog()
{
    // A close during the import is ignored, so the dialog outlives the import's progress and
    // outcome.
    if (_importing)
        return;
    if (NavigatorRoute *route = NavigatorRoute::of(this))
        route->popSelf();
}

QCoro::Task<> ImportSelectDialog::onTapImport()
{
    if (_importing)
        co_return;
    // Every file needs its location before anything is sent.
    if (!_state.autoSelected() || !_state.isComplete()) {
        ExString::showWarningToast(
            ZkLocalizations::tr(u"Please select the location to import the preset"));
        co_return;
    }
    // Set before the first await, so a second tap or a close request arriving meanwhile returns
    // early.
    _importing = true;
    // The dialog may be destroyed while the coroutine is suspended; self turns null then, and
    // nothing after the await touches members.
    QPointer<ImportSelectDialog> self(this);
    // Copies are taken before awaiting, so the import does not read the dialog's members while it
    // runs.
    const QStringList files = _files;
    const QList<int> locations = _state.locations();

    QCoro::Task<> importing = runImport(files, locations);
    co_await importing;

    if (!self)
        co_return;
    _importing = false;
    Q_EMIT importFinished();
    _closeDialog();
}

QCoro::Task<> ImportSelectDialog::runImport(QStringList files, QList<int> locations)
{
    // The progress dialog lives on this coroutine's frame: its total is the number of locations,
    // and it is closed explicitly after the outcome toast or by its destructor on an early return.
    ImportProgressDialog progress(int(locations.size()));
    QCoro::Task<ImportPresetResult> importing = PresetUtils::importPreset(
        files, locations, PresetUtils::warningPrompt(PresetUtils::importCloneWarning),
        PresetUtils::warningPrompt(PresetUtils::importIrWarning));
    const ImportPresetResult result = co_await importing;
    const PresetOutcome outcome = PresetUtils::importOutcome(result);
    FileManageActions::showOutcome(ZkLocalizations::tr(outcome.textKey), outcome.success);
    progress.close();
    // Nothing is listed after a success or when the result is marked cancelled.
    if (outcome.success || result.cancelled)
        co_return;
    // What failed, each with its reason. A file that failed its check is listed
    // only: sent again unchanged it would fail again. Presets the device did not
    // confirm can be sent again, those alone.
    QList<FailedItem> failed;
    QStringList again;
    QList<int> againLocations;
    // When any file failed its check, only those files are listed, each with the reason at the
    // same index; QList::value gives an empty string past the end of invalidReasons.
    if (!result.allValid) {
        for (qsizetype i = 0; i < result.invalidFiles.size(); ++i)
            failed.append(
                {QFileInfo(result.invalidFiles.at(i)).fileName(), result.invalidReasons.value(i)});
    } else {
        // Index i pairs file i with location i. For example, files a, b, c to locations 3, 5, 7
        // with skippedFiles holding 1 list and resend a to position 3 and c to position 7.
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (result.skippedFiles.contains(int(i)))
                continue;
            failed.append({QFileInfo(files.at(i)).fileName() + u" \u2192 "_s
                               + ExInt::getPresetPrefix(locations.value(int(i))),
                           ZkLocalizations::tr(u"The device did not confirm the preset in time")});
            again << files.at(i);
            againLocations << locations.value(int(i));
        }
    }
    // The retry is set only when some preset can be resent; it runs runImport again with only
    // those pairs, behind a new progress dialog.
    std::function<void()> retry;
    if (!again.isEmpty())
        retry = [again, againLocations] {
            runImport(again, againLocations);
        };
    QCoro::Task<> listing =
        DialogHelper::showFailures(ZkLocalizations::tr(u"Import Preset"),
                                   ZkLocalizations::tr(outcome.textKey), failed, std::move(retry));
    // The coroutine ends only once the failure list has been answered.
    co_await listing;
}
