#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;
class StButton;
class StText;

// The firmware file panel shown while a device runs its normal firmware: the
// model's picture, what to do, the note about the restart, the path field with
// the file button, and "Update Now". The updater's own screen is
// FirmwareUpdateWidget (firmwareUpdateWidget.h).
class FirmwareUpWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize fileButtonSize {40, 40};

    explicit FirmwareUpWidget(const QString &deviceName, QWidget *parent = nullptr);

    QString deviceName() const { return _deviceName; }
    QLineEdit *pathField() const { return _pathField; }
    QToolButton *fileButton() const { return _fileButton; }
    StButton *updateNowButton() const { return _updateNow; }

    // The file button: the loading panel over the file dialog, then the checks; a
    // good file goes into the path field.
    void chooseFile();
    // "Update Now": the checks of the path field, then the restart into the updater
    // behind the firmware loading panel.
    void updateNow();
    // A file dropped on the panel: the file button's checks; a good file goes
    // into the path field.
    void takeFile(const QString &path);
    // While a single local file is dragged over the panel.
    bool showsDrop() const { return _dropShown; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString _deviceName;
    QLineEdit *_pathField;
    QToolButton *_fileButton;
    StButton *_updateNow;
    bool _dropShown = false;
};
