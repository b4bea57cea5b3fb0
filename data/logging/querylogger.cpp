/*
 * Hooks a connection's before and after command signals. willExecute starts an entry with the
 * start time. executeComplete adds the end time, the command text and its name, hands the entry to
 * TErrorLogging for the path in the settings file, then clears it. The switch and the path are
 * read from the settings at every call. Every exception is swallowed here, so logging never
 * reaches the command.
 */
#include "querylogger.h"

#include <utility>

namespace {

const QString kSection = QStringLiteral("QUERYLOGGING");
const QString kTimeFormat = QStringLiteral("hh:mm:ss");

}  // namespace

QueryLogger::QueryLogger(QString settingsFileName, TErrorLogging::Clock clock)
    : settings_(std::move(settingsFileName)), errorLog_(std::move(clock)) {}

bool QueryLogger::enabled() const {
    return settings_.readInteger(kSection, QStringLiteral("LogQueryPerformance"), 0) != 0;
}

void QueryLogger::willExecute(const db::CommandInfo&) {
    try {
        if (!enabled())
            return;
        queryLog_ = QStringLiteral("\n\tStarting at: ") + errorLog_.now().toString(kTimeFormat) +
                    QStringLiteral("\n\t");
    } catch (...) {
        // The log must never stop a command.
    }
}

void QueryLogger::executeComplete(const db::CommandInfo& command) {
    try {
        if (!enabled())
            return;
        // A missing path reads as empty, and then WriteLog writes nothing. The entry is still
        // cleared below, so the next command starts fresh.
        const QString path = settings_.readString(kSection, QStringLiteral("QueryLogPath"), {});
        queryLog_ += QStringLiteral("End at     : ") + errorLog_.now().toString(kTimeFormat) +
                     QStringLiteral("\n\tCommandtext: ") + command.text +
                     QStringLiteral("\n\tCommandName: ") + command.name + QLatin1Char('\n');
        errorLog_.WriteLog(path, queryLog_, QStringLiteral("UNKNOWN"));
        // The entry is complete; a command whose start was not logged must not repeat it.
        queryLog_.clear();
    } catch (...) {
        // Cleared on failure too, so text from a failed entry never leaks into the next one.
        queryLog_.clear();
    }
}

void QueryLogger::attach(db::Connection& connection, const QObject* context) {
    connection.willExecute.connect(context, [this](const db::CommandInfo& c) { willExecute(c); });
    connection.executeComplete.connect(context,
                                       [this](const db::CommandInfo& c) { executeComplete(c); });
}
