#pragma once

#include <QLineEdit>
#include <QWidget>

class ZkProgressBarArea;

enum class ZkSliderAlignment {
    UpAndDown, // the bar above the value line
};

// A 300 x 30 progress bar with a value line under it. The bar moves only when
// the screen passes a new value; pointer presses on it are reported. The value
// line shows the value truncated to an integer followed by the suffix.
class ZkProgressWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barWidth = 300;
    static constexpr int barHeight = 30;
    static constexpr int valueLineGap = 5;

    ZkProgressWidget(double maximum, double value, const QString &suffix,
                     QWidget *parent = nullptr);

    double maximum() const { return _maximum; }
    double minimum() const { return _minimum; }
    double value() const { return _value; }
    QString suffix() const { return _suffix; }
    int step() const { return _step; }
    ZkSliderAlignment alignment() const { return ZkSliderAlignment::UpAndDown; }

    void setMaximum(double maximum);
    void setMinimum(double minimum);
    void setValue(double value);
    void setSuffix(const QString &suffix);
    void setStep(int step);

    // Read-only use: no pointer input reaches the bar or the value line.
    void setPointerBlocked(bool blocked);
    bool isPointerBlocked() const { return _pointerBlocked; }

    QWidget *bar() const;
    QLineEdit *valueLine() const { return _valueLine; }

    // The value line's characters: digits, "." and "-", at most as many as the
    // maximum has in its decimal text (345.0 allows 5).
    int valueLineMaxLength() const;
    static QString filterValueText(const QString &before, const QString &after, int maxLength);
    // The shortest decimal text of a number, with ".0" for whole numbers.
    static QString decimalText(double number);

Q_SIGNALS:
    // The value line lost the keyboard focus; carries the current value.
    void valueCommitted(double value);
    // A pointer went down (true) or up (false) on the bar.
    void barPressed(bool pressed, double value, int step);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ZkProgressBarArea;
    void _rebuild();
    void _onEdited(const QString &text);

    double _maximum;
    double _minimum = 0;
    double _value;
    QString _suffix;
    int _step = 1;
    bool _pointerBlocked = false;
    ZkProgressBarArea *_bar;
    QLineEdit *_valueLine;
    QString _lineText;
};
