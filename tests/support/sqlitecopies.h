#pragma once

// Two processes on one SQLite file: another copy of the program that runs a statement on the
// file (tests/support/sqlitecopy.cpp, its path given to the test as AGENDIX_SQLITECOPY), and
// the record locks the kernel lists for a file.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace testsupport {

struct CopyRun {
    int exitCode = -1;
    QStringList lines;  // what it printed
    QString errors;
};

// Runs the statement in another process on `file` and waits for that process to end.
inline CopyRun runSqliteCopy(const QString& file, const QString& statement,
                             const QStringList& values = {}) {
    QProcess process;
    process.start(QStringLiteral(AGENDIX_SQLITECOPY), QStringList{file, statement} + values);
    CopyRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.errors = QStringLiteral("the copy did not end");
        return run;
    }
    run.exitCode = process.exitCode();
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// One line of /proc/locks: "1: POSIX  ADVISORY  READ 1234 fe:00:5310168 1073741826 1073742335".
struct RecordLock {
    QByteArray kind;  // POSIX, OFDLCK (held by an open file description: pid -1) or FLOCK
    QByteArray type;  // READ or WRITE
    qint64 pid = 0;
    qint64 start = 0;
    QByteArray end;  // a number or EOF
};

// The locks granted on the file at `path` (requests still waiting are left out). The file is
// only looked at, never opened: closing it would end this process's own locks on it.
inline QList<RecordLock> recordLocksOn(const QString& path) {
    QList<RecordLock> locks;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return locks;
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return locks;
    for (const QByteArray& line : table.readAll().split('\n')) {
        if (line.contains("->"))
            continue;
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 8)
            continue;
        const QList<QByteArray> id = f.at(5).split(':');
        if (id.size() != 3 || id.at(0).toUInt(nullptr, 16) != major(st.st_dev) ||
            id.at(1).toUInt(nullptr, 16) != minor(st.st_dev) || id.at(2).toULongLong() != st.st_ino)
            continue;
        locks.append({f.at(1), f.at(3), f.at(4).toLongLong(), f.at(6).toLongLong(), f.at(7)});
    }
    return locks;
}

// Whether a read lock from `start` to `end` is held on the file by this process or by an open
// file description (whose owner /proc/locks does not name: call it while no other process has
// the file open).
inline bool holdsReadLock(const QString& path, qint64 start, qint64 end) {
    const QList<RecordLock> locks = recordLocksOn(path);
    for (const RecordLock& lock : locks) {
        if (lock.type == "READ" && lock.start == start && lock.end == QByteArray::number(end) &&
            (lock.pid == ::getpid() || lock.kind == "OFDLCK"))
            return true;
    }
    return false;
}

// What SQLite holds on a database in write-ahead mode while a connection is open: a shared lock
// on the database file (its shared bytes from 2^30 + 2, 510 of them) and a read lock on the
// shared-memory file's byte 128, by which the copies count who still uses the log.
inline bool holdsSqliteLocks(const QString& database) {
    constexpr qint64 sharedFirst = (qint64(1) << 30) + 2;
    return holdsReadLock(database, sharedFirst, sharedFirst + 509) &&
           holdsReadLock(database + QStringLiteral("-shm"), 128, 128);
}

}  // namespace testsupport
