// render-art IN.svg OUT.png [WIDTHxHEIGHT]
// Draws one SVG onto a transparent picture, by default at the size of its view box.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    // Accepts two or three arguments after the program name; anything else prints the usage and
    // returns 2.
    if (args.size() < 3 || args.size() > 4) {
        err << "usage: render-art IN.svg OUT.png [WIDTHxHEIGHT]\n";
        return 2;
    }

    // The renderer loads the file when constructed. isValid is false when the file could not be
    // read or parsed, which returns 1.
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        err << "render-art: cannot read " << args.at(1) << "\n";
        return 1;
    }

    // Without a size argument, the picture takes the view box's size.
    QSize size = renderer.viewBox().size();
    if (args.size() == 4) {
        // 480x560 splits into two integer parts. One part, a non-number or an empty size such as
        // 480x0 fails the checks below and returns 2.
        const QStringList parts = args.at(3).split(u'x');
        bool okW = false, okH = false;
        if (parts.size() == 2)
            size = QSize(parts.at(0).toInt(&okW), parts.at(1).toInt(&okH));
        if (!okW || !okH || size.isEmpty()) {
            err << "render-art: size must look like 480x560\n";
            return 2;
        }
    }

    // The image is filled transparent, so anything the SVG leaves unpainted stays clear in the
    // PNG.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives only in this block, so it has finished before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The drawing is rendered into the whole picture rectangle, from the origin to the chosen
        // size.
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    if (!image.save(args.at(2), "PNG")) {
        err << "render-art: cannot write " << args.at(2) << "\n";
        return 1;
    }
    return 0;
}
