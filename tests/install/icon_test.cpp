// The scalable theme icon against MAINICON, the bitmap it is drawn from:
// rendered at a launcher's sizes, every part of the bitmap is where the
// bitmap has it and in its colour. And the theme's bitmaps: MAINICON at its
// size, the drawing at the others.
#include "shell/resources/MAINICON.xpm"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QImage Render(const QString& svg, int size) {
    QSvgRenderer renderer(svg);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool Near(QRgb a, QRgb b, int tolerance) {
    if (qAlpha(a) == 0 && qAlpha(b) == 0) return true;
    return std::abs(qAlpha(a) - qAlpha(b)) <= tolerance && std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The bitmap's pixel, transparent outside it.
QRgb At(const QImage& image, int x, int y) {
    return image.rect().contains(x, y) ? image.pixel(x, y) : 0;
}

// Whether the pixel and its eight neighbours have one colour: at the
// bitmap's own size only those are sure to be covered by one shape.
bool Inside(const QImage& image, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (At(image, x + dx, y + dy) != At(image, x, y)) return false;
    return true;
}

// The drawing in the sources, and the theme's bitmaps as the build wrote them.
QString IconPath() { return QStringLiteral(DENTAKU_ICON_SVG); }
QString ThemeIcons() { return QStringLiteral(DENTAKU_THEME_ICONS); }

TEST(ScalableIcon, IsAValidDrawingOfTheBitmapsSize) {
    QSvgRenderer renderer(IconPath());
    ASSERT_TRUE(renderer.isValid()) << IconPath().toStdString();
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 32, 32)) << "the bitmap's grid";
}

// At sizes where a cell of the bitmap is an odd number of pixels wide, and
// so has a pixel at its centre, that pixel has the cell's colour, edges and
// digits included.
TEST(ScalableIcon, EveryCellOfTheBitmapAtLauncherSizes) {
    const QImage bitmap = QImage(MAINICON).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(bitmap.size(), QSize(32, 32));
    for (const int size : {96, 160, 224, 480}) {
        SCOPED_TRACE(size);
        const QImage drawn = Render(IconPath(), size);
        const int scale = size / bitmap.width();
        int wrong = 0;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x) {
                const QRgb got = drawn.pixel(x * scale + scale / 2, y * scale + scale / 2);
                if (!Near(got, bitmap.pixel(x, y), 2) && ++wrong <= 5)
                    ADD_FAILURE() << "cell " << x << "," << y << ": " << std::hex << got << " not "
                                  << bitmap.pixel(x, y);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// At the small sizes the cells' insides keep their colours: the drawing is
// the bitmap's design there too, and its corners stay transparent.
TEST(ScalableIcon, TheInsideOfEachPartAtSmallSizes) {
    const QImage bitmap = QImage(MAINICON).convertToFormat(QImage::Format_ARGB32);
    for (const int size : {32, 64}) {
        SCOPED_TRACE(size);
        const QImage drawn = Render(IconPath(), size);
        const int scale = size / bitmap.width();
        int checked = 0;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x) {
                if (!Inside(bitmap, x, y)) continue;
                ++checked;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const QRgb got = drawn.pixel(x * scale + dx, y * scale + dy);
                        EXPECT_TRUE(Near(got, bitmap.pixel(x, y), 2))
                            << "pixel " << x * scale + dx << "," << y * scale + dy << ": " << std::hex << got
                            << " not " << bitmap.pixel(x, y);
                    }
            }
        EXPECT_GT(checked, 200) << "the bitmap's large parts are checked";
    }
}

// A desktop takes the bitmap of the size it wants before the scalable icon:
// above MAINICON's size the bitmaps must be the drawing, not its pixels
// repeated.
TEST(ThemeIcons, AreTheBitmapAtItsSizeAndTheDrawingAtTheOthers) {
    const QImage bitmap = QImage(MAINICON).convertToFormat(QImage::Format_ARGB32);
    const QStringList sizes = QDir(ThemeIcons()).entryList({QStringLiteral("*x*")}, QDir::Dirs);
    ASSERT_GE(sizes.size(), 2) << ThemeIcons().toStdString();
    for (const QString& name : sizes) {
        SCOPED_TRACE(name.toStdString());
        const QImage png = QImage(ThemeIcons() + u'/' + name + QStringLiteral("/io.github.dentaku.Dentaku.png"))
                               .convertToFormat(QImage::Format_ARGB32);
        const int size = name.section(u'x', 0, 0).toInt();
        ASSERT_EQ(png.size(), QSize(size, size));
        const QImage want = size == bitmap.width() ? bitmap : Render(IconPath(), size);
        int wrong = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (!Near(png.pixel(x, y), want.pixel(x, y), 2)) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
