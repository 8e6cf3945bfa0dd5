#pragma once

#include <QAbstractButton>

#include <functional>

// One entry of the home page's guide column: its title in "Source" 15 with a
// 16-pixel margin; selected, a dark orange-brown fill with an accent line on the
// right edge and the title in the normal text colour; otherwise no fill and a
// grey title. A tap hands the entry's index to the tap action.
class HomeGuideItem : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int margin = 16;
    static constexpr int edgeLineWidth = 3;

    HomeGuideItem(int index, const QString &title, bool selected, std::function<void(int)> onTap,
                  QWidget *parent = nullptr);

    int index() const { return _index; }
    QString title() const { return text(); }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QColor selectedFill();

protected:
    enum class Look { edgeLine, rounded };
    HomeGuideItem(Look look, int index, const QString &title, bool selected,
                  std::function<void(int)> onTap, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Look _look;
    int _index;
    bool _selected;
    std::function<void(int)> _onTap;
};
