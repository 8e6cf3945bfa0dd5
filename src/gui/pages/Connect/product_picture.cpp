/*
 * Chooses picture boxes per model and screen, names the first connected device, and draws a
 * packaged picture scaled to its box at the screen's pixel ratio. The source image is taken from
 * StartupPreload when the widget is built. On the first paint it becomes a fitted pixmap and is
 * then dropped, so only the shown size stays in memory.
 */
#include "product_picture.h"

#include "resource/resFunction.h"
#include "startup_preload.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"

#include <QPainter>

QSize productPictureBox(ProductPictureScreen screen, const QString &deviceName)
{
    const DeviceModel *found = DeviceModels::byPortName(deviceName);
    // An unknown port name uses the fallback model's boxes rather than an empty size.
    const DeviceModel &model = found ? *found : DeviceModels::fallback();
    return screen == ProductPictureScreen::updateScreen ? model.updateScreenBox
                                                        : model.firmwareUpBox;
}

QString currentDeviceName()
{
    const auto &devices = ZkDeviceManager::instance().devices;
    return devices.isEmpty() ? QString() : devices.first()->name;
}

ProductPicture::ProductPicture(const QString &assetPath, QSize box, QWidget *parent)
    : QWidget(parent)
    , _assetPath(assetPath)
    , _source(StartupPreload::takeImage(resPath(assetPath)))
{
    setObjectName(QStringLiteral("productPicture"));
    setFixedSize(box);
}

void ProductPicture::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // For example, a 240 by 280 box on a screen with ratio 2.0 needs a 480 by 560 pixmap.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The pixmap is rebuilt only when nothing is shown yet or the needed pixel size has changed,
    // as after a move to a screen of another ratio.
    if (_shown.isNull() || _shownFor != pixels) {
        if (_source.isNull())
            _source = StartupPreload::takeImage(resPath(_assetPath)); // another screen
        // With no image to be had, the widget paints nothing and tries again on the next paint.
        if (_source.isNull())
            return;
        // KeepAspectRatio can leave one side smaller than the box; the draw below centres the
        // result in the box.
        QImage fitted = _source.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        fitted.setDevicePixelRatio(ratio);
        _shown = QPixmap::fromImage(std::move(fitted));
        _shownFor = pixels;
        // The source is released once fitted, so a later change of ratio reads the image again
        // above.
        _source = QImage();
    }
    QPainter painter(this);
    const QSizeF shown = _shown.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                       _shown);
}
