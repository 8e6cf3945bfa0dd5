/*
 * Draws and drives one row of the item list. setData stores the values the list passes in and
 * repaints only on a change; paintEvent lays out the fill, the accent edge, the frame or drop
 * outline, the number, the tags and the elided name inside the bar. The mouse handlers turn a
 * press, a move and a release into a check, a drag request or a menu request. After a click the
 * row sets its own selection and box before the list hears of it through the check action, so the
 * list's next setData confirms or overrides it. An accessibility factory, installed once for the
 * program, makes each row report as a selectable list item.
 */
#include "file_manage_list_item_widget.h"

#include "pages/home/home_guide_item.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "widget/st_check_box_list_tile.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

QFont rowFont()
{
    // Both fonts are built once, on first use, and copied out to every caller.
    static const QFont font = AppStyle::sourceFont(15);
    return font;
}

QFont tagFont()
{
    static const QFont font = AppStyle::sourceFont(11);
    return font;
}

constexpr int tagHeight = 18;
constexpr int tagPadding = 6;
constexpr int tagGap = 6;

// Numbers take the width of the widest label, so that the names line up.
int numberWidth()
{
    // Measured once; every row's number column has this width, whatever its own number is.
    static const int width = QFontMetrics(rowFont()).horizontalAdvance(u"F100"_s);
    return width;
}

// A row reads as a list item: its number and name, whether it is selected and,
// on the preset tab, ticked.
class RowAccessible : public QAccessibleWidget
{
public:
    explicit RowAccessible(FileManageListItemWidget *row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        auto *row = static_cast<FileManageListItemWidget *>(widget());
        state.selectable = true;
        state.selected = row->isSelected();
        state.checkable = row->showsCheckBox();
        // Checked only where the box is shown: on the slot tabs a selected row is selected but
        // never checked.
        state.checked = row->showsCheckBox() && row->isSelected();
        // Focused only while the row draws its keyboard frame, so screen readers and the painting
        // agree.
        state.focused = row->isCurrent() && row->showsFocusMark();
        return state;
    }
};

QAccessibleInterface *rowFactory(const QString &className, QObject *object)
{
    // Rows are matched by class name; null for any other class leaves that object to the other
    // installed factories.
    if (className == u"FileManageListItemWidget"_s)
        return new RowAccessible(static_cast<FileManageListItemWidget *>(object));
    return nullptr;
}

} // namespace

FileManageListItemWidget::FileManageListItemWidget(int position, CheckAction onCheck,
                                                   QWidget *parent)
    : QWidget(parent)
    , _position(position)
    , _onCheck(std::move(onCheck))
    , _box(new StCheckBox(this))
{
    // The static initialiser runs once per program, so the factory is installed when the first row
    // is built and never again.
    static const bool accessible = [] {
        QAccessible::installFactory(rowFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(u"fileManageListItem"_s);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Rows never take the keyboard focus: the list keeps it and marks its current row instead.
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(barHeight);
    // Hidden until setData turns the box on for the preset tab.
    _box->hide();
    // A click on the box goes through the same _check as a row click; its signal carries no
    // modifiers, so they are read at that moment.
    connect(_box, &StCheckBox::proposed, this,
            [this](bool value) { _check(value, QApplication::keyboardModifiers()); });
}

void FileManageListItemWidget::setData(const QString &number, const QString &name, bool selected,
                                       bool showCheckBox, bool emptySlot, PresetUse use)
{
    // The list calls this on every rebuild; with nothing changed there is no repaint and no
    // tooltip or accessible text is rebuilt.
    const bool changed = number != _number || name != _name || selected != _selected
        || showCheckBox != _showCheckBox || emptySlot != _emptySlot || use != _use;
    if (!changed)
        return;
    _number = number;
    _name = name;
    _selected = selected;
    _emptySlot = emptySlot;
    // The tooltip puts each use on its own line and the accessible description puts them on one
    // line separated by commas; with no use both become empty.
    if (use != _use) {
        _use = use;
        QStringList uses;
        if (use.userIr)
            uses << ZkLocalizations::tr(u"Uses a user IR");
        if (use.soundClone)
            uses << ZkLocalizations::tr(u"Uses a sound clone");
        setToolTip(uses.join(u'\n'));
        setAccessibleDescription(uses.join(u", "_s));
    }
    // Number and shown name joined by a space, so an empty slot reads its number followed by the
    // empty-slot text.
    setAccessibleName(number + u' ' + shownName());
    if (showCheckBox != _showCheckBox) {
        _showCheckBox = showCheckBox;
        _box->setVisible(showCheckBox);
    }
    // Set on every change, even one of the name only, so the box always agrees with the stored
    // selection.
    _box->setValue(selected);
    update();
}

QString FileManageListItemWidget::shownName() const
{
    return _emptySlot ? ZkLocalizations::tr(u"(empty)") : _name;
}

QStringList FileManageListItemWidget::useTags() const
{
    QStringList tags;
    if (_use.userIr)
        tags << ZkLocalizations::tr(u"User IR");
    if (_use.soundClone)
        tags << ZkLocalizations::tr(u"Clone");
    return tags;
}

void FileManageListItemWidget::setCurrent(bool current)
{
    if (current == _current)
        return;
    _current = current;
    update();
}

void FileManageListItemWidget::setFocusMarkShown(bool shown)
{
    if (shown == _focusMarkShown)
        return;
    _focusMarkShown = shown;
    // The mark is drawn only on the current row, so any other row has nothing to repaint.
    if (_current)
        update();
}

void FileManageListItemWidget::setDropTarget(bool target)
{
    if (target == _dropTarget)
        return;
    _dropTarget = target;
    update();
}

void FileManageListItemWidget::setHovered(bool hovered)
{
    if (hovered == _hovered)
        return;
    _hovered = hovered;
    update();
}

QColor FileManageListItemWidget::hoverFill()
{
    QColor fill = AppStyle::textPrimary();
    // The primary text colour at 8 % opacity, so the hover fill stays faint whatever that colour
    // is.
    fill.setAlphaF(0.08f);
    return fill;
}

QColor FileManageListItemWidget::selectedFill()
{
    return HomeGuideItem::selectedFill();
}

QColor FileManageListItemWidget::barFill() const
{
    // Selection wins over hover and drop target, so a selected row keeps its own fill under the
    // pointer or a drag.
    if (_selected)
        return selectedFill();
    if (_hovered || _dropTarget)
        return hoverFill();
    return Qt::transparent;
}

int FileManageListItemWidget::_barLeft() const
{
    // With the box shown the bar starts after the box width plus the 12-pixel gap; a box 20 pixels
    // wide, for example, puts the bar at x = 32.
    return _showCheckBox ? _box->sizeHint().width() + boxGap : 0;
}

QRect FileManageListItemWidget::barRect() const
{
    const int left = _barLeft();
    // The width is clamped at zero, so a row narrower than the box still yields a valid rectangle.
    return QRect(left, 0, std::max(width() - left, 0), barHeight);
}

QSize FileManageListItemWidget::sizeHint() const
{
    // Box area, a margin on each side, the fixed number column, the gap and the whole unelided
    // name; tags are not counted.
    return {_barLeft() + 2 * textMargin + numberWidth() + numberGap
                + QFontMetrics(rowFont()).horizontalAdvance(_name),
            barHeight};
}

void FileManageListItemWidget::_placeBox()
{
    const QSize box = _box->sizeHint();
    // The box sits at x 0, centred vertically; resizeEvent calls this so it follows the row's
    // height.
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
    const QColor fill = barFill();
    // A transparent fill skips building the path.
    if (fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(bar), 4, 4);
        painter.fillPath(path, fill);
    }
    // The edge marks a selection even where the fill is hard to see.
    if (_selected)
        painter.fillRect(QRectF(bar.left(), bar.top() + 6, 3, bar.height() - 12),
                         AppStyle::accent());
    // The drop outline takes precedence over the keyboard frame, so the two never show together.
    if (_dropTarget) {
        painter.setPen(QPen(AppStyle::accent(), 2));
        // Inset by half the 2-pixel pen so the outline stays inside the bar; the dashed frame
        // below is inset by half its 1-pixel pen for the same reason.
        painter.drawRoundedRect(QRectF(bar).adjusted(1, 1, -1, -1), 4, 4);
    } else if (showsFocusMark()) {
        painter.setPen(QPen(AppStyle::textSecondary(), 1, Qt::DashLine));
        painter.drawRoundedRect(QRectF(bar).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    painter.setFont(rowFont());
    painter.setPen(AppStyle::textPrimary());
    const QRect numberArea(bar.left() + textMargin, bar.top(), numberWidth(), bar.height());
    painter.drawText(numberArea, Qt::AlignLeft | Qt::AlignVCenter, _number);
    // The name starts 12 + numberWidth + 24 pixels from the bar's left edge.
    const int nameLeft = numberArea.right() + 1 + numberGap;
    // With tags, the name stops one tag gap before the leftmost tag; without, one text margin
    // before the bar's right end.
    const int nameRight = _use.any() ? _paintTags(painter, bar) - tagGap : bar.right() - textMargin;
    // Set again because _paintTags leaves the tag font and the secondary pen on the painter.
    painter.setFont(rowFont());
    painter.setPen(AppStyle::textPrimary());
    const QRect nameArea(nameLeft, bar.top(), std::max(nameRight - nameLeft, 0), bar.height());
    if (_emptySlot)
        painter.setPen(AppStyle::grey());
    // Elided to the width left, so a long name ends in an ellipsis instead of running under the
    // tags.
    const QString shown =
        QFontMetrics(rowFont()).elidedText(shownName(), Qt::ElideRight, nameArea.width());
    painter.drawText(nameArea, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

int FileManageListItemWidget::_paintTags(QPainter &painter, const QRect &bar) const
{
    painter.setFont(tagFont());
    const QFontMetrics metrics(tagFont());
    const QStringList tags = useTags();
    int right = bar.right() - textMargin;
    // Right to left, so the first tag reads first.
    for (auto tag = tags.crbegin(); tag != tags.crend(); ++tag) {
        // A tag is its text width plus 6 pixels on each side; text 40 pixels wide gives a 52-pixel
        // tag.
        const int width = metrics.horizontalAdvance(*tag) + 2 * tagPadding;
        // The box ends on the current right coordinate and is centred on the bar's middle row.
        const QRectF box(right - width + 1, bar.center().y() - tagHeight / 2.0 + 0.5, width,
                         tagHeight);
        painter.setPen(QPen(AppStyle::textSecondary(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), tagHeight / 2.0,
                                tagHeight / 2.0);
        painter.drawText(box, Qt::AlignCenter, *tag);
        // Each tag moves the edge left by its own width and one gap.
        right -= width + tagGap;
    }
    // The last gap is added back, so the answer is the leftmost tag's left edge minus one: with
    // the bar's right at 400 and one 52-pixel tag, the tag spans 337 to 388 and 336 is returned.
    return right + tagGap;
}

void FileManageListItemWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void FileManageListItemWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void FileManageListItemWidget::mousePressEvent(QMouseEvent *event)
{
    // Only a left press can become a tap or a drag; a right press asks for the menu at once.
    _pressed = event->button() == Qt::LeftButton;
    _pressPoint = event->position().toPoint();
    event->accept();
    if (event->button() == Qt::RightButton && _onContextMenu)
        _onContextMenu(_position, event->globalPosition().toPoint());
}

void FileManageListItemWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click: no tap on its release.
    _pressed = false;
    event->accept();
    if (event->button() == Qt::LeftButton && _onDoubleClick)
        _onDoubleClick(_position, event->globalPosition().toPoint());
}

void FileManageListItemWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!_pressed || !event->buttons().testFlag(Qt::LeftButton) || !_onDrag)
        return;
    // A move shorter than the platform drag distance, measured as Manhattan length, keeps the
    // press a possible tap.
    if ((event->position().toPoint() - _pressPoint).manhattanLength()
        < QApplication::startDragDistance())
        return;
    // When the drag action starts a drag the press is cleared, so its release selects nothing;
    // when it declines, the press can still end as a tap.
    if (_onDrag(_position))
        _pressed = false;
}

void FileManageListItemWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A tap needs a left press and a left release inside this row; releasing outside the row
    // cancels it.
    const bool tapped = _pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    _pressed = false;
    if (tapped)
        _check(!_selected, event->modifiers());
}

void FileManageListItemWidget::_check(bool value, Qt::KeyboardModifiers modifiers)
{
    // The row flips its own state and box before telling the list, so the click shows at once.
    _selected = value;
    _box->setValue(value);
    update();
    if (_onCheck)
        _onCheck(_position, value, modifiers);
}
