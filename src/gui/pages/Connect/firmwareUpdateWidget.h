#pragma once

#include <QWidget>

class StButton;
class StText;
class ZkProgressWidget;

// The connect page for a device in its updater: the model's picture, "Device
// Connected", then the "Firmware Update" button before a transfer and the
// message with the progress bar during one, and the hint at 70 % of the
// window's width. Not FirmwareUpWidget (firmware_up_widget.h), the file panel of
// a device that runs its normal firmware.
class FirmwareUpdateWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize progressBox {300, 50};
    static constexpr qreal hintWidthFactor = 0.7;

    FirmwareUpdateWidget(const QString &deviceName, double progress, double total,
                         QWidget *parent = nullptr);

    QString deviceName() const { return _deviceName; }
    void setProgress(double progress, double total);

    StButton *firmwareUpdateButton() const { return _updateButton; }
    StText *updatingMessage() const { return _message; }
    ZkProgressWidget *progressBar() const { return _progressBar; }
    StText *hint() const { return _hint; }

    // " / " followed by the total as a whole number.
    static QString progressSuffix(double total);

Q_SIGNALS:
    void firmwareUpdateRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _fitHint();

    QString _deviceName;
    StText *_message;
    StButton *_updateButton;
    ZkProgressWidget *_progressBar;
    StText *_hint;
};
