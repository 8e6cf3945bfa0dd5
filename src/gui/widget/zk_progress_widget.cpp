/*
 * Builds a fixed-size progress widget: a painted bar above a one-line edit that shows the value
 * cut to a whole number followed by the suffix. Every setter that changes what is shown goes
 * through _rebuild, which rewrites the line and repaints the bar. The bar area reads the owner's
 * range and value directly, as a friend, to place the thumb. Presses and releases on the bar are
 * only reported through barPressed. Typing in the line is filtered to digits, '.' and '-', capped
 * at the length of the maximum's decimal text; when the line loses focus it falls back to the
 * value and emits valueCommitted.
 */
#include "zk_progress_widget.h"

#include "style/app_style.h"
#include "zk_track_shape.h"

#include <QFocusEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The value cut to a whole number toward zero; anything not a number shows 0.
QString truncatedText(double value)
{
    // Values that are not finite or lie beyond ±9e18 show 0, because the cast to qlonglong below
    // would overflow near 9.22e18. For example, 12.9 gives "12" and -3.7 gives "-3".
    if (!std::isfinite(value) || std::fabs(value) > 9e18)
        return u"0"_s;
    return QString::number(static_cast<qlonglong>(std::trunc(value)));
}

} // namespace

// The bar: accent outline, near-black strip and the track up to the value.
class ZkProgressBarArea : public QWidget
{
public:
    // Being a child of the owner, the area is deleted with it, so the _owner pointer it reads on
    // every paint and press stays valid.
    explicit ZkProgressBarArea(ZkProgressWidget *owner)
        : QWidget(owner)
        , _owner(owner)
    {
        setObjectName(u"progressBar"_s);
        setFixedSize(ZkProgressWidget::barWidth, ZkProgressWidget::barHeight);
    }

    static constexpr qreal trackHeight = 10;

    QPointF thumbCenter() const
    {
        // Maps the value onto the same track rectangle the shape paints. On the 300 by 30 bar with
        // a 10-pixel track the inset is 2, so the track runs from x 2 to 298. With range 0 to 100,
        // a value of 25 gives fraction 0.25 and x = 2 + 0.25 * 296 = 76. An empty or inverted
        // range puts the thumb at the left end, and values outside the range are held at the ends.
        const QRectF track = ZkTrackShape().getPreferredRect(size(), trackHeight);
        const double span = _owner->_maximum - _owner->_minimum;
        const double fraction =
            span > 0 ? qBound(0.0, (_owner->_value - _owner->_minimum) / span, 1.0) : 0.0;
        return {track.left() + fraction * track.width(), track.center().y()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        // Back to front: the strip, the outline, then the track.
        painter.fillRect(QRectF(0, 0, 300, 7.5).translated(area.center() - QPointF(150, 3.75)),
                         AppStyle::nearBlack());
        // A 296 by 15 outline with radius 10, centred like the strip, drawn without fill so the
        // strip under it stays visible.
        QPainterPath outline;
        outline.addRoundedRect(QRectF(0, 0, 296, 15).translated(area.center() - QPointF(148, 7.5)),
                               10, 10);
        painter.setPen(QPen(AppStyle::accent(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);

        // The enabled and disabled colour pairs are the same, so the track looks alike whatever
        // blend factor is passed. The 1.0 below picks the enabled pair.
        ZkSliderTheme theme;
        theme.trackHeight = trackHeight;
        theme.activeTrackColor = AppStyle::accent();
        theme.inactiveTrackColor = AppStyle::nearBlack();
        theme.disabledActiveTrackColor = AppStyle::accent();
        theme.disabledInactiveTrackColor = AppStyle::nearBlack();
        // A zero offset and this widget's size give the shape the same rectangle thumbCenter used,
        // so the colour split falls exactly at the value's fraction.
        ZkTrackShape().paint(painter, {}, 1.0, size(), theme, layoutDirection(), thumbCenter());
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the press makes this widget receive the matching release. The signal carries
        // the owner's current value and step; it does not move the bar.
        event->accept();
        Q_EMIT _owner->barPressed(true, _owner->_value, _owner->_step);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        Q_EMIT _owner->barPressed(false, _owner->_value, _owner->_step);
    }

private:
    ZkProgressWidget *_owner;
};

// Minimum starts at 0 and step at 1 from their member initialisers. The line gets a transparent
// base, and its focus events are filtered here. The constructor ends with _rebuild, so the line
// text and _lineText are set before the widget is first shown.
ZkProgressWidget::ZkProgressWidget(double maximum, double value, const QString &suffix,
                                   QWidget *parent)
    : QWidget(parent)
    , _maximum(maximum)
    , _value(value)
    , _suffix(suffix)
    , _bar(new ZkProgressBarArea(this))
    , _valueLine(new QLineEdit(this))
{
    setObjectName(u"progressWidget"_s);
    _valueLine->setObjectName(u"valueLine"_s);
    _valueLine->setFrame(false);
    _valueLine->setAlignment(Qt::AlignCenter);
    _valueLine->setFont(AppStyle::sourceFont(15));
    _valueLine->setFixedWidth(barWidth);
    QPalette p = _valueLine->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, AppStyle::textPrimary());
    p.setColor(QPalette::Highlight, AppStyle::accent());
    _valueLine->setPalette(p);
    _valueLine->installEventFilter(this);
    // textEdited fires only on user edits, not on the setText calls in _rebuild and _onEdited, so
    // filtering never triggers itself again.
    connect(_valueLine, &QLineEdit::textEdited, this, &ZkProgressWidget::_onEdited);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(valueLineGap);
    layout->addWidget(_bar, 0, Qt::AlignHCenter);
    layout->addWidget(_valueLine, 0, Qt::AlignHCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _rebuild();
}

QWidget *ZkProgressWidget::bar() const
{
    return _bar;
}

void ZkProgressWidget::setMaximum(double maximum)
{
    _maximum = maximum;
    _rebuild();
}

void ZkProgressWidget::setMinimum(double minimum)
{
    _minimum = minimum;
    _rebuild();
}

void ZkProgressWidget::setValue(double value)
{
    _value = value;
    _rebuild();
}

void ZkProgressWidget::setSuffix(const QString &suffix)
{
    _suffix = suffix;
    _rebuild();
}

void ZkProgressWidget::setStep(int step)
{
    // The step is only stored and passed along with barPressed; nothing shown depends on it, so
    // there is no _rebuild.
    _step = step;
}

void ZkProgressWidget::setPointerBlocked(bool blocked)
{
    _pointerBlocked = blocked;
    // Blocking makes the whole widget ignore the mouse, and also takes keyboard focus and editing
    // away from the line, so neither pointer nor keys can change the text.
    setAttribute(Qt::WA_TransparentForMouseEvents, blocked);
    _valueLine->setFocusPolicy(blocked ? Qt::NoFocus : Qt::StrongFocus);
    _valueLine->setReadOnly(blocked);
}

QString ZkProgressWidget::decimalText(double number)
{
    // Whole numbers below 1e21 are printed in fixed notation with ".0" added, so 1000 gives
    // "1000.0". Anything else, including fractions, infinities and NaN, uses the shortest form
    // that reads back the same, so 2.5 gives "2.5".
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 1e21)
        return QString::number(number, 'f', 0) + u".0"_s;
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

int ZkProgressWidget::valueLineMaxLength() const
{
    // The length includes the ".0" added to a whole maximum, so a maximum of 1000 allows 6
    // characters and 2.5 allows 3.
    return static_cast<int>(decimalText(_maximum).size());
}

QString ZkProgressWidget::filterValueText(const QString &before, const QString &after,
                                          int maxLength)
{
    // Drops every character other than digits, '.' and '-', keeping the order of the rest. If the
    // rest is still too long and the previous text was already full, the whole edit is refused;
    // otherwise the tail is cut. With a limit of 5, a previous "123" and a new "12a3456" leave
    // "123456", cut to "12345". A previous "12345" and a new "123456" give back "12345".
    const auto allowed = [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
    };
    QString kept;
    for (QChar c : after) {
        if (allowed(c))
            kept.append(c);
    }
    if (kept.size() > maxLength) {
        // A full line takes nothing more; a longer paste is cut.
        if (before.size() == maxLength)
            return before;
        kept.truncate(maxLength);
    }
    return kept;
}

void ZkProgressWidget::_onEdited(const QString &text)
{
    // _lineText holds the last text that was accepted and serves as the "before" text for the
    // filter.
    const QString kept = filterValueText(_lineText, text, valueLineMaxLength());
    if (kept != text) {
        // setText moves the cursor to the end, so the old position is put back, held within the
        // new length.
        const int cursor = _valueLine->cursorPosition();
        _valueLine->setText(kept);
        _valueLine->setCursorPosition(qMin(cursor, static_cast<int>(kept.size())));
    }
    _lineText = kept;
}

void ZkProgressWidget::_rebuild()
{
    // Replaces whatever was typed and puts the cursor right after the number, before the suffix.
    // For example, 42.8 with suffix " %" shows "42 %" with the cursor at 2. The bar is only
    // scheduled for a repaint.
    const QString number = truncatedText(_value);
    _lineText = number + _suffix;
    _valueLine->setText(_lineText);
    _valueLine->setCursorPosition(static_cast<int>(number.size()));
    _bar->update();
}

bool ZkProgressWidget::eventFilter(QObject *watched, QEvent *event)
{
    // valueCommitted carries the stored value, which typing never changes. The text written here
    // has no suffix, unlike the text _rebuild writes. Returning the base result lets the line
    // handle its own focus-out as well.
    if (watched == _valueLine && event->type() == QEvent::FocusOut) {
        // What was typed is not taken over: the line falls back to the value.
        _lineText = truncatedText(_value);
        _valueLine->setText(_lineText);
        Q_EMIT valueCommitted(_value);
    }
    return QWidget::eventFilter(watched, event);
}
