#pragma once

#include "connectionsettings.h"
#include "dialect.h"
#include "errors.h"
#include "hook.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>

namespace db {

// What the connection reports before and after each command it executes.
struct CommandInfo {
    QString text;  // the statement as sent
    QString name;  // the dataset, procedure or script the command belongs to
};

// One entry of the connection's error collection (the errors of the last failed command).
struct ErrorInfo {
    quint32 number = 0;
    QString nativeCode;
    QString message;
};

// One database connection. Every command goes through `execute`, which raises the before- and
// after-command hooks and turns failures into DatabaseError.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the backend (closing a previous one first); throws DatabaseError on failure. The
    // after-connect hook runs before this returns; an exception from it closes the connection
    // again and propagates.
    void open(const ConnectionSettings& settings);
    void close();
    // True from a successful open until close, also while the link is lost.
    bool isConnected() const;
    // Whether the link to the database broke since it was opened. The command that found it
    // failed with a DatabaseError that isConnectionLost(); the next command reopens the link
    // (one attempt, with the settings' time-out) before it runs.
    bool isLost() const { return lost_; }

    const ConnectionSettings& settings() const { return settings_; }
    Provider provider() const { return settings_.provider; }
    const Dialect& dialect() const;
    QSqlDatabase database() const;

    // Query texts standing in for stored procedures on backends without them.
    void registerProcedure(const QString& name, const QString& queryText);
    const QHash<QString, QString>& registeredProcedures() const { return procedures_; }

    // Executes one statement with named bindings (":name" -> value). Returns the active query
    // positioned before its first row. Throws DatabaseError.
    QSqlQuery execute(const QString& sql, const QVariantMap& bindings = {},
                      const QString& name = {});
    // As execute, and returns the number of rows the statement changed (triggers included).
    qint64 executeChanging(const QString& sql, const QVariantMap& bindings = {},
                           const QString& name = {});
    // Runs a batch that may hold several statements (a script batch).
    void executeBatch(const QString& sql, const QString& name = {});

    // First column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantMap& bindings = {}, const QString& name = {});

    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);

    // Errors of the last command that failed; cleared when a command starts.
    const QList<ErrorInfo>& errors() const { return errors_; }
    // Records an error raised by the data-access layer itself (a lost update).
    void reportError(const DatabaseError& error);

    void transaction();
    void commit();
    void rollback();

    Hook<> afterConnect;
    Hook<> beforeDisconnect;
    Hook<const CommandInfo&> willExecute;
    Hook<const CommandInfo&> executeComplete;

private:
    DatabaseError makeError(const QString& context, const class QSqlError& error);
    DatabaseError lostError(const QString& text, const QString& nativeCode);
    void markLost();
    void reopenIfLost();
    void checkLink();
    void prepareAndBind(QSqlQuery& query, const QString& sql, const QVariantMap& bindings);
    class CommandScope;

    ConnectionSettings settings_;
    std::unique_ptr<Dialect> dialect_;
    QString connectionName_;
    QHash<QString, QString> procedures_;
    QList<ErrorInfo> errors_;
    bool connected_ = false;
    bool lost_ = false;
};

}  // namespace db
