#pragma once

#include "file_manage_rules.h"
#include "provider/file_manage_enum.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>

class QDrag;

class DeviceDataProvider;
class FileManageControlPad;
class FileManageGuideWidget;
class FileManageListWidget;
class ModuleProvider;
class QLineEdit;
class StText;

// The page a musician works in: the title of the current tab, and beside the
// tab list the tab's content: the action bar, a thin line, on the preset tab a
// search field, and the item list; under it all a status line (model, firmware,
// how many are selected). A right click on a row opens a menu of what applies
// to it; a double click renames it. Presets dragged out of the list land as
// .prst files where they are dropped.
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
    QLineEdit *searchField() const { return _search; }
    StText *statusLine() const { return _status; }
    // The open context menu; nullptr when none.
    QMenu *contextMenu() const { return _menu; }

    // What the enable rules look at now.
    FileManageRules::Selection selection() const;

    void tapImport();
    void tapExport();
    void tapRename();
    void tapReset();
    void tapDelete();
    // "Import here" on a row: a preset file straight to that position, or the
    // slot's import.
    void importAt(int position);
    // Files dropped on the list, over the row at position (-1: none).
    void dropFiles(const QStringList &paths, int position);
    // Drags the presets at the positions out as files: their export starts at
    // once, the drag runs, and a drop is followed by the export's toast.
    void dragPresetsOut(const QList<int> &positions);
    // What runs a drag and answers what the drop target did with it; by
    // default QDrag::exec with a copy. A test stands in for the drop target.
    using DragRunner = std::function<Qt::DropAction(QDrag *drag)>;
    void setDragRunner(DragRunner runner) { _dragRunner = std::move(runner); }

private:
    void _refresh();
    QString _statusText() const;
    void _orderFocus();
    // Makes the row the selection unless it is in it already.
    void _selectForMenu(int position);
    void _openContextMenu(int position, QPoint globalPosition);
    void _onDoubleClick(int position);

    QPointer<DeviceDataProvider> _data;
    QPointer<ModuleProvider> _modules;
    FileManageEnum _tab = FileManageEnum::presetManage;
    StText *_title;
    FileManageGuideWidget *_guide;
    FileManageControlPad *_controlPad;
    FileManageListWidget *_list;
    QLineEdit *_search;
    StText *_status;
    QPointer<QMenu> _menu;
    DragRunner _dragRunner;
};
