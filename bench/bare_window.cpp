// The yardstick for the calculator's start-up: a bare Qt window with the same
// six controls at the same places, built in code, and nothing more.
#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // --face NAME: the window in that face at 12 px, to tell what a face
    // itself costs at start-up; without it, Qt's default face.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == "--face") {
        QFont font(QString::fromLocal8Bit(argv[2]));
        font.setPixelSize(12);
        QApplication::setFont(font);
    }
    QWidget window;
    window.setWindowTitle("Form1");
    window.move(221, 158);
    window.resize(696, 480);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(168, 72, 121, 20);
    struct Place {
        const char* caption;
        int left, top;
    };
    for (const Place& b : {Place{"+", 168, 112}, Place{"=", 264, 112}, Place{"-", 168, 152},
                           Place{"*", 168, 192}, Place{"/", 168, 232}}) {
        auto* button = new QPushButton(b.caption, &window);
        button->setGeometry(b.left, b.top, 75, 25);
    }
    window.show();
    return QApplication::exec();
}
