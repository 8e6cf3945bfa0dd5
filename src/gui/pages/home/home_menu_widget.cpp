/*
 * Provides the home page's Menu row and its popup. HomeMenuItem is the row: hovering it, pressing
 * a mouse button on it or pressing an activation key emits signals that HomeMenuWidget turns into
 * openMenu. The popup is built on first use and holds device backup and restore, a Help submenu,
 * opening a preset file, About and a Language submenu. The _open flag is set when the popup shows
 * and cleared on aboutToHide. It stops repeated hovers or presses from reopening the popup and
 * drives the row's highlight.
 */
#include "home_menu_widget.h"

#include "extension/ex_string.h"
#include "keyboard_focus.h"
#include "pages/Setting/site_settings.h"
#include "pages/backup/backup_actions.h"
#include "pages/look_inside/look_dialogs.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/ZkDeviceManager.h"
#include "utils/sp_utils.h"
#include "widget/picture_icon.h"
#include "widget/root_navigator.h"
#include "widget/st_text.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

bool linksInChinese()
{
    // Links use the Chinese site only when the stored link language is exactly "zh".
    return PreferenceUtils::linkLanguageCode() == u"zh";
}

QString menuStyleSheet()
{
    // %2, the divider colour, is both the border and the background of the hovered item.
    return uR"(
QMenu {
    background: %1;
    border: 1px solid %2;
    border-radius: 6px;
    padding: 6px 0;
    color: %3;
    font-family: "%4";
    font-size: 15px;
}
QMenu::item { padding: 8px 28px 8px 16px; }
QMenu::item:selected { background: %2; }
QMenu::right-arrow { width: 10px; height: 10px; }
)"_s.arg(AppStyle::panel().name(), AppStyle::divider().name(), AppStyle::textPrimary().name(),
         AppStyle::fontFamily());
}

QAction *addEntry(QMenu *menu, const QString &objectName, const QString &text)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(objectName);
    return action;
}

} // namespace

HomeMenuWidget::HomeMenuWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"homeMenuWidget"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _row = new HomeMenuItem(this);
    layout->addWidget(_row);

    // Hovering opens the popup just as a click or an activation key does.
    connect(_row, &HomeMenuItem::hovered, this, &HomeMenuWidget::openMenu);
    connect(_row, &HomeMenuItem::activated, this, &HomeMenuWidget::openMenu);
}

HomeMenuWidget::~HomeMenuWidget() = default;

QMenu *HomeMenuWidget::menu()
{
    // Built on first request and kept afterwards as a child of this widget.
    if (!_menu)
        _buildMenu();
    return _menu;
}

void HomeMenuWidget::_buildMenu()
{
    _menu = new QMenu(this);
    _menu->setObjectName(u"homeMenu"_s);
    _menu->setStyleSheet(menuStyleSheet());

    // The whole device's backup and restore sit here rather than on the file
    // manage page: they act on everything the device holds, not on the listed
    // items of one tab, and stay where they are whichever page is shown.
    connect(addEntry(_menu, u"menuBackUp"_s, ZkLocalizations::tr(u"Back Up Device")),
            &QAction::triggered, this, [] { BackupActions::backUpDevice(); });
    connect(addEntry(_menu, u"menuRestore"_s, ZkLocalizations::tr(u"Restore from Backup")),
            &QAction::triggered, this,
            [] { BackupActions::openRestore(RootNavigator::current()); });
    _menu->addSeparator();

    QMenu *help = _menu->addMenu(ZkLocalizations::tr(u"Help"));
    help->setObjectName(u"helpMenu"_s);
    help->menuAction()->setObjectName(u"menuHelp"_s);
    // Each submenu gets the same style sheet as the main popup.
    help->setStyleSheet(menuStyleSheet());
    connect(addEntry(help, u"menuManual"_s, ZkLocalizations::tr(u"Manual")), &QAction::triggered,
            this, &HomeMenuWidget::openManual);
    connect(addEntry(help, u"menuFeedback"_s, ZkLocalizations::tr(u"Feedback")),
            &QAction::triggered, this, &HomeMenuWidget::openFeedback);

    // Needs no device: the file's header names its model.
    connect(addEntry(_menu, u"menuOpenPresetFile"_s, ZkLocalizations::tr(u"Open Preset File…")),
            &QAction::triggered, this, &HomeMenuWidget::openPresetFile);

    connect(addEntry(_menu, u"menuAbout"_s, ZkLocalizations::tr(u"About")), &QAction::triggered,
            this, &HomeMenuWidget::openAbout);

    QMenu *language = _menu->addMenu(ZkLocalizations::tr(u"Language"));
    language->setObjectName(u"languageMenu"_s);
    language->menuAction()->setObjectName(u"menuLanguage"_s);
    language->setStyleSheet(menuStyleSheet());
    // The language names are shown in their own language, never translated.
    connect(addEntry(language, u"menuEnglish"_s, u"English"_s), &QAction::triggered, this,
            [this] { chooseLanguage(u"en"_s); });
    connect(addEntry(language, u"menuChinese"_s, u"中文"_s), &QAction::triggered, this,
            [this] { chooseLanguage(u"zh"_s); });

    // Any hide, whether by choosing an entry, pressing Escape or clicking outside, clears the open
    // state and the row highlight.
    connect(_menu, &QMenu::aboutToHide, this, [this] { _setOpen(false); });
}

void HomeMenuWidget::openMenu()
{
    // While the popup is shown, further hover or press signals are ignored.
    if (_open)
        return;
    _setOpen(true);
    // Beside the guide column; moved up where it would run past the window's bottom.
    QPoint at = _row->mapToGlobal(popupOffset);
    const int windowBottom = window()->mapToGlobal(QPoint(0, window()->height())).y();
    QMenu *popup = menu();
    // Example: with the window bottom at y 900 and a popup 300 pixels tall, the top is capped at
    // 600, so a point at 750 moves up to 600.
    at.setY(qMin(at.y(), windowBottom - popup->sizeHint().height()));
    // popup() returns at once; closing is noticed through aboutToHide.
    popup->popup(at);
}

void HomeMenuWidget::_setOpen(bool open)
{
    if (_open == open)
        return;
    _open = open;
    // The row stays highlighted for as long as the popup is up.
    _row->setHighlighted(open);
    Q_EMIT openChanged(open);
}

void HomeMenuWidget::openManual()
{
    // The manual belongs to a model: without a device there is nothing to open.
    const auto &devices = ZkDeviceManager::instance().devices;
    // With no device connected, a warning toast is shown instead of opening a link.
    if (devices.isEmpty()) {
        ExString::showWarningToast(ZkLocalizations::tr(u"Not Connected"));
        return;
    }
    // The manual is chosen by the first device's name.
    UrlOpener::openUrl(SiteSettings::linkFor(SiteSettings::MenuLink::manual, linksInChinese(),
                                             devices.first()->name));
}

void HomeMenuWidget::openPresetFile()
{
    ::openPresetFile();
}

void HomeMenuWidget::openFeedback()
{
    UrlOpener::openUrl(SiteSettings::linkFor(SiteSettings::MenuLink::feedback, linksInChinese()));
}

void HomeMenuWidget::openAbout()
{
    UrlOpener::openUrl(SiteSettings::linkFor(SiteSettings::MenuLink::about, linksInChinese()));
}

void HomeMenuWidget::chooseLanguage(const QString &languageCode)
{
    // Only the preference changes; the texts follow at the next start.
    PreferenceUtils::storeLanguage(languageCode);
    ExString::showSuccessToast(ZkLocalizations::tr(u"Please restart this app to change language."));
}

HomeMenuItem::HomeMenuItem(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"homeMenuItem"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    layout->addWidget(new PictureIcon(u"assets/images/icon_menu.png"_s, QSize(20, 20), this));
    layout->addSpacing(8);
    auto *label = new StText(ZkLocalizations::tr(u"Menu"), StTextStyle::base15(), {}, 1, this);
    label->setObjectName(u"homeMenuText"_s);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(new PictureIcon(u"assets/images/dropdown.png"_s, QSize(16, 16), this));
}

void HomeMenuItem::setHighlighted(bool highlighted)
{
    if (_highlighted == highlighted)
        return;
    _highlighted = highlighted;
    update();
}

void HomeMenuItem::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Every time the pointer enters, hovered is emitted, which opens the popup unless it is
    // already open.
    Q_EMIT hovered();
}

void HomeMenuItem::mousePressEvent(QMouseEvent *event)
{
    // Any mouse button press activates the row.
    QWidget::mousePressEvent(event);
    Q_EMIT activated();
}

void HomeMenuItem::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
        // Down opens the popup like Return, Enter and Space; these keys are not passed on to the
        // base class.
        Q_EMIT activated();
        return;
    default:
        // Other keys go to the base class, so focus moves such as Tab keep working.
        QWidget::keyPressEvent(event);
    }
}

void HomeMenuItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The highlight uses the divider colour, the same as a hovered menu item.
    if (_highlighted)
        painter.fillRect(rect(), AppStyle::divider());
    if (showsKeyboardFocus(this)) {
        painter.setPen(QPen(AppStyle::accent(), 1, Qt::DotLine));
        // Shrunk by one so the right and bottom lines fall inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void HomeMenuItem::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Repaints so the focus frame follows focus.
    update();
}

void HomeMenuItem::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
