/*
 * Writes the scheduler control's view settings to one section of an INI-style layout file and
 * reads them back. Save stores the view type by name, the grouping and position as integers, two
 * visibility flags, the time scale and the working hours as minutes since midnight. Restore reads
 * each key with the control's current value as its default. It applies only values it recognises,
 * all between BeginUpdate and EndUpdate.
 */
#include "schedulerlayoutfile.h"

#include "schedulercontrol.h"

#include "platform/ui/inifile.h"

#include <QScopeGuard>

namespace scheduler {

namespace {

// The names written to the file; a value outside the four gives an empty name.
QString viewTypeName(SchedulerViewType t) {
    switch (t) {
        case SchedulerViewType::Day:
            return QStringLiteral("Day");
        case SchedulerViewType::WorkWeek:
            return QStringLiteral("WorkWeek");
        case SchedulerViewType::Week:
            return QStringLiteral("Week");
        case SchedulerViewType::Month:
            return QStringLiteral("Month");
    }
    return {};
}

}  // namespace

void saveSchedulerLayout(const SchedulerControl& control, ui::IniFile& file,
                         const QString& section) {
    const SchedulerControl* c = &control;
    file.writeString(section, QStringLiteral("ViewType"), viewTypeName(c->viewType()));
    file.writeInteger(section, QStringLiteral("GroupBy"), int(c->groupBy()));
    file.writeInteger(section, QStringLiteral("ViewPosition"), int(c->viewPosition()));
    file.writeBool(section, QStringLiteral("DateNavigator"), c->isDateNavigatorVisible());
    file.writeBool(section, QStringLiteral("ControlBox"), c->isControlBoxVisible());
    file.writeInteger(section, QStringLiteral("TimeScale"), c->timeScale());
    // Minutes since midnight, e.g. 08:30 is written as 510.
    file.writeInteger(section, QStringLiteral("WorkStart"),
                      c->workStart().msecsSinceStartOfDay() / 60000);
    file.writeInteger(section, QStringLiteral("WorkFinish"),
                      c->workFinish().msecsSinceStartOfDay() / 60000);
}

void restoreSchedulerLayout(SchedulerControl& control, const ui::IniFile& file,
                            const QString& section) {
    SchedulerControl* c = &control;
    // A missing section leaves the control as it is.
    if (!file.sectionExists(section))
        return;
    c->BeginUpdate();
    // EndUpdate runs on every way out of the function, including an exception thrown by a setter.
    const auto end = qScopeGuard([c] { c->EndUpdate(); });
    const QString view = file.readString(section, QStringLiteral("ViewType"), {});
    // Compared without case; an unknown or missing name keeps the current view type.
    for (SchedulerViewType t : {SchedulerViewType::Day, SchedulerViewType::WorkWeek,
                                SchedulerViewType::Week, SchedulerViewType::Month}) {
        if (view.compare(viewTypeName(t), Qt::CaseInsensitive) == 0)
            c->setViewType(t);
    }
    const int group = file.readInteger(section, QStringLiteral("GroupBy"), int(c->groupBy()));
    // Only 0 and 1 are applied as a grouping or position; any other integer is ignored.
    if (group == 0 || group == 1)
        c->setGroupBy(SchedulerGroupBy(group));
    const int position =
        file.readInteger(section, QStringLiteral("ViewPosition"), int(c->viewPosition()));
    if (position == 0 || position == 1)
        c->setViewPosition(SchedulerViewPosition(position));
    c->setDateNavigatorVisible(
        file.readBool(section, QStringLiteral("DateNavigator"), c->isDateNavigatorVisible()));
    c->setControlBoxVisible(
        file.readBool(section, QStringLiteral("ControlBox"), c->isControlBoxVisible()));
    c->setTimeScale(file.readInteger(section, QStringLiteral("TimeScale"), c->timeScale()));
    // -1 marks a missing key. The hours apply only when both are present, start is before finish
    // and finish is at most 1440.
    const int start = file.readInteger(section, QStringLiteral("WorkStart"), -1);
    const int finish = file.readInteger(section, QStringLiteral("WorkFinish"), -1);
    // 1440 minutes is the end of the day, which QTime cannot hold, so it becomes 23:59; e.g. 480
    // and 1020 give 08:00 to 17:00.
    if (start >= 0 && finish > start && finish <= 24 * 60)
        c->setWorkTime(QTime(0, 0).addSecs(start * 60),
                       finish == 24 * 60 ? QTime(23, 59) : QTime(0, 0).addSecs(finish * 60));
}

}  // namespace scheduler
