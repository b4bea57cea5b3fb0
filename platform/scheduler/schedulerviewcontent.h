#pragma once

#include "schedulerpainter.h"
#include "schedulerstorage.h"
#include "schedulerviewlayout.h"

#include <QDate>
#include <QFont>

#include <vector>

namespace scheduler {

// What a view shows of a storage for some days: the visible resources, and the events with
// what the layout and the painter need of each, index for index. Resources hidden from the
// views leave their events out.
struct SchedulerViewContent {
    QList<SchedulerEventOccurrence> shown;
    std::vector<SchedulerLayoutResource> resources;
    std::vector<SchedulerLayoutEvent> events;
    std::vector<SchedulerEventLook> looks;

    static SchedulerViewContent collect(const SchedulerStorage* storage, QDate first, QDate last);
};

// The sizes of the views for a font: rows and captions a little taller than a line of text.
SchedulerMetrics schedulerMetricsFor(const QFont& font, int slotMinutes);

}  // namespace scheduler
