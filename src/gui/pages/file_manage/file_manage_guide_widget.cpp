/*
 * Builds the tab column: one guide item per tab from the rules' tab list, then a history entry
 * that opens the history page over the window instead of switching tabs. A tap on a tab entry
 * stores its position, moves the highlight to that entry alone and hands the page the tab at that
 * position.
 */
#include "file_manage_guide_widget.h"

#include "file_manage_rules.h"
#include "pages/history/history_page.h"
#include "pages/home/file_guide_item.h"
#include "resource/localizations.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FileManageGuideWidget::FileManageGuideWidget(std::function<void(FileManageEnum)> onTap,
                                             QWidget *parent)
    : QWidget(parent)
    , _onTap(std::move(onTap))
{
    setObjectName(u"fileManageGuide"_s);
    setFixedWidth(columnWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(4);
    const QList<FileManageEnum> tabs = FileManageRules::tabs();
    // Each entry's index is its position in the tab list, which _onItemTap maps back to the tab;
    // the first entry starts highlighted because _highlighted starts at 0.
    for (int i = 0; i < tabs.size(); ++i) {
        auto *item = new FileGuideItem(
            i, ZkLocalizations::tr(FileManageRules::tabTitle(tabs.at(i))), i == _highlighted,
            [this](int position) { _onItemTap(position); }, this);
        column->addWidget(item);
        _items.append(item);
    }
    // Not a tab: the history opens over the window.
    auto *history = new FileGuideItem(
        int(tabs.size()), ZkLocalizations::tr(u"History"), false,
        [](int) { HistoryPage::open(); }, this);
    history->setObjectName(u"historyGuideItem"_s);
    column->addWidget(history);
    column->addStretch(1);
}

void FileManageGuideWidget::_onItemTap(int position)
{
    _highlighted = position;
    // Only tab entries are in _items, so the history entry never takes the highlight.
    for (FileGuideItem *item : std::as_const(_items))
        item->setSelected(item->index() == position);
    if (_onTap)
        _onTap(FileManageRules::tabs().at(position));
}
