#pragma once

#include <QAbstractButton>
#include <QWidget>

class StText;

// A line of accent-coloured text that acts as a button.
class TextLinkButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TextLinkButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// The connect page without a device (also while one is connecting): the brand
// picture, "No Device Connected", the hint, and the link for a device whose
// firmware cannot be updated the normal way.
class NotConnectedWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize brandPictureBox {240, 280};
    static constexpr const char16_t *brandPicture = u"assets/image/ktr3/Connect/brevanemain.png";

    explicit NotConnectedWidget(QWidget *parent = nullptr);

    StText *title() const { return _title; }
    StText *hint() const { return _hint; }
    TextLinkButton *updateHelperLink() const { return _link; }

Q_SIGNALS:
    // The user asked for help with a device that does not take its firmware.
    void updateHelperRequested();

private:
    StText *_title;
    StText *_hint;
    TextLinkButton *_link;
};
