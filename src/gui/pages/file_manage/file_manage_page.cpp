/*
 * Builds the file manage page and routes what happens in it: the tab list, the action bar, the
 * search field and the list all end in the same tap and import methods, which check the enable
 * rules against selection() and then hand off to FileManageActions. The list and the selection
 * live in DeviceDataProvider. When it changes, the list is rebuilt first and the action bar and
 * status line are refreshed after, so both read the rows that are shown now. The status line
 * counts selected rows hidden by the search through the list's shown positions, so the list's
 * filter must be set before any refresh.
 */
#include "file_manage_page.h"

#include "pages/look_inside/look_dialogs.h"

#include "extension/ex_string.h"
#include "file_manage_actions.h"
#include "file_manage_control_pad.h"
#include "file_manage_guide_widget.h"
#include "file_manage_list_item_widget.h"
#include "file_manage_list_widget.h"
#include "file_manage_transfers.h"
#include "pages/home/file_guide_item.h"
#include "pages/import_select_dialog/import_select_dialog.h"
#include "preset_drag_data.h"
#include "presets/preset_import.h"
#include "presets/preset_reset.h"
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"
#include "widget/divider_line.h"
#include "widget/root_navigator.h"
#include "widget/st_text.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FileManagePage::FileManagePage(DeviceDataProvider *data, ModuleProvider *modules, QWidget *parent)
    : QWidget(parent)
    , _data(data)
    , _modules(modules)
{
    setObjectName(u"fileManagePage"_s);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(16);

    _title = new StText(ZkLocalizations::tr(FileManageRules::tabTitle(_tab)), StTextStyle::base18(),
                        {}, 1, this);
    _title->setObjectName(u"fileManageTitle"_s);
    _title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    page->addWidget(_title);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    page->addLayout(row, 1);

    // A click on a tab in the guide goes through changeTab, which returns at once for the tab
    // already shown.
    _guide = new FileManageGuideWidget([this](FileManageEnum tab) { changeTab(tab); }, this);
    row->addWidget(_guide);
    row->addWidget(makeDividerLine(Qt::Vertical, u"fileManageContentLine"_s, this));

    auto *content = new QVBoxLayout;
    content->setContentsMargins(16, 0, 0, 0);
    content->setSpacing(12);
    row->addLayout(content, 1);

    // The action bar's buttons call the same tap methods as the context menu and the list's keys,
    // so each path applies the same checks.
    FileManageControlPad::Actions actions;
    actions.import = [this] {
        tapImport();
    };
    actions.exportPresets = [this] {
        tapExport();
    };
    actions.rename = [this] {
        tapRename();
    };
    actions.reset = [this] {
        tapReset();
    };
    actions.remove = [this] {
        tapDelete();
    };
    // The pad starts on the page's first tab, the preset tab, and is told of every later tab
    // change by changeTab.
    _controlPad = new FileManageControlPad(_tab, std::move(actions), this);
    content->addWidget(_controlPad);
    content->addWidget(makeDividerLine(Qt::Horizontal, u"fileManageListLine"_s, this));

    _search = new QLineEdit(this);
    _search->setObjectName(u"fileManageSearch"_s);
    _search->setPlaceholderText(ZkLocalizations::tr(u"Search by name or label"));
    _search->setAccessibleName(ZkLocalizations::tr(u"Search by name or label"));
    _search->setClearButtonEnabled(true);
    _search->setFont(AppStyle::sourceFont(14));
    content->addWidget(_search);

    // Entering the first tab clears the selection and asks for the preset list.
    _list = new FileManageListWidget(_tab, _data, this);
    _list->setAccessibleName(ZkLocalizations::tr(FileManageRules::tabTitle(_tab)));
    content->addWidget(_list, 1);
    // A button that a workflow disabled while a dialog was open (Reset, once
    // the reset cleared the selection) hands the focus back to the list.
    setFocusFallback(_controlPad, _list);

    _status = new StText(QString(), StTextStyle::base13Light(),
                         {13, 400, AppStyle::textSecondary()}, 1, this);
    _status->setObjectName(u"fileManageStatus"_s);
    _status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    page->addWidget(_status);

    // The filter changes first and the refresh comes after it: the status line's hidden count
    // compares the selection with the rows the new filter shows.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _list->setFilter(text);
        _refresh();
    });
    // F2 and Delete from the list go through the same enable rules as the buttons, so a key for an
    // action that is disabled does nothing.
    connect(_list, &FileManageListWidget::renameRequested, this, [this] {
        if (FileManageRules::isEnabled(FileManageRules::Action::rename, _tab, selection()))
            tapRename();
    });
    connect(_list, &FileManageListWidget::deleteRequested, this, [this] {
        if (FileManageRules::isEnabled(FileManageRules::Action::remove, _tab, selection()))
            tapDelete();
    });
    connect(_list, &FileManageListWidget::rowDoubleClicked, this, &FileManagePage::_onDoubleClick);
    connect(_list, &FileManageListWidget::contextMenuRequested, this,
            &FileManagePage::_openContextMenu);
    connect(_list, &FileManageListWidget::filesDropped, this, &FileManagePage::dropFiles);
    connect(_list, &FileManageListWidget::dragOutRequested, this, &FileManagePage::dragPresetsOut);
    // The pad rebuilds its buttons when the tab changes, so the tab order is built again to take
    // in the new buttons.
    connect(_controlPad, &FileManageControlPad::rebuilt, this, &FileManagePage::_orderFocus);
    _orderFocus();

    // Without a provider at construction, the list is never rebuilt from data changes.
    if (_data)
        connect(_data, &DeviceDataProvider::changed, this, [this] {
            _list->rebuild();
            _refresh();
        });
    // The catalogue may arrive after the page: the slots' module ids gate buttons.
    if (_modules)
        connect(_modules, &ModuleProvider::loadFinished, this, &FileManagePage::_refresh);
    connect(_list, &FileManageListWidget::selectionCleared, this, &FileManagePage::_refresh);
    _refresh();
}

void FileManagePage::changeTab(FileManageEnum tab)
{
    // Returns for the tab already shown, so reselecting it keeps the search text and the
    // selection.
    if (tab == _tab)
        return;
    _tab = tab;
    _title->setText(ZkLocalizations::tr(FileManageRules::tabTitle(tab)));
    _controlPad->setTab(tab);
    // The search serves the preset list; another tab shows every slot.
    _search->clear();
    // Clearing the search while it still has text emits textChanged, which resets the list's
    // filter before the list enters the new tab.
    _search->setVisible(tab == FileManageEnum::presetManage);
    _list->setAccessibleName(ZkLocalizations::tr(FileManageRules::tabTitle(tab)));
    _list->setTab(tab);
    _refresh();
}

void FileManagePage::_orderFocus()
{
    // Reading order: the tabs, the history entry below them, the search, the
    // action bar, then the list.
    QList<QWidget *> chain;
    for (FileGuideItem *item : _guide->items())
        chain << item;
    if (auto *history = _guide->findChild<FileGuideItem *>(u"historyGuideItem"_s))
        chain << history;
    chain << _search;
    for (FileManageControlButton *button : _controlPad->buttons())
        chain << button;
    chain << _list;
    // Chains each widget to the one after it; n widgets take n-1 calls, and the list ends the
    // chain.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

QString FileManagePage::_statusText() const
{
    QStringList parts;
    const DeviceModel *model = ZkDeviceManager::instance().currentModel();
    // With no model, the line shows only that no device is connected and leaves out the selection.
    if (!model)
        return ZkLocalizations::tr(u"No device connected");
    parts << model->portName;
    if (_data && !_data->globalModel().firmWareVersion.isEmpty())
        parts << ZkLocalizations::tr(u"Firmware %1").arg(_data->globalModel().firmWareVersion);
    const QList<int> selected = _data ? _data->selectSet() : QList<int>();
    int hidden = 0;
    // For example, with selected {2, 5, 9} and shown {1, 2, 3, 5}, only 9 is hidden, and the line
    // reads "3 selected, 1 of them hidden by the search".
    for (const int position : selected) {
        if (!_list->shownPositions().contains(position))
            ++hidden;
    }
    if (hidden > 0)
        parts << ZkLocalizations::tr(u"%1 selected, %2 of them hidden by the search")
                     .arg(selected.size())
                     .arg(hidden);
    else
        parts << ZkLocalizations::tr(u"%1 selected").arg(selected.size());
    // Parts are joined with a middle dot padded by two spaces on each side.
    return parts.join(u"  \u00B7  "_s);
}

void FileManagePage::_selectForMenu(int position)
{
    // A row already in the selection keeps the whole selection, so a menu or drop on one of
    // several ticked rows acts on all of them.
    if (!_data || _data->selectSet().contains(position))
        return;
    _data->clearSelectList();
    _data->onCheck(_tab, true, position, false, -1);
}

void FileManagePage::_onDoubleClick(int position)
{
    if (!_data)
        return;
    // The double click's first click has ticked the row; the action takes it alone.
    _data->clearSelectList();
    _data->onCheck(_tab, true, position, false, -1);
    // A preset shows what it holds; a slot is renamed (or, when empty, filled).
    if (_tab == FileManageEnum::presetManage) {
        showPresetDetails(this, position);
        return;
    }
    // Rename is tried before import, so a slot that can be renamed is never refilled by a double
    // click.
    const FileManageRules::Selection current = selection();
    if (FileManageRules::isEnabled(FileManageRules::Action::rename, _tab, current))
        tapRename();
    else if (FileManageRules::isEnabled(FileManageRules::Action::import, _tab, current))
        tapImport(); // an empty slot has nothing to rename: fill it
}

void FileManagePage::_openContextMenu(int position, QPoint globalPosition)
{
    // Any earlier menu is closed; _menu is a QPointer, so it reads null once a closed menu has
    // deleted itself.
    if (_menu)
        _menu->close();
    // The row is selected before the selection is read, so the enable rules judge the row under
    // the pointer.
    _selectForMenu(position);
    const FileManageRules::Selection current = selection();
    auto *menu = new QMenu(this);
    menu->setObjectName(u"fileManageContextMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(AppStyle::sourceFont(14));
    // A disabled entry is grey, without the style's etched shadow under it.
    QPalette palette = menu->palette();
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    menu->setPalette(palette);
    using Action = FileManageRules::Action;
    const auto add = [this, menu](const char16_t *label, const QString &name, bool enabled,
                                  std::function<void()> run) {
        QAction *action = menu->addAction(ZkLocalizations::tr(label));
        action->setObjectName(name);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, std::move(run));
    };
    // Captures current by reference; this is sound only because every call to on happens before
    // this method returns.
    const auto on = [this, &current](Action action) {
        return FileManageRules::isEnabled(action, _tab, current);
    };
    if (_tab == FileManageEnum::presetManage) {
        add(u"Details", u"detailsAction"_s, true,
            [this, position] { showPresetDetails(this, position); });
        // Two presets ticked: one with the other; else the preset with a file.
        const QList<int> ticked = current.selectSet;
        // Two ticked presets are compared lower position first: ticked {7, 3} gives
        // comparePresets(this, 3, 7).
        if (ticked.size() == 2)
            add(u"Compare", u"compareAction"_s, true, [this, ticked] {
                comparePresets(this, std::min(ticked.at(0), ticked.at(1)),
                               std::max(ticked.at(0), ticked.at(1)));
            });
        else
            add(u"Compare with File\u2026", u"compareAction"_s, ticked.size() <= 1,
                [this, position] { comparePresetWithFile(this, position); });
    }
    add(u"Rename", u"renameAction"_s, on(Action::rename), [this] { tapRename(); });
    if (_tab == FileManageEnum::presetManage) {
        add(u"Export", u"exportAction"_s, on(Action::exportPresets), [this] { tapExport(); });
        add(u"Reset", u"resetAction"_s, on(Action::reset), [this] { tapReset(); });
        // On the preset tab, Import here is always enabled: it writes a file to the position and
        // reads no selection.
        add(u"Import here", u"importHereAction"_s, true, [this, position] { importAt(position); });
    } else {
        add(u"Import here", u"importHereAction"_s, on(Action::import),
            [this, position] { importAt(position); });
        add(u"Delete", u"deleteAction"_s, on(Action::remove), [this] { tapDelete(); });
    }
    // Kept so contextMenu() can return it and the next menu can close it.
    _menu = menu;
    menu->popup(globalPosition);
}

void FileManagePage::importAt(int position)
{
    // Slot imports read their target from the selection, so the row is selected first; on the
    // preset tab the position goes straight to the import.
    if (_tab != FileManageEnum::presetManage) {
        _selectForMenu(position);
        tapImport();
        return;
    }
    FileManageActions::importPresetHere(position);
}

FileManageRules::Selection FileManagePage::selection() const
{
    FileManageRules::Selection selection;
    // Without a provider or catalogue, the lists and module ids stay empty, and the rules see
    // nothing to act on.
    if (_data) {
        selection.selectSet = _data->selectSet();
        selection.soundCloneList = _data->soundCloneList();
        selection.irList = _data->irList();
        // Only the selected positions that the reset plan accepts count as resettable.
        selection.resettablePresets =
            PresetUtils::planPresetReset(*_data, selection.selectSet).positions;
    }
    if (_modules) {
        selection.cloneFxids = _modules->cloneFxids;
        selection.userIrFxids = _modules->userIrFxids;
    }
    return selection;
}

void FileManagePage::_refresh()
{
    _controlPad->refresh(selection());
    _status->setText(_statusText());
}

void FileManagePage::tapImport()
{
    switch (_tab) {
    case FileManageEnum::presetManage:
        FileManageActions::importPresets(this);
        break;
    case FileManageEnum::soundCloneManage:
    case FileManageEnum::irManage: {
        const FileManageRules::Selection current = selection();
        const int fxid = FileManageRules::selectedFxid(_tab, current);
        // With no module id for the selected slot, the import stops without a message.
        if (fxid < 0)
            return;
        const int position = current.selectSet.first();
        if (_tab == FileManageEnum::soundCloneManage)
            FileManageActions::importClone(fxid, position);
        else
            FileManageActions::importIr(fxid, position);
        break;
    }
    }
}

void FileManagePage::tapExport()
{
    // Export acts only on the preset tab and only with at least one preset selected.
    if (_tab != FileManageEnum::presetManage || !_data || _data->selectSet().isEmpty())
        return;
    FileManageActions::exportPresets(_data->selectSet());
}

void FileManagePage::tapRename()
{
    const FileManageRules::Selection current = selection();
    if (current.selectSet.isEmpty())
        return;
    FileManageActions::rename(_tab, _data, current.selectSet.first(),
                              FileManageRules::selectedFxid(_tab, current));
}

void FileManagePage::tapReset()
{
    if (_tab != FileManageEnum::presetManage || !_data || _data->selectSet().isEmpty())
        return;
    const PresetUtils::PresetResetPlan plan =
        PresetUtils::planPresetReset(*_data, _data->selectSet());
    // Counts the planned positions the search hides, so the reset can tell about them: plan {1, 4,
    // 6} with shown {1, 6} gives hidden 1.
    int hidden = 0;
    for (const int position : plan.positions) {
        if (!_list->shownPositions().contains(position))
            ++hidden;
    }
    FileManageActions::reset(plan, hidden);
}

void FileManagePage::tapDelete()
{
    const FileManageRules::Selection current = selection();
    const int fxid = FileManageRules::selectedFxid(_tab, current);
    // Presets cannot be removed this way, and a slot with no module id is left alone.
    if (_tab == FileManageEnum::presetManage || fxid < 0)
        return;
    FileManageActions::remove(_tab, _data, current.selectSet.first(), fxid);
}

void FileManagePage::dropFiles(const QStringList &paths, int position)
{
    using Drop = FileManageRules::Drop;
    // A position of zero or more means the files were dropped on a row, which decides between a
    // preset import at that row and a slot file.
    const Drop kind = FileManageRules::dropKind(_tab, paths, position >= 0);
    // A refused drop, or no provider, gets a warning that depends on the tab and the paths.
    if (kind == Drop::refused || !_data) {
        ExString::showWarningToast(ZkLocalizations::tr(FileManageRules::wrongDrop(_tab, paths)));
        return;
    }
    switch (kind) {
    case Drop::presetFiles: {
        // The picked files are checked against how many presets the list holds; any files that
        // pass go to the import dialog.
        const PresetUtils::PickedPresets checked =
            PresetUtils::checkPickedPresets(paths, _data->presetList().size());
        RootNavigator *navigator = RootNavigator::current();
        if (checked.files.isEmpty())
            ExString::showWarningToast(checked.problem);
        else if (navigator)
            ImportSelectDialog::open(navigator, FileManageEnum::presetManage, checked.files, _data);
        break;
    }
    case Drop::presetAtRow:
        FileManageActions::importPresetFileAt(paths.first(), position);
        break;
    case Drop::slotFile: {
        // The target slot is selected first, so selectedFxid reads that slot's module id.
        _selectForMenu(position);
        const int fxid = FileManageRules::selectedFxid(_tab, selection());
        if (fxid < 0) {
            ExString::showWarningToast(
                ZkLocalizations::tr(u"The module list has no entry for this slot yet"));
            break;
        }
        if (_tab == FileManageEnum::irManage)
            FileManageActions::importIrFile(fxid, position, paths.first());
        else
            FileManageActions::importCloneFile(fxid, position, paths.first());
        break;
    }
    case Drop::refused:
        break;
    }
}

void FileManagePage::dragPresetsOut(const QList<int> &positions)
{
    if (positions.isEmpty())
        return;
    // An empty folder path means no staging folder could be made, so no drag starts.
    const QString folder = PresetDragExport::newStagingFolder();
    if (folder.isEmpty()) {
        ExString::showWarningToast(ZkLocalizations::tr(u"Export fail"));
        return;
    }
    // The export is shared by the mime data and by this method, so it is still alive for
    // afterDragOut once the drag ends.
    auto run = std::make_shared<PresetDragExport>(positions, folder);
    auto *drag = new QDrag(_list);
    drag->setMimeData(new PresetDragData(run));
    const QString title = positions.size() == 1
        ? FileManageActions::presetTitle(positions.first())
        : ZkLocalizations::tr(u"%1 presets").arg(positions.size());
    drag->setPixmap(FileManageActions::dragPicture(title, devicePixelRatioF()));
    // The export starts before the drag runs, so the files can be written while the pointer is
    // still moving.
    run->start();
    const Qt::DropAction action =
        _dragRunner ? _dragRunner(drag) : drag->exec(Qt::CopyAction, Qt::CopyAction);
    // Any action other than IgnoreAction counts as a drop, and afterDragOut is told so.
    FileManageActions::afterDragOut(run, action != Qt::IgnoreAction);
}
