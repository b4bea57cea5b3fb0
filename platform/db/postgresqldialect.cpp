/*
 * Adapts the generic dialect to PostgreSQL through the QPSQL driver. It splits the server setting
 * into host and port, sets session options, and quotes names. It builds catalog queries and
 * RETURNING inserts, and binds date-times and UUIDs as text. It also turns libpq's errors into
 * connection-lost decisions and readable connect failures. splitServer serves both configure and
 * connectFailure, so both read the same host.
 */
#include "postgresqldialect.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTimeZone>
#include <QUuid>

namespace db {

std::pair<QString, int> splitServer(const QString& server) {
    const QString s = server.trimmed();
    // A comma always separates the port; a colon does only when it is the sole colon, so "::1"
    // (two colons) stays whole.
    qsizetype at = s.lastIndexOf(u',');
    if (at < 0 && s.count(u':') == 1)
        at = s.indexOf(u':');
    // at > 0 requires a non-empty host. An unparsable or out-of-range port returns the whole
    // trimmed text with port 0: "db1:5433" gives ("db1", 5433), while "db1,abc" gives ("db1,abc",
    // 0).
    if (at > 0) {
        bool ok = false;
        const int port = s.mid(at + 1).trimmed().toInt(&ok);
        if (ok && port > 0 && port < 65536)
            return {s.left(at).trimmed(), port};
    }
    return {s, 0};
}

void PostgresqlDialect::configure(QSqlDatabase& database,
                                  const ConnectionSettings& settings) const {
    const auto [host, port] = splitServer(settings.server);
    database.setHostName(host);
    if (port > 0)
        database.setPort(port);
    database.setDatabaseName(settings.database);
    database.setUserName(settings.user);
    database.setPassword(settings.password);
    // A timeout below one second is raised to one, because libpq treats a connect_timeout of 0 as
    // waiting without limit.
    database.setConnectOptions(
        QStringLiteral("connect_timeout=%1").arg(qMax(1, settings.timeoutSeconds)));
}

QStringList PostgresqlDialect::sessionSetup() const {
    // Stamps written by triggers use the workstation's wall clock, like the event times.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    QStringList setup;
    // Notices ("... does not exist, skipping") are for a person at psql; the driver would print
    // them on the program's error output.
    setup << QStringLiteral("SET client_min_messages = warning");
    // The program's queries are index lookups returning a few thousand rows at most; starting
    // parallel workers for them costs more than the query (70 ms against 6 ms for a week).
    setup << QStringLiteral("SET max_parallel_workers_per_gather = 0");
    // The zone is set only when the system reports a name Qt recognises; otherwise the server's
    // default zone stays.
    if (!zone.isEmpty() && QTimeZone(zone).isValid()) {
        QString name = QString::fromLatin1(zone);
        // Single quotes are doubled so the name stays one SQL string literal.
        name.replace(u'\'', QStringLiteral("''"));
        setup << QStringLiteral("SET TIME ZONE '%1'").arg(name);
    }
    return setup;
}

QString PostgresqlDialect::quoteIdentifier(const QString& name) const {
    QString escaped = name;
    // Embedded double quotes are doubled, so a"b becomes "a""b".
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString PostgresqlDialect::tableExistsQuery() const {
    // Both names are lower-cased, so a table created under a quoted mixed-case name is found
    // whatever case the caller passes; only the current schema is searched.
    return QStringLiteral(
        "SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() "
        "AND lower(table_name) = lower(:name)");
}

QString PostgresqlDialect::columnExistsQuery() const {
    return QStringLiteral(
        "SELECT count(*) FROM information_schema.columns WHERE table_schema = current_schema() "
        "AND lower(table_name) = lower(:table) AND lower(column_name) = lower(:column)");
}

QString PostgresqlDialect::insertReturningIdentity(const QString& table, const QStringList& columns,
                                                   const QStringList& placeholders,
                                                   const QString& identityColumn) const {
    return insertStatement(table, columns, placeholders) + QStringLiteral(" RETURNING ") +
           quoteIdentifier(identityColumn);
}

QString PostgresqlDialect::equalsReadValue(const QString& quotedColumn, const QVariant& value,
                                           const QString& placeholder,
                                           QVariantMap& bindings) const {
    // A non-null date-time matches any stored value strictly within one millisecond either side.
    // For a read value of 12:00:00.123 the bounds are .122 and .124, so a stored 12:00:00.123456
    // matches.
    if (!value.isNull() && value.typeId() == QMetaType::QDateTime) {
        // timestamp keeps microseconds, QDateTime milliseconds.
        const QDateTime v = value.toDateTime();
        bindings.insert(placeholder + QStringLiteral("_lo"), toDatabase(v.addMSecs(-1)));
        bindings.insert(placeholder + QStringLiteral("_hi"), toDatabase(v.addMSecs(1)));
        return QStringLiteral("(%1 > %2_lo AND %1 < %2_hi)").arg(quotedColumn, placeholder);
    }
    // Other values, including a null date-time, use the base dialect's comparison.
    return Dialect::equalsReadValue(quotedColumn, value, placeholder, bindings);
}

QVariant PostgresqlDialect::toDatabase(const QVariant& value) const {
    if (value.isNull())
        return value;
    // Only non-null date-times and UUIDs are rewritten; nulls and all other types are bound
    // unchanged.
    switch (value.typeId()) {
        case QMetaType::QDateTime:
            // Sent as wall-clock text so no time zone conversion applies.
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        case QMetaType::QUuid:
            return value.toUuid().toString(QUuid::WithoutBraces);
        default:
            return value;
    }
}

bool PostgresqlDialect::isConnectionLost(const QSqlError& error) const {
    // The base dialect's checks come first; this adds PostgreSQL's SQLSTATEs and libpq's messages.
    if (Dialect::isConnectionLost(error))
        return true;
    // Class 08 is connection exception; 57P01 to 57P03 mean the server shut down or restarts.
    const QString state = error.nativeErrorCode();
    if (state.startsWith(u"08") || state == u"57P01" || state == u"57P02" || state == u"57P03")
        return true;
    // Any other SQLSTATE means the server answered, so the message text is not searched.
    if (!state.isEmpty())
        return false;
    // libpq reports a broken socket as a message without a SQLSTATE.
    const QString text = error.databaseText() + u'\n' + error.driverText();
    for (const char* marker :
         {"server closed the connection", "no connection to the server",
          "could not send data to server", "could not receive data from server",
          "terminating connection", "connection to server"}) {
        if (text.contains(QLatin1StringView(marker), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString PostgresqlDialect::connectFailure(const QSqlError& error,
                                          const ConnectionSettings& settings) const {
    // libpq reports a failed connect as text only (no SQLSTATE): "connection to server at ...
    // failed: FATAL:  password authentication failed for user ...".
    const QString text = error.databaseText();
    const auto has = [&text](const char* marker) {
        return text.contains(QLatin1StringView(marker), Qt::CaseInsensitive);
    };
    const QString server = settings.server.trimmed();
    // Checks run in order and the first marker found decides; a missing role reads as a refused
    // user name.
    if (has("password authentication failed") || has("no password supplied") ||
        has("authentication failed for user") || (has("role \"") && has("\" does not exist")))
        return QStringLiteral("The server refused the user name or password.");
    if (has("connection refused"))
        return QStringLiteral("No database server is listening at %1.").arg(server);
    if (has("timeout expired"))
        return QStringLiteral("The database server at %1 did not answer within %2 seconds.")
            .arg(server)
            .arg(qMax(1, settings.timeoutSeconds));
    // Only this message strips the port, through splitServer; the others show the trimmed server
    // setting as entered.
    if (has("could not translate host name"))
        return QStringLiteral("The server name %1 is not known.").arg(splitServer(server).first);
    if (has("no route to host") || has("network is unreachable"))
        return QStringLiteral("The database server at %1 cannot be reached from here.").arg(server);
    if (has("database \"") && has("\" does not exist"))
        return QStringLiteral("The database '%1' does not exist on the server.")
            .arg(settings.database);
    if (has("no pg_hba.conf entry"))
        return QStringLiteral("The server does not admit this user from this workstation.");
    // Anything else: the server's reason after libpq's own prefix.
    QString reason = text.section(u'\n', 0, 0);
    const qsizetype failed = reason.lastIndexOf(QStringLiteral("failed: "));
    if (failed >= 0)
        reason = reason.mid(failed + 8);
    for (const char* severity : {"FATAL:", "ERROR:"}) {
        if (reason.trimmed().startsWith(QLatin1StringView(severity)))
            reason = reason.trimmed().mid(int(qstrlen(severity)));
    }
    // The cleaned reason replaces the database text in a copy of the error, which the base dialect
    // then formats.
    return Dialect::connectFailure(
        QSqlError(error.driverText(), reason.trimmed(), error.type(), error.nativeErrorCode()),
        settings);
}

}  // namespace db
