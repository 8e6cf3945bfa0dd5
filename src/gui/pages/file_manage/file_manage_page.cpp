#include "file_manage_page.h"

#include "file_manage_actions.h"
#include "file_manage_transfers.h"
#include "file_manage_control_pad.h"
#include "file_manage_guide_widget.h"
#include "file_manage_list_widget.h"
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "resource/localizations.h"
#include "utils/preset_utils.h"
#include "widget/divider_line.h"
#include "widget/st_text.h"

#include <QHBoxLayout>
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

    _guide = new FileManageGuideWidget([this](FileManageEnum tab) { changeTab(tab); }, this);
    row->addWidget(_guide);
    row->addWidget(makeDividerLine(Qt::Vertical, u"fileManageContentLine"_s, this));

    auto *content = new QVBoxLayout;
    content->setContentsMargins(16, 0, 0, 0);
    content->setSpacing(12);
    row->addLayout(content, 1);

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
    _controlPad = new FileManageControlPad(_tab, std::move(actions), this);
    content->addWidget(_controlPad);
    content->addWidget(makeDividerLine(Qt::Horizontal, u"fileManageListLine"_s, this));

    // Entering the first tab clears the selection and asks for the preset list.
    _list = new FileManageListWidget(_tab, _data, this);
    content->addWidget(_list, 1);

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
    if (tab == _tab)
        return;
    _tab = tab;
    _title->setText(ZkLocalizations::tr(FileManageRules::tabTitle(tab)));
    _controlPad->setTab(tab);
    _list->setTab(tab);
    _refresh();
}

FileManageRules::Selection FileManagePage::selection() const
{
    FileManageRules::Selection selection;
    if (_data) {
        selection.selectSet = _data->selectSet();
        selection.soundCloneList = _data->soundCloneList();
        selection.irList = _data->irList();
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
    FileManageActions::reset(PresetUtils::planPresetReset(*_data, _data->selectSet()));
}

void FileManagePage::tapDelete()
{
    const FileManageRules::Selection current = selection();
    const int fxid = FileManageRules::selectedFxid(_tab, current);
    if (_tab == FileManageEnum::presetManage || fxid < 0)
        return;
    FileManageActions::remove(_tab, _data, current.selectSet.first(), fxid);
}
