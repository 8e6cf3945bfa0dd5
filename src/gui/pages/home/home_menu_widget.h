#pragma once

#include <QWidget>

class HomeMenuItem;
class QAction;
class QMenu;

// The menu at the foot of the guide column. Hovering its "Menu" row opens a
// popup beside the guide column with "Back Up Device", "Restore from Backup",
// Help (Manual, Feedback), Open Preset File…, About and Language (English,
// 中文). While the popup is open the row is highlighted.
class HomeMenuWidget : public QWidget
{
    Q_OBJECT
public:
    // Where the popup opens, from the row's top left corner.
    static constexpr QPoint popupOffset {180, -52};

    explicit HomeMenuWidget(QWidget *parent = nullptr);
    ~HomeMenuWidget() override;

    bool isOpen() const { return _open; }
    // The popup, made the first time it is needed (the first screen does not show it).
    QMenu *menu();
    HomeMenuItem *row() const { return _row; }

    // What hovering the row does.
    void openMenu();

    // The entries' actions.
    void openManual();
    void openFeedback();
    void openPresetFile(); // the chain of a .prst file, with or without a device
    void openAbout();
    void chooseLanguage(const QString &languageCode);

Q_SIGNALS:
    void openChanged(bool open);

private:
    void _setOpen(bool open);
    void _buildMenu();

    HomeMenuItem *_row;
    QMenu *_menu = nullptr;
    bool _open = false;
};

// The visible "Menu" row: icon, 8-pixel gap, "Menu", free space, the arrow.
class HomeMenuItem : public QWidget
{
    Q_OBJECT
public:
    explicit HomeMenuItem(QWidget *parent = nullptr);

    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }

Q_SIGNALS:
    void hovered();
    void activated();

protected:
    void enterEvent(QEnterEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool _highlighted = false;
};
