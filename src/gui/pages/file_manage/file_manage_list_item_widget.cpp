#include "file_manage_list_item_widget.h"

#include "pages/home/home_guide_item.h"
#include "style/app_style.h"
#include "widget/st_check_box_list_tile.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

QFont rowFont()
{
    static const QFont font = AppStyle::sourceFont(15);
    return font;
}

// Numbers take the width of the widest label, so that the names line up.
int numberWidth()
{
    static const int width = QFontMetrics(rowFont()).horizontalAdvance(u"F100"_s);
    return width;
}

} // namespace

FileManageListItemWidget::FileManageListItemWidget(int position, CheckAction onCheck,
                                                   QWidget *parent)
    : QWidget(parent)
    , _position(position)
    , _onCheck(std::move(onCheck))
    , _box(new StCheckBox(this))
{
    setObjectName(u"fileManageListItem"_s);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(barHeight);
    _box->hide();
    connect(_box, &StCheckBox::proposed, this,
            [this](bool value) { _check(value, QApplication::keyboardModifiers()); });
}

void FileManageListItemWidget::setData(const QString &number, const QString &name, bool selected,
                                       bool showCheckBox)
{
    const bool changed = number != _number || name != _name || selected != _selected
        || showCheckBox != _showCheckBox;
    if (!changed)
        return;
    _number = number;
    _name = name;
    _selected = selected;
    if (showCheckBox != _showCheckBox) {
        _showCheckBox = showCheckBox;
        _box->setVisible(showCheckBox);
    }
    _box->setValue(selected);
    update();
}

int FileManageListItemWidget::_barLeft() const
{
    return _showCheckBox ? _box->sizeHint().width() + boxGap : 0;
}

QRect FileManageListItemWidget::barRect() const
{
    const int left = _barLeft();
    return QRect(left, 0, std::max(width() - left, 0), barHeight);
}

QSize FileManageListItemWidget::sizeHint() const
{
    return {_barLeft() + 2 * textMargin + numberWidth() + numberGap
                + QFontMetrics(rowFont()).horizontalAdvance(_name),
            barHeight};
}

void FileManageListItemWidget::_placeBox()
{
    const QSize box = _box->sizeHint();
    _box->move(0, (height() - box.height()) / 2);
}

void FileManageListItemWidget::resizeEvent(QResizeEvent *)
{
    _placeBox();
}

void FileManageListItemWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect bar = barRect();
    if (_selected || _hovered) {
        QPainterPath path;
        path.addRoundedRect(QRectF(bar), 4, 4);
        painter.fillPath(path, HomeGuideItem::selectedFill());
    }
    painter.setFont(rowFont());
    painter.setPen(AppStyle::textPrimary());
    const QRect numberArea(bar.left() + textMargin, bar.top(), numberWidth(), bar.height());
    painter.drawText(numberArea, Qt::AlignLeft | Qt::AlignVCenter, _number);
    const int nameLeft = numberArea.right() + 1 + numberGap;
    const QRect nameArea(nameLeft, bar.top(), std::max(bar.right() - textMargin - nameLeft, 0),
                         bar.height());
    const QString shown =
        QFontMetrics(rowFont()).elidedText(_name, Qt::ElideRight, nameArea.width());
    painter.drawText(nameArea, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void FileManageListItemWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    _hovered = true;
    update();
}

void FileManageListItemWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    _hovered = false;
    update();
}

void FileManageListItemWidget::mousePressEvent(QMouseEvent *event)
{
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void FileManageListItemWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool tapped = _pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    _pressed = false;
    if (tapped)
        _check(!_selected, event->modifiers());
}

void FileManageListItemWidget::_check(bool value, Qt::KeyboardModifiers modifiers)
{
    _selected = value;
    _box->setValue(value);
    update();
    if (_onCheck)
        _onCheck(_position, value, modifiers);
}
