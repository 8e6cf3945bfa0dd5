#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

// The screens that show a product picture, each with its own box sizes.
enum class ProductPictureScreen { updateScreen, firmwareUpWidget };

// The box of the model's picture on a screen, by the device's port name.
QSize productPictureBox(ProductPictureScreen screen, const QString &deviceName);

// Port name of the first device of ZkDeviceManager, or "" with none.
QString currentDeviceName();

// A packaged picture scaled to fit inside a fixed box, centred.
class ProductPicture : public QWidget
{
    Q_OBJECT
public:
    ProductPicture(const QString &assetPath, QSize box, QWidget *parent = nullptr);

    QString assetPath() const { return _assetPath; }
    bool hasPicture() const { return !_picture.isNull(); }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _assetPath;
    QPixmap _picture;
};
