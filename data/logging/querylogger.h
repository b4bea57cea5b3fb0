#pragma once

#include "errorlogging.h"

#include "platform/db/connection.h"
#include "platform/ui/inifile.h"

#include <QString>

// Writes one log entry per database command with its start and end time, text and name, when
// section "QUERYLOGGING" of the settings file switches it on. The settings are read again at
// every command, so a change applies without a restart. Nothing here ever fails a command.
class QueryLogger {
public:
    QueryLogger(QString settingsFileName, TErrorLogging::Clock clock = {});

    // For the connection's before- and after-command hooks.
    void willExecute(const db::CommandInfo& command);
    void executeComplete(const db::CommandInfo& command);

    // Connects both handlers to the connection's hooks; `context` ends them when it is gone.
    void attach(db::Connection& connection, const QObject* context = nullptr);

    // The entry of the command in progress.
    const QString& queryLog() const { return queryLog_; }

private:
    bool enabled() const;

    ui::IniFile settings_;
    TErrorLogging errorLog_;
    QString queryLog_;
};
