#pragma once

#include "file_manage_rules.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QHBoxLayout;

// A button of the action bar: its icon tinted in the button's colour, a
// 4-pixel gap and its label. White when it works now and grey when not; the
// destructive buttons red, and red at 70 % when they do not work.
class FileManageControlButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int iconSize = 20;
    static constexpr int iconGap = 4;

    FileManageControlButton(const FileManageRules::Button &button, QWidget *parent = nullptr);

    FileManageRules::Action action() const { return _button.action; }
    bool isDestructive() const { return _button.destructive; }
    QColor colour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Drawn once per icon, colour and pixel ratio for the whole program: the
    // bar is rebuilt on every tab change.
    static QPixmap _tintedIcon(const QString &path, const QColor &colour, qreal devicePixelRatio);

    FileManageRules::Button _button;
};

// The action bar of the file manage page: a dark rounded bar with the tab's
// buttons in one row, spread to the ends on the preset tab and evenly with
// space around them on the others. A tap runs the button's action only while
// the button is enabled.
class FileManageControlPad : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 52;
    static constexpr int padding = 24;
    static constexpr qreal radius = 8;

    struct Actions
    {
        std::function<void()> import;
        std::function<void()> exportPresets;
        std::function<void()> rename;
        std::function<void()> reset;
        std::function<void()> remove;
    };

    FileManageControlPad(FileManageEnum tab, Actions actions, QWidget *parent = nullptr);

    FileManageEnum tab() const { return _tab; }
    // Rebuilds the buttons for another tab.
    void setTab(FileManageEnum tab);
    // Enables the buttons by the rules for this state of the lists.
    void refresh(const FileManageRules::Selection &selection);

    QList<FileManageControlButton *> buttons() const { return _buttons; }
    FileManageControlButton *button(FileManageRules::Action action) const;

Q_SIGNALS:
    // The buttons were made anew (a tab change): the page orders the focus chain.
    void rebuilt();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _build();
    void _run(FileManageRules::Action action);

    FileManageEnum _tab;
    Actions _actions;
    QHBoxLayout *_row;
    QList<FileManageControlButton *> _buttons;
};
