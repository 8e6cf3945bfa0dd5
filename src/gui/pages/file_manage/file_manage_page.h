#pragma once

#include "file_manage_rules.h"
#include "model/file_manage_enum.h"

#include <QPointer>
#include <QWidget>

class DeviceDataProvider;
class FileManageControlPad;
class FileManageGuideWidget;
class FileManageListWidget;
class ModuleProvider;
class StText;

// The page a musician works in: the title of the current tab, and beside the
// tab list the tab's content: the action bar, a thin line and the item list.
// It holds no device data of its own: lists and selection live in
// DeviceDataProvider, the module ids of the slots in ModuleProvider, and the
// workflows in their own modules; the page shows, gates and starts them.
class FileManagePage : public QWidget
{
    Q_OBJECT
public:
    FileManagePage(DeviceDataProvider *data, ModuleProvider *modules, QWidget *parent = nullptr);

    FileManageEnum currentTab() const { return _tab; }
    void changeTab(FileManageEnum tab);

    StText *title() const { return _title; }
    FileManageGuideWidget *guide() const { return _guide; }
    FileManageControlPad *controlPad() const { return _controlPad; }
    FileManageListWidget *list() const { return _list; }

    // What the enable rules look at now.
    FileManageRules::Selection selection() const;

    void tapImport();
    void tapExport();
    void tapRename();
    void tapReset();
    void tapDelete();

private:
    void _refresh();

    QPointer<DeviceDataProvider> _data;
    QPointer<ModuleProvider> _modules;
    FileManageEnum _tab = FileManageEnum::presetManage;
    StText *_title;
    FileManageGuideWidget *_guide;
    FileManageControlPad *_controlPad;
    FileManageListWidget *_list;
};
