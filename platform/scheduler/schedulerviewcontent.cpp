/*
 * Turns a storage's visible resources and the event occurrences of a run of days into the lists a
 * view's layout and painter read, and derives a view's pixel sizes from a font. collect() keeps
 * shown, events and looks index for index, so entry i of each describes the same occurrence.
 */
#include "schedulerviewcontent.h"

#include "eventlabels.h"

#include <QFontMetrics>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace scheduler {

SchedulerViewContent SchedulerViewContent::collect(const SchedulerStorage* storage, QDate first,
                                                   QDate last) {
    SchedulerViewContent content;
    if (storage == nullptr)
        return content;
    QSet<int> ids;
    for (int i = 0; i < storage->resourceCount(); ++i) {
        const SchedulerResource& r = storage->resource(i);
        if (!r.visible)
            continue;
        content.resources.push_back({r.id.toInt(), r.name, r.qcolor(), r.readOnly});
        ids.insert(r.id.toInt());
    }
    // The period runs from midnight of the first day to midnight after the last, so the whole last
    // day is included.
    const QDateTime from(first, QTime(0, 0));
    const QDateTime to(last.addDays(1), QTime(0, 0));
    content.shown = storage->eventsInPeriod(from, to, ids);
    if (!content.resources.empty() && ids.isEmpty())
        content.shown.clear();

    content.events.reserve(size_t(content.shown.size()));
    content.looks.reserve(size_t(content.shown.size()));
    for (const SchedulerEventOccurrence& o : std::as_const(content.shown)) {
        const SchedulerEvent& e = *o.event;
        // An event without a resource gets ID 0; the flag beside it, not the ID, says whether a
        // resource applies.
        content.events.push_back({o.startWall, o.finishWall,
                                  e.hasResource() ? e.resourceId().toInt() : 0, e.hasResource(),
                                  e.isAllDay()});
        SchedulerEventLook look;
        look.caption = e.caption();
        look.location = e.location();
        look.label = colorFromValue(e.labelColor());
        look.state = e.state();
        look.recurring = o.type == TcxEventType::etOccurrence || o.type == TcxEventType::etCustom;
        if (e.hasResource()) {
            const int r = storage->resourceIndexOf(e.resourceId());
            // When the storage has no resource with the event's ID, the look keeps its default
            // resource colour and read-only flag.
            if (r >= 0) {
                look.resource = storage->resource(r).qcolor();
                look.readOnly = storage->resource(r).readOnly;
            }
        }
        content.looks.push_back(std::move(look));
    }
    return content;
}

SchedulerMetrics schedulerMetricsFor(const QFont& font, int slotMinutes) {
    const QFontMetrics fm(font);
    SchedulerMetrics m;
    const int line = fm.height();
    // Every size grows with the font's line height: for a 15-pixel line the header is 24 pixels, a
    // slot and an event lane 22, the day-number strip 19, and edge, gap and right margin 3, 2 and
    // 7.
    m.headerHeight = line + line / 2 + 2;
    m.slotHeight = line + line / 3 + 2;
    m.laneHeight = line + line / 3 + 2;
    m.dayNumberHeight = line + 4;
    m.rulerWidth =
        fm.horizontalAdvance(QLocale().toString(QTime(23, 59), QLocale::ShortFormat)) + line;
    m.edge = std::max(3, line / 4);
    m.gap = std::max(2, line / 8);
    m.rightMargin = std::max(6, line / 2);
    m.slotMinutes = slotMinutes;
    // About ten average characters of a caption, plus the event's frame, resource strip and
    // the free margin of a time column.
    m.minColumnWidth = fm.averageCharWidth() * 10 + m.rightMargin + line / 2 + 2 * m.gap;
    return m;
}

}  // namespace scheduler
