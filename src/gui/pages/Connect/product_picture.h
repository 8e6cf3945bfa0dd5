#pragma once

#include <QImage>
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

// A packaged picture scaled to fit inside a fixed box, centred. Kept at the size it
// is shown (for the screen's pixel ratio), not at the size it is packaged in; read
// again should the window move to a screen of another ratio.
class ProductPicture : public QWidget
{
    Q_OBJECT
public:
    ProductPicture(const QString &assetPath, QSize box, QWidget *parent = nullptr);

    QString assetPath() const { return _assetPath; }
    bool hasPicture() const { return !_source.isNull() || !_shown.isNull(); }
    // The size in pixels of the picture held: as packaged until it is first shown.
    QSize keptPixels() const { return _shown.isNull() ? _source.size() : _shown.size(); }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _assetPath;
    QImage _source; // as packaged, until it is first shown
    QPixmap _shown; // fitted to the box, in device pixels
    QSize _shownFor; // the box in device pixels that _shown was made for
};
