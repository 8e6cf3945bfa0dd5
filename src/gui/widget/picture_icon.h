#pragma once

#include <QIcon>
#include <QWidget>

// An icon drawn at a fixed size from the PNGs the build renders from our SVG
// drawings: "x.png" at the drawing's own size and "x@2x.png" at twice it, so a
// screen of any pixel ratio gets sharp pixels ("assets/images/..." paths are
// looked up in the resources).
class PictureIcon : public QWidget
{
    Q_OBJECT
public:
    explicit PictureIcon(const QString &path, QSize size, QWidget *parent = nullptr);

    QString path() const { return _path; }
    bool isValid() const { return !_icon.isNull(); }
    QSize sizeHint() const override { return _size; }

    // The picture at path with its "@2x" sibling; null when the picture is missing.
    static QIcon load(const QString &path);
    // ":/assets/images/x.png" for "assets/images/x.png"; other paths stay.
    static QString resourcePath(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _path;
    QSize _size;
    QIcon _icon;
};
