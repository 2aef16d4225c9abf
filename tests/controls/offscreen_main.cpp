// The entry box's widget tests run on Qt's offscreen platform: the widget
// alone needs no display.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <cstdio>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The tests measure text: in the program's own face, at the window's
    // designed size, never in whatever the system's default face is.
    QFont face(QStringLiteral("BIZ UDPGothic"));
    face.setPixelSize(12);
    if (QFontInfo(face).family() != face.family()) {
        std::fprintf(stderr, "the tests measure text in BIZ UDPGothic (fonts-morisawa-bizud-gothic), "
                             "which is not installed\n");
        return 1;
    }
    QApplication::setFont(face);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
