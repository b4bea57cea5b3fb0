// Start-up: from launching the program to the main window painted, on the embedded database
// (SQLite) with 20 resources and 5,000 events in the shown week. Each run is a fresh process
// (this program started again with --child) that goes the way the program's main goes:
// application, main window (settings, connection, schema check, login, first week loaded),
// shown, first paint of the scheduler view. Prints the median of the runs and where the time
// went. Goal on this machine: under 400 ms.
//
//   startup_bench [--runs N]
#include "app/agendixapplication.h"
#include "app/resourcesschedulerform.h"
#include "data/schemacreator.h"
#include "platform/db/connection.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/ui/inifile.h"
#include "platform/ui/promptservice.h"
#include "tests/support/testdatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Notes the first paint of the scheduler's view area.
class PaintWatch : public QObject {
public:
    // Set by the filter and polled by the wait loop in child; once true it is never reset.
    bool painted = false;

protected:
    // Only records that a paint arrived; it returns the base result (false), so the view still
    // receives and handles the paint.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Runs inside the spawned process. folder holds the Settings.ini the main window reads, and
// launchedAtMs is the parent's wall-clock time just before it started this process. The results
// are printed as "launch" and "step" lines, which main parses.
int child(int argc, char** argv, const QString& folder, qint64 launchedAtMs) {
    QElapsedTimer clock;
    clock.start();
    // Keyed by call order, so the steps print in the order they ran. Each entry holds the time
    // since the previous step, not the running total: if steps end at 120 ms and 310 ms, the
    // second records 190.
    std::map<int, std::pair<const char*, double>> steps;
    int order = 0;
    double last = 0;
    const auto step = [&](const char* name) {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        steps[++order] = {name, now - last};
        last = now;
    };
    // Only sets TZ when it is unset, so a caller's zone is kept.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // Taken before the application object exists, so it covers process creation and library
    // loading. It is wall-clock milliseconds compared across two processes, so its resolution is 1
    // ms.
    const double launch = double(QDateTime::currentMSecsSinceEpoch() - launchedAtMs);
    AgendixApplication app(argc, argv);
    step("application");
    // Anything the window would ask is printed and answered with OK.
    ui::PromptService::ScopedHandler prompts([](const ui::Prompt& p) {
        std::fprintf(stderr, "prompt: %s\n", qPrintable(p.text));
        return ui::PromptButton::Ok;
    });
    // Replaced before the form is built, because the form's constructor performs the login;
    // returning true lets the login go ahead without a dialog.
    TResourcesSchedulerForm::loginAsk = [](QString& user, QString& password) {
        user = QStringLiteral("wexor");
        password = QStringLiteral("wexor");
        return true;
    };
    // The constructor reads settings from folder, connects, checks the schema, logs in and loads
    // the first week. An aborted start returns 1, which the parent reports as a failed run.
    TResourcesSchedulerForm form(folder);
    if (form.Aborted())
        return 1;
    step("main window (connect, schema check, login, first week)");
    PaintWatch watch;
    // Found by object name. If it is missing, no filter is installed, painted stays false and the
    // loop below gives up after 20 s.
    QWidget* area = form.Scheduler->findChild<QWidget*>(QStringLiteral("schedulerViewArea"));
    if (area != nullptr)
        area->installEventFilter(&watch);
    // Showing only queues the paint; it happens during event processing, hence the wait loop.
    form.showMaximized();
    step("shown");
    QElapsedTimer waiting;
    waiting.start();
    // Each round processes events for at most 5 ms, so the 20 s limit is checked between rounds.
    while (!watch.painted) {
        if (waiting.elapsed() > 20000) {
            std::fprintf(stderr, "no paint of the scheduler view within 20 s\n");
            return 1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The paint ran inside the last processEvents.
    step("first paint");
    std::printf("launch %.1f\n", launch);
    for (const auto& [index, entry] : steps)
        std::printf("step %d %.2f %s\n", index, entry.second, entry.first);
    std::printf("rows %d\n", form.Scheduler != nullptr ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

// Inserts 20 resources and 5,000 events in the current week inside one transaction, so all 5,020
// rows are committed at once.
void fill(db::Connection& c) {
    const db::Dialect& d = c.dialect();
    const auto q = [&d](const char* n) { return d.quoteIdentifier(QString::fromLatin1(n)); };
    const QDate today = QDate::currentDate();
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday). On a Thursday (4) this is addDays(-3), giving
    // that week's Monday at 08:00.
    const QDateTime monday(today.addDays(1 - today.dayOfWeek()), QTime(8, 0));
    c.transaction();
    for (int r = 1; r <= 20; ++r)
        c.execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:n, :o)")
                      .arg(d.quoteName(QStringLiteral("ResourcesTable")), q("Name"), q("Order")),
                  {{QStringLiteral(":n"), QStringLiteral("Resource %1").arg(r)},
                   {QStringLiteral(":o"), r}});
    for (int i = 0; i < 5000; ++i) {
        // The day is i % 7 and the start moves 15 minutes per step of i % 40, so events run from
        // 08:00 to 17:45. For example, i = 45 gives day 3 at 09:15. Each event lasts 30 minutes on
        // resource 1 + i % 20.
        const QDateTime start = monday.addDays(i % 7).addSecs(60LL * 15 * (i % 40));
        c.execute(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8) VALUES "
                                 "(:g, :c, 0, :s, :f, :r, 2)")
                      .arg(d.quoteName(QStringLiteral("SchedulerTable")), q("GUID"), q("Caption"),
                           q("EventType"), q("Start"), q("Finish"), q("ResourceID"), q("Options")),
                  {{QStringLiteral(":g"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                   {QStringLiteral(":c"), QStringLiteral("Event %1").arg(i)},
                   {QStringLiteral(":s"), start},
                   {QStringLiteral(":f"), start.addSecs(1800)},
                   {QStringLiteral(":r"), 1 + i % 20}});
    }
    c.commit();
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform so no display is needed; a caller's own setting is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // i + 2 < argc guarantees that the folder and the timestamp follow --child. The full argv is
    // passed on so the child can build its application from it.
    for (int i = 1; i + 2 < argc; ++i) {
        if (QByteArray(argv[i]) == "--child")
            return child(argc, argv, QString::fromLocal8Bit(argv[i + 1]),
                         QByteArray(argv[i + 2]).toLongLong());
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs (median)."),
                                        QStringLiteral("N"), QStringLiteral("15"));
    parser.addOption(runsOption);
    parser.process(app);
    // A non-numeric, zero or negative --runs value becomes 1.
    const int runs = std::max(1, parser.value(runsOption).toInt());

    // One database serves every run. The connection lives in a scope, so it is released before any
    // child opens the database.
    testsupport::TestDatabase database(db::Provider::SQLite);
    {
        auto c = database.connect();
        SchemaCreator::Options options;
        options.hashLimits = security::PasswordHashLimits::minimum();
        SchemaCreator::create(*c, options);
        fill(*c);
    }
    QTemporaryDir folder;
    {
        // Scoped so the settings file object is gone before the first child starts.
        ui::IniFile ini(folder.filePath(QStringLiteral("Settings.ini")));
        const db::ConnectionSettings& s = database.settings();
        const QString section = QStringLiteral("Settings");
        ini.writeString(section, QStringLiteral("Provider"), db::providerName(s.provider));
        ini.writeString(section, QStringLiteral("DataBase"), s.database);
    }

    std::vector<double> totals;
    std::map<QString, std::vector<double>> parts;
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        // The third argument is the parent's clock in milliseconds; the child subtracts it from
        // its own clock to get "launch".
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--child"), folder.path(),
                       QString::number(QDateTime::currentMSecsSinceEpoch())});
        // Waits with no timeout; the child ends itself after 20 s without a paint.
        process.waitForFinished(-1);
        const double total = double(clock.nsecsElapsed()) / 1e6;
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        // A run counts only if it exited with 0 and printed its "first paint" step.
        if (process.exitCode() != 0 || !output.contains(u"first paint")) {
            std::fprintf(stderr, "startup_bench: the run failed: %s\n",
                         qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
            return 1;
        }
        double painted = 0;
        // A step line reads "step <index> <ms> <name...>". The key is the index plus the name, for
        // example "4 first paint", so the parts sort in step order as long as there are fewer than
        // ten steps.
        for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList words = line.split(u' ');
            if (words.first() == u"launch") {
                parts[QStringLiteral("0 process start and libraries")].push_back(
                    words[1].toDouble());
                // The sum of launch and all step times is the span from starting the process to
                // the first paint.
                painted += words[1].toDouble();
            } else if (words.first() == u"step") {
                parts[words[1] + u' ' + words.mid(3).join(u' ')].push_back(words[2].toDouble());
                painted += words[2].toDouble();
            }
        }
        // The process's exit (closing the window and the database) is not part of start-up.
        totals.push_back(painted);
        // Whatever remains of the measured total is the child's shutdown.
        parts[QStringLiteral("(exit, not counted)")].push_back(total - painted);
    }
    // Sorts a copy and takes the element at size / 2, which for an even count is the upper middle:
    // of four values, the third smallest. It is never empty because runs is at least 1.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double whole = median(totals);
    std::printf(
        "start-up to the main window painted, SQLite, median of %d: %.1f ms (goal < 400 "
        "ms: %s)\n",
        runs, whole, whole < 400 ? "met" : "MISSED");
    // Parts print in key order; "(exit" sorts before the digit-led keys because '(' precedes '0'.
    for (const auto& [name, values] : parts)
        std::printf("  %-60s %7.1f ms\n", qPrintable(name), median(values));
    return 0;
}
