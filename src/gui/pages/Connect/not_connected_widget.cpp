/*
 * Draws the connect page shown without a device, and the underlined text link it uses.
 * TextLinkButton paints its own text in the accent colour and underlines it while it is hovered or
 * shows keyboard focus. It repaints on focus changes so the underline follows. NotConnectedWidget
 * stacks the brand picture, the title, the hint and that link in a vertically centred column, and
 * passes the link's click on as updateHelperRequested.
 */
#include "not_connected_widget.h"

#include "pages/home/keyboard_focus.h"
#include "product_picture.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "widget/st_text.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TextLinkButton::TextLinkButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setFont(AppStyle::sourceFont(15));
    setCursor(Qt::PointingHandCursor);
    // StrongFocus lets both Tab and a click focus the link, so the underline can mark keyboard
    // focus.
    setFocusPolicy(Qt::StrongFocus);
    // WA_Hover makes the widget repaint when the mouse enters and leaves, so underMouse() in
    // paintEvent is current.
    setAttribute(Qt::WA_Hover);
}

QSize TextLinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The hint leaves 4 pixels on every side of the text, so the underline and the click area do
    // not sit flush on the glyphs.
    return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 8};
}

void TextLinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont shown = font();
    // The underline is set on a copy of the font, so the button's own font and its sizeHint stay
    // unchanged.
    shown.setUnderline(underMouse() || showsKeyboardFocus(this));
    painter.setFont(shown);
    painter.setPen(AppStyle::accent());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void TextLinkButton::focusInEvent(QFocusEvent *event)
{
    // The base handler runs first so the focus state is current when the queued repaint reads it.
    QAbstractButton::focusInEvent(event);
    update();
}

void TextLinkButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

NotConnectedWidget::NotConnectedWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"notConnectedWidget"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 24, 40, 24);
    column->setSpacing(0);
    column->addStretch(1);

    auto *picture = new ProductPicture(QString::fromUtf16(brandPicture), brandPictureBox, this);
    picture->setObjectName(u"brandPicture"_s);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    StTextStyle titleStyle;
    titleStyle.size = 26;
    titleStyle.weight = 500;
    titleStyle.color = AppStyle::grey();
    _title = new StText(ZkLocalizations::tr(u"No Device Connected"), StTextStyle::base18(),
                        titleStyle, 2, this);
    _title->setObjectName(u"notConnectedTitle"_s);
    _title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(_title);
    column->addSpacing(12);

    StTextStyle hintStyle;
    hintStyle.color = AppStyle::grey();
    _hint = new StText(ZkLocalizations::tr(u"If the device is not connected for a long time, "
                                           u"please try restarting the device or software."),
                       StTextStyle::base15(), hintStyle, std::nullopt, this);
    _hint->setObjectName(u"notConnectedHint"_s);
    _hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(_hint);
    column->addSpacing(16);

    _link = new TextLinkButton(ZkLocalizations::tr(u"Can not update firmware?"), this);
    _link->setObjectName(u"updateHelperLink"_s);
    column->addWidget(_link, 0, Qt::AlignHCenter);
    // The click is only passed on as this widget's own signal; the widget opens nothing itself.
    connect(_link, &QAbstractButton::clicked, this, &NotConnectedWidget::updateHelperRequested);

    column->addStretch(1);
}
