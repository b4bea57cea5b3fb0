#include "connectionparams.h"

#include "platform/db/connection.h"

#include <QFileInfo>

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
            throw DatabaseError(QStringLiteral("Unknown database provider '%1'.").arg(provider_));
    }
    // A server named without a provider: the sites before the provider setting ran SQL Server.
    s.provider = provider.value_or(db::Provider::SQLServer);
    s.server = dataSource_;
    s.database = dataBase_;
    s.user = userID_;
    s.password = passWord_;
    return s;
}

void ConnectionParams::OpenConnection(db::Connection* connection, int timeoutSeconds,
                                      const QString& embeddedFile) const {
    const db::ConnectionSettings s = ToSettings(embeddedFile, timeoutSeconds);
    if (s.provider == db::Provider::SQLite) {
        if (s.database.isEmpty() || !QFileInfo(s.database).isFile())
            throw DatabaseError(
                QStringLiteral("The database file '%1' does not exist.").arg(s.database));
    } else if (s.server.trimmed().isEmpty()) {
        throw DatabaseError(QStringLiteral("No database server is given."));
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
        OpenConnection(&temporary, timeoutSeconds, embeddedFile);
        temporary.close();
        return true;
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
