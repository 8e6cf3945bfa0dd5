#pragma once

#include <QAbstractButton>

class StText;
struct StTextStyle;

// A raised button with the accent fill and radius-4 corners showing its label;
// the outlined look is the secondary action of a dialog.
class StButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look { filled, outlined };

    explicit StButton(const QString &label, QWidget *parent = nullptr);
    StButton(const QString &label, Look look, QWidget *parent = nullptr);

    StText *label() const { return _label; }
    Look look() const { return _look; }
    void setLook(Look look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    StText *_label;
    Look _look;
    static constexpr qreal _radius = 4;
    bool _keyboardFocus = false;
};
