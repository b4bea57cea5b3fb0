#pragma once

#include <QColor>
#include <QPixmap>

#include <memory>

class QMenu;

namespace scheduler {

// A square of the colour with a thin frame, `size` pixels wide: a label's picture in menus and
// lists. An invalid colour gives the frame alone.
QPixmap labelSwatch(const QColor& color, int size);

class SchedulerControl;

// The scheduler control's context menus, built as they open: one for the selected time cells,
// one for the selected events.
class SchedulerMenus {
public:
    static std::unique_ptr<QMenu> cellMenu(SchedulerControl& control);
    static std::unique_ptr<QMenu> eventMenu(SchedulerControl& control);
};

}  // namespace scheduler
