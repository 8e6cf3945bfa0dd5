#pragma once

#include <QWidget>

class QSvgRenderer;

// An SVG picture drawn at a fixed size ("assets/images/..." paths are looked up
// in the resources).
class SvgIcon : public QWidget
{
    Q_OBJECT
public:
    explicit SvgIcon(const QString &path, QSize size, QWidget *parent = nullptr);

    QString path() const { return _path; }
    bool isValid() const;
    QSize sizeHint() const override { return _size; }

    // ":/assets/images/x.svg" for "assets/images/x.svg"; other paths stay.
    static QString resourcePath(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _path;
    QSize _size;
    QSvgRenderer *_renderer;
};
