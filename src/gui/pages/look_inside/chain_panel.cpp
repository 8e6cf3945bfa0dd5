/*
 * Draws a preset's effect chain as a sideways-scrolling row of coloured blocks and lists the
 * selected block's parameters below it. ChainBlocksView keeps a copy of the chain's slots and the
 * selected index. It emits selectedChanged whenever a click, an arrow key or setChain moves the
 * selection. ChainPanel listens to that signal twice: once to rebuild its column of ChainParamRow
 * widgets from its own copy of the chain, and once to scroll the chosen block into view. Each
 * ChainParamRow works out its name, value text and fill fraction when it is built, and afterwards
 * only paints them.
 */
#include "chain_panel.h"

#include "resource/localizations.h"
#include "style/app_style.h"
#include "widget/slim_scroll_bar.h"
#include "widget/st_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Block geometry in pixels. A block's left edge sits at slot × 106, so blocks 0, 1 and 2 start at
// x 0, 106 and 212.
constexpr int blockWidth = 92;
constexpr int blockHeight = 64;
constexpr int blockGap = 14;
// Fixed height of one parameter row.
constexpr int rowHeight = 34;

// The Chinese name is used only when the interface is Chinese and the catalogue gives one.
// Otherwise the English name is used, even under a Chinese interface.
QString paramName(const ChainParam &param)
{
    return ZkLocalizations::isChinese() && !param.nameZh.isEmpty() ? param.nameZh : param.name;
}

} // namespace

// ---- ChainBlocksView ------------------------------------------------------------

ChainBlocksView::ChainBlocksView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"chainBlocks"_s);
    setFocusPolicy(Qt::StrongFocus);
}

void ChainBlocksView::setChain(const PresetChain &chain)
{
    // _selected is reset before select() so that select(0) is not dropped by its "already
    // selected" check. This way a new chain always announces its first block. For an empty chain,
    // select(-1) meets _selected == -1 and emits nothing, so listeners must handle that case
    // themselves.
    _slots = chain.slots;
    _selected = -1;
    // The width hint depends on the slot count, so the layout is told to ask for it again.
    updateGeometry();
    select(_slots.isEmpty() ? -1 : 0);
}

void ChainBlocksView::select(int slot)
{
    // Out-of-range indices and the current selection are ignored, so the signal fires only on a
    // real change. -1 is allowed and means no selection.
    if (slot < -1 || slot >= int(_slots.size()) || slot == _selected)
        return;
    _selected = slot;
    update();
    Q_EMIT selectedChanged(slot);
}

QRect ChainBlocksView::blockRect(int slot) const
{
    // Blocks sit 4 px below the top, leaving room above and below within the 72 px height hint.
    // Example: slot 3 gives QRect(318, 4, 92, 64).
    return QRect(slot * (blockWidth + blockGap), 4, blockWidth, blockHeight);
}

QSize ChainBlocksView::sizeHint() const
{
    // An empty chain still reserves one block's width, so the row never collapses to zero.
    const int count = std::max(1, int(_slots.size()));
    // The last block has no gap after it. Ten slots give 10 × 106 − 14 = 1046 px wide and 64 + 8 =
    // 72 px high.
    return {count * (blockWidth + blockGap) - blockGap, blockHeight + 8};
}

QSize ChainBlocksView::minimumSizeHint() const
{
    // The widget refuses to shrink below the full row, which is why ChainPanel puts it in a scroll
    // area.
    return sizeHint();
}

QColor ChainBlocksView::categoryColor(const std::optional<QString> &category)
{
    // Categories are matched case-insensitively, so "amp" and "AMP" give the same colour. CAB and
    // IR share one colour.
    static const QList<std::pair<QString, QColor>> colors {
        {u"DYN"_s, QColor(0xC9, 0xA2, 0x27)},   {u"DRV"_s, QColor(0xE0, 0x6C, 0x1F)},
        {u"AMP"_s, QColor(0xC6, 0x3B, 0x32)},   {u"CAB"_s, QColor(0x8D, 0x6E, 0x4E)},
        {u"IR"_s, QColor(0x8D, 0x6E, 0x4E)},    {u"EQ"_s, QColor(0x4E, 0x9A, 0x52)},
        {u"MOD"_s, QColor(0x3F, 0x7F, 0xC4)},   {u"DLY"_s, QColor(0x2E, 0x9C, 0xA8)},
        {u"RVB"_s, QColor(0x6A, 0x5A, 0xC8)},   {u"VOL"_s, QColor(0x7A, 0x7A, 0x7A)},
        {u"Clone"_s, QColor(0xA8, 0x4C, 0x9E)},
    };
    if (category) {
        for (const auto &[name, color] : colors) {
            if (name.compare(*category, Qt::CaseInsensitive) == 0)
                return color;
        }
    }
    // A missing or unlisted category falls back to a neutral grey.
    return QColor(0x55, 0x55, 0x55);
}

QString ChainBlocksView::blockName(const ChainSlot &slot)
{
    // Empty slots are checked first, so an empty slot is never shown with a module name or id.
    if (PresetChainReader::isEmpty(slot))
        return ZkLocalizations::tr(u"Empty slot");
    // The "Unknown module" text is built even when the module name exists, and is only used when
    // it does not.
    return slot.module.value_or(ZkLocalizations::tr(u"Unknown module %1").arg(slot.fxid));
}

void ChainBlocksView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < int(_slots.size()); ++i) {
        const ChainSlot &slot = _slots.at(i);
        // The 1 px inset keeps the 2 px selection outline inside the block's own rectangle.
        const QRectF r = QRectF(blockRect(i)).adjusted(1, 1, -1, -1);
        // The signal's path between blocks.
        if (i > 0) {
            // The connector runs from the previous block's right edge across the gap to this
            // block's left edge, at mid-height.
            p.setPen(QPen(AppStyle::grey(), 2));
            p.drawLine(QPointF(r.left() - blockGap, r.center().y()),
                       QPointF(r.left(), r.center().y()));
        }
        QColor fill = categoryColor(slot.category);
        if (!slot.on)
            fill = fill.darker(260);
        // Only the selected block gets an outline; the others are drawn as fill alone.
        p.setPen(i == _selected ? QPen(AppStyle::textPrimary(), 2) : Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, 6, 6);
        const QColor text = slot.on ? AppStyle::textPrimary() : AppStyle::grey();
        p.setPen(text);
        p.setFont(AppStyle::sourceFont(10, 600));
        // The top line shows category (or "?"), the slot label, and "Off" for a switched-off
        // block. The module name takes the remaining height and wraps onto further lines.
        p.drawText(r.adjusted(6, 4, -6, 0), Qt::AlignLeft | Qt::AlignTop,
                   slot.category.value_or(u"?"_s) + u"  "_s
                       + PresetChainReader::slotLabel(slot.slot)
                       + (slot.on ? QString() : u"  "_s + ZkLocalizations::tr(u"Off")));
        p.setFont(AppStyle::sourceFont(12, 500));
        p.drawText(r.adjusted(6, 20, -6, -4), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                   blockName(slot));
    }
}

void ChainBlocksView::mousePressEvent(QMouseEvent *event)
{
    for (int i = 0; i < int(_slots.size()); ++i) {
        // Hit-testing uses the same rectangles as painting. Clicks in the gaps, or below and
        // beside the blocks, select nothing.
        if (blockRect(i).contains(event->position().toPoint())) {
            select(i);
            return;
        }
    }
}

void ChainBlocksView::keyPressEvent(QKeyEvent *event)
{
    // Left and Right stop at the first and last block. At either end, and for any other key, the
    // event goes to QWidget so enclosing widgets can still handle it.
    if (event->key() == Qt::Key_Left && _selected > 0)
        select(_selected - 1);
    else if (event->key() == Qt::Key_Right && _selected + 1 < int(_slots.size()))
        select(_selected + 1);
    else
        QWidget::keyPressEvent(event);
}

// ---- ChainParamRow --------------------------------------------------------------

ChainParamRow::ChainParamRow(const ChainParam &param, QWidget *parent)
    : QWidget(parent)
    , _name(paramName(param))
    , _value(param.value ? PresetChainReader::valueText(param) : ZkLocalizations::tr(u"(no value)"))
{
    setObjectName(u"chainParamRow"_s);
    // A fraction is set only when there is a value and a non-empty range. Example: min 0, max 10,
    // value 2.5 gives 0.25; value 12 is clamped to 1.0. When max ≤ min, the bar stays empty and
    // the value is drawn grey, even though a value exists.
    if (param.value && param.max > param.min)
        _fraction = std::clamp((*param.value - param.min) / (param.max - param.min), 0.0, 1.0);
    // The tooltip shows the catalogue range even for a parameter with no value.
    setToolTip(ZkLocalizations::tr(u"%1 to %2, in steps of %3")
                   .arg(QString::number(param.min), QString::number(param.max),
                        QString::number(param.step)));
}

QSize ChainParamRow::sizeHint() const
{
    return {420, rowHeight};
}

void ChainParamRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // The row has three columns: a 140 px name, a track, and a 100 px right-aligned value. At the
    // 420 px hint, the track is 420 − 140 − 100 − 12 = 168 px wide. It never becomes narrower than
    // 20 px.
    const double nameWidth = 140;
    const double valueWidth = 100;
    p.setFont(AppStyle::sourceFont(13));
    p.setPen(AppStyle::textSecondary());
    p.drawText(QRectF(r.left(), r.top(), nameWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               _name);
    const QRectF track(r.left() + nameWidth, r.center().y() - 3,
                       std::max(20.0, r.width() - nameWidth - valueWidth - 12), 6);
    p.setPen(Qt::NoPen);
    p.setBrush(AppStyle::nearBlack());
    p.drawRoundedRect(track, 3, 3);
    // The accent fill covers the track from the left in proportion to the fraction.
    if (_fraction) {
        p.setBrush(AppStyle::accent());
        p.drawRoundedRect(
            QRectF(track.topLeft(), QSizeF(track.width() * *_fraction, track.height())), 3, 3);
    }
    p.setPen(_fraction ? AppStyle::textPrimary() : AppStyle::grey());
    p.drawText(QRectF(r.right() - valueWidth, r.top(), valueWidth, r.height()),
               Qt::AlignRight | Qt::AlignVCenter, _value);
}

// ---- ChainPanel -----------------------------------------------------------------

ChainPanel::ChainPanel(const PresetChain &chain, QWidget *parent)
    : QWidget(parent)
    , _chain(chain)
    , _title(new StText(chain.name.isEmpty() ? ZkLocalizations::tr(u"(no name)") : chain.name,
                        StTextStyle::base18(), {}, 1, this))
    , _facts(new StText(ZkLocalizations::tr(u"%1 · firmware %2 · volume %3 · %4 BPM")
                            .arg(chain.model, chain.version)
                            .arg(chain.volume)
                            .arg(chain.bpm),
                        StTextStyle::base13Light(), {}, 2, this))
    , _blocks(new ChainBlocksView)
    , _blocksArea(new QScrollArea(this))
    , _slotTitle(new StText(QString(), StTextStyle::base15(), {{}, 600, {}}, 1, this))
    , _params(new QWidget(this))
    , _paramLayout(new QVBoxLayout(_params))
{
    // Object names give style sheets and lookups a fixed handle on each part.
    setObjectName(u"chainPanel"_s);
    _title->setObjectName(u"chainTitle"_s);
    _facts->setObjectName(u"chainFacts"_s);
    _slotTitle->setObjectName(u"chainSlotTitle"_s);
    _paramLayout->setContentsMargins(0, 0, 0, 0);
    _paramLayout->setSpacing(0);
    // A device preset has ten slots, wider than the dialog: the row scrolls
    // sideways.
    _blocksArea->setObjectName(u"chainBlocksArea"_s);
    _blocksArea->setFrameShape(QFrame::NoFrame);
    // Not resizable, so the blocks keep their full hinted width and the area scrolls instead of
    // squeezing them.
    _blocksArea->setWidgetResizable(false);
    _blocksArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes the slim bar as its horizontal scroll bar, in place of the default
    // one.
    _blocksArea->setHorizontalScrollBar(new SlimScrollBar(Qt::Horizontal, _blocksArea));
    // The block row itself takes keyboard focus; the area does not, so arrow keys reach
    // ChainBlocksView.
    _blocksArea->setFocusPolicy(Qt::NoFocus);
    _blocksArea->viewport()->setAutoFillBackground(false);
    _blocksArea->setWidget(_blocks);
    _blocks->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(_title);
    layout->addWidget(_facts);
    layout->addSpacing(8);
    layout->addWidget(_blocksArea);
    layout->addSpacing(8);
    layout->addWidget(_slotTitle);
    layout->addWidget(_params);
    layout->addStretch(1);
    // This is connected before setChain so that the first selection made by setChain fills the
    // parameter list.
    connect(_blocks, &ChainBlocksView::selectedChanged, this, &ChainPanel::_showParams);
    _blocks->setChain(chain);
    // The row is sized by hand because a non-resizable scroll area does not resize its widget.
    _blocks->resize(_blocks->sizeHint());
    _blocksArea->setFixedHeight(_blocks->height());
    // This is connected only after setChain, so opening the panel does not scroll; only later
    // selections do.
    connect(_blocks, &ChainBlocksView::selectedChanged, this, &ChainPanel::_revealBlock);
    // An empty chain emits no selection, so the panel sets this message itself.
    if (chain.slots.isEmpty())
        _slotTitle->setText(ZkLocalizations::tr(u"This preset has no effect slots."));
}

QList<ChainParamRow *> ChainPanel::paramRows() const
{
    // Only direct children of the parameter container are returned, and these are exactly the rows
    // _showParams adds.
    return _params->findChildren<ChainParamRow *>(Qt::FindDirectChildrenOnly);
}

QString ChainPanel::heading() const
{
    return _title->text();
}

void ChainPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Room for the scroll bar only when the row is wider than the panel, so a
    // short chain looks as it did without one.
    const int bar =
        _blocks->width() > width() ? _blocksArea->horizontalScrollBar()->sizeHint().height() : 0;
    _blocksArea->setFixedHeight(_blocks->height() + bar);
}

void ChainPanel::_revealBlock(int slot)
{
    if (slot < 0)
        return;
    // Half a gap beyond the block shows that the chain goes on.
    const QRect block = _blocks->blockRect(slot);
    // The block's centre is kept visible with a horizontal margin of half the block plus 24 px.
    // Example: slot 3 (centre x 364) keeps x 294 to 434 in view.
    _blocksArea->ensureVisible(block.center().x(), block.center().y(), block.width() / 2 + 24, 0);
}

void ChainPanel::_showParams(int slot)
{
    // The old rows are removed from the layout before deletion. The list is empty the first time
    // this runs.
    for (ChainParamRow *row : paramRows()) {
        _paramLayout->removeWidget(row);
        delete row;
    }
    // With no selection, the rows stay cleared and the slot title keeps its previous text.
    if (slot < 0 || slot >= _chain.slots.size())
        return;
    const ChainSlot &chainSlot = _chain.slots.at(slot);
    _slotTitle->setText(
        ZkLocalizations::tr(u"Slot %1: %2 (%3)")
            .arg(PresetChainReader::slotLabel(slot), ChainBlocksView::blockName(chainSlot),
                 chainSlot.on ? ZkLocalizations::tr(u"On") : ZkLocalizations::tr(u"Off"))
        + (chainSlot.params.isEmpty()
               ? u" · "_s + ZkLocalizations::tr(u"no parameters the catalogue knows")
               : QString()));
    // Rows are parented to the parameter container so that paramRows() finds them.
    for (const ChainParam &param : chainSlot.params)
        _paramLayout->addWidget(new ChainParamRow(param, _params));
}
