#pragma once

#include "ui_boundary/ui_facade.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QTimer;
class QVariantAnimation;
class RootNavigator;
class StText;
class PictureIcon;

// The animated toast body: icon, 8-pixel gap and at most four lines of text in
// a pill-shaped box. From the moment it is inserted it slides up from the bottom
// edge while fading in, then at once slides back down while fading out.
class ToastWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxLines = 4;
    static constexpr int iconSize = 24;
    static constexpr int gap = 8;
    static constexpr int margin = 8;

    ToastWidget(const QString &message, ToastMessageType type, QWidget *layer);
    ~ToastWidget() override;

    static QString iconPath(ToastMessageType type);

    ToastMessageType type() const { return _type; }
    StText *textElement() const { return _text; }
    PictureIcon *icon() const { return _icon; }
    // 1.0 is the bottom edge of the layer, 0.8 the top of the slide.
    qreal alignmentY() const;
    qreal opacity() const;
    QVariantAnimation *controller() const { return _controller; }

    // Runs the animation backwards from where it is.
    void hideAnimated();

    // Adds a button after the text ("Undo"): the toast then moves from the
    // navigator's overlay, which takes no pointer input, to `host` (the window)
    // above everything and takes clicks. A click runs the action and hides the
    // toast.
    void addAction(const QString &text, std::function<void()> action, QWidget *host);
    QAbstractButton *actionButton() const { return _action; }
    // The pointer is over the toast or its button has the focus.
    bool isHeld() const { return _held; }

Q_SIGNALS:
    void heldChanged(bool held);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _place();
    void _updateHeld();

    ToastMessageType _type;
    PictureIcon *_icon;
    StText *_text;
    QAbstractButton *_action = nullptr;
    QVariantAnimation *_controller;
    QGraphicsOpacityEffect *_opacity;
    qreal _progress = 0;
    bool _held = false;
    bool _hovered = false;
    bool _focused = false;
};

// At most one toast at a time: a new one removes the one on screen at once
// (without its hide animation) and is itself removed after the toast duration.
class ToastOverlay : public QObject
{
    Q_OBJECT
public:
    explicit ToastOverlay(RootNavigator *navigator);

    void showToast(const QString &message, ToastMessageType type);
    ToastWidget *currentToast() const { return _current; }
    // Gives the success toast on screen a button (its "Undo") and keeps it for
    // Durations::toastAction from now, and on while the pointer or the focus is
    // on it (then a toast's time from when they leave, but never less than
    // what the action time had left); false when no success toast is showing or
    // it has a button already.
    bool offerAction(const QString &text, std::function<void()> action);

Q_SIGNALS:
    void toastRemoved();

private:
    void _removeCurrent();
    void _onHeld(bool held);

    RootNavigator *_navigator;
    QPointer<ToastWidget> _current;
    QTimer *_removalTimer;
    int _remainingWhenHeld = 0;
};
