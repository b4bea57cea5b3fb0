/*
 * Implements the SQLite dialect on top of Qt's QSQLITE driver, reaching past the driver to the raw
 * sqlite3 connection and statement for facts QtSql does not expose. configure and configureReopen
 * set the file name and busy time-out and install per-file locks before anything opens the file.
 * Values go out through toDatabase: date-times become millisecond text, bools become 0/1 and UUIDs
 * lose their braces. They come back through columnType and fromDatabase, which turn date text into
 * QDateTime for columns whose declared type names a date or time. Change counting, batch execution
 * and lost-file detection call SQLite directly, and fall back to the base Dialect when no handle
 * can be had.
 */
#include "sqlitedialect.h"

#include "sqlitefilelocks.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QUrl>
#include <QUuid>

#include <sqlite3.h>

namespace db {

namespace {

// Takes the sqlite3 connection out of the driver's handle variant. It returns null when the
// variant is invalid or holds another type, and every caller then falls back to a path that needs
// no handle.
sqlite3* handleOf(const QSqlDatabase& database) {
    const QVariant v = database.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.data());
}

// Same as handleOf but for the prepared statement behind a query; a query without a result gives
// null.
sqlite3_stmt* statementOf(const QSqlQuery& query) {
    const QSqlResult* result = query.result();
    if (result == nullptr)
        return nullptr;
    const QVariant v = result->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(v.data());
}

// Reads count decimal digits starting at index at, so "42" gives 4*10+2 = 42. A non-digit sets *ok
// to false and yields 0. *ok is never set back to true, so one failure across a chain of calls
// sticks. The caller must keep at+count within the string.
int digits(QStringView s, qsizetype at, int count, bool* ok) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[at + i];
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

}  // namespace

// holdSqliteLocksPerFile has to run before the driver opens the file, or that file keeps
// per-process locks. The time-out is converted from seconds to milliseconds with negatives clamped
// to 0, so 5 becomes QSQLITE_BUSY_TIMEOUT=5000.
void SqliteDialect::configure(QSqlDatabase& database, const ConnectionSettings& settings) const {
    holdSqliteLocksPerFile();
    database.setDatabaseName(settings.database);
    database.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(0, settings.timeoutSeconds) * 1000));
}

QStringList SqliteDialect::sessionSetup() const {
    // Write-ahead logging: a commit costs one sync, and readers do not wait for a writer.
    return {QStringLiteral("PRAGMA foreign_keys = ON"),
            QStringLiteral("PRAGMA journal_mode = WAL")};
}

// Doubles each embedded double quote, so a"b becomes "a""b" and the name cannot end the quoting
// early.
QString SqliteDialect::quoteIdentifier(const QString& name) const {
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

// Matches the table name case-insensitively through the bound :name.
QString SqliteDialect::tableExistsQuery() const {
    return QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(:name)");
}

QString SqliteDialect::columnExistsQuery() const {
    return QStringLiteral(
        "SELECT count(*) FROM pragma_table_info(:table) WHERE lower(name) = lower(:column)");
}

// A null value gives IS NULL and adds no binding. Any other value is bound in its stored form, via
// toDatabase, under the caller's placeholder.
QString SqliteDialect::equalsReadValue(const QString& quotedColumn, const QVariant& value,
                                       const QString& placeholder, QVariantMap& bindings) const {
    if (value.isNull())
        return quotedColumn + QStringLiteral(" IS NULL");
    bindings.insert(placeholder, toDatabase(value));
    // The same moment may be stored as "10:00:00" or "10:00:00.000"; compare the moments.
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return QStringLiteral("julianday(%1) = julianday(%2)").arg(quotedColumn, placeholder);
    return quotedColumn + QStringLiteral(" = ") + placeholder;
}

QString SqliteDialect::formatDateTime(const QDateTime& value) {
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Returns an invalid QDateTime on any shape mismatch. The length checks come before each digits
// call, so no index ever passes the end of the string.
QDateTime SqliteDialect::parseDateTime(QStringView s) {
    const qsizetype n = s.size();
    if (n < 10 || s[4] != u'-' || s[7] != u'-')
        return {};
    bool ok = true;
    const int year = digits(s, 0, 4, &ok);
    const int month = digits(s, 5, 2, &ok);
    const int day = digits(s, 8, 2, &ok);
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (n > 10) {
        // A time part needs at least "HH:mm" (length 16) with ':' at index 13, separated by a
        // blank or 'T'.
        if ((s[10] != u' ' && s[10] != u'T') || n < 16 || s[13] != u':')
            return {};
        hour = digits(s, 11, 2, &ok);
        minute = digits(s, 14, 2, &ok);
        if (n > 16) {
            if (s[16] != u':' || n < 19)
                return {};
            second = digits(s, 17, 2, &ok);
            if (n > 19) {
                if (s[19] != u'.' || n < 21)
                    return {};
                // Up to milliseconds; further digits are cut.
                const qsizetype fraction = qMin<qsizetype>(3, n - 20);
                msec = digits(s, 20, static_cast<int>(fraction), &ok);
                // Scales short fractions to milliseconds: ".5" gives 5, then times 10 twice, which
                // is 500 ms.
                for (qsizetype i = fraction; i < 3; ++i)
                    msec *= 10;
                // Digits after the third are only checked to be digits and then dropped, so
                // ".12345" gives 123 ms, while ".123x" fails.
                for (qsizetype i = 20 + fraction; i < n && ok; ++i)
                    ok = s[i] >= u'0' && s[i] <= u'9';
            }
        }
    }
    if (!ok)
        return {};
    // QDate and QTime validity reject out-of-range parts such as month 13 or hour 24 that passed
    // the digit checks.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

// Dates are stored as midnight date-times, so they compare and parse like DATETIME text. Times are
// stored alone as HH:mm:ss.zzz. A null value is returned unchanged.
QVariant SqliteDialect::toDatabase(const QVariant& value) const {
    if (value.isNull())
        return value;
    switch (value.typeId()) {
        case QMetaType::QDateTime:
            return formatDateTime(value.toDateTime());
        case QMetaType::QDate:
            return formatDateTime(QDateTime(value.toDate(), QTime(0, 0)));
        case QMetaType::QTime:
            return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        case QMetaType::Bool:
            return value.toBool() ? 1 : 0;
        case QMetaType::QUuid:
            return value.toUuid().toString(QUuid::WithoutBraces);
        default:
            return value;
    }
}

// sqlite3_column_decltype gives null for expressions and computed columns, which go to the base
// Dialect. The tests run in order, so DATETIME or TIMESTAMP become QDateTime before the INT test,
// while INTEGER, BIGINT and BOOLEAN become LongLong.
QMetaType SqliteDialect::columnType(const QSqlQuery& query, int column) const {
    sqlite3_stmt* stmt = statementOf(query);
    const char* declared = stmt != nullptr ? sqlite3_column_decltype(stmt, column) : nullptr;
    if (declared == nullptr)
        return Dialect::columnType(query, column);
    const QByteArray type = QByteArray(declared).toUpper();
    if (type.contains("DATE") || type.contains("TIME"))
        return QMetaType(QMetaType::QDateTime);
    if (type.contains("INT") || type == "BIT" || type.contains("BOOL"))
        return QMetaType(QMetaType::LongLong);
    if (type.contains("REAL") || type.contains("FLOA") || type.contains("DOUB") ||
        type.contains("NUMERIC") || type.contains("DECIMAL"))
        return QMetaType(QMetaType::Double);
    if (type.contains("BLOB") || type.contains("IMAGE") || type.contains("BINARY"))
        return QMetaType(QMetaType::QByteArray);
    if (type.contains("VARIANT") || type.isEmpty())
        return QMetaType();  // values keep the type they were stored with
    return QMetaType(QMetaType::QString);
}

// Only text read from a column typed as QDateTime is parsed. Text that does not parse is returned
// as read rather than as null.
QVariant SqliteDialect::fromDatabase(const QVariant& raw, QMetaType declared) const {
    if (declared.id() == QMetaType::QDateTime && raw.typeId() == QMetaType::QString) {
        const QDateTime parsed = parseDateTime(raw.toString());
        return parsed.isValid() ? QVariant(parsed) : raw;
    }
    return raw;
}

// The connection's running total of changed rows, or 0 without a handle. Callers pass it as before
// to rowsAffected.
qint64 SqliteDialect::changeCounter(const QSqlDatabase& database) const {
    sqlite3* db = handleOf(database);
    return db != nullptr ? sqlite3_total_changes64(db) : 0;
}

qint64 SqliteDialect::rowsAffected(const QSqlDatabase& database, const QSqlQuery& query,
                                   qint64 before) const {
    // The statement's own rows. A statement on a view that an INSTEAD OF trigger handled counts
    // none itself, and the connection's total also holds every row the nested triggers stamped,
    // so it cannot tell how many view rows matched: changes there mean the row was found.
    sqlite3* db = handleOf(database);
    if (db == nullptr)
        return query.numRowsAffected();
    // The row count of the most recent INSERT, UPDATE or DELETE on this connection.
    const qint64 own = sqlite3_changes64(db);
    if (own > 0)
        return own;
    // For example, with before at 10, a total now of 12 and own at 0, the view's triggers changed
    // rows, so the result is 1.
    return sqlite3_total_changes64(db) > before ? 1 : 0;
}

// sqlite3_exec runs every statement in sql in order and stops at the first failure. The SQLite
// code is kept as the native error code, which is what isConnectionLost parses back.
QSqlError SqliteDialect::executeBatch(QSqlDatabase& database, QSqlQuery& query,
                                      const QString& sql) const {
    sqlite3* db = handleOf(database);
    if (db == nullptr)
        return Dialect::executeBatch(database, query, sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return {};
    const QString text = message != nullptr ? QString::fromUtf8(message) : QString();
    // SQLite allocates the message itself, so it must be freed with sqlite3_free; the call is also
    // made when message is null.
    sqlite3_free(message);
    return QSqlError(QString(), text, QSqlError::StatementError, QString::number(rc));
}

bool SqliteDialect::isConnectionLost(const QSqlError& error) const {
    // Qt's driver files every failed statement (a constraint, a busy file) as a connection
    // error: only the SQLite code tells a lost file apart.
    bool ok = false;
    // A non-numeric code means the error did not come from executeBatch's SQLite code, so the base
    // rules decide.
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return Dialect::isConnectionLost(error);
    // The file cannot be opened or read any more, or what is there now is no database.
    switch (code & 0xff) {
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
        case SQLITE_NOTADB:
            return true;
        default:
            // SQLITE_READONLY_DBMOVED is an extended code, so it is compared whole.
            return code == SQLITE_READONLY_DBMOVED;
    }
}

// Returns an empty string when the file is still linked or when no handle or file-control answer
// is available.
QString SqliteDialect::brokenLink(const QSqlDatabase& database,
                                  const ConnectionSettings& settings) const {
    // An open file that was moved, deleted or replaced stays readable and writable through its
    // handle, but what is written there no longer reaches the database at the path.
    sqlite3* db = handleOf(database);
    if (db == nullptr)
        return {};
    int moved = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved)
        return {};
    return QStringLiteral("The database file %1 has been moved, replaced or deleted.")
        .arg(QDir::toNativeSeparators(settings.database));
}

// Empty and ":memory:" names are not files, so they keep the plain configuration.
void SqliteDialect::configureReopen(QSqlDatabase& database,
                                    const ConnectionSettings& settings) const {
    configure(database, settings);
    if (settings.database.isEmpty() || settings.database == u":memory:")
        return;
    // mode=rw: a file that is still missing must not come back as a new, empty database.
    database.setDatabaseName(QUrl::fromLocalFile(QFileInfo(settings.database).absoluteFilePath())
                                 .toString(QUrl::FullyEncoded) +
                             QStringLiteral("?mode=rw"));
    // The URI flag is appended after the busy time-out set by configure, so both options apply.
    database.setConnectOptions(database.connectOptions() + QStringLiteral(";QSQLITE_OPEN_URI"));
}

}  // namespace db
