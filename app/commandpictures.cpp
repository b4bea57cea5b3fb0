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

// A chevron pointing right with its tip at (tipX, 8).
void chevron(QPainter& p, qreal tipX) {
    p.setPen(stroke(kAccent, 2.0));
    p.drawPolyline(QPolygonF{QPointF(tipX - 4, 4), QPointF(tipX, 8), QPointF(tipX - 4, 12)});
}

// The forward arrows; the backward ones are their mirror images.
void nextDay(QPainter& p) {
    chevron(p, 10);
}

void nextWeek(QPainter& p) {
    chevron(p, 8);
    chevron(p, 13);
}

void nextMonth(QPainter& p) {
    chevron(p, 10);
    p.setPen(stroke(kAccent, 2.0));
    p.drawLine(QPointF(13, 3.5), QPointF(13, 12.5));
}

template <DrawFunction draw>
void mirrored(QPainter& p) {
    p.translate(16, 0);
    p.scale(-1, 1);
    draw(p);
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

void today(QPainter& p) {
    sheet(p);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(8, 10.5), 2.5, 2.5);
}

void dayView(QPainter& p) {
    sheet(p);
    // A "1": stem and flag.
    fillRect(p, 8, 7, 2, 7, kDark);
    p.setPen(stroke(kDark, 1.5));
    p.drawLine(QPointF(6.25, 8.75), QPointF(8.5, 7.5));
}

void workWeekView(QPainter& p) {
    sheet(p);
    for (int i = 0; i < 5; ++i)
        fillRect(p, 1 + 3 * i, 7, 2, 7, kAccent);
}

void weekView(QPainter& p) {
    sheet(p);
    // Five working days, a wider gap, the weekend.
    for (int i = 0; i < 5; ++i)
        fillRect(p, 1 + 2 * i, 7, 1, 7, kAccent);
    fillRect(p, 12, 7, 1, 7, kMid);
    fillRect(p, 14, 7, 1, 7, kMid);
}

void monthView(QPainter& p) {
    sheet(p);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col)
            fillRect(p, 1 + 3 * col, 7 + 3 * row, 2, 2, row == 1 && col == 2 ? kAccent : kMid);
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

void newEvent(QPainter& p) {
    sheet(p);
    fillRect(p, 2, 7, 3, 2, kLight);
    fillRect(p, 2, 10, 3, 2, kLight);
    badge(p, kAccent);
    p.setPen(QPen(kWhite, 1.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(11.5, 9), QPointF(11.5, 14));
    p.drawLine(QPointF(9, 11.5), QPointF(14, 11.5));
}

// A point on a circle; angles counter-clockwise from three o'clock, as QPainter takes them.
QPointF onCircle(QPointF centre, qreal radius, qreal degrees) {
    const qreal a = qDegreesToRadians(degrees);
    return centre + QPointF(radius * qCos(a), -radius * qSin(a));
}

// An arc that ends in an arrowhead; a negative span runs clockwise.
void arcArrow(QPainter& p, QPointF centre, qreal radius, qreal startDegrees, qreal spanDegrees) {
    const qreal head = 3.8;
    // The line stops short of the tip so that its round cap does not show past the head.
    const qreal shorten = qRadiansToDegrees(head * 0.6 / radius) * (spanDegrees < 0 ? -1 : 1);
    QPainterPath arc;
    arc.arcMoveTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                  startDegrees);
    arc.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
              startDegrees, spanDegrees - shorten);
    p.setPen(stroke(kAccent, 1.75));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);

    const qreal endDegrees = startDegrees + spanDegrees;
    const QPointF tip = onCircle(centre, radius, endDegrees);
    const qreal a = qDegreesToRadians(endDegrees);
    QPointF along(-qSin(a), -qCos(a));  // the direction of growing angles
    if (spanDegrees < 0)
        along = -along;
    const QPointF across(-along.y(), along.x());
    const QPointF base = tip - along * head;
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPolygon(QPolygonF{tip, base + across * (head * 0.75), base - across * (head * 0.75)});
}

void refresh(QPainter& p) {
    arcArrow(p, QPointF(8, 8), 5.25, 120, -300);
}

void synchronize(QPainter& p) {
    arcArrow(p, QPointF(8, 8), 5.25, 30, 135);
    arcArrow(p, QPointF(8, 8), 5.25, 210, 135);
}

// A page with a folded corner, x 2.5..13.5.
void page(QPainter& p) {
    QPainterPath path;
    path.moveTo(2.5, 0.5);
    path.lineTo(10.5, 0.5);
    path.lineTo(13.5, 3.5);
    path.lineTo(13.5, 15.5);
    path.lineTo(2.5, 15.5);
    path.closeSubpath();
    p.setPen(outline(kMid));
    p.setBrush(kWhite);
    p.drawPath(path);
    p.setBrush(kLight);
    p.drawPolygon(QPolygonF{QPointF(10.5, 0.5), QPointF(10.5, 3.5), QPointF(13.5, 3.5)});
}

void pageSetup(QPainter& p) {
    page(p);
    QPen margins(kAccent, 1.0, Qt::CustomDashLine, Qt::FlatCap);
    margins.setDashPattern({1, 1});
    p.setPen(margins);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4.5, 5.5, 7, 8));
    fillRect(p, 6, 7, 4, 1, kMid);
    fillRect(p, 6, 9, 4, 1, kMid);
    fillRect(p, 6, 11, 3, 1, kMid);
}

void printPreview(QPainter& p) {
    page(p);
    for (int i = 0; i < 4; ++i)
        fillRect(p, 4, 3 + 2 * i, i == 0 ? 5 : 7, 1, kMid);
    // The magnifier over the page.
    p.setPen(stroke(kMid, 2.25));
    p.drawLine(QPointF(10.5, 12.5), QPointF(14, 16));
    p.setPen(QPen(kAccent, 1.5));
    p.setBrush(kAccentLight);
    p.drawEllipse(QPointF(8, 10), 3.25, 3.25);
}

void print(QPainter& p) {
    p.setPen(outline(kMid));
    p.setBrush(kWhite);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(kMid);
    p.drawRoundedRect(QRectF(1, 5, 14, 7), 1.5, 1.5);
    fillRect(p, 11, 7, 2, 1, kWhite);
    p.setPen(outline(kMid));
    p.setBrush(kWhite);
    p.drawRect(QRectF(4.5, 9.5, 7, 6));
    fillRect(p, 6, 11, 4, 1, kAccent);
    fillRect(p, 6, 13, 4, 1, kMid);
}

// A person: head and shoulders, about 9 by 11 units at size 1, the head centred on `head`.
void person(QPainter& p, QPointF head, qreal size, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(head, 2.5 * size, 2.5 * size);
    const QRectF shoulders(head.x() - 4.5 * size, head.y() + 3.5 * size, 9 * size, 9 * size);
    QPainterPath body;
    body.moveTo(shoulders.center());
    body.arcTo(shoulders, 0, 180);
    body.closeSubpath();
    p.drawPath(body);
}

void resource(QPainter& p) {
    person(p, QPointF(8, 4.5), 1.1, kAccent);
}

void editResources(QPainter& p) {
    person(p, QPointF(6.5, 4), 1.0, kMid);
    // A pencil, point down-left.
    p.translate(11.5, 11.5);
    p.rotate(-45);
    const QPolygonF pencil{QPointF(-5.5, 0), QPointF(-2.5, -1.5), QPointF(4.5, -1.5),
                           QPointF(4.5, 1.5), QPointF(-2.5, 1.5)};
    {
        CutOut cut(p);
        p.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawPolygon(pencil);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRect(QRectF(-2.5, -1.5, 7, 3));
    p.setBrush(kDark);
    p.drawPolygon(QPolygonF{QPointF(-2.5, -1.5), QPointF(-5.5, 0), QPointF(-2.5, 1.5)});
}

void userManagement(QPainter& p) {
    person(p, QPointF(10.5, 3.5), 0.9, kMid);
    {
        CutOut cut(p);
        p.drawEllipse(QPointF(6, 6), 3.5, 3.5);
        p.drawEllipse(QRectF(0.5, 9, 11, 11));
    }
    person(p, QPointF(6, 6), 1.0, kAccent);
}

void editCustomFields(QPainter& p) {
    for (int row = 0; row < 3; ++row) {
        const int y = 1 + 5 * row;
        fillRect(p, 0, y + 1, 4, 2, kMid);
        p.setPen(outline(kAccent));
        p.setBrush(kWhite);
        p.drawRect(QRectF(5.5, y + 0.5, 10, 4));
        fillRect(p, 7, y + 2, row == 1 ? 6 : 4, 1, kDark);
    }
}

void selectAllResources(QPainter& p) {
    for (int row = 0; row < 3; ++row) {
        const int y = 1 + 5 * row;
        p.setPen(outline(kMid));
        p.setBrush(kWhite);
        p.drawRect(QRectF(0.5, y + 0.5, 4, 4));
        p.setPen(stroke(kAccent, 1.5));
        p.drawPolyline(
            QPolygonF{QPointF(1.5, y + 2.5), QPointF(2.5, y + 3.5), QPointF(5.5, y - 0.5)});
        fillRect(p, 7, y + 2, 9, 1, kMid);
    }
}

void reminders(QPainter& p) {
    QPainterPath bell;
    bell.moveTo(2, 12);
    bell.lineTo(3.5, 10);
    bell.lineTo(3.5, 7);
    bell.cubicTo(3.5, 4, 5.5, 2, 8, 2);
    bell.cubicTo(10.5, 2, 12.5, 4, 12.5, 7);
    bell.lineTo(12.5, 10);
    bell.lineTo(14, 12);
    bell.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPath(bell);
    p.drawEllipse(QPointF(8, 1.5), 1.25, 1.25);
    p.drawEllipse(QPointF(8, 14.5), 1.5, 1.5);
}

// Two columns of appointments under a header each.
void groupColumns(QPainter& p) {
    fillRect(p, 1, 8, 6, 3, kAccentLight);
    fillRect(p, 1, 12, 6, 3, kMid);
    fillRect(p, 9, 8, 6, 2, kMid);
    fillRect(p, 9, 11, 6, 4, kAccentLight);
}

void groupByResource(QPainter& p) {
    for (qreal x : {4.0, 12.0}) {
        person(p, QPointF(x, 2), 0.55, kAccent);
    }
    fillRect(p, 1, 6, 6, 1, kMid);
    fillRect(p, 9, 6, 6, 1, kMid);
    groupColumns(p);
}

void groupByDate(QPainter& p) {
    for (qreal x : {1.0, 9.0}) {
        fillRect(p, x, 2, 6, 4, kAccent);
        fillRect(p, x + 1, 0, 1, 3, kDark);
        fillRect(p, x + 4, 0, 1, 3, kDark);
    }
    fillRect(p, 1, 6, 6, 1, kMid);
    fillRect(p, 9, 6, 6, 1, kMid);
    groupColumns(p);
}

void application(QPainter& p) {
    // The SVG that is also installed into the desktop's icon theme.
    QSvgRenderer picture(QStringLiteral(":/agendix/icons/agendix.svg"));
    picture.render(&p, QRectF(0, 0, 16, 16));
}

DrawFunction drawFunction(CommandPicture picture) {
    switch (picture) {
        case CommandPicture::PreviousMonth:
            return mirrored<nextMonth>;
        case CommandPicture::PreviousWeek:
            return mirrored<nextWeek>;
        case CommandPicture::PreviousDay:
            return mirrored<nextDay>;
        case CommandPicture::Today:
            return today;
        case CommandPicture::NextDay:
            return nextDay;
        case CommandPicture::NextWeek:
            return nextWeek;
        case CommandPicture::NextMonth:
            return nextMonth;
        case CommandPicture::NewEvent:
            return newEvent;
        case CommandPicture::Synchronize:
            return synchronize;
        case CommandPicture::Refresh:
            return refresh;
        case CommandPicture::PageSetup:
            return pageSetup;
        case CommandPicture::PrintPreview:
            return printPreview;
        case CommandPicture::Print:
            return print;
        case CommandPicture::DayView:
            return dayView;
        case CommandPicture::WorkWeekView:
            return workWeekView;
        case CommandPicture::WeekView:
            return weekView;
        case CommandPicture::MonthView:
            return monthView;
        case CommandPicture::EditCustomFields:
            return editCustomFields;
        case CommandPicture::EditResources:
            return editResources;
        case CommandPicture::UserManagement:
            return userManagement;
        case CommandPicture::SelectAllResources:
            return selectAllResources;
        case CommandPicture::Resource:
            return resource;
        case CommandPicture::Reminders:
            return reminders;
        case CommandPicture::GroupByResource:
            return groupByResource;
        case CommandPicture::GroupByDate:
            return groupByDate;
    }
    return nullptr;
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

// Built icons by picture, the program's own last. Cleared when the application object goes, so
// no pixmap outlives it.
std::array<std::optional<QIcon>, commandPictureCount + 1>& cache() {
    static std::array<std::optional<QIcon>, commandPictureCount + 1> icons;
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

QIcon commandIcon(CommandPicture picture) {
    const int index = static_cast<int>(picture);
    if (index < 0 || index >= commandPictureCount)
        return {};
    // 32 pixels serve as the large picture and as the small one at ratio 2.
    return cached(index, drawFunction(picture), {16, 32, 64});
}

QIcon applicationIcon() {
    return cached(commandPictureCount, application, {16, 24, 32, 48, 64, 128, 256});
}
