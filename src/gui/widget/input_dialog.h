#pragma once

#include "dialog_frame.h"

#include <QLineEdit>

#include <functional>

class RootNavigator;
class StButton;
class StText;

// A one-line field for item names. An edit (typing, pasting, dropping) that
// would leave any character outside the item-name set in the field is refused
// whole; deleting is always accepted. At most as many characters as the device
// keeps of the name (20 by default): a longer paste is cut there, and nothing is
// added to a full field. A longer initial name stands until it is edited.
class ItemNameField : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int maxLength = 20;

    explicit ItemNameField(const QString &text, QWidget *parent = nullptr);

    // What an edit turning `before` into `after` leaves in a field of at most
    // `limit` characters.
    static QString filterEdit(const QString &before, const QString &after, int limit = maxLength);
    void setLimit(int limit) { _limit = limit; }
    int limit() const { return _limit; }
    // True when `after` is `before` with one stretch added at one place.
    static bool isInsertion(const QString &before, const QString &after);

    // Draws the underline in the error colour while the error line shows.
    void setErrorShown(bool shown);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _onEdited(const QString &text);

    QString _accepted;
    int _limit = maxLength;
    bool _errorShown = false;
};

// Title, name field with a counter of its characters against what the device
// keeps ("7/10"), and "Cancel" / "OK". "OK" with an empty field shows
// "Cannot enter empty characters" and keeps the dialog; otherwise the confirm
// action receives the text as entered, after the dialog has closed. The field
// opens with its text selected and is named by the title for screen readers;
// Return or Enter press "OK" (or the button that has the focus).
class InputDialog : public DialogFrame
{
    Q_OBJECT
public:
    InputDialog(const QString &title, const QString &initialText,
                std::function<void(const QString &)> confirm, std::function<void()> cancel,
                QWidget *parent = nullptr, int maxLength = ItemNameField::maxLength);

    static NavigatorRoute *show(RootNavigator *navigator, const QString &title,
                                const QString &initialText,
                                std::function<void(const QString &)> confirm,
                                std::function<void()> cancel,
                                int maxLength = ItemNameField::maxLength);

    StText *titleText() const { return _title; }
    ItemNameField *field() const { return _field; }
    StText *errorText() const { return _error; }
    StText *counterText() const { return _counter; }
    StButton *okButton() const { return _ok; }
    StButton *cancelButton() const { return _cancel; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _onOk();
    void _onCancel();

    StText *_title;
    ItemNameField *_field;
    StText *_error;
    StText *_counter;
    StButton *_cancel;
    StButton *_ok;
    std::function<void(const QString &)> _confirmAction;
    std::function<void()> _cancelAction;
    bool _closed = false;
};
