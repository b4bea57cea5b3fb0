// The data module over real databases: connecting, the reload order, the timer, the settings
// keys, event saves from two workstations, post batches and the query log.
#include "tests/support/linkbreaker.h"
#include "tests/support/testdatabase.h"

#include "common/executescript.h"
#include "common/raiibeginupdate.h"
#include "data/frmdm.h"
#include "data/passwordstore.h"
#include "data/schedulerdatamanager.h"
#include "data/schemacreator.h"
#include "data/schemamigration.h"
#include "data/schemascripts.h"
#include "platform/db/sqlitedialect.h"
#include "platform/ui/inifile.h"
#include "platform/ui/promptservice.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using db::Provider;

namespace {

// Records what the data module asks of its host. Statuses are stored as "id=text/image" strings
// and each callback bumps a counter. Storage brackets go up on begin and down on end, so 0 means
// balanced. active, busy and hidden steer refresh and visibility decisions, and edit decides how
// the parameters dialog callback ends.
class TestHost : public DataModuleHost {
public:
    // Stores e.g. "ConnectionStatus=Connected/0". statusShown lets a test run code at the moment a
    // status is posted, which refreshDuringSave uses to act in the middle of a command.
    void SetStatusPanel(const QString& id, const QString& text, int image) override {
        statuses << QStringLiteral("%1=%2/%3").arg(id, text).arg(image);
        if (statusShown)
            statusShown();
    }
    void ApplyUserPermissions() override { ++permissionsApplied; }
    void RebuildResourceList() override { ++resourceListsBuilt; }
    void SyncLabelColors() override { ++labelSyncs; }
    void BeginStorageUpdate() override { ++storageBrackets; }
    void EndStorageUpdate() override { --storageBrackets; }
    void PostRefreshAll() override { ++refreshRequests; }
    bool IsActiveForm() const override { return active; }
    bool SchedulerBusy() const override { return busy; }
    // A resource may be viewed unless its id is in hidden.
    bool CanViewResource(int id) const override { return !hidden.contains(id); }
    // Counts dialog requests. Without an edit function it returns false, as if the dialog had been
    // cancelled.
    bool EditConnectionParams(ConnectionParams& params) override {
        ++dialogs;
        return edit ? edit(params) : false;
    }
    QWidget* DialogParent() const override { return nullptr; }

    QStringList statuses;
    int permissionsApplied = 0, resourceListsBuilt = 0, labelSyncs = 0, storageBrackets = 0;
    int refreshRequests = 0, dialogs = 0;
    bool active = true, busy = false;
    QSet<int> hidden;
    std::function<bool(ConnectionParams&)> edit;
    std::function<void()> statusShown;
};

// Forwards the after-post hook of an event to an optional callback, so a test can act while the
// custom values are written.
class CallingHooks : public CustomFieldsHooks {
public:
    void AfterEventPost(db::DataSet&) override {
        if (afterEventPost)
            afterEventPost();
    }
    std::function<void()> afterEventPost;
};

// No keyring: the password goes to the settings file.
class NoKeyring : public PasswordStore {
public:
    // read returns no password and write reports failure.
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
};

// A keyring stored in a hash owned by the test, so successive data modules share what earlier ones
// wrote. The hash is not owned and must outlive the object. write always succeeds.
class SharedKeyring : public PasswordStore {
public:
    explicit SharedKeyring(QHash<QString, QString>* stored) : stored_(stored) {}
    std::optional<QString> read(const QString& account) override {
        return stored_->contains(account) ? std::optional<QString>(stored_->value(account))
                                          : std::nullopt;
    }
    bool write(const QString& account, const QString& password) override {
        stored_->insert(account, password);
        return true;
    }

private:
    QHash<QString, QString>* stored_;
};

// Writes the five connection keys of the [Settings] section. The provider enum is written as its
// name, so the keys match what the data module reads at start.
void writeConnectionKeys(ui::IniFile& ini, const db::ConnectionSettings& s) {
    const QString section = QStringLiteral("Settings");
    ini.writeString(section, QStringLiteral("Provider"), db::providerName(s.provider));
    ini.writeString(section, QStringLiteral("DataSource"), s.server);
    ini.writeString(section, QStringLiteral("DataBase"), s.database);
    ini.writeString(section, QStringLiteral("UserID"), s.user);
    ini.writeString(section, QStringLiteral("PassWord"), s.password);
}

// Quotes a column name with the connection's dialect, so the same SQL text runs on every backend.
QString q(db::Connection& c, const QString& name) {
    return c.dialect().quoteIdentifier(name);
}

// Inserts a one-hour event with a new GUID and returns that GUID for later locates. Options is 4
// when a reminder date is given and 0 otherwise. A missing reminder is bound as a null of type
// QDateTime, not an untyped null.
QString insertEvent(db::Connection& c, int resource, const QString& caption, const QDateTime& start,
                    const QVariant& reminderDate = {}) {
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    c.execute(
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9) VALUES "
                       "(:g, :c, 0, :s, :f, :r, :o, :rd)")
            .arg(c.dialect().quoteName(QStringLiteral("SchedulerTable")),
                 q(c, QStringLiteral("GUID")), q(c, QStringLiteral("Caption")),
                 q(c, QStringLiteral("EventType")), q(c, QStringLiteral("Start")),
                 q(c, QStringLiteral("Finish")), q(c, QStringLiteral("ResourceID")),
                 q(c, QStringLiteral("Options")), q(c, QStringLiteral("ReminderDate"))),
        {{QStringLiteral(":g"), guid},
         {QStringLiteral(":c"), caption},
         {QStringLiteral(":s"), start},
         {QStringLiteral(":f"), start.addSecs(3600)},
         {QStringLiteral(":r"), resource},
         {QStringLiteral(":o"), reminderDate.isNull() ? 0 : 4},
         {QStringLiteral(":rd"),
          reminderDate.isNull() ? QVariant(QMetaType::fromType<QDateTime>()) : reminderDate}});
    return guid;
}

// A TCP port on 127.0.0.1 held for the test: bound only (a connect is refused), or listening
// without ever answering (a connect waits).
class HeldPort {
public:
    // Binds to port 0 on the loopback address, so the kernel picks a free port, and getsockname
    // reads it back. A bound socket that is not listening refuses connects. A listening socket
    // with backlog 4 that never accepts leaves a client waiting. On any failure port_ stays 0,
    // which the test checks.
    explicit HeldPort(bool listening) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            (listening && ::listen(socket_, 4) != 0) ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~HeldPort() {
        if (socket_ >= 0)
            ::close(socket_);
    }
    // Not copyable, so the socket is closed only once.
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    int port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

// Monday of the current week at 9:00, since dayOfWeek runs from 1 (Monday) to 7. For example, on a
// Thursday (4) it goes back 1 - 4 = -3 days.
QDateTime monday() {
    const QDate today = QDate::currentDate();
    return QDateTime(today.addDays(1 - today.dayOfWeek()), QTime(9, 0));
}

}  // namespace

class TestFrmDM : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> database;
    std::unique_ptr<QTemporaryDir> dir;
    QStringList prompts;
    std::unique_ptr<ui::PromptService::ScopedHandler> promptHandler;
    // GUIDs of the three events inserted by setUpDatabase, used to locate them in the data sets.
    QString e1, e2, e3;

    // A database at the current version with three resources and three events: two this week
    // (resources 1 and 2) and one of resource 3 long ago whose reminder is due.
    void setUpDatabase(Provider p) {
        // Replaces any earlier test database, so each call starts from an empty one on the given
        // backend.
        database = std::make_unique<testsupport::TestDatabase>(p);
        auto c = std::make_unique<db::Connection>();
        db::ConnectionSettings s = database->settings();
        c->open(s);
        SchemaCreator::Options options;
        options.hashLimits = security::PasswordHashLimits::minimum();
        // Minimum password hash limits are passed to the schema creator for these test databases.
        SchemaCreator::create(*c, options);
        // Names Room 1 to Room 3 get Order 3, 2, 1, so sorting by order puts Room 3 first.
        for (int i = 1; i <= 3; ++i)
            c->execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:n, :o)")
                           .arg(c->dialect().quoteName(QStringLiteral("ResourcesTable")),
                                q(*c, QStringLiteral("Name")), q(*c, QStringLiteral("Order"))),
                       {{QStringLiteral(":n"), QStringLiteral("Room %1").arg(i)},
                        {QStringLiteral(":o"), 4 - i}});
        e1 = insertEvent(*c, 1, QStringLiteral("planning"), monday());
        e2 = insertEvent(*c, 2, QStringLiteral("review"), monday().addDays(1));
        // An event in 2001 with its reminder an hour before its start. It lies far outside the
        // loaded week and belongs to resource 3.
        e3 = insertEvent(*c, 3, QStringLiteral("old"), QDateTime(QDate(2001, 1, 1), QTime(8, 0)),
                         QDateTime(QDate(2001, 1, 1), QTime(7, 0)));
    }

    // One settings file per workstation name, in its own subdirectory, holding the test database's
    // connection keys. The directory is created before the keys are written.
    std::unique_ptr<ui::IniFile> settingsFor(const QString& name) {
        auto ini =
            std::make_unique<ui::IniFile>(dir->filePath(name + QStringLiteral("/Settings.ini")));
        QDir().mkpath(dir->filePath(name));
        writeConnectionKeys(*ini, database->settings());
        return ini;
    }

    // The data module gets no keyring, so passwords stay in the settings file. Its scheduler range
    // is the week from monday() for resources 1 and 2, registered with the test object as owner.
    std::unique_ptr<TfrmDM> dataModule(ui::IniFile& ini, TestHost* host) {
        auto dm = std::make_unique<TfrmDM>(&ini, host, std::make_unique<NoKeyring>());
        dm->dataManager()->SetRange(this, true, monday(), monday().addDays(7), {1, 2});
        return dm;
    }

private Q_SLOTS:
    // A fresh temporary directory and an empty prompt list for each test; every prompt is
    // collected and answered OK.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        prompts.clear();
        promptHandler =
            std::make_unique<ui::PromptService::ScopedHandler>([this](const ui::Prompt& p) {
                prompts << p.text;
                return ui::PromptButton::Ok;
            });
    }
    // The handler goes first, then the database, then the directory that holds the settings files.
    void cleanup() {
        promptHandler.reset();
        database.reset();
        dir.reset();
    }

    // The provider rows come from testsupport::addBackendRows.
    void connectLoadsInOrder_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void connectLoadsInOrder() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        auto ini = settingsFor(QStringLiteral("a"));
        TestHost host;
        auto dm = dataModule(*ini, &host);
        QStringList names;
        // Records, in order, only the commands whose names mark data set loads; other statements
        // are ignored.
        dm->myCon->willExecute.connect([&](const db::CommandInfo& c) {
            if (c.name.startsWith(u"ADO") || c.name.endsWith(u"DataSet") ||
                c.name.startsWith(u"ds") || c.name.startsWith(u"ads"))
                names << c.name;
        });
        dm->Connect();
        // The load order: users and the permission tables first, then locations, resources, label
        // colours and custom fields, with the events last.
        QCOMPARE(names, (QStringList{
                            QStringLiteral("ADOUsers"), QStringLiteral("ADOUserAccess"),
                            QStringLiteral("ADOPermissions"), QStringLiteral("ADOGroups"),
                            QStringLiteral("ADOGroupAccess"), QStringLiteral("ADOGroupMembers"),
                            QStringLiteral("LocationMRUDataSet"),
                            QStringLiteral("ResourcesDataSet"), QStringLiteral("adsLabelColors"),
                            QStringLiteral("dsCustomFields"), QStringLiteral("SchedulerDataSet")}));
        // The last status is Connected with image 0; a Querying status with image 2 was shown
        // along the way.
        QCOMPARE(host.statuses.last(), QStringLiteral("ConnectionStatus=Connected/0"));
        QVERIFY(host.statuses.contains(QStringLiteral("ConnectionStatus=Querying/2")));
        QCOMPARE(host.permissionsApplied, 1);
        QCOMPARE(host.resourceListsBuilt, 1);
        QCOMPARE(host.labelSyncs, 1);
        // Zero means every storage begin was matched by an end.
        QCOMPARE(host.storageBrackets, 0);
        // All three resources are known, although the range asked only for 1 and 2.
        QCOMPARE(dm->dataManager()->AllResourceIDs(),
                 (SchedulerDataManager::ResourceIDSet{1, 2, 3}));
        // Resources sorted by their order column.
        dm->ResourcesDataSet->first();
        QCOMPARE(dm->ResourcesDataSet->fieldByName(QStringLiteral("Name")).asString(),
                 QStringLiteral("Room 3"));
        // The week's events of resources 1 and 2, and the due reminder of resource 3.
        QCOMPARE(dm->SchedulerDataSet->recordCount(), 3);
        QVERIFY(
            dm->SchedulerDataSet->locate(QStringLiteral("GUID"), e3, {.caseInsensitive = true}));

        // A user who may not view resource 3 does not get its event.
        host.hidden = {3};
        dm->RefreshAll();
        QCOMPARE(dm->SchedulerDataSet->recordCount(), 2);
        QVERIFY(
            !dm->SchedulerDataSet->locate(QStringLiteral("GUID"), e3, {.caseInsensitive = true}));
    }

    // The inner scope closes the version 1 connection before the data module opens the file. Only
    // Provider and DataBase are set, which is enough for SQLite. Connect raises the stored version
    // to kCurrentVersion without a prompt.
    void migratesOnConnect() {
        // An old database at version 1 is brought to the current version by the connect.
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("old.db"));
        {
            db::Connection c;
            c.open({Provider::SQLite, {}, file, {}, {}, 5});
            ExecuteScript(c, SchemaScripts::baseline(Provider::SQLite));
            QCOMPARE(SchemaMigration::storedVersion(c), 1);
        }
        ui::IniFile ini(tmp.filePath(QStringLiteral("Settings.ini")));
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("Provider"),
                        QStringLiteral("SQLite"));
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("DataBase"), file);
        TestHost host;
        TfrmDM dm(&ini, &host, std::make_unique<NoKeyring>());
        dm.Connect();
        QCOMPARE(SchemaMigration::storedVersion(*dm.myCon), SchemaScripts::kCurrentVersion);
        QVERIFY(prompts.isEmpty());
    }

    // The file named in the settings is checked before the connection opens (which migrates):
    // an empty file gets the schema, a file of another kind is refused with the reason and left
    // untouched, and the parameters dialog follows.
    void connectChecksTheFile_data() {
        // content selects how the file is prepared; refusal is the expected prompt with %1 for the
        // path, or empty when Connect must succeed.
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("empty file") << QStringLiteral("empty") << QString();
        QTest::newRow("other program's database")
            << QStringLiteral("foreign")
            << QStringLiteral(
                   "The file '%1' is not an Agendix database: it holds the tables of another "
                   "program. Choose an Agendix database or an empty file.");
        QTest::newRow("text file")
            << QStringLiteral("text") << QStringLiteral("The file '%1' is not a database.");
    }
    void connectChecksTheFile() {
        QFETCH(QString, content);
        QFETCH(QString, refusal);
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("chosen.db"));
        // "foreign" is a real SQLite database with one table of its own; the other keys write the
        // file with QFile.
        if (content == u"foreign") {
            db::Connection c;
            c.open({Provider::SQLite, {}, file, {}, {}, 5});
            c.execute(QStringLiteral("CREATE TABLE t (x INT)"));
            c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (content == u"text")
                f.write("Appointments for next week:\nMonday 9:00 dentist\n");
        }
        // Same logic as fileBytes in the dialog test: the whole file, or empty when it cannot be
        // read.
        const auto bytes = [&file] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = bytes();
        ui::IniFile ini(tmp.filePath(QStringLiteral("Settings.ini")));
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("Provider"),
                        QStringLiteral("SQLite"));
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("DataBase"), file);
        TestHost host;
        TfrmDM dm(&ini, &host, std::make_unique<NoKeyring>());
        // An empty file is accepted: Connect gives it the current schema and the initial user
        // account, and shows no prompt.
        if (refusal.isEmpty()) {
            dm.Connect();
            QVERIFY2(prompts.isEmpty(), qPrintable(prompts.join(u'\n')));
            QCOMPARE(SchemaMigration::storedVersion(*dm.myCon), SchemaScripts::kCurrentVersion);
            QVERIFY(dm.ADOUsers->locate(QStringLiteral("LoginName"), QStringLiteral("wexor")));
            return;
        }
        // A refused file raises ForeignDatabaseError after one prompt and one dialog request. The
        // dialog returns false because edit is unset, so the connection stays closed and the
        // file's bytes and the missing -wal show nothing was written.
        QVERIFY_THROWS_EXCEPTION(ForeignDatabaseError, dm.Connect());
        QCOMPARE(prompts, QStringList{QString(refusal).replace(QStringLiteral("%1"), file)});
        QCOMPARE(host.dialogs, 1);
        QVERIFY(!dm.myCon->isConnected());
        QCOMPARE(bytes(), before);
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
    }

    // Without a host and with no keys in the settings, the data module uses a database file beside
    // the settings file. Connect creates it with the schema and the account.
    void embeddedDefault() {
        // No provider and no server: Agendix.db beside the settings, created with the account.
        QTemporaryDir tmp;
        ui::IniFile ini(tmp.filePath(QStringLiteral("Settings.ini")));
        {
            TfrmDM dm(&ini, nullptr, std::make_unique<NoKeyring>());
            QCOMPARE(dm.embeddedDatabaseFile(), tmp.filePath(QStringLiteral("Agendix.db")));
            dm.Connect();
            QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("Agendix.db"))));
            QVERIFY(dm.ADOUsers->locate(QStringLiteral("LoginName"), QStringLiteral("wexor")));
            QCOMPARE(SchemaMigration::storedVersion(*dm.myCon), SchemaScripts::kCurrentVersion);
        }
        // The keys are written, empty, and the next start uses the same file.
        QVERIFY(ini.valueExists(QStringLiteral("Settings"), QStringLiteral("DataSource")));
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("Provider"),
                                QStringLiteral("x")),
                 QString());
        // A second start on the same settings finds exactly one user, so the existing file was
        // opened, not set up again.
        TfrmDM again(&ini, nullptr, std::make_unique<NoKeyring>());
        again.Connect();
        QCOMPARE(again.ADOUsers->recordCount(), 1);
    }

    // The raw file has spaces and a tab around DataSource and DataBase. They are trimmed on
    // reading, and the password keeps ";" and "}" as written.
    void settingsKeys() {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("Settings.ini"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(
                "[Settings]\nDataSource=  db.example.org\t\nDataBase= plan \nUserID=u\n"
                "PassWord=se;cr}et\nProvider=PostgreSQL\n");
        }
        ui::IniFile ini(path);
        {
            TfrmDM dm(&ini, nullptr, std::make_unique<NoKeyring>());
            QCOMPARE(dm.connectionParams.GetDataSource(), QStringLiteral("db.example.org"));
            QCOMPARE(dm.connectionParams.GetDataBase(), QStringLiteral("plan"));
            QCOMPARE(dm.connectionParams.GetPassWord(), QStringLiteral("se;cr}et"));
        }
        // After the data module is gone, the file holds the trimmed value.
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("DataBase"), {}),
                 QStringLiteral("plan"));
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("PassWord"), {}),
                 QStringLiteral("se;cr}et"));
        // A password in the clear: only its owner may read the file.
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    // With a keyring that accepts writes, a password read from the file ends up in the keyring.
    // Afterwards the file keeps the key with an empty value, since readString returns empty
    // instead of the default "x".
    void keyringKeepsThePassword() {
        QTemporaryDir tmp;
        ui::IniFile ini(tmp.filePath(QStringLiteral("Settings.ini")));
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("DataSource"),
                        QStringLiteral("h"));
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("PassWord"),
                        QStringLiteral("pw"));
        QHash<QString, QString> keyring;
        {
            TfrmDM dm(&ini, nullptr, std::make_unique<SharedKeyring>(&keyring));
            QCOMPARE(dm.connectionParams.GetPassWord(), QStringLiteral("pw"));
        }
        // The password left the file for the keyring, and comes back from there.
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("PassWord"),
                                QStringLiteral("x")),
                 QString());
        // One account entry was stored, and a new data module reads the password back from it.
        QCOMPARE(keyring.size(), 1);
        TfrmDM dm(&ini, nullptr, std::make_unique<SharedKeyring>(&keyring));
        QCOMPARE(dm.connectionParams.GetPassWord(), QStringLiteral("pw"));
    }

    void failedConnect_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    // Only the provider key is set, so Connect fails with "No database server is given", prompts
    // once and asks for the dialog once. The edit function changes the server but returns false,
    // so Connect throws.
    void failedConnect() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        QTemporaryDir tmp;
        ui::IniFile ini(tmp.filePath(QStringLiteral("Settings.ini")));
        // A server provider with empty values.
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("Provider"),
                        QStringLiteral("PostgreSQL"));
        TestHost host;
        host.edit = [](ConnectionParams& p) {
            p.SetDataSource(QStringLiteral("still wrong"));
            return false;
        };
        {
            TfrmDM dm(&ini, &host, std::make_unique<NoKeyring>());
            QVERIFY_THROWS_EXCEPTION(DatabaseError, dm.Connect());
            QCOMPARE(prompts,
                     QStringList{QStringLiteral("The application cannot connect to the "
                                                "database.\n\nNo database server is given.")});
            QCOMPARE(host.dialogs, 1);
        }
        // The values of the dialog are what is written at the end.
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("DataSource"), {}),
                 QStringLiteral("still wrong"));

        // OK in the dialog with working values connects.
        prompts.clear();
        const db::ConnectionSettings good = database->settings();
        host.edit = [&](ConnectionParams& p) {
            p.SetProvider(db::providerName(good.provider));
            p.SetDataSource(good.server);
            p.SetDataBase(good.database);
            p.SetUserID(good.user);
            p.SetPassWord(good.password);
            return true;
        };
        // This start reads "still wrong" and fails once more, a second dialog request. The edit
        // returns working values with true, so Connect succeeds. The one prompt is from that
        // failure.
        TfrmDM dm(&ini, &host, std::make_unique<NoKeyring>());
        dm.Connect();
        QVERIFY(dm.myCon->isConnected());
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(host.dialogs, 2);
    }

    // The message of a refused connection says why, in the program's words.
    void connectFailureSaysWhy_data() {
        // Each row gives the provider name to store, the port kind, the password and the expected
        // reason.
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("port");  // "closed", "silent" or empty: the test server's
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reason");
        // Each row runs once: those without a server in the SQLite run.
        if (testsupport::selectedBackends().contains(Provider::SQLite)) {
            QTest::newRow("unknown provider")
                << QStringLiteral("Oracle") << QString() << QString()
                << QStringLiteral("The database provider 'Oracle' is not known.");
            QTest::newRow("nothing listening")
                << QStringLiteral("PostgreSQL") << QStringLiteral("closed") << QString()
                << QStringLiteral("No database server is listening at %1.");
            QTest::newRow("no answer")
                << QStringLiteral("PostgreSQL") << QStringLiteral("silent") << QString()
                << QStringLiteral("The database server at %1 did not answer within 15 seconds.");
        }
        if (testsupport::selectedBackends().contains(Provider::PostgreSQL))
            QTest::newRow("wrong password")
                << QStringLiteral("PostgreSQL") << QString() << QStringLiteral("not the password")
                << QStringLiteral("The server refused the user name or password.");
    }
    void connectFailureSaysWhy() {
        QFETCH(QString, provider);
        QFETCH(QString, port);
        QFETCH(QString, password);
        QFETCH(QString, reason);
        // The port is held for every row. Only "silent" listens, so "closed" refuses at once and
        // "silent" waits out the time named in its reason.
        const HeldPort held(port == u"silent");
        QVERIFY(held.port() > 0);
        db::ConnectionSettings s;
        s.server = QStringLiteral("db.example.com");
        s.database = QStringLiteral("agendix");
        s.user = QStringLiteral("planner");
        // The wrong-password row uses the real PostgreSQL test database with a wrong password; the
        // port rows point at the held loopback port.
        if (port.isEmpty() && provider == u"PostgreSQL") {
            database = std::make_unique<testsupport::TestDatabase>(Provider::PostgreSQL);
            s = database->settings();
        } else if (!port.isEmpty()) {
            s.server = QStringLiteral("127.0.0.1:%1").arg(held.port());
        }
        s.password = password;
        QTemporaryDir tmp;
        ui::IniFile ini(tmp.filePath(QStringLiteral("Settings.ini")));
        writeConnectionKeys(ini, s);
        // Written after the other keys, so any provider name, including an unknown one, reaches
        // the data module as typed.
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("Provider"), provider);
        TestHost host;
        TfrmDM dm(&ini, &host, std::make_unique<NoKeyring>());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, dm.Connect());
        QCOMPARE(prompts, QStringList{QStringLiteral("The application cannot connect to the "
                                                     "database.\n\n") +
                                      (reason.contains(u"%1") ? reason.arg(s.server) : reason)});
        // One dialog request; edit is unset, so it returns false and Connect throws.
        QCOMPARE(host.dialogs, 1);
    }

    // After Connect the timer is off. SetAutoRefresh(true) starts it, and a RefreshAll with auto
    // refresh off leaves it stopped.
    void refreshTimer() {
        setUpDatabase(Provider::SQLite);
        auto ini = settingsFor(QStringLiteral("t"));
        TestHost host;
        auto dm = dataModule(*ini, &host);
        dm->Connect();
        QVERIFY(!dm->timerRefresh->isActive());
        dm->SetAutoRefresh(true);
        QVERIFY(dm->timerRefresh->isActive());
        dm->RefreshAll();  // commands stop the timer and start it again
        QVERIFY(dm->timerRefresh->isActive());
        dm->SetAutoRefresh(true);
        QVERIFY(dm->timerRefresh->isActive());
        dm->SetAutoRefresh(false);
        dm->RefreshAll();
        QVERIFY(!dm->timerRefresh->isActive());

        // A tick is skipped without any command when the host is not the active form, or when the
        // scheduler is busy. Otherwise it reloads, with at least as many commands as the eleven
        // loads of a connect.
        int commands = 0;
        dm->myCon->willExecute.connect([&](const db::CommandInfo&) { ++commands; });
        host.active = false;
        dm->timerRefreshTimer();
        QCOMPARE(commands, 0);
        host.active = true;
        host.busy = true;
        dm->timerRefreshTimer();
        QCOMPARE(commands, 0);
        host.busy = false;
        dm->timerRefreshTimer();
        QVERIFY(commands >= 11);
    }

    // Work started from the event loop (a tick of the refresh timer, a reload that a closing
    // bracket left due) shows its error through the prompt service; nothing leaves the loop.
    void eventLoopErrorsAreShown_data() {
        // Either the refresh timer or a date change inside an update bracket starts the failing
        // reload.
        QTest::addColumn<bool>("timer");
        QTest::newRow("refresh timer") << true;
        QTest::newRow("reload after a bracket") << false;
    }
    void eventLoopErrorsAreShown() {
        QFETCH(bool, timer);
        setUpDatabase(Provider::SQLite);
        auto ini = settingsFor(QStringLiteral("t"));
        TestHost host;
        auto dm = dataModule(*ini, &host);
        dm->Connect();
        dm->dataManager()->EndUpdate();
        {
            // A second connection drops the events view, so the next event load fails with an
            // error that names the view.
            db::Connection other;
            other.open(database->settings());
            other.executeBatch(QStringLiteral("DROP VIEW \"VW_SchedulerTable\""));
        }
        prompts.clear();
        if (timer) {
            // A 1 ms interval makes the tick come quickly inside QTRY_VERIFY.
            dm->timerRefresh->setInterval(1);
            dm->SetAutoRefresh(true);
        } else {
            // Changing the dates while the bracket is held leaves a reload due when the bracket is
            // released at the end of the block.
            RaiiBeginUpdate<SchedulerDataManager> bracket(dm->dataManager());
            dm->dataManager()->SetDates(this, true, monday(), monday().addDays(14));
        }
        QVERIFY(prompts.isEmpty());  // nothing ran inside the bracket's release
        // QTRY_VERIFY keeps running the event loop until the prompt appears, so the reload runs
        // from the loop and its error is shown there.
        QTRY_VERIFY(!prompts.isEmpty());
        // Stops the timer so it does not keep prompting after the check.
        dm->SetAutoRefresh(false);
        QVERIFY(prompts.first().contains(QStringLiteral("VW_SchedulerTable")));
    }

    void twoWorkstations_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    // Two data modules with separate settings files connect to the same database, as two
    // workstations would.
    void twoWorkstations() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        auto iniA = settingsFor(QStringLiteral("a"));
        auto iniB = settingsFor(QStringLiteral("b"));
        TestHost hostA, hostB;
        auto a = dataModule(*iniA, &hostA);
        auto b = dataModule(*iniB, &hostB);
        a->Connect();
        b->Connect();
        db::DataSet* eventsA = a->SchedulerDataSet;
        db::DataSet* eventsB = b->SchedulerDataSet;
        const db::LocateOptions byGuid{.caseInsensitive = true};

        QVERIFY(eventsA->locate(QStringLiteral("GUID"), e1, byGuid));
        eventsA->edit();
        eventsA->fieldByName(QStringLiteral("Caption")).setValue(QStringLiteral("planning, moved"));
        // A successful save asks the host for one refresh.
        QVERIFY(eventsA->post());
        QCOMPARE(hostA.refreshRequests, 1);

        // The same caption on the second workstation: refused, and the row shows the first's.
        QVERIFY(eventsB->locate(QStringLiteral("GUID"), e1, byGuid));
        eventsB->edit();
        eventsB->fieldByName(QStringLiteral("Caption"))
            .setValue(QStringLiteral("planning, cancelled"));
        // B still holds the old caption, so saving its own caption is refused with the conflict
        // prompt. Its row then shows A's caption, and B requests no refresh.
        QVERIFY(!eventsB->post());
        QCOMPARE(prompts, QStringList{QStringLiteral(
                              "This event has been changed by another user and cannot be saved.")});
        QCOMPARE(eventsB->fieldByName(QStringLiteral("Caption")).asString(),
                 QStringLiteral("planning, moved"));
        QCOMPARE(hostB.refreshRequests, 0);

        // Another column of an event changed elsewhere: saved.
        QVERIFY(eventsB->locate(QStringLiteral("GUID"), e2, byGuid));
        QVERIFY(eventsA->locate(QStringLiteral("GUID"), e2, byGuid));
        eventsA->edit();
        eventsA->fieldByName(QStringLiteral("Caption")).setValue(QStringLiteral("review 2"));
        QVERIFY(eventsA->post());
        eventsB->edit();
        eventsB->fieldByName(QStringLiteral("Location")).setValue(QStringLiteral("room 4"));
        QVERIFY(eventsB->post());
        QCOMPARE(prompts.size(), 1);

        // An event deleted meanwhile cannot be saved.
        QVERIFY(eventsA->locate(QStringLiteral("GUID"), e2, byGuid));
        // A deletes e2 while B still has e2 as its current row.
        eventsA->deleteRecord();
        eventsB->edit();
        eventsB->fieldByName(QStringLiteral("Message")).setValue(QStringLiteral("late"));
        // The re-read finds the row gone: the caller is told that it was deleted, with the
        // user's values still in the edit, and no message says it was changed.
        try {
            // The deletion is reported by throwing DatabaseError, not by a prompt. The edit stays
            // open with the user's value, and cancel discards it.
            eventsB->post();
            QFAIL("the save of a deleted event did not fail");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.message(), QStringLiteral("This event has been deleted by another user and "
                                                 "cannot be saved."));
        }
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(eventsB->state(), db::DataSetState::Edit);
        QCOMPARE(eventsB->fieldByName(QStringLiteral("Message")).asString(),
                 QStringLiteral("late"));
        eventsB->cancel();
        a->RefreshAll();
        // After a reload, A no longer finds the deleted event.
        QVERIFY(!eventsA->locate(QStringLiteral("GUID"), e2, byGuid));
    }

    // A save changes some values before writing. A start before 30 December 1899 is stored as
    // 1899-12-30 00:00, a resource id of 0 is stored as NULL, and the id column set to "AAA" while
    // EventType is 4 is stored as NULL.
    void saveNormalisation() {
        setUpDatabase(Provider::SQLite);
        auto ini = settingsFor(QStringLiteral("n"));
        TestHost host;
        auto dm = dataModule(*ini, &host);
        dm->Connect();
        db::DataSet* events = dm->SchedulerDataSet;
        QVERIFY(events->locate(QStringLiteral("GUID"), e1, {.caseInsensitive = true}));
        events->edit();
        events->fieldByName(QStringLiteral("Start"))
            .setValue(QDateTime(QDate(1899, 1, 1), QTime(10, 0)));
        events->fieldByName(QStringLiteral("ResourceID")).setValue(0);
        events->fieldByName(QStringLiteral("EventType")).setValue(4);
        events->fieldByName(QStringLiteral("OutlookId")).setValue(QStringLiteral("AAA"));
        QVERIFY(events->post());
        db::Connection& c = *dm->myCon;
        const QVariantMap key{{QStringLiteral(":g"), e1}};
        const QString where = QStringLiteral(" FROM %1 WHERE %2 = :g")
                                  .arg(c.dialect().quoteName(QStringLiteral("SchedulerTable")),
                                       q(c, QStringLiteral("GUID")));
        QVERIFY(
            c.scalar(QStringLiteral("SELECT %1").arg(q(c, QStringLiteral("ResourceID"))) + where,
                     key)
                .isNull());
        QVERIFY(c.scalar(QStringLiteral("SELECT %1").arg(q(c, QStringLiteral("OutlookId"))) + where,
                         key)
                    .isNull());
        // The stored start is SQLite text, parsed back with the dialect's own parser.
        QCOMPARE(
            db::SqliteDialect::parseDateTime(
                c.scalar(QStringLiteral("SELECT %1").arg(q(c, QStringLiteral("Start"))) + where,
                         key)
                    .toString()),
            QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    }

    // The subject holds 200 characters on every backend: a longer one is refused with the
    // limit, whoever writes the event, and the user's values stay in the row being edited.
    void captionLength_data() {
        // newEvent chooses between appending a new event and editing e1; length is the caption
        // size in characters.
        QTest::addColumn<bool>("newEvent");
        QTest::addColumn<int>("length");
        QTest::newRow("changed, 200") << false << 200;
        QTest::newRow("changed, 201") << false << 201;
        QTest::newRow("changed, 10000") << false << 10000;
        QTest::newRow("new, 200") << true << 200;
        QTest::newRow("new, 10000") << true << 10000;
    }
    void captionLength() {
        QFETCH(bool, newEvent);
        QFETCH(int, length);
        // Runs on the first selected backend only.
        setUpDatabase(testsupport::selectedBackends().first());
        auto ini = settingsFor(QStringLiteral("c"));
        TestHost host;
        auto dm = dataModule(*ini, &host);
        dm->Connect();
        db::DataSet* events = dm->SchedulerDataSet;
        // A new event gets a fresh GUID and the fields needed for a row; a changed one edits e1.
        const QString guid = newEvent ? QUuid::createUuid().toString(QUuid::WithoutBraces) : e1;
        if (newEvent) {
            events->append();
            events->fieldByName(QStringLiteral("GUID")).setValue(guid);
            events->fieldByName(QStringLiteral("EventType")).setValue(0);
            events->fieldByName(QStringLiteral("Start")).setValue(monday().addDays(2));
            events->fieldByName(QStringLiteral("Finish"))
                .setValue(monday().addDays(2).addSecs(600));
            events->fieldByName(QStringLiteral("ResourceID")).setValue(1);
        } else {
            QVERIFY(events->locate(QStringLiteral("GUID"), e1, {.caseInsensitive = true}));
            events->edit();
        }
        QString caption;
        // "Weekly planning " has 16 characters, so it is repeated and cut to the exact length. For
        // example, 201 takes 13 copies (208 characters) truncated to 201.
        while (caption.size() < length)
            caption += QStringLiteral("Weekly planning ");
        caption.truncate(length);
        events->fieldByName(QStringLiteral("Caption")).setValue(caption);

        // Reads the caption through a separate connection, so it shows what was committed.
        const auto stored = [&] {
            auto c = database->connect();
            return c->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :g")
                                 .arg(q(*c, QStringLiteral("Caption")),
                                      c->dialect().quoteName(QStringLiteral("SchedulerTable")),
                                      q(*c, QStringLiteral("GUID"))),
                             {{QStringLiteral(":g"), guid}});
        };
        // Up to 200 characters the save succeeds, and the stored caption equals the one typed.
        if (length <= 200) {
            QVERIFY(events->post());
            QCOMPARE(stored().toString(), caption);
            return;
        }
        // Longer captions throw DatabaseError naming the limit and the actual length.
        try {
            events->post();
            QFAIL("a subject longer than 200 characters was saved");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("The subject can hold at most 200 characters; this one has "
                                    "%1.")
                         .arg(length));
        }
        // The data set stays in Insert or Edit with the typed caption. The database has no row for
        // a new event and keeps "planning" for e1, and no refresh was requested.
        QCOMPARE(events->state(), newEvent ? db::DataSetState::Insert : db::DataSetState::Edit);
        QCOMPARE(events->fieldByName(QStringLiteral("Caption")).asString(), caption);
        QCOMPARE(stored(), newEvent ? QVariant() : QVariant(QStringLiteral("planning")));
        QCOMPARE(host.refreshRequests, 0);
        events->cancel();
    }

    // A refresh asked for while an event is being saved (the queued request after an earlier
    // save, or a direct reload) waits for the save: it runs after it, and the row holds the
    // values posted.
    void refreshDuringSave_data() {
        // Each row makes the refresh request at a different point of the save: in beforePost, when
        // a status is posted during the update command, or in the custom-fields hook after the row
        // is written.
        QTest::addColumn<QString>("request");
        QTest::newRow("reload before the row is written") << QStringLiteral("beforePost");
        QTest::newRow("queued refresh handled during the update command")
            << QStringLiteral("command");
        QTest::newRow("reload while the custom values are written") << QStringLiteral("afterPost");
    }
    void refreshDuringSave() {
        QFETCH(QString, request);
        setUpDatabase(Provider::SQLite);
        auto ini = settingsFor(QStringLiteral("r"));
        TestHost host;
        CallingHooks hooks;
        auto dm = dataModule(*ini, &host);
        // Hooks are set before Connect, so the event saves reach CallingHooks.
        dm->SetCustomFieldsHooks(&hooks);
        dm->Connect();
        db::DataSet* events = dm->SchedulerDataSet;
        // GUIDs are compared in lower case on both sides.
        const auto currentGuid = [events] {
            return events->fieldByName(QStringLiteral("GUID")).asString().toLower();
        };
        QStringList order;
        events->afterOpen.connect([&](db::DataSet&) { order << QStringLiteral("load"); });
        bool saving = false;
        QString rowAfterRequest;
        // Fires once per save: saving is cleared at the first call. The "command" row runs pending
        // events, which includes the queued RefreshAll; the other rows call RefreshData directly.
        // It then notes which row is current.
        const auto requestRefresh = [&] {
            if (!saving)
                return;
            saving = false;
            if (request == u"command") {
                // What the status bar once did: handle waiting messages while a command runs.
                QCoreApplication::processEvents();
            } else {
                dm->RefreshData();
            }
            rowAfterRequest = currentGuid();
        };
        events->beforePost.connect([&](db::DataSet&) {
            if (request == u"beforePost")
                requestRefresh();
        });
        host.statusShown = [&] {
            if (request == u"command")
                requestRefresh();
        };
        hooks.afterEventPost = [&] {
            if (request == u"afterPost")
                requestRefresh();
        };
        events->afterPost.connect([&](db::DataSet&) { order << QStringLiteral("saved"); });

        QVERIFY(events->locate(QStringLiteral("GUID"), e1, {.caseInsensitive = true}));
        events->edit();
        events->fieldByName(QStringLiteral("Caption")).setValue(QStringLiteral("planning, moved"));
        events->fieldByName(QStringLiteral("Location")).setValue(QStringLiteral("room 7"));
        // The refresh that an earlier save asked for, as the main window queues it.
        QMetaObject::invokeMethod(
            dm.get(), [&] { dm->RefreshAll(); }, Qt::QueuedConnection);
        saving = true;
        QVERIFY(events->post());
        // Proves the refresh request was made while the save was running.
        QVERIFY(!saving);  // the request was made during the save

        // Nothing was reloaded inside the save; the current row is the saved event.
        QCOMPARE(order, QStringList{QStringLiteral("saved")});
        QCOMPARE(rowAfterRequest, e1.toLower());
        QCOMPARE(events->state(), db::DataSetState::Browse);
        QCOMPARE(currentGuid(), e1.toLower());
        QCOMPARE(events->fieldByName(QStringLiteral("Caption")).asString(),
                 QStringLiteral("planning, moved"));

        // The refresh runs afterwards, and the reloaded and the stored row hold the values.
        QTRY_VERIFY(order.contains(QStringLiteral("load")));
        QCOMPARE(order.first(), QStringLiteral("saved"));
        QVERIFY(events->locate(QStringLiteral("GUID"), e1, {.caseInsensitive = true}));
        QCOMPARE(events->fieldByName(QStringLiteral("Caption")).asString(),
                 QStringLiteral("planning, moved"));
        QCOMPARE(events->fieldByName(QStringLiteral("Location")).asString(),
                 QStringLiteral("room 7"));
        db::Connection& c = *dm->myCon;
        const QString where = QStringLiteral(" FROM %1 WHERE %2 = :g")
                                  .arg(c.dialect().quoteName(QStringLiteral("SchedulerTable")),
                                       q(c, QStringLiteral("GUID")));
        const QVariantMap key{{QStringLiteral(":g"), e1}};
        QCOMPARE(
            c.scalar(QStringLiteral("SELECT %1").arg(q(c, QStringLiteral("Caption"))) + where, key)
                .toString(),
            QStringLiteral("planning, moved"));
        QCOMPARE(
            c.scalar(QStringLiteral("SELECT %1").arg(q(c, QStringLiteral("Location"))) + where, key)
                .toString(),
            QStringLiteral("room 7"));
        QCOMPARE(prompts, QStringList());
    }

    // Posts inside batches neither reload nor request a refresh. Batches nest by count: the inner
    // end does not reload, and only the end that brings the count to zero reloads the events once.
    void postBatches() {
        setUpDatabase(Provider::SQLite);
        auto ini = settingsFor(QStringLiteral("p"));
        TestHost host;
        auto dm = dataModule(*ini, &host);
        dm->Connect();
        int eventLoads = 0;
        dm->SchedulerDataSet->afterOpen.connect([&](db::DataSet&) { ++eventLoads; });
        dm->BeginPostBatch();
        dm->BeginPostBatch();
        db::DataSet* events = dm->SchedulerDataSet;
        for (events->first(); !events->eof(); events->next()) {
            events->edit();
            events->fieldByName(QStringLiteral("Message")).setValue(QStringLiteral("synchronised"));
            QVERIFY(events->post());
        }
        dm->EndPostBatch();
        QCOMPARE(eventLoads, 0);
        dm->EndPostBatch();
        QCOMPARE(eventLoads, 1);
        QCOMPARE(host.refreshRequests, 0);
        // An end without a begin keeps the count at zero and reloads again.
        dm->EndPostBatch();  // unmatched: stays at 0 and reloads
        QCOMPARE(dm->PostBatchCount(), 0);
        QCOMPARE(eventLoads, 2);
        QVERIFY(events->locate(QStringLiteral("GUID"), e1, {.caseInsensitive = true}));
        events->edit();
        events->fieldByName(QStringLiteral("Message")).setValue(QStringLiteral("again"));
        QVERIFY(events->post());
        // Outside any batch, a save asks the host for one refresh.
        QCOMPARE(host.refreshRequests, 1);
    }

    void queryLog() {
        setUpDatabase(Provider::SQLite);
        auto ini = settingsFor(QStringLiteral("q"));
        TestHost host;
        auto dm = dataModule(*ini, &host);
        dm->Connect();
        const QString log = dir->filePath(QStringLiteral("query.log"));
        // The logging keys are written after Connect; reopening the events data set picks them up.
        ini->writeInteger(QStringLiteral("QUERYLOGGING"), QStringLiteral("LogQueryPerformance"), 1);
        ini->writeString(QStringLiteral("QUERYLOGGING"), QStringLiteral("QueryLogPath"), log);
        dm->ReopenDataSet(dm->SchedulerDataSet);
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // One log header, then entries with CRLF line ends and tab indents, giving the first line
        // of the events procedure's text and the data set's name.
        QCOMPARE(text.count(QStringLiteral("New Log at ")), 1);
        QVERIFY(text.contains(QStringLiteral("\r\n\tCommandtext: ") +
                              SchemaScripts::procedureTexts(Provider::SQLite)
                                  .value(QStringLiteral("SP_GetSchedulerData"))
                                  .section(u'\n', 0, 0)));
        QVERIFY(text.contains(QStringLiteral("\tCommandName: SchedulerDataSet\r\n")));
    }

    // The status bar tells a lost connection; the next refresh after the file is back
    // reconnects and loads again.
    void lostConnection() {
        // The link breaker cuts the connection by moving the SQLite file, so only the SQLite
        // backend is used.
        if (!testsupport::selectedBackends().contains(Provider::SQLite))
            QSKIP("the link is cut by moving the SQLite file");
        setUpDatabase(Provider::SQLite);
        auto ini = settingsFor(QStringLiteral("a"));
        TestHost host;
        auto dm = dataModule(*ini, &host);
        dm->Connect();
        const int loaded = dm->SchedulerDataSet->recordCount();
        QVERIFY(loaded > 0);
        testsupport::LinkBreaker breaker(database->settings());
        QString error;
        QVERIFY2(breaker.cut(&error), qPrintable(error));

        // The second refresh fails at its reopen, before any command: the status stays.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                dm->RefreshAll();
                QFAIL("the refresh did not fail");
            } catch (const DatabaseError& e) {
                QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
                QVERIFY(e.message().startsWith(
                    QStringLiteral("The connection to the database was lost: ")));
            }
            QVERIFY(!host.statuses.isEmpty());
            QCOMPARE(host.statuses.last(), QStringLiteral("ConnectionStatus=Disconnected/1"));
        }
        // The data module leaves showing the error to its caller.
        QVERIFY(prompts.isEmpty());

        // With the file back, one RefreshAll reconnects, posts Connected/0 and loads the same
        // number of events as before.
        QVERIFY2(breaker.restore(&error), qPrintable(error));
        host.statuses.clear();
        dm->RefreshAll();
        QCOMPARE(host.statuses.last(), QStringLiteral("ConnectionStatus=Connected/0"));
        QVERIFY(dm->SchedulerDataSet->isActive());
        QCOMPARE(dm->SchedulerDataSet->recordCount(), loaded);
    }

    // past and future are week counts; 4 past and -1 future mean "leave the default". start and
    // end are the expected day numbers.
    void syncWindow_data() {
        QTest::addColumn<int>("past");
        QTest::addColumn<int>("future");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // 2026-12-13 is day 46369.
        QTest::newRow("defaults") << 4 << -1 << 46369 - 28 << 0;
        // Zero weeks: start on the fixed day, end the next day.
        QTest::newRow("today and tomorrow") << 0 << 0 << 46369 << 46370;
        // A past of -1 gives start 0. A future of 2 gives the next day plus 14 days.
        QTest::newRow("open past") << -1 << 2 << 0 << 46370 + 14;
    }
    void syncWindow() {
        QFETCH(int, past);
        QFETCH(int, future);
        QFETCH(int, start);
        QFETCH(int, end);
        QTemporaryDir tmp;
        ui::IniFile ini(tmp.filePath(QStringLiteral("Settings.ini")));
        TfrmDM dm(&ini, nullptr, std::make_unique<NoKeyring>());
        // A fixed day makes the day numbers independent of the clock.
        dm.setToday([] { return QDate(2026, 12, 13); });
        if (past != 4)
            dm.SetSyncPastWeeks(past);
        if (future != -1)
            dm.SetSyncFutureWeeks(future);
        QCOMPARE(dm.GetSyncPastWeeks(), past);
        QCOMPARE(dm.GetSyncStart(), start);
        QCOMPARE(dm.GetSyncEnd(), end);
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestFrmDM)
#include "tst_frmdm.moc"
