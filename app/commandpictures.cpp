/*
 * Draws the program's own icon from its SVG resource and keeps it for the life of the application
 * object. applicationIcon asks cached for slot 0. On first use, cached registers clearCache as a
 * post routine, and build renders the SVG once per listed size, each time into a transparent
 * square scaled from 16 units. When the application object is destroyed, clearCache empties the
 * slot and rearms the registration, so a later application object builds the icon again.
 */
#include "commandpictures.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>
#include <QtMath>

#include <array>
#include <optional>

namespace {

using DrawFunction = void (*)(QPainter&);

void application(QPainter& p) {
    // The SVG that is also installed into the desktop's icon theme.
    QSvgRenderer picture(QStringLiteral(":/agendix/icons/agendix.svg"));
    picture.render(&p, QRectF(0, 0, 16, 16));
}

QPixmap render(DrawFunction draw, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (draw) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // For 48 pixels the scale is 3.0, so the 16-unit drawing fills the whole image.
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
