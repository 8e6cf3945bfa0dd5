/*
 * Builds the restore dialog, a stack of three pages: pick a backup from a folder, pick which
 * presets and slots to put back, then read a summary of what happened. onTapNext reads the
 * device's lists and runs DeviceRestore::restore as a comparison; the presets page starts with
 * exactly the differing entries ticked. onTapRestore and onTapRetry send the ticked or failed
 * labels through _restoreLabels. Each awaited step sets _busy through _setBusy, and holds a
 * QPointer to itself because the dialog can be deleted while it waits. settled is emitted when
 * each asynchronous step finishes, and after Back.
 */
#include "restore_dialog.h"

#include "backup_actions.h"
#include "extension/ex_string.h"
#include "pages/import_select_dialog/import_select_dialog.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "ui_boundary/ui_facade.h"
#include "widget/divider_line.h"
#include "widget/root_navigator.h"
#include "widget/slim_scroll_bar.h"
#include "widget/st_button.h"
#include "widget/st_check_box_list_tile.h"
#include "widget/st_text.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Each backup row is 54 pixels high, with its text inset 12 pixels at the left and right.
constexpr int rowHeight = 54;
constexpr int rowPadding = 12;

QLabel *makeLine(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(AppStyle::sourceFont(14));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppStyle::textPrimary());
    label->setPalette(palette);
    return label;
}

// A scrolling column on the dialog's panel; its layout is returned through `column`.
QScrollArea *makeScrollColumn(const QString &name, QVBoxLayout **column, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBar(new SlimScrollBar(Qt::Vertical, scroll));
    scroll->setWidgetResizable(true);
    // host has no parent here; setWidget below gives it to the scroll area.
    auto *host = new QWidget;
    *column = new QVBoxLayout(host);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(0);
    (*column)->addStretch(1);
    scroll->setWidget(host);
    // Neither the viewport nor the host fills its background, so the dialog's panel shows through.
    scroll->viewport()->setAutoFillBackground(false);
    host->setAutoFillBackground(false);
    return scroll;
}

StButton *makeButton(const QString &text, StButton::Look look, const QString &name, QWidget *parent)
{
    auto *button = new StButton(text, look, parent);
    button->setObjectName(name);
    button->setFixedHeight(40);
    return button;
}

QString quoted(const QString &name)
{
    // An empty name reads as the localized "(empty)" instead of a bare pair of quotes.
    return name.isEmpty() ? ZkLocalizations::tr(u"(empty)") : u"\u201c"_s + name + u"\u201d"_s;
}

// "IR slot 02", "Clone slot 01".
QString slotTitle(const QString &kind, int slot)
{
    // Slot numbers are padded to two digits, so slot 2 gives "IR slot 02"; any kind other than
    // "IR" is titled as a clone slot.
    return ZkLocalizations::tr(kind == u"IR"_s ? u"IR slot %1" : u"Clone slot %1")
        .arg(slot, 2, 10, QChar(u'0'));
}

QString listed(const QStringList &labels)
{
    return labels.join(u", "_s);
}

} // namespace

BackupRow::BackupRow(const DeviceBackup::ListedBackup &backup, QWidget *parent)
    : QAbstractButton(parent)
    , _backup(backup)
{
    setObjectName(u"backupRow"_s);
    // Rows are checkable so the exclusive QButtonGroup can keep a single one chosen.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Both lines go into the accessible name, since the row paints its text itself.
    setAccessibleName(firstLine() + u", "_s + secondLine());
}

QString BackupRow::firstLine() const
{
    // The manifest's creation time is shown in local time.
    return _backup.manifest.created.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString BackupRow::secondLine() const
{
    const BackupManifest::Manifest &m = _backup.manifest;
    // The port name, the model in brackets, the firmware and the preset count, separated by middle
    // dots.
    return m.portName + u" ("_s + m.model + u")  \u00b7  "_s + ZkLocalizations::tr(u"Firmware")
        + u' ' + m.firmware + u"  \u00b7  "_s
        + ZkLocalizations::tr(u"%1 presets").arg(m.presets.size());
}

QSize BackupRow::sizeHint() const
{
    return {300, rowHeight};
}

void BackupRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Taking 2 pixels off the top and bottom leaves a gap between stacked rows.
    const QRectF box = QRectF(rect()).adjusted(0, 2, 0, -2);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    // The checked fill wins over the hover fill; a checked row gets a solid accent outline, and a
    // focused row that is not checked gets a dotted grey one.
    if (isChecked())
        painter.fillPath(path, AppStyle::divider());
    else if (underMouse())
        painter.fillPath(path, QColor(255, 255, 255, 14));
    if (isChecked() || hasFocus()) {
        painter.setPen(QPen(isChecked() ? AppStyle::accent() : AppStyle::grey(), 1,
                            hasFocus() && !isChecked() ? Qt::DotLine : Qt::SolidLine));
        painter.drawPath(path);
    }
    const QRect text = rect().adjusted(rowPadding, 6, -rowPadding, -6);
    painter.setFont(AppStyle::sourceFont(15, 500));
    painter.setPen(AppStyle::textPrimary());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, firstLine());
    painter.setFont(AppStyle::sourceFont(13));
    painter.setPen(AppStyle::textSecondary());
    // Only the second line is elided, to the width left inside the 12-pixel paddings.
    const QString second =
        painter.fontMetrics().elidedText(secondLine(), Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom, second);
}

RestoreDialog::RestoreDialog(QString folder, QWidget *parent)
    : DialogFrame(panelWidth, 16, parent)
    , _folder(std::move(folder))
{
    setObjectName(u"restoreDialog"_s);

    auto *titleBar = new QHBoxLayout;
    titleBar->setContentsMargins(0, 0, 0, 0);
    _title = new StText(ZkLocalizations::tr(u"Restore from Backup"), StTextStyle::base15(),
                        {16, 500, {}}, 1, this);
    _title->setObjectName(u"restoreTitle"_s);
    titleBar->addWidget(_title, 1, Qt::AlignVCenter);
    _closeIcon = new DialogCloseButton(this);
    titleBar->addWidget(_closeIcon, 0, Qt::AlignVCenter);
    body()->addLayout(titleBar);
    body()->addSpacing(12);

    _stages = new QStackedWidget(this);
    // All three pages share one fixed height, so the dialog does not change size between stages.
    _stages->setFixedHeight(bodyHeight);
    // The pages are added in the order of Stage's values, which stage() and every setCurrentIndex
    // call rely on.
    _stages->addWidget(_makeBackupsPage());
    _stages->addWidget(_makePresetsPage());
    _stages->addWidget(_makeSummaryPage());
    body()->addWidget(_stages);

    connect(_closeIcon, &QAbstractButton::clicked, this, &RestoreDialog::_closeDialog);
    // The backups list is filled before the dialog is pushed.
    reloadBackups();
}

NavigatorRoute *RestoreDialog::open(RootNavigator *navigator, QString folder)
{
    auto *dialog = new RestoreDialog(std::move(folder));
    RouteOptions options = routeOptions(false);
    // A restore under way is not left by Escape; the dialog's own buttons close it.
    options.allowBack = false;
    return navigator->push(dialog, options);
}

QWidget *RestoreDialog::_makeBackupsPage()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *folderRow = new QHBoxLayout;
    _folderLine = makeLine(u"restoreFolder"_s, page);
    folderRow->addWidget(_folderLine, 1);
    _changeFolder = makeButton(ZkLocalizations::tr(u"Change Folder…"), StButton::Look::outlined,
                               u"restoreChangeFolder"_s, page);
    _changeFolder->setFixedWidth(150);
    folderRow->addWidget(_changeFolder, 0, Qt::AlignVCenter);
    column->addLayout(folderRow);
    column->addWidget(makeDividerLine(Qt::Horizontal, u"restoreDivider"_s, page));

    _backupsArea = makeScrollColumn(u"restoreBackups"_s, &_rowsLayout, page);
    column->addWidget(_backupsArea, 1);
    _emptyLine = makeLine(u"restoreNoBackups"_s, page);
    _emptyLine->setAlignment(Qt::AlignCenter);
    _emptyLine->setText(ZkLocalizations::tr(u"No backups found in this folder"));
    column->addWidget(_emptyLine, 1);
    // The group is exclusive, so checking one row unchecks the previous one.
    _rowGroup = new QButtonGroup(this);
    _rowGroup->setExclusive(true);

    _next =
        makeButton(ZkLocalizations::tr(u"Next"), StButton::Look::filled, u"restoreNext"_s, page);
    column->addWidget(_next);

    connect(_changeFolder, &QAbstractButton::clicked, this, [this] { onTapChangeFolder(); });
    connect(_next, &QAbstractButton::clicked, this, [this] { onTapNext(); });
    // Next follows whether a row is checked, but stays off while busy.
    connect(_rowGroup, &QButtonGroup::buttonToggled, this,
            [this] { _next->setEnabled(!_busy && _rowGroup->checkedButton()); });
    return page;
}

QWidget *RestoreDialog::_makePresetsPage()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _presetsLine = makeLine(u"restorePresetsLine"_s, page);
    column->addWidget(_presetsLine);
    column->addWidget(makeDividerLine(Qt::Horizontal, u"restoreDivider"_s, page));
    column->addWidget(makeScrollColumn(u"restorePresets"_s, &_tilesLayout, page), 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    _back =
        makeButton(ZkLocalizations::tr(u"Back"), StButton::Look::outlined, u"restoreBack"_s, page);
    _restore = makeButton(ZkLocalizations::tr(u"Restore"), StButton::Look::filled,
                          u"restoreButton"_s, page);
    buttons->addWidget(_back, 1);
    buttons->addWidget(_restore, 1);
    column->addLayout(buttons);

    connect(_back, &QAbstractButton::clicked, this, [this] {
        // A tap on Back while busy is ignored, in case it arrives before _setBusy has disabled the
        // button.
        if (_busy)
            return;
        _stages->setCurrentIndex(int(Stage::backups));
        Q_EMIT settled();
    });
    connect(_restore, &QAbstractButton::clicked, this, [this] { onTapRestore(); });
    return page;
}

QWidget *RestoreDialog::_makeSummaryPage()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // makeScrollColumn fills in summaryColumn; the summary label is then put at index 0, above the
    // column's stretch.
    QVBoxLayout *summaryColumn = nullptr;
    column->addWidget(makeScrollColumn(u"restoreSummaryArea"_s, &summaryColumn, page), 1);
    _summary = makeLine(u"restoreSummary"_s, page);
    // Rich text lets the headings be bold; _showSummary escapes every line taken from the data.
    _summary->setTextFormat(Qt::RichText);
    _summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summaryColumn->insertWidget(0, _summary);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    _retry = makeButton(ZkLocalizations::tr(u"Retry failed"), StButton::Look::outlined,
                        u"restoreRetry"_s, page);
    _close =
        makeButton(ZkLocalizations::tr(u"Close"), StButton::Look::filled, u"restoreClose"_s, page);
    buttons->addWidget(_retry, 1);
    buttons->addWidget(_close, 1);
    column->addLayout(buttons);

    connect(_retry, &QAbstractButton::clicked, this, [this] { onTapRetry(); });
    connect(_close, &QAbstractButton::clicked, this, &RestoreDialog::_closeDialog);
    return page;
}

RestoreDialog::Stage RestoreDialog::stage() const
{
    return Stage(_stages->currentIndex());
}

QString RestoreDialog::emptyText() const
{
    // isVisibleTo(this) reads the dialog's own show and hide state, so the text is returned even
    // before the dialog is on screen.
    return _emptyLine->isVisibleTo(this) ? _emptyLine->text() : QString();
}

void RestoreDialog::reloadBackups()
{
    for (BackupRow *row : std::as_const(_rows)) {
        // Each row leaves the button group before it is deleted.
        _rowGroup->removeButton(row);
        delete row;
    }
    _rows.clear();
    _folderLine->setText(ZkLocalizations::tr(u"Backups in") + u": "_s
                         + QDir::toNativeSeparators(_folder));
    _folderLine->setToolTip(QDir::toNativeSeparators(_folder));
    // The rows copy their backups from this list; _showPresets later looks the chosen one up again
    // here by folder.
    _backups = DeviceBackup::list(_folder);
    for (const DeviceBackup::ListedBackup &backup : std::as_const(_backups)) {
        auto *row = new BackupRow(backup);
        _rowGroup->addButton(row);
        _rowsLayout->insertWidget(_rowsLayout->count() - 1, row);
        _rows.append(row);
    }
    // The newest is the one most restores want.
    if (!_rows.isEmpty())
        _rows.first()->setChecked(true);
    _emptyLine->setVisible(_rows.isEmpty());
    _backupsArea->setVisible(!_rows.isEmpty());
    // With no backups, the empty line takes the list's place and Next is off.
    _next->setEnabled(!_busy && !_rows.isEmpty());
    _stages->setCurrentIndex(int(Stage::backups));
}

const DeviceBackup::ListedBackup *RestoreDialog::_chosen() const
{
    // Returns the first checked row; with the exclusive group there is at most one.
    for (BackupRow *row : _rows)
        if (row->isChecked())
            return &row->backup();
    return nullptr;
}

QCoro::Task<> RestoreDialog::onTapChangeFolder()
{
    if (_busy)
        co_return;
    // Busy stays on while the picker is open, so no other button can start work under it.
    _setBusy(true);
    QPointer<RestoreDialog> self(this);
    QCoro::Task<QString> picking =
        FilePicker::pickFolder(ZkLocalizations::tr(u"Choose the folder of your backups"));
    const QString picked = co_await picking;
    // If the dialog was deleted while the picker was open, nothing more is touched.
    if (!self)
        co_return;
    _setBusy(false);
    // An empty answer keeps the folder and the list as they were.
    if (!picked.isEmpty()) {
        _folder = picked;
        BackupActions::storeBackupsFolder(picked);
        reloadBackups();
    }
    Q_EMIT settled();
}

QCoro::Task<> RestoreDialog::onTapNext()
{
    const DeviceBackup::ListedBackup *chosen = _chosen();
    if (_busy || !chosen)
        co_return;
    // The folder is copied before the awaits; the pointer into _backups is not used after them.
    _chosenFolder = chosen->folder;
    _setBusy(true);
    QPointer<RestoreDialog> self(this);
    // The comparison needs the device's lists as they are now.
    QCoro::Task<bool> reading = DeviceBackup::readLists();
    const bool read = co_await reading;
    if (!self)
        co_return;
    if (!read) {
        _setBusy(false);
        ExString::showWarningToast(ZkLocalizations::tr(u"The device did not send its lists"));
        Q_EMIT settled();
        co_return;
    }
    QCoro::Task<DeviceRestore::RestoreResult> comparing =
        DeviceRestore::restore(_chosenFolder, {}, true);
    const DeviceRestore::RestoreResult dryRun = co_await comparing;
    if (!self)
        co_return;
    _setBusy(false);
    if (dryRun.refused())
        _showSummary(dryRun);
    else
        _showPresets(dryRun);
    Q_EMIT settled();
}

void RestoreDialog::_showPresets(const DeviceRestore::RestoreResult &dryRun)
{
    for (StCheckBoxListTile *tile : std::as_const(_tiles))
        delete tile;
    _tiles.clear();
    _changed.clear();
    QHash<QString, const DeviceRestore::Change *> changes;
    for (const DeviceRestore::Change &change : dryRun.changes) {
        // Changes are keyed by preset label so that each manifest preset finds its own; every
        // changed label also goes into _changed.
        changes.insert(change.label, &change);
        _changed << change.label;
    }
    const DeviceBackup::ListedBackup *chosen = nullptr;
    // The backup is found again by folder; with no match the presets list is empty and only slot
    // tiles appear.
    for (const DeviceBackup::ListedBackup &backup : std::as_const(_backups))
        if (backup.folder == _chosenFolder)
            chosen = &backup;
    const QList<BackupManifest::Preset> presets =
        chosen ? chosen->manifest.presets : QList<BackupManifest::Preset>();
    for (const BackupManifest::Preset &preset : presets) {
        QString title = preset.label + u' ' + preset.name;
        const DeviceRestore::Change *change = changes.value(preset.label);
        if (change) {
            title += u"  \u00b7  "_s + ZkLocalizations::tr(u"changed");
            // The device's current name is added only when it differs from the name in the backup.
            if (change->currentName != change->backupName)
                title += u" ("_s + ZkLocalizations::tr(u"now") + u' ' + quoted(change->currentName)
                    + u')';
        }
        // A preset tile starts ticked only when the preset differs from the device.
        auto *tile = new StCheckBoxListTile(title, change != nullptr, true, QString());
        tile->setObjectName(change ? u"changedPresetTile"_s : u"presetTile"_s);
        // The label travels on the tile as a property, and tickedLabels reads it back.
        tile->setProperty("label", preset.label);
        if (change)
            tile->title()->setStyle({{}, 500, AppStyle::accent()});
        // Restore turns off as soon as no tile is ticked, and is never enabled while busy.
        connect(tile, &StCheckBoxListTile::changed, this,
                [this] { _restore->setEnabled(!_busy && !tickedLabels().isEmpty()); });
        _tilesLayout->insertWidget(_tilesLayout->count() - 1, tile);
        _tiles.append(tile);
    }
    // The IR and clone slots the backup can put back from its source files.
    for (const DeviceRestore::SlotChange &change : dryRun.slotChanges) {
        const QString title = slotTitle(change.kind, change.slot) + u' ' + change.backupName
            + u"  \u00b7  "_s + ZkLocalizations::tr(u"changed") + u" ("_s
            + ZkLocalizations::tr(u"now") + u' ' + quoted(change.deviceName) + u')';
        // Slot tiles always start ticked and always use the accent style.
        auto *tile = new StCheckBoxListTile(title, true, true, QString());
        tile->setObjectName(u"changedSlotTile"_s);
        tile->setProperty("label", change.label);
        tile->title()->setStyle({{}, 500, AppStyle::accent()});
        connect(tile, &StCheckBoxListTile::changed, this,
                [this] { _restore->setEnabled(!_busy && !tickedLabels().isEmpty()); });
        _tilesLayout->insertWidget(_tilesLayout->count() - 1, tile);
        _tiles.append(tile);
        _changed << change.label;
    }
    // For example, 3 changed presets out of 20 in the backup give "3 of 20 presets differ from the
    // device and are ticked".
    const qsizetype changedPresets = dryRun.changes.size();
    QString line = changedPresets == 0 && dryRun.slotChanges.isEmpty()
        ? ZkLocalizations::tr(u"The device holds this backup's presets; nothing to restore")
        : ZkLocalizations::tr(u"%1 of %2 presets differ from the device and are ticked")
              .arg(changedPresets)
              .arg(presets.size());
    if (!dryRun.slotChanges.isEmpty())
        line += u' '
            + ZkLocalizations::tr(u"%1 IR and clone slots differ and are ticked: the backup holds "
                                  u"their files")
                  .arg(dryRun.slotChanges.size());
    _presetsLine->setText(line);
    // Restore starts enabled whenever something differs, which matches the starting ticks.
    _restore->setEnabled(!_changed.isEmpty());
    _stages->setCurrentIndex(int(Stage::presets));
}

QStringList RestoreDialog::tickedLabels() const
{
    QStringList labels;
    for (StCheckBoxListTile *tile : _tiles)
        if (tile->value())
            labels << tile->property("label").toString();
    return labels;
}

QString RestoreDialog::presetsLine() const
{
    return _presetsLine->text();
}

QCoro::Task<> RestoreDialog::onTapRestore()
{
    const QStringList labels = tickedLabels();
    // The busy check comes after the ticks are read; while busy the tap does nothing.
    if (_busy)
        co_return;
    // With nothing ticked, a toast asks for a choice and nothing is sent.
    if (labels.isEmpty()) {
        ExString::showWarningToast(ZkLocalizations::tr(u"Please select the presets to restore"));
        co_return;
    }
    QCoro::Task<> restoring = _restoreLabels(labels);
    co_await restoring;
}

QCoro::Task<> RestoreDialog::onTapRetry()
{
    QStringList labels;
    // Retry resends only the labels that failed in the result last shown.
    for (const DeviceRestore::Failure &failure : std::as_const(_result.failed))
        labels << failure.label;
    if (_busy || labels.isEmpty())
        co_return;
    QCoro::Task<> restoring = _restoreLabels(labels);
    co_await restoring;
}

QCoro::Task<> RestoreDialog::_restoreLabels(QStringList labels)
{
    _setBusy(true);
    QPointer<RestoreDialog> self(this);
    // A fresh cancel flag is handed on; nothing in this dialog sets it.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    QCoro::Task<DeviceRestore::RestoreResult> restoring =
        DeviceRestore::restore(_chosenFolder, labels, false, cancel);
    const DeviceRestore::RestoreResult result = co_await restoring;
    if (!self)
        co_return;
    _setBusy(false);
    _showSummary(result);
    Q_EMIT settled();
}

void RestoreDialog::_showSummary(const DeviceRestore::RestoreResult &result)
{
    // The result is kept so that onTapRetry can read its failures.
    _result = result;
    QStringList lines;
    // Every line built from data goes through toHtmlEscaped, so names holding "<" or "&" show as
    // typed; only the bold headings are raw HTML.
    const auto line = [&lines](const QString &text) {
        lines << text.toHtmlEscaped();
    };
    // A refused result lists its problems and nothing else.
    if (result.refused()) {
        lines << u"<b>"_s
                + ZkLocalizations::tr(u"This backup cannot be restored; nothing was sent:")
                      .toHtmlEscaped()
                + u"</b>"_s;
        for (const QString &problem : result.problems)
            line(u"\u2022 "_s + problem);
    } else {
        // The "nothing to send" line appears only when no preset or slot was restored and none
        // failed.
        if (result.restored.isEmpty() && result.slotsRestored.isEmpty() && result.failed.isEmpty())
            line(ZkLocalizations::tr(u"Nothing to send: the device holds the backup's presets"));
        const QStringList restored = result.restored + result.slotsRestored;
        if (!restored.isEmpty())
            line(ZkLocalizations::tr(u"Restored") + u": "_s + listed(restored));
        // The count of unchanged presets is shown even when it is zero.
        line(ZkLocalizations::tr(u"Unchanged") + u": "_s
             + ZkLocalizations::tr(u"%1 presets").arg(result.unchanged.size()));
        if (!result.failed.isEmpty()) {
            lines << u"<b>"_s + QString(ZkLocalizations::tr(u"Failed") + u':').toHtmlEscaped()
                    + u"</b>"_s;
            for (const DeviceRestore::Failure &failure : result.failed)
                line(u"\u2022 "_s + failure.label + u": "_s + ZkLocalizations::tr(failure.reason));
        }
        // Slot differences come last, each with its reason: the backup holds no source file for
        // the slot, or otherwise its tile was not ticked.
        for (const DeviceRestore::SlotDifference &slot : result.slotDifferences)
            line(ZkLocalizations::tr(u"%1: %2 on the device, %3 in the backup")
                     .arg(slotTitle(slot.kind, slot.slot), quoted(slot.deviceName),
                          quoted(slot.backupName))
                 + u" ("_s
                 + (slot.source.isEmpty()
                        ? ZkLocalizations::tr(u"the backup holds no source file for it")
                        : ZkLocalizations::tr(u"not ticked"))
                 + u')');
    }
    // The lines are joined with <br> for the rich-text label; summaryText turns them back into
    // plain text.
    _summary->setText(lines.join(u"<br>"_s));
    // Retry is shown only when something failed.
    _retry->setVisible(!result.failed.isEmpty());
    _stages->setCurrentIndex(int(Stage::summary));
}

QString RestoreDialog::summaryText() const
{
    QTextDocument document;
    document.setHtml(_summary->text());
    return document.toPlainText();
}

void RestoreDialog::_setBusy(bool busy)
{
    _busy = busy;
    // Every button, the close icon included, is disabled while busy; together with the check in
    // _closeDialog this keeps the dialog open until the awaited work returns.
    for (QWidget *widget : {static_cast<QWidget *>(_next), static_cast<QWidget *>(_changeFolder),
                            static_cast<QWidget *>(_back), static_cast<QWidget *>(_restore),
                            static_cast<QWidget *>(_retry), static_cast<QWidget *>(_close),
                            static_cast<QWidget *>(_closeIcon)})
        widget->setEnabled(!busy);
    // When busy ends, Next and Restore go back to what the current choice allows, not simply to
    // enabled.
    if (!busy) {
        _next->setEnabled(_rowGroup->checkedButton());
        _restore->setEnabled(!tickedLabels().isEmpty());
    }
}

void RestoreDialog::_closeDialog()
{
    if (_busy)
        return;
    // The dialog closes through its own route; with no route found nothing happens.
    if (NavigatorRoute *route = NavigatorRoute::of(this))
        route->popSelf();
}
