/*
 * EventGenerator yields one Event per index from a fixed-seed 64-bit Mersenne Twister. The two
 * fill functions write those events through the same thirteen-column list. fillSqlite binds each
 * event to a prepared positional insert. fillPostgresql writes CSV lines and hands the file to
 * psql's \copy, passing host, port and credentials through PG* environment variables.
 * fillResources adds the resource rows, and tidy refreshes planner statistics after the fill.
 */
#pragma once

// The events database of the benchmarks: 200 resources and any number of events over ten years,
// the same rows for every backend and every run (a seeded generator), inserted in one
// transaction (SQLite) or copied from a file (PostgreSQL).
#include "platform/db/connection.h"
#include "platform/db/errors.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>

#include <random>

namespace benchevents {

// fillResources inserts this many rows, and the generator draws ResourceID values from 1 to this
// count.
constexpr int kResources = 200;

// One stream on standard output, created on first use and shared by every caller; runClient prints
// client error text through it.
inline QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

// One row before formatting; a null resource, an invalid reminder or deleted == false becomes NULL
// in both fill paths.
struct Event {
    QString guid;
    int eventType = 0;
    QDateTime start;
    QDateTime finish;
    int options = 0;
    QDateTime reminder;
    QVariant resource;
    bool deleted = false;
    QString caption;
    QString location;
    QString message;
};

// The same events for every backend: a seeded generator, rows in random order.
class EventGenerator {
public:
    // Starts are offsets from midnight nine years before `today`, so the dates move with the
    // current date while the drawn offsets stay fixed.
    explicit EventGenerator(const QDate& today) : first_(today.addYears(-9), QTime(0, 0)) {}

    Event next(int i) {
        Event e;
        e.guid = QUuid::fromRfc4122(randomBytes(16)).toString(QUuid::WithoutBraces);
        const qint64 quarterHours = qint64(3652) * 24 * 4;  // quarter hours in ten years
        // 3652 × 24 × 4 = 350,592 slots, and each start is 900 seconds times the slot, so slot 4
        // falls at 01:00 on the first day.
        e.start =
            first_.addSecs(900 * std::uniform_int_distribution<qint64>(0, quarterHours - 1)(rng_));
        // From the percent draw: 0–84 gives 30 to 180 minutes, 85–94 exactly one day, and 95–98
        // one to five days. At 99 it is one to five days nine times in ten, else 30 to 90 days.
        // The extra draw happens only at 99, thanks to short-circuiting.
        const int kind = percent();
        if (kind < 85)
            e.finish = e.start.addSecs(60LL * std::uniform_int_distribution<int>(30, 180)(rng_));
        else if (kind < 95)
            e.finish = e.start.addDays(1);
        else if (kind < 99 || percent() < 90)
            e.finish = e.start.addDays(std::uniform_int_distribution<int>(1, 5)(rng_));
        else
            e.finish = e.start.addDays(std::uniform_int_distribution<int>(30, 90)(rng_));
        // About 2 percent become type 1, with finish reset to one hour after start; the finish
        // draws above have already advanced the generator.
        e.eventType = percent() < 2 ? 1 : 0;
        if (e.eventType == 1)
            e.finish = e.start.addSecs(3600);
        // About 1 percent get option value 4 and a reminder 15 minutes before start; the rest keep
        // 0 and an invalid reminder.
        if (percent() < 1) {
            e.options = 4;
            e.reminder = e.start.addSecs(-900);
        }
        e.deleted = percent() < 3;
        // Draws 0–4 out of 1,000 leave the resource a null integer; the rest get an ID from 1 to
        // kResources.
        if (std::uniform_int_distribution<int>(0, 999)(rng_) >= 5)
            e.resource = std::uniform_int_distribution<int>(1, kResources)(rng_);
        else
            e.resource = QVariant(QMetaType(QMetaType::Int));
        e.caption = QStringLiteral("Event %1 of the schedule").arg(i);
        e.location = QStringLiteral("Room %1").arg(i % 40);
        // leftJustified pads the note with 'x' to 300 characters, so every message has the same
        // length.
        e.message = QStringLiteral("Notes for event %1. ").arg(i).leftJustified(300, u'x');
        return e;
    }

private:
    // Each call advances the shared generator, so the number and order of draws in next() decide
    // every later value.
    int percent() { return std::uniform_int_distribution<int>(0, 99)(rng_); }
    // Sixteen seeded draws feed QUuid::fromRfc4122, so GUIDs repeat with the seed instead of
    // coming from a system random source.
    QByteArray randomBytes(int n) {
        QByteArray bytes(n, Qt::Uninitialized);
        for (char& b : bytes)
            b = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng_));
        return bytes;
    }

    // Each fill path creates its own generator with this seed, so the same index gets the same
    // drawn values in both paths.
    std::mt19937_64 rng_{20260101};
    QDateTime first_;
};

// The order must match the bind order in fillSqlite and the field order of each CSV line; State
// and IsSynced are the constants 2 and 0 in both.
inline const char* kColumns[] = {"GUID",         "EventType",  "Start",   "Finish",  "Options",
                                 "ReminderDate", "ResourceID", "Deleted", "Caption", "Location",
                                 "Message",      "State",      "IsSynced"};

// Quoted through the dialect and comma-joined; both the insert and the \copy command use it as
// their column list.
inline QString columnList(const db::Dialect& d) {
    QStringList names;
    for (const char* c : kColumns)
        names << d.quoteIdentifier(QString::fromLatin1(c));
    return names.join(u", ");
}

// Millisecond text timestamps; an invalid time gives an empty string, which becomes an empty CSV
// field.
inline QString stamp(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString();
}

// Inserts Name "Resource i" and Order i for i from 1 to kResources, one statement per row.
inline void fillResources(db::Connection& c) {
    const db::Dialect& d = c.dialect();
    for (int i = 1; i <= kResources; ++i)
        c.execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:n, :o)")
                      .arg(d.quoteName(QStringLiteral("ResourcesTable")),
                           d.quoteIdentifier(QStringLiteral("Name")),
                           d.quoteIdentifier(QStringLiteral("Order"))),
                  {{QStringLiteral(":n"), QStringLiteral("Resource %1").arg(i)},
                   {QStringLiteral(":o"), i}});
}

// Every row goes through one prepared statement in a single transaction; a failed exec throws
// before the commit is reached.
inline void fillSqlite(db::Connection& c, int events) {
    QSqlDatabase database = c.database();
    database.transaction();
    QSqlQuery insert(database);
    // Eleven placeholders, bound in column order below; the last two columns are fixed in the SQL.
    insert.prepare(QStringLiteral("INSERT INTO \"SchedulerTable\" (%1) VALUES "
                                  "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 2, 0)")
                       .arg(columnList(c.dialect())));
    EventGenerator generator(QDate::currentDate());
    for (int i = 0; i < events; ++i) {
        const Event e = generator.next(i);
        insert.addBindValue(e.guid);
        insert.addBindValue(e.eventType);
        insert.addBindValue(stamp(e.start));
        insert.addBindValue(stamp(e.finish));
        insert.addBindValue(e.options);
        // An invalid reminder is bound as a null string, so the column gets NULL rather than empty
        // text.
        insert.addBindValue(e.reminder.isValid() ? QVariant(stamp(e.reminder))
                                                 : QVariant(QMetaType(QMetaType::QString)));
        insert.addBindValue(e.resource);
        // Rows that are not deleted get a null integer, not 0.
        insert.addBindValue(e.deleted ? QVariant(1) : QVariant(QMetaType(QMetaType::Int)));
        insert.addBindValue(e.caption);
        insert.addBindValue(e.location);
        insert.addBindValue(e.message);
        if (!insert.exec())
            throw AgendixError(QStringLiteral("insert failed"));
    }
    database.commit();
}

// Splits server at its last colon, e.g. "localhost:5433" gives host localhost and port 5433. With
// no colon, left(-1) and mid(0) both return the whole string.
inline QProcessEnvironment psqlEnvironment(const db::ConnectionSettings& s) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const qsizetype colon = s.server.lastIndexOf(u':');
    env.insert(QStringLiteral("PGHOST"), s.server.left(colon));
    env.insert(QStringLiteral("PGPORT"), s.server.mid(colon + 1));
    env.insert(QStringLiteral("PGUSER"), s.user);
    env.insert(QStringLiteral("PGPASSWORD"), s.password);
    env.insert(QStringLiteral("PGDATABASE"), s.database);
    return env;
}

// Runs a command-line client with a script on its standard input; returns its output.
inline QString runClient(
    const QString& program, const QStringList& arguments, const QString& script,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.write(script.toUtf8());
    // Closing standard input gives the client end of input, so it can finish; the wait below has
    // no timeout.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    if (!err.trimmed().isEmpty())
        out() << "  (" << program << ": " << err.trimmed() << ")\n";
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline void fillPostgresql(db::Connection& c, const db::ConnectionSettings& s, int events,
                           const QString& folder) {
    // Loaded with COPY from a file the generator writes: far faster than single inserts.
    const QString path = folder + QStringLiteral("/events.csv");
    {
        // Scoped so the stream flushes and the file closes before psql reads it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw AgendixError(QStringLiteral("cannot write %1").arg(path));
        QTextStream csv(&file);
        EventGenerator generator(QDate::currentDate());
        for (int i = 0; i < events; ++i) {
            const Event e = generator.next(i);
            // Text fields are double-quoted; empty unquoted fields (invalid times, null resource,
            // not deleted) load as NULL in CSV format.
            csv << e.guid << ',' << e.eventType << ',' << stamp(e.start) << ',' << stamp(e.finish)
                << ',' << e.options << ',' << stamp(e.reminder) << ','
                << (e.resource.isNull() ? QString() : e.resource.toString()) << ','
                << (e.deleted ? QStringLiteral("1") : QString()) << ",\"" << e.caption << "\",\""
                << e.location << "\",\"" << e.message << "\",2,0\n";
        }
    }
    // -X skips the user's psqlrc and -q quiets output; a failed copy shows only as error text
    // printed by runClient.
    runClient(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q")},
              QStringLiteral("\\copy \"SchedulerTable\" (%1) FROM '%2' WITH (FORMAT csv)\n")
                  .arg(columnList(c.dialect()), path),
              psqlEnvironment(s));
    QFile::remove(path);
}

// Fresh statistics for the query planner after the fill.
inline void tidy(db::Connection& c) {
    // SQLite's ANALYZE covers the whole database; PostgreSQL vacuums and analyses the two tables
    // by name.
    if (c.provider() == db::Provider::SQLite)
        c.executeBatch(QStringLiteral("ANALYZE"));
    else
        c.executeBatch(QStringLiteral("VACUUM ANALYZE \"SchedulerTable\", \"ResourcesTable\""));
}

}  // namespace benchevents
