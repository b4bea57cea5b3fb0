/*
 * Paints a grid of month calendars, columns by rows, and turns mouse and key input into a selected
 * date range. Each geometry query rebuilds Metrics from the current font. monthRect then places a
 * month block, and dayRect and hitTest map between dates and cells through gridStart, the first
 * day of a month's six-week grid. shownMonth, the selection ends and the anchor are the shared
 * state. select changes the range and emits selectionChanged. changeShownMonth scrolls, and
 * reportShownRange emits shownRangeChanged only when the first or last grid date actually moved.
 */
#include "platform/scheduler/datenavigator.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <utility>

namespace scheduler {

namespace {

// Six rows always suffice: a 31-day month that starts on the last weekday of the row spans six
// weeks.
constexpr int kWeekRows = 6;
constexpr int kDaysPerWeek = 7;

QDate firstOfMonth(QDate date) {
    return QDate(date.year(), date.month(), 1);
}

}  // namespace

// Every size derives from the font so the calendar stays proportioned at any scaling.
struct DateNavigator::Metrics {
    QFont dayFont;
    QFont boldFont;
    QFont smallFont;
    int pad = 0;
    // cellW fits two digits or the widest narrow day name in bold, whichever is larger, plus one
    // and a half pads.
    int cellW = 0;
    int cellH = 0;
    int weekW = 0;
    int headerH = 0;
    int monthW = 0;
    int monthH = 0;
    // gap separates month columns, while rows of months are separated by pad.
    int gap = 0;
    int margin = 0;
    int totalW = 0;
    int totalH = 0;

    // A month block holds its title, the row of day names, then six week rows.
    int namesTop(const QRect& block) const { return block.top() + headerH + pad / 2; }
    int rowsTop(const QRect& block) const { return namesTop(block) + cellH; }
};

DateNavigator::DateNavigator(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // Together with minimumSizeHint returning sizeHint, this keeps the calendar from shrinking
    // below its full size.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    const QDate now = today();
    shownMonth = firstOfMonth(now);
    selStart = now;
    selEnd = now;
    anchor = now;
    // The reported range is seeded here, so later reportShownRange calls emit only on a real
    // change.
    reportedFirst = firstDate();
    reportedLast = lastDate();
}

DateNavigator::~DateNavigator() = default;

void DateNavigator::setColumnCount(int count) {
    // Counts below one become one.
    count = std::max(1, count);
    if (count == columns)
        return;
    columns = count;
    updateGeometry();
    update();
    // More or fewer blocks move the last shown date, so the range is reported again.
    reportShownRange();
}

void DateNavigator::setRowCount(int count) {
    count = std::max(1, count);
    if (count == rows)
        return;
    rows = count;
    updateGeometry();
    update();
    reportShownRange();
}

Qt::DayOfWeek DateNavigator::firstDayOfWeek() const {
    // Without an explicit choice the locale decides, which is why a LocaleChange may move the
    // grid.
    return weekStart.value_or(locale().firstDayOfWeek());
}

void DateNavigator::setFirstDayOfWeek(Qt::DayOfWeek day) {
    weekStart = day;
    update();
    reportShownRange();
}

void DateNavigator::resetFirstDayOfWeek() {
    weekStart.reset();
    update();
    reportShownRange();
}

QDate DateNavigator::today() const {
    // setToday with an invalid date goes back to the system date.
    return fixedToday.isValid() ? fixedToday : QDate::currentDate();
}

void DateNavigator::setToday(QDate date) {
    fixedToday = date;
    update();
}

void DateNavigator::setFirstMonth(QDate date) {
    if (date.isValid())
        changeShownMonth(firstOfMonth(date));
}

void DateNavigator::scrollMonths(int months) {
    changeShownMonth(shownMonth.addMonths(months));
}

void DateNavigator::changeShownMonth(QDate month) {
    if (month == shownMonth)
        return;
    shownMonth = month;
    update();
    reportShownRange();
}

void DateNavigator::reportShownRange() {
    const QDate first = firstDate();
    const QDate last = lastDate();
    // Emits only when an end moved. A change that leaves both grid ends in place emits nothing.
    if (first == reportedFirst && last == reportedLast)
        return;
    reportedFirst = first;
    reportedLast = last;
    Q_EMIT shownRangeChanged(first, last);
}

QDate DateNavigator::firstDate() const {
    return gridStart(0);
}

QDate DateNavigator::lastDate() const {
    // The last grid date is the last block's start plus 41 days, the last of its 42 cells.
    return gridStart(monthCount() - 1).addDays(kWeekRows * kDaysPerWeek - 1);
}

void DateNavigator::setSelection(QDate from, QDate to) {
    if (!from.isValid() || !to.isValid())
        return;
    // Reversed ends are swapped, so selStart never lies after selEnd.
    if (to < from)
        std::swap(from, to);
    anchor = from;
    // The anchor becomes the earlier end, so a later Shift-extension grows from it.
    select(from, to, true);
}

void DateNavigator::select(QDate from, QDate to, bool bringFirstIntoView) {
    // An unchanged range neither repaints nor emits, and it does not scroll either.
    if (from == selStart && to == selEnd)
        return;
    selStart = from;
    selEnd = to;
    if (bringFirstIntoView)
        bringIntoView(from);
    update();
    Q_EMIT selectionChanged(selStart, selEnd);
}

void DateNavigator::bringIntoView(QDate date) {
    const QDate month = firstOfMonth(date);
    if (month < shownMonth)
        changeShownMonth(month);
    else if (month > monthAt(monthCount() - 1))
        changeShownMonth(month.addMonths(1 - monthCount()));
}

void DateNavigator::setBoldEventDays(bool on) {
    if (on == boldDays)
        return;
    boldDays = on;
    update();
}

void DateNavigator::setEventDayPredicate(EventDayPredicate predicate) {
    eventDay = std::move(predicate);
    update();
}

void DateNavigator::setEventDays(const QSet<QDate>& days) {
    // The set is copied into the predicate, so later changes to the caller's set have no effect
    // until it is set again.
    setEventDayPredicate([days](QDate date) { return days.contains(date); });
}

bool DateNavigator::isDayBold(QDate date) const {
    // Bold needs the switch to be on and a predicate to be present.
    return boldDays && eventDay && eventDay(date);
}

int DateNavigator::weekNumber(QDate date) const {
    const QDate start = rowStart(date);
    // A row is numbered by the ISO week of its Thursday. For a row starting on Monday, (4 - 1 + 7)
    // % 7 = 3 days ahead; for one starting on Sunday, (4 - 7 + 7) % 7 = 4.
    const int toThursday = (Qt::Thursday - start.dayOfWeek() + kDaysPerWeek) % kDaysPerWeek;
    return start.addDays(toThursday).weekNumber();
}

QDate DateNavigator::rowStart(QDate date) const {
    // Days back to the row's first weekday. A Wednesday with weeks from Monday gives (3 - 1 + 7) %
    // 7 = 2, and with weeks from Sunday it gives (3 - 7 + 7) % 7 = 3.
    const int back = (date.dayOfWeek() - firstDayOfWeek() + kDaysPerWeek) % kDaysPerWeek;
    return date.addDays(-back);
}

QDate DateNavigator::gridStart(int index) const {
    // A block's grid starts on the first weekday on or before the 1st of its month, so a month
    // beginning on that weekday has no leading days.
    return rowStart(monthAt(index));
}

bool DateNavigator::isShownIn(int index, QDate date) const {
    const QDate month = monthAt(index);
    if (date.year() == month.year() && date.month() == month.month())
        return true;
    const QDate start = gridStart(index);
    const QDate end = start.addDays(kWeekRows * kDaysPerWeek - 1);
    if (date < start || date > end)
        return false;
    // Days of other months show only as leading days of the first block or trailing days of the
    // last block. Between blocks, each date therefore appears in one block only.
    return (index == 0 && date < month) || (index == monthCount() - 1 && date > month);
}

int DateNavigator::blockOf(QDate date) const {
    for (int i = 0; i < monthCount(); ++i) {
        if (isShownIn(i, date))
            return i;
    }
    // -1 for a date outside every block.
    return -1;
}

DateNavigator::Metrics DateNavigator::metrics() const {
    Metrics m;
    m.dayFont = font();
    m.boldFont = m.dayFont;
    m.boldFont.setBold(true);
    m.smallFont = m.dayFont;
    // A font sized in pixels reports no point size, so the small font is scaled in pixels instead,
    // to at least 1.
    if (m.dayFont.pointSizeF() > 0)
        m.smallFont.setPointSizeF(m.dayFont.pointSizeF() * 0.85);
    else
        m.smallFont.setPixelSize(std::max(1, m.dayFont.pixelSize() * 85 / 100));

    const QFontMetrics bold(m.boldFont);
    const QFontMetrics small(m.smallFont);
    int widest = bold.horizontalAdvance(QStringLiteral("00"));
    const QLocale loc = locale();
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        widest = std::max(widest, bold.horizontalAdvance(loc.dayName(day, QLocale::NarrowFormat)));

    m.pad = std::max(2, bold.height() / 2);
    m.cellW = widest + m.pad + m.pad / 2;
    m.cellH = bold.height() + bold.height() / 3;
    m.weekW = small.horizontalAdvance(QStringLiteral("00")) + m.pad;
    m.headerH = bold.height() + m.pad;
    m.monthW = m.weekW + kDaysPerWeek * m.cellW + m.pad / 2;
    // The block height adds up the title, half a pad, the row of day names and six week rows.
    m.monthH = m.headerH + m.pad / 2 + m.cellH + kWeekRows * m.cellH;
    m.gap = m.pad * 2;
    m.margin = m.pad / 2;
    // Margins on both sides, the blocks, and a gap between each neighbouring pair of columns.
    m.totalW = 2 * m.margin + columns * m.monthW + (columns - 1) * m.gap;
    m.totalH = 2 * m.margin + rows * m.monthH + (rows - 1) * m.pad;
    return m;
}

QPoint DateNavigator::origin(const Metrics& m) const {
    // Centred when the widget is wider than the content. When it is narrower, the content is
    // pinned to the left edge rather than cut on both sides.
    return QPoint(std::max(0, (width() - m.totalW) / 2), 0);
}

QRect DateNavigator::monthRect(const Metrics& m, int index) const {
    const QPoint o = origin(m);
    // Blocks run left to right, then top to bottom: with three columns, index 4 is row 1, column
    // 1.
    const int col = index % columns;
    const int row = index / columns;
    return QRect(o.x() + m.margin + col * (m.monthW + m.gap),
                 o.y() + m.margin + row * (m.monthH + m.pad), m.monthW, m.monthH);
}

QRect DateNavigator::dayRect(QDate date) const {
    const int index = blockOf(date);
    if (index < 0)
        return {};
    const Metrics m = metrics();
    const QRect block = monthRect(m, index);
    const int offset = static_cast<int>(gridStart(index).daysTo(date));
    // Example: a date ten days after the grid start sits in row 1, column 3.
    const int row = offset / kDaysPerWeek;
    const int col = offset % kDaysPerWeek;
    return QRect(block.left() + m.weekW + col * m.cellW, m.rowsTop(block) + row * m.cellH, m.cellW,
                 m.cellH);
}

QRect DateNavigator::weekNumberRect(QDate date) const {
    const QRect day = dayRect(date);
    if (day.isEmpty())
        return {};
    const Metrics m = metrics();
    const QRect block = monthRect(m, blockOf(date));
    return QRect(block.left(), day.top(), m.weekW, m.cellH);
}

QRect DateNavigator::previousButtonRect() const {
    const Metrics m = metrics();
    const QRect block = monthRect(m, 0);
    // The previous arrow is a header-high square in the top-left corner of the first block, and
    // the next arrow sits top-right in the last block of the first row.
    return QRect(block.left(), block.top(), m.headerH, m.headerH);
}

QRect DateNavigator::nextButtonRect() const {
    const Metrics m = metrics();
    const QRect block = monthRect(m, columns - 1);
    return QRect(block.right() + 1 - m.headerH, block.top(), m.headerH, m.headerH);
}

DateNavigator::Hit DateNavigator::hitTest(const QPoint& pos, bool displayedOnly) const {
    const Metrics m = metrics();
    for (int i = 0; i < monthCount(); ++i) {
        const QRect block = monthRect(m, i);
        const int top = m.rowsTop(block);
        const QRect grid(block.left(), top, m.weekW + kDaysPerWeek * m.cellW, kWeekRows * m.cellH);
        if (!grid.contains(pos))
            continue;
        const int row = (pos.y() - top) / m.cellH;
        const int x = pos.x() - block.left();
        const QDate first = gridStart(i).addDays(qint64(row) * kDaysPerWeek);
        // A point in the week-number column hits the first day of its row.
        if (x < m.weekW) {
            // A row without a shown day shows no week number either.
            const bool shown = isShownIn(i, first) || isShownIn(i, first.addDays(kDaysPerWeek - 1));
            if (displayedOnly && !shown)
                return {};
            return {HitKind::WeekNumber, first};
        }
        const int col = std::min(kDaysPerWeek - 1, (x - m.weekW) / m.cellW);
        const QDate date = first.addDays(col);
        // displayedOnly turns blank cells of neighbouring months into no hit; drags pass false so
        // the range keeps following the pointer.
        if (displayedOnly && !isShownIn(i, date))
            return {};
        return {HitKind::Day, date};
    }
    return {};
}

QDate DateNavigator::dateAt(const QPoint& pos) const {
    const Hit hit = hitTest(pos, true);
    return hit.kind == HitKind::Day ? hit.date : QDate();
}

QSize DateNavigator::sizeHint() const {
    const Metrics m = metrics();
    return QSize(m.totalW, m.totalH);
}

int DateNavigator::widthForColumns(int count) const {
    const Metrics m = metrics();
    count = std::max(1, count);
    // Same formula as totalW, for sizing a pane to a given number of month columns.
    return 2 * m.margin + count * m.monthW + (count - 1) * m.gap;
}

QSize DateNavigator::minimumSizeHint() const {
    // The cells do not shrink, so the minimum size is the full size.
    return sizeHint();
}

void DateNavigator::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (previousButtonRect().contains(pos)) {
        scrollMonths(-1);
        return;
    }
    if (nextButtonRect().contains(pos)) {
        scrollMonths(1);
        return;
    }
    const Hit hit = hitTest(pos, true);
    // Shift extends only from a valid anchor; otherwise the click starts a new range.
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier) && anchor.isValid();
    if (hit.kind == HitKind::Day) {
        drag = DragMode::Days;
        if (!extend)
            anchor = hit.date;
        // No scrolling on click, so the block under the pointer stays in place.
        select(std::min(anchor, hit.date), std::max(anchor, hit.date), false);
    } else if (hit.kind == HitKind::WeekNumber) {
        drag = DragMode::Weeks;
        if (!extend)
            anchor = hit.date;
        // Whole weeks from the anchor's row to the clicked row. An anchor in the row starting on
        // the 3rd and a click on the row starting on the 17th select the 3rd through the 23rd.
        const QDate from = std::min(rowStart(anchor), hit.date);
        const QDate to = std::max(rowStart(anchor), hit.date).addDays(kDaysPerWeek - 1);
        select(from, to, false);
    }
}

void DateNavigator::mouseMoveEvent(QMouseEvent* event) {
    if (drag == DragMode::None) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // While dragging, the blank cells between months still stand for their days, so the range
    // follows the pointer without gaps.
    const Hit hit = hitTest(event->position().toPoint(), false);
    if (hit.kind == HitKind::None)
        return;
    if (drag == DragMode::Days) {
        select(std::min(anchor, hit.date), std::max(anchor, hit.date), false);
    } else {
        const QDate a = rowStart(anchor);
        const QDate b = rowStart(hit.date);
        select(std::min(a, b), std::max(a, b).addDays(kDaysPerWeek - 1), false);
    }
}

void DateNavigator::mouseReleaseEvent(QMouseEvent* event) {
    // Only releasing the left button ends the drag.
    if (event->button() == Qt::LeftButton)
        drag = DragMode::None;
    QWidget::mouseReleaseEvent(event);
}

void DateNavigator::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
        case Qt::Key_PageUp:
            scrollMonths(-1);
            return;
        case Qt::Key_PageDown:
            scrollMonths(1);
            return;
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Right:
            step = 1;
            break;
        case Qt::Key_Up:
            step = -kDaysPerWeek;
            break;
        case Qt::Key_Down:
            step = kDaysPerWeek;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // The moving end is the one away from the anchor; Shift extends from the anchor.
    const QDate moving = (selStart == anchor ? selEnd : selStart).addDays(step);
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        select(std::min(anchor, moving), std::max(anchor, moving), false);
    } else {
        // A plain arrow collapses the range to the moved day and makes it the anchor.
        anchor = moving;
        select(moving, moving, false);
    }
    // Scrolls even when select saw no change, so the moved end stays visible.
    bringIntoView(moving);
}

bool DateNavigator::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
            // Sizes derive from the font and style, so the hint is recomputed and the calendar
            // redrawn.
            updateGeometry();
            update();
            break;
        case QEvent::LocaleChange:
            // Names and the first day of the week may change with the locale.
            updateGeometry();
            update();
            reportShownRange();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void DateNavigator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const Metrics m = metrics();

    // One header band across each row of months.
    for (int row = 0; row < rows; ++row) {
        const QRect first = monthRect(m, row * columns);
        const QRect last = monthRect(m, row * columns + columns - 1);
        // Each band spans from the row's first block to its last, covering the gaps between blocks
        // too.
        painter.fillRect(
            QRect(first.left(), first.top(), last.right() - first.left() + 1, m.headerH),
            palette().color(QPalette::Button));
    }
    for (int i = 0; i < monthCount(); ++i)
        paintMonth(painter, m, i);

    QStyleOption arrow;
    arrow.initFrom(this);
    // Both arrows are drawn enabled, because scrolling has no limit.
    arrow.state |= QStyle::State_Enabled;
    const int inset = m.headerH / 4;
    arrow.rect = previousButtonRect().adjusted(inset, inset, -inset, -inset);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowLeft, &arrow, &painter, this);
    arrow.rect = nextButtonRect().adjusted(inset, inset, -inset, -inset);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowRight, &arrow, &painter, this);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame surrounds the content, clipped to the widget.
        focus.rect = QRect(origin(m), QSize(m.totalW, m.totalH)).intersected(rect());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void DateNavigator::paintMonth(QPainter& painter, const Metrics& m, int index) const {
    const QPalette& pal = palette();
    const QLocale loc = locale();
    const QRect block = monthRect(m, index);
    const QDate month = monthAt(index);
    const QDate start = gridStart(index);
    const QDate now = today();

    painter.setFont(m.boldFont);
    painter.setPen(pal.color(QPalette::ButtonText));
    const QString title = loc.standaloneMonthName(month.month(), QLocale::LongFormat) +
                          QLatin1Char(' ') + QString::number(month.year());
    painter.drawText(QRect(block.left(), block.top(), block.width(), m.headerH), Qt::AlignCenter,
                     title);

    const int namesTop = m.namesTop(block);
    const int top = m.rowsTop(block);
    const int daysLeft = block.left() + m.weekW;
    painter.setFont(m.dayFont);
    painter.setPen(pal.color(QPalette::Text));
    for (int col = 0; col < kDaysPerWeek; ++col) {
        // The weekday of a column: with weeks from Sunday (7), column 0 gives (7 - 1 + 0) % 7 + 1
        // = 7 and column 1 gives 1.
        const int day = (firstDayOfWeek() - 1 + col) % kDaysPerWeek + 1;
        painter.drawText(QRect(daysLeft + col * m.cellW, namesTop, m.cellW, m.cellH),
                         Qt::AlignCenter, loc.dayName(day, QLocale::NarrowFormat));
    }
    painter.setPen(pal.color(QPalette::Mid));
    // One line under the day names and one left of the days, which separates them from the week
    // numbers.
    painter.drawLine(daysLeft, top - 1, daysLeft + kDaysPerWeek * m.cellW - 1, top - 1);
    painter.drawLine(daysLeft - 1, top, daysLeft - 1, top + kWeekRows * m.cellH - 1);

    const QColor placeholder = pal.color(QPalette::PlaceholderText);
    // The today outline scales with the cell height, with a minimum width of one pixel.
    const int outline = std::max(1, m.cellH / 12);
    for (int row = 0; row < kWeekRows; ++row) {
        const int y = top + row * m.cellH;
        const QDate first = start.addDays(qint64(row) * kDaysPerWeek);
        bool rowShown = false;
        for (int col = 0; col < kDaysPerWeek; ++col) {
            const QDate date = first.addDays(col);
            // Blank cells of neighbouring months get no number and no highlight.
            if (!isShownIn(index, date))
                continue;
            rowShown = true;
            const QRect cell(daysLeft + col * m.cellW, y, m.cellW, m.cellH);
            const bool selected = date >= selStart && date <= selEnd;
            // Only the month number is compared, so leading and trailing days are drawn in the
            // placeholder colour.
            const bool inMonth = date.month() == month.month();
            if (selected)
                painter.fillRect(cell, pal.color(QPalette::Highlight));
            if (date == now) {
                const QColor mark =
                    pal.color(selected ? QPalette::HighlightedText : QPalette::Highlight);
                painter.setPen(QPen(mark, outline));
                painter.setBrush(Qt::NoBrush);
                // The outline is inset by half its width plus one, with an extra pixel on the
                // right and bottom for odd widths, so the stroke stays inside the cell.
                const int half = outline / 2 + 1;
                painter.drawRect(
                    cell.adjusted(half, half, -half - outline % 2, -half - outline % 2));
            }
            painter.setFont(isDayBold(date) ? m.boldFont : m.dayFont);
            painter.setPen(selected  ? pal.color(QPalette::HighlightedText)
                           : inMonth ? pal.color(QPalette::Text)
                                     : placeholder);
            painter.drawText(cell, Qt::AlignCenter, QString::number(date.day()));
        }
        // A week number appears only for rows with a shown day, matching what hitTest accepts.
        if (rowShown) {
            painter.setFont(m.smallFont);
            painter.setPen(placeholder);
            painter.drawText(QRect(block.left(), y, m.weekW - m.pad / 4, m.cellH), Qt::AlignCenter,
                             QString::number(weekNumber(first)));
        }
    }
}

}  // namespace scheduler
