/*
 * Builds the home page's guide column and keeps its entries in step with the PageProvider. The
 * constructor lays out the white-tinted logo, a layout for the entries and the menu, then calls
 * rebuild. rebuild recreates the entries only when the provider's titles changed, and always
 * matches the selection to the provider's current index. A tap first updates the provider's index,
 * then uses the tapped entry's translated title to tell the owner which content to show.
 */
#include "home_guide_widget.h"

#include "home_guide_item.h"
#include "home_menu_widget.h"
#include "resource/localizations.h"
#include "resource/resFunction.h"
#include "startup_preload.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HomeGuideWidget::HomeGuideWidget(PageProvider *pageProvider,
                                 std::function<void(HomeContentEnum)> onTap, QWidget *parent)
    : QWidget(parent)
    , _pageProvider(pageProvider)
    , _onTap(std::move(onTap))
{
    setObjectName(u"homeGuideWidget"_s);
    setFixedWidth(columnWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, logoGap, 0, 0);
    column->setSpacing(0);

    _logo = new QLabel(this);
    _logo->setObjectName(u"homeLogo"_s);
    _logo->setFixedSize(logoSize);
    _logo->setAlignment(Qt::AlignCenter);
    // The pixmap is made for the device pixel ratio the widget has at construction time.
    _logo->setPixmap(logoPixmap(devicePixelRatioF()));
    column->addWidget(_logo, 0, Qt::AlignHCenter);
    column->addSpacing(logoGap);

    _entries = new QVBoxLayout;
    _entries->setSpacing(0);
    column->addLayout(_entries);
    column->addStretch(1);

    _menu = new HomeMenuWidget(this);
    column->addWidget(_menu);

    rebuild();
}

QPixmap HomeGuideWidget::logoPixmap(qreal devicePixelRatio)
{
    QImage source = StartupPreload::takeImage(resPath(QString::fromUtf16(logoAsset)));
    // A null image gives an empty pixmap, which leaves the label blank.
    if (source.isNull())
        return {};
    // Example: logoSize 130×40 at ratio 2 gives a 260×80 target; KeepAspectRatio fits the picture
    // inside it.
    const QSize target = (QSizeF(logoSize) * devicePixelRatio).toSize();
    // Converted to premultiplied ARGB so the SourceIn fill below can be painted onto it.
    QImage image = source.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // White wherever the drawing is, keeping its edges' transparency.
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), Qt::white);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // With the ratio set, the pixmap shows at logoSize in logical pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

void HomeGuideWidget::rebuild()
{
    const QStringList &titles = _pageProvider->pageTitles;
    // Entries are kept when the titles match one for one, in order; only the selection is
    // refreshed then.
    bool sameTitles = titles.size() == _items.size();
    for (int i = 0; sameTitles && i < titles.size(); ++i)
        sameTitles = _items.at(i)->title() == titles.at(i);

    if (!sameTitles) {
        // The tapped entry may be the one going away: delete it once its click is over.
        for (HomeGuideItem *item : std::as_const(_items)) {
            _entries->removeWidget(item);
            // Hidden at once so it disappears before the deferred delete runs.
            item->hide();
            item->deleteLater();
        }
        _items.clear();
        for (int i = 0; i < titles.size(); ++i) {
            auto *item = new HomeGuideItem(
                i, titles.at(i), false, [this](int index) { _onItemTap(index); }, this);
            _entries->addWidget(item);
            _items.append(item);
        }
    }
    for (HomeGuideItem *item : std::as_const(_items))
        item->setSelected(item->index() == _pageProvider->currentIndex);
}

void HomeGuideWidget::_onItemTap(int index)
{
    // An index outside the current entries is ignored.
    if (index < 0 || index >= _items.size())
        return;
    const QString title = _items.at(index)->title();
    _pageProvider->changeCurrentIndex(index);
    // Content is chosen by matching the title against the translated page names; any other title
    // only changes the current index.
    if (title == ZkLocalizations::tr(u"Firmware Upgrade"))
        _onTap(HomeContentEnum::fmUpgrade);
    else if (title == ZkLocalizations::tr(u"File Manage"))
        _onTap(HomeContentEnum::fileManage);
}
