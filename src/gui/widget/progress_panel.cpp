/*
 * Implements the progress dialog. LinearProgressBar draws a rounded track with a filled part.
 * ProgressPanel stacks a coloured title header over the message, bar, count and Cancel. The
 * constructor builds the widgets once, and setInfo refreshes them all from a ProgressInfo,
 * including the cancel callback, which decides whether Cancel shows. A click runs that callback at
 * most once and disables the button.
 */
#include "progress_panel.h"

#include "resource/localizations.h"
#include "st_button.h"
#include "st_text.h"
#include "style/app_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int barHeight = 12;
constexpr int barIndent = 32;
constexpr int gap = 25;
constexpr int headerHeight = 44;

} // namespace

LinearProgressBar::LinearProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LinearProgressBar::setFraction(double fraction)
{
    // Out-of-range values are clamped, e.g. 1.4 draws as full; an unchanged value skips the
    // repaint.
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == _fraction)
        return;
    _fraction = fraction;
    update();
}

void LinearProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const qreal radius = track.height() / 2;
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    painter.fillPath(trackPath, AppStyle::nearBlack());
    if (_fraction <= 0)
        return;
    QRectF done = track;
    // The filled part is never narrower than the bar is tall, so a small fraction still shows a
    // round cap. E.g. 1 % of 300 pixels is 3, drawn as 12.
    done.setWidth(std::max(track.height(), track.width() * _fraction));
    QPainterPath donePath;
    donePath.addRoundedRect(done, radius, radius);
    painter.fillPath(donePath, AppStyle::accent());
}

// With padding 0 the header's background reaches the panel's edges; the content sets its own
// margins.
ProgressPanel::ProgressPanel(const ProgressInfo &info, QWidget *parent)
    : DialogFrame(panelWidth, 0, parent)
    , _title(new StText(QString(), StTextStyle::base15(), {16, 500, {}}, 1, this))
    , _message(new StText(QString(), StTextStyle::base18(), {18, 400, {}}, 3, this))
    , _bar(new LinearProgressBar(this))
    , _count(new StText(QString(), StTextStyle::base15(), {15, 400, AppStyle::accent()}, 1, this))
    , _cancelButton(new StButton(ZkLocalizations::tr(u"Cancel"), StButton::Look::outlined, this))
{
    setObjectName(u"progressPanel"_s);
    _title->setObjectName(u"progressTitle"_s);
    _message->setObjectName(u"progressMessage"_s);
    _bar->setObjectName(u"progressBar"_s);
    _count->setObjectName(u"progressCount"_s);

    auto *header = new QWidget(this);
    header->setObjectName(u"progressHeader"_s);
    header->setFixedHeight(headerHeight);
    // The header's fill comes from the palette's Window colour, so auto-fill must be on.
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, AppStyle::divider());
    header->setPalette(palette);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(DialogFrame::defaultPadding, 0, DialogFrame::defaultPadding,
                                     0);
    headerLayout->addWidget(_title, 0, Qt::AlignVCenter);

    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(barIndent, gap, barIndent, gap);
    contentLayout->setSpacing(gap);
    contentLayout->addWidget(_message);
    contentLayout->addWidget(_bar);
    contentLayout->addWidget(_count, 0, Qt::AlignHCenter);
    _cancelButton->setObjectName(u"progressCancel"_s);
    _cancelButton->setFixedSize(120, 36);
    contentLayout->addWidget(_cancelButton, 0, Qt::AlignHCenter);
    connect(_cancelButton, &QAbstractButton::clicked, this, [this] {
        // A second click is ignored and the button is disabled before the callback runs. With no
        // callback, a click does nothing.
        if (_cancelRequested || !_cancel)
            return;
        _cancelRequested = true;
        _cancelButton->setEnabled(false);
        _cancel();
    });

    body()->addWidget(header);
    body()->addWidget(content);
    // setInfo runs last, so it finds every widget built and connected.
    setInfo(info);
}

void ProgressPanel::setInfo(const ProgressInfo &info)
{
    _title->setText(info.title);
    _message->setText(info.message);
    // A negative fraction means progress is unknown. It hides the bar, and the value the bar gets
    // is floored at 0; e.g. -1 hides the bar, while 0.5 shows it half full.
    _bar->setVisible(info.fraction >= 0);
    _bar->setFraction(std::max(0.0, info.fraction));
    _count->setText(info.countText);
    // Each update replaces the callback; an empty one hides Cancel.
    _cancel = info.cancel;
    _cancelButton->setVisible(bool(_cancel));
}

double ProgressPanel::fraction() const
{
    return _bar->fraction();
}
