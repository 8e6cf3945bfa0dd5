#pragma once

#include "look_inside/preset_chain.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class StText;

// The row of blocks of a preset's chain in device order: each block shows its
// module's name on its category's colour; a switched-off block is dimmed. A
// click or the arrow keys select a block.
class ChainBlocksView : public QWidget
{
    Q_OBJECT
public:
    explicit ChainBlocksView(QWidget *parent = nullptr);

    void setChain(const PresetChain &chain);
    int selected() const { return _selected; }
    void select(int slot);
    QRect blockRect(int slot) const;
    int blockCount() const { return int(_slots.size()); }

    // The colour of a catalogue category ("AMP", "DRV", ...).
    static QColor categoryColor(const std::optional<QString> &category);
    // The name a block shows: the module's, or its id when the catalogue lacks it.
    static QString blockName(const ChainSlot &slot);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void selectedChanged(int slot);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<ChainSlot> _slots;
    int _selected = -1;
};

// One parameter of the selected block: its name (the Chinese one where the
// catalogue has it), its value with unit, and a bar between min and max.
class ChainParamRow : public QWidget
{
    Q_OBJECT
public:
    ChainParamRow(const ChainParam &param, QWidget *parent = nullptr);

    QString name() const { return _name; }
    QString valueText() const { return _value; }
    // Where the value sits between min and max (0..1); none for a missing value.
    std::optional<double> fraction() const { return _fraction; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _name;
    QString _value;
    std::optional<double> _fraction;
};

// The whole chain: the preset's name and facts, the blocks (scrolled sideways
// when the chain is wider than the dialog), and the selected block's parameters
// below them.
class ChainPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ChainPanel(const PresetChain &chain, QWidget *parent = nullptr);

    ChainBlocksView *blocks() const { return _blocks; }
    QScrollArea *blocksArea() const { return _blocksArea; }
    QList<ChainParamRow *> paramRows() const;
    QString heading() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _showParams(int slot);
    void _revealBlock(int slot);

    PresetChain _chain;
    StText *_title;
    StText *_facts;
    ChainBlocksView *_blocks;
    QScrollArea *_blocksArea;
    StText *_slotTitle;
    QWidget *_params;
    QVBoxLayout *_paramLayout;
};
