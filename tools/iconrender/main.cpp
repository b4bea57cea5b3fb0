// iconrender SVG SIZE PNG [SIZE PNG ...]: renders the SVG picture into square PNG files of the
// given sizes, for the icon theme an installation fills. Runs at build time, without a display.
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: iconrender SVG SIZE PNG [SIZE PNG ...]\n");
        return 1;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "iconrender: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        bool ok = false;
        const int pixels = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || pixels <= 0) {
            std::fprintf(stderr, "iconrender: bad size %s\n", argv[i]);
            return 1;
        }
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        }
        if (!image.save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
            std::fprintf(stderr, "iconrender: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
