#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

class NavigatorRoute;
class ProductPicture;
class QScrollArea;
class RootNavigator;
class StDropdownButton;
class StText;

// A wrapping white text with a picture inside the sentence, between `before` and
// `after`, `space` pixels of room on each side of it.
class PictureInText : public QWidget
{
    Q_OBJECT
public:
    PictureInText(const QString &before, const QString &picturePath, int pictureWidth, int space,
                  const QString &after, QWidget *parent = nullptr);

    QString text() const { return _text; } // the words without the picture
    bool hasPicture() const { return _hasPicture; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    bool _hasPicture = false;
    mutable QTextDocument _document;
};

// The close icon of a panel: a thin white cross.
class CloseCrossButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CloseCrossButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// How to start each model in its updater when the normal update does not work:
// a product drop-down, the model's picture and its numbered steps. Opened as a
// dialog from the not-connected screen; needs no device and stores nothing.
class UpdateHelper : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize panelSize {850, 580};
    static constexpr int usbPictureWidth = 24;
    static constexpr int usbPictureSpace = 6;

    // The five products in list order, shown as they are (not translated).
    static QStringList productNames();
    static QString pictureOf(int index);
    static int pictureHeight(int index);
    // Object names of the tips panels: KTR3UpdateTipsText, KTR7UpdateTipsText, ...
    static QString tipsPanelName(int index);

    // The second KTR3 step, in one of two fixed languages: the text before and
    // after the USB picture. `language` "zh" gives the Chinese sentence.
    static QPair<QString, QString> ktr3UsbLine(const QString &language);

    explicit UpdateHelper(QWidget *parent = nullptr);

    // Opens a new helper over the window: black at 40 % around the panel, which
    // a tap closes; a tap on the panel does not.
    static NavigatorRoute *show(RootNavigator *navigator);

    int selectedIndex() const { return _selected; }
    void select(int index);

    StDropdownButton *productDropdown() const { return _dropdown; }
    ProductPicture *picture() const { return _picture; }
    QWidget *tipsPanel() const { return _tips; }
    CloseCrossButton *closeButton() const { return _close; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _rebuildBody();
    QWidget *_makeTips(int index, QWidget *parent) const;

    int _selected = 0;
    StDropdownButton *_dropdown;
    StText *_dropdownLabel;
    CloseCrossButton *_close;
    QScrollArea *_scroll;
    QWidget *_body = nullptr;
    ProductPicture *_picture = nullptr;
    QWidget *_tips = nullptr;
};
