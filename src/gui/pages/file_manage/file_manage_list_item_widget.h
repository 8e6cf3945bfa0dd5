#pragma once

#include <QWidget>

#include <functional>

class StCheckBox;

// One row of the item list: on the preset tab a check box first, then a bar
// 36 pixels high with the number, a 24-pixel gap and the name. The bar is
// filled while the row is selected or the pointer is over it. A click on the
// row inverts its selection, a click on the box takes the box's next state;
// either way the row keeps the new value and hands it to its check action,
// with the keyboard modifiers of the click.
class FileManageListItemWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 36;
    static constexpr int numberGap = 24;
    static constexpr int boxGap = 12;
    static constexpr int textMargin = 12;

    using CheckAction = std::function<void(int position, bool value, Qt::KeyboardModifiers)>;

    FileManageListItemWidget(int position, CheckAction onCheck, QWidget *parent = nullptr);

    int position() const { return _position; }
    QString number() const { return _number; }
    QString name() const { return _name; }
    bool isSelected() const { return _selected; }
    bool isHovered() const { return _hovered; }
    bool showsCheckBox() const { return _showCheckBox; }
    StCheckBox *checkBox() const { return _box; }
    // The bar behind number and name (row coordinates).
    QRect barRect() const;

    // Refreshes the row from the list; repaints only what changed.
    void setData(const QString &number, const QString &name, bool selected, bool showCheckBox);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _check(bool value, Qt::KeyboardModifiers modifiers);
    void _placeBox();
    int _barLeft() const;

    int _position;
    CheckAction _onCheck;
    StCheckBox *_box;
    QString _number;
    QString _name;
    bool _selected = false;
    bool _showCheckBox = false;
    bool _hovered = false;
    bool _pressed = false;
};
