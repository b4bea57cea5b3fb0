/*
 * Manages one named Qt SQL connection whose backend-specific behaviour comes from a Dialect chosen
 * by the provider in the settings. open registers and opens the connection, then runs the
 * dialect's session statements and the after-connect hook. Every command then goes through
 * execute, executeChanging or executeBatch, which reopen a lost link, raise the before- and
 * after-command hooks through CommandScope, and turn Qt errors into DatabaseError while recording
 * them in errors_. When a failure looks like a dropped link, the connection is marked lost and
 * closed, and the next command or transaction reopens it.
 */
#include "connection.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace db {

namespace {

// Shared by all connections, so each one gets a distinct name in Qt's connection registry.
QAtomicInt connectionCounter;

// A native code that is not an integer, such as a SQLSTATE like "42P01", gives 0.
quint32 errorNumber(const QSqlError& error) {
    bool ok = false;
    const qint64 n = error.nativeErrorCode().toLongLong(&ok);
    return ok ? static_cast<quint32>(n) : 0u;
}

// Picks the first non-empty text among the database's message, the driver's message and Qt's
// combined text.
QString errorText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

}  // namespace

// Raises the before-command hook and, when the command ends in any way, the after-command hook.
class Connection::CommandScope {
public:
    // Errors are cleared before willExecute runs. If willExecute throws, the constructor does not
    // complete, so neither the destructor nor the after-command hook runs for that command.
    CommandScope(Connection& connection, const QString& text, const QString& name)
        : connection_(connection), info_{text, name} {
        connection_.errors_.clear();
        connection_.willExecute(info_);
    }
    // Runs both on normal return and during unwinding, so executeComplete is raised for failed
    // commands too.
    ~CommandScope() {
        try {
            connection_.executeComplete(info_);
        } catch (...) {
            // A failing after-command handler must not hide the command's own outcome.
        }
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    Connection& connection_;
    CommandInfo info_;
};

Connection::Connection(QObject* parent) : QObject(parent) {
    // fetchAndAddRelaxed returns the value before the increment, so the first connection's name
    // ends in "-1".
    connectionName_ =
        QStringLiteral("agendix-connection-%1").arg(connectionCounter.fetchAndAddRelaxed(1) + 1);
}

Connection::~Connection() {
    // An exception from a before-disconnect hook must not leave a destructor; the Qt registration
    // is removed either way.
    try {
        close();
    } catch (...) {
    }
    if (QSqlDatabase::contains(connectionName_))
        QSqlDatabase::removeDatabase(connectionName_);
}

void Connection::open(const ConnectionSettings& settings) {
    // Reopening the same object drops the old registration first, so addDatabase below starts a
    // fresh entry under the same name.
    close();
    if (QSqlDatabase::contains(connectionName_))
        QSqlDatabase::removeDatabase(connectionName_);
    settings_ = settings;
    dialect_ = Dialect::create(settings.provider);
    errors_.clear();

    // Checked before registering, so a missing driver leaves nothing in Qt's registry.
    if (!QSqlDatabase::isDriverAvailable(dialect_->qtDriver())) {
        throw ConnectError(QStringLiteral("The database driver %1 for %2 is not installed.")
                               .arg(dialect_->qtDriver(), providerName(settings.provider)));
    }
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(dialect_->qtDriver(), connectionName_);
        dialect_->configure(database, settings);
        if (!database.open()) {
            const QSqlError error = database.lastError();
            // The local handle is released before removeDatabase, which expects no copies of the
            // connection to remain in use.
            database = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName_);
            errors_ = {ErrorInfo{errorNumber(error), error.nativeErrorCode(), errorText(error)}};
            throw ConnectError(dialect_->connectFailure(error, settings), errorNumber(error),
                               error.nativeErrorCode());
        }
    }
    // Set before the session statements, because execute refuses to run on a connection that is
    // not marked connected.
    connected_ = true;
    try {
        for (const QString& statement : dialect_->sessionSetup())
            execute(statement, {}, QStringLiteral("session"));
        afterConnect();
    } catch (...) {
        // A failing session statement or after-connect handler leaves nothing half open: close
        // raises beforeDisconnect and closes the link before the exception propagates.
        close();
        throw;
    }
}

void Connection::close() {
    // Closing a connection that is not open does nothing and raises no hook.
    if (!connected_)
        return;
    try {
        beforeDisconnect();
    } catch (...) {
        // Even when the before-disconnect hook throws, the flags are reset and the link closed
        // before the exception is rethrown.
        connected_ = false;
        lost_ = false;
        database().close();
        throw;
    }
    connected_ = false;
    lost_ = false;
    database().close();
}

bool Connection::isConnected() const {
    return connected_;
}

const Dialect& Connection::dialect() const {
    // Only a connection that was never opened lacks a dialect; after close it keeps the last one.
    if (!dialect_)
        throw DatabaseError(QStringLiteral("The connection has never been opened."));
    return *dialect_;
}

QSqlDatabase Connection::database() const {
    // Passing false fetches the registered handle without opening it, so a closed or lost link
    // stays closed.
    return QSqlDatabase::database(connectionName_, false);
}

void Connection::registerProcedure(const QString& name, const QString& queryText) {
    procedures_.insert(name, queryText);
}

DatabaseError Connection::makeError(const QString& context, const QSqlError& error) {
    const QString text = errorText(error);
    // Only an open connection can become lost. The dialect judges from the error whether the link
    // dropped, and in that case the caller gets the lost-connection error instead of the raw one.
    if (connected_ && dialect_->isConnectionLost(error)) {
        markLost();
        return lostError(text, error.nativeErrorCode());
    }
    ErrorInfo info{errorNumber(error), error.nativeErrorCode(), text};
    errors_ = {info};
    // A context such as "Cannot commit" is put in front of the driver text.
    return DatabaseError(context.isEmpty() ? text : context + QStringLiteral(": ") + text,
                         info.number, info.nativeCode);
}

DatabaseError Connection::lostError(const QString& text, const QString& nativeCode) {
    const QString message = QStringLiteral("The connection to the database was lost: ") + text;
    errors_ = {ErrorInfo{DatabaseError::kConnectionLost, nativeCode, message}};
    return DatabaseError(message, DatabaseError::kConnectionLost, nativeCode);
}

void Connection::markLost() {
    lost_ = true;
    // Nothing more goes over the broken link (a moved SQLite file would still take writes).
    database().close();
}

// Makes one reopen attempt per call, with the dialect's reopen configuration. On failure lost_
// stays set, so the next command tries again.
void Connection::reopenIfLost() {
    if (!lost_)
        return;
    QSqlDatabase db = database();
    db.close();
    dialect_->configureReopen(db, settings_);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db.close();
        throw lostError(errorText(error), error.nativeErrorCode());
    }
    // Cleared before the session statements because they run through execute, which would
    // otherwise call reopenIfLost again.
    lost_ = false;
    try {
        for (const QString& statement : dialect_->sessionSetup())
            execute(statement, {}, QStringLiteral("session"));
        afterConnect();
    } catch (...) {
        // Half reopened: the next command starts the reopen again.
        if (!lost_)
            markLost();
        throw;
    }
}

void Connection::checkLink() {
    // The dialect may find a broken link before anything is sent; an empty reason means the link
    // can be used.
    const QString reason = dialect_->brokenLink(database(), settings_);
    if (!reason.isEmpty()) {
        markLost();
        throw lostError(reason, {});
    }
}

void Connection::reportError(const DatabaseError& error) {
    errors_ = {ErrorInfo{error.number(), error.nativeCode(), error.message()}};
}

void Connection::prepareAndBind(QSqlQuery& query, const QString& sql, const QVariantMap& bindings) {
    // Each bound value passes through the dialect's conversion before Qt sees it.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw makeError({}, query.lastError());
    for (auto it = bindings.begin(); it != bindings.end(); ++it)
        query.bindValue(it.key(), dialect_->toDatabase(it.value()));
}

QSqlQuery Connection::execute(const QString& sql, const QVariantMap& bindings,
                              const QString& name) {
    // The order matters: the closed check, then the reopen, then the command scope (clearing
    // errors and raising willExecute), then the link check inside the scope, so a failure found by
    // checkLink still raises executeComplete.
    if (!connected_)
        throw DatabaseError(QStringLiteral("The database connection is closed."));
    reopenIfLost();
    CommandScope scope(*this, sql, name);
    checkLink();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (bindings.isEmpty()) {
        // Statements without parameters are sent as they are (PostgreSQL cannot prepare DDL).
        if (!query.exec(sql))
            throw makeError({}, query.lastError());
    } else {
        prepareAndBind(query, sql, bindings);
        if (!query.exec())
            throw makeError({}, query.lastError());
    }
    return query;
}

qint64 Connection::executeChanging(const QString& sql, const QVariantMap& bindings,
                                   const QString& name) {
    if (!connected_)
        throw DatabaseError(QStringLiteral("The database connection is closed."));
    // Reopened first: the change counter belongs to the link the statement runs on.
    reopenIfLost();
    const QSqlDatabase db = database();
    // The counter is read before the statement runs so the dialect can compare it with the state
    // afterwards; the same link is used for both reads.
    const qint64 before = dialect_->changeCounter(db);
    QSqlQuery query = execute(sql, bindings, name);
    return dialect_->rowsAffected(db, query, before);
}

void Connection::executeBatch(const QString& sql, const QString& name) {
    if (!connected_)
        throw DatabaseError(QStringLiteral("The database connection is closed."));
    reopenIfLost();
    CommandScope scope(*this, sql, name);
    checkLink();
    QSqlDatabase db = database();
    QSqlQuery query(db);
    // The dialect runs the batch its own way and returns an invalid QSqlError on success.
    const QSqlError error = dialect_->executeBatch(db, query, sql);
    if (error.isValid())
        throw makeError({}, error);
}

QVariant Connection::scalar(const QString& sql, const QVariantMap& bindings, const QString& name) {
    QSqlQuery query = execute(sql, bindings, name);
    // Only the first row's first column is read; a result with no row gives a null QVariant.
    if (query.next())
        return query.value(0);
    return {};
}

bool Connection::tableExists(const QString& table) {
    // A null result converts to 0, so a query that returns no row reports the table as missing.
    return scalar(dialect().tableExistsQuery(), {{QStringLiteral(":name"), table}},
                  QStringLiteral("tableExists"))
               .toLongLong() > 0;
}

bool Connection::columnExists(const QString& table, const QString& column) {
    return scalar(dialect().columnExistsQuery(),
                  {{QStringLiteral(":table"), table}, {QStringLiteral(":column"), column}},
                  QStringLiteral("columnExists"))
               .toLongLong() > 0;
}

void Connection::transaction() {
    // A lost link is reopened first so the transaction begins on the live connection.
    reopenIfLost();
    if (!database().transaction())
        throw makeError(QStringLiteral("Cannot begin a transaction"), database().lastError());
}

void Connection::commit() {
    // After a lost link the transaction's work is gone, so commit fails with the lost-connection
    // error instead of reporting success.
    if (lost_)
        throw lostError(QStringLiteral("the transaction was not committed."), {});
    if (!database().commit())
        throw makeError(QStringLiteral("Cannot commit"), database().lastError());
}

void Connection::rollback() {
    // A broken link has discarded the transaction already.
    if (lost_)
        return;
    if (!database().rollback())
        throw makeError(QStringLiteral("Cannot roll back"), database().lastError());
}

}  // namespace db
