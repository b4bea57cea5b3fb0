#pragma once

#include "platform/db/connectionsettings.h"
#include "platform/db/errors.h"

#include <QString>

namespace db {
class Connection;
}

// An existing file that is not a database of this program: it is refused and left untouched.
class ForeignDatabaseError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The connection values the program keeps in Settings.ini: provider, server, database, user and
// password. With no provider and no server named, the embedded SQLite database is meant.
class ConnectionParams {
public:
    ConnectionParams() = default;

    const QString& GetProvider() const { return provider_; }
    void SetProvider(const QString& value) { provider_ = value; }
    const QString& GetDataSource() const { return dataSource_; }
    void SetDataSource(const QString& value) { dataSource_ = value; }
    const QString& GetDataBase() const { return dataBase_; }
    void SetDataBase(const QString& value) { dataBase_ = value; }
    const QString& GetUserID() const { return userID_; }
    void SetUserID(const QString& value) { userID_ = value; }
    const QString& GetPassWord() const { return passWord_; }
    void SetPassWord(const QString& value) { passWord_ = value; }

    // All five compared exactly.
    bool operator==(const ConnectionParams&) const = default;

    // Whether these values mean the embedded default database.
    bool IsEmbeddedDefault() const;
    // The settings a connection opens with; `embeddedFile` is the default database's path.
    db::ConnectionSettings ToSettings(const QString& embeddedFile, int timeoutSeconds) const;

    // Opens the given connection (or a temporary one) with these values. An SQLite database that
    // does not exist is not created; an existing file must be a database of this program or
    // empty, and an empty one gets the schema first. Throws DatabaseError, ForeignDatabaseError
    // for a file of another kind.
    void OpenConnection(db::Connection* connection, int timeoutSeconds,
                        const QString& embeddedFile = {}) const;
    // Whether a temporary connection opens with these values; writes no schema. A refused file
    // raises ForeignDatabaseError; other errors than database errors propagate.
    bool TestConnection(int timeoutSeconds, const QString& embeddedFile = {}) const;

    // What an existing SQLite file holds, read without writing to it.
    enum class FileContent { Empty, Agendix, Foreign, NotADatabase };
    // Throws DatabaseError when the file cannot be read.
    static FileContent InspectSqliteFile(const QString& path);

    // Leading and trailing blanks and control characters removed.
    static QString Trimmed(const QString& value);

private:
    void Open(db::Connection* connection, int timeoutSeconds, const QString& embeddedFile,
              bool createSchema) const;

    QString provider_;
    QString dataSource_;
    QString dataBase_;
    QString userID_;
    QString passWord_;
};
