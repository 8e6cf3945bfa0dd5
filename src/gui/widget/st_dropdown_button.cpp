/*
 * Implements a button whose closed face shows either the label of the entry matching the current
 * value next to an arrow, or a face widget set from outside. A left press released inside the
 * button, or Space, Return, Enter or Down, opens a popup window under it. The popup holds a
 * DropdownPanel with a scroll area of DropdownEntryRow widgets, and each row's callback leads to
 * _choose. _choose closes the popup, stores the value, refreshes the default face and emits
 * changed. _menu is a QPointer, so it turns null when the popup, deleted on close, is destroyed,
 * and the button then repaints in its closed colour.
 */
#include "st_dropdown_button.h"

#include "picture_icon.h"
#include "st_text.h"
#include "style/app_style.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The popup gets this margin on its left, right and bottom so the panel's shadow (blur 16, offset
// 4 down) is drawn inside the translucent window. The popup is also moved left by the same amount
// so the panel still lines up with the button.
constexpr int shadowRoom = 12; // room around the panel for its shadow
// Caps the scroll area's height; a longer list scrolls vertically.
constexpr int maxListHeight = 360;

// One row of the open list.
class DropdownEntryRow : public QWidget
{
public:
    // The chosen entry gets the accent colour by laying a colour-only style over base15, and its
    // label is held to one line.
    DropdownEntryRow(const QString &label, bool chosen, std::function<void()> onChoose,
                     QWidget *parent)
        : QWidget(parent)
        , _onChoose(std::move(onChoose))
    {
        setObjectName(u"dropdownEntry"_s);
        // Hover events make the row repaint on enter and leave, so the underMouse highlight
        // follows the pointer.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        auto *text =
            new StText(label, StTextStyle::base15(),
                       chosen ? StTextStyle {{}, {}, AppStyle::accent()} : StTextStyle {}, 1, this);
        // Lets presses and releases pass through the label to the row itself.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 10, 16, 10);
        layout->addWidget(text);
    }

    void choose() { _onChoose(); }

protected:
    // Only a hovered row paints, with a faint white wash; otherwise the panel colour shows
    // through.
    void paintEvent(QPaintEvent *) override
    {
        if (!underMouse())
            return;
        QPainter painter(this);
        painter.fillRect(rect(), QColor(255, 255, 255, 20));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // The entry is chosen only when the release lands inside the row, so dragging off a row
        // cancels the choice.
        if (rect().contains(event->position().toPoint()))
            choose();
    }

private:
    std::function<void()> _onChoose;
};

// The dark rounded panel with its shadow; a popup window of its own.
class DropdownPanel : public QWidget
{
public:
    explicit DropdownPanel(QWidget *parent)
        : QWidget(parent)
    {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(16);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 160));
        setGraphicsEffect(shadow);
    }

protected:
    // Rounded corners of radius 8; the popup is translucent, so the area outside the path stays
    // see-through.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, AppStyle::panel());
    }
};

} // namespace

StDropdownButton::StDropdownButton(QWidget *parent)
    : QWidget(parent)
    , _layout(new QHBoxLayout(this))
{
    setObjectName(u"dropdownButton"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    _layout->setContentsMargins(12, 6, 10, 6);
    _layout->setSpacing(8);
    // The default face is a label (stretch 1) and a 16×16 arrow in a container that ignores the
    // mouse, so clicks reach the button. _defaultLabel stays valid only while this container is
    // the face.
    auto *face = new QWidget(this);
    auto *faceLayout = new QHBoxLayout(face);
    faceLayout->setContentsMargins(0, 0, 0, 0);
    faceLayout->setSpacing(8);
    _defaultLabel = new StText(QString(), StTextStyle::base15(), {}, 1, face);
    faceLayout->addWidget(_defaultLabel, 1);
    faceLayout->addWidget(new PictureIcon(u"assets/images/dropdown.png"_s, QSize(16, 16), face));
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    _face = face;
    _layout->addWidget(face);
}

void StDropdownButton::setEntries(const QList<Entry> &entries)
{
    _entries = entries;
    _refreshDefaultFace();
}

void StDropdownButton::setCurrentValue(const QVariant &value)
{
    _current = value;
    _refreshDefaultFace();
}

void StDropdownButton::_refreshDefaultFace()
{
    // Null once setFace has replaced the default face, so a custom face is never overwritten.
    if (!_defaultLabel)
        return;
    QString label;
    // Scans every entry, so when several share the value the last one's label wins; with no match
    // the label is empty.
    for (const Entry &entry : std::as_const(_entries)) {
        if (entry.value == _current)
            label = entry.label;
    }
    _defaultLabel->setText(label);
    // The label's width feeds the size hint.
    updateGeometry();
}

void StDropdownButton::setFace(QWidget *face)
{
    if (_face == face)
        return;
    // Deletes the old face, including the default one, whose label is then gone, so _defaultLabel
    // is cleared. Passing null leaves the button with no face.
    delete _face;
    _defaultLabel = nullptr;
    _face = face;
    if (face) {
        face->setParent(this);
        face->setAttribute(Qt::WA_TransparentForMouseEvents);
        _layout->addWidget(face);
        face->show();
    }
    updateGeometry();
}

QSize StDropdownButton::sizeHint() const
{
    // The button is never smaller than 120×36, even with an empty face.
    return QWidget::sizeHint().expandedTo(QSize(120, 36));
}

void StDropdownButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    // The fill is grey while the popup is open and midGrey otherwise.
    painter.fillPath(path, _menu ? AppStyle::grey() : AppStyle::midGrey());
}

void StDropdownButton::mousePressEvent(QMouseEvent *event)
{
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void StDropdownButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A tap needs a left press followed by a release inside the button; every release clears the
    // flag.
    const bool tapped = _pressed && rect().contains(event->position().toPoint());
    _pressed = false;
    if (tapped)
        openMenu();
}

void StDropdownButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Down) {
        openMenu();
        return;
    }
    // Other keys, such as Tab, keep their usual handling.
    QWidget::keyPressEvent(event);
}

void StDropdownButton::openMenu()
{
    // Does nothing while a popup is already open or when there are no entries.
    if (_menu || _entries.isEmpty())
        return;
    auto *popup =
        new QWidget(this, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setObjectName(u"dropdownMenu"_s);
    popup->setAttribute(Qt::WA_TranslucentBackground);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *outer = new QVBoxLayout(popup);
    outer->setContentsMargins(shadowRoom, 0, shadowRoom, shadowRoom);

    auto *panel = new DropdownPanel(popup);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 6, 0, 6);
    auto *scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The list is created without a parent; setWidget reparents it into the scroll area.
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    for (const Entry &entry : std::as_const(_entries)) {
        // Each lambda captures its own copy of the value. The popup is a child of the button, so
        // no row outlives the captured this.
        const QVariant value = entry.value;
        listLayout->addWidget(new DropdownEntryRow(
            entry.label, value == _current, [this, value] { _choose(value); }, list));
    }
    scroll->setWidget(list);
    // The panel paints the background; the list and its viewport stay clear.
    list->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    // The scroll area is as tall as the list, up to 360; for example, a list whose hint is 400 px
    // gets 360 and scrolls.
    scroll->setFixedHeight(qMin(list->sizeHint().height(), maxListHeight));
    panelLayout->addWidget(scroll);
    outer->addWidget(panel);

    // For example, a 120 px button with a 150 px list hint gives max(120, 174) + 24 = 198.
    popup->setFixedWidth(qMax(width(), list->sizeHint().width() + 24) + 2 * shadowRoom);
    popup->adjustSize();
    // Sits 4 px below the button, shifted left by shadowRoom so the panel's edge matches the
    // button's.
    popup->move(mapToGlobal(QPoint(-shadowRoom, height() + 4)));
    _menu = popup;
    // Once the popup is gone, _menu is null and the repaint uses the closed colour.
    connect(popup, &QObject::destroyed, this, [this] { update(); });
    popup->show();
    update();
}

void StDropdownButton::closeMenu()
{
    if (_menu)
        _menu->close();
}

void StDropdownButton::_choose(const QVariant &value)
{
    // The value is stored before the emit, so slots that read currentValue see the new one;
    // changed fires even when the same value is chosen again.
    closeMenu();
    _current = value;
    _refreshDefaultFace();
    Q_EMIT changed(value);
}
