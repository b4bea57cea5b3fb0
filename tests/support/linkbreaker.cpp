/*
 * Cuts a test database off and brings it back, per provider. For PostgreSQL it runs the pgserver
 * script with pause or resume against the server's port. For SQLite it renames the database file
 * and its -wal and -shm companions into the holding directory and back. cut_ tracks the state, so
 * a repeated cut or restore does nothing, and the destructor restores a database that is still
 * cut.
 */
#include "linkbreaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace testsupport {

namespace {

// The empty suffix stands for the database file itself.
const QStringList kSqliteSuffixes = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

// scripts/pgserver keeps the server's data beside the env file it wrote.
QString postgresBase() {
    // Empty when the variable is unset, else the directory of the env file.
    const QString env = qEnvironmentVariable("AGENDIX_TEST_PG_ENV");
    return env.isEmpty() ? QString() : QFileInfo(env).absolutePath();
}

QString serverScript() {
    return QStringLiteral(AGENDIX_SOURCE_DIR "/scripts/pgserver");
}

}  // namespace

LinkBreaker::LinkBreaker(const db::ConnectionSettings& settings) : settings_(settings) {}

LinkBreaker::~LinkBreaker() {
    // A destructor cannot return the error, so a failed restore is only printed.
    if (!cut_)
        return;
    QString error;
    if (!restore(&error))
        std::fprintf(stderr, "could not restore the test database: %s\n", qPrintable(error));
}

bool LinkBreaker::available(QString* reason) const {
    switch (settings_.provider) {
        case db::Provider::SQLite:
            return true;
        case db::Provider::PostgreSQL: {
            const QString base = postgresBase();
            if (base.isEmpty() || !QFileInfo::exists(base + QStringLiteral("/data/PG_VERSION"))) {
                *reason = QStringLiteral(
                    "no server data of scripts/pgserver beside "
                    "AGENDIX_TEST_PG_ENV");
                return false;
            }
            if (!QFileInfo(serverScript()).isExecutable()) {
                *reason = serverScript() + QStringLiteral(" is missing");
                return false;
            }
            return true;
        }
        case db::Provider::SQLServer:
            // SQL Server falls out of the switch to the refusal below.
            break;
    }
    *reason = QStringLiteral("cannot stop this server");
    return false;
}

bool LinkBreaker::runServerScript(const QString& command, QString* error) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The port is the text after the last colon of server, so "localhost:5433" passes 5433; a
    // server with no colon passes the whole string.
    env.insert(QStringLiteral("AGENDIX_TEST_PG_PORT"), settings_.server.section(u':', -1));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(serverScript(), {command});
    // A run longer than 60 seconds, a crash or a nonzero exit all count as failure, with the
    // merged output as the error.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("pgserver %1 failed: %2")
                     .arg(command, QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

bool LinkBreaker::cut(QString* error) {
    if (cut_)
        return true;
    if (settings_.provider == db::Provider::PostgreSQL) {
        if (!runServerScript(QStringLiteral("pause"), error))
            return false;
    } else {
        // Renamed, not made unreadable: the tests run as root, which file modes do not stop.
        for (const QString& suffix : kSqliteSuffixes) {
            const QString from = settings_.database + suffix;
            const QString to = holding_.filePath(QFileInfo(from).fileName());
            // Files that do not exist, such as a log not yet written, are skipped.
            if (QFileInfo::exists(from) && !QFile::rename(from, to)) {
                *error = QStringLiteral("cannot move %1 away").arg(from);
                return false;
            }
        }
    }
    cut_ = true;
    return true;
}

bool LinkBreaker::restore(QString* error) {
    if (!cut_)
        return true;
    if (settings_.provider == db::Provider::PostgreSQL) {
        if (!runServerScript(QStringLiteral("resume"), error))
            return false;
    } else {
        for (const QString& suffix : kSqliteSuffixes) {
            const QString to = settings_.database + suffix;
            const QString from = holding_.filePath(QFileInfo(to).fileName());
            // Anything now at the original path is removed first, since QFile::rename does not
            // overwrite an existing file.
            QFile::remove(to);
            if (QFileInfo::exists(from) && !QFile::rename(from, to)) {
                *error = QStringLiteral("cannot move %1 back").arg(to);
                return false;
            }
        }
    }
    cut_ = false;
    return true;
}

}  // namespace testsupport
