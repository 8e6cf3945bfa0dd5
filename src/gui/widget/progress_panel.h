#pragma once

#include "dialog_frame.h"
#include "ui_boundary/ui_facade.h"

class StButton;
class StText;
class LinearProgressBar;

// The panel of the progress dialogs of the long transfers: a header strip with
// the title, the message, a 12-pixel bar with round ends and an orange count or
// percentage text. It offers no way to close it; its owner closes its route.
// A workflow that can stop offers "Cancel", which asks it to stop once.
class ProgressPanel : public DialogFrame
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 550;

    explicit ProgressPanel(const ProgressInfo &info, QWidget *parent = nullptr);

    void setInfo(const ProgressInfo &info);

    StText *title() const { return _title; }
    StText *message() const { return _message; }
    StText *countText() const { return _count; }
    StButton *cancelButton() const { return _cancelButton; }
    double fraction() const;

private:
    StText *_title;
    StText *_message;
    LinearProgressBar *_bar;
    StText *_count;
    StButton *_cancelButton;
    std::function<void()> _cancel;
    bool _cancelRequested = false;
};

// A thin horizontal bar with round ends, filled from the left to `fraction`.
class LinearProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit LinearProgressBar(QWidget *parent = nullptr);

    double fraction() const { return _fraction; }
    void setFraction(double fraction);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _fraction = 0;
};
