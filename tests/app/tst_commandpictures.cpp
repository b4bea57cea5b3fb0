// The command pictures as images: sizes, content, distinctness, the mirrored navigation pairs.
// `tst_commandpictures -sheet out.png` writes every picture into one sheet to look at instead.
#include "app/commandpictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSet>
#include <QTest>

namespace {

CommandPicture pictureAt(int index) {
    return static_cast<CommandPicture>(index);
}

QImage image(const QIcon& icon, int logical, qreal ratio = 1.0) {
    return icon.pixmap(QSize(logical, logical), ratio)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

int opaquePixels(const QImage& img) {
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            count += qAlpha(img.pixel(x, y)) == 255;
    return count;
}

int distinctColours(const QImage& img) {
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            colours.insert(img.pixel(x, y));
    return static_cast<int>(colours.size());
}

// The largest difference of one channel between two images of the same size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest =
                std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

// A grid of pictures, each at 16 and 32 pixels as they are and at 16 enlarged without
// smoothing, once on a light and once on a dark background.
bool writeSheet(const QString& path) {
    const int zoom = 6;
    const int gap = 8;
    const int rows = 9;
    const int cell = 16 * zoom + gap;
    const int half = 16 + 32 + 16 * zoom + 4 * gap;
    QList<QIcon> icons;
    for (int i = 0; i < commandPictureCount; ++i)
        icons.append(commandIcon(pictureAt(i)));
    icons.append(applicationIcon());
    const int columns = (static_cast<int>(icons.size()) + rows - 1) / rows;
    QImage sheet(columns * 2 * half, rows * cell + gap, QImage::Format_ARGB32);
    QPainter p(&sheet);
    for (int column = 0; column < columns; ++column) {
        p.fillRect(column * 2 * half, 0, half, sheet.height(), QColor(0xF4, 0xF4, 0xF4));
        p.fillRect(column * 2 * half + half, 0, half, sheet.height(), QColor(0x2B, 0x2B, 0x2B));
    }
    for (int i = 0; i < icons.size(); ++i) {
        const int y = gap + (i % rows) * cell;
        const QImage small = image(icons[i], 16);
        const QImage large = image(icons[i], 32);
        for (int side = 0; side < 2; ++side) {
            int x = (i / rows) * 2 * half + side * half + gap;
            p.drawImage(x, y, small);
            x += 16 + gap;
            p.drawImage(x, y, large);
            x += 32 + gap;
            p.drawImage(QRect(x, y, 16 * zoom, 16 * zoom), small);
        }
    }
    p.end();
    return sheet.save(path);
}

}  // namespace

class TestCommandPictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sizesAndContent_data();
    void sizesAndContent();
    void doubleRatio_data();
    void doubleRatio();
    void pairwiseDifferent();
    void mirroredNavigation_data();
    void mirroredNavigation();
    void builtOnce();
    void applicationPicture();
};

void TestCommandPictures::sizesAndContent_data() {
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("pixels");
    for (int i = 0; i < commandPictureCount; ++i)
        for (int pixels : {16, 32})
            QTest::addRow("picture %d at %d", i, pixels) << i << pixels;
}

void TestCommandPictures::sizesAndContent() {
    QFETCH(int, picture);
    QFETCH(int, pixels);
    const QIcon icon = commandIcon(pictureAt(picture));
    QVERIFY(icon.availableSizes().contains(QSize(pixels, pixels)));
    const QImage img = image(icon, pixels);
    QCOMPARE(img.size(), QSize(pixels, pixels));
    QVERIFY2(opaquePixels(img) > 0, "nothing is drawn opaquely");
    QVERIFY2(distinctColours(img) > 1, "the picture is one colour throughout");
}

void TestCommandPictures::doubleRatio_data() {
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("logical");
    for (int i = 0; i < commandPictureCount; ++i)
        for (int logical : {16, 32})
            QTest::addRow("picture %d at %d", i, logical) << i << logical;
}

void TestCommandPictures::doubleRatio() {
    QFETCH(int, picture);
    QFETCH(int, logical);
    const QIcon icon = commandIcon(pictureAt(picture));
    const QPixmap pixmap = icon.pixmap(QSize(logical, logical), 2.0);
    QCOMPARE(pixmap.size(), QSize(2 * logical, 2 * logical));
    QCOMPARE(pixmap.devicePixelRatio(), 2.0);
    QVERIFY(opaquePixels(pixmap.toImage().convertToFormat(QImage::Format_ARGB32)) > 0);
}

void TestCommandPictures::pairwiseDifferent() {
    for (int pixels : {16, 32}) {
        QList<QImage> images;
        for (int i = 0; i < commandPictureCount; ++i)
            images.append(image(commandIcon(pictureAt(i)), pixels));
        for (int i = 0; i < commandPictureCount; ++i)
            for (int j = i + 1; j < commandPictureCount; ++j)
                QVERIFY2(images[i] != images[j],
                         qPrintable(QStringLiteral("pictures %1 and %2 are alike at %3 pixels")
                                        .arg(i)
                                        .arg(j)
                                        .arg(pixels)));
    }
}

void TestCommandPictures::mirroredNavigation_data() {
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("pixels");
    const std::pair<const char*, std::pair<CommandPicture, CommandPicture>> pairs[] = {
        {"day", {CommandPicture::PreviousDay, CommandPicture::NextDay}},
        {"week", {CommandPicture::PreviousWeek, CommandPicture::NextWeek}},
        {"month", {CommandPicture::PreviousMonth, CommandPicture::NextMonth}},
    };
    for (const auto& [name, pair] : pairs)
        for (int pixels : {16, 32, 64})
            QTest::addRow("%s at %d", name, pixels)
                << static_cast<int>(pair.first) << static_cast<int>(pair.second) << pixels;
}

void TestCommandPictures::mirroredNavigation() {
    QFETCH(int, previous);
    QFETCH(int, next);
    QFETCH(int, pixels);
    const QImage back = image(commandIcon(pictureAt(previous)), pixels);
    const QImage forward = image(commandIcon(pictureAt(next)), pixels);
    QVERIFY(back != forward);
    // Smoothing may round a pixel's edge coverage differently on the two sides; a shape out of
    // place differs by far more.
    QCOMPARE_LE(largestDifference(back, forward.mirrored(true, false)), 24);
    // A picture that is its own mirror image would pass the line above for both directions.
    QVERIFY(largestDifference(forward, forward.mirrored(true, false)) > 64);
}

void TestCommandPictures::builtOnce() {
    for (int i = 0; i < commandPictureCount; ++i)
        QCOMPARE(commandIcon(pictureAt(i)).cacheKey(), commandIcon(pictureAt(i)).cacheKey());
    QCOMPARE(applicationIcon().cacheKey(), applicationIcon().cacheKey());
    QVERIFY(commandIcon(pictureAt(commandPictureCount)).isNull());
}

void TestCommandPictures::applicationPicture() {
    const QIcon icon = applicationIcon();
    for (int pixels : {16, 32, 48, 256}) {
        QVERIFY(icon.availableSizes().contains(QSize(pixels, pixels)));
        const QImage img = image(icon, pixels);
        QCOMPARE(img.size(), QSize(pixels, pixels));
        QVERIFY(opaquePixels(img) > 0);
        QVERIFY(distinctColours(img) > 1);
    }
    for (int i = 0; i < commandPictureCount; ++i)
        QVERIFY(image(icon, 32) != image(commandIcon(pictureAt(i)), 32));
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const qsizetype sheet = arguments.indexOf(QStringLiteral("-sheet"));
    if (sheet > 0) {
        if (sheet + 1 >= arguments.size()) {
            qWarning("-sheet needs a file name");
            return 2;
        }
        return writeSheet(arguments.at(sheet + 1)) ? 0 : 1;
    }
    TestCommandPictures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commandpictures.moc"
