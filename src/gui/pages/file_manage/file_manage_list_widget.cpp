#include "file_manage_list_widget.h"

#include "file_manage_list_item_widget.h"
#include "file_manage_rules.h"
#include "provider/device_data_provider.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "widget/slim_scroll_bar.h"

#include <QKeyEvent>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {

int listCommand(FileManageEnum tab)
{
    switch (tab) {
    case FileManageEnum::presetManage:
        return DeviceCommand::presetList;
    case FileManageEnum::soundCloneManage:
        return DeviceCommand::cloneList;
    case FileManageEnum::irManage:
        return DeviceCommand::irList;
    }
    return DeviceCommand::presetList;
}

bool isShiftKey(int key)
{
    return key == Qt::Key_Shift;
}

// Qt reports both Control keys as Key_Control and both Command keys as
// Key_Meta (on macOS the two are swapped, which keeps Cmd+A working).
bool isSelectAllModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Meta;
}

} // namespace

FileManageListWidget::FileManageListWidget(FileManageEnum tab, DeviceDataProvider *data,
                                           QWidget *parent)
    : QScrollArea(parent)
    , _tab(tab)
    , _data(data)
    , _deviceManager(&ZkDeviceManager::instance())
    , _rowsHost(new QWidget)
{
    setObjectName(u"fileManageList"_s);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new SlimScrollBar(Qt::Vertical, this));
    setFocusPolicy(Qt::StrongFocus);
    _rowsHost->setObjectName(u"fileManageListRows"_s);
    _rowsHost->setAutoFillBackground(false);
    setWidget(_rowsHost);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    _enterTab();
    rebuild();
}

void FileManageListWidget::setTab(FileManageEnum tab)
{
    if (tab == _tab)
        return;
    _tab = tab;
    _enterTab();
    verticalScrollBar()->setValue(0);
    rebuild();
}

void FileManageListWidget::_enterTab()
{
    _rangeAnchor = -1;
    if (_data) {
        _data->clearSelectList();
        Q_EMIT selectionCleared();
    }
    setFocus(Qt::OtherFocusReason);
    if (ZkDevice *device = _deviceManager->getCurrentDevice())
        device->requestMessage(listCommand(_tab));
}

FileManageListItemWidget *FileManageListWidget::row(int position) const
{
    return position >= 0 && position < _shownRows ? _rows.at(position) : nullptr;
}

void FileManageListWidget::rebuild()
{
    QStringList names;
    if (_data) {
        switch (_tab) {
        case FileManageEnum::presetManage:
            names.reserve(_data->presetList().size());
            for (const auto &item : std::as_const(_data->presetList()))
                names.append(item.name);
            break;
        case FileManageEnum::soundCloneManage:
            for (const auto &item : std::as_const(_data->soundCloneList()))
                names.append(item.scName);
            break;
        case FileManageEnum::irManage:
            for (const auto &item : std::as_const(_data->irList()))
                names.append(item.irName);
            break;
        }
    }
    const QSet<int> selected =
        _data ? QSet<int>(_data->selectSet().cbegin(), _data->selectSet().cend()) : QSet<int>();
    const bool showCheckBox = _tab == FileManageEnum::presetManage;
    const int count = int(names.size());

    while (_rows.size() < count) {
        auto *row = new FileManageListItemWidget(
            int(_rows.size()),
            [this](int position, bool value, Qt::KeyboardModifiers modifiers) {
                _onCheck(position, value, modifiers);
            },
            _rowsHost);
        _rows.append(row);
    }
    for (int i = 0; i < count; ++i) {
        FileManageListItemWidget *row = _rows.at(i);
        row->setData(FileManageRules::rowNumber(_tab, i), names.at(i), selected.contains(i),
                     showCheckBox);
        if (i >= _shownRows)
            row->show();
    }
    for (int i = count; i < _shownRows; ++i)
        _rows.at(i)->hide();
    const bool countChanged = count != _shownRows;
    _shownRows = count;
    if (countChanged)
        _layoutRows();
}

void FileManageListWidget::_layoutRows()
{
    const int pitch = FileManageListItemWidget::barHeight + rowSpacing;
    const int width = viewport()->width();
    _rowsHost->resize(width, std::max(_shownRows * pitch - rowSpacing, 0));
    for (int i = 0; i < _shownRows; ++i)
        _rows.at(i)->setGeometry(0, i * pitch, width, FileManageListItemWidget::barHeight);
}

void FileManageListWidget::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    _layoutRows();
}

bool FileManageListWidget::_shiftHeld(Qt::KeyboardModifiers modifiers) const
{
    return _pressedKeys.contains(Qt::Key_Shift) || modifiers.testFlag(Qt::ShiftModifier);
}

void FileManageListWidget::_onCheck(int position, bool value, Qt::KeyboardModifiers modifiers)
{
    setFocus(Qt::MouseFocusReason);
    if (!_data)
        return;
    const bool shiftHeld = _shiftHeld(modifiers);
    if (shiftHeld && _rangeAnchor == -1)
        _rangeAnchor = _data->selectSet().isEmpty() ? position : _data->selectSet().last();
    _data->onCheck(_tab, value, position, shiftHeld, _rangeAnchor);
}

void FileManageListWidget::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    if (event->isAutoRepeat())
        return;
    // The keyboard still scrolls the list.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        QScrollArea::keyPressEvent(event);
        event->accept();
        return;
    default:
        break;
    }
    _pressedKeys.insert(event->key());
    const bool modifierHeld =
        std::any_of(_pressedKeys.cbegin(), _pressedKeys.cend(), isSelectAllModifierKey)
        || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (modifierHeld && _pressedKeys.contains(Qt::Key_A) && _tab == FileManageEnum::presetManage
        && _data)
        _data->allCheck();
}

void FileManageListWidget::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    if (event->isAutoRepeat())
        return;
    // Releasing Shift ends the range: the next shift-click starts a new one.
    if (std::any_of(_pressedKeys.cbegin(), _pressedKeys.cend(), isShiftKey)
        || isShiftKey(event->key()))
        _rangeAnchor = -1;
    _pressedKeys.remove(event->key());
}

void FileManageListWidget::focusOutEvent(QFocusEvent *event)
{
    QScrollArea::focusOutEvent(event);
    // Keys released elsewhere never reach the list: none may stay held, and a
    // Shift let go elsewhere ends its range as well.
    if (_pressedKeys.contains(Qt::Key_Shift))
        _rangeAnchor = -1;
    _pressedKeys.clear();
}
