// The recurrence dialog, shown offscreen and driven as a user would: rules read and written back
// unchanged, controls set by clicks and keys giving the expected occurrences, the range, removing
// the recurrence, the refusals, and the list of first occurrences against the calculator.
#include "fixedzone.h"
#include "platform/scheduler/occurrencecalculator.h"
#include "platform/scheduler/recurrencechoice.h"
#include "platform/scheduler/recurrencedialog.h"
#include "platform/scheduler/schedulertime.h"
#include "platform/ui/promptservice.h"
#include "recurrencerules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>

using namespace scheduler;
using schedulertest::counted;
using schedulertest::series;
using schedulertest::until;

Q_DECLARE_METATYPE(scheduler::RecurrenceInfo)

namespace {

// Every dialog in these tests is opened for an event at 09:00 lasting 90 minutes, and kEventLength
// holds that length in milliseconds.
const QTime kEventTime(9, 0);
const qint64 kEventLength = 90 * kMsecsPerMinute;

// Gives the wall-clock millisecond value of 09:00 on the date, the form in which the dialog and
// the calculator take an event start.
qint64 eventStart(QDate date) {
    return wallMsecs(date, kEventTime);
}

// Finds a control by its object name and returns null when there is none, so a renamed control
// shows up as a null pointer.
template <typename T>
T* child(QWidget& dialog, const QString& name) {
    return dialog.findChild<T*>(name);
}

// Presses the middle of a control, where its text or its box is drawn.
void click(QWidget* widget) {
    // Clicks at the centre of the control's rect, so check boxes and radio buttons are hit on
    // their drawn part.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Applies one step as a user would: "name" clicks a button or box, "name=value" types into a
// spin box or date edit (dates as yyyy-MM-dd) or picks the item of that text in a list box.
// Returns what went wrong, or an empty text.
QString apply(QWidget& dialog, const QString& step) {
    // Parses the step. For "spnDailyDays=3" the name is "spnDailyDays" and the value is "3". With
    // no '=' the index is -1, left(-1) returns the whole text, and the value stays empty.
    const qsizetype equals = step.indexOf(u'=');
    const QString name = step.left(equals);
    const QString value = equals < 0 ? QString() : step.mid(equals + 1);
    auto* widget = child<QWidget>(dialog, name);
    if (!widget)
        return QStringLiteral("no control %1").arg(name);
    // Hidden or disabled controls are refused, so a step can only do what a user could do, for
    // example it cannot reach a control on a page that is not shown.
    if (!widget->isVisible() || !widget->isEnabled())
        return QStringLiteral("%1 cannot be used").arg(name);
    // A checkable button must change state. Clicking a radio button that is already chosen is
    // therefore reported as a failure, while a push button, which has no state, always passes.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        const bool was = button->isChecked();
        click(button);
        return button->isChecked() != was || !button->isCheckable()
                   ? QString()
                   : QStringLiteral("%1 did not react to the click").arg(name);
    }
    // The click gives the spin box focus, and Ctrl+A selects its whole text so the typed digits
    // replace it instead of being appended. A value the box clamps or rejects shows up as a
    // mismatch with value.toInt().
    if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        click(spin);
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, value);
        return spin->value() == value.toInt()
                   ? QString()
                   : QStringLiteral("%1 shows %2").arg(name).arg(spin->value());
    }
    // Home moves to the first section, and one Shift+Right per character selects it. The date is
    // then typed as bare digits in the edit's own display format: with dd/MM/yyyy, 2025-02-07
    // becomes "07022025", and each full section moves on to the next.
    if (auto* edit = qobject_cast<QDateEdit*>(widget)) {
        const QDate date = QDate::fromString(value, Qt::ISODate);
        // The first section selected and the digits typed: a full section moves on to the next.
        click(edit);
        QTest::keyClick(edit, Qt::Key_Home);
        for (qsizetype i = edit->sectionText(edit->sectionAt(0)).size(); i > 0; --i)
            QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
        QString digits = date.toString(edit->displayFormat());
        digits.remove(QRegularExpression(QStringLiteral("\\D")));
        QTest::keyClicks(edit, digits);
        return edit->date() == date ? QString()
                                    : QStringLiteral("%1 shows %2").arg(name, edit->text());
    }
    // Home selects the first item, then Down is pressed until the text matches. The loop is
    // bounded by count(), so a missing item ends at the last entry and is reported.
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < box->count() && box->currentText() != value; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        return box->currentText() == value ? QString()
                                           : QStringLiteral("%1 has no item %2").arg(name, value);
    }
    // Only buttons, spin boxes, date edits and combo boxes can be driven by a step; any other
    // widget type is reported.
    return QStringLiteral("%1 is no control a step can use").arg(name);
}

// Steps run in order and stop at the first failure, whose text is returned. An empty result means
// every step worked.
QString applyAll(QWidget& dialog, const QStringList& steps) {
    for (const QString& step : steps) {
        const QString problem = apply(dialog, step);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

// The starts the dialog lists as the first occurrences.
QList<qint64> previewStarts(QWidget& dialog) {
    // Reads the start each preview item keeps under Qt::UserRole, not its display text, so the
    // comparison does not depend on how dates and times are formatted.
    QList<qint64> starts;
    const auto* list = child<QListWidget>(dialog, QStringLiteral("lstPreview"));
    for (int i = 0; i < list->count(); ++i)
        starts.append(list->item(i)->data(Qt::UserRole).toLongLong());
    return starts;
}

// The first `limit` occurrence starts of a rule, asked of the calculator by period.
QList<qint64> calculatedStarts(const RecurrenceInfo& info, qint64 start, int limit) {
    // Starts from midnight of the rule's start date and looks up to 50 years ahead. The callback
    // answers false from the limit-th start on; with a limit of 5 it gathers the five starts that
    // the preview is checked against.
    const OccurrenceCalculator calculator(info, start, start + kEventLength);
    QList<qint64> starts;
    const QDateTime from(info.start.date(), QTime(0, 0));
    calculator.forEachOccurrence(from, from.addYears(50), [&](const Occurrence& o) {
        starts.append(wallMsecs(o.start));
        return starts.size() < limit;
    });
    return starts;
}

}  // namespace

class TestRecurrenceDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void roundTrip_data();
    void roundTrip();
    void userSetsControls_data();
    void userSetsControls();
    void refusals_data();
    void refusals();
    void removeRecurrence();
    void closingKeepsTheRule_data();
    void closingKeepsTheRule();
    void kindMnemonics_data();
    void kindMnemonics();
    void weekDaysInLocaleOrder_data();
    void weekDaysInLocaleOrder();

private:
    // Collects the text of every prompt shown through PromptService during one test function; the
    // handler answers each with Ok so that no modal prompt blocks the test.
    QStringList prompts_;
    std::unique_ptr<ui::PromptService::ScopedHandler> handler_;
};

// The English (UK) default locale supplies the item names the steps pick ("Friday", "February",
// "last") and the messages the refusals expect.
void TestRecurrenceDialog::initTestCase() {
    schedulertest::useFixedTimeZone();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

// Runs before every test function and every data row, so each row starts with no prompts and a
// fresh handler.
void TestRecurrenceDialog::init() {
    // Any warning fails the test, except the offscreen platform's note that it keeps no window
    // size hints.
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support propagateSizeHints\\(\\)$)")));
    prompts_.clear();
    // The previous handler is destroyed before the new one is created, so two scoped handlers
    // never exist at the same time.
    handler_.reset();
    handler_ = std::make_unique<ui::PromptService::ScopedHandler>([this](const ui::Prompt& p) {
        prompts_.append(p.text);
        return ui::PromptButton::Ok;
    });
}

void TestRecurrenceDialog::roundTrip_data() {
    QTest::addColumn<RecurrenceInfo>("info");

    using enum TcxRecurrence;
    using enum TcxDayType;
    const QDateTime midnight(QDate(2025, 6, 30), QTime(0, 0));
    QTest::newRow("daily every 3 days") << series(cxreDaily, 3, cxdtEveryDay, 1);
    QTest::newRow("daily on weekdays, 10 times")
        << counted(series(cxreDaily, 1, cxdtWeekDay, 1), 10);
    // A daily rule stored with the cxdtDay day type must come back unchanged, not normalised to
    // cxdtEveryDay.
    QTest::newRow("daily every 2 days, day type of old rules") << series(cxreDaily, 2, cxdtDay, 1);
    QTest::newRow("weekly every 2 weeks on Monday and Wednesday until a date")
        << until(series(cxreWeekly, 2, cxdtDay, 1, WeekDay::Monday | WeekDay::Wednesday), midnight);
    QTest::newRow("weekly on every day, 7 times")
        << counted(series(cxreWeekly, 1, cxdtDay, 1, WeekDays::fromInt(kAllDaysMask)), 7);
    QTest::newRow("monthly on day 31") << series(cxreMonthly, 1, cxdtDay, 31);
    QTest::newRow("monthly on the last Friday of every 2 months")
        << series(cxreMonthly, 2, cxdtFriday, kLastDayNumber);
    QTest::newRow("monthly on the first weekday") << series(cxreMonthly, 1, cxdtWeekDay, 1);
    QTest::newRow("monthly on the second weekend day of every 3 months")
        << series(cxreMonthly, 3, cxdtWeekEndDay, 2);
    QTest::newRow("monthly on the third day") << series(cxreMonthly, 1, cxdtEveryDay, 3);
    QTest::newRow("monthly on the fourth Sunday, 5 times")
        << counted(series(cxreMonthly, 1, cxdtSunday, 4), 5);
    QTest::newRow("yearly on 29 February") << series(cxreYearly, 2, cxdtDay, 29);
    QTest::newRow("yearly on the fourth Thursday of November every 2 years")
        << series(cxreYearly, 11, cxdtThursday, 4, {}, 2);
    QTest::newRow("yearly on the last weekend day of December until a time")
        << until(series(cxreYearly, 12, cxdtWeekEndDay, kLastDayNumber),
                 QDateTime(QDate(2030, 12, 31), QTime(23, 0)));
    // A counted rule that also carries a finish time must keep that finish through the dialog,
    // even though the count is what ends the series.
    RecurrenceInfo countWithFinish = counted(series(cxreMonthly, 1, cxdtDay, 3), 4);
    countWithFinish.finish = QDateTime(QDate(2025, 6, 3), QTime(10, 30));
    QTest::newRow("counted, with the finish another calendar gave") << countWithFinish;
}

// Each rule first goes through RecurrenceChoice alone, then through the shown dialog. Pressing OK
// without touching anything must raise no prompt and give back a rule equal to the input both
// field by field and in encoded form.
void TestRecurrenceDialog::roundTrip() {
    QFETCH(RecurrenceInfo, info);
    QVERIFY(info.isValid());
    const qint64 start = eventStart(info.start.date());

    const RecurrenceChoice choice = RecurrenceChoice::fromInfo(info, start);
    QCOMPARE(choice.problem(info, start), QString());
    QCOMPARE(choice.toInfo(info, start), info);

    RecurrenceDialog dialog(info, start, start + kEventLength);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(child<QAbstractButton>(dialog, QStringLiteral("btnRemove"))->isEnabled());
    // The preview must list the same five first starts that the calculator yields for the rule.
    QCOMPARE(previewStarts(dialog), calculatedStarts(info, start, 5));
    QVERIFY(!child<QLabel>(dialog, QStringLiteral("lblDescription"))->text().isEmpty());

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    click(child<QPushButton>(dialog, QStringLiteral("btnOk")));
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(prompts_, QStringList());
    QVERIFY(!dialog.recurrenceRemoved());
    QCOMPARE(dialog.recurrenceInfo(), info);
    QCOMPARE(dialog.recurrenceInfo().encode(), info.encode());
}

// Each row starts from a dialog for a non-recurring event on Friday 10 January 2025 and applies
// its steps. It expects the preview dates, then the saved rule's dates and its occurrence count,
// where -1 means endless.
void TestRecurrenceDialog::userSetsControls_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<QDate>>("first");  // the first occurrences, at most five
    QTest::addColumn<int>("count");           // -1 endless

    // The event is on Friday 10 January 2025 and does not recur yet.
    const QList<QDate> fridays{
        {2025, 1, 10}, {2025, 1, 17}, {2025, 1, 24}, {2025, 1, 31}, {2025, 2, 7}};
    QTest::newRow("new rule: every week on the event's weekday") << QStringList{} << fridays << -1;
    // spnEndAfter is typed into without radEndAfter being clicked, and the rule is still expected
    // to end after 4 occurrences: 10, 13, 16 and 19 January.
    QTest::newRow("every 3 days, ending after 4")
        << QStringList{QStringLiteral("radDaily"), QStringLiteral("spnDailyDays=3"),
                       QStringLiteral("spnEndAfter=4")}
        << QList<QDate>{{2025, 1, 10}, {2025, 1, 13}, {2025, 1, 16}, {2025, 1, 19}} << 4;
    QTest::newRow("every weekday")
        << QStringList{QStringLiteral("radDaily"), QStringLiteral("radDailyWeekday")}
        << QList<QDate>{{2025, 1, 10}, {2025, 1, 13}, {2025, 1, 14}, {2025, 1, 15}, {2025, 1, 16}}
        << -1;
    // chkFriday unticks the preset Friday. The week of 6 January has no Monday or Wednesday on or
    // after the 10th, and with an interval of 2 the next pattern week is that of 20 January,
    // giving the 20th and 22nd and then 3 and 5 February.
    QTest::newRow("every 2 weeks on Monday and Wednesday")
        << QStringList{QStringLiteral("spnWeeklyWeeks=2"), QStringLiteral("chkFriday"),
                       QStringLiteral("chkMonday"), QStringLiteral("chkWednesday")}
        << QList<QDate>{{2025, 1, 20}, {2025, 1, 22}, {2025, 2, 3}, {2025, 2, 5}, {2025, 2, 17}}
        << -1;
    // Day 31 falls back to the month's last day: 28 February and 30 April.
    QTest::newRow("day 31 of every month")
        << QStringList{QStringLiteral("radMonthly"), QStringLiteral("spnMonthlyDay=31")}
        << QList<QDate>{{2025, 1, 31}, {2025, 2, 28}, {2025, 3, 31}, {2025, 4, 30}, {2025, 5, 31}}
        << -1;
    // Choosing in the lists of the second row chooses that row.
    QTest::newRow("last Friday of every 2 months")
        << QStringList{QStringLiteral("radMonthly"), QStringLiteral("cmbMonthlyOrdinal=last"),
                       QStringLiteral("cmbMonthlyDayType=Friday"),
                       QStringLiteral("spnMonthlyDayTypeMonths=2")}
        << QList<QDate>{{2025, 1, 31}, {2025, 3, 28}, {2025, 5, 30}, {2025, 7, 25}, {2025, 9, 26}}
        << -1;
    // The first weekday of January, the 2nd, lies before the 10 January start, so the series opens
    // with Monday 3 February, because 1 February is a Saturday.
    QTest::newRow("first weekday of every month")
        << QStringList{QStringLiteral("radMonthly"), QStringLiteral("radMonthlyDayType"),
                       QStringLiteral("cmbMonthlyOrdinal=first"),
                       QStringLiteral("cmbMonthlyDayType=weekday")}
        << QList<QDate>{{2025, 2, 3}, {2025, 3, 3}, {2025, 4, 1}, {2025, 5, 1}, {2025, 6, 2}} << -1;
    // Saturday 1 and Sunday 2 February make the 2nd the second weekend day; March works out the
    // same, and April starts on a Tuesday, giving Saturday the 5th and Sunday the 6th.
    QTest::newRow("second weekend day of every month, 3 times")
        << QStringList{QStringLiteral("radMonthly"), QStringLiteral("cmbMonthlyOrdinal=second"),
                       QStringLiteral("cmbMonthlyDayType=weekend day"),
                       QStringLiteral("radEndAfter"), QStringLiteral("spnEndAfter=3")}
        << QList<QDate>{{2025, 2, 2}, {2025, 3, 2}, {2025, 4, 6}} << 3;
    // Day 29 of February is allowed: years without it fall back to the 28th, and 2028, a leap
    // year, gives the 29th.
    QTest::newRow("every 29 February")
        << QStringList{QStringLiteral("radYearly"), QStringLiteral("cmbYearlyMonth=February"),
                       QStringLiteral("spnYearlyDay=29")}
        << QList<QDate>{{2025, 2, 28}, {2026, 2, 28}, {2027, 2, 28}, {2028, 2, 29}, {2029, 2, 28}}
        << -1;
    QTest::newRow("fourth Thursday of November every 2 years")
        << QStringList{QStringLiteral("radYearly"), QStringLiteral("cmbYearlyOrdinal=fourth"),
                       QStringLiteral("cmbYearlyDayType=Thursday"),
                       QStringLiteral("cmbYearlyDayTypeMonth=November"),
                       QStringLiteral("spnYearlyYears=2")}
        << QList<QDate>{{2025, 11, 27},
                        {2027, 11, 25},
                        {2029, 11, 22},
                        {2031, 11, 27},
                        {2033, 11, 24}}
        << -1;
    // The end date is itself a Friday and is included, so the series has the five Fridays from 10
    // January to 7 February, and the count must be 5.
    QTest::newRow("ending on a date, which counts")
        << QStringList{QStringLiteral("deEndBy=2025-02-07")} << fridays << 5;
    // Moving the start to Wednesday 5 March keeps the Friday pattern, so the first occurrence is
    // Friday 7 March.
    QTest::newRow("starting later")
        << QStringList{QStringLiteral("deStart=2025-03-05")}
        << QList<QDate>{{2025, 3, 7}, {2025, 3, 14}, {2025, 3, 21}, {2025, 3, 28}, {2025, 4, 4}}
        << -1;
    // An end date typed in and then replaced by radNoEnd must leave an endless rule.
    QTest::newRow("an end date given up for no end")
        << QStringList{QStringLiteral("deEndBy=2025-01-24"), QStringLiteral("radNoEnd")} << fridays
        << -1;
    // Settings made on the monthly page are dropped when the user goes back to weekly, so the rule
    // stays the preset weekly Friday one.
    QTest::newRow("a kind looked at and left")
        << QStringList{QStringLiteral("radMonthly"), QStringLiteral("spnMonthlyDay=3"),
                       QStringLiteral("radWeekly")}
        << fridays << -1;
}

void TestRecurrenceDialog::userSetsControls() {
    QFETCH(QStringList, steps);
    QFETCH(QList<QDate>, first);
    QFETCH(int, count);

    const qint64 start = eventStart(QDate(2025, 1, 10));
    RecurrenceDialog dialog(RecurrenceInfo{}, start, start + kEventLength);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Remove is disabled because the event does not recur yet.
    QVERIFY(!child<QAbstractButton>(dialog, QStringLiteral("btnRemove"))->isEnabled());
    const QString problem = applyAll(dialog, steps);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QList<qint64> expected;
    for (const QDate& date : first)
        expected.append(eventStart(date));
    QCOMPARE(previewStarts(dialog), expected);

    click(child<QPushButton>(dialog, QStringLiteral("btnOk")));
    QCOMPARE(prompts_, QStringList());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const RecurrenceInfo info = dialog.recurrenceInfo();
    QVERIFY(info.isValid());
    // The saved rule keeps the event's time of day as its start time.
    QCOMPARE(info.start.time(), kEventTime);

    const OccurrenceCalculator calculator(info, start, start + kEventLength);
    QCOMPARE(calculator.occurrenceCount(), count);
    QList<QDate> dates;
    // The calculator is asked from 1 January up to the day after the last expected date, so its
    // dates must match the expected ones exactly, with no extra occurrence before or inside that
    // range.
    for (const Occurrence& o :
         calculator.occurrences(QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                QDateTime(first.last().addDays(1), QTime(0, 0))))
        dates.append(o.start.date());
    QCOMPARE(dates, first);
}

// Each row leaves the rule invalid: the description label must show the message at once, the
// preview must be empty, and OK must raise that same message as a prompt while the dialog stays
// open.
void TestRecurrenceDialog::refusals_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("message");

    // The new rule is weekly on the event's Friday, so unticking Friday leaves it with no day.
    QTest::newRow("weekly without a day") << QStringList{QStringLiteral("chkFriday")}
                                          << QStringLiteral("Choose at least one day of the week.");
    QTest::newRow("end date before the start")
        << QStringList{QStringLiteral("deEndBy=2025-01-09")}
        << QStringLiteral("The end date must not be before the start date.");
    QTest::newRow("ending after no occurrence")
        << QStringList{QStringLiteral("radEndAfter"), QStringLiteral("spnEndAfter=0")}
        << QStringLiteral("The number of occurrences must be at least 1.");
    QTest::newRow("a day February never has")
        << QStringList{QStringLiteral("radYearly"), QStringLiteral("cmbYearlyMonth=February"),
                       QStringLiteral("spnYearlyDay=30")}
        << QStringLiteral("February has no day 30.");
    // From Monday 6 to Tuesday 7 January a weekly Friday rule has no day inside the range.
    QTest::newRow("no occurrence between start and end")
        << QStringList{QStringLiteral("deStart=2025-01-06"), QStringLiteral("deEndBy=2025-01-07")}
        << QStringLiteral(
               "The series has no occurrence. Change the pattern or the range of recurrence.");
}

void TestRecurrenceDialog::refusals() {
    QFETCH(QStringList, steps);
    QFETCH(QString, message);

    const qint64 start = eventStart(QDate(2025, 1, 10));
    RecurrenceDialog dialog(RecurrenceInfo{}, start, start + kEventLength);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QString problem = applyAll(dialog, steps);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // The list says so at once and shows no occurrence.
    QCOMPARE(child<QLabel>(dialog, QStringLiteral("lblDescription"))->text(), message);
    QCOMPARE(previewStarts(dialog), QList<qint64>());

    // No finished signal and a still-visible dialog show that the refusal kept the dialog open.
    QSignalSpy finished(&dialog, &QDialog::finished);
    click(child<QPushButton>(dialog, QStringLiteral("btnOk")));
    QCOMPARE(prompts_, QStringList{message});
    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog.isVisible());
}

void TestRecurrenceDialog::removeRecurrence() {
    const RecurrenceInfo info = series(TcxRecurrence::cxreDaily, 2, TcxDayType::cxdtEveryDay, 1);
    const qint64 start = eventStart(info.start.date());
    RecurrenceDialog dialog(info, start, start + kEventLength);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Even a rule the user has made invalid can be removed.
    QVERIFY(applyAll(dialog, {QStringLiteral("radWeekly"), QStringLiteral("chkMonday")}).isEmpty());

    // Remove closes the dialog as accepted with no prompt, even though OK would have refused the
    // rule as it stands.
    click(child<QPushButton>(dialog, QStringLiteral("btnRemove")));
    QCOMPARE(prompts_, QStringList());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.recurrenceRemoved());
}

// Cancel is pressed with the button, Esc with the key on the spin box that was just edited.
void TestRecurrenceDialog::closingKeepsTheRule_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Esc") << true;
}

void TestRecurrenceDialog::closingKeepsTheRule() {
    QFETCH(bool, escape);
    const RecurrenceInfo info = series(TcxRecurrence::cxreDaily, 2, TcxDayType::cxdtEveryDay, 1);
    const qint64 start = eventStart(info.start.date());
    RecurrenceDialog dialog(info, start, start + kEventLength);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(applyAll(dialog, {QStringLiteral("spnDailyDays=5")}).isEmpty());

    if (escape)
        QTest::keyClick(child<QSpinBox>(dialog, QStringLiteral("spnDailyDays")), Qt::Key_Escape);
    else
        click(child<QPushButton>(dialog, QStringLiteral("btnCancel")));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.recurrenceRemoved());
    // After a rejected dialog, recurrenceInfo gives an invalid rule rather than the original one
    // or the edited one.
    QVERIFY(!dialog.recurrenceInfo().isValid());
}

void TestRecurrenceDialog::kindMnemonics_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("page");

    // The pages of the stacked widget follow the order daily, weekly, monthly, yearly, at indexes
    // 0 to 3.
    QTest::newRow("Alt+D") << int(Qt::Key_D) << QStringLiteral("radDaily") << 0;
    QTest::newRow("Alt+W") << int(Qt::Key_W) << QStringLiteral("radWeekly") << 1;
    QTest::newRow("Alt+M") << int(Qt::Key_M) << QStringLiteral("radMonthly") << 2;
    QTest::newRow("Alt+Y") << int(Qt::Key_Y) << QStringLiteral("radYearly") << 3;
}

void TestRecurrenceDialog::kindMnemonics() {
    QFETCH(int, key);
    QFETCH(QString, kind);
    QFETCH(int, page);

    // A yearly rule, so that every key but Alt+Y changes the page.
    const RecurrenceInfo info = series(TcxRecurrence::cxreYearly, 3, TcxDayType::cxdtDay, 3);
    const qint64 start = eventStart(info.start.date());
    RecurrenceDialog dialog(info, start, start + kEventLength);
    dialog.show();
    // Shortcuts reach only the active window, so the dialog is made active and waited for before
    // the key is sent.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    QTest::keyClick(&dialog, Qt::Key(key), Qt::AltModifier);
    // A mnemonic presses its button and releases it a moment later.
    QTRY_VERIFY(child<QRadioButton>(dialog, kind)->isChecked());
    auto* pages = child<QStackedWidget>(dialog, QStringLiteral("pages"));
    QCOMPARE(pages->currentIndex(), page);
    // The page must also be visible, not only chosen as the current index.
    QVERIFY(pages->currentWidget()->isVisible());
}

void TestRecurrenceDialog::weekDaysInLocaleOrder_data() {
    // QLocale is used directly as a column type, since Qt already registers it as a meta type.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("en_GB, Monday first")
        << QLocale(QLocale::English, QLocale::UnitedKingdom)
        << QStringList{QStringLiteral("Monday"),    QStringLiteral("Tuesday"),
                       QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                       QStringLiteral("Friday"),    QStringLiteral("Saturday"),
                       QStringLiteral("Sunday")};
    QTest::newRow("en_US, Sunday first")
        << QLocale(QLocale::English, QLocale::UnitedStates)
        << QStringList{QStringLiteral("Sunday"),   QStringLiteral("Monday"),
                       QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                       QStringLiteral("Thursday"), QStringLiteral("Friday"),
                       QStringLiteral("Saturday")};
}

void TestRecurrenceDialog::weekDaysInLocaleOrder() {
    QFETCH(QLocale, locale);
    QFETCH(QStringList, order);

    // Keeps the current default locale, and the scope guard restores it even when a check returns
    // early, so later tests still run in English (UK).
    const QLocale previous;
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([&previous] { QLocale::setDefault(previous); });
    const qint64 start = eventStart(QDate(2025, 1, 12));  // a Sunday
    RecurrenceDialog dialog(RecurrenceInfo{}, start, start + kEventLength);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Read as the user reads: row by row, left to right.
    QList<QCheckBox*> boxes = dialog.findChildren<QCheckBox*>();
    QCOMPARE(boxes.size(), 7);
    const auto place = [&dialog](QWidget* w) { return w->mapTo(&dialog, QPoint(0, 0)); };
    std::sort(boxes.begin(), boxes.end(), [&place](QWidget* a, QWidget* b) {
        const QPoint pa = place(a);
        const QPoint pb = place(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    QStringList shown;
    for (const QCheckBox* box : boxes)
        shown.append(box->text());
    QCOMPARE(shown, order);

    // The event's own weekday is the one ticked, and it is the one written.
    QVERIFY(child<QCheckBox>(dialog, QStringLiteral("chkSunday"))->isChecked());
    click(child<QPushButton>(dialog, QStringLiteral("btnOk")));
    QCOMPARE(dialog.recurrenceInfo().occurDays, WeekDays(WeekDay::Sunday));
}

QTEST_MAIN(TestRecurrenceDialog)

#include "tst_recurrencedialog.moc"
