#pragma once

#include "platform/db/connectionsettings.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The schema scripts the program carries, per backend: the creation of a new database at the
// current version, the version-1 baseline a site's old database holds, and the migrations from
// versions 1 to 4. Each script is a list of lines with batches separated by "GO" lines.
class SchemaScripts {
public:
    static constexpr int kCurrentVersion = 5;

    // Creates every object of the current version and records the version.
    static QStringList creation(db::Provider provider);
    // The objects of a version-1 database (the reference the migrations start from).
    static QStringList baseline(db::Provider provider);
    // Migration script 1 to 4 (from that version to the next).
    static QStringList migration(db::Provider provider, int script);
    // For backends without stored procedures: procedure name -> the query text standing for it.
    static QHash<QString, QString> procedureTexts(db::Provider provider);

private:
    static QStringList lines(const QStringList& resources);
    static QString folder(db::Provider provider);
};
