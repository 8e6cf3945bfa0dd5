#pragma once

#include "dialog_frame.h"
#include "ui_boundary/ui_facade.h"

#include <functional>

class StButton;
class StText;
class QScrollArea;

// The result of a batch that failed in part: a title, what happened, a list of
// the failed items each with its reason (scrolled when long), "Close" and, when
// offered, "Retry failed". Each button closes the dialog first; the retry runs
// right after the event that closed it.
class FailureListDialog : public DialogFrame
{
    Q_OBJECT
public:
    static constexpr int listHeight = 180;

    FailureListDialog(const QString &title, const QString &summary, const QList<FailedItem> &failed,
                      std::function<void()> retry, QWidget *parent = nullptr);

    static NavigatorRoute *show(RootNavigator *navigator, const QString &title,
                                const QString &summary, const QList<FailedItem> &failed,
                                std::function<void()> retry);

    StText *titleText() const { return _title; }
    StText *summaryText() const { return _summary; }
    // One line per failed item: "name: reason".
    QList<StText *> itemTexts() const { return _items; }
    StButton *closeButton() const { return _closeButton; }
    // nullptr when no retry is offered.
    StButton *retryButton() const { return _retryButton; }

private:
    void _close(const std::function<void()> &action);

    StText *_title;
    StText *_summary;
    QList<StText *> _items;
    StButton *_closeButton;
    StButton *_retryButton = nullptr;
    std::function<void()> _retry;
    bool _closed = false;
};
