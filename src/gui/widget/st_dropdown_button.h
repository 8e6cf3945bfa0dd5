#pragma once

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QHBoxLayout;
class StText;

// A grey button showing a face; a click opens the list of entries under it on
// a dark panel, and choosing one reports its value.
class StDropdownButton : public QWidget
{
    Q_OBJECT
public:
    struct Entry
    {
        QVariant value;
        QString label;
    };

    explicit StDropdownButton(QWidget *parent = nullptr);

    QList<Entry> entries() const { return _entries; }
    void setEntries(const QList<Entry> &entries);
    QVariant currentValue() const { return _current; }
    void setCurrentValue(const QVariant &value);

    // What the closed button shows. Without one set, the current entry's label
    // and an arrow. The button takes ownership.
    void setFace(QWidget *face);
    QWidget *face() const { return _face; }

    void openMenu();
    void closeMenu();
    // The open list, or null.
    QWidget *menu() const { return _menu; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void changed(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _choose(const QVariant &value);
    void _refreshDefaultFace();

    QList<Entry> _entries;
    QVariant _current;
    QHBoxLayout *_layout;
    QWidget *_face = nullptr;
    StText *_defaultLabel = nullptr;
    QPointer<QWidget> _menu;
    bool _pressed = false;
};
