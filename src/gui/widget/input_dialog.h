#pragma once

#include "dialog_frame.h"

#include <QLineEdit>

#include <functional>

class RootNavigator;
class StButton;
class StText;

// A one-line field for item names. An edit (typing, pasting, dropping) that
// would leave any character outside the item-name set in the field is refused
// whole; deleting is always accepted. At most 20 characters: a longer paste is
// cut at 20, and nothing is added to a full field.
class ItemNameField : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int maxLength = 20;

    explicit ItemNameField(const QString &text, QWidget *parent = nullptr);

    // What an edit turning `before` into `after` leaves in the field.
    static QString filterEdit(const QString &before, const QString &after);
    // True when `after` is `before` with one stretch added at one place.
    static bool isInsertion(const QString &before, const QString &after);

    // Draws the underline in the error colour while the error line shows.
    void setErrorShown(bool shown);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _onEdited(const QString &text);

    QString _accepted;
    bool _errorShown = false;
};

// Title, name field and "Cancel" / "OK". "OK" with an empty field shows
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
                QWidget *parent = nullptr);

    static NavigatorRoute *show(RootNavigator *navigator, const QString &title,
                                const QString &initialText,
                                std::function<void(const QString &)> confirm,
                                std::function<void()> cancel);

    StText *titleText() const { return _title; }
    ItemNameField *field() const { return _field; }
    StText *errorText() const { return _error; }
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
    StButton *_cancel;
    StButton *_ok;
    std::function<void(const QString &)> _confirmAction;
    std::function<void()> _cancelAction;
    bool _closed = false;
};
