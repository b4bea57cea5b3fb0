/*
 * Paints the scheduler's time views and its month view from a computed layout and the paint
 * options. What does not move with events, such as cell shading, grid and slot lines, ruler and
 * captions, is painted into a background image. SchedulerBackgroundCache keeps that image until a
 * key built from every input it shows changes. Selection, events, the current time and drop
 * outlines are drawn over it on each paint, limited to the boxes the clip reaches. Colours come
 * from the palette once per paint; event styles, time texts and rendered caption images are
 * memoised for that paint.
 */
#include "schedulerpainter.h"

#include "schedulertime.h"

#include <QDataStream>
#include <QFontMetrics>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QTextLayout>

#include <algorithm>
#include <numeric>

namespace scheduler {

namespace {

// A straight blend per channel, t 0 giving a and 1 giving b, always opaque; e.g. white toward
// black at 0.25 gives 75% grey.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

bool isDark(const QColor& c) {
    return c.lightnessF() < 0.5;
}

// Every colour the painter uses, worked out from the palette by colorsOf.
struct Colors {
    QColor base, text, work, offWork, hourLine, slotLine, columnLine, header, headerText, today,
        selection, selectionText, now, readOnly, outOfMonth;
};

Colors colorsOf(const QPalette& p) {
    Colors c;
    c.base = p.color(QPalette::Base);
    c.text = p.color(QPalette::Text);
    // Working hours stand out from the rest: lighter in a light palette, and in a dark one
    // lifted a little above the base, which is already near black.
    const bool dark = isDark(c.base);
    c.work = dark ? mix(c.base, c.text, 0.08) : c.base;
    c.offWork = dark ? c.base : mix(c.base, c.text, 0.06);
    c.hourLine = mix(c.base, c.text, 0.22);
    c.slotLine = mix(c.base, c.text, 0.10);
    c.columnLine = mix(c.base, c.text, 0.30);
    c.header = p.color(QPalette::Button);
    c.headerText = p.color(QPalette::ButtonText);
    c.selection = p.color(QPalette::Highlight);
    c.selectionText = p.color(QPalette::HighlightedText);
    // Today's caption is the header colour moved 35% toward the highlight.
    c.today = mix(c.header, c.selection, 0.35);
    // The current-time line is a lighter red on a dark base and a deeper red on a light one.
    c.now = isDark(c.base) ? QColor(255, 110, 90) : QColor(214, 40, 30);
    c.readOnly = mix(c.base, c.text, 0.16);
    c.outOfMonth = mix(c.base, c.text, isDark(c.base) ? 0.06 : 0.035);
    return c;
}

// An empty workDays list means Monday to Friday.
bool isWorkDay(const SchedulerPaintOptions& o, QDate date) {
    const auto day = Qt::DayOfWeek(date.dayOfWeek());
    if (o.workDays.isEmpty())
        return day != Qt::Saturday && day != Qt::Sunday;
    return o.workDays.contains(day);
}

// The fill of an event: its label colour, or without a label a tint of its resource colour.
QColor eventFill(const SchedulerEventLook& look, const Colors& c) {
    // A label wins; on a dark base it is moved a quarter toward the base.
    if (look.label.isValid())
        return isDark(c.base) ? mix(look.label, c.base, 0.25) : look.label;
    if (look.resource.isValid())
        return mix(c.base, look.resource, 0.28);
    // No label and no resource colour: a light tint of the highlight.
    return mix(c.base, c.selection, 0.22);
}

// Hours and minutes in the locale's short form; the C locale's short form carries seconds.
QString hoursAndMinutes(const QLocale& locale, QTime t) {
    // The seconds part of the format is removed, e.g. "HH:mm:ss" becomes "HH:mm".
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QStringLiteral(":ss"));
    return locale.toString(t, format);
}

QString timeText(const QLocale& locale, qint64 wall) {
    // Only the time of day counts: a wall time of 2 days plus 9.5 hours shows 09:30.
    return hoursAndMinutes(locale, QTime::fromMSecsSinceStartOfDay(int(wall % kMsecsPerDay)));
}

// Draws text in as many whole lines as `r` holds, broken between words (inside a word only
// where the word alone is wider than the box); the last line ends in an ellipsis when text is
// left over. Returns the height used.
int drawWrapped(QPainter& p, const QRect& r, const QString& text) {
    const int lineHeight = QFontMetrics(p.font()).height();
    // Nothing is drawn and 0 is returned for a box with no width, one shorter than a line, or
    // empty text.
    if (r.width() <= 0 || r.height() < lineHeight || text.isEmpty())
        return 0;
    // A word wider than the box is set smaller, down to two thirds, rather than broken.
    QFont font = p.font();
    int widest = 0;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, QFontMetrics(font).horizontalAdvance(word));
    // Only a pixel-sized font shrinks, by box width over widest word but not under two thirds,
    // e.g. 15 px, a 60 px box and a 75 px word give 12 px.
    if (widest > r.width() && font.pixelSize() > 0) {
        font.setPixelSize(
            std::max(font.pixelSize() * 2 / 3, int(font.pixelSize() * qint64(r.width()) / widest)));
    }
    const QFontMetrics fm(font);
    // The painter's font is put back on every return.
    const auto restore = qScopeGuard([&p, previous = p.font()] { p.setFont(previous); });
    p.setFont(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // All lines are laid out first, so it is known before drawing whether text is left over for
    // the last fitting line.
    QList<std::pair<int, int>> lines;  // start and length
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(r.width());
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    // e.g. five laid-out lines in a box three lines tall draw three, the third cut.
    const int fitting = std::min(int(lines.size()), r.height() / lineHeight);
    for (int i = 0; i < fitting; ++i) {
        const bool cut = i == fitting - 1 && fitting < lines.size();
        // The last fitting line, when lines remain, takes all the rest of the text on one line and
        // elides it at the box width.
        const QString part =
            cut ? fm.elidedText(text.mid(lines[i].first).simplified(), Qt::ElideRight, r.width())
                : text.mid(lines[i].first, lines[i].second).trimmed();
        p.drawText(QRect(r.left(), r.top() + i * lineHeight, r.width(), lineHeight),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, part);
    }
    return fitting * lineHeight;
}

// Colours and texts that many boxes share, worked out once per paint.
struct PaintCache {
    // The colours of one event look: fill, readable text on it, border and read-only hatch.
    struct Style {
        QColor fill, text, border, hatch;
    };
    QHash<quint64, Style> styles;
    QHash<int, QString> times;  // minute of the day -> text
    QFont bold;

    // Keyed by label and resource RGB, with 1 for an invalid colour; 1 is never an rgb() value,
    // whose alpha byte is always set. The border is 35% darker on a light fill; on a dark one
    // darker(70) lightens it. The hatch is a quarter toward the text colour.
    const Style& style(const SchedulerEventLook& look, const Colors& c) {
        const quint64 key = (quint64(look.label.isValid() ? look.label.rgb() : 1) << 32) |
                            (look.resource.isValid() ? look.resource.rgb() : 1);
        auto it = styles.find(key);
        if (it == styles.end()) {
            Style s;
            s.fill = eventFill(look, c);
            s.text = readableTextColor(s.fill);
            s.border = s.fill.darker(isDark(s.fill) ? 70 : 135);
            s.hatch = mix(s.fill, s.text, 0.25);
            it = styles.insert(key, s);
        }
        return *it;
    }
    const QString& time(const QLocale& locale, qint64 wall) {
        // Keyed by the minute of the day; the stored text has a trailing space so it can go
        // straight before a caption.
        const int minute = int(wall % kMsecsPerDay / kMsecsPerMinute);
        auto it = times.find(minute);
        if (it == times.end())
            it = times.insert(minute, timeText(locale, wall) + u' ');
        return *it;
    }
};

// Draws the given boxes: the shapes first, batched by colour (one call per colour rather than
// several per event, which is what keeps a crowded view quick), then the texts.
void drawEvents(QPainter& p, const SchedulerViewLayout& layout, const std::vector<int>& which,
                const Colors& c, const SchedulerPaintOptions& o, const QFontMetrics& fm,
                PaintCache& cache) {
    const auto& events = layout.input().events;
    // The strip on a box's left edge: a fifth of a line, at least 3 pixels.
    const int strip = std::max(3, fm.height() / 5);
    // Rectangles grouped by colour, so each colour costs one drawRects call.
    QHash<QRgb, QList<QRect>> frames, fills, strips, hatches;
    QList<QRect> freeStrips, tentativeStrips;
    for (int i : which) {
        const SchedulerEventBox& box = layout.boxes()[size_t(i)];
        const SchedulerEventLook& look = o.looks[size_t(box.event)];
        const PaintCache::Style& style = cache.style(look, c);
        const QRect& r = box.rect;
        // The frame is the whole rect in the border colour, or the highlight when selected, with
        // the fill painted over it 1 or 2 pixels in.
        const int frame = look.selected ? 2 : 1;
        frames[look.selected ? c.selection.rgb() : style.border.rgb()].append(r);
        const QRect inner = r.adjusted(frame, frame, -frame, -frame);
        fills[style.fill.rgb()].append(inner);
        const QRect stripRect(inner.left(), inner.top(), strip, inner.height());
        // The resource strip is drawn only when the box is more than twice the strip wide.
        if (look.resource.isValid() && r.width() > 2 * strip)
            strips[look.resource.rgb()].append(stripRect);
        if (look.state == EventState::Free)
            freeStrips.append(stripRect);
        else if (look.state == EventState::Tentative)
            tentativeStrips.append(stripRect);
        if (look.readOnly)
            hatches[style.hatch.rgb()].append(inner);
    }
    p.setPen(Qt::NoPen);
    // Frames, then fills, then strips: each later layer covers part of the earlier one, so the
    // order gives the visible frame and strip.
    for (const auto* layer : {&frames, &fills, &strips}) {
        for (auto it = layer->cbegin(); it != layer->cend(); ++it) {
            p.setBrush(QColor::fromRgb(it.key()));
            p.drawRects(it->constData(), int(it->size()));
        }
    }
    // Time that others may book: a free strip, a hatched one when tentative.
    p.setBrush(c.base);
    p.drawRects(freeStrips.constData(), int(freeStrips.size()));
    p.setBrush(QBrush(c.base, Qt::BDiagPattern));
    p.drawRects(tentativeStrips.constData(), int(tentativeStrips.size()));
    // Read-only boxes get a diagonal hatch over their fill.
    for (auto it = hatches.cbegin(); it != hatches.cend(); ++it) {
        p.setBrush(QBrush(QColor::fromRgb(it.key()), Qt::BDiagPattern));
        p.drawRects(it->constData(), int(it->size()));
    }
    p.setBrush(Qt::NoBrush);

    // Text padding: a sixth of a line, at least 2 pixels.
    const int pad = std::max(2, fm.height() / 6);
    const int lineHeight = fm.height();
    for (int i : which) {
        const SchedulerEventBox& box = layout.boxes()[size_t(i)];
        const SchedulerEventLook& look = o.looks[size_t(box.event)];
        const SchedulerLayoutEvent& e = events[size_t(box.event)];
        const QRect& r = box.rect;
        QRect textRect = r.adjusted(strip + pad + 1, 1, -pad, -1);
        // Boxes narrower than two average characters or lower than the ascent get no text.
        if (textRect.width() < fm.averageCharWidth() * 2 || textRect.height() < fm.ascent())
            continue;
        const QColor& text = cache.style(look, c).text;
        // The series mark takes room only when the text area is wider than two line heights; the
        // caption then stops left of it.
        if (look.recurring && textRect.width() > fm.height() * 2) {
            // A small circling arrow marks an occurrence of a series.
            const int s = std::min(fm.ascent() - 2, r.height() - 4);
            const QRect icon(r.right() - pad - s, r.top() + 2, s, s);
            p.setPen(QPen(text, std::max(1.0, s / 8.0)));
            // The arc runs from 60 degrees round 280 degrees, leaving a gap at the top right where
            // a short stroke marks the arrow head.
            p.drawArc(icon.adjusted(1, 1, -1, -1), 60 * 16, 280 * 16);
            p.drawLine(icon.right() - 1, icon.top() + 1, icon.right() - 1, icon.top() + s / 3 + 1);
            textRect.setRight(icon.left() - pad);
        }
        p.setPen(text);
        QString first;
        // Boxes without a time scale show the start time, when there is room for it.
        if (box.area != SchedulerArea::Time && !e.allDay && !box.continuesBefore &&
            textRect.width() > fm.averageCharWidth() * 14)
            first = cache.time(o.locale, e.startWall);
        // A box cut by the edge of the shown range gets a mark before the caption and another
        // after it, in every area but the time area.
        if (box.continuesBefore && box.area != SchedulerArea::Time)
            first = QStringLiteral("\u25C2 ") + first;
        first += look.caption;
        if (box.continuesAfter && box.area != SchedulerArea::Time)
            first += QStringLiteral(" \u25B8");
        int captionHeight = lineHeight;
        // Wrapping needs the option and room for two lines; the height it used places the location
        // below.
        if (o.wrapCaptions && textRect.height() >= 2 * lineHeight)
            captionHeight = drawWrapped(p, textRect, first);
        else
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, first);
        // The location goes below the caption in the regular font, only in the time area and only
        // when one more line fits; the bold font is set back for the next box.
        if (box.area == SchedulerArea::Time && textRect.height() >= captionHeight + lineHeight &&
            !look.location.isEmpty()) {
            p.setFont(o.font);
            p.drawText(textRect.adjusted(0, captionHeight, 0, 0),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, look.location);
            p.setFont(cache.bold);
        }
    }
}

// Captions and day numbers repeat across the groups of columns: each text is rendered once per
// colour into a small image and copied after that, which costs a fraction of laying it out.
struct TextCache {
    // Lives for one paint call or one background render, so images are never reused from an
    // earlier paint.
    QHash<QString, QImage> images;

    // A painter without a device counts as screen; any device type not listed, such as a printer,
    // does not.
    static bool onScreen(const QPainter& p) {
        const QPaintDevice* device = p.device();
        if (device == nullptr)
            return true;
        const int type = device->devType();
        return type == QInternal::Widget || type == QInternal::Image || type == QInternal::Pixmap ||
               type == QInternal::OpenGL;
    }

    void draw(QPainter& p, const QRect& r, Qt::Alignment align, const QString& text, bool bold) {
        // Paper gets the text itself: an image would print blurred and could not be searched.
        if (!onScreen(p)) {
            p.drawText(r, int(align) | Qt::TextSingleLine, text);
            return;
        }
        const QColor color = p.pen().color();
        // The key joins the text, a mark for bold or regular and the pen's ARGB in hex, so a
        // different colour or weight is rendered separately.
        const QString key =
            text + QChar(bold ? u'\x1' : u'\x2') + QString::number(color.rgba(), 16);
        auto it = images.find(key);
        if (it == images.end()) {
            const QFontMetrics fm(p.font());
            // Rendered at the device's pixel ratio so the copy is as sharp as text drawn directly.
            const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
            const QSize size(fm.horizontalAdvance(text) + 1, fm.height());
            QImage image((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            QPainter ip(&image);
            ip.setFont(p.font());
            ip.setPen(color);
            ip.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignVCenter, text);
            ip.end();
            it = images.insert(key, image);
        }
        const QSizeF size = it->deviceIndependentSize();
        // Text more than a pixel wider than the box falls back to drawText, which stays within the
        // rectangle, rather than copying an image that would overflow.
        if (size.width() > r.width() + 1) {
            p.drawText(r, int(align) | Qt::TextSingleLine, text);
            return;
        }
        qreal x = r.left();
        if (align & Qt::AlignRight)
            x = r.left() + r.width() - size.width();
        else if (align & Qt::AlignHCenter)
            x = r.left() + (r.width() - size.width()) / 2;
        // Always centred vertically; only the horizontal part of align moves the image.
        const qreal y = r.top() + (r.height() - size.height()) / 2;
        p.drawImage(QPoint(qRound(x), qRound(y)), *it);
    }
};

// Fills and captions each header: a resource header with its name, colour band and hatch; a
// week-day header with the day's name; a date header with as much of the date as fits, today
// highlighted.
void drawHeaders(QPainter& p, const SchedulerViewLayout& layout, const SchedulerPaintOptions& o,
                 const Colors& c, const QFont& bold, QDate today, TextCache& texts) {
    const auto& resources = layout.input().resources;
    const QFontMetrics fm(o.font);
    // How much of a date fits is decided once per column width, on the widest date.
    int levelWidth = -1;
    int level = 0;  // 0: "Wed 30 Sep", 1: "Wed 30", 2: "30"
    // The level is measured on the short names of day 3 and month 9 with the number 30.
    const QString wideDay = o.locale.dayName(3, QLocale::ShortFormat);
    const QString wideMonth = o.locale.monthName(9, QLocale::ShortFormat);
    bool longNames = true;
    int longWidth = -1;
    // A resource's caption stays within the part of its group that is scrolled into view.
    const int shownLeft = layout.isMonth() ? 0 : layout.rulerArea().right() + 1;
    const int shownRight = layout.input().size.width() - 1;
    for (const SchedulerHeader& h : layout.headers()) {
        QColor bg = c.header;
        QColor fg = c.headerText;
        QString text;
        QRect textRect = h.rect;
        bool strong = false;
        if (h.resource >= 0) {
            const SchedulerLayoutResource& r = resources[size_t(h.resource)];
            bg = mix(c.header, r.color.isValid() ? r.color : c.header, 0.30);
            fg = readableTextColor(bg);
            strong = true;
            // The caption is clamped to the visible part of its header, so the name stays in view
            // while its group scrolls.
            textRect.setLeft(std::max(h.rect.left(), shownLeft));
            textRect.setRight(std::min(h.rect.right(), shownRight));
            // Elided to the clamped width less 6 pixels of margin.
            text = QFontMetrics(bold).elidedText(r.name, Qt::ElideRight, textRect.width() - 6);
        } else if (h.weekDayOnly) {
            // Measured again only when the header width changes, so equal columns measure once.
            if (longWidth != h.rect.width()) {
                longWidth = h.rect.width();
                longNames = fm.horizontalAdvance(o.locale.dayName(3, QLocale::LongFormat)) <=
                            h.rect.width() - 4;
            }
            text = o.locale.dayName(h.date.dayOfWeek(),
                                    longNames ? QLocale::LongFormat : QLocale::ShortFormat);
        } else {
            if (levelWidth != h.rect.width()) {
                levelWidth = h.rect.width();
                const int room = h.rect.width() - 6;
                // Tries day, number and month first, then day and number, else the number alone;
                // room leaves 3 pixels each side.
                level = fm.horizontalAdvance(wideDay + QStringLiteral(" 30 ") + wideMonth) <= room
                            ? 0
                        : fm.horizontalAdvance(wideDay + QStringLiteral(" 30")) <= room ? 1
                                                                                        : 2;
            }
            const QString number = QString::number(h.date.day());
            if (level == 2)
                text = number;
            else
                text = o.locale.dayName(h.date.dayOfWeek(), QLocale::ShortFormat) + u' ' + number;
            if (level == 0)
                text += u' ' + o.locale.monthName(h.date.month(), QLocale::ShortFormat);
            if (h.date == today) {
                bg = c.today;
                fg = readableTextColor(bg);
                strong = true;
            }
        }
        p.fillRect(h.rect, bg);
        if (h.resource >= 0) {
            const SchedulerLayoutResource& r = resources[size_t(h.resource)];
            // A band a fifth of a line tall, at least 3 pixels, along the bottom of the resource
            // header.
            const int band = std::max(3, fm.height() / 5);
            if (r.color.isValid())
                p.fillRect(QRect(h.rect.left(), h.rect.bottom() - band + 1, h.rect.width(), band),
                           r.color);
            if (r.readOnly)
                p.fillRect(h.rect, QBrush(mix(bg, fg, 0.3), Qt::BDiagPattern));
        }
        // Each header draws its own right and bottom lines.
        p.setPen(c.columnLine);
        p.drawLine(h.rect.topRight(), h.rect.bottomRight());
        p.drawLine(h.rect.bottomLeft(), h.rect.bottomRight());
        p.setPen(fg);
        p.setFont(strong ? bold : o.font);
        texts.draw(p, textRect.adjusted(3, 0, -3, 0), Qt::AlignCenter, text, strong);
    }
    // drawHeaders may leave the bold font set; callers get the regular one back.
    p.setFont(o.font);
}

// Slot lines across [left, right] between top and bottom: hours stronger than the slots between.
void drawSlotLines(QPainter& p, const SchedulerViewLayout& layout, const Colors& c, int left,
                   int right, int top, int bottom) {
    const SchedulerMetrics& m = layout.input().metrics;
    // At least 1, so slots longer than an hour make every line an hour line, e.g. 90-minute slots
    // give 60/90 = 0, raised to 1.
    const int slotsPerHour = std::max(1, 60 / m.slotMinutes);
    // e.g. 30-minute slots give 48 slots and lines at s = 1 to 47; midnight gets no line.
    const int slotCount = 24 * 60 / m.slotMinutes;
    for (int s = 1; s < slotCount; ++s) {
        const int y = layout.yOfTime(qint64(s) * m.slotMinutes * kMsecsPerMinute);
        if (y < top || y > bottom)
            continue;
        p.setPen(s % slotsPerHour == 0 ? c.hourLine : c.slotLine);
        p.drawLine(left, y, right, y);
    }
}

// What does not change while events move: column shading, slot and column lines, the all-day
// strip, the ruler and the captions.
void paintTimeBackground(QPainter& p, const SchedulerViewLayout& layout,
                         const SchedulerPaintOptions& o, const Colors& c, const QFontMetrics& fm,
                         const QFont& bold, QDate today, TextCache& texts) {
    const auto& resources = layout.input().resources;
    const QRect time = layout.timeArea();
    const QRect allDay = layout.allDayArea();
    // Working hours as y positions, used to split each column's fill.
    const int workTop = layout.yOfTime(o.workStart.msecsSinceStartOfDay());
    const int workBottom = layout.yOfTime(o.workFinish.msecsSinceStartOfDay());

    // Column backgrounds: working hours light, the rest shaded, tinted by the resource.
    p.save();
    p.setClipRect(time);
    // Work and off-work colours per resource, moved 7% toward its colour, or 10% on a dark base,
    // mixed once rather than per column.
    std::vector<std::pair<QColor, QColor>> tints(resources.size());
    const double amount = isDark(c.base) ? 0.10 : 0.07;
    for (size_t r = 0; r < resources.size(); ++r) {
        const QColor& tint = resources[r].color;
        tints[r] = tint.isValid()
                       ? std::pair(mix(c.work, tint, amount), mix(c.offWork, tint, amount))
                       : std::pair(c.work, c.offWork);
    }
    // The working band clamped to the visible time area; when that leaves nothing, the column is
    // shaded all over.
    const int top = std::max(time.top(), workTop);
    const int bottom = std::min(time.bottom() + 1, workBottom);
    for (const SchedulerColumn& col : layout.columns()) {
        // Columns scrolled out of the time area sideways are skipped.
        if (col.left + col.width <= time.left() || col.left > time.right())
            continue;
        const auto& [work, off] =
            col.resource >= 0 ? tints[size_t(col.resource)] : std::pair(c.work, c.offWork);
        const QRect r(col.left, time.top(), col.width, time.height());
        if (isWorkDay(o, col.date) && top < bottom) {
            // Three fills that do not overlap: a tall view is a lot of pixels.
            p.fillRect(QRect(col.left, time.top(), col.width, top - time.top()), off);
            p.fillRect(QRect(col.left, top, col.width, bottom - top), work);
            p.fillRect(QRect(col.left, bottom, col.width, time.bottom() + 1 - bottom), off);
        } else {
            p.fillRect(r, off);
        }
        // A read-only resource's column gets a diagonal hatch over its shading.
        if (col.resource >= 0 && resources[size_t(col.resource)].readOnly)
            p.fillRect(r, QBrush(c.readOnly, Qt::BDiagPattern));
    }
    drawSlotLines(p, layout, c, time.left(), time.right(), time.top(), time.bottom());
    p.restore();

    // All-day strip.
    p.fillRect(allDay, c.offWork);
    p.setPen(c.columnLine);
    p.drawLine(allDay.left(), allDay.bottom() + 1, allDay.right(), allDay.bottom() + 1);
    // Each column's right line runs from the top of the all-day strip to the bottom of the time
    // area.
    for (const SchedulerColumn& col : layout.columns()) {
        const int x = col.left + col.width - 1;
        p.drawLine(x, allDay.top(), x, time.bottom());
    }

    // Ruler with the hours.
    const QRect ruler = layout.rulerArea();
    // The corner above the ruler, down past the all-day strip, takes the header colour.
    p.fillRect(QRect(0, 0, ruler.width(), allDay.bottom() + 2), c.header);
    p.fillRect(ruler, c.header);
    p.setPen(c.columnLine);
    p.drawLine(ruler.right(), 0, ruler.right(), ruler.bottom());
    p.save();
    p.setClipRect(ruler);
    // An hour whose caption still reaches into the ruler from above is drawn, so a half-scrolled
    // label is not cut off early.
    for (int h = 0; h < 24; ++h) {
        const int y = layout.yOfTime(qint64(h) * 3600000);
        if (y + fm.height() < ruler.top() || y > ruler.bottom())
            continue;
        p.setPen(c.hourLine);
        p.drawLine(ruler.left() + 4, y, ruler.right(), y);
        p.setPen(c.headerText);
        p.drawText(QRect(ruler.left(), y + 1, ruler.width() - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignTop, hoursAndMinutes(o.locale, QTime(h, 0)));
    }
    p.restore();

    // Captions scroll sideways with the columns, under nothing of the ruler.
    p.save();
    p.setClipRect(QRect(time.left(), 0, time.width(), allDay.bottom() + 1));
    drawHeaders(p, layout, o, c, bold, today, texts);
    p.restore();
}

// The selected cells over the background, with the lines that cross them drawn again.
void paintTimeSelection(QPainter& p, const SchedulerViewLayout& layout,
                        const SchedulerPaintOptions& o, const Colors& c) {
    // Nothing is drawn without a selected column and start, or when the column index is past the
    // columns.
    if (o.selectionColumn < 0 || o.selectionStart == kNoWallTime ||
        o.selectionColumn >= int(layout.columns().size()))
        return;
    const QRect time = layout.timeArea();
    const QRect allDay = layout.allDayArea();
    const SchedulerColumn& col = layout.columns()[size_t(o.selectionColumn)];
    const int right = col.left + col.width - 1;
    p.save();
    p.setClipRect(time);
    const QRect sel = layout.spanRect(o.selectionColumn, o.selectionStart, o.selectionFinish);
    // The fill spans the whole column and one pixel more than the span; the slot and column lines
    // it covered are drawn again.
    const QRect fill(col.left, sel.top(), col.width, sel.height() + 1);
    p.fillRect(fill, c.selection);
    drawSlotLines(p, layout, c, col.left, right, fill.top(), fill.bottom());
    p.setPen(c.columnLine);
    p.drawLine(right, fill.top(), right, fill.bottom());
    p.restore();
    // A selection of at least a day from midnight also marks the all-day strip, e.g. 0 to 2 days.
    if (o.selectionFinish - o.selectionStart >= kMsecsPerDay &&
        o.selectionStart % kMsecsPerDay == 0) {
        p.fillRect(QRect(col.left, allDay.top(), col.width, allDay.height()), c.selection);
        p.setPen(c.columnLine);
        p.drawLine(right, allDay.top(), right, allDay.bottom());
    }
}

// Events, the current time and the drop places over the background.
void paintTimeForeground(QPainter& p, const SchedulerViewLayout& layout,
                         const SchedulerPaintOptions& o, const Colors& c, const QFontMetrics& fm,
                         const QFont& bold, QDate today, const QRect& dirty) {
    const QRect time = layout.timeArea();
    const QRect allDay = layout.allDayArea();
    const QRect ruler = layout.rulerArea();
    paintTimeSelection(p, layout, o, c);

    // Events: all-day bars, then the timed boxes clipped to the time area.
    p.save();
    p.setClipRect(QRect(time.left(), 0, time.width(), allDay.bottom() + 1));
    PaintCache cache;
    cache.bold = bold;
    p.setFont(bold);
    std::vector<int> allDayBoxes, timeBoxes;
    // Boxes outside the dirty rect are dropped; the rest are split into all-day bars and timed
    // boxes that overlap the time area vertically.
    for (int i = 0; i < int(layout.boxes().size()); ++i) {
        const SchedulerEventBox& box = layout.boxes()[size_t(i)];
        // A partial update draws only the boxes it reaches.
        if (!box.rect.intersects(dirty))
            continue;
        if (box.area == SchedulerArea::AllDay)
            allDayBoxes.push_back(i);
        else if (box.rect.bottom() >= time.top() && box.rect.top() <= time.bottom())
            timeBoxes.push_back(i);
    }
    drawEvents(p, layout, allDayBoxes, c, o, fm, cache);
    p.restore();
    p.save();
    p.setClipRect(time);
    drawEvents(p, layout, timeBoxes, c, o, fm, cache);
    // The current time across today's columns.
    if (o.nowWall != kNoWallTime) {
        const qint64 msecs = o.nowWall % kMsecsPerDay;
        const int y = layout.yOfTime(msecs);
        const QPen pen(c.now, std::max(2, fm.height() / 8));
        for (const SchedulerColumn& col : layout.columns()) {
            if (col.date == today) {
                p.setPen(pen);
                p.drawLine(col.left, y, col.left + col.width - 2, y);
            }
        }
        // When today is in the shown range, a short mark also crosses the ruler's right half; the
        // clip widens to take in the ruler. columns is not empty here, since paintSchedulerView
        // returns early otherwise.
        if (layout.columns().front().date <= today && layout.columns().back().date >= today) {
            p.setClipRect(layout.rulerArea().united(time));
            p.setPen(pen);
            p.drawLine(ruler.left() + ruler.width() / 2, y, ruler.right(), y);
        }
    }
    // Drop places as dashed outlines in the highlight colour.
    for (const QRect& g : o.ghostRects) {
        p.setPen(QPen(c.selection, 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(g);
    }
    p.restore();
    p.setFont(o.font);
}

// Which cells the month view's background or its selection paints.
enum class MonthCells { Background, Selection, HiddenCounts };

// One pass over the month grid; which decides its work. Background fills each visible cell and
// writes its day number; Selection repaints only selected cells with a highlight and their grid
// lines; HiddenCounts writes the count of events that did not fit.
void paintMonthCells(QPainter& p, const SchedulerViewLayout& layout, const SchedulerPaintOptions& o,
                     const Colors& c, const QFont& bold, QDate today, TextCache& texts,
                     MonthCells which) {
    const auto& resources = layout.input().resources;
    const auto& days = layout.input().days;
    // The middle shown day decides the month counted as in month; days of other months are dimmed.
    const QDate middle = days[days.size() / 2];
    const int count = int(layout.columns().size());
    // Cell colours by resource, month and working day: mixed once, not per cell.
    QHash<int, QColor> backgrounds;
    const QColor dimText = mix(c.text, c.base, 0.4);
    const QColor countText = mix(c.text, c.base, 0.25);
    const QColor todayText = readableTextColor(c.today);
    const int numberHeight = layout.input().metrics.dayNumberHeight;
    // What each shown day needs, worked out once for all its resource columns.
    struct Day {
        QDate date;
        QString number;
        bool inMonth = false;
        bool workDay = false;
    };
    const QDate first = days.front();
    // One entry per day from the first to the last shown day, e.g. six weeks give 42.
    std::vector<Day> dayInfo(size_t(first.daysTo(days.back()) + 1));
    for (size_t i = 0; i < dayInfo.size(); ++i) {
        Day& d = dayInfo[i];
        d.date = first.addDays(qint64(i));
        d.number = QString::number(d.date.day());
        // The first shown day and the first of every month carry the month's short name.
        if (d.date.day() == 1 || i == 0)
            d.number = o.locale.monthName(d.date.month(), QLocale::ShortFormat) + u' ' + d.number;
        d.inMonth = d.date.month() == middle.month();
        d.workDay = isWorkDay(o, d.date);
    }
    const QSize size = layout.input().size;
    for (int row = 0; row < layout.rowCount(); ++row) {
        for (int col = 0; col < count; ++col) {
            const SchedulerColumn& column = layout.columns()[size_t(col)];
            const QRect cell = layout.cellRect(col, row);
            // Cells scrolled out of sight.
            if (cell.right() < 0 || cell.left() >= size.width() ||
                cell.bottom() < layout.headerBottom() || cell.top() >= size.height())
                continue;
            // The column's date plus seven days per row, e.g. row 2 of a column dated first plus 3
            // is entry 17; dates outside the shown days are skipped.
            const qint64 dayIndex = first.daysTo(column.date) + 7LL * row;
            if (dayIndex < 0 || dayIndex >= qint64(dayInfo.size()))
                continue;
            const Day& day = dayInfo[size_t(dayIndex)];
            const QDate date = day.date;
            const bool inMonth = day.inMonth;
            const bool workDay = day.workDay;
            // Selected when this column's selection starts at or before the day's midnight and
            // ends after it.
            const bool selected = o.selectionColumn == col && o.selectionStart != kNoWallTime &&
                                  o.selectionStart <= SchedulerViewLayout::dayStart(date) &&
                                  o.selectionFinish > SchedulerViewLayout::dayStart(date);
            if (which == MonthCells::HiddenCounts) {
                // The count goes on the left of the day-number line, across from the right-aligned
                // day number.
                const int hidden = layout.hiddenEvents(col, row);
                if (hidden > 0) {
                    const QRect head(cell.left() + 3, cell.top() + 1, cell.width() - 6,
                                     numberHeight - 2);
                    p.setPen(countText);
                    texts.draw(p, head, Qt::AlignLeft | Qt::AlignVCenter,
                               QStringLiteral("+%1").arg(hidden), false);
                }
                continue;
            }
            if (which == MonthCells::Selection && !selected)
                continue;
            // Cache key: resource index plus one, times four, plus 2 in month and 1 on a work day,
            // e.g. resource 1, in month, weekend gives 8 + 2 = 10; no resource gives 0 to 3.
            const int key = (column.resource + 1) * 4 + (inMonth ? 2 : 0) + (workDay ? 1 : 0);
            auto bgIt = backgrounds.find(key);
            if (bgIt == backgrounds.end()) {
                // Days of other months start from a dimmer colour; non-working days move 60%
                // toward the off-work shade; a resource colour tints the result.
                QColor bg = inMonth ? c.work : c.outOfMonth;
                if (!workDay)
                    bg = mix(bg, c.offWork, 0.6);
                if (column.resource >= 0 && resources[size_t(column.resource)].color.isValid())
                    bg = mix(bg, resources[size_t(column.resource)].color,
                             isDark(c.base) ? 0.10 : 0.07);
                bgIt = backgrounds.insert(key, bg);
            }
            const QColor bg = *bgIt;
            p.fillRect(cell, bg);
            if (column.resource >= 0 && resources[size_t(column.resource)].readOnly)
                p.fillRect(cell, QBrush(c.readOnly, Qt::BDiagPattern));
            // The selection is the cell colour moved 45% toward the highlight, over the background
            // already drawn.
            if (which == MonthCells::Selection)
                p.fillRect(cell, mix(bg, c.selection, 0.45));
            // Day number, with the month on the first shown day and the first of a month.
            const QString& number = day.number;
            const QRect head(cell.left() + 3, cell.top() + 1, cell.width() - 6, numberHeight - 2);
            const bool isToday = date == today;
            if (isToday) {
                p.fillRect(
                    QRect(cell.left() + 1, cell.top() + 1, cell.width() - 2, numberHeight - 2),
                    c.today);
                p.setPen(todayText);
                p.setFont(bold);
            } else {
                p.setPen(inMonth ? c.text : dimText);
            }
            texts.draw(p, head, Qt::AlignRight | Qt::AlignVCenter, number, isToday);
            // Only today's number is bold; the regular font is set back for the next cell.
            if (isToday)
                p.setFont(o.font);
            if (which == MonthCells::Selection) {
                // The grid lines this cell's fill covered.
                p.setPen(c.columnLine);
                const int x = column.left + column.width - 1;
                p.drawLine(x, cell.top(), x, cell.bottom());
                p.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
            }
        }
    }
}

void paintMonthBackground(QPainter& p, const SchedulerViewLayout& layout,
                          const SchedulerPaintOptions& o, const Colors& c, const QFont& bold,
                          QDate today, TextCache& texts) {
    paintMonthCells(p, layout, o, c, bold, today, texts, MonthCells::Background);
    // The grid, one line per column and per row.
    p.setPen(c.columnLine);
    // The vertical grid lines end at the bottom of the last row.
    const int gridBottom = layout.cellRect(0, layout.rowCount() - 1).bottom();
    for (const SchedulerColumn& column : layout.columns()) {
        const int x = column.left + column.width - 1;
        p.drawLine(x, layout.cellRect(0, 0).top(), x, gridBottom);
    }
    for (int row = 0; row < layout.rowCount(); ++row) {
        const int y = layout.cellRect(0, row).bottom();
        // Row lines run the full width of the view.
        p.drawLine(0, y, layout.input().size.width() - 1, y);
    }
    p.setFont(o.font);
    drawHeaders(p, layout, o, c, bold, today, texts);
    // The month and year shown, above the day captions.
    const QRect title = layout.titleArea();
    const QDate month = layout.shownMonth();
    p.fillRect(title, c.header);
    p.setPen(c.columnLine);
    p.drawLine(title.bottomLeft(), title.bottomRight());
    p.setPen(c.headerText);
    p.setFont(bold);
    // The month's standalone name and the year, centred in bold.
    texts.draw(p, title, Qt::AlignCenter,
               o.locale.standaloneMonthName(month.month()) + u' ' + QString::number(month.year()),
               true);
}

void paintMonthForeground(QPainter& p, const SchedulerViewLayout& layout,
                          const SchedulerPaintOptions& o, const Colors& c, const QFontMetrics& fm,
                          const QFont& bold, QDate today, TextCache& texts, const QRect& dirty) {
    const QSize size = layout.input().size;
    // Rows scrolled up pass under the captions.
    p.save();
    p.setClipRect(QRect(0, layout.headerBottom(), size.width(), size.height()));
    // Selected cells, then hidden counts, then events, so events lie over both.
    paintMonthCells(p, layout, o, c, bold, today, texts, MonthCells::Selection);
    paintMonthCells(p, layout, o, c, bold, today, texts, MonthCells::HiddenCounts);
    p.setFont(o.font);
    PaintCache cache;
    cache.bold = bold;
    p.setFont(bold);
    std::vector<int> all;
    all.reserve(layout.boxes().size());
    for (int i = 0; i < int(layout.boxes().size()); ++i) {
        // A partial update draws only the boxes it reaches.
        if (layout.boxes()[size_t(i)].rect.intersects(dirty))
            all.push_back(i);
    }
    drawEvents(p, layout, all, c, o, fm, cache);
    for (const QRect& g : o.ghostRects) {
        p.setPen(QPen(c.selection, 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // The outline is inset a pixel, so it stays inside the cell's grid lines.
        p.drawRect(g.adjusted(1, 1, -2, -2));
    }
    p.restore();
}

}  // namespace

// Luminance weights applied to the encoded channel values, e.g. pure yellow gives 0.93 and dark
// text, pure blue 0.07 and light text.
QColor readableTextColor(const QColor& fill) {
    // Relative luminance decides; the threshold favours dark text on the mid tones of labels.
    const double l = 0.2126 * fill.redF() + 0.7152 * fill.greenF() + 0.0722 * fill.blueF();
    return l > 0.45 ? QColor(20, 20, 20) : QColor(245, 245, 245);
}

namespace {

// An invalid date when no current time is set, so no column or cell matches today.
QDate todayOf(const SchedulerPaintOptions& o) {
    return o.nowWall == kNoWallTime ? QDate() : QDate::fromJulianDay(o.nowWall / kMsecsPerDay);
}

// Paints the background straight onto the painter, month or time view by layout.
void paintBackground(QPainter& p, const SchedulerViewLayout& layout, const SchedulerPaintOptions& o,
                     const Colors& c, TextCache& texts) {
    p.setFont(o.font);
    QFont bold = o.font;
    bold.setBold(true);
    const QFontMetrics fm(o.font);
    if (layout.isMonth())
        paintMonthBackground(p, layout, o, c, bold, todayOf(o), texts);
    else
        paintTimeBackground(p, layout, o, c, fm, bold, todayOf(o), texts);
}

// Everything the background shows, so that any change of it renders the background again.
QByteArray backgroundKey(const SchedulerViewLayout& layout, const SchedulerPaintOptions& o,
                         qreal dpr) {
    // Serialises everything the background is drawn from; equal bytes mean the cached image can be
    // reused. Events, the selection and the current time line are not in it, since they belong to
    // the foreground.
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    const SchedulerViewLayout::Input& in = layout.input();
    const SchedulerMetrics& m = in.metrics;
    out << dpr << in.size << int(in.viewType) << layout.isMonth() << layout.rowCount()
        << layout.headerBottom() << layout.timeArea() << layout.allDayArea() << layout.rulerArea()
        << layout.yOfTime(0) << m.slotMinutes << m.slotHeight << m.dayNumberHeight << m.headerHeight
        << quint64(in.days.size());
    for (const QDate& d : in.days)
        out << d;
    for (const SchedulerLayoutResource& r : in.resources)
        out << r.name << r.color << r.readOnly;
    for (const SchedulerColumn& col : layout.columns())
        out << col.date << col.resource << col.left << col.width;
    for (const SchedulerHeader& h : layout.headers())
        out << h.rect << h.date << h.resource << h.weekDayOnly;
    // The first month cell's rect is included, so a change of its position renders again.
    if (layout.isMonth() && layout.rowCount() > 0)
        out << layout.cellRect(0, 0);
    // Palette, font and locale by their keys, working hours, today and the working days complete
    // the key.
    out << o.palette.cacheKey() << o.palette.resolveMask() << o.font.key() << o.locale.name()
        << o.workStart << o.workFinish << todayOf(o);
    for (Qt::DayOfWeek d : o.workDays)
        out << int(d);
    return key;
}

}  // namespace

// Empties the key and image, so the next image() call renders.
void SchedulerBackgroundCache::invalidate() {
    key_.clear();
    image_ = QImage();
}

const QImage& SchedulerBackgroundCache::image(const SchedulerViewLayout& layout,
                                              const SchedulerPaintOptions& options, qreal dpr) {
    QByteArray key = backgroundKey(layout, options, dpr);
    // A stored image with an equal key is returned without painting.
    if (!image_.isNull() && key == key_)
        return image_;
    const QSize size = layout.input().size;
    // The view size times the pixel ratio, filled with the base colour before painting.
    image_ = QImage((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(dpr);
    const Colors c = colorsOf(options.palette);
    image_.fill(c.base);
    QPainter p(&image_);
    TextCache texts;
    paintBackground(p, layout, options, c, texts);
    p.end();
    key_ = std::move(key);
    // Counts the renders, one per key change or invalidation.
    ++renders_;
    return image_;
}

void paintSchedulerView(QPainter& p, const SchedulerViewLayout& layout,
                        const SchedulerPaintOptions& o, SchedulerBackgroundCache* cache) {
    const Colors c = colorsOf(o.palette);
    const QSize size = layout.input().size;
    // Without columns only the base colour is painted.
    if (layout.columns().empty()) {
        p.fillRect(QRect(QPoint(0, 0), size), c.base);
        return;
    }
    // Captions, cells and the ruler cover the whole area; only the time view's corner above the
    // ruler is left, which its own fill covers.
    TextCache texts;
    if (cache != nullptr) {
        const qreal dpr = p.device() != nullptr ? p.device()->devicePixelRatioF() : 1.0;
        const QImage& background = cache->image(layout, o, dpr);
        // Under a clip only the clipped part of the image is copied, to the same place.
        if (p.hasClipping())
            p.drawImage(p.clipBoundingRect(), background, p.clipBoundingRect());
        else
            p.drawImage(QPoint(0, 0), background);
    } else {
        paintBackground(p, layout, o, c, texts);
    }
    // A partial update (a drag moving one event) draws only what it reaches.
    const QRect dirty =
        p.hasClipping() ? p.clipBoundingRect().toAlignedRect() : QRect(QPoint(0, 0), size);
    p.setFont(o.font);
    QFont bold = o.font;
    bold.setBold(true);
    const QFontMetrics fm(o.font);
    // The foreground draws only boxes that meet the dirty rect: the clip's bounds aligned outward,
    // or the whole view without a clip.
    if (layout.isMonth())
        paintMonthForeground(p, layout, o, c, fm, bold, todayOf(o), texts, dirty);
    else
        paintTimeForeground(p, layout, o, c, fm, bold, todayOf(o), dirty);
}

}  // namespace scheduler
