#pragma once

#include "model/file_manage_enum.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSet>

class DeviceDataProvider;
class FileManageListItemWidget;
class ZkDeviceManager;

// The items of one tab of the file manage page, one row each, in list order.
// The rows follow DeviceDataProvider: the list, and the selection that the
// rows' clicks change through it. The list holds the keyboard while it has
// the focus: Shift makes a click extend a range from the range anchor, and
// Ctrl+A (Cmd+A) selects every preset, or none when pressed again.
//
// Rows are kept and refreshed in place, and surplus rows are hidden rather
// than destroyed, so a change of the device data costs no widget churn.
class FileManageListWidget : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int rowSpacing = 4;

    FileManageListWidget(FileManageEnum tab, DeviceDataProvider *data, QWidget *parent = nullptr);

    FileManageEnum tab() const { return _tab; }
    // Enters the tab when it differs from the one shown: clears the selection,
    // takes the focus and asks the device for the tab's list.
    void setTab(FileManageEnum tab);

    int rangeAnchor() const { return _rangeAnchor; }
    const QSet<int> &pressedKeys() const { return _pressedKeys; }

    // The rows now shown, by position.
    int rowCount() const { return _shownRows; }
    FileManageListItemWidget *row(int position) const;

    // Brings the rows in line with the device data.
    void rebuild();

Q_SIGNALS:
    // The selection was cleared without the device data announcing it.
    void selectionCleared();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _enterTab();
    void _onCheck(int position, bool value, Qt::KeyboardModifiers modifiers);
    bool _shiftHeld(Qt::KeyboardModifiers modifiers) const;
    void _layoutRows();

    FileManageEnum _tab;
    QPointer<DeviceDataProvider> _data;
    ZkDeviceManager *_deviceManager;
    QWidget *_rowsHost;
    QList<FileManageListItemWidget *> _rows;
    int _shownRows = 0;
    QSet<int> _pressedKeys;
    int _rangeAnchor = -1;
};
