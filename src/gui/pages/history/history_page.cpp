/*
 * Lists the recorded operations in a tree and runs undo from it. reload bumps a generation counter
 * and reads the history asynchronously. _fill drops stale results, works out which operations are
 * already undone, queues the rows in _pending and adds them in batches on zero-delay timers.
 * Meanwhile blocksInto fetches why each remaining operation cannot be undone, and _applyBlocks
 * paints that into the Undo column. An operation's entry rows load on its first expand; clicks on
 * the Undo column and Return, Enter or Space all go through _undoRow, which either explains the
 * block or undoes and reloads.
 */
#include "history_page.h"

#include "extension/ex_string.h"
#include "history/history_recorder.h"
#include "history/history_undo.h"
#include "history_actions.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "widget/dialog_frame.h"
#include "widget/root_navigator.h"
#include "widget/st_button.h"
#include "widget/st_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Item data roles, always stored on column 0 of top-level rows: the operation id and whether its
// entries were fetched.
constexpr int idRole = Qt::UserRole;
constexpr int loadedRole = Qt::UserRole + 1;
constexpr int blockRole = Qt::UserRole + 2; // why the row cannot be undone; empty: it can

// The operations undone already: an undo's operation counts unless a newer undo
// (a redo) took it back in turn. The listing is newest first.
QSet<qint64> undoneOperations(const QList<HistoryOperation> &operations)
{
    // Example, newest first: op 9 undoes 5, op 5 undoes 3, op 3 is plain. At 9, 9 is not undone,
    // so 5 is inserted; at 5, 5 is in the set, so its undo of 3 is skipped and 3 counts as not
    // undone. This relies on the newest-first order.
    QSet<qint64> undone;
    for (const HistoryOperation &operation : operations) {
        if (operation.undoOf != 0 && !undone.contains(operation.id))
            undone.insert(operation.undoOf);
    }
    return undone;
}

QCoro::Task<> blocksInto(QPointer<HistoryPage> page, QList<qint64> ids,
                         std::function<void(QHash<qint64, QString>)> fill)
{
    // Only ids not already undone are passed in; undone rows get their reason from _showUndo
    // instead.
    QCoro::Task<QList<HistoryOperation>> loading = HistoryRecorder::instance().loadAll(ids);
    const QList<HistoryOperation> operations = co_await loading;
    QHash<qint64, QString> blocks;
    for (const HistoryOperation &operation : operations) {
        const QStringList reasons = HistoryUndo::blocks(operation);
        if (!reasons.isEmpty())
            blocks.insert(operation.id, reasons.join(u'\n'));
    }
    // fill runs only while the page lives; the caller's lambda also checks the generation.
    if (page)
        fill(std::move(blocks));
}

QCoro::Task<> readInto(QPointer<HistoryPage> page,
                       std::function<void(QList<HistoryOperation>)> fill,
                       std::function<void(QString)> cannotOpen)
{
    // A history that cannot be opened is no empty history.
    QCoro::Task<QString> checking = HistoryRecorder::instance().openProblem();
    const QString problem = co_await checking;
    if (!problem.isEmpty()) {
        if (page)
            cannotOpen(problem);
        co_return;
    }
    QCoro::Task<QList<HistoryOperation>> listing = HistoryRecorder::instance().list();
    QList<HistoryOperation> operations = co_await listing;
    if (page)
        fill(std::move(operations));
}

QCoro::Task<> entriesInto(QPointer<HistoryPage> page, qint64 id,
                          std::function<void(QList<HistoryEntry>)> fill)
{
    // The rows show texts: the contents stay on disk.
    QCoro::Task<std::optional<HistoryOperation>> loading =
        HistoryRecorder::instance().load(id, HistoryStore::Contents::left);
    const std::optional<HistoryOperation> operation = co_await loading;
    if (page && operation)
        fill(operation->entries);
}

QCoro::Task<> undoThenReload(QPointer<HistoryPage> page, qint64 id)
{
    // The undo's own toast reports the outcome; the list is read again whatever it was, so a
    // cancelled or failed undo also refreshes.
    QCoro::Task<bool> undoing = HistoryActions::undo(id);
    co_await undoing;
    if (page)
        page->reload();
}

} // namespace

HistoryPage::HistoryPage(QWidget *parent)
    : QWidget(parent)
    , _list(new QTreeWidget(this))
    , _empty(new StText(ZkLocalizations::tr(u"No changes recorded yet"), StTextStyle::base15(), {},
                        2, this))
{
    setObjectName(u"historyPage"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *title = new StText(ZkLocalizations::tr(u"History"), StTextStyle::base18(), {}, 1, this);
    title->setObjectName(u"historyTitle"_s);
    column->addWidget(title);

    _list->setObjectName(u"historyList"_s);
    // Five columns match the Column enum; the last has an empty header and holds the Undo link.
    _list->setColumnCount(5);
    _list->setHeaderLabels({ZkLocalizations::tr(u"Time"), ZkLocalizations::tr(u"Device"),
                            ZkLocalizations::tr(u"What"), ZkLocalizations::tr(u"Items"),
                            QString()});
    _list->setUniformRowHeights(true);
    _list->setFixedHeight(listHeight);
    _list->setRootIsDecorated(true);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the What column stretches; the others keep the fixed widths set below.
    _list->header()->setStretchLastSection(false);
    _list->header()->setSectionResizeMode(whatColumn, QHeaderView::Stretch);
    _list->setColumnWidth(timeColumn, 170);
    _list->setColumnWidth(deviceColumn, 110);
    _list->setColumnWidth(countColumn, 50);
    _list->setColumnWidth(undoColumn, 70);
    _list->setStyleSheet(u"QTreeWidget { background: %1; color: %2; border: none; }"
                         u"QHeaderView::section { background: %1; color: %3; border: none; }"_s.arg(
                             AppStyle::panel().name(), AppStyle::textPrimary().name(),
                             AppStyle::textSecondary().name()));
    connect(_list, &QTreeWidget::itemExpanded, this, &HistoryPage::_expand);
    connect(_list, &QTreeWidget::itemClicked, this, &HistoryPage::_clicked);
    // The filter catches activation keys before the tree handles them itself.
    _list->installEventFilter(this);
    column->addWidget(_list);
    _empty->setObjectName(u"historyEmpty"_s);
    // Stays hidden until a read finds no operations or the history cannot be opened.
    _empty->hide();
    column->addWidget(_empty);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new StButton(ZkLocalizations::tr(u"Close"), StButton::Look::outlined, this);
    close->setObjectName(u"historyClose"_s);
    // Closes by popping this page's route; does nothing when the page is not on a route.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (NavigatorRoute *route = NavigatorRoute::of(this))
            route->popSelf();
    });
    buttons->addWidget(close);
    column->addLayout(buttons);
    // The first read starts at once; rows appear later, when the read completes.
    reload();
}

HistoryPage *HistoryPage::open()
{
    // Returns null without a navigator; otherwise the DialogFrame owns the page and the navigator
    // receives the frame.
    RootNavigator *navigator = RootNavigator::current();
    if (!navigator)
        return nullptr;
    auto *frame = new DialogFrame(panelWidth);
    auto *page = new HistoryPage(frame);
    frame->body()->addWidget(page);
    navigator->push(frame, DialogFrame::routeOptions(true));
    return page;
}

void HistoryPage::reload()
{
    // Each reload takes a new generation; callbacks and batches carrying an older one are ignored,
    // so a slow earlier read cannot overwrite a newer one.
    const int generation = ++_generation;
    // Stays false until every row of this read is added or the open problem is shown.
    _loaded = false;
    const QPointer<HistoryPage> self = this;
    std::function<void(QList<HistoryOperation>)> fill =
        [self, generation](QList<HistoryOperation> operations) {
            // This only checks that the page lives; _fill compares the generation itself.
            if (self)
                self->_fill(std::move(operations), generation);
        };
    std::function<void(QString)> cannotOpen = [self, generation](QString problem) {
        if (!self || generation != self->_generation)
            return;
        // A history that cannot be opened shows its problem in the empty label instead of rows,
        // and still counts as loaded.
        self->_list->clear();
        self->_empty->setText(problem);
        self->_empty->show();
        self->_loaded = true;
        Q_EMIT self->loaded();
    };
    readInto(self, fill, cannotOpen);
}

void HistoryPage::_fill(QList<HistoryOperation> operations, int generation)
{
    if (generation != _generation)
        return; // a newer read is on its way
    _list->clear();
    // _undone must be set before _addBatch, because _showUndo reads it for every new row.
    _undone = undoneOperations(operations);
    QList<qint64> ids;
    for (const HistoryOperation &operation : std::as_const(operations)) {
        if (!_undone.contains(operation.id))
            ids << operation.id;
    }
    // Rows are taken from the front of _pending; until blocksInto answers, new rows take their
    // reasons from _blocks as last applied.
    _pending = std::move(operations);
    _empty->setText(ZkLocalizations::tr(u"No changes recorded yet"));
    // The text is reset because cannotOpen may have replaced it; the label shows only for a
    // history with no operations.
    _empty->setVisible(_pending.isEmpty());
    // The first batch goes in at once; later ones follow on the event loop.
    _addBatch(generation);
    const QPointer<HistoryPage> self = this;
    std::function<void(QHash<qint64, QString>)> fill = [self,
                                                        generation](QHash<qint64, QString> blocks) {
        if (self && generation == self->_generation)
            self->_applyBlocks(std::move(blocks));
    };
    // The reasons arrive asynchronously and are applied to the top-level rows present at that
    // moment; rows added afterwards read _blocks in _addBatch.
    blocksInto(self, ids, fill);
}

void HistoryPage::_showUndo(QTreeWidgetItem *item, const QString &block)
{
    const qint64 id = item->data(0, idRole).toLongLong();
    // An undone operation's own reason overrides any block, so its link reads Undone and stays
    // grey.
    const bool undone = _undone.contains(id);
    const QString reason = undone ? ZkLocalizations::tr(u"This operation has been undone") : block;
    item->setData(0, blockRole, reason);
    item->setText(undoColumn,
                  undone ? ZkLocalizations::tr(u"Undone") : ZkLocalizations::tr(u"Undo"));
    // Accent marks a link that can be clicked; grey marks a blocked or undone operation.
    item->setForeground(undoColumn, reason.isEmpty() ? AppStyle::accent() : AppStyle::grey());
    item->setToolTip(undoColumn, reason);
    // A screen reader reads the reason where a mouse user sees it on hover.
    item->setData(undoColumn, Qt::AccessibleDescriptionRole, reason);
}

void HistoryPage::_applyBlocks(QHash<qint64, QString> blocks)
{
    // Kept so that batches added after this point pick up their reasons too.
    _blocks = std::move(blocks);
    for (int i = 0; i < _list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = _list->topLevelItem(i);
        _showUndo(item, _blocks.value(item->data(0, idRole).toLongLong()));
    }
}

QString HistoryPage::undoBlock(int row) const
{
    QTreeWidgetItem *item = _list->topLevelItem(row);
    // topLevelItem returns null for a row out of range, which gives an empty reason.
    return item ? item->data(0, blockRole).toString() : QString();
}

bool HistoryPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _list || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Space)
        return QWidget::eventFilter(watched, event);
    QTreeWidgetItem *item = _list->currentItem();
    // An entry's row undoes its operation, as the link on the operation's row.
    while (item && item->parent())
        item = item->parent();
    // Auto-repeat is ignored so a held key cannot start several undos; these keys are swallowed
    // either way, even when no row is current.
    if (item && !key->isAutoRepeat())
        _undoRow(item, true);
    return true;
}

void HistoryPage::_undoRow(QTreeWidgetItem *item, bool fromKeyboard)
{
    // blockRole holds the reason set by _showUndo; empty means the operation can be undone.
    const QString block = item->data(0, blockRole).toString();
    if (!block.isEmpty()) {
        // A mouse user reads the reason on the greyed link; a keyboard user hears it.
        if (fromKeyboard)
            ExString::showWarningToast(block);
        return;
    }
    // The page goes in as a QPointer, so the reload is skipped if the page closed during the undo.
    undoThenReload(this, item->data(0, idRole).toLongLong());
}

void HistoryPage::_addBatch(int generation)
{
    // A batch timer left over from an older read stops here.
    if (generation != _generation)
        return;
    QList<QTreeWidgetItem *> items;
    // Example: 1000 pending operations with batchSize 400 go in as 400, 400 and 200 over three
    // turns of the event loop.
    const qsizetype count = std::min<qsizetype>(batchSize, _pending.size());
    for (qsizetype i = 0; i < count; ++i) {
        const HistoryOperation &operation = _pending.at(i);
        auto *item = new QTreeWidgetItem;
        item->setText(timeColumn, operation.time.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
        item->setText(deviceColumn, operation.port);
        item->setToolTip(deviceColumn, operation.model + u' ' + operation.firmware);
        // A batch stopped part way (a crash, a power cut) says so: its undo puts
        // back what it sent.
        item->setText(whatColumn,
                      HistoryActions::kindTitle(operation.kind) + u"  "_s
                          + (operation.finished
                                 ? QString()
                                 : ZkLocalizations::tr(u"(stopped before it finished)") + u' ')
                          + operation.what);
        item->setText(countColumn, QString::number(operation.entryCount));
        item->setData(0, idRole, operation.id);
        _showUndo(item, _blocks.value(operation.id));
        // Shows the expand arrow before any children exist; _expand creates them on demand.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        items << item;
    }
    _pending.remove(0, count);
    // Each batch's rows are inserted with one call.
    _list->addTopLevelItems(items);
    // loaded is emitted once, after the last batch.
    if (_pending.isEmpty()) {
        _loaded = true;
        Q_EMIT loaded();
        return;
    }
    // The zero delay yields to the event loop between batches; the timer is tied to this page and
    // does not fire once the page is gone.
    QTimer::singleShot(0, this, [this, generation] { _addBatch(generation); });
}

void HistoryPage::_expand(QTreeWidgetItem *item)
{
    // Child rows and operations fetched already are skipped; loadedRole is set before the read, so
    // a quick collapse and re-expand does not fetch twice.
    if (item->parent() || item->data(0, loadedRole).toBool())
        return;
    item->setData(0, loadedRole, true);
    // The item pointer is not kept: a reload may replace the rows before the entries arrive, so
    // the row is found again by id, and the entries are dropped if none matches.
    const QPointer<QTreeWidget> list = _list;
    const qint64 id = item->data(0, idRole).toLongLong();
    std::function<void(QList<HistoryEntry>)> fill = [list, id](QList<HistoryEntry> entries) {
        if (!list)
            return;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *top = list->topLevelItem(i);
            if (top->data(0, idRole).toLongLong() != id)
                continue;
            for (const HistoryEntry &entry : entries) {
                auto *child = new QTreeWidgetItem(top);
                child->setText(whatColumn, historyEntryText(entry));
                // Only non-preset entries whose content changed with no known previous state get
                // the warning tooltip.
                if (entry.item != ItemKind::preset && entry.contentChanged && !entry.beforeKnown)
                    child->setToolTip(
                        whatColumn,
                        ZkLocalizations::tr(
                            u"What the slot held before is not known to this program"));
            }
            return;
        }
    };
    entriesInto(this, id, fill);
}

void HistoryPage::_clicked(QTreeWidgetItem *item, int column)
{
    // Only the Undo column of an operation row acts; clicks on entry rows are ignored.
    if (column != undoColumn || item->parent())
        return;
    _undoRow(item, false);
}
