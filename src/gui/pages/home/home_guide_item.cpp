/*
 * Draws one selectable guide entry as a custom-painted button. The look chosen at construction
 * decides how the selection is painted: a rounded fill, or a full fill with an accent strip on the
 * right edge. A click hands the entry's index to the stored tap action. Focus changes trigger a
 * repaint so the dotted keyboard-focus frame appears and goes.
 */
#include "home_guide_item.h"

#include "file_guide_item.h"
#include "keyboard_focus.h"
#include "provider/theme_provider.h"
#include "style/app_style.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {
QFont titleFont()
{
    return AppStyle::sourceFont(15);
}
} // namespace

HomeGuideItem::HomeGuideItem(int index, const QString &title, bool selected,
                             std::function<void(int)> onTap, QWidget *parent)
    : HomeGuideItem(Look::edgeLine, index, title, selected, std::move(onTap), parent)
{ }

HomeGuideItem::HomeGuideItem(Look look, int index, const QString &title, bool selected,
                             std::function<void(int)> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , _look(look)
    , _index(index)
    , _selected(selected)
    , _onTap(std::move(onTap))
{
    setObjectName(u"homeGuideItem"_s);
    setText(title);
    setFont(titleFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty tap action leaves the click without effect.
        if (_onTap)
            _onTap(_index);
    });
}

void HomeGuideItem::setSelected(bool selected)
{
    // Skips the repaint when the state does not change.
    if (_selected == selected)
        return;
    _selected = selected;
    update();
}

QColor HomeGuideItem::selectedFill()
{
    return QColor::fromRgba(ThemeProvider::defaultPalette.at(8));
}

QSize HomeGuideItem::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Width fits the whole title plus a margin on each side; height is one text line plus margins.
    // Example: a title 100 pixels wide gives a width of 132.
    return {metrics.horizontalAdvance(text()) + 2 * margin, metrics.height() + 2 * margin};
}

QSize HomeGuideItem::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // The minimum width holds only the margins, so the layout may shrink the entry and the title
    // is then elided.
    return {2 * margin, metrics.height() + 2 * margin};
}

void HomeGuideItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();

    if (_selected) {
        if (_look == Look::rounded) {
            QPainterPath path;
            path.addRoundedRect(area, FileGuideItem::radius, FileGuideItem::radius);
            painter.fillPath(path, selectedFill());
        } else {
            painter.fillRect(area, selectedFill());
            painter.fillRect(
                QRectF(area.right() + 1 - edgeLineWidth, area.top(), edgeLineWidth, area.height()),
                AppStyle::accent());
        }
    }
    if (showsKeyboardFocus(this)) {
        // Keyboard users need to see where they are.
        painter.setPen(QPen(AppStyle::accent(), 1, Qt::DotLine));
        // Inset by half a pixel so the one-pixel line lies on whole pixels inside the widget.
        painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    painter.setFont(font());
    painter.setPen(_selected ? AppStyle::textPrimary() : AppStyle::grey());
    const QRect textArea = rect().adjusted(margin, margin, -margin, -margin);
    // Titles wider than the area inside the margins end in an ellipsis.
    const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textArea.width());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void HomeGuideItem::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // Repaints so the focus frame follows focus.
    update();
}

void HomeGuideItem::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}
