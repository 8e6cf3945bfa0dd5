/*
 * Builds the firmware-update help panel: a title row with a close cross, a product drop-down
 * filled from the device model table, and a scrolling body with the selected product's picture and
 * numbered tips. A pick in the drop-down, or a call to select(), clamps the index and updates the
 * drop-down and its face label. It then builds a new body that replaces the old one in the scroll
 * area. Names, pictures and picture heights come from DeviceModels::all(); the tip texts and
 * tips-panel object names are kept here by index. PictureInText lays out a sentence with a picture
 * in it through a QTextDocument, so it wraps like plain text.
 */
#include "update_helper.h"

#include "pages/Connect/product_picture.h"
#include "resource/localizations.h"
#include "resource/resFunction.h"
#include "style/app_style.h"
#include "usb_tools/device_models.h"
#include "utils/sp_utils.h"
#include "widget/picture_icon.h"
#include "widget/root_navigator.h"
#include "widget/st_dropdown_button.h"
#include "widget/st_text.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QtMath>

using namespace Qt::StringLiterals;

namespace {

// Used for the left, right and bottom margins of the panel and again when the picture width is
// worked out.
constexpr int panelPadding = 30;
constexpr int dropdownWidth = 220;
constexpr QColor backdrop(0, 0, 0, 102); // black at 40 %

// The products are the model table's rows, in its order (KTR3, KTR7, KCB4, KVL8,
// KRO9): the name, the picture and its height come from there. The screen keeps
// only its own texts per product: the tips panel's object name and the tip lines.
constexpr const char16_t *tipsPanels[] = {u"KTR3UpdateTipsText", u"KTR7UpdateTipsText",
                                          u"KCB4UpdateTipsText", u"Kvl8UpdateTipsText",
                                          u"KRO9UpdateTipsText"};

// Clamps to the table's range, so any out-of-range index falls on an end row: with five rows, -3
// gives row 0 and 9 gives row 4.
const DeviceModel &product(int index)
{
    const QList<DeviceModel> &models = DeviceModels::all();
    return models.at(qBound(0, index, int(models.size()) - 1));
}

// The same clamp as product(); select() and tipsPanelName() use it so the stored index is always a
// valid row.
int clampIndex(int index)
{
    return qBound(0, index, int(DeviceModels::all().size()) - 1);
}

// The lines of each panel before its last (grey) line; KTR3's second line is built
// in code (an empty entry here).
QStringList tipLines(int index)
{
    using ZkLocalizations::tr;
    // Only indexes 0 to 3 have their own case; every other index, negative ones included, gets the
    // single line of the default branch.
    switch (index) {
    case 0:
        return {tr(u"1. Press and hold the [◁], [▷] buttons and the \"VALUE/VOL\" knob together "
                   u"until the screen lights up, enabling the device to enter update mode."),
                QString(),
                tr(u"3. Select a firmware file (.bin) and confirm. Wait for the progress bar to "
                   u"complete.")};
    case 1:
        return {tr(u"1. Press and hold the 1st and 2nd footswitch and the \"VOL/VALUE\" knob at "
                   u"the same time and turn on the device until the screen lights up to enter the "
                   u"update mode."),
                tr(u"2. Use the USB port to connect to the computer and click the \"Firmware "
                   u"Update\" button in the main window of the software."),
                tr(u"3. Select a firmware file (.bin) and confirm, and wait until the progress bar "
                   u"is complete. (It is recommended that you back up the presets before updating "
                   u"the firmware)")};
    case 2:
        return {
            tr(u"1. Press and hold the 'PARA' button to turn on the device, enabling the device "
               u"to enter update mode."),
            tr(u"2. Firmware Update\" button in the pop-up window."),
            tr(u"3. Select a firmware file (.bin) and confirm. Wait for the progress bar to "
               u"complete.")};
    case 3:
        return {tr(u"1. Press and hold the volume \"+\", \"-\" button and the power button at the "
                   u"same time until all lights are on to put the device into update mode;"),
                tr(u"2. Use the USB port to connect to the computer and click the \"Firmware "
                   u"Update\" button in the main window of the software."),
                tr(u"3. Select a firmware file (.bin) and confirm, and wait until the progress bar "
                   u"is complete. (It is recommended that you back up the presets before updating "
                   u"the firmware)")};
    default:
        return {tr(u"Press and hold the tone and volume buttons simultaneously to turn on the "
                   u"device, and keep them pressed for more than 5 seconds at the same time.")};
    }
}

// Every line gets the object name "tipLine", the grey last line too, until its caller renames it.
StText *tipText(const QString &text, const QColor &color, QWidget *parent)
{
    StTextStyle style;
    style.color = color;
    auto *line = new StText(text, StTextStyle::base15(), style, std::nullopt, parent);
    line->setObjectName(u"tipLine"_s);
    return line;
}

// The face of the closed drop-down: the product name and the arrow picture.
QWidget *dropdownFace(StText **label)
{
    // The label is handed back through the pointer so that select() can later write the chosen
    // product's name into it.
    auto *face = new QWidget;
    auto *row = new QHBoxLayout(face);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    *label = new StText(QString(), StTextStyle::base15(), {}, 1, face);
    (*label)->setObjectName(u"selectedProduct"_s);
    row->addWidget(*label, 1, Qt::AlignVCenter);
    auto *arrow = new PictureIcon(u"assets/image/ktr3/Nav/down_arrow.png"_s, {16, 16}, face);
    arrow->setObjectName(u"dropdownArrow"_s);
    row->addWidget(arrow, 0, Qt::AlignVCenter);
    // Presses go through the face to the drop-down button beneath, so clicking the name or the
    // arrow opens the list.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    return face;
}

} // namespace

// ---- PictureInText -----------------------------------------------------------

PictureInText::PictureInText(const QString &before, const QString &picturePath, int pictureWidth,
                             int space, const QString &after, QWidget *parent)
    : QWidget(parent)
    , _text(before + after)
{
    // With height-for-width on, a layout asks heightForWidth() for the wrapped text's height at
    // the width it gives the widget.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // With no document margin, the measured height is just the text, so this line's height does
    // not differ from the StText lines around it.
    _document.setDocumentMargin(0);
    _document.setDefaultFont(AppStyle::sourceFont(15));

    // The picture with its room on each side, as one inline image of the text.
    const QImage picture(picturePath);
    // Keeps the picture's aspect ratio at the given width: a 48×32 picture at width 24 becomes 16
    // high. A missing picture gives a square of pictureWidth, and the qMax guards keep a zero
    // width from dividing by zero and the height at least 1.
    const int height = picture.isNull()
        ? pictureWidth
        : qMax(1, picture.height() * pictureWidth / qMax(1, picture.width()));
    // Room on both sides is part of the image itself: with width 24 and space 6 the image is 36 px
    // wide and the picture is drawn from x = 6.
    QImage padded(pictureWidth + 2 * space, height, QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    if (!picture.isNull()) {
        QPainter painter(&padded);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(space, 0, pictureWidth, height), picture);
    }
    // The transparent padded image is registered even when the picture failed to load, so the img
    // tag still finds a resource and the gap stays in the sentence.
    _hasPicture = !picture.isNull();
    // Registered before setHtml() so that the img tag's "inline:picture" source resolves to this
    // image.
    _document.addResource(QTextDocument::ImageResource, QUrl(u"inline:picture"_s), padded);
    // Both texts are HTML-escaped so that characters such as < or & in a translation show as text
    // instead of being read as markup.
    _document.setHtml(u"<span style=\"color:#ffffff\">%1<img src=\"inline:picture\" "
                      u"style=\"vertical-align: middle\">%2</span>"_s.arg(before.toHtmlEscaped(),
                                                                          after.toHtmlEscaped()));
}

// Sets the width on the mutable document even though the method is const, so layout and painting
// wrap the same way; qCeil rounds a fractional height up so the last line is not clipped.
int PictureInText::heightForWidth(int width) const
{
    _document.setTextWidth(width);
    return qCeil(_document.size().height());
}

QSize PictureInText::sizeHint() const
{
    // Before the first layout the widget may have almost no width, so the hint is computed for at
    // least 100 px.
    const int width = qMax(100, this->width());
    return {width, heightForWidth(width)};
}

void PictureInText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The width is set again because a heightForWidth() query for another width may have left the
    // document wrapped differently.
    _document.setTextWidth(width());
    _document.drawContents(&painter, QRectF(rect()));
}

// ---- CloseCrossButton --------------------------------------------------------

CloseCrossButton::CloseCrossButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Fixed at the 28×28 of sizeHint().
    setFixedSize(sizeHint());
    setAccessibleName(ZkLocalizations::tr(u"Close"));
}

void CloseCrossButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The accent colour shows on hover and also on keyboard focus (StrongFocus), so a tabbed-to
    // button is visible.
    QPen pen(underMouse() || hasFocus() ? AppStyle::accent() : AppStyle::textPrimary(), 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Insetting 8 px on each side of the 28×28 button leaves a 12×12 box for the cross's
    // diagonals.
    const QRectF box = QRectF(rect()).adjusted(8, 8, -8, -8);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}

// ---- UpdateHelper ------------------------------------------------------------

QStringList UpdateHelper::productNames()
{
    // In table order, so index i here is the same product as index i in pictureOf(), the drop-down
    // entries and select().
    QStringList names;
    for (const DeviceModel &model : DeviceModels::all())
        names << model.portName;
    return names;
}

QString UpdateHelper::pictureOf(int index)
{
    return product(index).updateHelperPicture;
}

int UpdateHelper::pictureHeight(int index)
{
    return product(index).updateHelperPictureHeight;
}

QString UpdateHelper::tipsPanelName(int index)
{
    // Clamped twice: first to the model table, then to the array, so a table longer than the five
    // names reuses the last panel name.
    return QString::fromUtf16(tipsPanels[qMin(clampIndex(index), int(std::size(tipsPanels)) - 1)]);
}

// Any language other than "zh", an empty one included, gets the English sentence.
QPair<QString, QString> UpdateHelper::ktr3UsbLine(const QString &language)
{
    // Two fixed languages, not the table: the sentence carries a picture in its middle.
    if (language == u"zh"_s)
        return {u"2、使用USB"_s, u"口连接电脑，在软件主窗口点击“固件更新”按钮;"_s};
    return {u"2.Connect the device to your computer using the USB"_s,
            u"port, and click the \"Firmware Update\" button in the main menu of the software."_s};
}

UpdateHelper::UpdateHelper(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"updateHelper"_s);
    setFixedSize(panelSize);
    // Taps on the panel stay on the panel.
    setAttribute(Qt::WA_NoMousePropagation);

    auto *column = new QVBoxLayout(this);
    // The top margin is 24 instead of panelPadding, a little tighter above the title.
    column->setContentsMargins(panelPadding, 24, panelPadding, panelPadding);
    column->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    auto *title = new StText(
        ZkLocalizations::tr(
            u"Please follow the steps below if you can't update firmware for your device:"),
        StTextStyle::base18(), {}, 2, this);
    title->setObjectName(u"updateHelperTitle"_s);
    titleRow->addWidget(title, 1);
    _close = new CloseCrossButton(this);
    _close->setObjectName(u"updateHelperClose"_s);
    titleRow->addWidget(_close, 0, Qt::AlignTop);
    column->addLayout(titleRow);
    column->addSpacing(20);
    // Closes by popping the navigator route holding this panel; when the panel is not shown
    // through a route, of() gives null and the click does nothing.
    connect(_close, &QAbstractButton::clicked, this, [this] {
        if (NavigatorRoute *route = NavigatorRoute::of(this))
            route->popSelf();
    });

    auto *productRow = new QHBoxLayout;
    productRow->setSpacing(16);
    auto *label =
        new StText(ZkLocalizations::tr(u"Select Product"), StTextStyle::base15(), {}, 1, this);
    label->setObjectName(u"selectProductLabel"_s);
    productRow->addWidget(label, 0, Qt::AlignVCenter);
    _dropdown = new StDropdownButton(this);
    _dropdown->setObjectName(u"productDropdown"_s);
    QList<StDropdownButton::Entry> entries;
    // Each entry's value is its row index, which the changed handler passes straight to select().
    for (int i = 0; i < DeviceModels::all().size(); ++i)
        entries.append({i, product(i).portName});
    _dropdown->setEntries(entries);
    // setFace() fills _dropdownLabel, which select() writes to, so this must run before select(0)
    // at the end of the constructor.
    _dropdown->setFace(dropdownFace(&_dropdownLabel));
    _dropdown->setFixedSize(dropdownWidth, 40);
    productRow->addWidget(_dropdown, 0, Qt::AlignVCenter);
    productRow->addStretch(1);
    column->addLayout(productRow);
    column->addSpacing(20);
    connect(_dropdown, &StDropdownButton::changed, this,
            [this](const QVariant &value) { select(value.toInt()); });

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(u"updateHelperScroll"_s);
    // A resizable widget follows the viewport's width, which lets PictureInText and the tip lines
    // wrap at it.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A thin dark bar that shows only while the steps do not fit.
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The area and its viewport are made transparent so the rounded panel painted by paintEvent()
    // shows behind the steps; %1 becomes the grey colour name.
    _scroll->setStyleSheet(
        u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 30px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"_s.arg(
            AppStyle::grey().name()));
    column->addWidget(_scroll, 1);

    // Builds the first body; it needs _dropdown, _dropdownLabel and _scroll made above.
    select(0);
}

// Each call makes a new panel, so the helper always opens on the first product.
NavigatorRoute *UpdateHelper::show(RootNavigator *navigator)
{
    RouteOptions options;
    options.barrierColor = backdrop;
    options.barrierDismissible = true;
    options.allowBack = true;
    return navigator->push(new UpdateHelper, options);
}

void UpdateHelper::select(int index)
{
    _selected = clampIndex(index);
    _dropdown->setCurrentValue(_selected);
    _dropdownLabel->setText(product(_selected).portName);
    // Every selection builds a whole new body, even when the index is the current one.
    _rebuildBody();
}

void UpdateHelper::_rebuildBody()
{
    // Made without a parent: setWidget() below gives it to the scroll area.
    auto *body = new QWidget;
    body->setObjectName(u"updateHelperBody"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 10, 0);
    column->setSpacing(16);
    // For the 850 px panel this is 850 − 60 − 20 = 770 px.
    const int pictureWidth = panelSize.width() - 2 * panelPadding - 20;
    _picture = new ProductPicture(pictureOf(_selected),
                                  QSize(pictureWidth, pictureHeight(_selected)), body);
    _picture->setObjectName(u"updateTipsPicture"_s);
    column->addWidget(_picture, 0, Qt::AlignHCenter);
    _tips = _makeTips(_selected, body);
    column->addWidget(_tips);
    column->addStretch(1);
    // The old body goes with the scroll area's replacement.
    _scroll->setWidget(body);
    // _picture and _tips now point into this new body, not into the one setWidget() replaced.
    _body = body;
}

// One line per entry of tipLines(); KTR3's empty second entry becomes a PictureInText, and a grey
// backup reminder is added after the lines of every product.
QWidget *UpdateHelper::_makeTips(int index, QWidget *parent) const
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(tipsPanelName(index));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QStringList lines = tipLines(index);
    for (int i = 0; i < lines.size(); ++i) {
        if (index == 0 && i == 1) {
            // The USB picture sits inside the sentence, with room on each side.
            const auto [before, after] = ktr3UsbLine(PreferenceUtils::linkLanguageCode());
            auto *line = new PictureInText(before, resPath(u"assets/image/ktr3/Connect/usb.png"_s),
                                           usbPictureWidth, usbPictureSpace, after, panel);
            line->setObjectName(u"ktr3UsbLine"_s);
            column->addWidget(line);
            continue;
        }
        column->addWidget(tipText(lines.at(i), Qt::white, panel));
    }
    auto *last = tipText(ZkLocalizations::tr(u"(It is recommended that you back up your presets "
                                             u"before updating the firmware.)"),
                         AppStyle::grey(), panel);
    last->setObjectName(u"tipBackupLine"_s);
    column->addWidget(last);
    return panel;
}

void UpdateHelper::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Only the rounded rectangle with 8 px corners is filled with the panel colour.
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, AppStyle::panel());
}
