#include "product_picture.h"

#include "resource/resFunction.h"
#include "startup_preload.h"
#include "usb_tools/ZkDeviceManager.h"

#include <QPainter>

QSize productPictureBox(ProductPictureScreen screen, const QString &deviceName)
{
    const bool update = screen == ProductPictureScreen::updateScreen;
    if (deviceName == QStringView(ZkDeviceManager::veloran4))
        return update ? QSize(320, 210) : QSize(360, 170);
    if (deviceName == QStringView(ZkDeviceManager::reefOtter))
        return {481, 148};
    return update ? QSize(170, 240) : QSize(240, 280);
}

QString currentDeviceName()
{
    const auto &devices = ZkDeviceManager::instance().devices;
    return devices.isEmpty() ? QString() : devices.first()->name;
}

ProductPicture::ProductPicture(const QString &assetPath, QSize box, QWidget *parent)
    : QWidget(parent)
    , _assetPath(assetPath)
    , _picture(QPixmap::fromImage(StartupPreload::takeImage(resPath(assetPath))))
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
