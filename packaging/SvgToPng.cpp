// svgtopng SVG SIZE PNG: renders the scalable icon at SIZE x SIZE pixels for the icon theme's
// fixed sizes, through Qt's SVG image plugin. Runs at build time on the offscreen platform.
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: svgtopng SVG SIZE PNG\n");
        return 2;
    }
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    const int size = std::atoi(argv[2]);
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "svg");
    reader.setScaledSize(QSize(size, size));
    const QImage image = size > 0 ? reader.read() : QImage();
    if (image.isNull()) {
        std::fprintf(stderr, "svgtopng: cannot render %s at size %s: %s\n", argv[1], argv[2],
                     reader.errorString().toLocal8Bit().constData());
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "svgtopng: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
