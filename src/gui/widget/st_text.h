#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// Size, weight and colour of a text; unset parts come from the style below it.
struct StTextStyle
{
    std::optional<qreal> size; // pixels
    std::optional<int> weight; // 100..900, 400 regular
    std::optional<QColor> color;

    // This style laid over `base`.
    StTextStyle over(const StTextStyle &base) const;

    static StTextStyle base13Light(); // toast text, dialog content
    static StTextStyle base15(); // most texts
    static StTextStyle base18(); // page titles, progress messages
};

// A text in the "Source" family: wraps at word boundaries (anywhere when a word
// is wider than the line), shows at most maxLines lines and clips the rest.
class StText : public QWidget
{
    Q_OBJECT
public:
    static constexpr int defaultMaxLines = 50;

    explicit StText(QWidget *parent = nullptr);
    explicit StText(const QString &text, const StTextStyle &baseStyle = StTextStyle::base15(),
                    const StTextStyle &style = {}, std::optional<int> maxLines = std::nullopt,
                    QWidget *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);

    StTextStyle style() const { return _style; }
    void setStyle(const StTextStyle &style);
    StTextStyle baseStyle() const { return _baseStyle; }
    void setBaseStyle(const StTextStyle &style);

    int maxLines() const { return _maxLines.value_or(defaultMaxLines); }

    Qt::Alignment alignment() const { return _alignment; }
    void setAlignment(Qt::Alignment alignment);

    QColor textColor() const;

    // Lines the text needs at `width` before the line limit, and the lines shown.
    int wrappedLineCount(int width) const;
    int shownLineCount(int width) const;
    int shownLineCount() const { return shownLineCount(width()); }
    // Width of the widest line when nothing wraps.
    int naturalWidth() const;
    int lineHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _applyStyle();

    QString _text;
    StTextStyle _baseStyle;
    StTextStyle _style;
    std::optional<int> _maxLines;
    Qt::Alignment _alignment = Qt::AlignLeft | Qt::AlignTop;
    bool _applying = false;
    // Layouts ask for the size many times; the text is laid out once per text, font and width.
    void _dropLayoutCache();
    mutable int _naturalWidth = -1;
    mutable int _wrapWidth = -1;
    mutable int _wrapLineCount = 0;
};
