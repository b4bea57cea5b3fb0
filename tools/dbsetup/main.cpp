// agendix-dbsetup: creates a new Agendix database at the current schema version, with the
// initial account and, on request, sample data.

#include "data/schemacreator.h"
#include "data/schemascripts.h"
#include "platform/db/connection.h"
#include "platform/db/connectionsettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <memory>

namespace {

// These values match the exit statuses listed in the --help text. Scripts can tell a failed
// connection (2) from a database that already holds the schema (3).
enum ExitCode {
    kCreated = 0,
    kUsage = 1,
    kConnectFailed = 2,
    kSchemaExists = 3,
    kCreateFailed = 4,
};

// A single stderr stream, created on first use, serves every error message.
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// The server's own database, from which a missing database can be created.
QString maintenanceDatabase(db::Provider provider) {
    // Any provider other than PostgreSQL gets "master". This is only reached after SQLite has
    // already rethrown, so in practice it serves SQL Server.
    return provider == db::Provider::PostgreSQL ? QStringLiteral("postgres")
                                                : QStringLiteral("master");
}

// Opens the database; for a server whose database does not exist yet, creates it first.
std::unique_ptr<db::Connection> openOrCreate(const db::ConnectionSettings& settings) {
    // The connection object is created up front so the same object can be reopened after the
    // database is created and then returned.
    auto connection = std::make_unique<db::Connection>();
    try {
        connection->open(settings);
        return connection;
    } catch (const DatabaseError&) {
        // SQLite has no server to create the database on, so its open error propagates unchanged.
        // Only DatabaseError is caught; any other exception leaves the function directly.
        if (settings.provider == db::Provider::SQLite)
            throw;
    }
    // Same server, login and password, but pointed at the server's own database, which exists even
    // when the target does not.
    db::ConnectionSettings admin = settings;
    admin.database = maintenanceDatabase(settings.provider);
    {
        // server is scoped to this block, so it is gone before the target database is opened
        // below.
        db::Connection server;
        server.open(admin);
        // Counts catalog rows carrying the requested name. The name is passed as the bound
        // parameter :name rather than pasted into the SQL text.
        const bool exists =
            server
                .scalar(
                    settings.provider == db::Provider::PostgreSQL
                        ? QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = :name")
                        : QStringLiteral("SELECT count(*) FROM sys.databases WHERE name = :name"),
                    {{QStringLiteral(":name"), settings.database}})
                .toLongLong() > 0;
        if (exists) {
            // The database is there, so the first error stands: open again to raise it.
            connection->open(settings);
            return connection;
        }
        // The name is part of the CREATE DATABASE text, not a bound parameter, so it is quoted by
        // the dialect as an identifier.
        server.executeBatch(QStringLiteral("CREATE DATABASE ") +
                            server.dialect().quoteIdentifier(settings.database));
    }
    // A failure here propagates to the caller as a connection error.
    connection->open(settings);
    return connection;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("agendix-dbsetup"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates a new Agendix database at the current schema version, with the initial account\n"
        "(user name \"wexor\", password \"wexor\" unless --admin-password is given) holding the\n"
        "permissions \"Manage custom fields\", \"Manage resources\" and \"Manage users\".\n"
        "A database that already holds the schema is left untouched.\n"
        "\n"
        "Values given on the command line can be seen by other users of this computer; the\n"
        "passwords can be given in the environment instead: AGENDIX_DB_PASSWORD for --password,\n"
        "AGENDIX_ADMIN_PASSWORD for --admin-password.\n"
        "\n"
        "Exit status: 0 created, 1 wrong arguments, 2 cannot connect, 3 the database already\n"
        "holds the schema, 4 the creation failed (nothing was kept)."));
    parser.addHelpOption();
    const QCommandLineOption provider(
        QStringLiteral("provider"),
        QStringLiteral("Database server kind: SQLite, PostgreSQL or SQLServer."),
        QStringLiteral("SQLite|PostgreSQL|SQLServer"));
    const QCommandLineOption server(
        QStringLiteral("server"),
        QStringLiteral("Host name of the server, optionally with its port (not for SQLite)."),
        QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("Database name on the server (created when missing), or the SQLite file."),
        QStringLiteral("NAME-OR-FILE"));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("Login name on the server."), QStringLiteral("U"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Password of the server login."),
                                      QStringLiteral("P"));
    const QCommandLineOption adminPassword(
        QStringLiteral("admin-password"),
        QStringLiteral("Password of the initial account \"wexor\" (default: wexor)."),
        QStringLiteral("P"));
    const QCommandLineOption sampleData(
        QStringLiteral("sample-data"),
        QStringLiteral("Also create a few resources (granted to the initial account), labels and\n"
                       "events of the current week."));
    parser.addOptions({provider, server, database, user, password, adminPassword, sampleData});

    // Unknown options or missing option values exit with 1 before --help is even looked at.
    if (!parser.parse(QCoreApplication::arguments())) {
        err() << parser.errorText() << "\n"
              << "Try --help.\n";
        return kUsage;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(kCreated);
    if (!parser.positionalArguments().isEmpty()) {
        err() << "Unexpected argument: " << parser.positionalArguments().constFirst()
              << "\nTry --help.\n";
        return kUsage;
    }

    // An absent --provider or an unrecognised name both give exit 1. kind is dereferenced only
    // after this check.
    const auto kind = db::providerFromName(parser.value(provider));
    if (!parser.isSet(provider) || !kind) {
        err() << "--provider must be SQLite, PostgreSQL or SQLServer.\nTry --help.\n";
        return kUsage;
    }
    if (parser.value(database).isEmpty()) {
        err() << "--database is required.\nTry --help.\n";
        return kUsage;
    }
    // --database is required for every provider, but --server only for the server-based ones.
    if (*kind != db::Provider::SQLite && parser.value(server).isEmpty()) {
        err() << "--server is required for " << db::providerName(*kind) << ".\nTry --help.\n";
        return kUsage;
    }

    db::ConnectionSettings settings;
    settings.provider = *kind;
    settings.server = parser.value(server);
    settings.database = parser.value(database);
    settings.user = parser.value(user);
    // A command-line password takes precedence over the environment variable; with neither, the
    // password is empty.
    settings.password = parser.isSet(password) ? parser.value(password)
                                               : qEnvironmentVariable("AGENDIX_DB_PASSWORD");

    SchemaCreator::Options options;
    // With neither source given, adminPassword keeps the Options default.
    // qEnvironmentVariableIsSet is true even for an empty variable, so an empty
    // AGENDIX_ADMIN_PASSWORD still replaces the default.
    if (parser.isSet(adminPassword))
        options.adminPassword = parser.value(adminPassword);
    else if (qEnvironmentVariableIsSet("AGENDIX_ADMIN_PASSWORD"))
        options.adminPassword = qEnvironmentVariable("AGENDIX_ADMIN_PASSWORD");
    options.sampleData = parser.isSet(sampleData);

    std::unique_ptr<db::Connection> connection;
    try {
        // Any AgendixError from opening or creating the database maps to exit 2, before schema
        // creation is attempted.
        connection = openOrCreate(settings);
    } catch (const AgendixError& e) {
        err() << "Cannot connect to the database: " << e.message() << "\n";
        return kConnectFailed;
    }
    try {
        SchemaCreator::create(*connection, options);
    } catch (const SchemaExistsError& e) {
        err() << e.message() << "\n";
        return kSchemaExists;
    } catch (const AgendixError& e) {
        err() << "The database could not be created: " << e.message() << "\n";
        return kCreateFailed;
    }
    // Reached only when creation succeeded. It reports the name from settings, the current schema
    // version and the login taken from options.
    QTextStream(stdout) << "Created the Agendix database " << settings.database
                        << " (schema version " << SchemaScripts::kCurrentVersion
                        << ") with the account \"" << options.adminLogin << "\""
                        << (options.sampleData ? " and sample data" : "") << ".\n";
    return kCreated;
}
