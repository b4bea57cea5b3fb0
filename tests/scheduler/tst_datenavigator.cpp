/*
 * Tests DateNavigator, a calendar widget that shows two months, by sending real mouse and key
 * events at the rectangles it reports and watching selectionChanged and shownRangeChanged.
 * Gestures are written as data in Step lists, so one table runs under both a Monday and a Sunday
 * week start, and perform() turns each step into an event. makeNavigator() gives every gesture
 * test the same start: today, the selection and the first month all on kToday, sized to its hint
 * and shown. Each month fills six rows of seven days, so the Monday range of January and February
 * runs from 29 December 2025 to 8 March 2026.
 */
#include "platform/scheduler/datenavigator.h"

#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace scheduler;

namespace {

// One user gesture on the navigator, aimed at a day cell or at the week number of the row holding
// a day, or at the place one row below either.
struct Step {
    // Key steps ignore target and date and use only key and modifiers.
    enum Kind { Click, ShiftClick, Press, Move, Release, Key };
    // The two Below targets move the point one cell height down, to reach places that hold no day.
    enum Target { Day, WeekNumber, BelowDay, WeekNumberBelowDay };
    Kind kind = Click;
    Target target = Day;
    QDate date;
    // A Qt::Key value, read only by Key steps.
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
using Steps = QList<Step>;

// click() and shiftClick() always aim at a day cell; press(), move() and release() take a target
// so that drags can run over week numbers.
Step click(QDate date) {
    return {Step::Click, Step::Day, date};
}
Step shiftClick(QDate date) {
    return {Step::ShiftClick, Step::Day, date};
}
Step press(QDate date, Step::Target target = Step::Day) {
    return {Step::Press, target, date};
}
Step move(QDate date, Step::Target target = Step::Day) {
    return {Step::Move, target, date};
}
Step release(QDate date, Step::Target target = Step::Day) {
    return {Step::Release, target, date};
}
Step weekClick(QDate date) {
    return {Step::Click, Step::WeekNumber, date};
}
Step key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {Step::Key, Step::Day, QDate(), key, modifiers};
}

// The fixed day every test starts from: Wednesday 14 January 2026, shown in January and February.
const QDate kToday(2026, 1, 14);

}  // namespace

// Steps travels through a QTest data column, which needs the metatype.
Q_DECLARE_METATYPE(Steps)

class TestDateNavigator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void designedDefaults();
    void weekStartFollowsTheLocale();
    void selectionGestures_data();
    void selectionGestures();
    void shownMonthsMove_data();
    void shownMonthsMove();
    void setSelectionReportsOnlyChanges();
    void setSelectionBringsTheDayIntoView();
    void weekNumbers_data();
    void weekNumbers();
    void boldDaysFollowThePredicate();
    void sizeFollowsTheFont();

private:
    // Returns nullptr when the window is never exposed; every caller QVERIFYs the result before
    // use.
    std::unique_ptr<DateNavigator> makeNavigator(Qt::DayOfWeek weekStart);
    void perform(DateNavigator& navigator, const Step& step);
};

void TestDateNavigator::initTestCase() {
    // UK English gives a Monday week start, which weekStartFollowsTheLocale expects before any
    // setLocale(); the default affects only widgets created later.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

void TestDateNavigator::init() {
    // Any warning fails the test, except the offscreen platform's note that it keeps no window
    // size hints.
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support propagateSizeHints\\(\\)$)")));
}

std::unique_ptr<DateNavigator> TestDateNavigator::makeNavigator(Qt::DayOfWeek weekStart) {
    auto navigator = std::make_unique<DateNavigator>();
    navigator->setFirstDayOfWeek(weekStart);
    navigator->setToday(kToday);
    // The selection is set before the first month, and January 2026 as the first month puts both
    // January and February on screen.
    navigator->setSelection(kToday, kToday);
    navigator->setFirstMonth(kToday);
    // Sized to its hint, so every shown day has a non-empty rect for perform() to aim at.
    navigator->resize(navigator->sizeHint());
    navigator->show();
    if (!QTest::qWaitForWindowExposed(navigator.get()))
        return nullptr;
    return navigator;
}

void TestDateNavigator::perform(DateNavigator& navigator, const Step& step) {
    if (step.kind == Step::Key) {
        QTest::keyClick(&navigator, static_cast<Qt::Key>(step.key), step.modifiers);
        return;
    }
    const bool weekNumber =
        step.target == Step::WeekNumber || step.target == Step::WeekNumberBelowDay;
    QRect target = weekNumber ? navigator.weekNumberRect(step.date) : navigator.dayRect(step.date);
    // An empty rect means the date is not shown. QVERIFY2 returns only from perform(), so the
    // caller checks for failure after each step.
    QVERIFY2(!target.isEmpty(), qPrintable(step.date.toString(Qt::ISODate)));
    if (step.target == Step::BelowDay || step.target == Step::WeekNumberBelowDay)
        target.translate(0, target.height());
    const QPoint pos = target.center();
    switch (step.kind) {
        case Step::Click:
            QTest::mouseClick(&navigator, Qt::LeftButton, Qt::NoModifier, pos);
            break;
        case Step::ShiftClick:
            QTest::mouseClick(&navigator, Qt::LeftButton, Qt::ShiftModifier, pos);
            break;
        case Step::Press:
            QTest::mousePress(&navigator, Qt::LeftButton, Qt::NoModifier, pos);
            break;
        case Step::Move: {
            // Sent directly so that the held button travels with the move on every Qt version.
            QMouseEvent event(QEvent::MouseMove, QPointF(pos), navigator.mapToGlobal(QPointF(pos)),
                              Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&navigator, &event);
            break;
        }
        case Step::Release:
            QTest::mouseRelease(&navigator, Qt::LeftButton, Qt::NoModifier, pos);
            break;
        case Step::Key:
            break;
    }
}

void TestDateNavigator::designedDefaults() {
    DateNavigator navigator;
    QCOMPARE(navigator.columnCount(), 2);
    QCOMPARE(navigator.monthCount(), 2);
    QVERIFY(!navigator.boldEventDays());
    // A new navigator selects and shows one day, today.
    QVERIFY(navigator.selectionStart().isValid());
    QCOMPARE(navigator.selectionEnd(), navigator.selectionStart());
    QVERIFY(!navigator.dayRect(navigator.selectionStart()).isEmpty());
}

void TestDateNavigator::weekStartFollowsTheLocale() {
    DateNavigator navigator;
    navigator.setFirstMonth(kToday);
    QCOMPARE(navigator.firstDayOfWeek(), Qt::Monday);
    QSignalSpy shown(&navigator, &DateNavigator::shownRangeChanged);

    // A US locale starts weeks on Sunday, so the first cell moves back a day to 28 December. The
    // range ends 41 days after 1 February, on 14 March.
    navigator.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(navigator.firstDayOfWeek(), Qt::Sunday);
    QCOMPARE(navigator.firstDate(), QDate(2025, 12, 28));
    // Each change of the shown range gives exactly one report.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.last().at(0).toDate(), QDate(2025, 12, 28));
    QCOMPARE(shown.last().at(1).toDate(), QDate(2026, 3, 14));

    navigator.setLocale(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(navigator.firstDayOfWeek(), Qt::Monday);
    QCOMPARE(navigator.firstDate(), QDate(2025, 12, 29));
    QCOMPARE(shown.count(), 2);

    // An explicit week start wins over the locale until it is reset.
    navigator.setFirstDayOfWeek(Qt::Sunday);
    navigator.setLocale(QLocale(QLocale::French, QLocale::France));
    QCOMPARE(navigator.firstDayOfWeek(), Qt::Sunday);
    // The third report comes from setFirstDayOfWeek(Qt::Sunday); the French locale adds none,
    // because the explicit week start holds.
    QCOMPARE(shown.count(), 3);
    QCOMPARE(shown.last().at(0).toDate(), QDate(2025, 12, 28));

    // Resetting returns to the French locale's Monday, which moves the range back to 29 December
    // and gives the fourth report.
    navigator.resetFirstDayOfWeek();
    QCOMPARE(navigator.firstDayOfWeek(), Qt::Monday);
    QCOMPARE(navigator.firstDate(), QDate(2025, 12, 29));
    QCOMPARE(shown.count(), 4);
}

// Each row gives a week start, the steps, the expected number of selectionChanged reports, and the
// selection at the end. Every gesture is added once for Monday and once for Sunday.
void TestDateNavigator::selectionGestures_data() {
    QTest::addColumn<Qt::DayOfWeek>("weekStart");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("reports");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");

    const QDate jan5(2026, 1, 5);
    const QDate jan7(2026, 1, 7);
    const QDate jan9(2026, 1, 9);
    const QDate jan12(2026, 1, 12);
    const QDate jan20(2026, 1, 20);
    const QDate jan21(2026, 1, 21);
    const QDate jan28(2026, 1, 28);
    const QDate jan31(2026, 1, 31);
    const QDate feb3(2026, 2, 3);
    const QDate feb11(2026, 2, 11);

    for (const Qt::DayOfWeek start : {Qt::Monday, Qt::Sunday}) {
        const char* name = start == Qt::Monday ? "Monday" : "Sunday";
        const bool monday = start == Qt::Monday;
        QTest::addRow("%s: click a day", name)
            << start << Steps{click(jan20)} << 1 << jan20 << jan20;
        // Clicking the day that is already selected reports nothing.
        QTest::addRow("%s: click the selected day", name)
            << start << Steps{click(kToday)} << 0 << kToday << kToday;
        QTest::addRow("%s: click a day of the second month", name)
            << start << Steps{click(feb11)} << 1 << feb11 << feb11;
        // Blank places take no selection and leave today selected.
        QTest::addRow("%s: click a blank cell between the months", name)
            << start << Steps{{Step::Click, Step::BelowDay, jan31}} << 0 << kToday << kToday;
        QTest::addRow("%s: click the week number place of a blank row", name)
            << start << Steps{{Step::Click, Step::WeekNumberBelowDay, jan31}} << 0 << kToday
            << kToday;
        // The press reports 12 January and the move reports the range; the release at the same
        // place adds no third report.
        QTest::addRow("%s: drag forward", name)
            << start << Steps{press(jan12), move(jan20), release(jan20)} << 2 << jan12 << jan20;
        QTest::addRow("%s: drag backward", name)
            << start << Steps{press(jan20), move(jan12), release(jan12)} << 2 << jan12 << jan20;
        // Three reports: the press, the move to 31 January, and the move across into February.
        QTest::addRow("%s: drag into the next month", name)
            << start << Steps{press(jan28), move(jan31), move(feb3), release(feb3)} << 3 << jan28
            << feb3;
        QTest::addRow("%s: shift-click extends", name)
            << start << Steps{click(jan5), shiftClick(jan9)} << 2 << jan5 << jan9;
        QTest::addRow("%s: shift-click before the anchor", name)
            << start << Steps{click(jan9), shiftClick(jan5)} << 2 << jan5 << jan9;
        // 21 January is a Wednesday, so its row runs 19 to 25 January from Monday, or 18 to 24
        // from Sunday.
        QTest::addRow("%s: click a week number", name)
            << start << Steps{weekClick(jan21)} << 1
            << (monday ? QDate(2026, 1, 19) : QDate(2026, 1, 18))
            << (monday ? QDate(2026, 1, 25) : QDate(2026, 1, 24));
        QTest::addRow("%s: week number of the week across the new year", name)
            << start << Steps{weekClick(QDate(2025, 12, 31))} << 1
            << (monday ? QDate(2025, 12, 29) : QDate(2025, 12, 28))
            << (monday ? QDate(2026, 1, 4) : QDate(2026, 1, 3));
        // Dragging over week numbers selects from the start of the first row to the end of the
        // last, whichever way the drag goes.
        QTest::addRow("%s: drag over week numbers", name)
            << start
            << Steps{press(jan7, Step::WeekNumber), move(jan21, Step::WeekNumber),
                     release(jan21, Step::WeekNumber)}
            << 2 << (monday ? QDate(2026, 1, 5) : QDate(2026, 1, 4))
            << (monday ? QDate(2026, 1, 25) : QDate(2026, 1, 24));
        QTest::addRow("%s: drag up over week numbers", name)
            << start
            << Steps{press(jan21, Step::WeekNumber), move(jan7, Step::WeekNumber),
                     release(jan7, Step::WeekNumber)}
            << 2 << (monday ? QDate(2026, 1, 5) : QDate(2026, 1, 4))
            << (monday ? QDate(2026, 1, 25) : QDate(2026, 1, 24));
        QTest::addRow("%s: moving without a button selects nothing", name)
            << start << Steps{move(jan20)} << 0 << kToday << kToday;
        // Right moves 14 January to 15, and Down moves it a week to 22, with one report for each
        // key.
        QTest::addRow("%s: arrow keys move the day", name)
            << start << Steps{key(Qt::Key_Right), key(Qt::Key_Down)} << 2 << QDate(2026, 1, 22)
            << QDate(2026, 1, 22);
        // Shift with Down keeps 14 January as the start and extends the selection a week, to 21
        // January.
        QTest::addRow("%s: shift and arrow keys extend", name)
            << start << Steps{key(Qt::Key_Down, Qt::ShiftModifier)} << 1 << kToday
            << QDate(2026, 1, 21);
    }
}

void TestDateNavigator::selectionGestures() {
    QFETCH(Qt::DayOfWeek, weekStart);
    QFETCH(Steps, steps);
    QFETCH(int, reports);
    QFETCH(QDate, first);
    QFETCH(QDate, last);

    const auto navigator = makeNavigator(weekStart);
    QVERIFY(navigator);
    QSignalSpy spy(navigator.get(), &DateNavigator::selectionChanged);
    for (const Step& step : std::as_const(steps)) {
        perform(*navigator, step);
        // Stops at the first step that failed inside perform(), whose QVERIFY2 could not end this
        // test itself.
        if (QTest::currentTestFailed())
            return;
    }

    QCOMPARE(spy.count(), reports);
    // Every report must be in order and differ from the one before, starting from the kToday
    // selection.
    QDate previousFirst = kToday;
    QDate previousLast = kToday;
    for (const QList<QVariant>& report : std::as_const(spy)) {
        const QDate reportedFirst = report.at(0).toDate();
        const QDate reportedLast = report.at(1).toDate();
        QVERIFY(reportedFirst <= reportedLast);
        QVERIFY(reportedFirst != previousFirst || reportedLast != previousLast);
        previousFirst = reportedFirst;
        previousLast = reportedLast;
    }
    if (reports > 0) {
        QCOMPARE(spy.last().at(0).toDate(), first);
        QCOMPARE(spy.last().at(1).toDate(), last);
    }
    // The widget's own selection must match, including rows where nothing was reported.
    QCOMPARE(navigator->selectionStart(), first);
    QCOMPARE(navigator->selectionEnd(), last);
}

// The arrows and the Page keys each move the view by one month. For example, Monday with next
// shows February and March: 26 January, the Monday before 1 February, up to 5 April, 41 days after
// 23 February. Sunday with previous starts at 30 November, the Sunday before Monday 1 December.
void TestDateNavigator::shownMonthsMove_data() {
    QTest::addColumn<Qt::DayOfWeek>("weekStart");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QDate>("firstMonth");
    QTest::addColumn<QDate>("firstDate");
    QTest::addColumn<QDate>("lastDate");

    // Shown at first: January and February 2026.
    QTest::newRow("Monday: next arrow") << Qt::Monday << QStringLiteral("next") << QDate(2026, 2, 1)
                                        << QDate(2026, 1, 26) << QDate(2026, 4, 5);
    QTest::newRow("Monday: Page Down")
        << Qt::Monday << QStringLiteral("pagedown") << QDate(2026, 2, 1) << QDate(2026, 1, 26)
        << QDate(2026, 4, 5);
    QTest::newRow("Monday: previous arrow")
        << Qt::Monday << QStringLiteral("previous") << QDate(2025, 12, 1) << QDate(2025, 12, 1)
        << QDate(2026, 2, 8);
    QTest::newRow("Monday: Page Up") << Qt::Monday << QStringLiteral("pageup") << QDate(2025, 12, 1)
                                     << QDate(2025, 12, 1) << QDate(2026, 2, 8);
    QTest::newRow("Sunday: next arrow") << Qt::Sunday << QStringLiteral("next") << QDate(2026, 2, 1)
                                        << QDate(2026, 2, 1) << QDate(2026, 4, 11);
    QTest::newRow("Sunday: Page Down")
        << Qt::Sunday << QStringLiteral("pagedown") << QDate(2026, 2, 1) << QDate(2026, 2, 1)
        << QDate(2026, 4, 11);
    QTest::newRow("Sunday: previous arrow")
        << Qt::Sunday << QStringLiteral("previous") << QDate(2025, 12, 1) << QDate(2025, 11, 30)
        << QDate(2026, 2, 7);
    QTest::newRow("Sunday: Page Up") << Qt::Sunday << QStringLiteral("pageup") << QDate(2025, 12, 1)
                                     << QDate(2025, 11, 30) << QDate(2026, 2, 7);
}

void TestDateNavigator::shownMonthsMove() {
    QFETCH(Qt::DayOfWeek, weekStart);
    QFETCH(QString, how);
    QFETCH(QDate, firstMonth);
    QFETCH(QDate, firstDate);
    QFETCH(QDate, lastDate);

    const auto navigator = makeNavigator(weekStart);
    QVERIFY(navigator);
    const bool monday = weekStart == Qt::Monday;
    // At the start, the first cell is the week start on or before Thursday 1 January, and the last
    // is 41 days after the second month's first cell.
    QCOMPARE(navigator->firstDate(), monday ? QDate(2025, 12, 29) : QDate(2025, 12, 28));
    QCOMPARE(navigator->lastDate(), monday ? QDate(2026, 3, 8) : QDate(2026, 3, 14));

    QSignalSpy shown(navigator.get(), &DateNavigator::shownRangeChanged);
    QSignalSpy selection(navigator.get(), &DateNavigator::selectionChanged);
    if (how == QLatin1String("next"))
        QTest::mouseClick(navigator.get(), Qt::LeftButton, {},
                          navigator->nextButtonRect().center());
    else if (how == QLatin1String("previous"))
        QTest::mouseClick(navigator.get(), Qt::LeftButton, {},
                          navigator->previousButtonRect().center());
    else
        QTest::keyClick(navigator.get(),
                        how == QLatin1String("pageup") ? Qt::Key_PageUp : Qt::Key_PageDown);

    QCOMPARE(navigator->firstMonth(), firstMonth);
    QCOMPARE(navigator->firstDate(), firstDate);
    QCOMPARE(navigator->lastDate(), lastDate);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.last().at(0).toDate(), firstDate);
    QCOMPARE(shown.last().at(1).toDate(), lastDate);
    // Moving the months leaves the selection alone.
    QCOMPARE(selection.count(), 0);
    QCOMPARE(navigator->selectionStart(), kToday);
}

void TestDateNavigator::setSelectionReportsOnlyChanges() {
    const auto navigator = makeNavigator(Qt::Monday);
    QVERIFY(navigator);
    QSignalSpy spy(navigator.get(), &DateNavigator::selectionChanged);

    navigator->setSelection(kToday, kToday);
    QCOMPARE(spy.count(), 0);

    // Given in reverse, reported in order.
    navigator->setSelection(QDate(2026, 1, 23), QDate(2026, 1, 19));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).toDate(), QDate(2026, 1, 19));
    QCOMPARE(spy.last().at(1).toDate(), QDate(2026, 1, 23));

    navigator->setSelection(QDate(2026, 1, 19), QDate(2026, 1, 23));
    QCOMPARE(spy.count(), 1);

    // An invalid end changes nothing and reports nothing.
    navigator->setSelection(QDate(2026, 1, 19), QDate());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(navigator->selectionEnd(), QDate(2026, 1, 23));

    // A different end day, 24 January, is reported.
    navigator->setSelection(QDate(2026, 1, 19), QDate(2026, 1, 24));
    QCOMPARE(spy.count(), 2);
}

void TestDateNavigator::setSelectionBringsTheDayIntoView() {
    const auto navigator = makeNavigator(Qt::Monday);
    QVERIFY(navigator);
    QSignalSpy shown(navigator.get(), &DateNavigator::shownRangeChanged);

    // 20 February is already in the second shown month, so the months stay put and the shown range
    // is not reported.
    navigator->setSelection(QDate(2026, 2, 20), QDate(2026, 2, 20));
    QCOMPARE(navigator->firstMonth(), QDate(2026, 1, 1));
    QCOMPARE(shown.count(), 0);

    // June becomes the second shown month, with May first, and the shown range is reported once.
    navigator->setSelection(QDate(2026, 6, 10), QDate(2026, 6, 10));
    QCOMPARE(navigator->firstMonth(), QDate(2026, 5, 1));
    QVERIFY(!navigator->dayRect(QDate(2026, 6, 10)).isEmpty());
    QCOMPARE(shown.count(), 1);

    // A range before the view makes November the first month; dateAt() maps the centre of 4
    // November's rect back to that date.
    navigator->setSelection(QDate(2025, 11, 3), QDate(2025, 11, 5));
    QCOMPARE(navigator->firstMonth(), QDate(2025, 11, 1));
    QCOMPARE(navigator->dateAt(navigator->dayRect(QDate(2025, 11, 4)).center()),
             QDate(2025, 11, 4));
}

// The Monday rows agree with ISO 8601 week numbers; for example, Monday 29 December 2025 opens
// week 1 of 2026. Under a Saturday start, Friday 1 January 2021 sits in the row from Saturday 26
// December 2020 and gets 53, and Saturday 2 January opens week 1.
void TestDateNavigator::weekNumbers_data() {
    QTest::addColumn<Qt::DayOfWeek>("weekStart");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("week");

    QTest::newRow("Monday: 29 Dec 2025 opens 2026") << Qt::Monday << QDate(2025, 12, 29) << 1;
    QTest::newRow("Sunday: 29 Dec 2025 opens 2026") << Qt::Sunday << QDate(2025, 12, 29) << 1;
    QTest::newRow("Monday: 28 Dec 2025 closes 2025") << Qt::Monday << QDate(2025, 12, 28) << 52;
    QTest::newRow("Sunday: 28 Dec 2025 starts the row of week 1")
        << Qt::Sunday << QDate(2025, 12, 28) << 1;
    QTest::newRow("Monday: 1 Jan 2021 is in week 53") << Qt::Monday << QDate(2021, 1, 1) << 53;
    QTest::newRow("Sunday: 1 Jan 2021 is in week 53") << Qt::Sunday << QDate(2021, 1, 1) << 53;
    QTest::newRow("Monday: 4 Jan 2021") << Qt::Monday << QDate(2021, 1, 4) << 1;
    QTest::newRow("Sunday: 3 Jan 2021") << Qt::Sunday << QDate(2021, 1, 3) << 1;
    QTest::newRow("Monday: 31 Dec 2024 is in week 1 of 2025")
        << Qt::Monday << QDate(2024, 12, 31) << 1;
    QTest::newRow("Saturday start: 1 Jan 2021 closes 2020")
        << Qt::Saturday << QDate(2021, 1, 1) << 53;
    QTest::newRow("Saturday start: 2 Jan 2021 opens 2021")
        << Qt::Saturday << QDate(2021, 1, 2) << 1;
}

void TestDateNavigator::weekNumbers() {
    QFETCH(Qt::DayOfWeek, weekStart);
    QFETCH(QDate, date);
    QFETCH(int, week);

    DateNavigator navigator;
    navigator.setFirstDayOfWeek(weekStart);
    // Week numbers come from the week start alone; the widget is never shown.
    QCOMPARE(navigator.weekNumber(date), week);
}

void TestDateNavigator::boldDaysFollowThePredicate() {
    DateNavigator navigator;
    const QDate busy(2026, 1, 20);
    const QDate free(2026, 1, 21);
    // The day list counts only once bold event days are switched on.
    navigator.setEventDays({busy});
    // As designed, days with events are not drawn in bold until asked for.
    QVERIFY(!navigator.isDayBold(busy));

    navigator.setBoldEventDays(true);
    QVERIFY(navigator.isDayBold(busy));
    QVERIFY(!navigator.isDayBold(free));

    // The predicate takes the place of the day list: Tuesday 20 January loses bold and Wednesday
    // 21 January gains it.
    navigator.setEventDayPredicate([](QDate date) { return date.dayOfWeek() == Qt::Wednesday; });
    QVERIFY(!navigator.isDayBold(busy));
    QVERIFY(navigator.isDayBold(free));

    // An empty function removes the predicate, and 21 January is no longer bold.
    navigator.setEventDayPredicate({});
    QVERIFY(!navigator.isDayBold(free));
}

void TestDateNavigator::sizeFollowsTheFont() {
    DateNavigator navigator;
    QFont font = navigator.font();
    font.setPixelSize(12);
    navigator.setFont(font);
    const QSize small = navigator.sizeHint();
    font.setPixelSize(24);
    navigator.setFont(font);
    const QSize large = navigator.sizeHint();
    // Doubling the pixel size must grow each side of the hint by more than half; for example, a
    // hint 200 pixels wide must become wider than 300.
    QVERIFY2(large.width() > small.width() * 3 / 2, qPrintable(QString::number(large.width())));
    QVERIFY2(large.height() > small.height() * 3 / 2, qPrintable(QString::number(large.height())));

    // Every day and week number of both months lies inside the hinted size.
    navigator.resize(large);
    const QRect area(QPoint(0, 0), large);
    // Walks every shown date, from the first cell of the first month to the last cell of the
    // second.
    for (QDate day = navigator.firstDate(); day <= navigator.lastDate(); day = day.addDays(1)) {
        QVERIFY2(area.contains(navigator.dayRect(day)), qPrintable(day.toString(Qt::ISODate)));
        QVERIFY(area.contains(navigator.weekNumberRect(day)));
    }
    QVERIFY(area.contains(navigator.nextButtonRect()));
}

QTEST_MAIN(TestDateNavigator)
#include "tst_datenavigator.moc"
