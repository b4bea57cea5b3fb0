#pragma once

#include "platform/db/connection.h"
#include "platform/db/connectionsettings.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// The backends this test run covers: the one AGENDIX_TEST_BACKEND names ("sqlite",
// "postgresql", "sqlserver"), or SQLite alone when it is unset.
QList<db::Provider> selectedBackends();

// Whether a backend can be reached in this run; otherwise `reason` says what is missing.
// SQLite always can; PostgreSQL needs AGENDIX_TEST_PG_ENV (written by scripts/pgserver);
// SQL Server needs AGENDIX_TEST_MSSQL ("server=HOST[:PORT];user=U;password=P").
bool backendAvailable(db::Provider provider, QString* reason = nullptr);

// Adds one QTest data row per selected backend, in a column named "provider".
void addBackendRows();

// A fresh, empty database of the given backend, dropped again on destruction.
class TestDatabase {
public:
    explicit TestDatabase(db::Provider provider);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const db::ConnectionSettings& settings() const { return settings_; }
    // A new open connection to this database.
    std::unique_ptr<db::Connection> connect() const;

private:
    db::ConnectionSettings settings_;
    db::ConnectionSettings admin_;
    QTemporaryDir dir_;
};

// Runs a backend test: exits 77 (skipped) when the selected backend is not configured, unless
// the run requires it (AGENDIX_TEST_REQUIRE_PG=1 for PostgreSQL), in which case it fails.
int runBackendTest(QObject& test, int argc, char** argv);

}  // namespace testsupport

Q_DECLARE_METATYPE(db::Provider)

#define AGENDIX_BACKEND_TEST_MAIN(TestClass)                  \
    int main(int argc, char** argv) {                         \
        QApplication app(argc, argv);                         \
        TestClass test;                                       \
        return testsupport::runBackendTest(test, argc, argv); \
    }
