// Writes the program's icon as PNG files for the desktop's icon theme.
// Usage: dentaku-icon-export SIZE=OUT.png [SIZE=OUT.png ...]
// Sizes must be whole multiples of the icon's size: the pixel art is scaled
// by repeating pixels, never smoothed, so it stays crisp.
#include <QImage>
#include <QString>

#include <cstdio>

// The very array the program compiles in, so the theme icons are the
// window's icon pixel for pixel.
#include "MAINICON.xpm"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SIZE=OUT.png [SIZE=OUT.png ...]\n", argv[0]);
    return 2;
  }
  QImage icon(MAINICON);
  if (icon.isNull() || icon.width() != icon.height()) {
    std::fprintf(stderr, "MAINICON is not a square image (%dx%d)\n", icon.width(),
                 icon.height());
    return 1;
  }
  // Keep the transparent colour as alpha in every output.
  icon = icon.convertToFormat(QImage::Format_ARGB32);

  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    const qsizetype eq = arg.indexOf(u'=');
    bool ok = false;
    const int size = eq > 0 ? arg.left(eq).toInt(&ok) : 0;
    if (!ok || size <= 0 || size % icon.width() != 0) {
      std::fprintf(stderr, "%s: want SIZE=OUT.png with SIZE a multiple of %d\n", argv[i],
                   icon.width());
      return 2;
    }
    const QImage scaled =
        size == icon.width() ? icon : icon.scaled(size, size, Qt::IgnoreAspectRatio,
                                                  Qt::FastTransformation);
    const QString out = arg.mid(eq + 1);
    if (!scaled.save(out, "PNG")) {
      std::fprintf(stderr, "%s: cannot write the PNG file\n", qPrintable(out));
      return 1;
    }
  }
  return 0;
}
