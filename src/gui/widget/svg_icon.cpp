/*
 * Draws an SVG, loaded once into a QSvgRenderer owned by the widget, scaled to fill its fixed
 * size. Paths under "assets/" are read from the Qt resources, and the icon lets mouse events pass
 * through.
 */
#include "svg_icon.h"

#include <QPainter>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

SvgIcon::SvgIcon(const QString &path, QSize size, QWidget *parent)
    : QWidget(parent)
    , _path(path)
    , _size(size)
    , _renderer(new QSvgRenderer(resourcePath(path), this))
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool SvgIcon::isValid() const
{
    return _renderer->isValid();
}

QString SvgIcon::resourcePath(const QString &path)
{
    if (path.startsWith(u"assets/"_s))
        return u":/"_s + path;
    return path;
}

void SvgIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    _renderer->render(&painter, QRectF(rect()));
}
