#pragma once

// The main window of the benchmarks that drive it: offscreen, logged in as the default
// account, over a test database named in its Settings.ini; every prompt printed and answered.
#include "app/resourcesschedulerform.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/ui/inifile.h"
#include "platform/ui/promptservice.h"
#include "tests/support/testdatabase.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace benchwindow {

// Before the application object: offscreen unless told otherwise, and a fixed zone, as the
// program has (without TZ every local time conversion re-reads the zone file).
inline void prepareEnvironment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

// Anything the window would ask or report is printed and answered with OK.
inline ui::PromptService::ScopedHandler printPrompts() {
    return ui::PromptService::ScopedHandler([](const ui::Prompt& p) {
        std::fprintf(stderr, "prompt: %s\n", qPrintable(p.text));
        return ui::PromptButton::Ok;
    });
}

// Settings.ini in `folder` naming the database.
inline void writeConnectionSettings(const QString& folder, const db::ConnectionSettings& s) {
    ui::IniFile ini(QDir(folder).filePath(QStringLiteral("Settings.ini")));
    const QString section = QStringLiteral("Settings");
    ini.writeString(section, QStringLiteral("Provider"), db::providerName(s.provider));
    ini.writeString(section, QStringLiteral("DataSource"), s.server);
    ini.writeString(section, QStringLiteral("DataBase"), s.database);
    ini.writeString(section, QStringLiteral("UserID"), s.user);
    ini.writeString(section, QStringLiteral("PassWord"), s.password);
}

// The window over the settings in `folder`, logged in as "wexor"; throws when it does not start.
inline std::unique_ptr<TResourcesSchedulerForm> startMainWindow(const QString& folder) {
    TResourcesSchedulerForm::loginAsk = [](QString& user, QString& password) {
        user = QStringLiteral("wexor");
        password = QStringLiteral("wexor");
        return true;
    };
    auto form = std::make_unique<TResourcesSchedulerForm>(folder);
    TResourcesSchedulerForm::loginAsk = nullptr;
    if (form->Aborted())
        throw AgendixError(QStringLiteral("the main window did not start"));
    return form;
}

// --backend: which database to run on.
inline QCommandLineOption backendOption() {
    return QCommandLineOption(QStringLiteral("backend"),
                              QStringLiteral("sqlite or postgresql (default: both)"),
                              QStringLiteral("name"));
}

// Runs on SQLite and PostgreSQL, or on the one named (`only`); PostgreSQL when its test server
// answers. Returns the exit code: 1 when a run throws, after printing why.
inline int runBackends(const char* program, const QString& only,
                       const std::function<void(db::Provider)>& run) {
    try {
        if (only.isEmpty() || only.compare(u"sqlite", Qt::CaseInsensitive) == 0)
            run(db::Provider::SQLite);
        if (only.isEmpty() || only.compare(u"postgresql", Qt::CaseInsensitive) == 0) {
            QString reason;
            if (testsupport::backendAvailable(db::Provider::PostgreSQL, &reason))
                run(db::Provider::PostgreSQL);
            else
                std::printf("PostgreSQL skipped: %s\n", qPrintable(reason));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
    return 0;
}

}  // namespace benchwindow
