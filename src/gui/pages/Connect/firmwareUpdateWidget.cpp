/*
 * Lays out the updater-mode screen as one centred column and switches between the update button
 * and the progress display as progress changes. The constructor builds every widget once;
 * setProgress only toggles visibility and refreshes the bar, so ConnectPage can keep this widget
 * across progress reports. The hint's width is worked out again on every show and resize from the
 * window's width.
 */
#include "firmwareUpdateWidget.h"

#include "product_picture.h"
#include "resource/assets.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "widget/st_button.h"
#include "widget/st_text.h"
#include "widget/zk_progress_widget.h"

#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

FirmwareUpdateWidget::FirmwareUpdateWidget(const QString &deviceName, double progress, double total,
                                           QWidget *parent)
    : QWidget(parent)
    , _deviceName(deviceName)
{
    setObjectName(u"firmwareUpdateWidget"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // This stretch and the one at the end centre the column vertically.
    column->addStretch(1);

    auto *picture =
        new ProductPicture(getProductImagePathForName(deviceName),
                           productPictureBox(ProductPictureScreen::updateScreen, deviceName), this);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    auto *connected =
        new StText(ZkLocalizations::tr(u"Device Connected"), StTextStyle::base18(), {}, 2, this);
    connected->setObjectName(u"deviceConnectedTitle"_s);
    connected->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(connected);
    column->addSpacing(20);

    _message = new StText(
        ZkLocalizations::tr(u"Updating, please keep the device connected and do not shut down"),
        StTextStyle::base15(), {}, std::nullopt, this);
    _message->setObjectName(u"updatingMessage"_s);
    _message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(_message);

    _updateButton = new StButton(ZkLocalizations::tr(u"Firmware Update"), this);
    _updateButton->setObjectName(u"firmwareUpdateButton"_s);
    _updateButton->setMinimumSize(180, 40);
    column->addWidget(_updateButton, 0, Qt::AlignHCenter);
    connect(_updateButton, &QAbstractButton::clicked, this,
            &FirmwareUpdateWidget::firmwareUpdateRequested);

    // Given the starting suffix here; setProgress at the end of the constructor sets the same
    // values again.
    _progressBar = new ZkProgressWidget(total, progress, progressSuffix(total), this);
    _progressBar->setObjectName(u"firmwareProgress"_s);
    _progressBar->setPointerBlocked(true);
    _progressBar->setFixedSize(progressBox);
    column->addSpacing(12);
    column->addWidget(_progressBar, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    StTextStyle hintStyle;
    hintStyle.color = AppStyle::grey();
    _hint = new StText(ZkLocalizations::tr(u"If the device is not connected for a long time, "
                                           u"please try restarting the device or software."),
                       StTextStyle::base15(), hintStyle, std::nullopt, this);
    _hint->setObjectName(u"updateHint"_s);
    _hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(_hint, 0, Qt::AlignHCenter);

    column->addStretch(1);
    setProgress(progress, total);
}

QString FirmwareUpdateWidget::progressSuffix(double total)
{
    // Truncates toward zero and maps NaN or infinity to 0, for example 1234.9 gives " / 1234" and
    // infinity gives " / 0".
    const double whole = std::isfinite(total) ? std::trunc(total) : 0.0;
    return u" / "_s + QString::number(static_cast<qlonglong>(whole));
}

void FirmwareUpdateWidget::setProgress(double progress, double total)
{
    // Before a transfer the button; during one the message and the bar.
    _message->setVisible(progress != 0);
    _updateButton->setVisible(progress <= 0);
    _progressBar->setMaximum(total);
    _progressBar->setValue(progress);
    _progressBar->setSuffix(progressSuffix(total));
    _progressBar->setVisible(progress != 0);
}

void FirmwareUpdateWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _fitHint();
}

void FirmwareUpdateWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _fitHint();
}

void FirmwareUpdateWidget::_fitHint()
{
    // Wanted is 70 % of the window; room is the own width less the 24-pixel margins on each side.
    // With a window of 1000 and a widget of 600 that gives 700 against 552, so 552. Before layout,
    // when room is 0, wanted is used, and the width is never below 1.
    const int wanted = qRound(window()->width() * hintWidthFactor);
    const int room = qMax(0, width() - 48);
    _hint->setFixedWidth(qMax(1, qMin(wanted, room > 0 ? room : wanted)));
}
