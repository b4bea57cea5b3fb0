// Navigating the main window over 50 resources and 50,000 events spread over two years: "next
// day" inside a loaded week, "next week", and selecting every resource when one is selected.
// Each step runs end to end through the window (offscreen, shown, painted), the same work in
// every round; prints the median, minimum and maximum of the rounds, the events queries each
// step ran, and where the time went. SQLite, and PostgreSQL when AGENDIX_TEST_PG_ENV names the
// test server (scripts/pgserver start).
//
// "query" is the events command up to its return: PostgreSQL has then sent every row (the
// processor time on this thread tells waiting from work), SQLite only the first, as it runs the
// statement while the rows are read; reading the rows counts to the rest of the command.
//
//   navigate_bench [--rounds N] [--backend sqlite|postgresql] [--no-parallel-query]
#include "benchwindow.h"

#include "app/resourcesschedulerform.h"
#include "common/raiibeginupdate.h"
#include "data/frmdm.h"
#include "data/schedulerdatamanager.h"
#include "data/schemacreator.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/scheduler/eventtypes.h"
#include "platform/scheduler/recurrenceinfo.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/security/securitymanager.h"
#include "platform/ui/inifile.h"
#include "platform/ui/promptservice.h"
#include "tests/support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kResources = 50;
constexpr int kEvents = 50'000;
constexpr int kSpanWeeks = 104;
constexpr double kGoalMs = 50.0;

QString stamp(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QSqlQuery prepared(const QSqlDatabase& database, const QString& sql) {
    QSqlQuery query(database);
    if (!query.prepare(sql))
        throw AgendixError(
            QStringLiteral("cannot prepare %1: %2").arg(sql, query.lastError().text()));
    return query;
}

void exec(QSqlQuery& query) {
    if (!query.exec())
        throw AgendixError(QStringLiteral("fill failed: %1").arg(query.lastError().text()));
}

// 50 resources, each viewable and editable by the account; 50,000 events from `first` on, in
// working hours on working days: mostly one to three hours, a few all-day spans of one to three
// days, and 2% recurring series (weekly or every working day, a bounded number of times). One
// transaction, prepared inserts.
void fill(db::Connection& c, QDate first) {
    const db::Dialect& d = c.dialect();
    const auto q = [&d](const char* n) { return d.quoteIdentifier(QString::fromLatin1(n)); };
    QSqlDatabase database = c.database();
    if (!database.transaction())
        throw AgendixError(database.lastError().text());

    QSqlQuery resource = prepared(
        database,
        QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
            .arg(d.quoteName(QStringLiteral("ResourcesTable")), q("Name"), q("Color"), q("Order")));
    QSqlQuery permission =
        prepared(database, QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                               .arg(d.quoteName(QStringLiteral("PlannerPermissions")),
                                    q("Permission"), q("Action"), q("FormName")));
    QSqlQuery grant = prepared(database, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                                             .arg(d.quoteName(QStringLiteral("PlannerUserAccess")),
                                                  q("UserName"), q("Permission")));
    for (int r = 1; r <= kResources; ++r) {
        const QString name = QStringLiteral("Resource %1").arg(r, 2, 10, QLatin1Char('0'));
        resource.addBindValue(name);
        resource.addBindValue(int(0x404040 + 0x030507 * r));
        resource.addBindValue(r);
        exec(resource);
        for (const char* prefix : {"View ", "Edit ", "Reminders of "}) {
            const QString p = QString::fromLatin1(prefix) + name;
            permission.addBindValue(p);
            permission.addBindValue(int(security::PolicyAction::Custom));
            permission.addBindValue(QStringLiteral("ResourcesSchedulerForm"));
            exec(permission);
            grant.addBindValue(QStringLiteral("wexor"));
            grant.addBindValue(p);
            exec(grant);
        }
    }
    QList<int> ids;
    {
        QSqlQuery read(database);
        if (!read.exec(QStringLiteral("SELECT %1 FROM %2")
                           .arg(q("ID"), d.quoteName(QStringLiteral("ResourcesTable")))))
            throw AgendixError(read.lastError().text());
        while (read.next())
            ids << read.value(0).toInt();
    }

    QSqlQuery event = prepared(
        database,
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(d.quoteName(QStringLiteral("SchedulerTable")), q("GUID"), q("Caption"),
                 q("EventType"), q("Start"), q("Finish"), q("Options"), q("RecurrenceInfo"),
                 q("ResourceID"), q("State"), q("LabelColor"), q("Location")));
    std::mt19937 rng(20260101);
    const auto uniform = [&rng](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    const int labels[] = {0, 0, 0xff7f7f, 0x7fa6ff, 0x9be38f};
    for (int i = 0; i < kEvents; ++i) {
        const QDate day = first.addDays(7 * uniform(0, kSpanWeeks - 1) + uniform(0, 4));
        const QDateTime start(day, QTime(8, 0).addSecs(900 * uniform(0, 36)));
        const int kind = uniform(0, 99);
        QDateTime begin = start;
        QDateTime finish = start.addSecs(60 * 30 * uniform(1, 6));
        int type = int(scheduler::TcxEventType::etNone);
        int options = 0;
        QVariant recurrence{QMetaType(QMetaType::QString)};
        if (kind < 3) {
            begin = QDateTime(day, QTime(0, 0));
            finish = begin.addDays(uniform(1, 3));
            options = int(scheduler::EventOption::AllDay);
        } else if (kind < 5) {
            type = int(scheduler::TcxEventType::etPattern);
            scheduler::RecurrenceInfo info;
            if (kind == 3) {
                info.recurrence = scheduler::TcxRecurrence::cxreWeekly;
                info.dayType = scheduler::TcxDayType::cxdtDay;
                info.occurDays = scheduler::weekDayOf(day.dayOfWeek());
                info.count = uniform(8, 52);
            } else {
                info.dayType = scheduler::TcxDayType::cxdtWeekDay;
                info.count = uniform(10, 60);
            }
            info.start = begin;
            recurrence = info.encode();
        }
        event.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
        event.addBindValue(QStringLiteral("Appointment %1").arg(i));
        event.addBindValue(type);
        event.addBindValue(stamp(begin));
        event.addBindValue(stamp(finish));
        event.addBindValue(options);
        event.addBindValue(recurrence);
        event.addBindValue(ids.at(uniform(0, int(ids.size()) - 1)));
        event.addBindValue(int(scheduler::EventState::Busy));
        event.addBindValue(labels[uniform(0, 4)]);
        event.addBindValue(QStringLiteral("Room %1").arg(i % 40));
        exec(event);
    }
    if (!database.commit())
        throw AgendixError(database.lastError().text());
    // A database in use has its statistics.
    for (const char* table : {"SchedulerTable", "ResourcesTable"}) {
        QSqlQuery analyze(database);
        if (!analyze.exec(
                QStringLiteral("ANALYZE %1").arg(d.quoteName(QString::fromLatin1(table)))))
            throw AgendixError(analyze.lastError().text());
    }
}

// Times of one step over the rounds, in nanoseconds, and what each round ran.
struct Samples {
    std::vector<qint64> total;
    std::vector<qint64> command;   // the command, up to its return (queries and layout)
    std::vector<qint64> query;     // inside the events query (willExecute to executeComplete)
    std::vector<qint64> queryCpu;  // of which this thread's processor time
    std::vector<int> queries;      // events queries per round
    std::vector<int> paints;       // paint events of the scheduler per round
    int rowsBefore = 0;            // rows of the events dataset before the step
    int rows = 0;                  // and after it
};

// Processor time of this thread: the part of a query spent here rather than waiting on the
// server.
qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts paint events inside the scheduler control.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Posted work (queued reloads, updates, paints) runs to the end.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

class Bench {
public:
    Bench(TResourcesSchedulerForm& form, int rounds) : form_(form), rounds_(rounds) {
        db::Connection& c = *form_.frmDM()->myCon;
        // Tied to the paint counter: the window outlives this object.
        c.willExecute.connect(&paints_, [this](const db::CommandInfo& info) {
            if (info.name.contains(QStringLiteral("SP_GetSchedulerData")) ||
                info.name.contains(QStringLiteral("SchedulerDataSet"))) {
                ++queries_;
                inQuery_ = true;
                queryClock_.start();
                queryCpuStart_ = threadCpuNs();
            }
        });
        c.executeComplete.connect(&paints_, [this](const db::CommandInfo&) {
            if (inQuery_) {
                queryNs_ += queryClock_.nsecsElapsed();
                queryCpuNs_ += threadCpuNs() - queryCpuStart_;
            }
            inQuery_ = false;
        });
        // The scheduler and its children, which do its painting.
        for (QWidget* w : form_.Scheduler->findChildren<QWidget*>())
            w->installEventFilter(&paints_);
        form_.Scheduler->installEventFilter(&paints_);
    }

    // `reset` prepares the round, untimed; `step` is timed to the end of the paint it causes.
    Samples run(const std::function<void()>& reset, const std::function<void()>& step) {
        Samples s;
        for (int round = 0; round <= rounds_; ++round) {
            reset();
            settle();
            s.rowsBefore = form_.frmDM()->SchedulerDataSet->recordCount();
            queries_ = 0;
            queryNs_ = 0;
            queryCpuNs_ = 0;
            paints_.count = 0;
            QElapsedTimer clock;
            clock.start();
            step();
            const qint64 command = clock.nsecsElapsed();
            settle();
            const qint64 total = clock.nsecsElapsed();
            if (round == 0)  // warms the caches and the view
                continue;
            s.total.push_back(total);
            s.command.push_back(command);
            s.query.push_back(queryNs_);
            s.queryCpu.push_back(queryCpuNs_);
            s.queries.push_back(queries_);
            s.paints.push_back(paints_.count);
        }
        s.rows = form_.frmDM()->SchedulerDataSet->recordCount();
        return s;
    }

private:
    TResourcesSchedulerForm& form_;
    int rounds_;
    int queries_ = 0;
    bool inQuery_ = false;
    qint64 queryNs_ = 0;
    qint64 queryCpuNs_ = 0;
    qint64 queryCpuStart_ = 0;
    QElapsedTimer queryClock_;
    PaintCounter paints_;
};

void report(const char* backend, const char* name, const Samples& s) {
    const double med = median(s.total) / 1e6;
    const double low = *std::min_element(s.total.begin(), s.total.end()) / 1e6;
    const double high = *std::max_element(s.total.begin(), s.total.end()) / 1e6;
    const auto [fewest, most] = std::minmax_element(s.queries.begin(), s.queries.end());
    const double query = median(s.query) / 1e6;
    const double queryCpu = median(s.queryCpu) / 1e6;
    const double command = median(s.command) / 1e6;
    std::printf("%-10s %-28s median %7.1f ms  min %7.1f  max %7.1f  (goal < %.0f ms: %s)\n",
                backend, name, med, low, high, kGoalMs, med < kGoalMs ? "met" : "MISSED");
    std::printf("%-10s %-28s events queries per round %d..%d, rows loaded %d -> %d, %d paints\n",
                "", "", *fewest, *most, s.rowsBefore, s.rows, s.paints[s.paints.size() / 2]);
    std::printf(
        "%-10s %-28s query %.1f ms (%.1f ms of it on this thread), rest of the command %.1f ms, "
        "paint and posted work %.1f ms (medians)\n",
        "", "", query, queryCpu, command - query, med - command);
}

void run(db::Provider provider, int rounds, bool serialQueries) {
    testsupport::TestDatabase database(provider);
    const QDate today = QDate::currentDate();
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate first = monday.addDays(-7 * (kSpanWeeks / 2));
    {
        QElapsedTimer clock;
        clock.start();
        auto c = database.connect();
        SchemaCreator::Options options;
        options.hashLimits = security::PasswordHashLimits::minimum();
        SchemaCreator::create(*c, options);
        fill(*c, first);
        std::printf("%s: %d resources, %d events filled in %.1f s\n",
                    qPrintable(db::providerName(provider)), kResources, kEvents,
                    clock.elapsed() / 1e3);
    }
    QTemporaryDir folder;
    benchwindow::writeConnectionSettings(folder.path(), database.settings());
    const std::unique_ptr<TResourcesSchedulerForm> window =
        benchwindow::startMainWindow(folder.path());
    TResourcesSchedulerForm& form = *window;
    form.frmDM()->SetAutoRefresh(false);
    if (serialQueries && provider == db::Provider::PostgreSQL) {
        // To compare: the server plans the week's query for parallel workers, whose start-up
        // costs more than the query.
        form.frmDM()->myCon->execute(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
        std::printf("PostgreSQL: parallel query plans switched off for the window's connection\n");
    }
    form.resize(1280, 800);
    form.show();
    settle();

    const char* backend = provider == db::Provider::SQLite ? "SQLite" : "PostgreSQL";
    Bench bench(form, rounds);
    // A Wednesday in the middle of the span, and the Monday of its week.
    const QDate wednesday = monday.addDays(2);
    scheduler::SchedulerControl* view = form.Scheduler;

    const Samples nextDay = bench.run([&] { view->selectDays(wednesday, wednesday, true); },
                                      [&] { form.bbNextDay->trigger(); });
    report(backend, "next day (loaded week)", nextDay);

    const Samples nextWeek = bench.run([&] { view->selectDays(wednesday, wednesday, false); },
                                       [&] { form.bbNextWeek->trigger(); });
    report(backend, "next week (week view)", nextWeek);

    QListWidget* list = form.ResourcesListView;
    const auto selectFirstOnly = [&] {
        RaiiBeginUpdate<SchedulerDataManager> bracket(form.frmDM()->dataManager());
        list->selectionModel()->select(list->model()->index(0, 0),
                                       QItemSelectionModel::ClearAndSelect);
        bracket.Release();
        form.frmDM()->dataManager()->ReloadIfPending();
    };
    const Samples all = bench.run(
        [&] {
            selectFirstOnly();
            // Loaded as when the week was reached with the one resource shown: a narrower
            // request keeps what is loaded until the next reload.
            form.frmDM()->RefreshData();
        },
        [&] { form.bbAllResources->trigger(); });
    report(backend, "all 50 resources from one", all);
    // One resource shown, but the events of all still loaded (narrowed a moment ago).
    const Samples allLoaded = bench.run(selectFirstOnly, [&] { form.bbAllResources->trigger(); });
    report(backend, "all 50 from one, all loaded", allLoaded);
}

}  // namespace

int main(int argc, char** argv) {
    benchwindow::prepareEnvironment();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("Timed rounds per step."),
                                          QStringLiteral("N"), QStringLiteral("30"));
    const QCommandLineOption backendOption = benchwindow::backendOption();
    const QCommandLineOption serialOption(
        QStringLiteral("no-parallel-query"),
        QStringLiteral("PostgreSQL: no parallel plans on the window's connection."));
    parser.addOptions({roundsOption, backendOption, serialOption});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const QString only = parser.value(backendOption).toLower();

    const ui::PromptService::ScopedHandler prompts = benchwindow::printPrompts();
    return benchwindow::runBackends("navigate_bench", only, [&](db::Provider provider) {
        run(provider, rounds, provider == db::Provider::PostgreSQL && parser.isSet(serialOption));
    });
}
