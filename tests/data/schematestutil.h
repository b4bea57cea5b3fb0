/*
 * Gives the schema tests a connection to a test database with the program's procedure texts
 * registered, and reads values, rows, procedure results, permission names and grants back as plain
 * maps and sorted string lists that compare directly. connectTo has to be used, or
 * registerProcedures called, before callProcedure, because the call text is built from the
 * connection's registered procedures. Table and column names always go through the connection's
 * dialect for quoting, and key values are always bound rather than spliced, so one SQL text serves
 * every backend.
 */
#pragma once

// Small helpers shared by the schema tests: a database at the current version, procedure calls
// and row reads through the real backends.

#include "data/schemacreator.h"
#include "data/schemascripts.h"
#include "platform/db/connection.h"
#include "tests/support/testdatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <memory>

namespace schematest {

// Uses the minimum password-hash limits instead of the limits a default Options object carries.
inline SchemaCreator::Options fastOptions() {
    SchemaCreator::Options options;
    options.hashLimits = security::PasswordHashLimits::minimum();
    return options;
}

// Backends without stored procedures get the query texts the program carries.
inline void registerProcedures(db::Connection& connection) {
    // Each name/text pair of the map is registered under its name; a provider whose map is empty
    // gets nothing registered.
    const auto texts = SchemaScripts::procedureTexts(connection.provider());
    for (auto it = texts.begin(); it != texts.end(); ++it)
        connection.registerProcedure(it.key(), it.value());
}

// The caller owns the returned connection, and its procedures are already registered, so
// callProcedure works on it at once.
inline std::unique_ptr<db::Connection> connectTo(const testsupport::TestDatabase& database) {
    auto connection = database.connect();
    registerProcedures(*connection);
    return connection;
}

// Quotes one table or column name in the connection's dialect.
inline QString q(db::Connection& c, const QString& name) {
    return c.dialect().quoteName(name);
}

// "SELECT <column> FROM <table> WHERE <key> = :key" as a variant.
inline QVariant valueOf(db::Connection& c, const QString& table, const QString& column,
                        const QString& key, const QVariant& keyValue) {
    // Only the quoted column, table and key names are spliced into the text; the key value itself
    // is bound as :key.
    return c.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :key")
                        .arg(q(c, column), q(c, table), q(c, key)),
                    {{QStringLiteral(":key"), keyValue}});
}

inline QVariantMap rowOf(db::Connection& c, const QString& table, const QString& key,
                         const QVariant& keyValue) {
    QSqlQuery query =
        c.execute(QStringLiteral("SELECT * FROM %1 WHERE %2 = :key").arg(q(c, table), q(c, key)),
                  {{QStringLiteral(":key"), keyValue}});
    // Only the first matching row is read; when no row matches, the map stays empty, so a missing
    // row compares equal to an empty QVariantMap.
    QVariantMap row;
    if (query.next()) {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), query.value(i));
    }
    return row;
}

// Runs a procedure with named parameters ("StartDate" -> value) and returns one column of its
// rows, sorted.
inline QStringList callProcedure(db::Connection& c, const QString& procedure,
                                 const QList<std::pair<QString, QVariant>>& arguments,
                                 const QString& column) {
    // Each argument becomes a parameter named with an '@' prefix, e.g. ("StartDate", a date-time)
    // gives "@StartDate" typed QDateTime, and its value is bound under whatever placeholder()
    // makes of that name.
    QList<db::Parameter> params;
    QVariantMap bindings;
    for (const auto& [name, value] : arguments) {
        db::Parameter p;
        p.name = u'@' + name;
        p.type = value.metaType();
        p.value = value;
        params << p;
        bindings.insert(p.placeholder(), value);
    }
    // The dialect turns the procedure and its parameters into the backend's call text, looking at
    // the registered procedures for backends that carry query texts instead.
    QSqlQuery query =
        c.execute(c.dialect().procedureCall(procedure, params, c.registeredProcedures()), bindings,
                  procedure);
    QStringList values;
    // The column is found by name in each row; an unknown column gives index -1, whose value is
    // invalid and reads as an empty string.
    while (query.next())
        values << query.value(query.record().indexOf(column)).toString();
    // Sorting makes the result independent of the order in which the backend returns rows.
    std::sort(values.begin(), values.end());
    return values;
}

// Takes the list by value, so the caller's list keeps its order.
inline QStringList sorted(QStringList list) {
    std::sort(list.begin(), list.end());
    return list;
}

// Permission names of the catalogue, sorted.
inline QStringList permissions(db::Connection& c) {
    // The column goes through quoteIdentifier and the table through q, the same two dialect calls
    // grants uses.
    QSqlQuery query = c.execute(QStringLiteral("SELECT %1 FROM %2")
                                    .arg(c.dialect().quoteIdentifier(QStringLiteral("Permission")),
                                         q(c, QStringLiteral("PlannerPermissions"))));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return sorted(names);
}

// "user:permission" grants of both access tables, sorted.
inline QStringList grants(db::Connection& c) {
    QStringList result;
    // Both tables feed one list, user and group rows alike, each as "who:permission"; e.g. a
    // UserName "ann" with Permission "edit" gives "ann:edit".
    for (const auto& [table, who] :
         {std::pair{QStringLiteral("PlannerUserAccess"), QStringLiteral("UserName")},
          std::pair{QStringLiteral("PlannerGroupAccess"), QStringLiteral("GroupName")}}) {
        QSqlQuery query = c.execute(
            QStringLiteral("SELECT %1, %2 FROM %3")
                .arg(c.dialect().quoteIdentifier(who),
                     c.dialect().quoteIdentifier(QStringLiteral("Permission")), q(c, table)));
        while (query.next())
            result << query.value(0).toString() + u':' + query.value(1).toString();
    }
    return sorted(result);
}

}  // namespace schematest
