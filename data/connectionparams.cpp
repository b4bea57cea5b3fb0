#include "connectionparams.h"

#include "schemacreator.h"

#include "platform/db/connection.h"
#include "platform/db/sqlitefilelocks.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QAtomicInt inspectionCounter;

// SQLITE_NOTADB: the file does not start with SQLite's header.
constexpr int kSqliteNotADatabase = 26;

// Tables every database of this program has had since its first version, for databases older
// than the version table.
const QStringList& agendixTables() {
    static const QStringList tables{
        QStringLiteral("schedulertable"), QStringLiteral("resourcestable"),
        QStringLiteral("plannerusers"), QStringLiteral("plannerpermissions"),
        QStringLiteral("planneruseraccess")};
    return tables;
}

}  // namespace

bool ConnectionParams::IsEmbeddedDefault() const {
    return Trimmed(provider_).isEmpty() && Trimmed(dataSource_).isEmpty();
}

db::ConnectionSettings ConnectionParams::ToSettings(const QString& embeddedFile,
                                                    int timeoutSeconds) const {
    db::ConnectionSettings s;
    s.timeoutSeconds = timeoutSeconds;
    if (IsEmbeddedDefault()) {
        s.provider = db::Provider::SQLite;
        s.database = embeddedFile;
        return s;
    }
    const auto provider = db::providerFromName(provider_);
    if (!provider) {
        if (!provider_.trimmed().isEmpty())
            throw ConnectError(
                QStringLiteral("The database provider '%1' is not known.").arg(provider_));
    }
    // A server named without a provider: the sites before the provider setting ran SQL Server.
    s.provider = provider.value_or(db::Provider::SQLServer);
    s.server = dataSource_;
    s.database = dataBase_;
    s.user = userID_;
    s.password = passWord_;
    return s;
}

ConnectionParams::FileContent ConnectionParams::InspectSqliteFile(const QString& path) {
    // Read through SQLite alone: the file may be open in this process already, and a descriptor
    // opened and closed beside SQLite would end the process's classic locks on it. SQLite tells
    // a file that is no database by its header; an empty file is an empty database.
    db::holdSqliteLocksPerFile();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        throw DatabaseError(QStringLiteral("The database file '%1' cannot be read: %2")
                                .arg(path, info.exists() ? QStringLiteral("Permission denied")
                                                         : QStringLiteral("No such file")));
    // A bare connection: ours would switch the journal mode, which writes the file. (A read-only
    // one would leave the log files of a database in write-ahead mode behind.)
    const QString name =
        QStringLiteral("agendix-inspection-%1").arg(inspectionCounter.fetchAndAddRelaxed(1) + 1);
    const auto remove = qScopeGuard([&name] { QSqlDatabase::removeDatabase(name); });
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    database.setDatabaseName(path);
    QStringList objects;
    QSqlError failure;
    if (database.open()) {
        QSqlQuery query(database);
        if (query.exec(QStringLiteral("SELECT lower(name) FROM sqlite_master"))) {
            while (query.next())
                objects << query.value(0).toString();
        } else {
            failure = query.lastError();
        }
    } else {
        failure = database.lastError();
    }
    database.close();
    database = QSqlDatabase();
    if (failure.isValid()) {
        bool numbered = false;
        const int code = failure.nativeErrorCode().toInt(&numbered);
        if (numbered && (code & 0xff) == kSqliteNotADatabase)
            return FileContent::NotADatabase;
        throw DatabaseError(
            QStringLiteral("The database file '%1' cannot be read: %2").arg(path, failure.text()));
    }

    if (objects.isEmpty())
        return FileContent::Empty;
    if (objects.contains(QStringLiteral("dbversion")))
        return FileContent::Agendix;
    for (const QString& table : agendixTables()) {
        if (!objects.contains(table))
            return FileContent::Foreign;
    }
    return FileContent::Agendix;
}

void ConnectionParams::OpenConnection(db::Connection* connection, int timeoutSeconds,
                                      const QString& embeddedFile) const {
    Open(connection, timeoutSeconds, embeddedFile, true);
}

void ConnectionParams::Open(db::Connection* connection, int timeoutSeconds,
                            const QString& embeddedFile, bool createSchema) const {
    const db::ConnectionSettings s = ToSettings(embeddedFile, timeoutSeconds);
    if (s.provider == db::Provider::SQLite) {
        if (s.database.isEmpty() || !QFileInfo(s.database).isFile())
            throw ConnectError(
                QStringLiteral("The database file '%1' does not exist.").arg(s.database));
        // Checked before the connection opens: opening runs the migration scripts.
        switch (InspectSqliteFile(s.database)) {
            case FileContent::NotADatabase:
                throw ForeignDatabaseError(
                    QStringLiteral("The file '%1' is not a database.").arg(s.database));
            case FileContent::Foreign:
                throw ForeignDatabaseError(
                    QStringLiteral("The file '%1' is not an Agendix database: it holds the "
                                   "tables of another program. Choose an Agendix database or "
                                   "an empty file.")
                        .arg(s.database));
            case FileContent::Empty:
                if (createSchema) {
                    db::Connection setup;
                    setup.open(s);
                    SchemaCreator::create(setup, SchemaCreator::Options{});
                    setup.close();
                }
                break;
            case FileContent::Agendix:
                break;
        }
    } else if (s.server.trimmed().isEmpty()) {
        throw ConnectError(QStringLiteral("No database server is given."));
    }
    if (connection != nullptr) {
        connection->open(s);
        return;
    }
    db::Connection temporary;
    temporary.open(s);
    temporary.close();
}

bool ConnectionParams::TestConnection(int timeoutSeconds, const QString& embeddedFile) const {
    try {
        db::Connection temporary;
        Open(&temporary, timeoutSeconds, embeddedFile, false);
        temporary.close();
        return true;
    } catch (const ForeignDatabaseError&) {
        throw;
    } catch (const DatabaseError&) {
        return false;
    }
}

QString ConnectionParams::Trimmed(const QString& value) {
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end &&
           (value[begin].isSpace() || value[begin].category() == QChar::Other_Control))
        ++begin;
    while (end > begin &&
           (value[end - 1].isSpace() || value[end - 1].category() == QChar::Other_Control))
        --end;
    return value.mid(begin, end - begin);
}
