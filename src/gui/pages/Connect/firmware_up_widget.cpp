#include "firmware_up_widget.h"

#include "controller/firmware_update_controller.h"
#include "extension/ex_string.h"
#include "firmware_loading.h"
#include "product_picture.h"
#include "resource/assets.h"
#include "resource/localizations.h"
#include "resource/resFunction.h"
#include "style/app_style.h"
#include "ui_boundary/ui_facade.h"
#include "widget/root_navigator.h"
#include "widget/st_button.h"
#include "widget/st_text.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FirmwareUpWidget::FirmwareUpWidget(const QString &deviceName, QWidget *parent)
    : QWidget(parent)
    , _deviceName(deviceName)
{
    setObjectName(u"firmwareUpWidget"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(60, 24, 60, 24);
    column->setSpacing(0);
    column->addStretch(1);

    auto *picture = new ProductPicture(
        getProductImagePathForName(deviceName),
        productPictureBox(ProductPictureScreen::firmwareUpWidget, deviceName), this);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(28);

    auto *instruction = new StText(
        ZkLocalizations::tr(
            u"Please select the firmware file (.bin), and click the \"Update Now\" button."),
        StTextStyle::base15(), {}, std::nullopt, this);
    instruction->setObjectName(u"firmwareInstruction"_s);
    column->addWidget(instruction);
    column->addSpacing(8);

    StTextStyle noteStyle;
    noteStyle.color = AppStyle::grey();
    auto *note =
        new StText(ZkLocalizations::tr(
                       u"Note: The device will reboot once. A \"Device Disconnected\" message will "
                       u"occur after reboot, which is normal. Please wait for a few seconds."),
                   StTextStyle::base13Light(), noteStyle, std::nullopt, this);
    note->setObjectName(u"firmwareNote"_s);
    column->addWidget(note);
    column->addSpacing(20);

    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(10);
    _pathField = new QLineEdit(this);
    _pathField->setObjectName(u"firmwarePathField"_s);
    _pathField->setFixedHeight(fileButtonSize.height());
    _pathField->setFont(AppStyle::sourceFont(15));
    _pathField->setStyleSheet(u"QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                              u"border-radius: 4px; padding: 0 10px; }"
                              "QLineEdit:focus { border-color: %4; }"_s.arg(
                                  AppStyle::panel().name(), AppStyle::textPrimary().name(),
                                  AppStyle::divider().name(), AppStyle::accent().name()));
    pathRow->addWidget(_pathField, 1);

    _fileButton = new QToolButton(this);
    _fileButton->setObjectName(u"firmwareFileButton"_s);
    _fileButton->setFixedSize(fileButtonSize);
    _fileButton->setIcon(QIcon(resPath(u"assets/image/ktr3/global/files.png"_s)));
    _fileButton->setIconSize(fileButtonSize);
    _fileButton->setAutoRaise(true);
    _fileButton->setCursor(Qt::PointingHandCursor);
    _fileButton->setStyleSheet(u"QToolButton { border: none; background: transparent; }"_s);
    pathRow->addWidget(_fileButton);
    column->addLayout(pathRow);
    column->addSpacing(20);

    _updateNow = new StButton(ZkLocalizations::tr(u"Update Now"), this);
    _updateNow->setObjectName(u"updateNowButton"_s);
    _updateNow->setMinimumSize(140, 40);
    column->addWidget(_updateNow, 0, Qt::AlignRight);

    column->addStretch(1);

    connect(_fileButton, &QAbstractButton::clicked, this, &FirmwareUpWidget::chooseFile);
    connect(_updateNow, &QAbstractButton::clicked, this, &FirmwareUpWidget::updateNow);
}

void FirmwareUpWidget::chooseFile()
{
    [](QPointer<FirmwareUpWidget> self) -> QCoro::Task<> {
        QPointer<NavigatorRoute> loading = showFirmwareLoadingPanel(true);
        const QString title = ZkLocalizations::tr(u"Firmware Update");
        const QStringList anyType;
        const QStringList files = co_await FilePicker::pickFiles(title, anyType, false);
        if (loading)
            loading->popSelf();
        if (files.isEmpty() || !self)
            co_return;
        const FirmwareFileCheck check = FirmwareUpdateController::checkPickedFile(files.first());
        if (!check.ok) {
            ExString::showWarningToast(check.message);
            co_return;
        }
        self->_pathField->setText(files.first());
    }(this);
}

void FirmwareUpWidget::updateNow()
{
    const QString path = _pathField->text();
    const FirmwareFileCheck check = FirmwareUpdateController::checkTypedPath(path);
    if (!check.ok) {
        ExString::showWarningToast(check.message);
        return;
    }
    // Until the device is back in its updater and the transfer reports.
    showFirmwareLoadingPanel(false);
    FirmwareUpdateController::updateNow(path);
}
