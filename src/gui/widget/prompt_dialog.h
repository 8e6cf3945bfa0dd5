#pragma once

#include "dialog_frame.h"

#include <functional>

class QKeyEvent;
class RootNavigator;
class StButton;
class StText;

// A title, a text and "Cancel" / "OK". Each button closes the dialog first and
// runs its action right after the event that closed it. "OK" is the default:
// it has the focus when the dialog opens, and Return or Enter press it (or the
// button that has the focus); Escape goes back as a tap beside the panel does.
class PromptDialog : public DialogFrame
{
    Q_OBJECT
public:
    PromptDialog(const QString &title, const QString &content, std::function<void()> confirm,
                 std::function<void()> cancel, QWidget *parent = nullptr);

    static NavigatorRoute *show(RootNavigator *navigator, const QString &title,
                                const QString &content, std::function<void()> confirm,
                                std::function<void()> cancel, bool barrierDismissible);

    StText *titleText() const { return _title; }
    StText *contentText() const { return _content; }
    StButton *okButton() const { return _ok; }
    StButton *cancelButton() const { return _cancel; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _close(const std::function<void()> &action);

    StText *_title;
    StText *_content;
    StButton *_cancel;
    StButton *_ok;
    std::function<void()> _confirmAction;
    std::function<void()> _cancelAction;
    bool _closed = false;
};

// The "Cancel" / "OK" row shared by the prompt and input dialogs.
QWidget *makeDialogButtonRow(StButton **cancel, StButton **ok, QWidget *parent);

// Return or Enter in a dialog of the "Cancel" / "OK" row: presses the button
// that has the focus, else "OK". True when the key was taken.
bool pressDefaultButton(QKeyEvent *event, StButton *cancel, StButton *ok);

// Closes the dialog's route, then runs `action` once the current event is over.
void closeDialogThenRun(QWidget *dialog, std::function<void()> action);
