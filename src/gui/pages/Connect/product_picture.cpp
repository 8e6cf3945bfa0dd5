#include "product_picture.h"

#include "resource/resFunction.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"

#include <QPainter>

QSize productPictureBox(ProductPictureScreen screen, const QString &deviceName)
{
    const DeviceModel *found = DeviceModels::byPortName(deviceName);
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
    , _picture(resPath(assetPath))
{
    setObjectName(QStringLiteral("productPicture"));
    setFixedSize(box);
}

void ProductPicture::paintEvent(QPaintEvent *)
{
    if (_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF shown = QSizeF(_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                        shown);
    painter.drawPixmap(target, _picture, QRectF(_picture.rect()));
}
