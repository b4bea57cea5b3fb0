#pragma once

#include "schedulerviewlayout.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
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
    // Captions wrap over the lines an event's box holds instead of running out of it (paper).
    bool wrapCaptions = false;
};

// The static part of a view (column shading, slot and grid lines, the ruler and the captions)
// rendered once into an image and copied at every paint while nothing it shows has changed:
// the layout's geometry and resources, the palette, font, locale, working hours, today's date
// and the device pixel ratio are compared at each paint, and a change renders it again.
class SchedulerBackgroundCache {
public:
    // Drops the image (what a change the comparison cannot see would need).
    void invalidate();
    // How often the background was rendered; for tests and benchmarks.
    int renderCount() const { return renders_; }

    // The background for the layout and options, rendered when anything it shows changed.
    const QImage& image(const SchedulerViewLayout& layout, const SchedulerPaintOptions& options,
                        qreal devicePixelRatio);

private:
    QByteArray key_;
    QImage image_;
    int renders_ = 0;
};

// Paints a laid-out view. The painter's device is the control's view area (or an image of its
// size); nothing outside the layout's size is touched. With a cache the background is copied
// from it; a painter clipped to part of the view draws only the events that part reaches.
void paintSchedulerView(QPainter& painter, const SchedulerViewLayout& layout,
                        const SchedulerPaintOptions& options,
                        SchedulerBackgroundCache* cache = nullptr);

// Text colour that reads on a fill: dark on light fills, light on dark ones.
QColor readableTextColor(const QColor& fill);

}  // namespace scheduler
