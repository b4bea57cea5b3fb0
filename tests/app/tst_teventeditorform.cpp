// The program's event editor over real databases: the custom field rows and their layout, the
// resource check list with the copies it makes, the shared list of recent locations, the check
// for a ticked resource, values saved without touching the caption, values or types that cannot
// be shown, and saves the database refuses.
#include "tests/scheduler/storagefixture.h"
#include "tests/support/eventdatafixture.h"
#include "tests/support/linkbreaker.h"

#include "app/eventeditorform.h"
#include "platform/scheduler/recurrenceinfo.h"
#include "platform/ui/checkcombobox.h"
#include "platform/ui/datebox.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/promptservice.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

#include <functional>

using db::Provider;
using scheduler::EventEditorForm;
using scheduler::EventEditorRequest;
using scheduler::SchedulerEvent;
using scheduler::TcxEventType;

namespace {

template <typename T>
T* control(QWidget* form, const QString& name) {
    T* w = form->findChild<T*>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

void press(QWidget* form, const char* button) {
    QTest::mouseClick(control<QPushButton>(form, QString::fromLatin1(button)), Qt::LeftButton);
}

// Ticks or unticks the named resource the way a user does: opens the list and clicks the item
// where the list shows it.
void clickResource(TEventEditorForm& form, const QString& name) {
    CheckComboBox* box = form.cbResource;
    box->showPopup();
    QAbstractItemView* view = box->view();
    const int row = box->findText(name);
    QVERIFY(row >= 0);
    const QRect shown = view->visualRect(box->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, shown.center());
    box->hidePopup();
}

scheduler::RecurrenceInfo daily(const QDateTime& start, int count) {
    return scheduler::RecurrenceInfo::decode(schedulertest::dailyRule(start, count));
}

}  // namespace

class TestTEventEditorForm : public QObject {
    Q_OBJECT

    testsupport::EventDataFixture f;
    QStringList prompts;
    std::unique_ptr<ui::PromptService::ScopedHandler> promptHandler;

    std::unique_ptr<TEventEditorForm> editor(SchedulerEvent* event, bool newEvent = false) {
        EventEditorRequest request;
        request.event = event;
        request.storage = f.storage.get();
        request.newEvent = newEvent;
        event->BeginEditing();
        auto form = std::make_unique<TEventEditorForm>(request, f.dm.get(), f.manager);
        form->initialize();
        form->SetReadOnly(false);
        return form;
    }

    // Runs the editor modally; `actions` works in it as the user would and must close it.
    int run(TEventEditorForm& form, std::function<void()> actions) {
        QMetaObject::invokeMethod(
            &form,
            [&form, actions = std::move(actions)] {
                form.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&form));
                actions();
            },
            Qt::QueuedConnection);
        const int result = form.ShowModal();
        if (result != QDialog::Accepted && form.event() != nullptr)
            form.event()->CancelEditing();
        return result;
    }

    // The stored rows of a resource: (event type, recurrence text, reminder flag) per row.
    QList<std::tuple<int, QString, bool>> rowsOf(int resource) {
        QSqlQuery query = f.other->execute(
            QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = :r")
                .arg(f.q(QStringLiteral("EventType")), f.q(QStringLiteral("RecurrenceInfo")),
                     f.q(QStringLiteral("Options")), f.table(QStringLiteral("VW_SchedulerTable")),
                     f.q(QStringLiteral("ResourceID"))),
            {{QStringLiteral(":r"), resource}});
        QList<std::tuple<int, QString, bool>> rows;
        while (query.next())
            rows << std::make_tuple(
                query.value(0).toInt(), query.value(1).toString(),
                (query.value(2).toInt() & int(scheduler::EventOption::Reminder)) != 0);
        return rows;
    }

private Q_SLOTS:
    void init() {
        promptHandler =
            std::make_unique<ui::PromptService::ScopedHandler>([this](const ui::Prompt& p) {
                prompts << p.text;
                return ui::PromptButton::Ok;
            });
        prompts.clear();
        TEventEditorForm::ShowCreationTime = false;
    }
    void cleanup() {
        f.reset();
        promptHandler.reset();
        TEventEditorForm::ShowCreationTime = false;
    }

    // The rows of the panel: the form grows by the row pitch per row; the creation time line
    // comes first for a stored event.
    void layout_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<bool>("creationTime");
        QTest::addColumn<int>("definitions");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("tops");
        for (Provider p : testsupport::selectedBackends()) {
            const QString b = db::providerName(p);
            QTest::addRow("%s: nothing to show", qPrintable(b))
                << p << false << 0 << true << -1 << QList<int>{};
            QTest::addRow("%s: creation time of a new event", qPrintable(b))
                << p << true << 0 << false << 0 << QList<int>{};
            QTest::addRow("%s: creation time of a stored event", qPrintable(b))
                << p << true << 0 << true << 1 << QList<int>{};
            QTest::addRow("%s: three fields", qPrintable(b))
                << p << false << 3 << true << 3 << QList<int>{11, 36, 61};
            QTest::addRow("%s: three fields below the creation time", qPrintable(b))
                << p << true << 3 << true << 4 << QList<int>{36, 61, 86};
        }
    }
    void layout() {
        QFETCH(Provider, provider);
        QFETCH(bool, creationTime);
        QFETCH(int, definitions);
        QFETCH(bool, stored);
        QFETCH(int, rows);
        QFETCH(QList<int>, tops);
        f.setUpDatabase(provider);
        const QStringList names{QStringLiteral("Contact person"), QStringLiteral("Paid"),
                                QStringLiteral("Due")};
        const QList<int> types{0, 2, 3};
        for (int i = 0; i < definitions; ++i)
            f.addDefinition(names[i], types[i], i);
        const QString guid = f.addEvent(testsupport::thisMonday(), QStringLiteral("Meeting"));
        f.start();
        TEventEditorForm::ShowCreationTime = creationTime;
        SchedulerEvent* event = stored ? f.eventOf(guid) : f.storage->createEvent();
        QVERIFY(event != nullptr);

        // The base editor's height for the same event, with which the program's was designed.
        EventEditorRequest request;
        request.event = event;
        request.storage = f.storage.get();
        EventEditorForm base(request);
        base.initialize();
        auto form = editor(event, !stored);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        const int panelHeight = TEventEditorForm::kPanelHeight + 25 * std::max(rows, 0);
        QCOMPARE(form->pnlCustomFields->isVisible(), rows >= 0);
        if (rows < 0) {
            QCOMPARE(form->height(), base.height());
        } else {
            QCOMPARE(form->pnlCustomFields->height(), panelHeight);
            QCOMPARE(form->height(), base.height() + panelHeight);
        }
        auto* created = form->findChild<QLabel*>(QStringLiteral("lblCreationTime"));
        QCOMPARE(created != nullptr, creationTime && stored);
        if (created) {
            QVERIFY(created->text().startsWith(QStringLiteral("Server creation time: ")));
            QCOMPARE(created->y(), 11);
        }
        QCOMPARE(int(form->customFieldEditors.size()), definitions);
        auto* message = control<QPlainTextEdit>(form.get(), QStringLiteral("meMessage"));
        const int messageRight = message->mapTo(form.get(), QPoint(0, 0)).x() + message->width();
        for (int i = 0; i < definitions; ++i) {
            QWidget* e = form->customFieldEditors[size_t(i)];
            QCOMPARE(e->y(), tops[i]);
            QCOMPARE(e->mapTo(form.get(), QPoint(0, 0)).x() + e->width(), messageRight);
            auto* label = form->findChild<QLabel*>(QStringLiteral("lblCustomField%1").arg(i));
            if (types[i] == 2) {
                // A check box carries the name itself.
                QVERIFY(label == nullptr);
                QCOMPARE(qobject_cast<QCheckBox*>(e)->text(), names[i]);
                QCOMPARE(e->x(), 16);
            } else {
                QVERIFY(label != nullptr);
                QCOMPARE(label->text(), names[i] + QLatin1Char(':'));
                QCOMPARE(label->geometry().topLeft(), QPoint(16, tops[i] + 4));
                QCOMPARE(e->x(), std::max(72, label->x() + label->width() + 4));
            }
        }
        form->reject();
        event->CancelEditing();
    }

    // Further ticked resources receive copies: plain ones of an occurrence, recurring ones of a
    // series, none with a reminder; the event keeps its resource while it stays ticked.
    void resourceCopies_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("eventResource");
        QTest::addColumn<QStringList>("copies");
        for (Provider p : testsupport::selectedBackends()) {
            const QString b = db::providerName(p);
            QTest::addRow("%s: kept resource", qPrintable(b))
                << p << QStringLiteral("plain") << QStringList{QStringLiteral("Hall")}
                << QStringLiteral("Room") << QStringList{QStringLiteral("Hall")};
            QTest::addRow("%s: moved resource", qPrintable(b))
                << p << QStringLiteral("plain")
                << QStringList{QStringLiteral("Room"), QStringLiteral("Hall"),
                               QStringLiteral("Car")}
                << QStringLiteral("Hall") << QStringList{QStringLiteral("Car")};
            QTest::addRow("%s: series", qPrintable(b))
                << p << QStringLiteral("pattern") << QStringList{QStringLiteral("Hall")}
                << QStringLiteral("Room") << QStringList{QStringLiteral("Hall")};
            QTest::addRow("%s: occurrence", qPrintable(b))
                << p << QStringLiteral("occurrence") << QStringList{QStringLiteral("Hall")}
                << QStringLiteral("Room") << QStringList{QStringLiteral("Hall")};
        }
    }
    void resourceCopies() {
        QFETCH(Provider, provider);
        QFETCH(QString, kind);
        QFETCH(QStringList, clicks);
        QFETCH(QString, eventResource);
        QFETCH(QStringList, copies);
        f.setUpDatabase(provider);
        QMap<QString, int> ids{{QStringLiteral("Room"), 1}};
        ids[QStringLiteral("Hall")] = f.addResource(QStringLiteral("Hall"), 2);
        ids[QStringLiteral("Car")] = f.addResource(QStringLiteral("Car"), 3);
        const int label = f.addDefinition(QStringLiteral("Contact"), 0, 0);
        const QString guid = f.addEvent(testsupport::thisMonday(), QStringLiteral("Meeting"));
        f.addValue(guid, label, QStringLiteral("Ann"));
        f.start({1, ids[QStringLiteral("Hall")], ids[QStringLiteral("Car")]});
        SchedulerEvent* event = f.eventOf(guid);
        QVERIFY(event != nullptr);
        const QString rule = daily(event->start(), 3).encode();
        event->BeginEditing();
        event->setReminder(true);
        if (kind != u"plain") {
            event->setEventType(TcxEventType::etPattern);
            event->setRecurrenceInfo(daily(event->start(), 3));
        }
        event->EndEditing();
        if (kind == u"occurrence")
            event = f.storage->createOccurrence(*event, 1);

        auto form = editor(event);
        const int result = run(*form, [&] {
            for (const QString& name : clicks)
                clickResource(*form, name);
            press(form.get(), "btnOk");
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(prompts.isEmpty());

        const int expectedType = kind == u"plain" ? 0 : kind == u"pattern" ? 1 : 4;
        // The edited event (for an occurrence: its changed occurrence) on its resource.
        bool found = false;
        for (const auto& [type, recurrence, reminder] : rowsOf(ids[eventResource])) {
            Q_UNUSED(recurrence);
            Q_UNUSED(reminder);
            found = found || type == expectedType;
        }
        QVERIFY(found);
        for (const QString& name : copies) {
            const auto rows = rowsOf(ids[name]);
            QCOMPARE(rows.size(), 1);
            const auto [type, recurrence, reminder] = rows.first();
            QCOMPARE(type, kind == u"pattern" ? 1 : 0);
            QCOMPARE(recurrence.isEmpty(), kind != u"pattern");
            if (kind == u"pattern")
                QCOMPARE(recurrence, rule);
            QVERIFY(!reminder);
        }
        // The copies carry the custom values.
        f.dm->RefreshData();
        for (const QString& name : copies) {
            const auto events =
                f.storage->eventsInPeriod(testsupport::thisMonday().addDays(-1),
                                          testsupport::thisMonday().addDays(7), {ids[name]});
            QVERIFY(!events.isEmpty());
            QCOMPARE(f.manager->GetValue(0, events.first().event).toString(),
                     QStringLiteral("Ann"));
        }
    }

    void aResourceMustBeTicked() {
        f.setUpDatabase(Provider::SQLite);
        const QString guid = f.addEvent(testsupport::thisMonday(), QStringLiteral("Meeting"));
        f.start();
        auto form = editor(f.eventOf(guid));
        bool stayedOpen = false;
        QWidget* focused = nullptr;
        const int result = run(*form, [&] {
            clickResource(*form, QStringLiteral("Room"));
            press(form.get(), "btnOk");
            stayedOpen = form->isVisible();
            focused = form->focusWidget();
            clickResource(*form, QStringLiteral("Room"));
            press(form.get(), "btnOk");
        });
        QCOMPARE(prompts, QStringList{QStringLiteral("Please select a resource.")});
        QVERIFY(stayedOpen);
        QCOMPARE(focused, static_cast<QWidget*>(form->cbResource));
        QCOMPARE(result, int(QDialog::Accepted));
    }

    // The Resources box opened with a click whose button comes up where it went down or, after
    // moving, over another resource: no resource is ticked or unticked, so OK books the event on
    // its own resource alone.
    void openingResourceList_data() {
        QTest::addColumn<QString>("releasedOn");  // empty: where the button went down
        QTest::newRow("let go where pressed") << QString();
        QTest::newRow("let go over another resource") << QStringLiteral("Hall");
        QTest::newRow("let go over the event's resource") << QStringLiteral("Room");
    }
    void openingResourceList() {
        QFETCH(QString, releasedOn);
        f.setUpDatabase(Provider::SQLite);
        const int hall = f.addResource(QStringLiteral("Hall"), 2);
        const QString guid = f.addEvent(testsupport::thisMonday(), QStringLiteral("Meeting"));
        f.start({1, hall});
        auto form = editor(f.eventOf(guid));
        QList<int> ticked;
        const int result = run(*form, [&] {
            CheckComboBox* box = form->cbResource;
            // Through the window, as the platform sends them, so that the open list takes the
            // release wherever it is.
            QWindow* window = form->windowHandle();
            const QPoint down = box->mapToGlobal(box->rect().center());
            QTest::mousePress(window, Qt::LeftButton, {}, window->mapFromGlobal(down));
            QPoint up = down;
            if (!releasedOn.isEmpty()) {
                QAbstractItemView* view = box->view();
                const QRect shown =
                    view->visualRect(box->model()->index(box->findText(releasedOn), 0));
                up = view->viewport()->mapToGlobal(shown.center());
            }
            QTest::mouseRelease(window, Qt::LeftButton, {}, window->mapFromGlobal(up));
            ticked = box->checkedTags();
            box->hidePopup();
            press(form.get(), "btnOk");
            // Refused for want of a resource: the form is still open.
            if (form->isVisible())
                press(form.get(), "btnCancel");
        });
        QCOMPARE(ticked, QList<int>{1});
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(prompts.isEmpty());
        QCOMPARE(rowsOf(1).size(), 1);
        QVERIFY(rowsOf(hall).isEmpty());
    }

    // Tab from a field, reached with its caption's mnemonic, goes to the next one as the form
    // is read: the recent-locations box and the resource check list stand where the boxes they
    // replace stood.
    void tabOrder_data() {
        QTest::addColumn<QChar>("mnemonic");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("next");
        QTest::newRow("subject") << QChar(u's') << QStringLiteral("teSubject")
                                 << QStringLiteral("editLocation");
        QTest::newRow("location") << QChar(u'c') << QStringLiteral("editLocation")
                                  << QStringLiteral("cbLabel");
        QTest::newRow("show time as")
            << QChar(u'w') << QStringLiteral("cbShowTimeAs") << QStringLiteral("cbResource");
        QTest::newRow("resources")
            << QChar(u'u') << QStringLiteral("cbResource") << QStringLiteral("meMessage");
    }
    void tabOrder() {
        QFETCH(QChar, mnemonic);
        QFETCH(QString, from);
        QFETCH(QString, next);
        f.setUpDatabase(Provider::SQLite);
        const QString guid = f.addEvent(testsupport::thisMonday(), QStringLiteral("Meeting"));
        f.start();
        auto form = editor(f.eventOf(guid));
        // The named field holding the focus (a box's own line edit stands for the box).
        const auto focused = [] {
            QWidget* w = QApplication::focusWidget();
            while (w != nullptr &&
                   (w->objectName().isEmpty() || w->objectName().startsWith(u"qt_")))
                w = w->parentWidget();
            return w != nullptr ? w->objectName() : QString();
        };
        QString reached;
        QString tabbed;
        const int result = run(*form, [&] {
            QTest::keyClick(form.get(), mnemonic.toLatin1(), Qt::AltModifier);
            reached = focused();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            tabbed = focused();
            press(form.get(), "btnCancel");
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(reached, from);
        QCOMPARE(tabbed, next);
    }

    // A resource the user may see but not change is listed; a click leaves it as it was.
    void readOnlyResourceListed() {
        f.setUpDatabase(Provider::SQLite);
        const int hall = f.addResource(QStringLiteral("Hall"), 2);
        const QString guid = f.addEvent(testsupport::thisMonday(), QStringLiteral("Meeting"));
        f.start({1, hall});
        f.storage->setResourceReadOnly(f.storage->resourceIndexOf(hall), true);
        auto form = editor(f.eventOf(guid));
        const int row = form->cbResource->findText(QStringLiteral("Hall"));
        QVERIFY(row >= 0);
        QVERIFY(!form->cbResource->isItemEnabled(row));
        run(*form, [&] {
            clickResource(*form, QStringLiteral("Hall"));
            QVERIFY(!form->cbResource->isItemChecked(row));
            press(form.get(), "btnOk");
        });
        QVERIFY(rowsOf(hall).isEmpty());
    }

    // The shared list of recent locations is written at every close; a conflicting write from
    // another workstation wins without a word.
    void locationList_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<QString>("stored");
        for (Provider p : testsupport::selectedBackends()) {
            const QString b = db::providerName(p);
            QTest::addRow("%s: cancel", qPrintable(b))
                << p << false << false << QStringLiteral("Garden\nOffice\nLab");
            QTest::addRow("%s: ok", qPrintable(b))
                << p << true << false << QStringLiteral("Garden\nOffice\nLab");
            QTest::addRow("%s: changed meanwhile", qPrintable(b))
                << p << true << true << QStringLiteral("Elsewhere");
        }
    }
    void locationList() {
        QFETCH(Provider, provider);
        QFETCH(bool, ok);
        QFETCH(bool, conflict);
        QFETCH(QString, stored);
        f.setUpDatabase(provider);
        f.other->execute(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (:l)")
                .arg(f.table(QStringLiteral("LocationMRU")), f.q(QStringLiteral("Location"))),
            {{QStringLiteral(":l"), QStringLiteral("Office\nLab")}});
        const QString guid = f.addEvent(testsupport::thisMonday(), QStringLiteral("Meeting"));
        f.start();
        auto form = editor(f.eventOf(guid));
        QCOMPARE(form->editLocation->count(), 2);
        QCOMPARE(form->editLocation->itemText(0), QStringLiteral("Office"));
        if (conflict)
            f.other->execute(
                QStringLiteral("UPDATE %1 SET %2 = :l")
                    .arg(f.table(QStringLiteral("LocationMRU")), f.q(QStringLiteral("Location"))),
                {{QStringLiteral(":l"), QStringLiteral("Elsewhere")}});
        run(*form, [&] {
            form->editLocation->setFocus();
            QTest::keyClicks(form->editLocation, QStringLiteral("Garden"));
            QTest::keyClick(form->editLocation, Qt::Key_Tab);
            press(form.get(), ok ? "btnOk" : "btnCancel");
        });
        QVERIFY(!form->isVisible());
        QVERIFY(prompts.isEmpty());
        const auto location = [this](const QString& table) {
            return f.other
                ->scalar(QStringLiteral("SELECT %1 FROM %2")
                             .arg(f.q(QStringLiteral("Location")), f.table(table)))
                .toString();
        };
        QCOMPARE(location(QStringLiteral("LocationMRU")), stored);
        QCOMPARE(f.dm->LocationMRUDataSet->fieldByName(QStringLiteral("Location")).asString(),
                 stored);
        QCOMPARE(f.storedColumn(guid, QStringLiteral("Location")).toString(),
                 ok ? QStringLiteral("Garden") : QString());
    }

    // A change of a custom value alone saves the value and leaves the caption as it was; a new
    // event opened in the editor gets the defaults.
    void customValuesSaved_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void customValuesSaved() {
        QFETCH(Provider, provider);
        f.setUpDatabase(provider);
        const int contact = f.addDefinition(QStringLiteral("Contact"), 0, 0, QStringLiteral("Ann"));
        const int paid = f.addDefinition(QStringLiteral("Paid"), 2, 1);
        const QString guid = f.addEvent(testsupport::thisMonday(), QStringLiteral("Meeting"));
        f.start();
        {
            auto form = editor(f.eventOf(guid));
            auto* text = qobject_cast<QLineEdit*>(form->customFieldEditors[0]);
            QVERIFY(text != nullptr);
            QVERIFY(text->text().isEmpty());  // a stored event gets no default
            run(*form, [&] {
                QTest::mouseClick(text, Qt::LeftButton);
                QTest::keyClicks(text, QStringLiteral("Bob"));
                press(form.get(), "btnOk");
            });
        }
        QCOMPARE(f.storedValues(guid, contact), QStringList{QStringLiteral("Bob")});
        QVERIFY(f.storedValues(guid, paid).isEmpty());
        QCOMPARE(f.storedColumn(guid, QStringLiteral("Caption")).toString(),
                 QStringLiteral("Meeting"));

        SchedulerEvent* fresh = f.storage->createEvent();
        fresh->setStart(testsupport::thisMonday().addSecs(7200));
        fresh->setFinish(testsupport::thisMonday().addSecs(9000));
        fresh->setResourceId(1);
        auto form = editor(fresh, true);
        QCOMPARE(qobject_cast<QLineEdit*>(form->customFieldEditors[0])->text(),
                 QStringLiteral("Ann"));
        auto* check = qobject_cast<QCheckBox*>(form->customFieldEditors[1]);
        run(*form, [&] {
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
            press(form.get(), "btnOk");
        });
        const QString freshGuid = fresh->id().toString(QUuid::WithoutBraces);
        QCOMPARE(f.storedValues(freshGuid, contact), QStringList{QStringLiteral("Ann")});
        QCOMPARE(f.storedValues(freshGuid, paid), QStringList{QStringLiteral("1")});
    }

    // A save refused by the database keeps the editor open with what the user typed and says
    // why; the storage keeps what is stored. After a change elsewhere the other user's values
    // are listed and taken where the user changed nothing, and OK saves the user's over them;
    // after a lost connection OK saves once the database is back; a deleted event says so.
    void refusedSave_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("captionShown");
        QTest::addColumn<QString>("captionStored");
        for (Provider p : testsupport::selectedBackends()) {
            const QString b = db::providerName(p);
            QTest::addRow("%s: changed by another user", qPrintable(b))
                << p << QStringLiteral("changed")
                << QStringLiteral(
                       "This event has been changed by another user and cannot be saved.")
                << QStringLiteral("Board meeting") << QStringLiteral("Budget review");
            QTest::addRow("%s: deleted by another user", qPrintable(b))
                << p << QStringLiteral("deleted")
                << QStringLiteral(
                       "This event has been deleted by another user and cannot be saved.")
                << QStringLiteral("Meeting") << QStringLiteral("Meeting");
            QTest::addRow("%s: connection lost", qPrintable(b))
                << p << QStringLiteral("lost")
                << QStringLiteral("The connection to the database was lost: ")
                << QStringLiteral("Meeting") << QStringLiteral("Budget review");
        }
    }
    void refusedSave() {
        QFETCH(Provider, provider);
        QFETCH(QString, meanwhile);
        QFETCH(QString, prompt);
        QFETCH(QString, captionShown);
        QFETCH(QString, captionStored);
        f.setUpDatabase(provider);
        testsupport::LinkBreaker breaker(f.database->settings());
        QString reason;
        if (meanwhile == u"lost" && !breaker.available(&reason))
            QSKIP(qPrintable(reason));
        const QString guid = f.addEvent(testsupport::thisMonday(), QStringLiteral("Meeting"));
        f.start();
        SchedulerEvent* event = f.eventOf(guid);
        QVERIFY(event != nullptr);
        auto form = editor(event);
        auto* subject = control<QLineEdit>(form.get(), QStringLiteral("teSubject"));
        auto* message = control<QPlainTextEdit>(form.get(), QStringLiteral("meMessage"));
        const QString where = QStringLiteral("WHERE %1 = :g").arg(f.q(QStringLiteral("GUID")));
        const QVariantMap key{{QStringLiteral(":g"), guid}};
        const int result = run(*form, [&] {
            // Whatever fails below, the editor is closed so that the test goes on.
            const auto closed = qScopeGuard([&] {
                if (form->isVisible())
                    form->reject();
            });
            QTest::mouseClick(subject, Qt::LeftButton);
            QTest::keyClick(subject, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(subject, QStringLiteral("Budget review"));
            QTest::mouseClick(message->viewport(), Qt::LeftButton);
            QTest::keyClicks(message, QStringLiteral("Bring the figures"));
            QString error;
            if (meanwhile == u"changed") {
                f.other->execute(
                    QStringLiteral("UPDATE %1 SET %2 = :c, %3 = :l ")
                            .arg(f.table(QStringLiteral("SchedulerTable")),
                                 f.q(QStringLiteral("Caption")), f.q(QStringLiteral("Location"))) +
                        where,
                    {{QStringLiteral(":g"), guid},
                     {QStringLiteral(":c"), QStringLiteral("Board meeting")},
                     {QStringLiteral(":l"), QStringLiteral("Hall")}});
            } else if (meanwhile == u"deleted") {
                f.other->execute(QStringLiteral("UPDATE %1 SET %2 = 1 ")
                                         .arg(f.table(QStringLiteral("SchedulerTable")),
                                              f.q(QStringLiteral("Deleted"))) +
                                     where,
                                 key);
            } else {
                QVERIFY2(breaker.cut(&error), qPrintable(error));
            }
            press(form.get(), "btnOk");

            QVERIFY(form->isVisible());
            QCOMPARE(prompts.size(), 1);
            QVERIFY2(prompts.first().startsWith(prompt), qPrintable(prompts.first()));
            QCOMPARE(subject->text(), QStringLiteral("Budget review"));
            QCOMPARE(message->toPlainText(), QStringLiteral("Bring the figures"));
            // What the views and the task pad show is what is stored.
            QCOMPARE(form->event(), event);
            QCOMPARE(event->caption(), captionShown);
            auto* refused = form->findChild<QLabel*>(QStringLiteral("lblSaveRefused"));
            QCOMPARE(refused != nullptr && refused->isVisible(), meanwhile == u"changed");
            if (meanwhile == u"changed") {
                // Theirs beside the user's value; theirs taken where the user changed nothing.
                QVERIFY2(refused->text().contains(QStringLiteral("Subject: Board meeting")),
                         qPrintable(refused->text()));
                QVERIFY2(refused->text().contains(QStringLiteral("Location: Hall")),
                         qPrintable(refused->text()));
                QCOMPARE(form->editLocation->currentText(), QStringLiteral("Hall"));
            }
            if (meanwhile == u"lost")
                QVERIFY2(breaker.restore(&error), qPrintable(error));
            if (meanwhile == u"deleted") {
                press(form.get(), "btnCancel");
            } else {
                press(form.get(), "btnOk");
                QCOMPARE(prompts.size(), 1);
            }
            QVERIFY(!form->isVisible());
        });
        QCOMPARE(result, int(meanwhile == u"deleted" ? QDialog::Rejected : QDialog::Accepted));
        for (const QString& text : std::as_const(prompts))
            QVERIFY2(!text.contains(QStringLiteral("Row cannot be located")), qPrintable(text));
        if (meanwhile == u"lost") {
            // A server ends the fixture's own session with the cut: its first command notices
            // that, the next one reopens.
            try {
                f.storedColumn(guid, QStringLiteral("Caption"));
            } catch (const DatabaseError&) {
            }
        }
        QCOMPARE(f.storedColumn(guid, QStringLiteral("Caption")).toString(), captionStored);
        if (meanwhile == u"deleted") {
            QCOMPARE(f.storedColumn(guid, QStringLiteral("Deleted")).toInt(), 1);
            QCOMPARE(event->caption(), QStringLiteral("Meeting"));
        } else {
            QCOMPARE(f.storedColumn(guid, QStringLiteral("Message")).toString(),
                     QStringLiteral("Bring the figures"));
            QCOMPARE(f.storedColumn(guid, QStringLiteral("Location")).toString(),
                     meanwhile == u"changed" ? QStringLiteral("Hall") : QString());
            QCOMPARE(event->caption(), QStringLiteral("Budget review"));
        }
    }

    // A date typed into a custom Date field in the locale's format is saved as that date;
    // text that is no date is refused with a message and the editor stays open with it.
    void typedCustomDate_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("stored");
        QTest::newRow("slashes") << QStringLiteral("20/12/2026") << QDate(2026, 12, 20);
        QTest::newRow("dots, short year") << QStringLiteral("3.1.27") << QDate(2027, 1, 3);
        QTest::newRow("no such day") << QStringLiteral("31/02/2027") << QDate();
    }
    void typedCustomDate() {
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const auto locale = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        f.setUpDatabase(Provider::SQLite);
        const int due = f.addDefinition(QStringLiteral("Due"), 3, 0);
        const QString guid = f.addEvent(testsupport::thisMonday(), QStringLiteral("Meeting"));
        f.start();
        auto form = editor(f.eventOf(guid));
        auto* date = qobject_cast<ui::DateBox*>(form->customFieldEditors[0]);
        QVERIFY(date != nullptr);
        bool stayedOpen = false;
        const int result = run(*form, [&] {
            QTest::mouseClick(date->lineEdit(), Qt::LeftButton);
            QTest::keyClicks(date->lineEdit(), typed);
            press(form.get(), "btnOk");
            stayedOpen = form->isVisible();
            if (stayedOpen) {
                QCOMPARE(date->lineEdit()->text(), typed);
                press(form.get(), "btnCancel");
            }
        });
        if (stored.isValid()) {
            QCOMPARE(result, int(QDialog::Accepted));
            const QStringList values = f.storedValues(guid, due);
            QCOMPARE(values.size(), 1);
            QCOMPARE(QDate::fromString(values.first().left(10), Qt::ISODate), stored);
            QVERIFY(prompts.isEmpty());
        } else {
            QVERIFY(stayedOpen);
            QCOMPARE(prompts, QStringList{QStringLiteral("\"%1\" is not a date.").arg(typed)});
            QVERIFY(f.storedValues(guid, due).isEmpty());
        }
    }

    // A pasted subject longer than the column holds is refused with the limit on every backend;
    // the editor keeps what was typed, and a shorter subject is then saved.
    void overlongSubject_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void overlongSubject() {
        QFETCH(Provider, provider);
        f.setUpDatabase(provider);
        const QString guid = f.addEvent(testsupport::thisMonday(), QStringLiteral("Meeting"));
        f.start();
        SchedulerEvent* event = f.eventOf(guid);
        QVERIFY(event != nullptr);
        auto form = editor(event);
        auto* subject = control<QLineEdit>(form.get(), QStringLiteral("teSubject"));
        QString pasted;
        while (pasted.size() < 10000)
            pasted += QStringLiteral("Quarterly budget review ");
        pasted.truncate(10000);
        const int result = run(*form, [&] {
            const auto closed = qScopeGuard([&] {
                if (form->isVisible())
                    form->reject();
            });
            QApplication::clipboard()->setText(pasted);
            QTest::mouseClick(subject, Qt::LeftButton);
            QTest::keyClick(subject, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(subject, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(subject->text(), pasted);
            press(form.get(), "btnOk");

            QVERIFY(form->isVisible());
            QCOMPARE(prompts, QStringList{QStringLiteral(
                                  "The subject can hold at most 200 characters; this one has "
                                  "10000.")});
            QCOMPARE(subject->text(), pasted);
            QCOMPARE(event->caption(), QStringLiteral("Meeting"));
            QTest::keyClick(subject, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(subject, QStringLiteral("Budget review"));
            press(form.get(), "btnOk");
            QVERIFY(!form->isVisible());
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(f.storedColumn(guid, QStringLiteral("Caption")).toString(),
                 QStringLiteral("Budget review"));
    }

    // A stored value the editor cannot show leaves it empty; an unknown type is reported and
    // the editor does not open.
    void unshowableValues() {
        f.setUpDatabase(Provider::SQLite);
        const int due = f.addDefinition(QStringLiteral("Due"), 3, 0);
        const QString guid = f.addEvent(testsupport::thisMonday(), QStringLiteral("Meeting"));
        f.addValue(guid, due, QStringLiteral("not a date"));
        f.start();
        {
            auto form = editor(f.eventOf(guid));
            auto* date = qobject_cast<ui::DateBox*>(form->customFieldEditors[0]);
            QVERIFY(date != nullptr);
            QCOMPARE(date->lineEdit()->text().trimmed(), QString());
            QVERIFY(date->date().isNull());
            form->reject();
            f.eventOf(guid)->CancelEditing();
        }

        f.other->execute(
            QStringLiteral("UPDATE %1 SET %2 = 7")
                .arg(f.table(QStringLiteral("CustomFields")), f.q(QStringLiteral("Type"))));
        f.dm->RefreshData();
        SchedulerEvent* event = f.eventOf(guid);
        ui::reportErrors([&] { editor(event); });
        event->CancelEditing();
        QCOMPARE(prompts, QStringList{QStringLiteral("No editor for type 7")});
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestTEventEditorForm)
#include "tst_teventeditorform.moc"
