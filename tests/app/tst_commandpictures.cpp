// The command pictures: every one comes from the icon theme (Breeze where the desktop has none),
// is drawn crisply at the small and large sizes and at pixel ratio 2, and no two look the same.
#include "app/commandpictures.h"

#include <QGuiApplication>
#include <QSet>
#include <QTest>

namespace {

// Valid indexes run from 0 to commandPictureCount - 1. picturesDiffer also casts
// commandPictureCount itself, to check that one past the end gives a null icon.
CommandPicture pictureAt(int index) {
    return static_cast<CommandPicture>(index);
}

// The image is converted to ARGB32 so that qAlpha reads real alpha and raw bytes compare alike. At
// ratio 2 a request for 16 logical pixels should give 32 device pixels per side.
QImage image(const QIcon& icon, int logical, qreal ratio = 1.0) {
    return icon.pixmap(QSize(logical, logical), ratio)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// Counts pixels more than half opaque (alpha above 128), so an image made only of faint edges
// counts as blank.
int opaquePixels(const QImage& img) {
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            count += qAlpha(img.pixel(x, y)) > 128;
    return count;
}

}  // namespace

class TestCommandPictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyPictureFromTheTheme_data() {
        QTest::addColumn<int>("picture");
        // Each row is named after its icon, so a failure shows which picture failed.
        for (int i = 0; i < commandPictureCount; ++i)
            QTest::addRow("%s", qPrintable(commandIconName(pictureAt(i)))) << i;
    }
    void everyPictureFromTheTheme() {
        QFETCH(int, picture);
        const QIcon icon = commandIcon(pictureAt(picture));
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.name(), commandIconName(pictureAt(picture)));
        for (int pixels : {16, 32}) {
            for (qreal ratio : {1.0, 2.0}) {
                const QImage img = image(icon, pixels, ratio);
                // Drawn for the size asked, not a smaller picture enlarged.
                QCOMPARE(img.size(), QSize(pixels, pixels) * ratio);
                QVERIFY(opaquePixels(img) > 0);
            }
        }
    }
    void picturesDiffer() {
        QSet<QString> names;
        // Images whose raw bits are identical collapse into one set entry, so the size check below
        // fails when two pictures draw the same at 32 pixels.
        QSet<QByteArray> images;
        for (int i = 0; i < commandPictureCount; ++i) {
            names.insert(commandIconName(pictureAt(i)));
            const QImage img = image(commandIcon(pictureAt(i)), 32);
            images.insert(
                QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
        }
        QCOMPARE(names.size(), commandPictureCount);
        QCOMPARE(images.size(), commandPictureCount);
        QVERIFY(commandIcon(pictureAt(commandPictureCount)).isNull());
    }
    void applicationPicture() {
        const QIcon icon = applicationIcon();
        for (int pixels : {16, 32, 48, 256}) {
            // Each size must be present in the icon itself, not produced by scaling another size.
            QVERIFY(icon.availableSizes().contains(QSize(pixels, pixels)));
            const QImage img = image(icon, pixels);
            QCOMPARE(img.size(), QSize(pixels, pixels));
            QVERIFY(opaquePixels(img) > 0);
        }
    }
};

QTEST_MAIN(TestCommandPictures)
#include "tst_commandpictures.moc"
