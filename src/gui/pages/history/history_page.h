#pragma once

#include "history/history_record.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class StText;

// The history of changes: the operations newest first (time, device, what, item
// count), each expandable to its entries and with its "Undo". Shown as a panel
// over the window; the list is read on the history's worker and filled in
// batches, so a long history never stalls the window.
class HistoryPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 820;
    static constexpr int listHeight = 460;
    // Rows added per turn of the event loop.
    static constexpr int batchSize = 400;

    explicit HistoryPage(QWidget *parent = nullptr);

    // Opens the page over the main window (through the root navigator).
    static HistoryPage *open();

    QTreeWidget *list() const { return _list; }
    // True once the last read has been shown whole.
    bool isLoaded() const { return _loaded; }
    // Reads the history again.
    void reload();
    // Why the operation in the row cannot be undone (undone already, or what
    // it replaced is not known); empty when it can.
    QString undoBlock(int row) const;

Q_SIGNALS:
    void loaded();

protected:
    // Enter and Space on a row undo it, as a click on its "Undo".
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Column { timeColumn, deviceColumn, whatColumn, countColumn, undoColumn };
    void _fill(QList<HistoryOperation> operations, int generation);
    void _addBatch(int generation);
    void _expand(QTreeWidgetItem *item);
    void _clicked(QTreeWidgetItem *item, int column);
    void _undoRow(QTreeWidgetItem *item, bool fromKeyboard);
    void _showUndo(QTreeWidgetItem *item, const QString &block);
    void _applyBlocks(QHash<qint64, QString> blocks);

    QTreeWidget *_list;
    StText *_empty;
    QList<HistoryOperation> _pending;
    int _generation = 0;
    QSet<qint64> _undone;
    QHash<qint64, QString> _blocks;
    bool _loaded = false;
};
