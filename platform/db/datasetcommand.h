#pragma once

#include "dialect.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace db {

enum class SourceKind { None, StoredProcedure, Table, Query };

// What a dataset reads (a stored procedure with its parameters, a table or a query text) and
// the tables its changes go to; turns them into the select statement and its bindings.
class DataSetCommand {
public:
    void setStoredProcedure(const QString& procedure);
    void setTableName(const QString& table);
    void setCommandText(const QString& sql);
    SourceKind sourceKind() const { return sourceKind_; }
    const QString& source() const { return source_; }

    Parameter& addParameter(const QString& name, QMetaType type, int size = 0, bool nullable = true,
                            Parameter::Direction direction = Parameter::Direction::Input);
    QList<Parameter>& parameters() { return parameters_; }
    const QList<Parameter>& parameters() const { return parameters_; }
    // Case-insensitive; with or without the "@" prefix. Throws when missing.
    Parameter& parameter(const QString& name);
    Parameter* findParameter(const QString& name);
    // A null value keeps the parameter's type, so that it binds as a typed null.
    void setParameterValue(const QString& name, const QVariant& value);

    // Target of inserts, updates and row refreshes; defaults to the table of a table source.
    void setUpdateTable(const QString& table) { updateTable_ = table; }
    QString updateTable() const;
    // Target of deletes; defaults to the update table.
    void setDeleteTable(const QString& table) { deleteTable_ = table; }
    QString deleteTable() const;

    // The name reported with each command: the owner's name, else the source.
    QString commandName(const QString& ownerName) const;
    // Throws, naming the owner, when no source is set.
    QString selectText(const Dialect& dialect, const QHash<QString, QString>& registeredProcedures,
                       const QString& ownerName) const;
    // The input parameters by placeholder; a null value bound as a null of the parameter's type.
    QVariantMap bindings() const;

private:
    SourceKind sourceKind_ = SourceKind::None;
    QString source_;
    QList<Parameter> parameters_;
    QString updateTable_;
    QString deleteTable_;
};

}  // namespace db
