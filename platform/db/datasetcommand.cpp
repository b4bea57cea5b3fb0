/*
 * Holds what a dataset selects from and its parameters, and builds the select text and the input
 * bindings from them. Each source setter replaces both the kind and the text, so only the last one
 * called counts. Parameters keep their order of addition. They are found by name without regard to
 * case or to a leading "@", ":" or "$". A dialect turns a stored procedure and these parameters
 * into the call text, and the same parameters' placeholders key the bindings.
 */
#include "datasetcommand.h"

#include "errors.h"

namespace db {

namespace {

// Strips one leading "@", ":" or "$" the same way Parameter::bareName does, so "@StartDate" and
// ":startdate" both find a parameter declared as "@StartDate".
QString bare(const QString& name) {
    if (!name.isEmpty() && (name.front() == u'@' || name.front() == u':' || name.front() == u'$'))
        return name.mid(1);
    return name;
}

}  // namespace

void DataSetCommand::setStoredProcedure(const QString& procedure) {
    sourceKind_ = SourceKind::StoredProcedure;
    source_ = procedure;
}

void DataSetCommand::setTableName(const QString& table) {
    sourceKind_ = SourceKind::Table;
    source_ = table;
}

void DataSetCommand::setCommandText(const QString& sql) {
    sourceKind_ = SourceKind::Query;
    source_ = sql;
}

Parameter& DataSetCommand::addParameter(const QString& name, QMetaType type, int size,
                                        bool nullable, Parameter::Direction direction) {
    Parameter p;
    p.name = name;
    p.type = type;
    p.size = size;
    p.nullable = nullable;
    p.direction = direction;
    // Starts as a null of the declared type rather than an invalid QVariant, so a parameter never
    // given a value binds as a typed NULL.
    p.value = QVariant(type);
    parameters_.append(p);
    // Returns the element stored in the list, not the local p, so a value set through the
    // reference reaches the parameter that gets bound.
    return parameters_.last();
}

Parameter* DataSetCommand::findParameter(const QString& name) {
    const QString wanted = bare(name);
    for (Parameter& p : parameters_) {
        // When two names differ only in case or prefix, the one added first wins.
        if (p.bareName().compare(wanted, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

Parameter& DataSetCommand::parameter(const QString& name) {
    Parameter* p = findParameter(name);
    if (p == nullptr)
        throw AgendixError(QStringLiteral("Parameter '%1' not found.").arg(name));
    return *p;
}

void DataSetCommand::setParameterValue(const QString& name, const QVariant& value) {
    Parameter& p = parameter(name);
    p.value = value.isNull() ? QVariant(p.type) : value;
}

QString DataSetCommand::updateTable() const {
    if (!updateTable_.isEmpty())
        return updateTable_;
    // An explicit update table wins. Otherwise only a table source has one, and a procedure or
    // query source gives an empty name.
    return sourceKind_ == SourceKind::Table ? source_ : QString();
}

QString DataSetCommand::deleteTable() const {
    return deleteTable_.isEmpty() ? updateTable() : deleteTable_;
}

QString DataSetCommand::commandName(const QString& ownerName) const {
    return ownerName.isEmpty() ? source_ : ownerName;
}

QString DataSetCommand::selectText(const Dialect& dialect,
                                   const QHash<QString, QString>& registeredProcedures,
                                   const QString& ownerName) const {
    switch (sourceKind_) {
        case SourceKind::StoredProcedure:
            return dialect.procedureCall(source_, parameters_, registeredProcedures);
        case SourceKind::Table:
            return QStringLiteral("SELECT * FROM ") + dialect.quoteName(source_);
        case SourceKind::Query:
            return source_;
        case SourceKind::None:
            break;
    }
    // Reached for SourceKind::None, when none of the three source setters has been called.
    throw AgendixError(QStringLiteral("The dataset '%1' has no source.").arg(ownerName));
}

QVariantMap DataSetCommand::bindings() const {
    QVariantMap bindings;
    for (const Parameter& p : parameters_) {
        if (p.direction != Parameter::Direction::Input)
            continue;
        // Return values are skipped because they are not arguments of the statement. Keys are ":"
        // plus the bare name, so "@StartDate" binds as ":StartDate".
        bindings.insert(p.placeholder(), p.value.isNull() ? QVariant(p.type) : p.value);
    }
    return bindings;
}

}  // namespace db
