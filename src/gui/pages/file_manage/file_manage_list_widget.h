#pragma once

#include "provider/file_manage_enum.h"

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
// Ctrl+A (Cmd+A) selects every preset, or none when all are selected (during a
// search: the rows it shows, or none when exactly those are selected). The
// current row (framed while the list has the focus) moves with Up/Down,
// Home/End and Page Up/Down; Shift with Up/Down extends a range from where the
// keyboard range started, Space ticks the current row, Escape clears the
// selection, and F2, Delete and the menu key ask the page to act. A filter
// shows only the rows whose label or name holds its text; the selection keeps
// the rows it hides. A preset row pressed and moved asks the page to drag
// presets out: the selection when the row is part of it, else that row alone.
// Drags the program started itself are not taken back.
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

    // The position of the keyboard's current row; -1 when none.
    int currentPosition() const { return _current; }
    void setCurrentPosition(int position);

    // Shows only the rows whose label or name contains the text (any case).
    void setFilter(const QString &text);
    QString filter() const { return _filter; }
    // The positions shown now, in list order.
    const QList<int> &shownPositions() const { return _shown; }
    // The row under a point of the list's viewport; nullptr when none.
    FileManageListItemWidget *rowAt(QPoint viewportPoint) const;
    // Empties the selection (Escape does the same).
    void clearSelection();

    // While files are dragged over the list: the row that would take them
    // (-1 when none), and whether the list as a whole would.
    int dropRow() const { return _dropRow; }
    bool takesDropAsAWhole() const { return _dropWhole; }

Q_SIGNALS:
    // The selection was cleared without the device data announcing it.
    void selectionCleared();
    void renameRequested();
    void deleteRequested();
    void rowDoubleClicked(int position);
    void contextMenuRequested(int position, QPoint globalPosition);
    // Local files dropped on the list, over the row at position (-1: none).
    void filesDropped(const QStringList &paths, int position);
    // Presets pressed and moved out of their rows, ascending; a slot connected
    // here runs the drag before it returns.
    void dragOutRequested(const QList<int> &positions);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void _enterTab();
    void _onCheck(int position, bool value, Qt::KeyboardModifiers modifiers);
    bool _dragOut(int position);
    bool _shiftHeld(Qt::KeyboardModifiers modifiers) const;
    void _layoutRows();
    bool _matchesFilter(int position) const;
    bool _navigate(QKeyEvent *event);
    void _moveTo(int shownIndex, bool extend);
    int _pageRows() const;
    void _showFocusMark();
    void _showDrop(int row, bool whole);

    FileManageEnum _tab;
    QPointer<DeviceDataProvider> _data;
    ZkDeviceManager *_deviceManager;
    QWidget *_rowsHost;
    QList<FileManageListItemWidget *> _rows;
    int _shownRows = 0;
    QSet<int> _pressedKeys;
    int _rangeAnchor = -1;
    // Where a Shift+Up/Down range started; kept until Shift is let go, so the
    // range can grow and shrink again.
    int _keyAnchor = -1;
    int _current = -1;
    QString _filter;
    QList<int> _shown;
    int _dropRow = -1;
    bool _dropWhole = false;
    QWidget *_dropFrame;
};
