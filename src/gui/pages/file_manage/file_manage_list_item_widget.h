#pragma once

#include "model/preset_model.h"

#include <QWidget>

#include <functional>

class StCheckBox;

// One row of the item list: on the preset tab a check box first, then a bar
// 36 pixels high with the number, a 24-pixel gap and the name. A selected row
// has the dark orange-brown fill and an accent edge on its left; a hovered one
// only a faint fill, so the two never look alike. The current row of the
// keyboard carries a frame while the list has the focus, and a row that would
// take the file being dragged over it an accent outline. An empty slot reads
// a dimmed "(empty)". A preset known to use a user IR or a sound clone carries
// a small tag for each at the right end of its bar ("User IR", "Clone"), and
// says so in its tooltip. A click on the row inverts its selection, a click on
// the box takes the box's next state; either way the row keeps the new value
// and hands it to its check action, with the keyboard modifiers of the click.
// Pressed and moved past the drag distance, the row asks its drag action
// instead; when that starts a drag, the press is no click.
class FileManageListItemWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 36;
    static constexpr int numberGap = 24;
    static constexpr int boxGap = 12;
    static constexpr int textMargin = 12;

    using CheckAction = std::function<void(int position, bool value, Qt::KeyboardModifiers)>;
    // A double click or a right click (with the click's global position).
    using RowAction = std::function<void(int position, QPoint globalPosition)>;
    // True when it started a drag of the row.
    using DragAction = std::function<bool(int position)>;

    FileManageListItemWidget(int position, CheckAction onCheck, QWidget *parent = nullptr);

    void setDoubleClickAction(RowAction action) { _onDoubleClick = std::move(action); }
    void setContextMenuAction(RowAction action) { _onContextMenu = std::move(action); }
    void setDragAction(DragAction action) { _onDrag = std::move(action); }

    int position() const { return _position; }
    QString number() const { return _number; }
    QString name() const { return _name; }
    bool isSelected() const { return _selected; }
    bool isHovered() const { return _hovered; }
    bool showsCheckBox() const { return _showCheckBox; }
    bool isEmptySlot() const { return _emptySlot; }
    // What the preset is known to use; nothing when unknown.
    PresetUse use() const { return _use; }
    // The tags shown for it, left to right.
    QStringList useTags() const;
    // What the row shows as its name: "(empty)" for an empty slot.
    QString shownName() const;
    bool isCurrent() const { return _current; }
    void setCurrent(bool current);
    bool showsFocusMark() const { return _current && _focusMarkShown; }
    void setFocusMarkShown(bool shown);
    bool isDropTarget() const { return _dropTarget; }
    void setDropTarget(bool target);
    void setHovered(bool hovered);
    // The fill of the bar now; transparent when none.
    QColor barFill() const;
    static QColor hoverFill();
    static QColor selectedFill();
    StCheckBox *checkBox() const { return _box; }
    // The bar behind number and name (row coordinates).
    QRect barRect() const;

    // Refreshes the row from the list; repaints only what changed.
    void setData(const QString &number, const QString &name, bool selected, bool showCheckBox,
                 bool emptySlot = false, PresetUse use = {});

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _check(bool value, Qt::KeyboardModifiers modifiers);
    void _placeBox();
    int _barLeft() const;
    // Paints the tags from the bar's right end; answers where they begin.
    int _paintTags(QPainter &painter, const QRect &bar) const;

    int _position;
    CheckAction _onCheck;
    RowAction _onDoubleClick;
    RowAction _onContextMenu;
    DragAction _onDrag;
    StCheckBox *_box;
    QString _number;
    QString _name;
    bool _selected = false;
    bool _showCheckBox = false;
    bool _hovered = false;
    bool _emptySlot = false;
    bool _current = false;
    bool _focusMarkShown = false;
    bool _dropTarget = false;
    bool _pressed = false;
    QPoint _pressPoint;
    PresetUse _use;
};
