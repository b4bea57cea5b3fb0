/*
 * Loads the backend's SQL scripts from Qt resources compiled into the library and turns them into
 * lines. A "GO" line goes between files, so a file never shares a batch with the next one.
 * Creation, baseline and migration choose the files per backend, and procedureTexts supplies query
 * texts for SQLite.
 */
#include "schemascripts.h"

#include "platform/db/errors.h"

#include <QFile>

// Resources of a static library are registered by hand before first use (at global scope:
// the macro declares a function of the resource object).
static void initSchemaResources() {
    Q_INIT_RESOURCE(schemascripts);
}

namespace {

QString readResource(const QString& path) {
    // The static's initialiser runs only on the first call, so the resources are registered once,
    // before any file is opened. The language guards that initialisation against concurrent first
    // calls.
    static const bool initialised = [] {
        initSchemaResources();
        return true;
    }();
    Q_UNUSED(initialised);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw AgendixError(QStringLiteral("The schema script %1 is missing.").arg(path));
    // Script files are decoded as UTF-8.
    return QString::fromUtf8(file.readAll());
}

}  // namespace

QString SchemaScripts::folder(db::Provider provider) {
    switch (provider) {
        case db::Provider::SQLite:
            return QStringLiteral(":/sql/sqlite/");
        case db::Provider::PostgreSQL:
            return QStringLiteral(":/sql/postgresql/");
        case db::Provider::SQLServer:
            return QStringLiteral(":/sql/sqlserver/");
    }
    return {};
}

QStringList SchemaScripts::lines(const QStringList& resources) {
    QStringList result;
    for (const QString& path : resources) {
        // A file ends a batch even when its last line is not "GO".
        if (!result.isEmpty())
            result << QStringLiteral("GO");
        QString text = readResource(path);
        // Dropping one final newline stops split from yielding an empty last line: "a\nb\n" gives
        // "a", "b" rather than "a", "b", "".
        if (text.endsWith(u'\n'))
            text.chop(1);
        result << text.split(u'\n');
    }
    return result;
}

QStringList SchemaScripts::creation(db::Provider provider) {
    const QString dir = folder(provider);
    // SQL Server's script is whole; the other backends share their final objects with the last
    // migration.
    if (provider == db::Provider::SQLServer)
        return lines({dir + QStringLiteral("create.sql")});
    return lines({dir + QStringLiteral("tables.sql"), dir + QStringLiteral("objects.sql")});
}

QStringList SchemaScripts::baseline(db::Provider provider) {
    return lines({folder(provider) + QStringLiteral("baseline_v1.sql")});
}

QStringList SchemaScripts::migration(db::Provider provider, int script) {
    // With kCurrentVersion 5, only scripts 1 to 4 exist. Any other number throws before a file is
    // read.
    if (script < 1 || script >= kCurrentVersion)
        throw AgendixError(QStringLiteral("There is no migration script %1.").arg(script));
    const QString dir = folder(provider);
    QStringList files{dir + QStringLiteral("migration%1.sql").arg(script)};
    // For the last migration, backends other than SQL Server append objects.sql, the same file
    // their creation uses. For example, migration(SQLite, 4) reads migration4.sql, then a "GO"
    // line, then objects.sql.
    if (script == kCurrentVersion - 1 && provider != db::Provider::SQLServer)
        files << dir + QStringLiteral("objects.sql");
    return lines(files);
}

QHash<QString, QString> SchemaScripts::procedureTexts(db::Provider provider) {
    QHash<QString, QString> texts;
    // Only SQLite gets texts; every other backend gets an empty hash.
    if (provider != db::Provider::SQLite)
        return texts;
    for (const char* name : {"SP_GetSchedulerData", "SP_GetResources", "SP_GetCustomValues"}) {
        const QString procedure = QString::fromLatin1(name);
        texts.insert(procedure, readResource(folder(provider) + QStringLiteral("procedures/") +
                                             procedure + QStringLiteral(".sql"))
                                    .trimmed());
    }
    return texts;
}
