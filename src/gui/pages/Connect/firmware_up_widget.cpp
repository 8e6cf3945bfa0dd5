/*
 * Builds the firmware file panel and sends every way of naming a file (the file button, a drag and
 * drop, a typed path) through FirmwareUpdateController's checks before the path field is filled or
 * the update starts. chooseFile runs a coroutine that shows the loading panel over the file
 * picker, takes the panel down when the picker answers, and then checks the first file. takeFile
 * runs the same check for a dropped file after its own .bin test. The drag handlers keep
 * _dropShown, which paintEvent reads to draw a dashed drop frame. updateNow checks the field's
 * text as a typed path, shows the loading panel with back disabled, and hands the path to the
 * controller.
 */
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

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FirmwareUpWidget::FirmwareUpWidget(const QString &deviceName, QWidget *parent)
    : QWidget(parent)
    , _deviceName(deviceName)
{
    setObjectName(u"firmwareUpWidget"_s);
    // Drops are taken by the panel as a whole; the path field opts out below, so every drop
    // reaches dropEvent.
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(60, 24, 60, 24);
    column->setSpacing(0);
    // This stretch and the one after the button share the spare height, which centres the column
    // vertically.
    column->addStretch(1);

    // The picture box comes from the model found by the device's port name, or from the fallback
    // model when the name matches none.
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
    // A file dropped on the field goes to the panel, which checks it.
    _pathField->setAcceptDrops(false);
    // The field takes the file button's 40-pixel height so the row lines up.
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
    // The icon fills the whole 40 by 40 button, and there is no border around it.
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
    // The coroutine gets a QPointer rather than a raw this, so if the panel is destroyed while the
    // picker is open, self is null and the check after the await catches it.
    [](QPointer<FirmwareUpWidget> self) -> QCoro::Task<> {
        // The route is held by QPointer because allowBack is true and the user may leave it before
        // the picker returns; popSelf is called only while it still exists.
        QPointer<NavigatorRoute> loading = showFirmwareLoadingPanel(
            true, ZkLocalizations::tr(u"Waiting for a firmware file to be chosen"));
        const QString title = ZkLocalizations::tr(u"Firmware Update");
        // No file types are given here; the file is judged only by checkPickedFile afterwards.
        const QStringList anyType;
        const QStringList files = co_await FilePicker::pickFiles(title, anyType, false);
        // The loading panel comes down both when files came back and when the picker was
        // cancelled.
        if (loading)
            loading->popSelf();
        // A pick with no files, or a panel destroyed while waiting, ends here with nothing shown.
        if (files.isEmpty() || !self)
            co_return;
        // Only the first picked file is checked and used.
        const FirmwareFileCheck check = FirmwareUpdateController::checkPickedFile(files.first());
        if (!check.ok) {
            ExString::showWarningToast(check.message);
            co_return;
        }
        self->_pathField->setText(files.first());
    }(this);
}

namespace {

// The one local file a drag carries; empty otherwise.
QString droppedFile(const QMimeData *mime)
{
    // Exactly one URL that is a local file; two files or a non-file URL give an empty string,
    // which both drag handlers treat as "not for us".
    if (!mime || mime->urls().size() != 1 || !mime->urls().first().isLocalFile())
        return {};
    return mime->urls().first().toLocalFile();
}

} // namespace

void FirmwareUpWidget::takeFile(const QString &path)
{
    // The .bin test comes before the controller's check, so a dropped file of another kind gets
    // the drop hint rather than the controller's message.
    if (!path.endsWith(u".bin"_s, Qt::CaseInsensitive)) {
        ExString::showWarningToast(ZkLocalizations::tr(u"Drop one firmware .bin file here"));
        return;
    }
    const FirmwareFileCheck check = FirmwareUpdateController::checkPickedFile(path);
    if (!check.ok) {
        ExString::showWarningToast(check.message);
        return;
    }
    _pathField->setText(path);
}

void FirmwareUpWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Any single file is taken, so that a wrong one can be told what goes here.
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    // Any single local file is accepted, but only a .bin file turns on the dashed frame; another
    // file still drops and reaches takeFile's warning.
    event->acceptProposedAction();
    _dropShown = path.endsWith(u".bin"_s, Qt::CaseInsensitive);
    update();
}

void FirmwareUpWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    // The base handler runs first; the frame is cleared whatever it does.
    QWidget::dragLeaveEvent(event);
    _dropShown = false;
    update();
}

void FirmwareUpWidget::dropEvent(QDropEvent *event)
{
    // The frame is cleared before the data is looked at, so even a drop that is not taken removes
    // it.
    _dropShown = false;
    update();
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    takeFile(path);
}

void FirmwareUpWidget::paintEvent(QPaintEvent *)
{
    // Only the drop frame is painted here; the child widgets paint themselves.
    if (!_dropShown)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppStyle::accent(), 2, Qt::DashLine));
    // The frame is inset 8 pixels on each side so the 2-pixel pen is not clipped at the edges,
    // with 8-pixel corner radii.
    painter.drawRoundedRect(QRectF(rect()).adjusted(8, 8, -8, -8), 8, 8);
}

void FirmwareUpWidget::updateNow()
{
    const QString path = _pathField->text();
    // The text is checked as a typed path with checkTypedPath, since the field is an editable line
    // and need not hold a picked file.
    const FirmwareFileCheck check = FirmwareUpdateController::checkTypedPath(path);
    if (!check.ok) {
        ExString::showWarningToast(check.message);
        return;
    }
    // Until the device is back in its updater and the transfer reports.
    showFirmwareLoadingPanel(
        false, ZkLocalizations::tr(u"Waiting for the device to restart into its updater"));
    // The panel is pushed before the controller is called, so it is already on screen when the
    // restart begins.
    FirmwareUpdateController::updateNow(path);
}
