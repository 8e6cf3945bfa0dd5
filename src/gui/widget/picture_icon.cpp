#include "picture_icon.h"

#include <QFileInfo>
#include <QPainter>

using namespace Qt::StringLiterals;

PictureIcon::PictureIcon(const QString &path, QSize size, QWidget *parent)
    : QWidget(parent)
    , _path(path)
    , _size(size)
    , _icon(load(path))
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QIcon PictureIcon::load(const QString &path)
{
    // Both sizes are added whatever the pixel ratio at start: the window may move to
    // a screen of another ratio, and QIcon picks the closer one when it draws.
    QIcon icon;
    const QString base = resourcePath(path);
    const qsizetype dot = base.lastIndexOf(u'.');
    const QString doubled = base.left(dot) + u"@2x"_s + base.mid(dot);
    for (const QString &file : {base, doubled}) {
        if (QFileInfo::exists(file))
            icon.addFile(file);
    }
    return icon;
}

QString PictureIcon::resourcePath(const QString &path)
{
    if (path.startsWith(u"assets/"_s))
        return u":/"_s + path;
    return path;
}

void PictureIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    _icon.paint(&painter, rect());
}
