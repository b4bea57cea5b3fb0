// The base event editor over a storage bound to real SQLite datasets: every field loaded and
// saved, the end-before-start refusal, read-only mode, the order of the override points, Cancel,
// and the occurrence-or-series question answered by its buttons' captions.
#include "fixedzone.h"
#include "storagefixture.h"
#include "widgettestsetup.h"

#include "platform/scheduler/eventeditorform.h"
#include "platform/scheduler/eventlabels.h"
#include "platform/scheduler/occurrencecalculator.h"
#include "platform/scheduler/recurrencedescription.h"
#include "platform/scheduler/recurrencedialog.h"
#include "platform/scheduler/recurrenceinfo.h"
#include "platform/scheduler/schedulereventactions.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/scheduler/schedulertime.h"
#include "platform/ui/promptservice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <functional>

using scheduler::EventEditorForm;
using scheduler::EventEditorRequest;
using scheduler::SchedulerEvent;
using scheduler::SchedulerEventActions;
using scheduler::SchedulerEventOccurrence;
using scheduler::SchedulerStorage;
using scheduler::TcxEventType;
using schedulertest::at;
using schedulertest::dailyRule;

namespace {

// Finds a control by object name. A missing name aborts the whole run with qFatal, so a renamed
// control fails loudly instead of through a null pointer.
template <typename T>
T* control(QWidget* form, const char* name) {
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

void press(QWidget* form, const char* button) {
    QTest::mouseClick(control<QPushButton>(form, button), Qt::LeftButton);
}

// Answers the recurrence dialog once it is the active window; once the editor is active again,
// notes the series' description and presses OK. The dialog may open from a button or when the
// editor shows.
void answerRecurrence(EventEditorForm* f, const QString& answer, QString* described) {
    // The timer polls every 5 ms. Because it is a child of the form, it goes away with the form
    // even if it never finishes.
    auto* timer = new QTimer(f);
    timer->setInterval(5);
    QObject::connect(
        timer, &QTimer::timeout, f, [f, timer, answer, described, answered = false]() mutable {
            QWidget* active = QApplication::activeModalWidget();
            if (!answered) {
                auto* d = qobject_cast<scheduler::RecurrenceDialog*>(active);
                if (!d || !d->isVisible())
                    return;
                answered = true;
                const auto click = [d](const char* name) {
                    QTest::mouseClick(control<QAbstractButton>(d, name), Qt::LeftButton);
                };
                const auto type = [d](const char* name, const QString& text) {
                    auto* box = control<QSpinBox>(d, name);
                    box->setFocus();
                    // Ctrl+A selects the spin box's whole text, so the typed digits replace its
                    // value instead of being added to it.
                    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(box, text);
                };
                // Answers are matched by exact text. Any other text, for example "cancel", presses
                // the dialog's Cancel button.
                if (answer == QLatin1String("daily 2, 3 times")) {
                    click("radDaily");
                    click("radDailyEvery");
                    type("spnDailyDays", QStringLiteral("2"));
                    click("radEndAfter");
                    type("spnEndAfter", QStringLiteral("3"));
                    click("btnOk");
                } else if (answer == QLatin1String("weekly Wednesday, 2 times")) {
                    click("radWeekly");
                    // Clicking chkMonday toggles it. The expected occurrences in
                    // recurrenceDialog_data, 5 and 12 March, are Wednesdays only.
                    click("chkMonday");
                    click("chkWednesday");
                    click("radEndAfter");
                    type("spnEndAfter", QStringLiteral("2"));
                    click("btnOk");
                } else if (answer == QLatin1String("accept")) {
                    click("btnOk");
                } else if (answer == QLatin1String("remove")) {
                    click("btnRemove");
                } else {
                    click("btnCancel");
                }
                // The first phase ends here. The editor's OK is left for a later tick, after the
                // dialog has closed and the editor is active again.
                return;
            }
            if (active != f)
                return;
            // Stopping the timer before pressing OK makes sure the editor's OK is pressed only
            // once.
            timer->stop();
            timer->deleteLater();
            // The description is read before OK, because OK closes the form.
            if (described)
                *described = control<QLabel>(f, "lblRecurrence")->text();
            press(f, "btnOk");
        });
    timer->start();
}

// A form that writes down every override point as it runs.
class RecordingForm : public EventEditorForm {
public:
    // Each override logs its name and then calls the base version. The log therefore shows the
    // order in which the opener calls them. A call made from inside another base call appears
    // after the outer name.
    RecordingForm(const EventEditorRequest& request, QStringList& log)
        : EventEditorForm(request), log_(log) {}

    int ShowModal() override {
        log_ << QStringLiteral("ShowModal");
        return EventEditorForm::ShowModal();
    }
    void LoadEventValuesIntoControls() override {
        log_ << QStringLiteral("LoadEventValuesIntoControls");
        EventEditorForm::LoadEventValuesIntoControls();
    }
    void UpdateEventValuesFromControls() override {
        log_ << QStringLiteral("UpdateEventValuesFromControls");
        EventEditorForm::UpdateEventValuesFromControls();
    }
    void SaveChanges() override {
        log_ << QStringLiteral("SaveChanges");
        EventEditorForm::SaveChanges();
    }
    void SetReadOnly(bool readOnly) override {
        log_ << QStringLiteral("SetReadOnly");
        EventEditorForm::SetReadOnly(readOnly);
    }
    void FormCloseQuery(bool& canClose) override {
        log_ << QStringLiteral("FormCloseQuery");
        EventEditorForm::FormCloseQuery(canClose);
    }
    void FormClose() override {
        log_ << QStringLiteral("FormClose");
        EventEditorForm::FormClose();
    }
    void editRecurrence() override {
        log_ << QStringLiteral("editRecurrence");
        EventEditorForm::editRecurrence();
    }

private:
    // This refers to the caller's list, which must outlive the form.
    QStringList& log_;
};

}  // namespace

class TestEventEditorForm : public QObject {
    Q_OBJECT

    std::unique_ptr<schedulertest::StorageDatabase> db;
    // Storage is bound to db's datasets, so it must be reset before db.
    std::unique_ptr<SchedulerStorage> storage;
    SchedulerEventActions actions;
    // Counts the editors that scriptEditor's factory creates during one test.
    int opened = 0;

    // Room 1 (ID 1) and Room 2 (ID 2).
    void setUpStorage() {
        // Two resources are inserted before the datasets are opened. Storage is bound to the
        // datasets and the actions to the storage. cleanup undoes these steps in the reverse
        // order.
        db = std::make_unique<schedulertest::StorageDatabase>(db::Provider::SQLite);
        db->insertResource(1, QStringLiteral("Room 1"), 0x0000FF);
        db->insertResource(2, QStringLiteral("Room 2"), 0x00FF00);
        db->events->open();
        db->resources->open();
        storage = std::make_unique<SchedulerStorage>();
        storage->setEventsDataSet(db->events.get());
        storage->setResourcesDataSet(db->resources.get());
        actions.setStorage(storage.get());
    }

    // Closing and reopening the events dataset makes it read the row just inserted.
    QUuid addEvent(QVariantMap row) {
        const QUuid id = db->insertEvent(row);
        db->events->close();
        db->events->open();
        return id;
    }

    // An ordinary event with the first real label of the list.
    static QVariantMap plainRow(const QString& caption, const QDateTime& start,
                                const QDateTime& finish, int resource) {
        QVariantMap row = schedulertest::eventRow(caption, start, finish, resource);
        row.insert(QStringLiteral("LabelColor"), scheduler::eventLabels().at(1).color);
        return row;
    }

    // A daily series of five on Room 1 at 08:00-09:00 from Monday 3 March 2025.
    QUuid addSeries() {
        // EventType 1 with a RecurrenceInfo rule of five daily occurrences makes the row a series.
        QVariantMap row =
            plainRow(QStringLiteral("Stand-up"), at(2025, 3, 3, 8), at(2025, 3, 3, 9), 1);
        row.insert(QStringLiteral("EventType"), 1);
        row.insert(QStringLiteral("RecurrenceInfo"), dailyRule(at(2025, 3, 3, 8), 5));
        return addEvent(row);
    }

    // The base editor runs the script once it is shown.
    void scriptEditor(std::function<void(EventEditorForm*)> script) {
        // Installs a factory in the global cxEventEditorClass. Every editor the actions open is
        // counted and gets the script.
        scheduler::cxEventEditorClass = [this, script](const EventEditorRequest& request) {
            ++opened;
            auto form = std::make_unique<EventEditorForm>(request);
            EventEditorForm* f = form.get();
            // The zero-delay single shot runs the script once control returns to the event loop.
            // Its context object is f, so the call is dropped if the form is destroyed first.
            QTimer::singleShot(0, f, [f, script] { script(f); });
            return form;
        };
    }

    // With no index, the event itself is returned as an occurrence with index -1 and its own
    // times. With an index, the matching occurrence is looked up among those of 2025.
    SchedulerEventOccurrence shown(const QUuid& id, int index = -1) {
        SchedulerEvent* e = storage->findEvent(id);
        if (index < 0)
            return {e, e->eventType(), -1, e->startWall(), e->finishWall()};
        const auto all = storage->eventsInPeriod(at(2025, 1, 1), at(2026, 1, 1));
        for (const SchedulerEventOccurrence& o : all) {
            if (o.event == e && o.recurrenceIndex == index)
                return o;
        }
        // A missing occurrence aborts the run instead of returning an empty one.
        qFatal("no such occurrence");
    }

    // Reads the time from the database row, not from the storage's copy in memory.
    QDateTime storedTime(const QUuid& id, const char* column) {
        return db->storedDateTime(id, QString::fromLatin1(column));
    }

private Q_SLOTS:
    // The fixed zone and locale make at() times and locale-formatted text the same on every
    // machine.
    void initTestCase() { schedulertest::useFixedZoneAndLocale(); }

    void init() {
        schedulertest::failOnUnexpectedWarnings();
        opened = 0;
    }

    // The global factory is cleared so that no later test calls a lambda that captured this test's
    // objects. The actions are detached before the storage and db they point at are destroyed.
    void cleanup() {
        scheduler::cxEventEditorClass = nullptr;
        actions.setStorage(nullptr);
        storage.reset();
        db.reset();
    }

    // Every field shows what is stored, and every field changed in the form is stored.
    void loadAndSaveEveryField_data() {
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<bool>("recurring");
        QTest::newRow("ordinary") << false << false;
        QTest::newRow("all day") << true << false;
        QTest::newRow("recurring") << false << true;
    }
    // Every control is read on load, every control is changed, and every changed field is checked
    // in the database. Options bits 2 and 4 are set, with bit 1 added for the all-day row. State 1
    // must show as "Tentative".
    void loadAndSaveEveryField() {
        QFETCH(bool, allDay);
        QFETCH(bool, recurring);
        setUpStorage();
        const QDateTime start = allDay ? at(2025, 3, 3) : at(2025, 3, 3, 10, 30);
        const QDateTime finish = allDay ? at(2025, 3, 5) : at(2025, 3, 3, 12);
        QVariantMap row = plainRow(QStringLiteral("Planning"), start, finish, 2);
        row.insert(QStringLiteral("Location"), QStringLiteral("Room A"));
        row.insert(QStringLiteral("Message"), QStringLiteral("Bring the figures."));
        row.insert(QStringLiteral("Options"), 2 | 4 | (allDay ? 1 : 0));
        row.insert(QStringLiteral("ReminderMinutesBeforeStart"), 30);
        row.insert(QStringLiteral("State"), 1);
        if (recurring) {
            row.insert(QStringLiteral("EventType"), 1);
            row.insert(QStringLiteral("RecurrenceInfo"), dailyRule(start, 5));
        }
        const QUuid id = addEvent(row);
        const int newLabel = scheduler::eventLabels().at(3).color;

        // The values are copied inside the script, because the form is closed once OK is pressed.
        QVariantMap seen;
        scriptEditor([&](EventEditorForm* f) {
            seen[QStringLiteral("subject")] = control<QLineEdit>(f, "teSubject")->text();
            seen[QStringLiteral("location")] = control<QLineEdit>(f, "teLocation")->text();
            seen[QStringLiteral("label")] = control<QComboBox>(f, "cbLabel")->currentData();
            seen[QStringLiteral("labelText")] = control<QComboBox>(f, "cbLabel")->currentText();
            seen[QStringLiteral("startDate")] = control<QDateEdit>(f, "deStart")->date();
            seen[QStringLiteral("startTime")] = control<QTimeEdit>(f, "teStart")->time();
            seen[QStringLiteral("endDate")] = control<QDateEdit>(f, "deEnd")->date();
            seen[QStringLiteral("endTime")] = control<QTimeEdit>(f, "teEnd")->time();
            seen[QStringLiteral("timesShown")] = control<QTimeEdit>(f, "teStart")->isVisible();
            seen[QStringLiteral("allDay")] = control<QCheckBox>(f, "cbAllDayEvent")->isChecked();
            seen[QStringLiteral("reminder")] = control<QCheckBox>(f, "cbReminder")->isChecked();
            seen[QStringLiteral("minutes")] = control<QSpinBox>(f, "seReminderMinutes")->value();
            seen[QStringLiteral("showAs")] = control<QComboBox>(f, "cbShowTimeAs")->currentText();
            seen[QStringLiteral("resource")] = control<QComboBox>(f, "cbResources")->currentText();
            seen[QStringLiteral("resourceShown")] = control<QWidget>(f, "pnlResource")->isVisible();
            seen[QStringLiteral("message")] =
                control<QPlainTextEdit>(f, "meMessage")->toPlainText();
            seen[QStringLiteral("recurrence")] = control<QLabel>(f, "lblRecurrence")->text();

            control<QLineEdit>(f, "teSubject")->setText(QStringLiteral("Budget review"));
            control<QLineEdit>(f, "teLocation")->setText(QStringLiteral("Room B"));
            auto* label = control<QComboBox>(f, "cbLabel");
            label->setCurrentIndex(label->findData(newLabel));
            // A day later: the end moves with the start, then the end is set on its own.
            control<QDateEdit>(f, "deStart")->setDate(QDate(2025, 3, 4));
            // The all-day end date is set to 7 March. The stored finish becomes the midnight after
            // it, 8 March, just as the loaded end of 5 March is shown as 4 March.
            if (allDay) {
                control<QDateEdit>(f, "deEnd")->setDate(QDate(2025, 3, 7));
            } else {
                control<QTimeEdit>(f, "teStart")->setTime(QTime(9, 15));
                control<QTimeEdit>(f, "teEnd")->setTime(QTime(11, 45));
            }
            control<QSpinBox>(f, "seReminderMinutes")->setValue(45);
            // Show-time-as index 3 is stored as State 3, as checked below.
            control<QComboBox>(f, "cbShowTimeAs")->setCurrentIndex(3);
            auto* resources = control<QComboBox>(f, "cbResources");
            resources->setCurrentIndex(resources->findText(QStringLiteral("Room 1")));
            control<QPlainTextEdit>(f, "meMessage")->setPlainText(QStringLiteral("Agenda sent."));
            press(f, "btnOk");
        });
        // The edit returns true because the changes were saved.
        QVERIFY(actions.edit(shown(id), true, true, nullptr));
        QCOMPARE(opened, 1);

        QCOMPARE(seen.value(QStringLiteral("subject")).toString(), QStringLiteral("Planning"));
        QCOMPARE(seen.value(QStringLiteral("location")).toString(), QStringLiteral("Room A"));
        QCOMPARE(seen.value(QStringLiteral("label")).toInt(), scheduler::eventLabels().at(1).color);
        QCOMPARE(seen.value(QStringLiteral("labelText")).toString(),
                 scheduler::eventLabels().at(1).caption);
        QCOMPARE(seen.value(QStringLiteral("startDate")).toDate(), QDate(2025, 3, 3));
        QCOMPARE(seen.value(QStringLiteral("allDay")).toBool(), allDay);
        QCOMPARE(seen.value(QStringLiteral("timesShown")).toBool(), !allDay);
        if (allDay) {
            // Shown as its last day, not the midnight after it.
            QCOMPARE(seen.value(QStringLiteral("endDate")).toDate(), QDate(2025, 3, 4));
        } else {
            QCOMPARE(seen.value(QStringLiteral("startTime")).toTime(), QTime(10, 30));
            QCOMPARE(seen.value(QStringLiteral("endDate")).toDate(), QDate(2025, 3, 3));
            QCOMPARE(seen.value(QStringLiteral("endTime")).toTime(), QTime(12, 0));
        }
        QCOMPARE(seen.value(QStringLiteral("reminder")).toBool(), true);
        QCOMPARE(seen.value(QStringLiteral("minutes")).toInt(), 30);
        QCOMPARE(seen.value(QStringLiteral("showAs")).toString(), QStringLiteral("Tentative"));
        QCOMPARE(seen.value(QStringLiteral("resource")).toString(), QStringLiteral("Room 2"));
        QCOMPARE(seen.value(QStringLiteral("resourceShown")).toBool(), true);
        QCOMPARE(seen.value(QStringLiteral("message")).toString(),
                 QStringLiteral("Bring the figures."));
        // The label shows the stored rule described with Monday as the first day of the week.
        if (recurring) {
            QCOMPARE(seen.value(QStringLiteral("recurrence")).toString(),
                     scheduler::recurrenceDescription(
                         scheduler::RecurrenceInfo::decode(dailyRule(start, 5)), Qt::Monday));
        } else {
            QCOMPARE(seen.value(QStringLiteral("recurrence")).toString(), QString());
        }

        QCOMPARE(db->stored(id, QStringLiteral("Caption")).toString(),
                 QStringLiteral("Budget review"));
        QCOMPARE(db->stored(id, QStringLiteral("Location")).toString(), QStringLiteral("Room B"));
        QCOMPARE(db->stored(id, QStringLiteral("LabelColor")).toInt(), newLabel);
        if (allDay) {
            QCOMPARE(storedTime(id, "Start"), at(2025, 3, 4));
            QCOMPARE(storedTime(id, "Finish"), at(2025, 3, 8));
        } else {
            QCOMPARE(storedTime(id, "Start"), at(2025, 3, 4, 9, 15));
            QCOMPARE(storedTime(id, "Finish"), at(2025, 3, 4, 11, 45));
        }
        // Bit 1 follows the all-day box, and bit 4 stays set after the save.
        const int options = db->stored(id, QStringLiteral("Options")).toInt();
        QCOMPARE(options & 1, allDay ? 1 : 0);
        QCOMPARE(options & 4, 4);
        QCOMPARE(db->stored(id, QStringLiteral("ReminderMinutesBeforeStart")).toInt(), 45);
        // The reminder time is the new start minus 45 minutes. For the timed row that is 9:15 − 45
        // min = 8:30 on 4 March.
        QCOMPARE(storedTime(id, "ReminderDate"),
                 (allDay ? at(2025, 3, 4) : at(2025, 3, 4, 9, 15)).addSecs(-45 * 60));
        QCOMPARE(db->stored(id, QStringLiteral("State")).toInt(), 3);
        // ResourceID 1 comes from choosing "Room 1" in the combo box, replacing Room 2.
        QCOMPARE(db->stored(id, QStringLiteral("ResourceID")).toInt(), 1);
        QCOMPARE(db->stored(id, QStringLiteral("Message")).toString(),
                 QStringLiteral("Agenda sent."));
        if (recurring) {
            // The series begins with its moved pattern.
            const auto info = scheduler::RecurrenceInfo::decode(
                db->stored(id, QStringLiteral("RecurrenceInfo")).toString());
            // The series starts on the moved date, 4 March, and keeps its count of five.
            QCOMPARE(info.start.date(), QDate(2025, 3, 4));
            QCOMPARE(info.count, 5);
        }
    }

    // New events from the context menu's three kinds, saved on OK even with an empty subject.
    void newEvent_data() {
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<bool>("recurring");
        QTest::addColumn<QString>("subject");
        QTest::newRow("ordinary") << false << false << QStringLiteral("Call the bank");
        QTest::newRow("empty subject") << false << false << QString();
        QTest::newRow("all day") << true << false << QStringLiteral("Holiday");
        QTest::newRow("recurring") << false << true << QStringLiteral("Stand-up");
    }
    // Each row creates an event through the actions and checks the single row the save writes.
    void newEvent() {
        QFETCH(bool, allDay);
        QFETCH(bool, recurring);
        QFETCH(QString, subject);
        setUpStorage();
        QStringList log;
        scheduler::cxEventEditorClass = [&](const EventEditorRequest& request) {
            auto form = std::make_unique<RecordingForm>(request, log);
            EventEditorForm* f = form.get();
            // For the "empty subject" row, keyClicks types nothing, and OK still saves.
            QTimer::singleShot(0, f, [f, subject, recurring] {
                QTest::keyClicks(control<QLineEdit>(f, "teSubject"), subject);
                // A new series takes the rule the recurrence dialog offers first.
                if (recurring)
                    answerRecurrence(f, QStringLiteral("accept"), nullptr);
                else
                    press(f, "btnOk");
            });
            return form;
        };
        // create takes wall milliseconds. The stored times must convert back to the same local
        // times.
        const qint64 start = scheduler::wallMsecs(allDay ? at(2025, 3, 3) : at(2025, 3, 3, 14));
        const qint64 finish =
            scheduler::wallMsecs(allDay ? at(2025, 3, 4) : at(2025, 3, 3, 14, 30));
        QVERIFY(actions.create(start, finish, 2, allDay, recurring, nullptr));
        QCOMPARE(db->rowCount(), 1);
        // The table holds only this row, so the scalar query returns its GUID.
        const QUuid id = QUuid::fromString(
            db->other->scalar(QStringLiteral("SELECT \"GUID\" FROM \"SchedulerTable\""))
                .toString());
        QCOMPARE(db->stored(id, QStringLiteral("Caption")).toString(), subject);
        QCOMPARE(storedTime(id, "Start"), scheduler::localDateTimeFromWall(start));
        QCOMPARE(storedTime(id, "Finish"), scheduler::localDateTimeFromWall(finish));
        QCOMPARE(db->stored(id, QStringLiteral("Options")).toInt() & 1, allDay ? 1 : 0);
        QCOMPARE(db->stored(id, QStringLiteral("ResourceID")).toInt(), 2);
        QCOMPARE(db->stored(id, QStringLiteral("EventType")).toInt(), recurring ? 1 : 0);
        QCOMPARE(db->stored(id, QStringLiteral("RecurrenceInfo")).toString().isEmpty(), !recurring);
        // A new series asks for its recurrence as soon as the editor shows.
        QCOMPARE(log.contains(QStringLiteral("editRecurrence")), recurring);
    }

    // The opener's call order, and when the event is posted.
    void overridePoints_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("posted");
        const QString load = QStringLiteral("LoadEventValuesIntoControls");
        const QString readOnly = QStringLiteral("SetReadOnly");
        const QString show = QStringLiteral("ShowModal");
        const QString query = QStringLiteral("FormCloseQuery");
        const QString close = QStringLiteral("FormClose");
        const QString save = QStringLiteral("SaveChanges");
        const QString update = QStringLiteral("UpdateEventValuesFromControls");
        // In each OK row, SaveChanges is logged before UpdateEventValuesFromControls, because each
        // override logs before calling its base.
        QTest::newRow("changed, OK")
            << QStringLiteral("change")
            << QStringList{load, readOnly, show, query, close, save, update} << true;
        // OK with nothing changed runs the same calls, but nothing is posted and edit returns
        // false.
        QTest::newRow("unchanged, OK")
            << QStringLiteral("ok") << QStringList{load, readOnly, show, query, close, save, update}
            << false;
        // setModified(true) on its own is enough to make OK post the event.
        QTest::newRow("marked modified by the form, OK")
            << QStringLiteral("modified")
            << QStringList{load, readOnly, show, query, close, save, update} << true;
        // Cancel stops after FormClose: no save and no update.
        QTest::newRow("changed, Cancel")
            << QStringLiteral("cancel") << QStringList{load, readOnly, show, query, close} << false;
    }
    void overridePoints() {
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        QFETCH(bool, posted);
        setUpStorage();
        const QUuid id = addEvent(
            plainRow(QStringLiteral("Planning"), at(2025, 3, 3, 10), at(2025, 3, 3, 11), 2));
        QStringList log;
        scheduler::cxEventEditorClass = [&](const EventEditorRequest& request) {
            auto form = std::make_unique<RecordingForm>(request, log);
            EventEditorForm* f = form.get();
            QTimer::singleShot(0, f, [f, action] {
                if (action == QStringLiteral("change") || action == QStringLiteral("cancel"))
                    control<QLineEdit>(f, "teSubject")->setText(QStringLiteral("Changed"));
                if (action == QStringLiteral("modified"))
                    f->setModified(true);
                press(f, action == QStringLiteral("cancel") ? "btnCancel" : "btnOk");
            });
            return form;
        };
        // The change in db->posts counts the writes that this edit made.
        const int posts = db->posts;
        QCOMPARE(actions.edit(shown(id), true, false, nullptr), posted);
        QCOMPARE(log, expected);
        QCOMPARE(db->posts - posts, posted ? 1 : 0);
        QCOMPARE(db->stored(id, QStringLiteral("Caption")).toString(),
                 action == QStringLiteral("change") ? QStringLiteral("Changed")
                                                    : QStringLiteral("Planning"));
        // Nothing of a dropped change stays in memory.
        QCOMPARE(storage->findEvent(id)->caption(), db->stored(id, QStringLiteral("Caption")));
        // The event must also be out of editing after both OK and Cancel.
        QVERIFY(!storage->findEvent(id)->isEditing());
    }

    // Cancel and Esc drop every change, of an existing event and of a new one.
    void cancelDropsChanges_data() {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("newEvent");
        QTest::newRow("Cancel button") << false << false;
        QTest::newRow("Esc key") << true << false;
        QTest::newRow("new event, Esc key") << true << true;
    }
    // The subject, start date and all-day box are all changed before the editor is dismissed.
    void cancelDropsChanges() {
        QFETCH(bool, escape);
        QFETCH(bool, newEvent);
        setUpStorage();
        const QUuid id = addEvent(
            plainRow(QStringLiteral("Planning"), at(2025, 3, 3, 10), at(2025, 3, 3, 11), 2));
        scriptEditor([escape](EventEditorForm* f) {
            control<QLineEdit>(f, "teSubject")->setText(QStringLiteral("Changed"));
            control<QDateEdit>(f, "deStart")->setDate(QDate(2025, 3, 10));
            control<QCheckBox>(f, "cbAllDayEvent")->setChecked(true);
            if (escape)
                QTest::keyClick(control<QLineEdit>(f, "teSubject"), Qt::Key_Escape);
            else
                press(f, "btnCancel");
        });
        // A cancelled new event returns false and adds no row. The one row is still the existing
        // event.
        if (newEvent) {
            QVERIFY(!actions.create(scheduler::wallMsecs(at(2025, 3, 3, 14)),
                                    scheduler::wallMsecs(at(2025, 3, 3, 15)), 2, false, false,
                                    nullptr));
        } else {
            QVERIFY(!actions.edit(shown(id), true, false, nullptr));
        }
        QCOMPARE(opened, 1);
        QCOMPARE(db->rowCount(), 1);
        QCOMPARE(storage->eventCount(), 1);
        QCOMPARE(db->stored(id, QStringLiteral("Caption")).toString(), QStringLiteral("Planning"));
        QCOMPARE(storedTime(id, "Start"), at(2025, 3, 3, 10));
        QCOMPARE(storage->findEvent(id)->caption(), QStringLiteral("Planning"));
        QVERIFY(!storage->findEvent(id)->isAllDay());
    }

    // An end before the start is refused with a prompt and the form stays open. A valid end
    // entered afterwards is saved in one post.
    void endBeforeStartRefused() {
        setUpStorage();
        const QUuid id = addEvent(
            plainRow(QStringLiteral("Planning"), at(2025, 3, 3, 10), at(2025, 3, 3, 11), 2));
        QStringList prompts;
        // The handler notes each prompt's text and answers OK, so no real message box blocks the
        // test.
        const ui::PromptService::ScopedHandler handler([&](const ui::Prompt& p) {
            prompts << p.text;
            return ui::PromptButton::Ok;
        });
        bool stayedOpen = false;
        scriptEditor([&](EventEditorForm* f) {
            control<QDateEdit>(f, "deEnd")->setDate(QDate(2025, 3, 2));
            press(f, "btnOk");
            // Read straight after the refused OK: the form is still visible.
            stayedOpen = f->isVisible();
            control<QDateEdit>(f, "deEnd")->setDate(QDate(2025, 3, 3));
            control<QTimeEdit>(f, "teEnd")->setTime(QTime(10, 45));
            press(f, "btnOk");
        });
        const int posts = db->posts;
        QVERIFY(actions.edit(shown(id), true, false, nullptr));
        QVERIFY(stayedOpen);
        QCOMPARE(
            prompts,
            QStringList{QStringLiteral("The end time you entered occurs before the start time.")});
        QCOMPARE(db->posts - posts, 1);
        QCOMPARE(storedTime(id, "Finish"), at(2025, 3, 3, 10, 45));
    }

    // The event's resource, Room 2, is marked read-only. Every control that can still be edited or
    // enabled is collected, and none may be.
    void readOnlyChangesNothing() {
        setUpStorage();
        const QUuid id = addEvent(
            plainRow(QStringLiteral("Planning"), at(2025, 3, 3, 10), at(2025, 3, 3, 11), 2));
        storage->resource(storage->resourceIndexOf(2)).readOnly = true;
        QStringList editable;
        scriptEditor([&](EventEditorForm* f) {
            for (const char* name : {"teSubject", "teLocation"}) {
                if (!control<QLineEdit>(f, name)->isReadOnly())
                    editable << QString::fromLatin1(name);
            }
            if (!control<QPlainTextEdit>(f, "meMessage")->isReadOnly())
                editable << QStringLiteral("meMessage");
            // Date edits, time edits and spin boxes share QAbstractSpinBox, so one read-only check
            // covers all of them.
            for (const char* name : {"deStart", "teStart", "deEnd", "teEnd", "seReminderMinutes"}) {
                if (!control<QAbstractSpinBox>(f, name)->isReadOnly())
                    editable << QString::fromLatin1(name);
            }
            for (const char* name : {"cbLabel", "cbAllDayEvent", "cbReminder", "cbShowTimeAs",
                                     "cbResources", "btnDelete", "btnRecurrence"}) {
                if (control<QWidget>(f, name)->isEnabled())
                    editable << QString::fromLatin1(name);
            }
            QTest::keyClicks(control<QLineEdit>(f, "teSubject"), QStringLiteral("typed"));
            QTest::keyClick(control<QDateEdit>(f, "deStart"), Qt::Key_Up);
            press(f, "btnOk");
        });
        const int posts = db->posts;
        // Typing and arrow keys followed by OK post nothing, and edit returns false.
        QVERIFY(!actions.edit(shown(id), true, false, nullptr));
        QCOMPARE(opened, 1);
        QCOMPARE(editable, QStringList());
        QCOMPARE(db->posts, posts);
        QCOMPARE(db->stored(id, QStringLiteral("Caption")).toString(), QStringLiteral("Planning"));
        QCOMPARE(storedTime(id, "Start"), at(2025, 3, 3, 10));
    }

    // "Taken" covers 11:00-12:00 on Room 2. Planning ends at 11:00, so it only touches Taken and
    // the notice is hidden. An end of 11:30 overlaps Taken and shows the notice. Moving Planning
    // to Room 1 hides it again.
    void conflictNotice() {
        setUpStorage();
        addEvent(plainRow(QStringLiteral("Taken"), at(2025, 3, 3, 11), at(2025, 3, 3, 12), 2));
        const QUuid id = addEvent(
            plainRow(QStringLiteral("Planning"), at(2025, 3, 3, 10), at(2025, 3, 3, 11), 2));
        QList<bool> notice;
        QString named;
        scriptEditor([&](EventEditorForm* f) {
            auto* label = control<QLabel>(f, "lblConflicts");
            notice << label->isVisible();
            control<QTimeEdit>(f, "teEnd")->setTime(QTime(11, 30));
            notice << label->isVisible();
            named = label->text();
            // Another resource has no such event.
            auto* resources = control<QComboBox>(f, "cbResources");
            resources->setCurrentIndex(resources->findText(QStringLiteral("Room 1")));
            notice << label->isVisible();
            press(f, "btnCancel");
        });
        actions.edit(shown(id), true, false, nullptr);
        QCOMPARE(notice, (QList<bool>{false, true, false}));
        // The notice says which event: its subject and times.
        QVERIFY2(named.startsWith(QStringLiteral("Conflicts with another event: Taken, ")),
                 qPrintable(named));
        // The default locale is the one fixed in initTestCase.
        const QLocale locale;
        QVERIFY2(named.contains(locale.toString(QDate(2025, 3, 3), QLocale::ShortFormat)),
                 qPrintable(named));
        QVERIFY2(named.contains(locale.toString(QTime(11, 0), QLocale::ShortFormat)),
                 qPrintable(named));
        QVERIFY2(named.contains(locale.toString(QTime(12, 0), QLocale::ShortFormat)),
                 qPrintable(named));
    }

    // The notice stands out from the window behind it under a light and a dark palette.
    void conflictNoticeReadable_data() {
        QTest::addColumn<QColor>("window");
        QTest::newRow("light") << QColor(0xEF, 0xEF, 0xEF);
        QTest::newRow("dark") << QColor(0x2D, 0x2D, 0x30);
    }
    // Taken covers 10:00-12:00, so it overlaps Planning from the start and the notice shows as
    // soon as the editor opens.
    void conflictNoticeReadable() {
        QFETCH(QColor, window);
        setUpStorage();
        addEvent(plainRow(QStringLiteral("Taken"), at(2025, 3, 3, 10), at(2025, 3, 3, 12), 2));
        const QUuid id = addEvent(
            plainRow(QStringLiteral("Planning"), at(2025, 3, 3, 10), at(2025, 3, 3, 11), 2));
        int contrast = -1;
        scriptEditor([&](EventEditorForm* f) {
            QPalette palette = f->palette();
            palette.setColor(QPalette::Window, window);
            f->setPalette(palette);
            auto* label = control<QLabel>(f, "lblConflicts");
            // The grab covers the label's area, drawn with the changed window colour.
            const QImage shown = f->grab(label->geometry()).toImage();
            // The text's pixels: the ones furthest from the background in lightness.
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x)
                    contrast = std::max(contrast, std::abs(shown.pixelColor(x, y).lightness() -
                                                           window.lightness()));
            }
            press(f, "btnCancel");
        });
        actions.edit(shown(id), true, false, nullptr);
        // Lightness runs from 0 to 255. The light window is 239, so text on it must be darker than
        // 149. The dark window is about 46, so text on it must be lighter than 136.
        QVERIFY2(contrast > 90, qPrintable(QString::number(contrast)));
    }

    // Opening an occurrence asks first; the answer decides what the save changes.
    void openOccurrenceOrSeries_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("this occurrence") << QStringLiteral("This occurrence");
        QTest::newRow("the whole series") << QStringLiteral("The whole series");
        QTest::newRow("cancel") << QStringLiteral("Cancel");
    }
    // Opening occurrence 2 of the series asks exactly one question, with the three captions. The
    // answer chooses which row the changed subject reaches.
    void openOccurrenceOrSeries() {
        QFETCH(QString, answer);
        setUpStorage();
        const QUuid series = addSeries();
        QList<QStringList> buttons;
        const ui::PromptService::ScopedHandler handler([&](const ui::Prompt& p) {
            QStringList captions;
            for (ui::PromptButton b :
                 {ui::PromptButton::Yes, ui::PromptButton::No, ui::PromptButton::Cancel}) {
                if (p.buttons.testFlag(b))
                    captions << p.buttonText(b);
            }
            buttons << captions;
            // The answer is returned as the button whose caption matches it.
            return p.buttonNamed(answer);
        });
        scriptEditor([](EventEditorForm* f) {
            control<QLineEdit>(f, "teSubject")->setText(QStringLiteral("Stand-up, short"));
            press(f, "btnOk");
        });
        const bool saved = actions.edit(shown(series, 2), true, false, nullptr);
        QCOMPARE(buttons, (QList<QStringList>{{QStringLiteral("This occurrence"),
                                               QStringLiteral("The whole series"),
                                               QStringLiteral("Cancel")}}));
        // An occurrence saved on its own is found as the row with EventType 4 and RecurrenceIndex
        // 2.
        const QString changedCaption =
            db->other
                ->scalar(QStringLiteral("SELECT \"Caption\" FROM \"SchedulerTable\" WHERE "
                                        "\"EventType\" = 4 AND \"RecurrenceIndex\" = 2"))
                .toString();
        if (answer == QStringLiteral("This occurrence")) {
            QVERIFY(saved);
            QCOMPARE(changedCaption, QStringLiteral("Stand-up, short"));
            QCOMPARE(db->stored(series, QStringLiteral("Caption")).toString(),
                     QStringLiteral("Stand-up"));
        } else if (answer == QStringLiteral("The whole series")) {
            QVERIFY(saved);
            QCOMPARE(db->rowCount(), 1);
            QCOMPARE(db->stored(series, QStringLiteral("Caption")).toString(),
                     QStringLiteral("Stand-up, short"));
        } else {
            // Cancel at the question opens no editor at all, so opened stays 0.
            QVERIFY(!saved);
            QCOMPARE(opened, 0);
            QCOMPARE(db->rowCount(), 1);
        }
    }

    // The delete button on an occurrence asks which is meant, by buttons named for the choices.
    void deleteOccurrenceOrSeries_data() {
        QTest::addColumn<bool>("changedBefore");  // a changed occurrence is stored already
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("deletedOccurrences");
        const QString occurrence = QStringLiteral("This occurrence");
        const QString series = QStringLiteral("The whole series");
        // Deleting one occurrence leaves the series plus a row of EventType 3 at index 2, so there
        // are two rows. Deleting the whole series leaves no rows, and Cancel leaves the one series
        // row.
        QTest::newRow("occurrence: this occurrence") << false << occurrence << 2 << 1;
        QTest::newRow("occurrence: the whole series") << false << series << 0 << 0;
        QTest::newRow("occurrence: cancel") << false << QStringLiteral("Cancel") << 1 << 0;
        QTest::newRow("changed occurrence: this occurrence") << true << occurrence << 2 << 1;
        QTest::newRow("changed occurrence: the whole series") << true << series << 0 << 0;
    }
    void deleteOccurrenceOrSeries() {
        QFETCH(bool, changedBefore);
        QFETCH(QString, answer);
        QFETCH(int, rows);
        QFETCH(int, deletedOccurrences);
        setUpStorage();
        const QUuid series = addSeries();
        SchedulerEventOccurrence target = shown(series, 2);
        if (changedBefore) {
            // The changed occurrence is posted first, so it opens as an etCustom event with a row
            // of its own. The series and that row make two rows before the delete.
            SchedulerEvent* changed = storage->createOccurrence(*storage->findEvent(series), 2);
            changed->setCaption(QStringLiteral("Later stand-up"));
            storage->postEvent(changed);
            target = shown(changed->id());
            QCOMPARE(target.type, TcxEventType::etCustom);
        }
        const int before = db->rowCount();
        QStringList asked;
        const ui::PromptService::ScopedHandler handler([&](const ui::Prompt& p) {
            asked << p.text;
            // The editor opens on the occurrence; the delete button's question gets the answer.
            return p.buttonNamed(p.text.contains(QStringLiteral("to open"))
                                     ? QStringLiteral("This occurrence")
                                     : answer);
        });
        bool stayedOpen = false;
        scriptEditor([&](EventEditorForm* f) {
            press(f, "btnDelete");
            stayedOpen = f->isVisible();
            // Only a cancelled delete leaves the form open, so the script closes it with Cancel.
            if (stayedOpen)
                press(f, "btnCancel");
        });
        actions.edit(target, true, false, nullptr);
        QCOMPARE(opened, 1);
        // Exactly two questions are asked: one on opening and one on delete.
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked.last().contains(QStringLiteral("to delete only this occurrence")));
        QCOMPARE(stayedOpen, answer == QStringLiteral("Cancel"));
        QCOMPARE(db->rowCount(), answer == QStringLiteral("Cancel") ? before : rows);
        QCOMPARE(db->other
                     ->scalar(QStringLiteral("SELECT count(*) FROM \"SchedulerTable\" WHERE "
                                             "\"EventType\" = 3 AND \"RecurrenceIndex\" = 2"))
                     .toInt(),
                 deletedOccurrences);
    }

    // Delete removes the event even after an unsaved subject change. The edit returns true, and
    // the event is gone from both the table and the storage.
    void deleteButtonDeletesEvent() {
        setUpStorage();
        const QUuid id = addEvent(
            plainRow(QStringLiteral("Planning"), at(2025, 3, 3, 10), at(2025, 3, 3, 11), 2));
        scriptEditor([](EventEditorForm* f) {
            control<QLineEdit>(f, "teSubject")->setText(QStringLiteral("Changed first"));
            press(f, "btnDelete");
        });
        QVERIFY(actions.edit(shown(id), true, false, nullptr));
        QCOMPARE(db->rowCount(), 0);
        QCOMPARE(storage->findEvent(id), nullptr);
        // A new event has nothing to delete yet.
        bool deleteEnabled = true;
        scriptEditor([&](EventEditorForm* f) {
            deleteEnabled = control<QPushButton>(f, "btnDelete")->isEnabled();
            press(f, "btnCancel");
        });
        // Creation is cancelled, so create returns false. The delete state was read while the form
        // was open.
        QVERIFY(!actions.create(scheduler::wallMsecs(at(2025, 3, 3, 14)),
                                scheduler::wallMsecs(at(2025, 3, 3, 15)), 2, false, false,
                                nullptr));
        QVERIFY(!deleteEnabled);
    }

    // The recurrence dialog edits the series: a new recurring event asks for its rule when the
    // editor shows, the button of an existing event opens it on the event's rule. The stored
    // series gives the occurrences the dialog was set to.
    void recurrenceDialog_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("eventType");
        QTest::addColumn<QList<QDateTime>>("occurrences");
        const QList<QDateTime> none;
        // Every two days, three times, from Monday 3 March gives 3, 5 and 7 March at 14:00.
        QTest::newRow("new series")
            << "new"
            << "daily 2, 3 times" << 1
            << QList<QDateTime>{at(2025, 3, 3, 14), at(2025, 3, 5, 14), at(2025, 3, 7, 14)};
        // Cancelling the dialog of a new series still saves the event, but with EventType 0, an
        // ordinary event.
        QTest::newRow("new series cancelled") << "new"
                                              << "cancel" << 0 << none;
        // The pattern moves from Monday to the series' first day.
        QTest::newRow("ordinary event becomes a series")
            << "ordinary"
            << "weekly Wednesday, 2 times" << 1
            << QList<QDateTime>{at(2025, 3, 5, 14), at(2025, 3, 12, 14)};
        // Remove in the dialog turns the series back into an ordinary event, EventType 0.
        QTest::newRow("series removed") << "series"
                                        << "remove" << 0 << none;
        // Cancel keeps the five daily occurrences from 3 to 7 March.
        QTest::newRow("series kept on cancel")
            << "series"
            << "cancel" << 1
            << QList<QDateTime>{at(2025, 3, 3, 14), at(2025, 3, 4, 14), at(2025, 3, 5, 14),
                                at(2025, 3, 6, 14), at(2025, 3, 7, 14)};
    }
    void recurrenceDialog() {
        QFETCH(QString, event);
        QFETCH(QString, answer);
        QFETCH(int, eventType);
        QFETCH(QList<QDateTime>, occurrences);
        setUpStorage();
        const QDateTime start = at(2025, 3, 3, 14);
        const QDateTime finish = at(2025, 3, 3, 15);
        QUuid id;
        if (event != QLatin1String("new")) {
            QVariantMap row = plainRow(QStringLiteral("Review"), start, finish, 2);
            if (event == QLatin1String("series")) {
                row.insert(QStringLiteral("EventType"), 1);
                row.insert(QStringLiteral("RecurrenceInfo"), dailyRule(start, 5));
            }
            id = addEvent(row);
        }
        QString described;
        scriptEditor([&](EventEditorForm* f) {
            // The answering timer is started before the button is pressed. The dialog's modal loop
            // keeps the press from returning until the dialog closes, and the timer answers from
            // inside that loop.
            answerRecurrence(f, answer, &described);
            if (event != QLatin1String("new"))
                press(f, "btnRecurrence");
        });
        if (event == QLatin1String("new")) {
            // For a new series no button is pressed; the dialog opens when the editor shows.
            QVERIFY(actions.create(scheduler::wallMsecs(start), scheduler::wallMsecs(finish), 2,
                                   false, true, nullptr));
            id = QUuid::fromString(
                db->other->scalar(QStringLiteral("SELECT \"GUID\" FROM \"SchedulerTable\""))
                    .toString());
        } else {
            actions.edit(shown(id), true, false, nullptr);
        }
        // Waits until both the dialog and the editor have closed before reading the database.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(db->rowCount(), 1);
        QCOMPARE(db->stored(id, QStringLiteral("EventType")).toInt(), eventType);
        // Without a series nothing was described, so there is no rule to check and the test stops
        // here.
        if (eventType == 0) {
            QVERIFY(described.isEmpty());
            return;
        }
        const auto info = scheduler::RecurrenceInfo::decode(
            db->stored(id, QStringLiteral("RecurrenceInfo")).toString());
        // The editor's description uses the locale's first day of the week.
        QCOMPARE(described, scheduler::recurrenceDescription(info, QLocale().firstDayOfWeek()));
        // Expands the stored rule over 2025 from the stored times, to compare with the occurrences
        // the dialog was set to.
        const scheduler::OccurrenceCalculator series(info, storedTime(id, "Start"),
                                                     storedTime(id, "Finish"));
        QList<QDateTime> got;
        for (const scheduler::Occurrence& o : series.occurrences(at(2025, 1, 1), at(2026, 1, 1)))
            got << o.start;
        QCOMPARE(got, occurrences);
        // The stored start moves to the first occurrence, for example Wednesday 5 March 14:00 for
        // the weekly row. The finish keeps the one-hour length.
        QCOMPARE(storedTime(id, "Start"), occurrences.first());
        QCOMPARE(storedTime(id, "Finish"), occurrences.first().addSecs(3600));
    }

    // The reminder's minutes typed after ticking the reminder: the text says minute or minutes
    // as the number asks.
    void reminderText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringLiteral("0") << QStringLiteral("0 minutes before start");
        QTest::newRow("one") << QStringLiteral("1") << QStringLiteral("1 minute before start");
        QTest::newRow("two") << QStringLiteral("2") << QStringLiteral("2 minutes before start");
        QTest::newRow("eleven") << QStringLiteral("11")
                                << QStringLiteral("11 minutes before start");
    }
    // The reminder is ticked, the minutes box is focused by a click, its text is selected and the
    // number is typed. The text shown is then read before Cancel.
    void reminderText() {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        setUpStorage();
        const QUuid id = addEvent(
            plainRow(QStringLiteral("Planning"), at(2025, 3, 3, 10), at(2025, 3, 3, 11), 2));
        QString seen;
        scriptEditor([&](EventEditorForm* f) {
            auto* reminder = control<QCheckBox>(f, "cbReminder");
            QTest::mouseClick(reminder, Qt::LeftButton, {}, reminder->rect().center());
            auto* minutes = control<QSpinBox>(f, "seReminderMinutes");
            QTest::mouseClick(minutes, Qt::LeftButton, {}, minutes->rect().center());
            QTest::keyClick(minutes, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(minutes, typed);
            seen = minutes->text();
            press(f, "btnCancel");
        });
        // Cancel means nothing is saved, so the edit returns false.
        QVERIFY(!actions.edit(shown(id), true, false, nullptr));
        QCOMPARE(seen, text);
    }

    // A start changed in the editor moves the reminder by as much as the start moved: a
    // reminder snoozed to 10 minutes before the start is still 10 minutes before the new one.
    void reminderFollowsStart_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("start date typed") << QStringLiteral("date");
        QTest::newRow("start time typed") << QStringLiteral("time");
        QTest::newRow("series beginning on another day") << QStringLiteral("series");
    }
    // The reminder is set at 13:50, 10 minutes before the 14:00 start, while the minutes field
    // says 30. The new reminder must again be 10 minutes before the new start. For example, a
    // start moved to 9:15 gives 9:05.
    void reminderFollowsStart() {
        QFETCH(QString, change);
        setUpStorage();
        const QDateTime start = at(2025, 3, 3, 14);
        QVariantMap row = plainRow(QStringLiteral("Review"), start, at(2025, 3, 3, 15), 2);
        row.insert(QStringLiteral("Options"), 2 | 4);
        row.insert(QStringLiteral("ReminderMinutesBeforeStart"), 30);
        row.insert(QStringLiteral("ReminderDate"), start.addSecs(-10 * 60));
        const QUuid id = addEvent(row);
        scriptEditor([&](EventEditorForm* f) {
            // The series path does not press OK itself. answerRecurrence presses it once the
            // dialog has closed, and the series then begins on Wednesday 5 March.
            if (change == QLatin1String("series")) {
                answerRecurrence(f, QStringLiteral("weekly Wednesday, 2 times"), nullptr);
                press(f, "btnRecurrence");
                return;
            }
            if (change == QLatin1String("date"))
                control<QDateEdit>(f, "deStart")->setDate(QDate(2025, 3, 5));
            else
                control<QTimeEdit>(f, "teStart")->setTime(QTime(9, 15));
            press(f, "btnOk");
        });
        QVERIFY(actions.edit(shown(id), true, false, nullptr));
        // The series path closes its windows from the timer, so the test waits for them before
        // reading the row.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        const QDateTime moved = storedTime(id, "Start");
        QVERIFY2(moved != start, "the start did not change");
        QCOMPARE(db->stored(id, QStringLiteral("Options")).toInt() & 4, 4);
        QCOMPARE(storedTime(id, "ReminderDate"), moved.addSecs(-10 * 60));
    }

    // Every control is reached with its mnemonic.
    void mnemonics_data() {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<QString>("target");
        QTest::newRow("subject") << QChar(u's') << QStringLiteral("teSubject");
        QTest::newRow("location") << QChar(u'c') << QStringLiteral("teLocation");
        QTest::newRow("label") << QChar(u'b') << QStringLiteral("cbLabel");
        QTest::newRow("start") << QChar(u't') << QStringLiteral("deStart");
        QTest::newRow("end") << QChar(u'e') << QStringLiteral("deEnd");
        QTest::newRow("show time as") << QChar(u'w') << QStringLiteral("cbShowTimeAs");
        QTest::newRow("resource") << QChar(u'u') << QStringLiteral("cbResources");
    }
    void mnemonics() {
        QFETCH(QChar, key);
        QFETCH(QString, target);
        setUpStorage();
        const QUuid id = addEvent(
            plainRow(QStringLiteral("Planning"), at(2025, 3, 3, 10), at(2025, 3, 3, 11), 2));
        QString focused;
        scriptEditor([&](EventEditorForm* f) {
            // The form is made the active window so that the Alt shortcut reaches it.
            QApplication::setActiveWindow(f);
            QTest::keyClick(f, key.toLatin1(), Qt::AltModifier);
            // If nothing has focus, `focused` stays empty and the comparison fails.
            if (QWidget* w = QApplication::focusWidget())
                focused = w->objectName();
            press(f, "btnCancel");
        });
        actions.edit(shown(id), true, false, nullptr);
        QCOMPARE(focused, target);
    }
};

// Widgets are shown, so a full QApplication is created.
QTEST_MAIN(TestEventEditorForm)
#include "tst_eventeditorform.moc"
