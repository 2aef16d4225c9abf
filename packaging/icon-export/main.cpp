// Writes the program's icon as PNG files for the desktop's icon theme.
// Usage: dentaku-icon-export DRAWING.svg SIZE=OUT.png [SIZE=OUT.png ...]
// At the bitmap's own size the file is MAINICON pixel for pixel; at every
// other size it is the scalable drawing of the same design, rendered there,
// so that the larger theme icons are not the bitmap's pixels blown up.
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

// The very array the program compiles in, so the theme's bitmap-sized icon
// is the window's icon pixel for pixel.
#include "MAINICON.xpm"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DRAWING.svg SIZE=OUT.png [SIZE=OUT.png ...]\n", argv[0]);
        return 2;
    }
    QImage icon(MAINICON);
    if (icon.isNull() || icon.width() != icon.height()) {
        std::fprintf(stderr, "MAINICON is not a square image (%dx%d)\n", icon.width(), icon.height());
        return 1;
    }
    // Keep the transparent colour as alpha in every output.
    icon = icon.convertToFormat(QImage::Format_ARGB32);
    QSvgRenderer drawing(QString::fromLocal8Bit(argv[1]));
    if (!drawing.isValid()) {
        std::fprintf(stderr, "%s: not a drawing Qt's SVG module can render\n", argv[1]);
        return 1;
    }

    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const qsizetype eq = arg.indexOf(u'=');
        bool ok = false;
        const int size = eq > 0 ? arg.left(eq).toInt(&ok) : 0;
        if (!ok || size <= 0 || size > 4096) {
            std::fprintf(stderr, "%s: want SIZE=OUT.png with SIZE from 1 to 4096\n", argv[i]);
            return 2;
        }
        QImage image = icon;
        if (size != icon.width()) {
            image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            drawing.render(&painter);
            painter.end();
            image = image.convertToFormat(QImage::Format_ARGB32);
        }
        const QString out = arg.mid(eq + 1);
        if (!image.save(out, "PNG")) {
            std::fprintf(stderr, "%s: cannot write the PNG file\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
