// Searching events without a day range in the main window: the search asks the data manager
// for every day of the chosen resources, so all their events are loaded into the scheduler
// storage before the text is matched. Fills a database with the events of load_bench (200
// resources over ten years, 1,000,000 events by default), starts the window (offscreen, shown,
// with the task pad open as designed, showing the first 20 resources) and runs the search panel
// over 20 resources and over all 200, printing for each the time until the results are shown, the
// events held in memory, and the process's peak and resident memory; then the time and memory of
// the refresh that brings the window back to its week.
//
//   search_bench [--events N] [--backend sqlite|postgresql]
//
// PostgreSQL runs when its test server answers (scripts/pgserver start).
#include "benchevents.h"
#include "benchwindow.h"

#include "app/resourcesschedulerform.h"
#include "data/frmdm.h"
#include "data/schemacreator.h"
#include "platform/db/connection.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/security/securitymanager.h"
#include "platform/ui/checkcombobox.h"
#include "platform/ui/inifile.h"
#include "search/eventsearchframe.h"
#include "tests/support/testdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace benchevents;

constexpr int kShown = 20;

// Peak and resident memory of the process in MB (Linux).
struct Memory {
    double peak = 0;
    double resident = 0;
};

Memory memory() {
    Memory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "VmHWM:")
            m.peak = parts[1].toDouble() / 1024;
        else if (parts[0] == "VmRSS:")
            m.resident = parts[1].toDouble() / 1024;
    }
    return m;
}

// Starts a new peak from the present resident size.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The account sees and edits every resource.
void grantAll(db::Connection& c) {
    QSqlDatabase database = c.database();
    database.transaction();
    for (int r = 1; r <= kResources; ++r) {
        for (const char* prefix : {"View ", "Edit "}) {
            const QString p = QString::fromLatin1(prefix) + QStringLiteral("Resource %1").arg(r);
            c.execute(QStringLiteral("INSERT INTO \"PlannerPermissions\" (\"Permission\", "
                                     "\"Action\", \"FormName\") VALUES (:p, :a, "
                                     "'ResourcesSchedulerForm')"),
                      {{QStringLiteral(":p"), p},
                       {QStringLiteral(":a"), int(security::PolicyAction::Custom)}});
            c.execute(QStringLiteral("INSERT INTO \"PlannerUserAccess\" (\"UserName\", "
                                     "\"Permission\") VALUES ('wexor', :p)"),
                      {{QStringLiteral(":p"), p}});
        }
    }
    database.commit();
}

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void measure(TResourcesSchedulerForm& form, const char* label, int resources) {
    TEventSearchFrame* frame = form.eventSearchFrame;
    if (frame->checkResource->isChecked())
        frame->checkResource->click();
    if (resources < kResources) {
        frame->checkResource->click();
        for (int row = 0; row < resources; ++row)
            frame->cbResource->setItemChecked(row, true);
    }
    // One event's caption: the matching costs little beside the loading.
    frame->editCaption->setText(QStringLiteral("Event 4242 of"));
    settle();
    const Memory before = memory();
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    frame->imSearchClick();
    const double searched = clock.elapsed() / 1e3;
    settle();
    const double shown = clock.elapsed() / 1e3;
    const Memory after = memory();
    std::printf("%-22s search %.1f s, results shown after %.1f s; %d events in memory, %d found\n",
                label, searched, shown, form.Storage->eventCount(),
                form.searchResultsModel->rowCount());
    std::printf("%-22s memory before %.0f MB, peak %.0f MB, after %.0f MB\n", "", before.resident,
                after.peak, after.resident);
    // The next refresh loads the shown week only and gives the memory back to the allocator.
    clock.restart();
    form.bbRefreshClick();
    settle();
    const Memory back = memory();
    std::printf("%-22s refresh afterwards %.1f s; %d events in memory, resident %.0f MB\n", "",
                clock.elapsed() / 1e3, form.Storage->eventCount(), back.resident);
    std::fflush(stdout);
}

void run(db::Provider provider, int events) {
    testsupport::TestDatabase database(provider);
    {
        QElapsedTimer clock;
        clock.start();
        auto c = database.connect();
        SchemaCreator::Options options;
        options.hashLimits = security::PasswordHashLimits::minimum();
        SchemaCreator::create(*c, options);
        fillResources(*c);
        grantAll(*c);
        QTemporaryDir scratch;
        if (provider == db::Provider::SQLite)
            fillSqlite(*c, events);
        else
            fillPostgresql(*c, database.settings(), events, scratch.path());
        tidy(*c);
        std::printf("%s: %d resources, %d events filled in %.0f s\n",
                    qPrintable(db::providerName(provider)), kResources, events,
                    clock.elapsed() / 1e3);
    }
    QTemporaryDir folder;
    benchwindow::writeConnectionSettings(folder.path(), database.settings());
    {
        // The window shows the first 20 resources: the loaded range is one rectangle of days
        // and resources, so a search over resources the window does not show widens it to all
        // of those too.
        QStringList shown;
        for (int id = 1; id <= kShown; ++id)
            shown << QString::number(id);
        ui::IniFile(folder.filePath(QStringLiteral("Settings.ini")))
            .writeString(QStringLiteral("view"), QStringLiteral("resourceIDs"), shown.join(u','));
    }
    const std::unique_ptr<TResourcesSchedulerForm> window =
        benchwindow::startMainWindow(folder.path());
    TResourcesSchedulerForm& form = *window;
    form.frmDM()->SetAutoRefresh(false);
    form.resize(1280, 800);
    form.show();
    settle();
    std::printf("window shown: %d events of the week in memory, resident %.0f MB\n",
                form.Storage->eventCount(), memory().resident);
    measure(form, "the 20 shown resources", kShown);
    measure(form, "all 200 resources", kResources);
}

}  // namespace

int main(int argc, char** argv) {
    benchwindow::prepareEnvironment();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption eventsOption(QStringLiteral("events"),
                                          QStringLiteral("Events in the database."),
                                          QStringLiteral("N"), QStringLiteral("1000000"));
    const QCommandLineOption backendOption = benchwindow::backendOption();
    parser.addOptions({eventsOption, backendOption});
    parser.process(app);
    const int events = parser.value(eventsOption).toInt();
    const ui::PromptService::ScopedHandler prompts = benchwindow::printPrompts();
    return benchwindow::runBackends("search_bench", parser.value(backendOption),
                                    [events](db::Provider provider) { run(provider, events); });
}
