/*
 * Implements the scheduler control: a date navigator and control box beside a view area whose
 * drawing and input are handed back to the control. The control keeps the chosen days, the view
 * type, the scroll offsets and a selection of events held by key. changed() marks the events or
 * the view as stale, and apply() reloads them unless a BeginUpdate/EndUpdate batch is open;
 * relayout() then rebuilds the SchedulerViewLayout that hit tests, painting and the scroll bars
 * all read. Mouse and key handlers turn hits into cell selections, drags and edits, and each write
 * goes through actions_ to the storage, whose change signals come back as changed(false). Shown
 * occurrences point into the storage, so the selection stores keys and looks them up again after
 * each reload.
 */
#include "schedulercontrol.h"

#include "cellnavigation.h"
#include "controlbox.h"
#include "datenavigator.h"
#include "dayselection.h"
#include "eventlabels.h"
#include "schedulerinplaceeditor.h"
#include "schedulermenus.h"
#include "schedulertime.h"
#include "schedulerviewcontent.h"

#include "platform/ui/errorreport.h"
#include "platform/ui/inifile.h"

#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace scheduler {

// The drawing surface of the control: it only forwards its events.
class SchedulerViewArea : public QWidget {
public:
    // Strong focus lets the area take the navigation and editing keys; mouse tracking lets
    // mouseMove set the resize cursor while no button is held.
    explicit SchedulerViewArea(SchedulerControl* control, QWidget* parent)
        : QWidget(parent), control_(control) {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName(QStringLiteral("schedulerViewArea"));
    }

protected:
    // Every gesture may write to the database: its errors are shown here, where the event
    // loop enters.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        control_->paintView(painter);
    }
    void resizeEvent(QResizeEvent*) override { control_->relayout(); }
    void mousePressEvent(QMouseEvent* e) override {
        ui::reportErrors([&] { control_->mousePress(e); });
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        ui::reportErrors([&] { control_->mouseMove(e); });
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        ui::reportErrors([&] { control_->mouseRelease(e); });
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        ui::reportErrors([&] { control_->mouseDoubleClick(e); });
    }
    void keyPressEvent(QKeyEvent* e) override {
        ui::reportErrors([&] { control_->keyPress(e); });
    }
    // The wheel only moves a scroll bar and writes nothing, so it runs outside reportErrors.
    void wheelEvent(QWheelEvent* e) override { control_->wheel(e); }
    void contextMenuEvent(QContextMenuEvent* e) override {
        ui::reportErrors([&] { control_->contextMenu(e); });
    }

private:
    SchedulerControl* control_;
};

namespace {

// The allowed time scales, in minutes per slot; setTimeScale ignores any other value.
constexpr int kTimeScales[] = {5, 6, 10, 15, 20, 30, 60};

// Where a resized event would lie: in the columns of its own resource that the proposed times
// reach, wherever the pointer is.
QList<QRect> resizeOutline(const SchedulerViewLayout& layout, const SchedulerHit& press,
                           const EventDragController& drag) {
    // Returns nothing when the press was not on a column. The finish is kept at least start + 1,
    // so a zero-length span still covers its start day: with start and finish both at midnight of
    // day D, firstDay and lastDay are both D. The day numbers are compared with the columns'
    // Julian days.
    QList<QRect> rects;
    const auto& columns = layout.columns();
    if (press.column < 0 || press.column >= int(columns.size()))
        return rects;
    const int resource = columns[size_t(press.column)].resource;
    const qint64 start = drag.proposedStart();
    const qint64 finish = std::max(drag.proposedFinish(), start + 1);
    const qint64 firstDay = start / kMsecsPerDay;
    // Uses finish - 1 because a span that ends exactly at midnight does not reach the next day: an
    // all-day event from D to D+1 lies on D alone.
    const qint64 lastDay = (finish - 1) / kMsecsPerDay;
    const QRect allDay = layout.allDayArea();
    // Only visible columns of the pressed column's resource get rects; a month view checks every
    // row of each column, a time view one date per column.
    for (int c = layout.firstVisibleColumn(); c <= layout.lastVisibleColumn(); ++c) {
        const SchedulerColumn& col = columns[size_t(c)];
        if (col.resource != resource)
            continue;
        for (int row = 0; row < (layout.isMonth() ? layout.rowCount() : 1); ++row) {
            const qint64 day =
                layout.isMonth() ? layout.cellDate(c, row).toJulianDay() : col.date.toJulianDay();
            if (day < firstDay || day > lastDay)
                continue;
            // A month cell is a whole day, and a time resize draws its span in the time area; a
            // resize by days draws an inset box in the all-day row of the column.
            if (layout.isMonth())
                rects << layout.cellRect(c, row);
            else if (!drag.byDays())
                rects << layout.spanRect(c, start, finish);
            else
                rects << QRect(col.left + 1, allDay.top() + 1, col.width - 3, allDay.height() - 3);
        }
    }
    return rects;
}

}  // namespace

// The first day of the week comes from the default locale, and the drag threshold from the
// platform's start-drag distance.
SchedulerControl::SchedulerControl(QWidget* parent)
    : QWidget(parent),
      firstDayOfWeek_(QLocale().firstDayOfWeek()),
      drag_(QApplication::startDragDistance()) {
    setObjectName(QStringLiteral("Scheduler"));
    mainLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    mainLayout_->setSpacing(0);

    viewPanel_ = new QWidget(this);
    auto* viewLayout = new QGridLayout(viewPanel_);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    viewLayout->setSpacing(0);
    viewArea_ = new SchedulerViewArea(this, viewPanel_);
    scrollBar_ = new QScrollBar(Qt::Vertical, viewPanel_);
    scrollBar_->setObjectName(QStringLiteral("schedulerVerticalScrollBar"));
    hScrollBar_ = new QScrollBar(Qt::Horizontal, viewPanel_);
    hScrollBar_->setObjectName(QStringLiteral("schedulerHorizontalScrollBar"));
    hScrollBar_->hide();
    viewLayout->addWidget(viewArea_, 0, 0);
    viewLayout->addWidget(scrollBar_, 0, 1);
    viewLayout->addWidget(hScrollBar_, 1, 0);
    viewLayout->setRowStretch(0, 1);
    viewLayout->setColumnStretch(0, 1);
    // The vertical bar's value is in pixels and goes to the month offset or the time offset,
    // whichever the view uses; a value equal to the layout's own skips the relayout.
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (value != layout_.input().scrollY) {
            (viewType_ == SchedulerViewType::Month ? monthScrollY_ : scrollY_) = value;
            relayout();
        }
    });
    // The horizontal bar counts scroll steps, not pixels. With a 120-pixel step, value 3 asks for
    // x = 360, capped at maxScrollX so that the last step ends at the last column.
    connect(hScrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        const int x = std::min(value * layout_.scrollStepX(), layout_.maxScrollX());
        if (x != layout_.input().scrollX) {
            scrollX_ = x;
            relayout();
        }
    });

    sidePanel_ = new QWidget(this);
    sidePanel_->setObjectName(QStringLiteral("schedulerSidePanel"));
    auto* sideLayout = new QVBoxLayout(sidePanel_);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(0);
    navigator_ = new DateNavigator(sidePanel_);
    navigator_->setObjectName(QStringLiteral("SchedulerDateNavigator"));
    navigator_->setFirstDayOfWeek(firstDayOfWeek_);
    controlBox_ = new ControlBox(sidePanel_);
    controlBox_->setObjectName(QStringLiteral("SchedulerControlBox"));
    sideLayout->addWidget(navigator_);
    sideLayout->addWidget(controlBox_, 1);
    connect(navigator_, &DateNavigator::selectionChanged, this,
            &SchedulerControl::navigatorSelectionChanged);
    // Lays out the side panel once with the initial visibility and position.
    rebuildSidePanel();
    inPlace_ = new SchedulerInPlaceEditor(this);
    emptyLabel_ = new QLabel(viewArea_);
    emptyLabel_->setObjectName(QStringLiteral("schedulerEmptyText"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    emptyLabel_->setMargin(12);
    emptyLabel_->setFrameShape(QFrame::StyledPanel);
    emptyLabel_->setAutoFillBackground(true);
    // Mouse input passes through the empty text to the view beneath it.
    emptyLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyLabel_->hide();

    // The current-time mark moves with the clock.
    auto* clock = new QTimer(this);
    // Repaints once a minute, which is how often the current-time mark moves.
    clock->setInterval(60000);
    connect(clock, &QTimer::timeout, viewArea_, qOverload<>(&QWidget::update));
    clock->start();

    // Starts on today as a single day. syncingNavigator_ stops navigatorSelectionChanged from
    // treating this navigator update as the user's choice.
    const QDate today = currentDateTime().date();
    days_ = {today};
    date_ = today;
    syncingNavigator_ = true;
    navigator_->setSelection(today, today);
    syncingNavigator_ = false;
}

void SchedulerControl::navigatorSelectionChanged(QDate first, QDate last) {
    // Ignores selections the control pushes into the navigator itself.
    if (syncingNavigator_)
        return;
    // Whole weeks picked in the navigator show as weeks; anything else as single days.
    const bool weeks = first == weekStart(first) && (first.daysTo(last) + 1) % 7 == 0;
    selectDays(first, last, !weeks);
}

// Detaches the in-place editor first and drops the storage connections, so no storage signal
// reaches a control that is being destroyed.
SchedulerControl::~SchedulerControl() {
    inPlace_->detach();
    for (const auto& c : std::as_const(storageConnections_))
        disconnect(c);
}

QWidget* SchedulerControl::viewArea() const {
    return viewArea_;
}

// The old storage's connections are dropped before the new storage is connected, so only one
// storage drives the control.
void SchedulerControl::setStorage(SchedulerStorage* storage) {
    for (const auto& c : std::as_const(storageConnections_))
        disconnect(c);
    storageConnections_.clear();
    storage_ = storage;
    actions_.setStorage(storage);
    if (storage) {
        // The shown events point into the storage: they are taken again at once, also inside a
        // batch, so that nothing keeps an event the storage has dropped.
        const auto storageChanged = [this] {
            // Outside a batch, changed() reloads at once; inside one, collectEvents refreshes the
            // pointers now, and the layout waits for EndUpdate or for paintView.
            if (updateCount_ > 0)
                collectEvents();
            changed(false);
        };
        storageConnections_ << connect(storage, &SchedulerStorage::eventsChanged, this,
                                       storageChanged);
        storageConnections_ << connect(storage, &SchedulerStorage::resourcesChanged, this,
                                       storageChanged);
    }
    changed(false);
}

// --- days and views ---

QDate SchedulerControl::weekStart(QDate date) const {
    return weekStartOf(date, firstDayOfWeek_);
}

// The focus day must be one of the days; otherwise it becomes the current day if that is still
// shown, else the first day. An empty list is ignored, which keeps days_ non-empty for front() and
// back(). Only a real change clears the cell selection and raises a view change.
void SchedulerControl::setDays(QList<QDate> days, SchedulerViewType type, QDate focus) {
    if (days.isEmpty())
        return;
    if (!days.contains(focus))
        focus = days.contains(date_) ? date_ : days.front();
    const bool same = days == days_ && type == viewType_ && focus == date_;
    days_ = std::move(days);
    viewType_ = type;
    date_ = focus;
    if (!same) {
        cellColumn_ = -1;
        changed(true);
    }
}

void SchedulerControl::selectDays(QDate from, QDate to, bool asSingleDays) {
    DaySelection selection = selectionOfRange(from, to, asSingleDays, firstDayOfWeek_);
    // A range holding the day the user is on keeps it (a week picked around it).
    const bool keep = date_ >= std::min(from, to) && date_ <= std::max(from, to);
    // Otherwise the focus is the earlier end of the range, whichever way it was dragged.
    setDays(std::move(selection.days), selection.view, keep ? date_ : std::min(from, to));
}

void SchedulerControl::selectWorkDays(QDate date) {
    DaySelection selection = workWeekOf(date, firstDayOfWeek_, workDays_);
    setDays(std::move(selection.days), selection.view, date);
}

void SchedulerControl::goToDate(QDate date, SchedulerViewType mode) {
    DaySelection selection = selectionForDate(date, mode, firstDayOfWeek_, workDays_);
    setDays(std::move(selection.days), selection.view, date);
}

void SchedulerControl::activateDayView() {
    // A week or month selection collapses to the day the user is on; a few single days stay.
    if (viewType_ == SchedulerViewType::Day)
        return;
    setDays({date_}, SchedulerViewType::Day, date_);
}

void SchedulerControl::activateWeekView() {
    goToDate(date_, SchedulerViewType::Week);
}

void SchedulerControl::setViewType(SchedulerViewType type) {
    switch (type) {
        case SchedulerViewType::Day:
            activateDayView();
            break;
        case SchedulerViewType::WorkWeek:
            selectWorkDays(date_);
            break;
        case SchedulerViewType::Week:
            activateWeekView();
            break;
        case SchedulerViewType::Month:
            // Goes to the month of the middle shown day, so a week that spans two months opens the
            // month holding its middle day, which has at least four of the seven.
            goToDate(days_[days_.size() / 2], SchedulerViewType::Month);
            break;
    }
}

void SchedulerControl::setGroupBy(SchedulerGroupBy groupBy) {
    if (groupBy_ == groupBy)
        return;
    groupBy_ = groupBy;
    cellColumn_ = -1;
    changed(true);
}

// The panel is visible when either part is. Both widgets are taken out and added again, so that
// the view lands on the side viewPosition_ asks for, and the view panel always takes the stretch.
void SchedulerControl::rebuildSidePanel() {
    sidePanel_->setVisible(navigatorVisible_ || controlBoxVisible_);
    navigator_->setVisible(navigatorVisible_);
    controlBox_->setVisible(controlBoxVisible_);
    mainLayout_->removeWidget(viewPanel_);
    mainLayout_->removeWidget(sidePanel_);
    if (viewPosition_ == SchedulerViewPosition::Left) {
        mainLayout_->addWidget(viewPanel_, 1);
        mainLayout_->addWidget(sidePanel_, 0);
    } else {
        mainLayout_->addWidget(sidePanel_, 0);
        mainLayout_->addWidget(viewPanel_, 1);
    }
}

void SchedulerControl::setDateNavigatorVisible(bool visible) {
    if (navigatorVisible_ == visible)
        return;
    navigatorVisible_ = visible;
    rebuildSidePanel();
    changed(true);
}

void SchedulerControl::setControlBoxVisible(bool visible) {
    if (controlBoxVisible_ == visible)
        return;
    controlBoxVisible_ = visible;
    rebuildSidePanel();
    changed(true);
}

void SchedulerControl::setViewPosition(SchedulerViewPosition position) {
    if (viewPosition_ == position)
        return;
    viewPosition_ = position;
    rebuildSidePanel();
    changed(true);
}

// Invalid, empty or inverted ranges are ignored; the work start also sets the initial scroll of
// the time views.
void SchedulerControl::setWorkTime(QTime start, QTime finish) {
    if (!start.isValid() || !finish.isValid() || finish <= start)
        return;
    workStart_ = start;
    workFinish_ = finish;
    changed(true);
}

void SchedulerControl::setTimeScale(int minutes) {
    if (std::find(std::begin(kTimeScales), std::end(kTimeScales), minutes) ==
            std::end(kTimeScales) ||
        minutes == timeScale_)
        return;
    timeScale_ = minutes;
    // -1 asks relayout to scroll to the work start again, since the slot height, and with it every
    // y, depends on the scale.
    scrollY_ = -1;
    changed(true);
}

void SchedulerControl::setFirstDayOfWeek(Qt::DayOfWeek day) {
    firstDayOfWeek_ = day;
    navigator_->setFirstDayOfWeek(day);
    changed(true);
}

void SchedulerControl::setWorkDays(const QList<Qt::DayOfWeek>& days) {
    workDays_ = days;
    changed(true);
}

// An invalid value returns to the system clock, as currentDateTime shows.
void SchedulerControl::setCurrentDateTime(const QDateTime& now) {
    now_ = now;
    navigator_->setToday(currentDateTime().date());
    viewArea_->update();
}

QDateTime SchedulerControl::currentDateTime() const {
    return now_.isValid() ? now_ : QDateTime::currentDateTime();
}

qint64 SchedulerControl::nowWall() const {
    return wallMsecs(currentDateTime());
}

// --- batches ---

void SchedulerControl::BeginUpdate() {
    ++updateCount_;
}

// An EndUpdate without a matching BeginUpdate is ignored; the last EndUpdate of a batch applies
// whatever changed during it.
void SchedulerControl::EndUpdate() {
    if (updateCount_ == 0)
        return;
    if (--updateCount_ == 0)
        apply();
}

// The events always go stale; a view change is remembered until apply, so several calls within a
// batch merge into one reload and one viewChanged.
void SchedulerControl::changed(bool viewChange) {
    pendingEvents_ = true;
    pendingView_ = pendingView_ || viewChange;
    if (updateCount_ == 0)
        apply();
}

// Clears the pending flags before acting, so a change raised during the reload is applied rather
// than cleared. The navigator and selectedDaysChanged are updated only when the days or the focus
// day differ from what was last reported.
void SchedulerControl::apply() {
    const bool view = pendingView_;
    pendingView_ = false;
    if (pendingEvents_) {
        pendingEvents_ = false;
        reloadEvents();
    }
    if (view)
        Q_EMIT viewChanged();
    if (days_ != reportedDays_ || date_ != reportedDate_) {
        reportedDays_ = days_;
        reportedDate_ = date_;
        syncingNavigator_ = true;
        navigator_->setSelection(days_.front(), days_.back());
        // The month of the day the user is on is shown too (a month view's first row is
        // mostly the month before).
        navigator_->showDate(date_);
        syncingNavigator_ = false;
        Q_EMIT selectedDaysChanged(days_.front(), days_.back());
    }
}

// --- layout ---

SchedulerControl::Key SchedulerControl::keyOf(const SchedulerEventOccurrence& o) {
    // A key is the event id plus the occurrence index; only occurrences of a series carry the
    // index, every other kind uses -1, and an occurrence without an event gives an empty key.
    if (o.event == nullptr)
        return {};
    return {o.event->id(), o.type == TcxEventType::etOccurrence ? o.recurrenceIndex : -1};
}

// A linear search; returns -1 when the key is no longer shown, for example after a reload dropped
// the event.
int SchedulerControl::shownIndexOf(const Key& key) const {
    for (int i = 0; i < shown_.size(); ++i) {
        if (keyOf(shown_[i]) == key)
            return i;
    }
    return -1;
}

bool SchedulerControl::resourceReadOnly(const QVariant& id) const {
    return actions_.isReadOnly(id);
}

// Empty for a column out of range, or for a column with no resource (a resource index below zero).
QVariant SchedulerControl::columnResource(int column) const {
    if (column < 0 || column >= int(layout_.columns().size()))
        return {};
    const int r = layout_.columns()[size_t(column)].resource;
    if (r < 0)
        return {};
    return layout_.input().resources[size_t(r)].id;
}

// The length of one slot: a 15-minute scale gives 900000 ms.
qint64 SchedulerControl::slotMsecs() const {
    return qint64(timeScale_) * kMsecsPerMinute;
}

void SchedulerControl::reloadEvents() {
    collectEvents();
    relayout();
}

// Takes the occurrences, layout input and looks for the shown days from the storage. Keys that are
// no longer shown leave the selection, with a single eventSelectionChanged if any did.
void SchedulerControl::collectEvents() {
    SchedulerViewContent content =
        SchedulerViewContent::collect(storage_, days_.front(), days_.back());
    shown_ = std::move(content.shown);
    // The selection keeps the events that are still shown.
    const qsizetype before = selection_.size();
    selection_.removeIf([this](const Key& k) { return shownIndexOf(k) < 0; });
    if (selection_.size() != before)
        Q_EMIT eventSelectionChanged();
    layoutResources_ = std::move(content.resources);
    layoutEvents_ = std::move(content.events);
    looks_ = std::move(content.looks);
}

// On the first build of a time view after a scale change, the layout is built twice: once at
// scroll 0 to find the y of the work start, then again at that offset. The layout may adjust the
// offsets, so they are read back from it. Selected looks are marked by key after each build.
void SchedulerControl::relayout() {
    SchedulerViewLayout::Input in;
    in.resources = layoutResources_;
    in.events = layoutEvents_;
    in.viewType = viewType_;
    in.groupBy = groupBy_;
    in.days = days_;
    in.size = viewArea_->size();
    in.metrics = schedulerMetricsFor(viewArea_->font(), timeScale_);
    in.scrollX = scrollX_;
    const bool month = viewType_ == SchedulerViewType::Month;
    if (!month && scrollY_ < 0) {
        in.scrollY = 0;
        layout_.build(in);
        // An offset in content pixels: the work start's y, minus the top of the time area, at
        // scroll 0.
        scrollY_ = layout_.yOfTime(workStart_.msecsSinceStartOfDay()) - layout_.timeArea().top();
    }
    in.scrollY = month ? monthScrollY_ : scrollY_;
    layout_.build(std::move(in));
    (month ? monthScrollY_ : scrollY_) = layout_.input().scrollY;
    scrollX_ = layout_.input().scrollX;
    updateScrollBar();
    placeEmptyText();
    // looks_ and shown_ run in parallel, one entry per shown occurrence.
    for (size_t i = 0; i < looks_.size(); ++i)
        looks_[i].selected = selection_.contains(keyOf(shown_[qsizetype(i)]));
    viewArea_->update();
}

// Signals are blocked so that setting ranges and values here does not call back into relayout.
void SchedulerControl::updateScrollBar() {
    const QSignalBlocker block(scrollBar_);
    const QSignalBlocker blockH(hScrollBar_);
    // Whole scroll steps; the last one ends at the last column.
    const int step = layout_.scrollStepX();
    const int maxX = layout_.maxScrollX();
    if (maxX > 0 && step > 0) {
        // Rounds up so that the last value reaches maxX: maxX 250 with a step of 100 gives last =
        // 3, and at x >= maxX the value is 3, although 250 / 100 is 2.
        const int last = (maxX + step - 1) / step;
        const int x = layout_.input().scrollX;
        const int width =
            viewArea_->width() - (layout_.isMonth() ? 0 : layout_.rulerArea().width());
        hScrollBar_->setRange(0, last);
        // The page step is the number of whole steps that fit in the visible width beside the
        // ruler, and at least 1.
        hScrollBar_->setPageStep(std::max(1, width / step));
        hScrollBar_->setSingleStep(1);
        hScrollBar_->setValue(x >= maxX ? last : x / step);
    }
    hScrollBar_->setVisible(maxX > 0);
    const bool month = viewType_ == SchedulerViewType::Month;
    // The month view pages by the area below the headers, the time views by the time area.
    const int area =
        month ? viewArea_->height() - layout_.headerBottom() : layout_.timeArea().height();
    scrollBar_->setRange(0, layout_.maxScrollY());
    scrollBar_->setPageStep(std::max(1, area));
    scrollBar_->setSingleStep(month ? layout_.input().metrics.laneHeight
                                    : layout_.input().metrics.slotHeight);
    scrollBar_->setValue(layout_.input().scrollY);
    // The time views always scroll through the day; the month view only when its rows do not
    // fit.
    scrollBar_->setVisible(!month || layout_.maxScrollY() > 0);
}

// An empty text hides the label.
void SchedulerControl::setEmptyText(const QString& text) {
    emptyLabel_->setText(text);
    emptyLabel_->setVisible(!text.isEmpty());
    placeEmptyText();
}

QString SchedulerControl::emptyText() const {
    return emptyLabel_->text();
}

// Does nothing while the label is hidden. Otherwise the width is the text's preferred width capped
// by the view, and the height follows the word wrap at that width but is never under the minimum.
// The rect is centred below the headers and clipped to the view.
void SchedulerControl::placeEmptyText() {
    if (emptyLabel_->isHidden())
        return;
    // Centred below the captions, as wide as the text needs within the view.
    const QRect area = viewArea_->rect().adjusted(0, layout_.headerBottom(), 0, 0);
    const int width = std::min(area.width(), std::max(emptyLabel_->minimumSizeHint().width(),
                                                      emptyLabel_->sizeHint().width()));
    const int height = std::min(area.height(), emptyLabel_->heightForWidth(width));
    QRect r(0, 0, width, std::max(height, emptyLabel_->minimumSizeHint().height()));
    r.moveCenter(area.center());
    emptyLabel_->setGeometry(r & viewArea_->rect());
}

// The navigator may change between one month and two whenever the control's width changes.
void SchedulerControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitDateNavigator();
}

void SchedulerControl::fitDateNavigator() {
    // Two months side by side take the view's room in a narrow window: one month then, so that
    // the view keeps its ruler and a readable column.
    const SchedulerMetrics m = schedulerMetricsFor(viewArea_->font(), timeScale_);
    // The view needs room for the ruler, one column of minimum width and the vertical scroll bar.
    const int view = m.rulerWidth + m.minColumnWidth + scrollBar_->sizeHint().width();
    const bool room = width() - navigator_->widthForColumns(2) >= view;
    navigator_->setColumnCount(room ? 2 : 1);
}

// Gathers what painting needs beyond the layout: palette, font, locale, work hours, now, per-event
// looks, the cell selection and the drag ghost.
SchedulerPaintOptions SchedulerControl::paintOptions() const {
    SchedulerPaintOptions o;
    o.palette = viewArea_->palette();
    o.font = viewArea_->font();
    o.locale = locale();
    o.workStart = workStart_;
    o.workFinish = workFinish_;
    o.workDays = workDays_;
    o.nowWall = nowWall();
    o.looks = looks_;
    o.selectionColumn = cellColumn_;
    o.selectionStart = cellStart_;
    o.selectionFinish = cellFinish_;
    o.ghostRects = ghost_;
    return o;
}

void SchedulerControl::paintView(QPainter& painter) {
    // Inside a batch the storage may have changed the shown events since the last layout.
    if (looks_.size() != layout_.input().events.size())
        relayout();
    paintSchedulerView(painter, layout_, paintOptions(), &background_);
}

// --- events ---

std::optional<SchedulerEventOccurrence> SchedulerControl::findShownEvent(const QUuid& id) const {
    // Returns the first occurrence with that id; for a series this is whichever of its occurrences
    // comes first in shown_.
    for (const SchedulerEventOccurrence& o : shown_) {
        if (o.event->id() == id)
            return o;
    }
    return std::nullopt;
}

// Selects only this event and scrolls its column into sight. For a box in the time area that lies
// outside the visible span, it then scrolls so that the box's top sits one slot below the top of
// the time area. Returns false when the occurrence is not shown.
bool SchedulerControl::makeEventVisible(const SchedulerEventOccurrence& event) {
    const int i = shownIndexOf(keyOf(event));
    if (i < 0)
        return false;
    selection_ = {keyOf(event)};
    const int column = layout_.columnOfEvent(i);
    if (column >= 0 && layout_.scrollXToShow(column) != layout_.input().scrollX) {
        scrollX_ = layout_.scrollXToShow(column);
        relayout();
    }
    const int b = layout_.firstBoxOf(i);
    if (b >= 0 && viewType_ != SchedulerViewType::Month) {
        const SchedulerEventBox& box = layout_.boxes()[size_t(b)];
        if (box.area == SchedulerArea::Time) {
            const QRect time = layout_.timeArea();
            if (box.rect.top() < time.top() || box.rect.bottom() > time.bottom())
                scrollY_ = layout_.input().scrollY + box.rect.top() - time.top() -
                           layout_.input().metrics.slotHeight;
        }
    }
    relayout();
    Q_EMIT eventSelectionChanged();
    return true;
}

// Keys that no longer match a shown occurrence are skipped; the result follows the selection's
// order.
QList<SchedulerEventOccurrence> SchedulerControl::selectedEvents() const {
    QList<SchedulerEventOccurrence> result;
    for (const Key& k : selection_) {
        const int i = shownIndexOf(k);
        if (i >= 0)
            result << shown_[i];
    }
    return result;
}

void SchedulerControl::clearEventSelection() {
    if (selection_.isEmpty())
        return;
    selection_.clear();
    relayout();
    Q_EMIT eventSelectionChanged();
}

// The anchor is set to the start and is the fixed end when the mouse or keyboard extends the
// selection; this only repaints, since cells do not change the layout.
void SchedulerControl::selectCells(int column, qint64 startWall, qint64 finishWall) {
    cellColumn_ = column;
    cellStart_ = startWall;
    cellFinish_ = finishWall;
    cellAnchor_ = startWall;
    viewArea_->update();
}

// --- writing ---

bool SchedulerControl::editEvent(const SchedulerEventOccurrence& occurrence, bool checkReadOnly,
                                 bool forcePatternEditing) {
    return actions_.edit(occurrence, checkReadOnly, forcePatternEditing, this);
}

// Uses the selected cells or, with none, one slot at the work start of the focus day in the first
// column. All-day events and the month view use whole days: 09:00 to 10:30 on day D becomes D
// 00:00 to D+1 00:00, and a span that already ends at midnight keeps that end.
bool SchedulerControl::newEvent(bool allDay, bool recurring) {
    if (!storage_ || !creatingAllowed_)
        return false;
    qint64 start = cellStart_;
    qint64 finish = cellFinish_;
    QVariant resource = columnResource(cellColumn_);
    if (cellColumn_ < 0 || start == kNoWallTime) {
        const QDate day = date_;
        start = SchedulerViewLayout::dayStart(day) + workStart_.msecsSinceStartOfDay();
        finish = start + slotMsecs();
        resource = columnResource(0);
    }
    // A read-only resource blocks creation, and false is returned.
    if (resourceReadOnly(resource))
        return false;
    if (allDay || viewType_ == SchedulerViewType::Month) {
        start = start / kMsecsPerDay * kMsecsPerDay;
        finish = std::max(start + kMsecsPerDay,
                          (finish + kMsecsPerDay - 1) / kMsecsPerDay * kMsecsPerDay);
        allDay = true;
    }
    return actions_.create(start, finish, resource, allDay, recurring, this);
}

void SchedulerControl::deleteSelectedEvents() {
    if (!storage_)
        return;
    const QList<SchedulerEventOccurrence> events = selectedEvents();
    // Keys, not pointers: each delete can reload the storage.
    QList<Key> keys;
    for (const SchedulerEventOccurrence& o : events) {
        // Events of read-only resources are skipped.
        if (!resourceReadOnly(o.event->resourceId()))
            keys << keyOf(o);
    }
    for (const Key& k : std::as_const(keys)) {
        const int i = shownIndexOf(k);
        if (i < 0)
            continue;
        // Each key is looked up again, because an earlier remove may have reloaded shown_.
        const SchedulerEventOccurrence o = shown_[i];
        actions_.remove(o);
    }
    // The selection is cleared and the view reloads, whether or not every key was still shown.
    selection_.clear();
    changed(false);
    Q_EMIT eventSelectionChanged();
}

// --- in-place editor ---

void SchedulerControl::startInPlaceEditing(const QString& text) {
    // The editor sits over the cells or the event: bring them into sight first.
    if (!selection_.isEmpty() && text.isEmpty()) {
        const int i = shownIndexOf(selection_.front());
        if (i >= 0)
            ensureColumnVisible(layout_.columnOfEvent(i));
    } else {
        ensureColumnVisible(cellColumn_);
    }
    inPlace_->start(text);
}

bool SchedulerControl::isEditingInPlace() const {
    return inPlace_->isEditing();
}

QLineEdit* SchedulerControl::inPlaceEditor() const {
    return inPlace_->editor();
}

// --- mouse and keyboard ---

void SchedulerControl::mousePress(QMouseEvent* event) {
    // Ignored inside a batch, where the layout may not match the events.
    if (isUpdating())
        return;
    viewArea_->setFocus(Qt::MouseFocusReason);
    // A running in-place edit is committed before the click can change the selection under it.
    if (isEditingInPlace())
        inPlace_->commit();
    const QPoint pos = event->position().toPoint();
    const SchedulerHit hit = layout_.hitTest(pos);
    pressHit_ = hit;
    selectingCells_ = false;
    drag_.cancel();
    if (hit.kind == SchedulerHit::Kind::Event) {
        const Key key = keyOf(shown_[hit.event]);
        const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
        // Clicking an event that is already selected keeps the whole selection, so a drag or menu
        // acts on all of it; Ctrl adds to the selection instead of replacing it.
        if (!selection_.contains(key)) {
            if (!ctrl)
                selection_.clear();
            selection_ << key;
            Q_EMIT eventSelectionChanged();
        }
        cellColumn_ = -1;
        if (event->button() == Qt::LeftButton) {
            dragKey_ = key;
            // Only the left button arms a drag, which is given the event's read-only flag.
            drag_.press(pos, hit, looks_[size_t(hit.event)].readOnly);
        }
        relayout();
        return;
    }
    if (!hit.isCell())
        return;
    if (!selection_.isEmpty()) {
        selection_.clear();
        Q_EMIT eventSelectionChanged();
        relayout();
    }
    const qint64 unit = hit.kind == SchedulerHit::Kind::TimeSlot ? slotMsecs() : kMsecsPerDay;
    // A right click inside the selected cells keeps them selected for the context menu.
    if (event->button() == Qt::RightButton && hit.column == cellColumn_ && hit.wall >= cellStart_ &&
        hit.wall < cellFinish_)
        return;
    selectCells(hit.column, hit.wall, hit.wall + unit);
    // Only a left press extends the cell selection as the mouse moves.
    selectingCells_ = event->button() == Qt::LeftButton;
}

void SchedulerControl::mouseMove(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const SchedulerHit hit = layout_.hitTest(pos);
    if (selectingCells_) {
        updateCellDrag(hit);
        return;
    }
    // Without a drag, a move only sets the cursor: a vertical resize cursor on a time-area edge, a
    // horizontal one on other edges, and the arrow for read-only events.
    if (drag_.mode() == EventDragController::Mode::None) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (hit.kind == SchedulerHit::Kind::Event && hit.edge != SchedulerHit::Edge::None &&
            !looks_[size_t(hit.event)].readOnly)
            shape = hit.area == SchedulerArea::Time ? Qt::SizeVerCursor : Qt::SizeHorCursor;
        viewArea_->setCursor(shape);
        return;
    }
    // The dragged event can vanish in a reload during the drag; the drag then ends.
    const auto times = dragEventTimes();
    if (!times) {
        cancelDrag();
        return;
    }
    drag_.move(pos, hit, *times, slotMsecs());
    updateGhost();
}

// The times of the dragged occurrence as currently stored, looked up by key on each call.
std::optional<EventDragController::EventTimes> SchedulerControl::dragEventTimes() const {
    const int i = shownIndexOf(dragKey_);
    if (i < 0)
        return std::nullopt;
    return EventDragController::EventTimes{shown_[i].startWall, shown_[i].finishWall};
}

// Extension stays within the pressed column and area. From anchor 10:00 with 30-minute slots, a
// move to 11:00 gives 10:00 to 11:30, and a move to 09:00 gives 09:00 to 10:30.
void SchedulerControl::updateCellDrag(const SchedulerHit& hit) {
    if (!hit.isCell() && hit.kind != SchedulerHit::Kind::Event)
        return;
    if (hit.column != cellColumn_ || hit.area != pressHit_.area)
        return;
    const qint64 unit = hit.area == SchedulerArea::Time ? slotMsecs() : kMsecsPerDay;
    cellStart_ = std::min(cellAnchor_, hit.wall);
    cellFinish_ = std::max(cellAnchor_, hit.wall) + unit;
    viewArea_->update();
}

// The ghost shows where a drag would drop: a resize as resizeOutline, a month move as the target
// cell, a time move as the proposed span, and any other move as the all-day box of the target
// column.
void SchedulerControl::updateGhost() {
    const QList<QRect> before = ghost_;
    ghost_.clear();
    const SchedulerHit& hit = drag_.target();
    if (drag_.isDragging() && hit.column >= 0) {
        if (drag_.mode() != EventDragController::Mode::Move) {
            ghost_ = resizeOutline(layout_, pressHit_, drag_);
        } else if (layout_.isMonth()) {
            ghost_ << layout_.cellRect(hit.column, hit.row);
        } else if (hit.area == SchedulerArea::Time && !drag_.byDays()) {
            ghost_ << layout_.spanRect(hit.column, drag_.proposedStart(), drag_.proposedFinish());
        } else {
            const SchedulerColumn& c = layout_.columns()[size_t(hit.column)];
            ghost_ << QRect(c.left + 1, layout_.allDayArea().top() + 1, c.width - 3,
                            layout_.allDayArea().height() - 3);
        }
    }
    if (ghost_ == before)
        return;
    // Only the old and the new drop places change (with the width of the dashed frame).
    QRegion changed;
    for (const QRect& r : before + ghost_)
        changed += r.adjusted(-3, -3, 3, 3);
    viewArea_->update(changed);
}

void SchedulerControl::mouseRelease(QMouseEvent* event) {
    selectingCells_ = false;
    const auto times = dragEventTimes();
    // A release without a real drag, or after the event has vanished, only clears the drag.
    if (!drag_.isDragging() || !times) {
        cancelDrag();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const auto change = drag_.release(pos, layout_.hitTest(pos), *times, slotMsecs());
    ghost_.clear();
    viewArea_->update();
    if (change)
        finishDrag(*change, event->modifiers().testFlag(Qt::ControlModifier));
}

// The column's resource counts only for a move. A drop that changes neither time, keeps the
// resource and is not a copy writes nothing. The copy flag is passed only for moves, so Ctrl on a
// resize still resizes.
void SchedulerControl::finishDrag(const EventDragController::Change& change, bool copy) {
    const int i = shownIndexOf(dragKey_);
    if (i < 0)
        return;
    const SchedulerEventOccurrence o = shown_[i];
    const bool move = change.mode == EventDragController::Mode::Move;
    const QVariant resource = move ? columnResource(change.column) : QVariant();
    // No resource (not a move, or a column without one) counts as the same resource.
    const bool sameResource =
        !resource.isValid() || (o.event->hasResource() && o.event->resourceId() == resource);
    if (change.start == o.startWall && change.finish == o.finishWall && sameResource && !copy)
        return;
    actions_.setTimes(o, change.start, change.finish, resource, copy && move);
}

void SchedulerControl::cancelDrag() {
    drag_.cancel();
    ghost_.clear();
    viewArea_->update();
}

// A double click edits the event it hits; on a cell it first selects that cell unless the cell is
// already inside the selection, then creates an event there, all-day unless a time slot was hit.
void SchedulerControl::mouseDoubleClick(QMouseEvent* event) {
    if (isUpdating())
        return;
    if (event->button() != Qt::LeftButton)
        return;
    drag_.cancel();
    selectingCells_ = false;
    const SchedulerHit hit = layout_.hitTest(event->position().toPoint());
    if (hit.kind == SchedulerHit::Kind::Event) {
        const SchedulerEventOccurrence o = shown_[hit.event];
        editEvent(o, true, false);
        return;
    }
    if (hit.isCell()) {
        if (hit.column != cellColumn_ || hit.wall < cellStart_ || hit.wall >= cellFinish_) {
            const qint64 unit =
                hit.kind == SchedulerHit::Kind::TimeSlot ? slotMsecs() : kMsecsPerDay;
            selectCells(hit.column, hit.wall, hit.wall + unit);
        }
        newEvent(hit.kind != SchedulerHit::Kind::TimeSlot, false);
    }
}

// Any key other than Up, Down or Left maps to Right; when moveCells gives no step, nothing
// changes.
void SchedulerControl::moveCellSelection(int key, bool extend) {
    const CellMove move = key == Qt::Key_Up     ? CellMove::Up
                          : key == Qt::Key_Down ? CellMove::Down
                          : key == Qt::Key_Left ? CellMove::Left
                                                : CellMove::Right;
    const auto step = moveCells(layout_, {cellColumn_, cellStart_, cellFinish_, cellAnchor_}, move,
                                extend, slotMsecs(), workStart_);
    if (!step)
        return;
    cellColumn_ = step->cells.column;
    cellStart_ = step->cells.start;
    cellFinish_ = step->cells.finish;
    cellAnchor_ = step->cells.anchor;
    viewArea_->update();
    // Keep the selected cells in sight.
    ensureColumnVisible(cellColumn_);
    // For time slots, the edge slot moved to is scrolled into view by the least distance: above
    // the area by its top, below it by its bottom.
    if (step->timeSlot) {
        const QRect r = layout_.slotRect(cellColumn_, step->edge);
        const QRect time = layout_.timeArea();
        if (r.top() < time.top() || r.bottom() > time.bottom()) {
            scrollY_ = layout_.input().scrollY +
                       (r.top() < time.top() ? r.top() - time.top() : r.bottom() - time.bottom());
            relayout();
        }
    }
}

void SchedulerControl::ensureColumnVisible(int column) {
    const int x = layout_.scrollXToShow(column);
    if (x == layout_.input().scrollX)
        return;
    scrollX_ = x;
    relayout();
}

// Handled keys return at once. Printable text without Ctrl or Alt starts in-place editing when
// cells are selected and no event is. Any other key is ignored, so the parent can take it.
void SchedulerControl::keyPress(QKeyEvent* event) {
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
        case Qt::Key_Delete:
            deleteSelectedEvents();
            return;
        case Qt::Key_F2:
            if (!selection_.isEmpty())
                startInPlaceEditing();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!selection_.isEmpty()) {
                const int i = shownIndexOf(selection_.front());
                if (i >= 0)
                    editEvent(shown_[i], true, false);
            } else if (cellColumn_ >= 0) {
                // A cell selection of a day or more creates an all-day event.
                newEvent(cellFinish_ - cellStart_ >= kMsecsPerDay, false);
            }
            return;
        case Qt::Key_Escape:
            // Escape first aborts a drag or a cell extension; only a second Escape drops the event
            // selection.
            if (drag_.mode() != EventDragController::Mode::None || selectingCells_) {
                selectingCells_ = false;
                cancelDrag();
            } else {
                clearEventSelection();
            }
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (!selection_.isEmpty())
                clearEventSelection();
            moveCellSelection(event->key(), shift);
            return;
        // Control alone is accepted here, so it never reaches the text check or the parent.
        case Qt::Key_Control:
            return;
        default:
            break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.front().isPrint() &&
        !event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier) &&
        cellColumn_ >= 0 && selection_.isEmpty()) {
        startInPlaceEditing(text);
        return;
    }
    event->ignore();
}

void SchedulerControl::wheel(QWheelEvent* event) {
    // Shift turns the wheel sideways; a horizontal wheel is sideways already.
    const QPoint delta = event->angleDelta();
    const bool sideways =
        delta.x() != 0 || (event->modifiers().testFlag(Qt::ShiftModifier) && delta.y() != 0);
    if (sideways) {
        // Steps are whole notches of 120 angle units; a partial delta gives 0.
        const int steps = (delta.x() != 0 ? delta.x() : delta.y()) / 120;
        if (!hScrollBar_->isVisible() || steps == 0) {
            event->ignore();
            return;
        }
        // A positive delta scrolls back toward the start.
        hScrollBar_->setValue(hScrollBar_->value() - steps);
        return;
    }
    const int steps = delta.y() / 120;
    // A month view that fits passes the wheel on to the parent.
    if (viewType_ == SchedulerViewType::Month && layout_.maxScrollY() == 0) {
        event->ignore();
        return;
    }
    if (steps == 0)
        return;
    const int line = viewType_ == SchedulerViewType::Month ? layout_.input().metrics.laneHeight
                                                           : layout_.input().metrics.slotHeight;
    // Three lines per notch: with 20-pixel slots, one notch scrolls 60 pixels.
    scrollBar_->setValue(scrollBar_->value() - steps * 3 * line);
}

// A right click on an unselected event selects that event alone; on cells, the hit cell is
// selected unless it lies inside the selection already; anywhere else, no menu is shown.
void SchedulerControl::contextMenu(QContextMenuEvent* event) {
    if (isUpdating())
        return;
    const SchedulerHit hit = layout_.hitTest(event->pos());
    std::unique_ptr<QMenu> menu;
    if (hit.kind == SchedulerHit::Kind::Event) {
        const Key key = keyOf(shown_[hit.event]);
        if (!selection_.contains(key)) {
            selection_ = {key};
            relayout();
            Q_EMIT eventSelectionChanged();
        }
        menu = createEventPopupMenu();
    } else if (hit.isCell()) {
        if (hit.column != cellColumn_ || hit.wall < cellStart_ || hit.wall >= cellFinish_) {
            const qint64 unit =
                hit.kind == SchedulerHit::Kind::TimeSlot ? slotMsecs() : kMsecsPerDay;
            selectCells(hit.column, hit.wall, hit.wall + unit);
        }
        menu = createCellPopupMenu();
    }
    // exec blocks until the menu closes, and the unique_ptr deletes the menu when it goes out of
    // scope.
    if (menu)
        menu->exec(event->globalPos());
}

// --- menus ---

std::unique_ptr<QMenu> SchedulerControl::createCellPopupMenu() {
    return SchedulerMenus::cellMenu(*this);
}

std::unique_ptr<QMenu> SchedulerControl::createEventPopupMenu() {
    return SchedulerMenus::eventMenu(*this);
}

}  // namespace scheduler
