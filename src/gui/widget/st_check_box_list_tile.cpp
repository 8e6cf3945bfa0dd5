/*
 * A check-box row. StCheckBox only draws the box and, when clicked, proposes the opposite of its
 * shown value; StCheckBoxListTile decides. Row taps, Space/Return/Enter and the box's proposals
 * all pass one rule: while _mayTick is false the value may only go from ticked to unticked, and
 * any other attempt shows the refusal message as a warning toast. An accepted change updates the
 * tile and the box and emits changed; setValue updates both without emitting.
 */
#include "st_check_box_list_tile.h"

#include "extension/ex_string.h"
#include "st_text.h"
#include "style/app_style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

StCheckBox::StCheckBox(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(u"checkBox"_s);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    // No focus of its own, so the keyboard focus stays on the tile, which handles the keys.
    setFocusPolicy(Qt::NoFocus);
    // A click does not change the box; the tile accepts or refuses the proposal.
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT proposed(!_value); });
}

void StCheckBox::setValue(bool value)
{
    // An unchanged value skips the repaint.
    if (_value == value)
        return;
    _value = value;
    update();
}

void StCheckBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(_value ? AppStyle::accent() : AppStyle::grey(), _value ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 2, 2);
    if (_value) {
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.80, box.top() + box.height() * 0.30);
        painter.setPen(QPen(AppStyle::accent(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
    }
}

StCheckBoxListTile::StCheckBoxListTile(const QString &title, bool value, bool mayTick,
                                       const QString &refusalMessage, QWidget *parent)
    : QWidget(parent)
    , _box(new StCheckBox(this))
    , _title(new StText(title, StTextStyle::base15(), {}, 1, this))
    , _value(value)
    , _mayTick(mayTick)
    , _refusalMessage(refusalMessage)
{
    setObjectName(u"checkBoxTile"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    _box->setValue(value);
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(12);
    layout->addWidget(_box, 0, Qt::AlignVCenter);
    layout->addWidget(_title, 1, Qt::AlignVCenter);
    connect(_box, &StCheckBox::proposed, this, &StCheckBoxListTile::_onProposal);
}

void StCheckBoxListTile::setValue(bool value)
{
    _value = value;
    _box->setValue(value);
}

void StCheckBoxListTile::setMayTick(bool mayTick)
{
    _mayTick = mayTick;
}

void StCheckBoxListTile::_onRowTap()
{
    // Example: with _mayTick false, a ticked row unticks; an unticked row shows the refusal toast
    // and keeps its value.
    if (_mayTick)
        _accept(!_value);
    else if (_value)
        _accept(false);
    else
        _refuse();
}

void StCheckBoxListTile::_onProposal(bool proposed)
{
    if (_mayTick)
        _accept(proposed);
    else if (_value && !proposed)
        _accept(false);
    else
        _refuse();
}

void StCheckBoxListTile::_accept(bool value)
{
    _value = value;
    _box->setValue(value);
    Q_EMIT changed(value);
}

void StCheckBoxListTile::_refuse()
{
    ExString::showWarningToast(_refusalMessage);
}

void StCheckBoxListTile::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the tap.
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void StCheckBoxListTile::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // The release must land inside the row; dragging off it cancels the tap.
    const bool tapped = _pressed && rect().contains(event->position().toPoint());
    _pressed = false;
    if (tapped)
        _onRowTap();
}

void StCheckBoxListTile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        _onRowTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StCheckBoxListTile::paintEvent(QPaintEvent *)
{
    // No background unless hovered or focused; focus draws brighter, alpha 24 against 12.
    if (!underMouse() && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, hasFocus() ? 24 : 12));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}
