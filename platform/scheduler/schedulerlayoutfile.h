#pragma once

#include <QString>

namespace ui {
class IniFile;
}

namespace scheduler {

class SchedulerControl;

// The scheduler control's view settings (no resources, no dates) in one section of the layout
// file.
inline QString defaultSchedulerLayoutSection() {
    return QStringLiteral("Scheduler");
}
void saveSchedulerLayout(const SchedulerControl& control, ui::IniFile& file,
                         const QString& section = defaultSchedulerLayoutSection());
void restoreSchedulerLayout(SchedulerControl& control, const ui::IniFile& file,
                            const QString& section = defaultSchedulerLayoutSection());

}  // namespace scheduler
