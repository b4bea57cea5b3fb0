/*
 * Chooses the backend a test run uses from the environment and reads the connection settings of
 * the PostgreSQL or SQL Server instance the run was given. Each TestDatabase gets a uniquely named
 * database of its own: a file for SQLite, or, on a server, a database created and later dropped
 * through an admin connection. runBackendTest refuses to start when the selected backend is not
 * configured.
 */
#include "testdatabase.h"

#include "envfile.h"

#include <QProcessEnvironment>
#include <QTest>
#include <QUuid>

#include <cstdio>

namespace testsupport {

namespace {

QString envValue(const char* name) {
    return qEnvironmentVariable(name);
}

// The PostgreSQL server the test script started: values from the env file it wrote.
bool postgresSettings(db::ConnectionSettings* settings, QString* reason) {
    const QString path = envValue("AGENDIX_TEST_PG_ENV");
    if (path.isEmpty()) {
        // reason may be null here, because the TestDatabase constructor passes null.
        if (reason)
            *reason = QStringLiteral("AGENDIX_TEST_PG_ENV is not set (run scripts/test)");
        return false;
    }
    const auto read = readEnvFile(path);
    if (!read) {
        if (reason)
            *reason = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QHash<QString, QString>& values = *read;
    settings->provider = db::Provider::PostgreSQL;
    // HOST and PORT join as HOST:PORT, the form that LinkBreaker later splits at the last colon.
    settings->server = values.value(QStringLiteral("AGENDIX_TEST_PG_HOST")) + u':' +
                       values.value(QStringLiteral("AGENDIX_TEST_PG_PORT"));
    settings->user = values.value(QStringLiteral("AGENDIX_TEST_PG_USER"));
    settings->password = values.value(QStringLiteral("AGENDIX_TEST_PG_PASSWORD"));
    settings->database = values.value(QStringLiteral("AGENDIX_TEST_PG_DATABASE"));
    settings->timeoutSeconds = 10;
    return true;
}

// "server=HOST[:PORT];user=U;password=P[;database=D]"
bool sqlServerSettings(db::ConnectionSettings* settings, QString* reason) {
    const QString spec = envValue("AGENDIX_TEST_MSSQL");
    if (spec.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("AGENDIX_TEST_MSSQL is not set; SQL Server cases skipped");
        return false;
    }
    settings->provider = db::Provider::SQLServer;
    settings->database = QStringLiteral("master");
    // Parts without '=' and unknown keys are skipped, keys are case-insensitive and values are
    // kept untrimmed, so a value cannot hold ';'. "server=db:1433;user=u;password=p" leaves
    // database at master.
    for (const QString& part : spec.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed().toLower();
        const QString value = part.mid(eq + 1);
        if (key == u"server")
            settings->server = value;
        else if (key == u"user")
            settings->user = value;
        else if (key == u"password")
            settings->password = value;
        else if (key == u"database")
            settings->database = value;
    }
    settings->timeoutSeconds = 10;
    return true;
}

}  // namespace

QList<db::Provider> selectedBackends() {
    // Only one backend per run: an unset variable or any other name means SQLite.
    const QString name = envValue("AGENDIX_TEST_BACKEND").toLower();
    if (name == u"postgresql")
        return {db::Provider::PostgreSQL};
    if (name == u"sqlserver")
        return {db::Provider::SQLServer};
    return {db::Provider::SQLite};
}

bool backendAvailable(db::Provider provider, QString* reason) {
    // s is filled only to check that the settings can be read, and is then dropped.
    db::ConnectionSettings s;
    switch (provider) {
        case db::Provider::SQLite:
            return true;
        case db::Provider::PostgreSQL:
            return postgresSettings(&s, reason);
        case db::Provider::SQLServer:
            return sqlServerSettings(&s, reason);
    }
    return false;
}

void addBackendRows() {
    for (db::Provider p : selectedBackends())
        QTest::newRow(qPrintable(db::providerName(p))) << p;
}

TestDatabase::TestDatabase(db::Provider provider) {
    // Id128 gives 32 hex digits with no braces or dashes; only the first 16 are kept after the
    // agendix_t_ prefix.
    const QString name =
        QStringLiteral("agendix_t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    switch (provider) {
        // SQLite needs no server, so nothing is created here and the destructor skips it.
        case db::Provider::SQLite:
            settings_.provider = db::Provider::SQLite;
            settings_.database = dir_.filePath(name + QStringLiteral(".db"));
            return;
        case db::Provider::PostgreSQL:
            if (!postgresSettings(&admin_, nullptr))
                throw AgendixError(QStringLiteral("PostgreSQL is not configured"));
            break;
        case db::Provider::SQLServer:
            if (!sqlServerSettings(&admin_, nullptr))
                throw AgendixError(QStringLiteral("SQL Server is not configured"));
            break;
    }
    db::Connection admin;
    admin.open(admin_);
    // admin_ keeps the admin database (the one from the PostgreSQL env file, or master), and
    // settings_ copies it with only the database swapped.
    const QString quoted = admin.dialect().quoteIdentifier(name);
    admin.execute(QStringLiteral("CREATE DATABASE ") + quoted);
    admin.close();
    settings_ = admin_;
    settings_.database = name;
}

TestDatabase::~TestDatabase() {
    if (settings_.provider == db::Provider::SQLite || admin_.database.isEmpty())
        return;
    try {
        db::Connection admin;
        admin.open(admin_);
        const QString quoted = admin.dialect().quoteIdentifier(settings_.database);
        if (settings_.provider == db::Provider::PostgreSQL)
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted));
        else
            admin.execute(QStringLiteral("DROP DATABASE %1").arg(quoted));
    } catch (const std::exception& e) {
        // Errors are printed rather than thrown, since a throw would leave a destructor.
        std::fprintf(stderr, "could not drop test database: %s\n", e.what());
    }
}

std::unique_ptr<db::Connection> TestDatabase::connect() const {
    // Opens a new connection on each call; the caller owns it.
    auto connection = std::make_unique<db::Connection>();
    connection->open(settings_);
    return connection;
}

int runBackendTest(QObject& test, int argc, char** argv) {
    for (db::Provider p : selectedBackends()) {
        QString reason;
        if (!backendAvailable(p, &reason)) {
            // Only PostgreSQL can be made required; otherwise a missing backend exits with 77, a
            // code that test runners such as CTest can treat as a skip.
            const bool required =
                p == db::Provider::PostgreSQL && envValue("AGENDIX_TEST_REQUIRE_PG") == u"1";
            std::fprintf(stderr, "%s: %s\n", qPrintable(db::providerName(p)), qPrintable(reason));
            return required ? 1 : 77;
        }
    }
    return QTest::qExec(&test, argc, argv);
}

}  // namespace testsupport
