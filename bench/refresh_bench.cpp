// One event save and the full refresh that follows it, with 5,000 events of 20 resources in a
// week and with 20,000 events of 50 resources in a month loaded, on SQLite and (when
// AGENDIX_TEST_PG_ENV names the test server) PostgreSQL. Prints the median of 20 rounds (or
// --rounds N), each step's share, and how often the settings file was read and parsed per round.
#include "data/frmdm.h"
#include "data/passwordstore.h"
#include "data/schedulerdatamanager.h"
#include "data/schemacreator.h"
#include "platform/ui/inifile.h"
#include "tests/support/testdatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// A host stub: every callback does nothing, access checks all pass, connection editing is refused,
// and only PostRefreshAll records anything.
class Host : public DataModuleHost {
public:
    void SetStatusPanel(const QString&, const QString&, int) override {}
    void ApplyUserPermissions() override {}
    void RebuildResourceList() override {}
    void SyncLabelColors() override {}
    void BeginStorageUpdate() override {}
    void EndStorageUpdate() override {}
    void PostRefreshAll() override { requested = true; }
    bool IsActiveForm() const override { return true; }
    bool SchedulerBusy() const override { return false; }
    bool CanViewResource(int) const override { return true; }
    bool EditConnectionParams(ConnectionParams&) override { return false; }
    QWidget* DialogParent() const override { return nullptr; }
    // Set when the data module posts a refresh request, and reset at the start of each refresh.
    bool requested = false;
};

// A password store that holds nothing: reads find no value and writes report failure.
class NoKeyring : public PasswordStore {
public:
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
};

// The defaults equal the smaller of the two scales run from main.
struct Scale {
    int resources = 20;
    int events = 5000;
    int days = 7;
};

// All rows go in one transaction. Names are quoted through the connection's dialect, so the same
// statements serve SQLite and PostgreSQL.
void fill(db::Connection& c, const QDateTime& monday, const Scale& scale) {
    const db::Dialect& d = c.dialect();
    const auto q = [&d](const char* n) { return d.quoteIdentifier(QString::fromLatin1(n)); };
    c.transaction();
    for (int r = 1; r <= scale.resources; ++r)
        c.execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:n, :o)")
                      .arg(d.quoteName(QStringLiteral("ResourcesTable")), q("Name"), q("Order")),
                  {{QStringLiteral(":n"), QStringLiteral("Resource %1").arg(r)},
                   {QStringLiteral(":o"), r}});
    // Spread over the working hours (8:00 to 18:00) of every day of the range.
    const int perDay = 40;
    for (int i = 0; i < scale.events; ++i) {
        // 40 quarter-hour slots a day from monday's 8:00 cover 8:00 to 18:00. With the small scale
        // there are 280 slots, so event 300 takes slot 20: day 0 at 13:00. About 18 events share
        // each slot, each lasting 30 minutes, and resources cycle from 1 upward.
        const int slot = i % (perDay * scale.days);
        const QDateTime start = monday.addDays(slot / perDay).addSecs(60LL * 15 * (slot % perDay));
        c.execute(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8) VALUES "
                                 "(:g, :c, 0, :s, :f, :r, 0)")
                      .arg(d.quoteName(QStringLiteral("SchedulerTable")), q("GUID"), q("Caption"),
                           q("EventType"), q("Start"), q("Finish"), q("ResourceID"), q("Options")),
                  {{QStringLiteral(":g"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                   {QStringLiteral(":c"), QStringLiteral("Event %1").arg(i)},
                   {QStringLiteral(":s"), start},
                   {QStringLiteral(":f"), start.addSecs(1800)},
                   {QStringLiteral(":r"), 1 + i % scale.resources}});
    }
    c.commit();
}

// One round, kept out of line so that a profiler can collect just this
// (valgrind --tool=callgrind --toggle-collect='*saveAndRefresh*').
[[gnu::noinline]] qint64 saveAndRefresh(TfrmDM& dm, Host& host, int i, const QElapsedTimer& total,
                                        std::map<QString, qint64>& round) {
    db::DataSet* events = dm.SchedulerDataSet;
    // Stepping by 37 spreads edits over the records. With i = 2 and 5,000 records this is record
    // 75. It needs at least one loaded record.
    events->setRecNo(1 + (i * 37) % events->recordCount());
    events->edit();
    events->fieldByName(QStringLiteral("Caption")).setValue(QStringLiteral("saved %1").arg(i));
    events->post();
    // Time from the start of the round through the post.
    const qint64 saved = total.nsecsElapsed();
    // Clearing here drops the statements run by the post, so the map then holds only the refresh's
    // statements. The save is added back as one entry by the caller.
    round.clear();
    host.requested = false;
    dm.RefreshAll();
    return saved;
}

void run(db::Provider provider, const Scale& scale, int rounds) {
    testsupport::TestDatabase database(provider);
    const QDate today = QDate::currentDate();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so on a Thursday (4) this goes back three
    // days, to Monday at 8:00.
    const QDateTime monday(today.addDays(1 - today.dayOfWeek()), QTime(8, 0));
    {
        // This connection only creates and fills the schema, and it closes before the data module
        // connects.
        auto c = database.connect();
        SchemaCreator::Options options;
        options.hashLimits = security::PasswordHashLimits::minimum();
        SchemaCreator::create(*c, options);
        fill(*c, monday, scale);
    }
    QTemporaryDir dir;
    // The data module reads its connection from this settings file, so the provider, server,
    // database, user and password of the test database are written into it first.
    ui::IniFile ini(dir.filePath(QStringLiteral("Settings.ini")));
    const db::ConnectionSettings s = database.settings();
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("Provider"),
                    db::providerName(s.provider));
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("DataSource"), s.server);
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("DataBase"), s.database);
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("UserID"), s.user);
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("PassWord"), s.password);
    Host host;
    TfrmDM dm(&ini, &host, std::make_unique<NoKeyring>());
    SchedulerDataManager::ResourceIDSet all;
    for (int r = 1; r <= scale.resources; ++r)
        all.insert(r);
    // The range covers every resource and the scale's days from monday. It is set before Connect,
    // and EndUpdate follows the connect.
    dm.dataManager()->SetRange(&dm, true, monday, monday.addDays(scale.days), all);
    dm.Connect();
    dm.dataManager()->EndUpdate();

    std::map<QString, std::vector<qint64>> steps;
    QElapsedTimer commandClock;
    QString running;
    // Each statement's time goes to its name: willExecute restarts the clock and executeComplete
    // adds the elapsed time. A name run twice in one round adds up. This assumes statements do not
    // overlap.
    dm.myCon->willExecute.connect([&](const db::CommandInfo& c) {
        running = c.name;
        commandClock.start();
    });
    std::map<QString, qint64> round;
    dm.myCon->executeComplete.connect(
        [&](const db::CommandInfo&) { round[running] += commandClock.nsecsElapsed(); });
    std::vector<qint64> totals;
    // The counters count across the whole process, so the per-round figures are differences
    // divided by rounds.
    const quint64 reads = ui::IniFile::readCount();
    const quint64 parses = ui::IniFile::parseCount();
    for (int i = 0; i < rounds; ++i) {
        round.clear();
        QElapsedTimer total;
        total.start();
        const qint64 saved = saveAndRefresh(dm, host, i, total, round);
        totals.push_back(total.nsecsElapsed());
        // A name starting with "(" sorts before letters in the map, so this line prints before the
        // statement steps.
        round[QStringLiteral("(save: post and its statement)")] = saved;
        for (const auto& [name, ns] : round)
            steps[name].push_back(ns);
    }
    // The vector is taken by value and sorted. With 20 rounds it returns the 11th smallest value,
    // the upper median. rounds is at least 1, so the vector is never empty.
    const auto median = [](std::vector<qint64> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double whole = median(totals) / 1e6;
    std::printf(
        "%s, %d resources, %d days: save + full refresh, median of %d: %.1f ms (goal < "
        "100 ms), %d events loaded\n",
        qPrintable(db::providerName(provider)), scale.resources, scale.days, rounds, whole,
        dm.SchedulerDataSet->recordCount());
    std::printf("  settings file per round: %.1f reads, %.1f parses (each read parsed before)\n",
                double(ui::IniFile::readCount() - reads) / rounds,
                double(ui::IniFile::parseCount() - parses) / rounds);
    qint64 commands = 0;
    for (const auto& [name, v] : steps)
        commands += median(v);
    // Medians do not add, so this remainder of the total median minus the step medians is an
    // estimate and can come out negative.
    steps[QStringLiteral("(rows fetched into datasets, locks)")] = {median(totals) - commands};
    for (const auto& [name, v] : steps) {
        const double ms = median(v) / 1e6;
        // Each share is relative to the median of the whole round.
        std::printf("  %-34s %7.2f ms  %5.1f%%\n", qPrintable(name), ms, 100.0 * ms / whole);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // As the program does: without TZ every local time conversion re-reads the zone file.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    // "--large-only", "--postgresql-only" and "--rounds N" keep a profiled run short.
    const QStringList args = QApplication::arguments();
    const bool largeOnly = args.contains(QStringLiteral("--large-only"));
    const qsizetype roundsAt = args.indexOf(QStringLiteral("--rounds"));
    // Index 0 is the program name, and a value must follow the flag. A value that is not a number
    // reads as 0 and is raised to 1.
    const int rounds = roundsAt > 0 && roundsAt + 1 < args.size()
                           ? std::max(1, args.at(roundsAt + 1).toInt())
                           : 20;
    // The small case has 20 resources, 5,000 events and 7 days. The large case has 50 resources,
    // 20,000 events and 30 days.
    for (const Scale& scale : {Scale{20, 5000, 7}, Scale{50, 20000, 30}}) {
        if (largeOnly && scale.events < 20000)
            continue;
        if (!args.contains(QStringLiteral("--postgresql-only")))
            run(db::Provider::SQLite, scale, rounds);
        // PostgreSQL runs only when its test server is available.
        if (testsupport::backendAvailable(db::Provider::PostgreSQL))
            run(db::Provider::PostgreSQL, scale, rounds);
    }
    return 0;
}
