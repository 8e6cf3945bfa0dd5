/*
 * Shows the rows of the current tab in a scroll area and turns mouse, keyboard and file drops into
 * selection changes and signals. rebuild pulls names, empty flags and preset uses from the data
 * provider, grows a pool of rows, refreshes each one, then hides the rows the search filter
 * rejects and lays out the rest. The selection itself lives in the provider and is changed through
 * its onCheck, allCheck and clear calls. Positions always index the full list, while _shown holds
 * the filtered positions in order and drives layout, hit tests and keyboard moves.
 */
#include "file_manage_list_widget.h"

#include "file_manage_list_item_widget.h"
#include "file_manage_rules.h"
#include "preset_drag_data.h"
#include "provider/device_data_provider.h"
#include "style/app_style.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "widget/slim_scroll_bar.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {

int listCommand(FileManageEnum tab)
{
    // Any value outside the three tabs falls back to the preset list.
    switch (tab) {
    case FileManageEnum::presetManage:
        return DeviceCommand::presetList;
    case FileManageEnum::soundCloneManage:
        return DeviceCommand::cloneList;
    case FileManageEnum::irManage:
        return DeviceCommand::irList;
    }
    return DeviceCommand::presetList;
}

// The accent outline around the whole list while it would take a drop.
class DropFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppStyle::accent(), 2, Qt::DashLine));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
};

// The local files a drag carries; empty when it carries anything else.
QStringList localFiles(const QMimeData *mime)
{
    QStringList paths;
    // A single non-local URL makes the whole drag count as carrying no files.
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

// A drag this program started (presets on their way out).
bool startedHere(const QDropEvent *event)
{
    // A drag whose source is a widget of this program counts, and so does one that PresetDragData
    // recognises as its own.
    return event->source() || PresetDragData::isOwn(event->mimeData());
}

bool isShiftKey(int key)
{
    return key == Qt::Key_Shift;
}

// Qt reports both Control keys as Key_Control and both Command keys as
// Key_Meta (on macOS the two are swapped, which keeps Cmd+A working).
bool isSelectAllModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Meta;
}

} // namespace

FileManageListWidget::FileManageListWidget(FileManageEnum tab, DeviceDataProvider *data,
                                           QWidget *parent)
    : QScrollArea(parent)
    , _tab(tab)
    , _data(data)
    , _deviceManager(&ZkDeviceManager::instance())
    , _rowsHost(new QWidget)
    , _dropFrame(new DropFrame(this))
{
    setObjectName(u"fileManageList"_s);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new SlimScrollBar(Qt::Vertical, this));
    setFocusPolicy(Qt::StrongFocus);
    _rowsHost->setObjectName(u"fileManageListRows"_s);
    _rowsHost->setAutoFillBackground(false);
    setWidget(_rowsHost);
    // The scroll area does not size the rows host; _layoutRows does, to the height of the shown
    // rows.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    // Drops arrive at the viewport, in its coordinates, and reach the handlers below.
    viewport()->setAcceptDrops(true);
    _dropFrame->setObjectName(u"fileManageDropFrame"_s);
    // The frame lies over the list but lets clicks through to the rows beneath.
    _dropFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    _dropFrame->hide();
    // The first tab entry also clears any selection the provider holds and asks the device for the
    // list before the first rebuild.
    _enterTab();
    rebuild();
}

void FileManageListWidget::setTab(FileManageEnum tab)
{
    if (tab == _tab)
        return;
    _tab = tab;
    // The current mark is cleared before the pooled rows are reused for another tab, so no reused
    // row keeps the frame.
    setCurrentPosition(-1);
    _enterTab();
    verticalScrollBar()->setValue(0);
    rebuild();
}

void FileManageListWidget::_enterTab()
{
    _rangeAnchor = -1;
    if (_data) {
        // Selection belongs to one tab: entering a tab clears it in the provider, and the signal
        // tells the page.
        _data->clearSelectList();
        Q_EMIT selectionCleared();
    }
    setFocus(Qt::OtherFocusReason);
    // With no device there is no request, and the list shows whatever the provider already holds.
    if (ZkDevice *device = _deviceManager->getCurrentDevice())
        device->requestMessage(listCommand(_tab));
}

FileManageListItemWidget *FileManageListWidget::row(int position) const
{
    // Only positions below _shownRows count: pooled rows beyond the current list's length exist
    // but are never returned.
    return position >= 0 && position < _shownRows ? _rows.at(position) : nullptr;
}

void FileManageListWidget::rebuild()
{
    QStringList names;
    QList<bool> empty;
    QList<PresetUse> uses;
    if (_data) {
        switch (_tab) {
        case FileManageEnum::presetManage:
            names.reserve(_data->presetList().size());
            uses.reserve(_data->presetList().size());
            for (const auto &item : std::as_const(_data->presetList())) {
                names.append(item.name);
                // The use is looked up by the position being appended, which is uses.size() before
                // the append; an unknown use becomes an empty PresetUse.
                uses.append(_data->presetUse(int(uses.size())).value_or(PresetUse()));
            }
            break;
        case FileManageEnum::soundCloneManage:
            for (const auto &item : std::as_const(_data->soundCloneList())) {
                names.append(item.scName);
                // Only the slot tabs fill empty flags; on the preset tab empty.value(i) gives
                // false.
                empty.append(item.isEmpty);
            }
            break;
        case FileManageEnum::irManage:
            for (const auto &item : std::as_const(_data->irList())) {
                names.append(item.irName);
                empty.append(item.isEmpty);
            }
            break;
        }
    }
    const QSet<int> selected =
        _data ? QSet<int>(_data->selectSet().cbegin(), _data->selectSet().cend()) : QSet<int>();
    const bool showCheckBox = _tab == FileManageEnum::presetManage;
    const int count = int(names.size());

    // Rows are only ever added: a shorter list leaves the surplus rows in the pool, hidden below.
    while (_rows.size() < count) {
        auto *row = new FileManageListItemWidget(
            int(_rows.size()),
            [this](int position, bool value, Qt::KeyboardModifiers modifiers) {
                _onCheck(position, value, modifiers);
            },
            _rowsHost);
        row->setDoubleClickAction([this](int position, QPoint) {
            setFocus(Qt::MouseFocusReason);
            setCurrentPosition(position);
            Q_EMIT rowDoubleClicked(position);
        });
        row->setDragAction([this](int position) { return _dragOut(position); });
        row->setContextMenuAction([this](int position, QPoint globalPosition) {
            setFocus(Qt::MouseFocusReason);
            setCurrentPosition(position);
            Q_EMIT contextMenuRequested(position, globalPosition);
        });
        _rows.append(row);
    }
    for (int i = 0; i < count; ++i)
        _rows.at(i)->setData(FileManageRules::rowNumber(_tab, i), names.at(i), selected.contains(i),
                             showCheckBox, empty.value(i), uses.value(i));

    QList<int> shown;
    shown.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (_matchesFilter(i))
            shown.append(i);
    }
    for (int i = 0; i < _rows.size(); ++i)
        _rows.at(i)->setVisible(i < count && _matchesFilter(i));
    // Rows are placed again only when the filtered positions or the list length changed, so a
    // plain selection update moves nothing.
    const bool layoutChanged = shown != _shown || count != _shownRows;
    _shownRows = count;
    _shown = std::move(shown);
    if (layoutChanged)
        _layoutRows();
    // A current row that is gone or filtered out is cleared; then, while the list has focus, the
    // first shown row becomes current.
    if (_current >= count || (_current >= 0 && !_shown.contains(_current)))
        setCurrentPosition(-1);
    if (_current < 0 && hasFocus() && !_shown.isEmpty())
        setCurrentPosition(_shown.first());
}

bool FileManageListWidget::_matchesFilter(int position) const
{
    if (_filter.isEmpty())
        return true;
    // The filter reads what setData stored on the row, so rebuild refreshes rows before filtering;
    // a case-insensitive match in number or name keeps the row.
    FileManageListItemWidget *item = _rows.value(position);
    return item
        && (item->number().contains(_filter, Qt::CaseInsensitive)
            || item->name().contains(_filter, Qt::CaseInsensitive));
}

void FileManageListWidget::setFilter(const QString &text)
{
    // Surrounding spaces are dropped, so "ab " and "ab" filter alike and the second causes no
    // rebuild.
    const QString trimmed = text.trimmed();
    if (trimmed == _filter)
        return;
    _filter = trimmed;
    verticalScrollBar()->setValue(0);
    rebuild();
}

void FileManageListWidget::setCurrentPosition(int position)
{
    if (position == _current)
        return;
    // value gives null for -1 or any position past the pool, so there is then no old mark to
    // clear.
    if (FileManageListItemWidget *old = _rows.value(_current))
        old->setCurrent(false);
    _current = position;
    if (FileManageListItemWidget *now = row(position)) {
        now->setCurrent(true);
        now->setFocusMarkShown(hasFocus());
        // Asks for the row's centre with a margin of half a row plus the spacing, so the whole row
        // and the gap around it come into view.
        ensureVisible(0, now->y() + now->height() / 2, 0, now->height() / 2 + rowSpacing);
    }
}

FileManageListItemWidget *FileManageListWidget::rowAt(QPoint viewportPoint) const
{
    // Hit tests only the shown rows, in row-host coordinates; a point in the gap between rows hits
    // none.
    const QPoint inHost = _rowsHost->mapFrom(viewport(), viewportPoint);
    for (const int position : _shown) {
        FileManageListItemWidget *item = _rows.at(position);
        if (item->geometry().contains(inHost))
            return item;
    }
    return nullptr;
}

void FileManageListWidget::clearSelection()
{
    // Nothing to clear: no rebuild and no signal.
    if (!_data || _data->selectSet().isEmpty())
        return;
    _data->clearSelectList();
    _rangeAnchor = -1;
    _keyAnchor = -1;
    rebuild();
    Q_EMIT selectionCleared();
}

void FileManageListWidget::_layoutRows()
{
    const int pitch = FileManageListItemWidget::barHeight + rowSpacing;
    const int width = viewport()->width();
    const int shown = int(_shown.size());
    // Three shown rows give a height of 3 × (36 + rowSpacing) − rowSpacing, with no gap after the
    // last; no rows give height 0.
    _rowsHost->resize(width, std::max(shown * pitch - rowSpacing, 0));
    for (int i = 0; i < shown; ++i)
        _rows.at(_shown.at(i))
            ->setGeometry(0, i * pitch, width, FileManageListItemWidget::barHeight);
}

void FileManageListWidget::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    _layoutRows();
    // The drop frame covers the whole widget, so it follows each resize.
    _dropFrame->setGeometry(rect());
}

void FileManageListWidget::_showDrop(int rowPosition, bool whole)
{
    // Only the rows that lose or gain the outline repaint; the whole-list frame is set on every
    // call.
    if (rowPosition != _dropRow) {
        if (FileManageListItemWidget *old = row(_dropRow))
            old->setDropTarget(false);
        _dropRow = rowPosition;
        if (FileManageListItemWidget *now = row(rowPosition))
            now->setDropTarget(true);
    }
    _dropWhole = whole;
    _dropFrame->setGeometry(rect());
    _dropFrame->setVisible(whole);
    if (whole)
        _dropFrame->raise();
}

bool FileManageListWidget::_dragOut(int position)
{
    // Only presets are dragged out; on the other tabs the press stays a possible tap.
    if (_tab != FileManageEnum::presetManage || !_data)
        return false;
    QList<int> positions;
    // A selected row takes the whole selection along, in ascending order; an unselected row goes
    // alone and the selection stays as it is.
    if (_data->selectSet().contains(position)) {
        positions = _data->selectSet();
        std::sort(positions.begin(), positions.end());
    } else {
        positions = {position};
    }
    Q_EMIT dragOutRequested(positions);
    // True as soon as the page is asked, so the row drops its press and its release selects
    // nothing.
    return true;
}

void FileManageListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Presets dragged out of this program never come back in as files: their
    // files are only written while the drag goes on. Every other drag of files
    // is taken, so that a wrong one can be told where it goes.
    if (startedHere(event) || localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Runs the move handling at once, so the outline appears on entry and not only at the first
    // move.
    dragMoveEvent(event);
}

void FileManageListWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (startedHere(event)) {
        event->ignore();
        return;
    }
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    FileManageListItemWidget *over = rowAt(event->position().toPoint());
    // Even a refused kind keeps the drag accepted, so the drop reaches dropEvent and the page can
    // say where such files belong; only the outline differs.
    switch (FileManageRules::dropKind(_tab, paths, over != nullptr)) {
    case FileManageRules::Drop::presetAtRow:
    case FileManageRules::Drop::slotFile:
        _showDrop(over->position(), false);
        break;
    case FileManageRules::Drop::presetFiles:
        _showDrop(-1, true);
        break;
    case FileManageRules::Drop::refused:
        _showDrop(-1, false);
        break;
    }
}

void FileManageListWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    QScrollArea::dragLeaveEvent(event);
    _showDrop(-1, false);
}

void FileManageListWidget::dropEvent(QDropEvent *event)
{
    if (startedHere(event)) {
        event->ignore();
        return;
    }
    const QStringList paths = localFiles(event->mimeData());
    FileManageListItemWidget *over = rowAt(event->position().toPoint());
    // The outline is cleared before any check, so no mark stays after the drop, whatever it
    // carries.
    _showDrop(-1, false);
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // -1 means the drop landed between or below the rows.
    Q_EMIT filesDropped(paths, over ? over->position() : -1);
}

bool FileManageListWidget::_shiftHeld(Qt::KeyboardModifiers modifiers) const
{
    // Shift counts when the list saw its key go down or when the click's modifiers carry it.
    return _pressedKeys.contains(Qt::Key_Shift) || modifiers.testFlag(Qt::ShiftModifier);
}

void FileManageListWidget::_onCheck(int position, bool value, Qt::KeyboardModifiers modifiers)
{
    setFocus(Qt::MouseFocusReason);
    setCurrentPosition(position);
    // A click ends any keyboard range.
    _keyAnchor = -1;
    if (!_data)
        return;
    const bool shiftHeld = _shiftHeld(modifiers);
    // The first shift-click of a range anchors at the last entry of the provider's selection list,
    // or at the clicked row when nothing is selected; the anchor stays until Shift is released or
    // the focus leaves.
    if (shiftHeld && _rangeAnchor == -1)
        _rangeAnchor = _data->selectSet().isEmpty() ? position : _data->selectSet().last();
    _data->onCheck(_tab, value, position, shiftHeld, _rangeAnchor);
}

int FileManageListWidget::_pageRows() const
{
    const int pitch = FileManageListItemWidget::barHeight + rowSpacing;
    // Whole rows that fit the viewport, at least one: a 300-pixel viewport with a 40-pixel pitch
    // gives 7.
    return std::max(viewport()->height() / pitch, 1);
}

void FileManageListWidget::_moveTo(int shownIndex, bool extend)
{
    if (_shown.isEmpty())
        return;
    // The index is into the shown rows and clamped, so Page Up near the top lands on the first
    // shown row and Page Down near the end on the last.
    const int target = _shown.at(std::clamp(shownIndex, 0, int(_shown.size()) - 1));
    // With no current row the move starts at the target itself, so a range begins there.
    const int from = _current >= 0 ? _current : target;
    setCurrentPosition(target);
    if (!extend || !_data) {
        _keyAnchor = -1;
        return;
    }
    if (_tab != FileManageEnum::presetManage) {
        // One slot at a time: the selection follows the current row.
        _data->onCheck(_tab, true, target, false, -1);
        return;
    }
    // The first shifted move anchors at the row it leaves and selects that row.
    if (_keyAnchor == -1) {
        _keyAnchor = from;
        _data->onCheck(_tab, true, from, false, -1);
    }
    // The rows the range leaves as it shrinks towards its anchor.
    const int oldLow = std::min(_keyAnchor, from), oldHigh = std::max(_keyAnchor, from);
    const int newLow = std::min(_keyAnchor, target), newHigh = std::max(_keyAnchor, target);
    // With anchor 2, from 6 and target 4, rows 5 and 6 are unselected if selected, then 2 to 4 are
    // selected as a range.
    for (int p = oldLow; p <= oldHigh; ++p) {
        if ((p < newLow || p > newHigh) && _data->selectSet().contains(p))
            _data->onCheck(_tab, false, p, false, -1);
    }
    _data->onCheck(_tab, true, target, true, _keyAnchor);
}

bool FileManageListWidget::_navigate(QKeyEvent *event)
{
    const qsizetype index = _shown.indexOf(_current);
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    // With no current shown row, Up goes to the last row and Down, Page Up and Page Down go to the
    // first.
    const bool none = index < 0;
    switch (event->key()) {
    case Qt::Key_Up:
        _moveTo(none ? int(_shown.size()) - 1 : int(index) - 1, extend);
        return true;
    case Qt::Key_Down:
        _moveTo(none ? 0 : int(index) + 1, extend);
        return true;
    case Qt::Key_PageUp:
        _moveTo(none ? 0 : int(index) - _pageRows(), extend);
        return true;
    case Qt::Key_PageDown:
        _moveTo(none ? 0 : int(index) + _pageRows(), extend);
        return true;
    case Qt::Key_Home:
        _moveTo(0, extend);
        return true;
    case Qt::Key_End:
        _moveTo(int(_shown.size()) - 1, extend);
        return true;
    default:
        return false;
    }
}

void FileManageListWidget::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    // Held arrows and page keys walk on; every other key acts once.
    if (_navigate(event))
        return;
    // Repeats of other keys are dropped, so a held F2 or Delete asks only once.
    if (event->isAutoRepeat())
        return;
    // The set of held keys lets Ctrl+A or Cmd+A be recognised whichever key goes down first, and
    // lets clicks see Shift.
    _pressedKeys.insert(event->key());
    switch (event->key()) {
    case Qt::Key_Space:
        // On the preset tab Space toggles the current row; on the slot tabs it only selects it and
        // never unselects.
        if (_data && _current >= 0) {
            const bool selected = _data->selectSet().contains(_current);
            if (_tab == FileManageEnum::presetManage)
                _data->onCheck(_tab, !selected, _current, false, -1);
            else if (!selected)
                _data->onCheck(_tab, true, _current, false, -1);
        }
        return;
    case Qt::Key_Escape:
        clearSelection();
        return;
    case Qt::Key_F2:
        Q_EMIT renameRequested();
        return;
    case Qt::Key_Delete:
        Q_EMIT deleteRequested();
        return;
    case Qt::Key_Menu:
        if (FileManageListItemWidget *item = row(_current))
            Q_EMIT contextMenuRequested(_current, item->mapToGlobal(item->barRect().center()));
        return;
    default:
        break;
    }
    const bool modifierHeld =
        std::any_of(_pressedKeys.cbegin(), _pressedKeys.cend(), isSelectAllModifierKey)
        || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    // Select all works only on the preset tab.
    if (modifierHeld && _pressedKeys.contains(Qt::Key_A) && _tab == FileManageEnum::presetManage
        && _data) {
        // During a search, select all means the rows the search shows.
        if (_filter.isEmpty())
            _data->allCheck();
        else
            _data->allCheckAmong(_shown);
    }
}

void FileManageListWidget::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    if (event->isAutoRepeat())
        return;
    // Releasing Shift ends the range: the next shift-click starts a new one.
    if (std::any_of(_pressedKeys.cbegin(), _pressedKeys.cend(), isShiftKey)
        || isShiftKey(event->key()))
        _rangeAnchor = -1;
    // Releasing any key while Shift is recorded as held also resets the click anchor above; the
    // keyboard range ends only when Shift itself goes up.
    if (isShiftKey(event->key()))
        _keyAnchor = -1;
    _pressedKeys.remove(event->key());
}

void FileManageListWidget::_showFocusMark()
{
    if (FileManageListItemWidget *item = row(_current))
        item->setFocusMarkShown(hasFocus());
}

void FileManageListWidget::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    // Focus from any source makes the first shown row current when none is, so the arrows start
    // from it.
    if (_current < 0 && !_shown.isEmpty())
        setCurrentPosition(_shown.first());
    _showFocusMark();
}

void FileManageListWidget::focusOutEvent(QFocusEvent *event)
{
    QScrollArea::focusOutEvent(event);
    _showFocusMark();
    // Keys released elsewhere never reach the list: none may stay held, and a
    // Shift let go elsewhere ends its range as well.
    if (_pressedKeys.contains(Qt::Key_Shift))
        _rangeAnchor = -1;
    _keyAnchor = -1;
    _pressedKeys.clear();
}
