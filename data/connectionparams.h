#pragma once

#include "platform/db/connectionsettings.h"

#include <QString>

namespace db {
class Connection;
}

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
    // does not exist is not created. Throws DatabaseError.
    void OpenConnection(db::Connection* connection, int timeoutSeconds,
                        const QString& embeddedFile = {}) const;
    // Whether a temporary connection opens with these values; other errors than database errors
    // propagate.
    bool TestConnection(int timeoutSeconds, const QString& embeddedFile = {}) const;

    // Leading and trailing blanks and control characters removed.
    static QString Trimmed(const QString& value);

private:
    QString provider_;
    QString dataSource_;
    QString dataBase_;
    QString userID_;
    QString passWord_;
};
