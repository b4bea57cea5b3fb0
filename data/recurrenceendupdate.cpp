/*
 * Pages through rows of SchedulerTable whose EventType is 1 that have recurrence information but
 * no RecurrenceEnd, ordered by GUID. For each row it computes the series end with the scheduler's
 * occurrence calculator. The ends of one page are written in one transaction. The first page comes
 * from the plain query, and each later page asks for GUIDs above the last one read.
 */
#include "recurrenceendupdate.h"

#include "platform/db/connection.h"
#include "platform/scheduler/occurrencecalculator.h"

#include <QDateTime>
#include <QList>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStringList>

#include <utility>

namespace {

// Date-times come as date-times, or as text where the backend stores them so.
QDateTime dateTimeOf(const QVariant& value) {
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString().trimmed();
    // QDateTime::fromString needs an exact match, so the formats are tried in turn. Text with
    // minutes but no seconds fails the first four and matches the fifth. Text that fits none gives
    // an invalid date-time, which is passed on to seriesEnd as it is.
    for (const QString& format :
         {QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
          QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
          QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime dt = QDateTime::fromString(text, format);
        if (dt.isValid())
            return dt;
    }
    return {};
}

}  // namespace

int RecurrenceEndUpdate::run(db::Connection& connection, int batchSize) {
    const db::Dialect& d = connection.dialect();
    const auto n = [&d](const char* name) { return d.quoteIdentifier(QString::fromLatin1(name)); };
    // Only SQL Server gets the dbo schema prefix; other providers use the bare table name.
    const QString table = connection.provider() == db::Provider::SQLServer
                              ? d.quoteName(QStringLiteral("dbo.SchedulerTable"))
                              : d.quoteName(QStringLiteral("SchedulerTable"));
    // A batch size of 0 or less becomes 1. With a limit of 0, every page would be empty, read <
    // size would never hold, and the loop would not end.
    const int size = qMax(batchSize, 1);
    const QString limit = QString::number(size);
    const QString columns = QStringLiteral("%1, %2, %3, %4")
                                .arg(n("GUID"), n("RecurrenceInfo"), n("Start"), n("Finish"));
    const QString condition = QStringLiteral("%1 = 1 AND %2 IS NULL AND %3 IS NOT NULL")
                                  .arg(n("EventType"), n("RecurrenceEnd"), n("RecurrenceInfo"));
    // SQL Server limits rows with TOP, the other providers with LIMIT. Both templates share the
    // same placeholders, so one arg() list fits either.
    const QString first = connection.provider() == db::Provider::SQLServer
                              ? QStringLiteral("SELECT TOP (%1) %2 FROM %3 WHERE %4 ORDER BY %5")
                                    .arg(limit, columns, table, condition, n("GUID"))
                              : QStringLiteral("SELECT %2 FROM %3 WHERE %4 ORDER BY %5 LIMIT %1")
                                    .arg(limit, columns, table, condition, n("GUID"));
    // Keyed by GUID, so that patterns left without an end are not read again.
    const QString next =
        connection.provider() == db::Provider::SQLServer
            ? QStringLiteral("SELECT TOP (%1) %2 FROM %3 WHERE %4 AND %5 > :After ORDER BY %5")
                  .arg(limit, columns, table, condition, n("GUID"))
            : QStringLiteral("SELECT %2 FROM %3 WHERE %4 AND %5 > :After ORDER BY %5 LIMIT %1")
                  .arg(limit, columns, table, condition, n("GUID"));
    const QString update = QStringLiteral("UPDATE %1 SET %2 = :End WHERE %3 = :GUID")
                               .arg(table, n("RecurrenceEnd"), n("GUID"));

    int written = 0;
    // The last GUID read. It stays null until the first page, and that choice selects the first
    // query over next.
    QVariant after;
    for (;;) {
        QList<std::pair<QVariant, QDateTime>> ends;
        int read = 0;
        {
            QSqlQuery query = after.isNull()
                                  ? connection.execute(first, {}, QStringLiteral("RecurrenceEnds"))
                                  : connection.execute(next, {{QStringLiteral(":After"), after}},
                                                       QStringLiteral("RecurrenceEnds"));
            while (query.next()) {
                ++read;
                // Taken from every row, including ones skipped or left without an end. So the next
                // page begins after this whole page, and such rows are not read again in this run.
                after = query.value(0);
                const QString text = query.value(1).toString();
                // The condition excludes only NULL, so blank text still arrives here and is passed
                // over.
                if (text.trimmed().isEmpty())
                    continue;
                try {
                    const scheduler::RecurrenceInfo info = scheduler::RecurrenceInfo::decode(text);
                    const std::optional<QDateTime> end = scheduler::seriesEnd(
                        info, dateTimeOf(query.value(2)), dateTimeOf(query.value(3)));
                    // seriesEnd gives no value for an endless series, and that row keeps NULL.
                    if (end)
                        ends.append({after, *end});
                } catch (const scheduler::RecurrenceError&) {
                    // Unreadable information: the series stays without an end, so it is loaded.
                }
            }
        }
        // The braces above close the read query before the writes and the transaction begin.
        if (!ends.isEmpty()) {
            connection.transaction();
            // If an update or the commit throws, the guard rolls back. A failing rollback is
            // swallowed, so the first exception is the one that propagates. The guard is dismissed
            // only after a successful commit.
            auto rollback = qScopeGuard([&connection] {
                try {
                    connection.rollback();
                } catch (...) {
                    // The error being thrown is the one worth reporting.
                }
            });
            for (const auto& [guid, end] : std::as_const(ends))
                connection.execute(update,
                                   {{QStringLiteral(":End"), end}, {QStringLiteral(":GUID"), guid}},
                                   QStringLiteral("SetRecurrenceEnd"));
            connection.commit();
            rollback.dismiss();
            written += int(ends.size());
        }
        // A short page means no rows remain. A full page is always followed by another query: with
        // a batch of 500 and 1000 matching rows, the pages hold 500, 500 and 0.
        if (read < size)
            break;
    }
    return written;
}
