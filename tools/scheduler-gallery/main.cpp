// scheduler-gallery OUTDIR: fills a scheduler storage with a sample week (eight resources,
// overlapping, all-day and recurring events) held in an in-memory SQLite database and writes a
// PNG of each view and grouping, at 100% and 200%, in a light and a dark palette.
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/scheduler/controlbox.h"
#include "platform/scheduler/eventlabels.h"
#include "platform/scheduler/recurrenceinfo.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerstorage.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyleFactory>
#include <QTextStream>

#include <cstdio>

using namespace scheduler;

namespace {

// Every sample time is an offset in days from this Monday, so day 0 is Monday of the sample week,
// day 4 is its Friday and negative days fall in earlier weeks.
const QDate kMonday(2026, 3, 2);

// Builds a local date-time that is a whole number of days after kMonday; at(2, 10, 40), for
// example, gives Wednesday of the sample week at 10:40.
QDateTime at(int day, int hour, int minute = 0) {
    return QDateTime(kMonday.addDays(day), QTime(hour, minute));
}

// Creates the two tables that the events and resources datasets are opened on. Because
// ResourcesTable.ID is AUTOINCREMENT, the resource inserts in main leave it out, and SQLite
// numbers the rows 1 to 8 in insertion order.
void createTables(db::Connection& connection) {
    connection.execute(QStringLiteral(
        "CREATE TABLE \"SchedulerTable\" (\"GUID\" UNIQUEIDENTIFIER NOT NULL PRIMARY KEY, "
        "\"ParentGUID\" UNIQUEIDENTIFIER NULL, \"Caption\" VARCHAR(200), \"EventType\" INTEGER, "
        "\"Start\" DATETIME, \"Finish\" DATETIME, \"LabelColor\" INTEGER, \"Location\" "
        "VARCHAR(100), \"Message\" VARCHAR(400), \"Options\" INTEGER, \"RecurrenceIndex\" "
        "INTEGER, \"RecurrenceInfo\" TEXT, \"ResourceID\" INTEGER, \"State\" INTEGER, "
        "\"ReminderDate\" DATETIME, \"ReminderMinutesBeforeStart\" INTEGER)"));
    connection.execute(QStringLiteral(
        "CREATE TABLE \"ResourcesTable\" (\"ID\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
        "\"Name\" VARCHAR(100), \"Color\" INTEGER, \"Image\" BLOB, \"Order\" INTEGER)"));
}

// Holds a reference to the storage. Each helper creates an event, sets all of its fields and only
// then hands it to postEvent, so no event is posted half-filled.
struct Sample {
    SchedulerStorage& storage;

    // The label argument indexes eventLabels(). It goes from 0 up to 10, so the list must hold at
    // least eleven entries.
    SchedulerEvent* add(int resource, const QString& caption, const QDateTime& start,
                        const QDateTime& finish, int label, const QString& location = {},
                        EventState state = EventState::Busy) {
        SchedulerEvent* e = storage.createEvent();
        e->setCaption(caption);
        e->setLocation(location);
        e->setTimes(start, finish);
        e->setResourceId(resource);
        e->setLabelColor(eventLabels().at(label).color);
        e->setState(state);
        storage.postEvent(e);
        return e;
    }

    // The event runs from midnight of firstDay to midnight of firstDay + days, so the end is
    // exclusive. For example, allDay(3, "Holiday", 2, 3, 4) covers Wednesday 00:00 up to Saturday
    // 00:00, which is Wednesday to Friday.
    void allDay(int resource, const QString& caption, int firstDay, int days, int label) {
        SchedulerEvent* e = storage.createEvent();
        e->setCaption(caption);
        e->setTimes(at(firstDay, 0), at(firstDay + days, 0));
        e->setAllDay(true);
        e->setResourceId(resource);
        e->setLabelColor(eventLabels().at(label).color);
        e->setState(EventState::OutOfOffice);
        storage.postEvent(e);
    }

    // Posts a single pattern event that begins on Monday at hour:minute and lasts the given number
    // of minutes. Its daily, weekday-only recurrence starts at that same moment and takes count as
    // its count.
    void daily(int resource, const QString& caption, int hour, int minute, int minutes, int count,
               int label) {
        SchedulerEvent* e = storage.createEvent();
        const QDateTime start = at(0, hour, minute);
        e->setCaption(caption);
        e->setTimes(start, start.addSecs(minutes * 60));
        e->setResourceId(resource);
        e->setLabelColor(eventLabels().at(label).color);
        RecurrenceInfo info;
        info.recurrence = TcxRecurrence::cxreDaily;
        info.dayType = TcxDayType::cxdtWeekDay;
        info.count = count;
        info.start = start;
        e->setEventType(TcxEventType::etPattern);
        e->setRecurrenceInfo(info);
        storage.postEvent(e);
    }

    // The pattern starts at day - 7, a week before the sample week. For example, weekly(4, "Team
    // lunch", 4, 12, 60, 3) starts on the previous Friday at 12:00 and runs for one hour.
    // occurDays is derived from Qt's dayOfWeek, where 1 is Monday, so the pattern repeats on that
    // same weekday.
    void weekly(int resource, const QString& caption, int day, int hour, int minutes, int label) {
        SchedulerEvent* e = storage.createEvent();
        const QDateTime start = at(day - 7, hour);
        e->setCaption(caption);
        e->setTimes(start, start.addSecs(minutes * 60));
        e->setResourceId(resource);
        e->setLabelColor(eventLabels().at(label).color);
        RecurrenceInfo info;
        info.recurrence = TcxRecurrence::cxreWeekly;
        info.occurDays = weekDayOf(start.date().dayOfWeek());
        info.count = -1;
        info.start = start;
        e->setEventType(TcxEventType::etPattern);
        e->setRecurrenceInfo(info);
        storage.postEvent(e);
    }
};

void fill(SchedulerStorage& storage) {
    Sample s{storage};
    // Labels: 1 Important, 2 Business, 3 Personal, 4 Vacation, 5 Must Attend, 6 Travel
    // Required, 7 Needs Preparation, 8 Birthday, 9 Anniversary, 10 Phone Call.
    s.daily(1, QStringLiteral("Stand-up"), 9, 0, 15, 40, 2);
    s.daily(2, QStringLiteral("Stand-up"), 9, 0, 15, 40, 2);
    s.daily(3, QStringLiteral("Stand-up"), 9, 0, 15, 40, 2);
    s.weekly(4, QStringLiteral("Team lunch"), 4, 12, 60, 3);
    // Label 0 is used here and in a few other events, in addition to the labels 1 to 10 listed
    // above.
    s.weekly(5, QStringLiteral("Cleaning"), 1, 7, 60, 0);

    // Resource 1's Monday events overlap in a chain: 10:00 to 11:30, 11:00 to 12:00 and 11:30 to
    // 12:30.
    s.add(1, QStringLiteral("Budget review"), at(0, 10), at(0, 11, 30), 1,
          QStringLiteral("Room Ash"));
    s.add(1, QStringLiteral("Call with supplier"), at(0, 11), at(0, 12), 10);
    s.add(1, QStringLiteral("Interview: designer"), at(0, 11, 30), at(0, 12, 30), 5,
          QStringLiteral("Room Birch"));
    s.add(1, QStringLiteral("Quarterly planning"), at(2, 13), at(2, 16), 7,
          QStringLiteral("Room Ash"));
    s.add(1, QStringLiteral("1:1 Ben"), at(3, 15), at(3, 15, 30), 2);
    s.add(2, QStringLiteral("Customer visit"), at(1, 9, 30), at(1, 12), 6, QStringLiteral("Leeds"));
    s.add(2, QStringLiteral("Expenses"), at(1, 14), at(1, 14, 30), 0);
    // Resource 2 has three events on Wednesday that overlap at 11:00 (10:00 to 11:00, 10:30 to
    // 12:00 and 11:00 to 11:45).
    s.add(2, QStringLiteral("Code review"), at(2, 10), at(2, 11), 2);
    s.add(2, QStringLiteral("Release"), at(2, 10, 30), at(2, 12), 1);
    s.add(2, QStringLiteral("Hot fix"), at(2, 11), at(2, 11, 45), 1);
    s.add(2, QStringLiteral("Dentist"), at(4, 8), at(4, 9), 3, {}, EventState::OutOfOffice);
    s.allDay(3, QStringLiteral("Holiday"), 2, 3, 4);
    s.add(3, QStringLiteral("Handover"), at(1, 15), at(1, 16, 30), 7);
    s.add(3, QStringLiteral("Birthday cake"), at(0, 15), at(0, 15, 30), 8,
          QStringLiteral("Kitchen"));
    s.add(4, QStringLiteral("Training"), at(0, 9), at(0, 17), 5, QStringLiteral("Room Birch"));
    s.add(4, QStringLiteral("Phone: bank"), at(1, 10), at(1, 10, 20), 10, {},
          EventState::Tentative);
    s.add(4, QStringLiteral("Design workshop"), at(3, 9, 30), at(3, 12, 30), 2,
          QStringLiteral("Room Ash"));
    s.add(4, QStringLiteral("Late shift"), at(4, 16), at(4, 20), 0, {}, EventState::Free);
    s.allDay(5, QStringLiteral("Trade fair"), 0, 2, 6);
    // The same caption and times as resource 1's Budget review, so the event appears in two
    // resource columns at once.
    s.add(5, QStringLiteral("Budget review"), at(0, 10), at(0, 11, 30), 1);
    s.add(5, QStringLiteral("Board meeting"), at(3, 14), at(3, 17), 5);
    s.add(6, QStringLiteral("Workshop set-up"), at(3, 8), at(3, 9, 30), 7);
    s.add(6, QStringLiteral("Design workshop"), at(3, 9, 30), at(3, 12, 30), 2);
    s.add(6, QStringLiteral("Interview: designer"), at(0, 11, 30), at(0, 12, 30), 5);
    s.add(7, QStringLiteral("Airport run"), at(1, 6, 30), at(1, 8, 30), 6, QStringLiteral("LHR"));
    s.add(7, QStringLiteral("Customer visit"), at(1, 9), at(1, 17), 6, QStringLiteral("Leeds"));
    s.add(7, QStringLiteral("Service"), at(4, 8), at(4, 12), 0, QStringLiteral("Garage"));
    s.add(8, QStringLiteral("Board meeting"), at(3, 14), at(3, 17), 5);
    s.add(8, QStringLiteral("Training"), at(0, 9), at(0, 17), 5);
    s.allDay(8, QStringLiteral("Repair"), 4, 1, 1);
    // A month's background: one event a day somewhere.
    for (int d = -28; d < 35; ++d) {
        // The sample week is left to the hand-placed events above.
        if (d >= 0 && d < 7)
            continue;
        const int r = 1 + (d + 40) % 8;
        s.add(r, QStringLiteral("Meeting %1").arg(d + 29), at(d, 9 + (d + 40) % 7),
              at(d, 10 + (d + 40) % 7), 1 + (d + 40) % 10);
    }
}

// Only these roles are set; every other role keeps the default that QPalette gives it.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(55, 55, 60));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Mid, QColor(80, 80, 85));
    p.setColor(QPalette::Dark, QColor(20, 20, 22));
    p.setColor(QPalette::Light, QColor(90, 90, 95));
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    // The application object must exist before any widget is created in the rendering loop.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: scheduler-gallery OUTDIR\n");
        // Returns 2 for wrong usage and 1 for any later failure.
        return 2;
    }
    // A fixed style and locale keep the widget look and the date texts independent of the host's
    // desktop settings.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates OUTDIR, including any missing parent folders, when it does not exist yet.
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    db::Connection connection;
    db::ConnectionSettings settings;
    settings.provider = db::Provider::SQLite;
    // The database lives only as long as this connection, so each run starts from empty tables.
    settings.database = QStringLiteral(":memory:");
    connection.open(settings);
    createTables(connection);
    db::DataSet events(&connection);
    events.setTableName(QStringLiteral("SchedulerTable"));
    events.setKeyFields({QStringLiteral("GUID")});
    db::DataSet resources(&connection);
    resources.setTableName(QStringLiteral("ResourcesTable"));
    resources.setKeyFields({QStringLiteral("ID")});
    resources.setIdentityField(QStringLiteral("ID"));
    // Because each row's Order is set to its insertion index, resource(i) follows the order of the
    // people array, and index 7 is the Projector.
    resources.setSort(QStringLiteral("Order"));
    const std::pair<QString, QColor> people[] = {
        {QStringLiteral("Anna Berg"), QColor(0x4f, 0x81, 0xbd)},
        {QStringLiteral("Ben Carter"), QColor(0x9b, 0xbb, 0x59)},
        {QStringLiteral("Clara Diaz"), QColor(0xc0, 0x50, 0x4d)},
        {QStringLiteral("David Evans"), QColor(0x80, 0x64, 0xa2)},
        {QStringLiteral("Room Ash"), QColor(0x4b, 0xac, 0xc6)},
        {QStringLiteral("Room Birch"), QColor(0xf7, 0x96, 0x46)},
        {QStringLiteral("Van 1"), QColor(0x7f, 0x7f, 0x7f)},
        {QStringLiteral("Projector"), QColor(0xd4, 0xa0, 0x17)},
    };
    // Fixed at eight, the number of entries in the people array.
    for (int i = 0; i < 8; ++i) {
        connection.execute(QStringLiteral("INSERT INTO \"ResourcesTable\" (\"Name\", \"Color\", "
                                          "\"Order\") VALUES (:n, :c, :o)"),
                           {{QStringLiteral(":n"), people[i].first},
                            {QStringLiteral(":c"), colorValue(people[i].second)},
                            {QStringLiteral(":o"), i}});
    }
    // The datasets are opened only after the tables exist and the resource rows have been
    // inserted.
    events.open();
    resources.open();
    SchedulerStorage storage;
    storage.setEventsDataSet(&events);
    storage.setResourcesDataSet(&resources);
    {
        // Wraps all the posts made by fill in a single update.
        storage.BeginUpdate();
        fill(storage);
        storage.EndUpdate();
    }
    // The projector is booked by the office only: shown read-only.
    storage.resource(7).readOnly = true;

    // One entry per image pair: its view, its grouping, its widget size and how many leading
    // resources it shows.
    struct Shot {
        QString name;
        SchedulerViewType view;
        SchedulerGroupBy group;
        QSize size;
        int resources;  // how many resources are visible
    };
    const QList<Shot> shots = {
        {QStringLiteral("day-by-resource"),
         SchedulerViewType::Day,
         SchedulerGroupBy::Resource,
         {1500, 820},
         8},
        {QStringLiteral("day-by-date"),
         SchedulerViewType::Day,
         SchedulerGroupBy::Date,
         {1500, 820},
         8},
        {QStringLiteral("workweek-by-resource"),
         SchedulerViewType::WorkWeek,
         SchedulerGroupBy::Resource,
         {1700, 820},
         3},
        {QStringLiteral("workweek-by-date"),
         SchedulerViewType::WorkWeek,
         SchedulerGroupBy::Date,
         {1700, 820},
         3},
        {QStringLiteral("week-by-resource"),
         SchedulerViewType::Week,
         SchedulerGroupBy::Resource,
         {1800, 820},
         3},
        {QStringLiteral("week-by-date"),
         SchedulerViewType::Week,
         SchedulerGroupBy::Date,
         {1800, 820},
         3},
        {QStringLiteral("month-by-resource"),
         SchedulerViewType::Month,
         SchedulerGroupBy::Resource,
         {1800, 820},
         2},
        {QStringLiteral("month-by-date"),
         SchedulerViewType::Month,
         SchedulerGroupBy::Date,
         {1800, 820},
         2},
    };
    // The starting palette is kept so that the first pass can set it back after nothing, and so
    // that light mode uses the host's default.
    const QPalette light = QApplication::palette();
    int written = 0;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : light);
        for (const Shot& shot : shots) {
            // A fresh control is made for each shot and destroyed at the end of the iteration. The
            // QLabel is parented to it, so it is destroyed along with the control.
            SchedulerControl control;
            control.setFirstDayOfWeek(Qt::Monday);
            // A fixed current time, Wednesday 10:40, makes the current-time marker land in the
            // same place on every run.
            control.setCurrentDateTime(at(2, 10, 40));
            // For example, a shot with resources = 3 shows indices 0, 1 and 2 plus the Projector
            // at index 7.
            for (int i = 0; i < storage.resourceCount(); ++i)
                storage.resource(i).visible = i < shot.resources || i == 7;
            // Resource visibility is reloaded before the storage is attached, so the new control
            // sees this shot's selection.
            storage.reloadResources();
            control.setStorage(&storage);
            auto* taskPad = new QLabel(QStringLiteral("Docked panels appear here."), &control);
            taskPad->setMargin(8);
            control.controlBox()->addPanel(QStringLiteral("dpTaskPad"), taskPad,
                                           QStringLiteral("TaskPad"));
            control.resize(shot.size);
            // The grouping and the date change are applied inside one update of the control.
            control.BeginUpdate();
            control.setGroupBy(shot.group);
            control.goToDate(at(2, 0).date(), shot.view);
            control.EndUpdate();
            control.show();
            // Lets the show, layout and paint events queued so far run before the widget is
            // rendered.
            QApplication::processEvents();
            for (const int scale : {1, 2}) {
                // The buffer has size × scale pixels, and the device pixel ratio makes render draw
                // at the logical size. At scale 2, 1500 × 820 becomes 3000 × 1640.
                QImage image(shot.size * scale, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale);
                image.fill(Qt::transparent);
                control.render(&image);
                const QString file =
                    out.filePath(QStringLiteral("%1%2@%3x.png")
                                     .arg(shot.name, dark ? QStringLiteral("-dark") : QString())
                                     .arg(scale));
                // Stops at the first failed write, and images already saved stay on disk.
                if (!image.save(file)) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                    return 1;
                }
                ++written;
            }
        }
    }
    // On success this reports 32 images: 2 palettes × 8 shots × 2 scales.
    QTextStream(stdout) << written << " images written to " << out.absolutePath() << '\n';
    return 0;
}
