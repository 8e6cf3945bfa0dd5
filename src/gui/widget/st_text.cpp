/*
 * Implements StText, which draws plain text with QTextLayout, splitting it at newlines into
 * paragraphs that wrap at the widget's width. Its font comes from laying _style over _baseStyle,
 * falling back to 15 px, weight 400 and textPrimary for any unset part. Size queries go through
 * naturalWidth and wrappedLineCount, which cache their results until the text or font changes.
 * Painting lays the text out again and draws at most shownLineCount lines, one lineHeight apart.
 */
#include "st_text.h"

#include "style/app_style.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace {

// Every paragraph laid out at `width`; a negative width lays out without wrapping.
std::vector<std::unique_ptr<QTextLayout>> layoutParagraphs(const QString &text, const QFont &font,
                                                           qreal width)
{
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    QTextOption option;
    // A negative width turns off wrapping, and each line then gets 1e6 px, so in practice no line
    // breaks.
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Each '\n' starts its own layout; an empty text still yields one empty paragraph.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine())
            line.setLineWidth(width < 0 ? 1e6 : width);
        layout->endLayout();
        layouts.push_back(std::move(layout));
    }
    return layouts;
}

} // namespace

StTextStyle StTextStyle::over(const StTextStyle &base) const
{
    // Takes each field from this style when it is set, otherwise from base; for example, {-, -,
    // accent} over base15 gives {15, 400, accent}.
    return {size ? size : base.size, weight ? weight : base.weight, color ? color : base.color};
}

StTextStyle StTextStyle::base13Light()
{
    return {13, 300, AppStyle::textPrimary()};
}

StTextStyle StTextStyle::base15()
{
    return {15, 400, AppStyle::textPrimary()};
}

StTextStyle StTextStyle::base18()
{
    return {18, 400, AppStyle::textPrimary()};
}

StText::StText(QWidget *parent)
    : StText(QString(), StTextStyle::base15(), {}, {}, parent)
{ }

StText::StText(const QString &text, const StTextStyle &baseStyle, const StTextStyle &style,
               std::optional<int> maxLines, QWidget *parent)
    : QWidget(parent)
    , _text(text)
    , _baseStyle(baseStyle)
    , _style(style)
    , _maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets layouts ask how tall the text is at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _applyStyle();
}

void StText::setText(const QString &text)
{
    // The same text returns early and keeps the cached sizes.
    if (text == _text)
        return;
    _text = text;
    _dropLayoutCache();
    updateGeometry();
    update();
}

void StText::setStyle(const StTextStyle &style)
{
    _style = style;
    _applyStyle();
}

void StText::setBaseStyle(const StTextStyle &style)
{
    _baseStyle = style;
    _applyStyle();
}

void StText::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

QColor StText::textColor() const
{
    return _style.over(_baseStyle).color.value_or(AppStyle::textPrimary());
}

void StText::_applyStyle()
{
    const StTextStyle effective = _style.over(_baseStyle);
    // setFont sends a FontChange event; the flag keeps changeEvent from calling this method again
    // for its own change.
    _applying = true;
    setFont(AppStyle::sourceFont(effective.size.value_or(15), effective.weight.value_or(400)));
    _applying = false;
    _dropLayoutCache();
    updateGeometry();
    update();
}

void StText::changeEvent(QEvent *event)
{
    // The font is the element's own; a parent's font does not leak in.
    if (event->type() == QEvent::FontChange && !_applying)
        _applyStyle();
    QWidget::changeEvent(event);
}

int StText::lineHeight() const
{
    // Rounded up, so lines are spaced by whole pixels.
    return qCeil(QFontMetricsF(font()).height());
}

void StText::_dropLayoutCache()
{
    // -1 marks each cache as empty; both depend on the text and the font.
    _naturalWidth = -1;
    _wrapWidth = -1;
}

int StText::wrappedLineCount(int width) const
{
    // Widths below 1 count as 1. Only the last width is cached, and the count is at least 1, so an
    // empty text still takes one line.
    width = qMax(1, width);
    if (width != _wrapWidth) {
        int count = 0;
        for (const auto &layout : layoutParagraphs(_text, font(), width))
            count += layout->lineCount();
        _wrapWidth = width;
        _wrapLineCount = qMax(1, count);
    }
    return _wrapLineCount;
}

int StText::shownLineCount(int width) const
{
    // For example, 5 wrapped lines with maxLines 1 show 1.
    return qMin(wrappedLineCount(width), maxLines());
}

int StText::naturalWidth() const
{
    // Measured without wrapping: the widest line of any paragraph, rounded up.
    if (_naturalWidth < 0) {
        qreal widest = 0;
        for (const auto &layout : layoutParagraphs(_text, font(), -1)) {
            for (int i = 0; i < layout->lineCount(); ++i)
                widest = qMax(widest, layout->lineAt(i).naturalTextWidth());
        }
        _naturalWidth = qCeil(widest);
    }
    return _naturalWidth;
}

QSize StText::sizeHint() const
{
    const int w = naturalWidth();
    // At its natural width the text needs one line per paragraph, capped by maxLines.
    return {w, heightForWidth(w)};
}

QSize StText::minimumSizeHint() const
{
    // A zero minimum width lets layouts squeeze the text so it wraps, while it keeps at least one
    // line of height.
    return {0, lineHeight()};
}

int StText::heightForWidth(int width) const
{
    // For example, 3 shown lines with a line height of 18 give 54.
    return shownLineCount(width) * lineHeight();
}

void StText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.setPen(textColor());
    const int shown = shownLineCount(width());
    const int lh = lineHeight();
    qreal y = 0;
    // For example, a 60 px widget showing 2 lines of 18 px starts at y = 12 when centred.
    if (_alignment & Qt::AlignVCenter)
        y = (height() - shown * lh) / 2.0;
    else if (_alignment & Qt::AlignBottom)
        y = height() - shown * lh;
    int drawn = 0;
    // Uses the same width as shownLineCount(width()), so the line counts agree.
    for (const auto &layout : layoutParagraphs(_text, font(), qMax(1, width()))) {
        for (int i = 0; i < layout->lineCount() && drawn < shown; ++i, ++drawn) {
            const QTextLine line = layout->lineAt(i);
            qreal x = 0;
            if (_alignment & Qt::AlignHCenter)
                x = (width() - line.naturalTextWidth()) / 2.0;
            else if (_alignment & Qt::AlignRight)
                x = width() - line.naturalTextWidth();
            // draw adds the line's own position, so it is subtracted. Each line is set at drawn *
            // lh, so lines stack evenly across paragraphs.
            line.draw(&painter, QPointF(x - line.x(), y + drawn * lh - line.y()));
        }
    }
}
