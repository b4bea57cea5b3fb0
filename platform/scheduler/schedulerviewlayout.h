#pragma once

#include "schedulerevent.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace scheduler {

// The numbers are written to the layout file.
enum class SchedulerViewType : int { Day = 0, WorkWeek = 1, Week = 2, Month = 3 };
enum class SchedulerGroupBy : int { Resource = 0, Date = 1 };

// A visible resource as the views lay it out.
struct SchedulerLayoutResource {
    int id = 0;
    QString name;
    QColor color;
    bool readOnly = false;
};

// What the layout needs of a shown event: its times and where it belongs.
struct SchedulerLayoutEvent {
    qint64 startWall = kNoWallTime;
    qint64 finishWall = kNoWallTime;
    int resourceId = 0;
    bool hasResource = false;
    bool allDay = false;  // all-day flag set: drawn in the all-day area of the time views
};

// Sizes in logical pixels, derived from the font by the control.
struct SchedulerMetrics {
    int headerHeight = 20;  // one row of day or resource captions
    int rulerWidth = 52;
    int slotHeight = 20;
    int slotMinutes = 30;
    int laneHeight = 20;  // one all-day bar, one event line of a month cell
    int dayNumberHeight = 18;
    int edge = 4;  // grip at either end of an event for resizing
    int gap = 2;
    int rightMargin = 8;  // free strip right of the events of a time column, for new events
    // Narrowest readable column; when the columns do not fit at this width the view scrolls
    // sideways instead of squeezing them. 0: the columns always share the width.
    int minColumnWidth = 0;
};

// One day column (for the month view: one day-of-week column; rows are weeks).
struct SchedulerColumn {
    QDate date;         // for the month view: the date in the first week row
    int resource = -1;  // index into the resources, -1 when not grouped
    int left = 0;
    int width = 0;
};

// A caption above the columns: a day or a resource spanning its columns.
struct SchedulerHeader {
    QRect rect;
    QDate date;                // null for a resource caption
    int resource = -1;         // -1 for a day caption
    bool weekDayOnly = false;  // month view: the day-of-week name only
};

enum class SchedulerArea { Time, AllDay, MonthCell };

// Where one shown event is drawn; an event crossing columns gets one box per column run.
struct SchedulerEventBox {
    int event = -1;
    int column = -1;  // the first column the box covers
    int row = 0;      // month view: the week row
    QRect rect;
    SchedulerArea area = SchedulerArea::Time;
    bool continuesBefore = false;  // the event starts before what the box shows
    bool continuesAfter = false;
};

struct SchedulerHit {
    enum class Kind { Nothing, Ruler, Header, TimeSlot, AllDay, MonthCell, Event };
    enum class Edge { None, Start, Finish };
    Kind kind = Kind::Nothing;
    int column = -1;
    int row = 0;
    // Start of the slot (time area) or of the day (all-day area, month cell) under the point.
    qint64 wall = kNoWallTime;
    int box = -1;
    int event = -1;
    Edge edge = Edge::None;
    SchedulerArea area = SchedulerArea::Time;  // of the event or cell hit

    bool isCell() const {
        return kind == Kind::TimeSlot || kind == Kind::AllDay || kind == Kind::MonthCell;
    }
};

// The geometry of one view: columns, captions, event boxes and hit-testing, computed from the
// shown days, resources and events without painting, so it can be tested and timed alone.
class SchedulerViewLayout {
public:
    struct Input {
        SchedulerViewType viewType = SchedulerViewType::Day;
        SchedulerGroupBy groupBy = SchedulerGroupBy::Resource;
        QList<QDate> days;                               // ordered; for the month view whole weeks
        std::vector<SchedulerLayoutResource> resources;  // empty: not grouped
        std::vector<SchedulerLayoutEvent> events;
        QSize size;
        SchedulerMetrics metrics;
        // Time views: pixels of the day scrolled away above the time area; month view: pixels
        // of the week rows scrolled away when they do not fit.
        int scrollY = 0;
        // Pixels of the columns scrolled away to the left, when they do not fit.
        int scrollX = 0;
    };

    void build(Input input);

    const Input& input() const { return in_; }
    bool isMonth() const { return in_.viewType == SchedulerViewType::Month; }
    const std::vector<SchedulerColumn>& columns() const { return columns_; }
    const std::vector<SchedulerHeader>& headers() const { return headers_; }
    const std::vector<SchedulerEventBox>& boxes() const { return boxes_; }
    int rowCount() const { return rows_; }

    // Time views: the all-day strip and the time slots (both right of the ruler).
    QRect allDayArea() const { return allDayArea_; }
    QRect timeArea() const { return timeArea_; }
    QRect rulerArea() const { return rulerArea_; }
    // Height of a whole day of slots, and the largest useful scroll offset (month view: of the
    // week rows).
    int dayHeight() const;
    int maxScrollY() const;
    // Bottom of the captions: the columns' content starts here.
    int headerBottom() const { return headerBottom_; }

    // Sideways scrolling, when the columns need more than the width: the largest offset, the
    // width one scroll step moves (a resource group when grouped by resource and a group fits,
    // else a column) and the offset that brings a column wholly into sight with the least move.
    int maxScrollX() const { return maxScrollX_; }
    int scrollStepX() const { return stepX_; }
    int scrollXToShow(int column) const;
    // Columns at least partly in sight; boxes exist only for these.
    int firstVisibleColumn() const { return firstVisible_; }
    int lastVisibleColumn() const { return lastVisible_; }
    // The first column a shown event falls in, laid out or scrolled away; -1 when none.
    int columnOfEvent(int event) const;

    // Month view.
    // The strip above the day captions naming the month shown (the month of the middle week).
    QRect titleArea() const { return titleArea_; }
    QDate shownMonth() const;
    QRect cellRect(int column, int row) const;
    QDate cellDate(int column, int row) const;
    int hiddenEvents(int column, int row) const;

    // Time views: the y of a time of day, and the slot start at a y (clamped to the day).
    int yOfTime(qint64 msecsOfDay) const;
    qint64 timeAtY(int y) const;
    // The rectangle of the slot holding `wall` in a column (time views), or the cell (month).
    QRect slotRect(int column, qint64 wall) const;
    // The rectangles a span would take in a column (time views; a drag shows this).
    QRect spanRect(int column, qint64 startWall, qint64 finishWall) const;

    int columnAt(int x) const;
    SchedulerHit hitTest(QPoint point) const;
    // Index of the first box of a shown event, or -1.
    int firstBoxOf(int event) const;

    QDate dateOfWall(qint64 wall) const;
    static qint64 dayStart(QDate date);

private:
    void buildColumns();
    void buildHeaders(int top);
    void buildHeaderRows(int top);
    void buildTimeView();
    void buildMonthView();
    void layoutTimeColumn(int column, const std::vector<int>& events);
    int buildAllDay(bool measureOnly);

    Input in_;
    std::vector<SchedulerColumn> columns_;
    std::vector<SchedulerHeader> headers_;
    std::vector<SchedulerEventBox> boxes_;
    std::vector<std::vector<int>> boxesByColumn_;  // time and all-day boxes per column
    std::vector<int> hidden_;                      // month: events left out per cell
    std::vector<int> firstBox_;                    // per event
    QRect titleArea_;
    QRect allDayArea_;
    QRect timeArea_;
    QRect rulerArea_;
    QHash<int, int> resourceIndex_;  // resource ID -> index
    int rows_ = 0;
    int rowHeight_ = 0;  // month view: fixed week row height when the rows scroll, else 0
    int headerBottom_ = 0;
    int maxScrollX_ = 0;
    int stepX_ = 0;
    int firstVisible_ = 0;
    int lastVisible_ = -1;
};

}  // namespace scheduler
