#pragma once

#include <memory>

class QMenu;

namespace scheduler {

class SchedulerControl;

// The scheduler control's context menus, built as they open: one for the selected time cells,
// one for the selected events.
class SchedulerMenus {
public:
    static std::unique_ptr<QMenu> cellMenu(SchedulerControl& control);
    static std::unique_ptr<QMenu> eventMenu(SchedulerControl& control);
};

}  // namespace scheduler
