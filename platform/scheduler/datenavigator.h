#pragma once

#include <QDate>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace scheduler {

// A calendar of whole months side by side in which the user selects a day, a range of days or
// whole weeks. Every change of the selection is reported once, as its first and last day.
//
// Each month shows six week rows. Days of the neighbouring months are shown only before the
// first month and after the last one, so every shown day appears exactly once.
class DateNavigator : public QWidget {
    Q_OBJECT
public:
    using EventDayPredicate = std::function<bool(QDate)>;

    explicit DateNavigator(QWidget* parent = nullptr);
    ~DateNavigator() override;

    // Months are laid out in a grid of columns by rows; two side by side by default.
    int columnCount() const { return columns; }
    void setColumnCount(int count);
    int rowCount() const { return rows; }
    void setRowCount(int count);
    int monthCount() const { return columns * rows; }
    // The width the months need in `count` columns.
    int widthForColumns(int count) const;

    // The first day of a week row. Follows the widget's locale unless set explicitly.
    Qt::DayOfWeek firstDayOfWeek() const;
    void setFirstDayOfWeek(Qt::DayOfWeek day);
    void resetFirstDayOfWeek();

    // The day marked as today; the system date unless set (tests fix it).
    QDate today() const;
    void setToday(QDate date);

    // The first day of the first month shown.
    QDate firstMonth() const { return shownMonth; }
    void setFirstMonth(QDate date);
    // Moves the shown months by the given number of months; the selection stays.
    void scrollMonths(int months);
    // Brings the month holding the date into view with the least move; the selection stays.
    void showDate(QDate date) { bringIntoView(date); }

    // The first day of the first week row of the first month, and the last day of the last week
    // row of the last month.
    QDate firstDate() const;
    QDate lastDate() const;

    QDate selectionStart() const { return selStart; }
    QDate selectionEnd() const { return selEnd; }
    // Selects the days from one date to the other (in either order) and brings the first of them
    // into view. Reports the change only when the selection differs from the current one.
    void setSelection(QDate from, QDate to);

    // Whether days that hold events are drawn in bold; off as the scheduler is designed.
    bool boldEventDays() const { return boldDays; }
    void setBoldEventDays(bool on);
    // Tells which days hold events. The program calls update() after its events change.
    void setEventDayPredicate(EventDayPredicate predicate);
    void setEventDays(const QSet<QDate>& days);
    bool isDayBold(QDate date) const;

    // The number shown at the head of the week row holding the date: the ISO week number of the
    // row's Thursday, so that the first week of a year is the first one with four of its days,
    // whatever day a row starts on.
    int weekNumber(QDate date) const;

    // Where things are drawn, in widget coordinates; empty when not shown.
    QRect dayRect(QDate date) const;
    QRect weekNumberRect(QDate date) const;
    QRect previousButtonRect() const;
    QRect nextButtonRect() const;
    // The shown day under a point, or a null date.
    QDate dateAt(const QPoint& pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void selectionChanged(QDate first, QDate last);
    // The first or last day shown changed: months moved, or the first day of the week changed.
    void shownRangeChanged(QDate first, QDate last);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Metrics;
    enum class DragMode { None, Days, Weeks };
    enum class HitKind { None, Day, WeekNumber };
    struct Hit {
        HitKind kind = HitKind::None;
        QDate date;
    };

    Metrics metrics() const;
    QPoint origin(const Metrics& m) const;
    QRect monthRect(const Metrics& m, int index) const;
    QDate monthAt(int index) const { return shownMonth.addMonths(index); }
    QDate rowStart(QDate date) const;
    QDate gridStart(int index) const;
    bool isShownIn(int index, QDate date) const;
    int blockOf(QDate date) const;
    Hit hitTest(const QPoint& pos, bool displayedOnly) const;
    void select(QDate from, QDate to, bool bringIntoView);
    void bringIntoView(QDate date);
    void changeShownMonth(QDate month);
    void reportShownRange();
    void paintMonth(QPainter& painter, const Metrics& m, int index) const;

    int columns = 2;
    int rows = 1;
    std::optional<Qt::DayOfWeek> weekStart;
    QDate fixedToday;
    QDate shownMonth;
    QDate selStart;
    QDate selEnd;
    QDate anchor;
    QDate reportedFirst;
    QDate reportedLast;
    DragMode drag = DragMode::None;
    bool boldDays = false;
    EventDayPredicate eventDay;
};

}  // namespace scheduler
