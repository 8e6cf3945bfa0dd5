/*
 * Builds the file manage page's bar of action buttons for the current tab. FileManageRules says
 * which buttons a tab has and, for a selection, whether each is enabled and why not; the pad
 * rebuilds its row on setTab and reapplies enablement on refresh. Each click goes through _run,
 * which checks the button again and calls the matching callback from the Actions given at
 * construction. The buttons paint themselves as a tinted icon and a label centred together, in red
 * when destructive, with a dotted outline when keyboard focus is to be shown.
 */
#include "file_manage_control_pad.h"

#include "pages/home/keyboard_focus.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "widget/picture_icon.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

QFont labelFont()
{
    return AppStyle::sourceFont(15);
}

// The return after the switch covers a value outside the enum, which gets an empty name.
QString objectNameFor(FileManageRules::Action action)
{
    switch (action) {
    case FileManageRules::Action::import:
        return u"importButton"_s;
    case FileManageRules::Action::exportPresets:
        return u"exportButton"_s;
    case FileManageRules::Action::rename:
        return u"renameButton"_s;
    case FileManageRules::Action::reset:
        return u"resetButton"_s;
    case FileManageRules::Action::remove:
        return u"deleteButton"_s;
    }
    return {};
}

} // namespace

FileManageControlButton::FileManageControlButton(const FileManageRules::Button &button,
                                                 QWidget *parent)
    : QAbstractButton(parent)
    , _button(button)
{
    setObjectName(objectNameFor(button.action));
    setText(ZkLocalizations::tr(button.label));
    setFont(labelFont());
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard with the list; Tab still reaches the buttons.
    setFocusPolicy(Qt::TabFocus);
}

QColor FileManageControlButton::colour() const
{
    // Destructive buttons stay red when disabled, only faded to 70% alpha; the others turn grey.
    if (_button.destructive) {
        QColor red = AppStyle::error();
        if (!isEnabled())
            red.setAlphaF(0.7f);
        return red;
    }
    return isEnabled() ? AppStyle::textPrimary() : AppStyle::grey();
}

QSize FileManageControlButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Width is icon, gap and text plus 8 pixels; height is the taller of the icon and the text
    // line, plus 12.
    return {iconSize + iconGap + metrics.horizontalAdvance(text()) + 8,
            std::max(iconSize, metrics.height()) + 12};
}

QPixmap FileManageControlButton::_tintedIcon(const QString &path, const QColor &colour,
                                             qreal devicePixelRatio)
{
    // The cache is shared by every button for the life of the program, so each icon is tinted once
    // per colour and pixel ratio.
    static QHash<QString, QPixmap> cache;
    // Colour and ratio are part of the key, so enabled and disabled states, or screens with
    // different ratios, get separate pixmaps.
    const QString key =
        path + u'|' + QString::number(colour.rgba(), 16) + u'|' + QString::number(devicePixelRatio);
    auto cached = cache.constFind(key);
    if (cached != cache.cend())
        return *cached;
    QPixmap pixmap = PictureIcon::load(path).pixmap(QSize(iconSize, iconSize), devicePixelRatio);
    {
        // Keep the icon's shape, take the button's colour.
        QPainter painter(&pixmap);
        // SourceIn keeps the pixmap's alpha and replaces its colour, so transparent parts stay
        // transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
    }
    cache.insert(key, pixmap);
    return pixmap;
}

void FileManageControlButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = colour();
    const QFontMetrics metrics(font());
    const int contentWidth = iconSize + iconGap + metrics.horizontalAdvance(text());
    // Icon and text are centred as one block; a 100-pixel-wide button with 60 pixels of content
    // starts them at 20.
    const int left = (width() - contentWidth) / 2;
    const QRect iconRect(left, (height() - iconSize) / 2, iconSize, iconSize);
    painter.drawPixmap(iconRect,
                       _tintedIcon(QString::fromUtf16(_button.icon), ink, devicePixelRatioF()));
    painter.setFont(font());
    painter.setPen(ink);
    // The text starts just past the icon and the gap; left alignment keeps it next to the icon
    // even though the rect runs wider.
    const QRect textRect(iconRect.right() + 1 + iconGap, 0, width(), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    // The outline is drawn half a pixel inside the edge so the 1-pixel dotted line falls on whole
    // pixels.
    if (showsKeyboardFocus(this)) {
        painter.setPen(QPen(AppStyle::accent(), 1, Qt::DotLine));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

void FileManageControlButton::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the focused button, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !event->isAutoRepeat()) {
        // Auto-repeat is ignored, so holding Enter clicks once; the key is accepted even when the
        // button is disabled, so it does not reach the parent.
        event->accept();
        if (isEnabled())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void FileManageControlButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The colour depends on isEnabled, so the button must be repainted when that changes.
    if (event->type() == QEvent::EnabledChange)
        update();
}

FileManageControlPad::FileManageControlPad(FileManageEnum tab, Actions actions, QWidget *parent)
    : QWidget(parent)
    , _tab(tab)
    , _actions(std::move(actions))
    , _row(new QHBoxLayout(this))
{
    setObjectName(u"fileManageControlPad"_s);
    setFixedHeight(barHeight);
    _row->setContentsMargins(padding, 0, padding, 0);
    _row->setSpacing(0);
    _build();
}

void FileManageControlPad::setTab(FileManageEnum tab)
{
    // For the same tab the existing buttons, with their enabled state and tooltips, are kept.
    if (tab == _tab)
        return;
    _tab = tab;
    _build();
}

FileManageControlButton *FileManageControlPad::button(FileManageRules::Action action) const
{
    for (FileManageControlButton *button : _buttons) {
        if (button->action() == action)
            return button;
    }
    return nullptr;
}

void FileManageControlPad::_build()
{
    // Every item is taken out, including stretches; widgets are hidden at once but deleted through
    // the event loop.
    while (QLayoutItem *item = _row->takeAt(0)) {
        // Later: the tap that led here may still be on its way out of a button.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    _buttons.clear();

    // Four buttons spread to the ends; three evenly with space around them.
    const bool spreadToEnds = _tab == FileManageEnum::presetManage;
    if (!spreadToEnds)
        _row->addStretch(1);
    const QList<FileManageRules::Button> rules = FileManageRules::buttons(_tab);
    for (qsizetype i = 0; i < rules.size(); ++i) {
        // A stretch of 2 between buttons and 1 at each end gives every button equal space on both
        // sides.
        if (i > 0)
            _row->addStretch(spreadToEnds ? 1 : 2);
        auto *button = new FileManageControlButton(rules.at(i), this);
        const FileManageRules::Action action = rules.at(i).action;
        // The action is captured rather than the button, so _run looks the current button up again
        // when clicked.
        connect(button, &QAbstractButton::clicked, this, [this, action] { _run(action); });
        _row->addWidget(button);
        _buttons.append(button);
    }
    if (!spreadToEnds)
        _row->addStretch(1);
    // This is also emitted from the constructor, before anything outside can have connected to it.
    Q_EMIT rebuilt();
}

void FileManageControlPad::refresh(const FileManageRules::Selection &selection)
{
    for (FileManageControlButton *button : std::as_const(_buttons)) {
        // The enabled state and the reason both come from the rules for this tab and selection;
        // the translated reason serves as both tooltip and accessible description.
        button->setEnabled(FileManageRules::isEnabled(button->action(), _tab, selection));
        const QString reason =
            ZkLocalizations::tr(FileManageRules::disabledReason(button->action(), _tab, selection));
        button->setToolTip(reason);
        button->setAccessibleDescription(reason);
    }
}

void FileManageControlPad::_run(FileManageRules::Action action)
{
    // Disabled buttons send no clicks; this guards a state that changed since.
    FileManageControlButton *pressed = button(action);
    if (!pressed || !pressed->isEnabled())
        return;
    // A pointer avoids copying the std::function, and an empty callback is skipped.
    const std::function<void()> *run = nullptr;
    switch (action) {
    case FileManageRules::Action::import:
        run = &_actions.import;
        break;
    case FileManageRules::Action::exportPresets:
        run = &_actions.exportPresets;
        break;
    case FileManageRules::Action::rename:
        run = &_actions.rename;
        break;
    case FileManageRules::Action::reset:
        run = &_actions.reset;
        break;
    case FileManageRules::Action::remove:
        run = &_actions.remove;
        break;
    }
    if (run && *run)
        (*run)();
}

void FileManageControlPad::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The whole widget is filled as one rounded rectangle in the panel colour.
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, AppStyle::panel());
}
