#pragma once

#include <QAbstractButton>
#include <QWidget>

class StText;

// The box of a check-box row: radius-2 corners, a grey outline while unticked,
// an accent outline and tick while ticked. A click proposes the other state.
class StCheckBox : public QAbstractButton
{
    Q_OBJECT
public:
    explicit StCheckBox(QWidget *parent = nullptr);

    bool value() const { return _value; }
    void setValue(bool value);
    QSize sizeHint() const override { return {18, 18}; }

Q_SIGNALS:
    void proposed(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override { }

private:
    bool _value = false;
};

// A row of a check box and a title that can refuse to be ticked: while the
// may-tick flag is false a ticked box may still be unticked, but a tick shows
// the refusal message as a warning toast and changes nothing.
class StCheckBoxListTile : public QWidget
{
    Q_OBJECT
public:
    StCheckBoxListTile(const QString &title, bool value, bool mayTick,
                       const QString &refusalMessage, QWidget *parent = nullptr);

    bool value() const { return _value; }
    // The screen passes a new state; no change is reported for it.
    void setValue(bool value);
    bool mayTick() const { return _mayTick; }
    void setMayTick(bool mayTick);
    QString refusalMessage() const { return _refusalMessage; }
    void setRefusalMessage(const QString &message) { _refusalMessage = message; }

    StText *title() const { return _title; }
    StCheckBox *box() const { return _box; }

Q_SIGNALS:
    // After every accepted change, with the new state.
    void changed(bool value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _onRowTap();
    void _onProposal(bool proposed);
    void _accept(bool value);
    void _refuse();

    StCheckBox *_box;
    StText *_title;
    bool _value;
    bool _mayTick;
    QString _refusalMessage;
    bool _pressed = false;
};
