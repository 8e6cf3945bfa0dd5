#pragma once

#include "history/history_record.h"

#include <QList>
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

Q_SIGNALS:
    void loaded();

private:
    enum Column { timeColumn, deviceColumn, whatColumn, countColumn, undoColumn };
    void _fill(QList<HistoryOperation> operations, int generation);
    void _addBatch(int generation);
    void _expand(QTreeWidgetItem *item);
    void _clicked(QTreeWidgetItem *item, int column);

    QTreeWidget *_list;
    StText *_empty;
    QList<HistoryOperation> _pending;
    int _generation = 0;
    bool _loaded = false;
};
