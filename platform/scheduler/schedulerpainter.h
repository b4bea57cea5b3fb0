#pragma once

#include "schedulerviewlayout.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QLocale>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QTime>

#include <vector>

class QPainter;

namespace scheduler {

// How one shown event looks, parallel to the layout's events.
struct SchedulerEventLook {
    QString caption;
    QString location;
    QColor label;     // invalid: no label
    QColor resource;  // invalid: no resource
    EventState state = EventState::Busy;
    bool recurring = false;  // an occurrence of a series (changed or not)
    bool selected = false;
    bool readOnly = false;
};

struct SchedulerPaintOptions {
    QPalette palette;
    QFont font;
    QLocale locale;
    QTime workStart = QTime(8, 0);
    QTime workFinish = QTime(17, 0);
    QList<Qt::DayOfWeek> workDays;  // empty: Monday to Friday
    qint64 nowWall = kNoWallTime;   // the current time is marked when it is shown
    std::vector<SchedulerEventLook> looks;
    // Selected time cells: a span in one column.
    int selectionColumn = -1;
    qint64 selectionStart = kNoWallTime;
    qint64 selectionFinish = kNoWallTime;
    // Where a dragged event would land.
    QList<QRect> ghostRects;
};

// Paints a laid-out view. The painter's device is the control's view area (or an image of its
// size); nothing outside the layout's size is touched.
void paintSchedulerView(QPainter& painter, const SchedulerViewLayout& layout,
                        const SchedulerPaintOptions& options);

// Text colour that reads on a fill: dark on light fills, light on dark ones.
QColor readableTextColor(const QColor& fill);

}  // namespace scheduler
