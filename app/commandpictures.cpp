#include "commandpictures.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <array>
#include <optional>

// Every picture is drawn on a 16-unit grid and scaled to the pixel size, so the 32-pixel picture
// and the 16-pixel one at ratio 2 are the same image. One-unit outlines sit on half units and
// filled shapes on whole units, which keeps them on pixel edges at every whole scale.
namespace {

// The palette is the pictures' own, so they look alike under every style.
const QColor kAccent(0x2B, 0x7B, 0xD6);
const QColor kAccentLight(0xC9, 0xDF, 0xF7);
const QColor kDark(0x4A, 0x55, 0x63);
const QColor kMid(0x9A, 0xA5, 0xB1);
const QColor kLight(0xE3, 0xE7, 0xEC);
const QColor kWhite(0xFF, 0xFF, 0xFF);

using DrawFunction = void (*)(QPainter&);

QPen stroke(const QColor& colour, qreal width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPen outline(const QColor& colour) {
    return QPen(colour, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

void fillRect(QPainter& p, qreal x, qreal y, qreal w, qreal h, const QColor& colour) {
    p.fillRect(QRectF(x, y, w, h), colour);
}

// A calendar sheet: white page, accent header, two rings. The body is x 1..15, y 6..15.
void sheet(QPainter& p) {
    p.setPen(outline(kMid));
    p.setBrush(kWhite);
    p.drawRect(QRectF(0.5, 2.5, 15, 13));
    fillRect(p, 1, 3, 14, 3, kAccent);
    fillRect(p, 4, 1, 2, 4, kDark);
    fillRect(p, 10, 1, 2, 4, kDark);
}

// Clears a gap around a shape drawn next, so that it stands apart on any background.
class CutOut {
public:
    explicit CutOut(QPainter& p) : p_(p) {
        p_.save();
        p_.setCompositionMode(QPainter::CompositionMode_Clear);
        p_.setPen(Qt::NoPen);
        p_.setBrush(Qt::black);
    }
    ~CutOut() { p_.restore(); }
    CutOut(const CutOut&) = delete;
    CutOut& operator=(const CutOut&) = delete;

private:
    QPainter& p_;
};

// A round badge at the lower right, with a cleared ring around it.
void badge(QPainter& p, const QColor& colour) {
    {
        CutOut cut(p);
        p.drawEllipse(QPointF(11.5, 11.5), 5, 5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(11.5, 11.5), 4, 4);
}

void application(QPainter& p) {
    sheet(p);
    fillRect(p, 2, 8, 3, 2, kLight);
    fillRect(p, 2, 11, 3, 2, kLight);
    fillRect(p, 6, 8, 2, 2, kLight);
    badge(p, kAccent);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(11.5, 11.5), 3, 3);
    p.setPen(stroke(kDark, 1.0));
    p.drawPolyline(QPolygonF{QPointF(11.5, 9.5), QPointF(11.5, 11.5), QPointF(13, 12.5)});
}

QPixmap render(DrawFunction draw, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (draw) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(pixels / 16.0, pixels / 16.0);
        draw(p);
    }
    return QPixmap::fromImage(image);
}

QIcon build(DrawFunction draw, std::initializer_list<int> sizes) {
    QIcon icon;
    for (int pixels : sizes)
        icon.addPixmap(render(draw, pixels));
    return icon;
}

// The built icon of the program. Cleared when the application object goes, so
// no pixmap outlives it.
std::array<std::optional<QIcon>, 1>& cache() {
    static std::array<std::optional<QIcon>, 1> icons;
    return icons;
}

bool cleanupRegistered = false;

void clearCache() {
    cleanupRegistered = false;
    for (auto& icon : cache())
        icon.reset();
}

const QIcon& cached(int slot, DrawFunction draw, std::initializer_list<int> sizes) {
    auto& icon = cache()[static_cast<std::size_t>(slot)];
    if (!icon) {
        if (!cleanupRegistered) {
            qAddPostRoutine(clearCache);
            cleanupRegistered = true;
        }
        icon = build(draw, sizes);
    }
    return *icon;
}

}  // namespace

QIcon applicationIcon() {
    return cached(0, application, {16, 24, 32, 48, 64, 128, 256});
}
