// dentaku-selection-owner FILE FORMAT...: holds the CLIPBOARD as a Qt
// program does, offering the file's bytes in each MIME format named (Qt
// offers "text/plain" as UTF8_STRING, STRING, TEXT and text/plain), until it
// is ended. The paste tests' owner with many targets, as real programs have.
#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: dentaku-selection-owner FILE FORMAT...\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = file.readAll();
    auto* data = new QMimeData;
    for (int i = 2; i < argc; ++i) data->setData(QString::fromLocal8Bit(argv[i]), bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    return QGuiApplication::exec();
}
