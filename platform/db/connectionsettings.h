#pragma once

#include <QString>

#include <optional>

namespace db {

enum class Provider { SQLite, PostgreSQL, SQLServer };

// "SQLite", "PostgreSQL", "SQLServer".
QString providerName(Provider provider);
// Case-insensitive; also accepts "SQL Server". Empty optional for an unknown name.
std::optional<Provider> providerFromName(const QString& name);

// What a connection needs to open a backend. For SQLite `database` is the file path; for the
// servers `server` is "host", "host:port" or "host,port".
struct ConnectionSettings {
    Provider provider = Provider::SQLite;
    QString server;
    QString database;
    QString user;
    QString password;
    int timeoutSeconds = 15;

    bool operator==(const ConnectionSettings&) const = default;
};

}  // namespace db
