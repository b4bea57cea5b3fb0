/*
 * Runs the application's database layer: one connection, one dataset per table or procedure, and
 * the settings that describe the connection. The constructor reads the connection keys from the
 * settings file and takes the password from the file or else from the password store. Connect()
 * retries through the host's parameter dialog until the connection opens or the user gives up.
 * After each connect the procedures, write targets and schema migration are set up. Reloads run
 * under a lock and are put off while an event is being edited, saved or reloaded. The refresh
 * timer pauses around each command. The destructor saves the settings once.
 */
#include "frmdm.h"

#include "logging/querylogger.h"
#include "passwordstore.h"
#include "schemacreator.h"
#include "schemamigration.h"
#include "schemascripts.h"

#include "common/datasetguards.h"
#include "common/raiibeginupdate.h"
#include "common/variants.h"
#include "data/schedulerdatamanager.h"
#include "platform/db/daynumber.h"
#include "platform/db/rowwriter.h"
#include "platform/scheduler/eventtypes.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/inifile.h"
#include "platform/ui/promptservice.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>

#include <exception>

namespace {

const QString kSettings = QStringLiteral("Settings");
// Read apart from the other keys: readConnectionKeys leaves it out so that a file holding only a
// password still counts as having no connection.
const QString kPassWord = QStringLiteral("PassWord");

// The connection's keys but the password.
ConnectionParams readConnectionKeys(const ui::IniFile& file) {
    // Each value is trimmed; a missing key reads as an empty string.
    const auto read = [&file](const QString& key) {
        return ConnectionParams::Trimmed(file.readString(kSettings, key, QString()));
    };
    ConnectionParams params;
    params.SetUserID(read(QStringLiteral("UserID")));
    params.SetDataBase(read(QStringLiteral("DataBase")));
    params.SetDataSource(read(QStringLiteral("DataSource")));
    params.SetProvider(read(QStringLiteral("Provider")));
    return params;
}
constexpr int kConnectTimeout = 15;
// The length of SchedulerTable.Caption.
constexpr int kCaptionLength = 200;

// The storage's update bracket, through the main window. Closing it reloads the storage, which
// can fail; from a guard's destructor the error is shown once the event loop runs again.
struct StorageBracket {
    // Never null when used: reloadData passes no bracket at all when there is no host.
    DataModuleHost* host;
    void BeginUpdate() { host->BeginStorageUpdate(); }
    void EndUpdate() { host->EndStorageUpdate(); }
    void ReleaseUpdate() noexcept {
        // Ending the update from a guard must not throw, so the reload runs later and any error it
        // raises is reported then.
        ui::reportErrorsLater([this] { host->EndStorageUpdate(); });
    }
};

bool guiRunning() {
    // False when the application object is a plain QCoreApplication, where there is no cursor to
    // change.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

TfrmDM::TfrmDM(ui::IniFile* settingsFile, DataModuleHost* host,
               std::unique_ptr<PasswordStore> passwordStore, QObject* parent)
    : QObject(parent),
      myCon(new db::Connection(this)),
      SchedulerDataSet(new db::DataSet(myCon, this)),
      ResourcesDataSet(new db::DataSet(myCon, this)),
      LocationMRUDataSet(new db::DataSet(myCon, this)),
      dsCustomFields(new db::DataSet(myCon, this)),
      adsLabelColors(new db::DataSet(myCon, this)),
      ADOUsers(new db::DataSet(myCon, this)),
      ADOUserAccess(new db::DataSet(myCon, this)),
      ADOGroups(new db::DataSet(myCon, this)),
      ADOGroupAccess(new db::DataSet(myCon, this)),
      ADOGroupMembers(new db::DataSet(myCon, this)),
      ADOPermissions(new db::DataSet(myCon, this)),
      timerRefresh(new QTimer(this)),
      settingsFile_(settingsFile),
      host_(host),
      passwordStore_(std::move(passwordStore)),
      today_([] { return QDate::currentDate(); }) {
    myCon->setObjectName(QStringLiteral("myCon"));
    timerRefresh->setObjectName(QStringLiteral("timerRefresh"));
    timerRefresh->setInterval(kDefaultRefreshInterval);
    // A failing automatic refresh is reported instead of leaving the timer slot with an exception.
    connect(timerRefresh, &QTimer::timeout, this,
            [this] { ui::reportErrors([this] { timerRefreshTimer(); }); });
    queryLogger_ = std::make_unique<QueryLogger>(settingsFile_->fileName());
    configureDataSets();

    // Keys come first: readStoredPassword builds its store account from them, so they must be set
    // before it runs.
    connectionParams = readConnectionKeys(*settingsFile_);
    connectionParams.SetPassWord(
        ConnectionParams::Trimmed(settingsFile_->readString(kSettings, kPassWord, QString())));
    readStoredPassword();
    DataModuleCreate();
}

void TfrmDM::readStoredPassword() {
    // The store is consulted only when the settings file held no password, so a password in the
    // file wins.
    if (connectionParams.GetPassWord().isEmpty() && passwordStore_) {
        if (auto stored = passwordStore_->read(passwordAccount()))
            connectionParams.SetPassWord(*stored);
    }
}

// Site settings apply only when the user's own file has no provider, server, database or user.
// They are remembered in siteDefaults_ so that saveSettings does not copy them into the user's
// file.
void TfrmDM::applySiteDefaults(const ui::IniFile& siteSettings) {
    ConnectionParams own = readConnectionKeys(*settingsFile_);
    if (own != ConnectionParams{})
        return;
    const ConnectionParams site = readConnectionKeys(siteSettings);
    if (site == ConnectionParams{})
        return;
    // Only the keys are kept; the password is then looked up in the store under the site's
    // account.
    siteDefaults_ = site;
    connectionParams = site;
    readStoredPassword();
}

void TfrmDM::DataModuleCreate() {
    // The manager gets the events and resources datasets plus the two reload callbacks, and keys
    // events by the ID field.
    dataManager_ = std::make_unique<SchedulerDataManager>(
        SchedulerDataSet, ResourcesDataSet, [this] { RefreshData(); },
        [this] { RefreshResources(); }, QStringLiteral("ID"));
    // A reload that a closing bracket left due runs once the current work has finished; its
    // error is shown like that of any command.
    dataManager_->SetReloadQueue([this] {
        // Queued so the reload runs after the current call stack unwinds; if work is still in
        // progress, the flag makes queueWaitingRefresh do it later.
        QMetaObject::invokeMethod(
            this,
            [this] {
                ui::reportErrors([this] {
                    if (!busy())
                        dataManager_->ReloadIfPending();
                    else
                        refreshWaiting_ = true;
                });
            },
            Qt::QueuedConnection);
    });
}

TfrmDM::~TfrmDM() {
    // Nothing here may process events: the main window is half destroyed by now.
    timerRefresh->stop();
    // The manager takes its fields and values datasets down while the datasets still exist.
    customFieldsManager_ = &noCustomFields_;
    ownedCustomFields_.reset();
    try {
        // Closing can throw; an exception escaping a destructor would end the program.
        myCon->close();
    } catch (const std::exception&) {
        // Closing at the end of the program: nothing left to report it to.
    }
    // Released only after the connection has closed.
    dataManager_.reset();
    // saveSettings sets settingsSaved_ itself, so settings already saved earlier are not written a
    // second time here.
    if (!settingsSaved_)
        saveSettings();
}

void TfrmDM::saveSettings() noexcept {
    // Set first, so even a save that throws counts as done and is not repeated.
    settingsSaved_ = true;
    try {
        const ConnectionParams& p = connectionParams;
        ConnectionParams withoutPassword = p;
        withoutPassword.SetPassWord({});
        // For example, if the user kept the site's provider, server, database and user, only the
        // password is written and the user's file keeps no keys, so the site settings still apply
        // next time.
        const bool fromSite = siteDefaults_ && withoutPassword == *siteDefaults_;
        if (!fromSite)
            settingsFile_->writeString(kSettings, QStringLiteral("UserID"), p.GetUserID());
        // The password goes to the keyring where there is one; otherwise into the settings
        // file, which is then made readable by its owner only.
        const bool inKeyring = !p.GetPassWord().isEmpty() && passwordStore_ &&
                               passwordStore_->write(passwordAccount(), p.GetPassWord());
        // Only a password actually written into the file makes the owner-only restriction
        // necessary.
        if (!inKeyring && !p.GetPassWord().isEmpty())
            settingsFile_->restrictToOwner();
        // When the keyring holds the password, an empty value overwrites any copy left in the
        // file.
        settingsFile_->writeString(kSettings, kPassWord, inKeyring ? QString() : p.GetPassWord());
        if (fromSite)
            return;
        settingsFile_->writeString(kSettings, QStringLiteral("DataBase"), p.GetDataBase());
        settingsFile_->writeString(kSettings, QStringLiteral("DataSource"), p.GetDataSource());
        settingsFile_->writeString(kSettings, QStringLiteral("Provider"), p.GetProvider());
    } catch (...) {
        // A settings file that cannot be written at shutdown keeps its old values.
    }
}

QString TfrmDM::passwordAccount() const {
    const ConnectionParams& p = connectionParams;
    // For example, provider PostgreSQL, server srv, database plan and user ann give the account
    // "PostgreSQL|srv|plan|ann". Changing any key changes the account, so a password stored under
    // the old one is no longer found.
    return QStringList{p.GetProvider(), p.GetDataSource(), p.GetDataBase(), p.GetUserID()}.join(
        u'|');
}

QString TfrmDM::embeddedDatabaseFile() const {
    if (!embeddedDatabaseFile_.isEmpty())
        return embeddedDatabaseFile_;
    // With no explicit file set, the default is a fixed file name in the settings file's
    // directory.
    return QFileInfo(settingsFile_->fileName())
        .absoluteDir()
        .filePath(QStringLiteral("Agendix.db"));
}

// Sets only what does not depend on the backend: names, procedures or tables, parameters, sorts
// and event hooks. Write targets are set after each connect in myConAfterConnect.
void TfrmDM::configureDataSets() {
    const auto dateTime = QMetaType::fromType<QDateTime>();
    const auto text = QMetaType::fromType<QString>();
    const auto integer = QMetaType::fromType<int>();

    SchedulerDataSet->setObjectName(QStringLiteral("SchedulerDataSet"));
    SchedulerDataSet->setStoredProcedure(QStringLiteral("SP_GetSchedulerData;1"));
    // The return-value parameter is declared before the procedure's inputs.
    SchedulerDataSet->addParameter(QStringLiteral("@RETURN_VALUE"), integer, 0, false,
                                   db::Parameter::Direction::ReturnValue);
    SchedulerDataSet->addParameter(QStringLiteral("@StartDate"), dateTime);
    SchedulerDataSet->addParameter(QStringLiteral("@EndDate"), dateTime);
    // No size: the list of every resource of a large site exceeds 4000 characters.
    SchedulerDataSet->addParameter(QStringLiteral("@ResourceIDs"), text);
    SchedulerDataSet->setUpdateMode(db::UpdateMode::Immediate);
    SchedulerDataSet->beforeOpen.connect(
        this, [this](db::DataSet& ds) { SchedulerDataSetBeforeOpen(ds); });
    SchedulerDataSet->beforePost.connect(
        this, [this](db::DataSet& ds) { SchedulerDataSetBeforePost(ds); });
    SchedulerDataSet->afterPost.connect(this,
                                        [this](db::DataSet& ds) { SchedulerDataSetAfterPost(ds); });
    // A refresh asked for while the row was being edited or saved runs now.
    SchedulerDataSet->afterPost.connect(this, [this](db::DataSet&) { queueWaitingRefresh(); });
    // A cancelled edit also ends the busy state, so a refresh that was put off can run.
    SchedulerDataSet->afterCancel.connect(this, [this](db::DataSet&) { queueWaitingRefresh(); });
    SchedulerDataSet->onPostError.connect(
        this, [this](db::DataSet& ds, const DatabaseError& e, db::PostErrorAction& action) {
            SchedulerDataSetPostError(ds, e, action);
        });
    // The loading procedure also returns events with a due reminder of every resource; keep
    // only those of resources the user may view.
    SchedulerDataSet->setFilter(QStringLiteral("ResourceID in viewable resources"),
                                [this](const db::Record& r) {
                                    // Without a host every row passes; a row with a null
                                    // ResourceID is always dropped.
                                    if (host_ == nullptr)
                                        return true;
                                    const QVariant id = r.value(QStringLiteral("ResourceID"));
                                    return !id.isNull() && host_->CanViewResource(id.toInt());
                                });
    // The filter set above has no effect until filtering is switched on.
    SchedulerDataSet->setFiltered(true);

    ResourcesDataSet->setObjectName(QStringLiteral("ResourcesDataSet"));
    ResourcesDataSet->setStoredProcedure(QStringLiteral("SP_GetResources;1"));
    ResourcesDataSet->addParameter(QStringLiteral("@RETURN_VALUE"), integer, 0, false,
                                   db::Parameter::Direction::ReturnValue);
    ResourcesDataSet->addParameter(QStringLiteral("@ResourceIDs"), text);
    ResourcesDataSet->setUpdateMode(db::UpdateMode::Batch);
    // Client-side sorts are set once: a dataset keeps its sort across reopens.
    ResourcesDataSet->setSort(QStringLiteral("Order"));
    ResourcesDataSet->afterOpen.connect(this,
                                        [this](db::DataSet& ds) { ResourcesDataSetAfterOpen(ds); });

    LocationMRUDataSet->setObjectName(QStringLiteral("LocationMRUDataSet"));
    LocationMRUDataSet->setTableName(QStringLiteral("VW_LocationMRU"));

    dsCustomFields->setObjectName(QStringLiteral("dsCustomFields"));
    dsCustomFields->setTableName(QStringLiteral("VW_CustomFields"));
    dsCustomFields->setUpdateMode(db::UpdateMode::Batch);
    dsCustomFields->setSort(QStringLiteral("Order"));

    adsLabelColors->setObjectName(QStringLiteral("adsLabelColors"));
    adsLabelColors->setTableName(QStringLiteral("VW_LabelColor"));
    adsLabelColors->afterOpen.connect(this,
                                      [this](db::DataSet& ds) { adsLabelColorsAfterOpen(ds); });

    ADOUsers->setObjectName(QStringLiteral("ADOUsers"));
    ADOUsers->setTableName(QStringLiteral("PlannerUsers"));
    ADOUsers->setSort(QStringLiteral("LoginName"));
    ADOUserAccess->setObjectName(QStringLiteral("ADOUserAccess"));
    ADOUserAccess->setTableName(QStringLiteral("PlannerUserAccess"));
    ADOUserAccess->setSort(QStringLiteral("UserName;Permission"));
    // User access rows follow the current user row, matched from its LoginName to their UserName.
    ADOUserAccess->setMasterSource(ADOUsers, QStringLiteral("LoginName"),
                                   QStringLiteral("UserName"));
    ADOGroups->setObjectName(QStringLiteral("ADOGroups"));
    ADOGroups->setTableName(QStringLiteral("PlannerGroups"));
    ADOGroups->setSort(QStringLiteral("GroupName"));
    ADOGroupAccess->setObjectName(QStringLiteral("ADOGroupAccess"));
    ADOGroupAccess->setTableName(QStringLiteral("PlannerGroupAccess"));
    ADOGroupAccess->setSort(QStringLiteral("GroupName;Permission"));
    ADOGroupAccess->setMasterSource(ADOGroups, QStringLiteral("GroupName"),
                                    QStringLiteral("GroupName"));
    ADOGroupMembers->setObjectName(QStringLiteral("ADOGroupMembers"));
    ADOGroupMembers->setTableName(QStringLiteral("PlannerGroupMembers"));
    ADOGroupMembers->setSort(QStringLiteral("GroupName;UserName"));
    ADOPermissions->setObjectName(QStringLiteral("ADOPermissions"));
    ADOPermissions->setTableName(QStringLiteral("PlannerPermissions"));
    ADOPermissions->setSort(QStringLiteral("Permission"));

    myCon->afterConnect.connect(this, [this] { myConAfterConnect(); });
    myCon->beforeDisconnect.connect(this, [this] { myConBeforeDisconnect(); });
    myCon->willExecute.connect(this, [this](const db::CommandInfo& c) { myConWillExecute(c); });
    myCon->executeComplete.connect(this,
                                   [this](const db::CommandInfo& c) { myConExecuteComplete(c); });
}

void TfrmDM::ConfigureWrites(db::DataSet* dataSet, const QString& view, const QString& table,
                             const QString& key, const QString& identity) {
    // Three cases: a plain table writes to itself with no extra condition. A view on a dialect
    // that counts rows through views takes every write. Otherwise updates go to the table,
    // restricted for example to coalesce("Deleted", 0) = 0 with the dialect's own quoting.
    dataSet->setKeyFields({key});
    dataSet->setIdentityField(identity);
    if (view == table || myCon->dialect().countsRowsThroughViews()) {
        dataSet->setUpdateTable(view);
        dataSet->setDeleteTable(view);
        dataSet->setLiveRowCondition({});
    } else {
        // Inserts and updates to the table, limited to live rows; deletes through the view,
        // whose trigger only marks the row deleted.
        dataSet->setUpdateTable(table);
        dataSet->setDeleteTable(view);
        dataSet->setLiveRowCondition(
            QStringLiteral("coalesce(%1, 0) = 0")
                .arg(myCon->dialect().quoteIdentifier(QStringLiteral("Deleted"))));
    }
}

// --- connecting ---

void TfrmDM::ensureEmbeddedDatabase() {
    // Only the embedded default is set up here; an existing file is opened as it is.
    if (!connectionParams.IsEmbeddedDefault())
        return;
    const QString file = embeddedDatabaseFile();
    if (QFileInfo::exists(file))
        return;
    QDir().mkpath(QFileInfo(file).absolutePath());
    try {
        // A separate, local connection builds the schema, so myCon's hooks (procedures, migration,
        // status) do not run on it.
        db::Connection setup;
        setup.open({db::Provider::SQLite, {}, file, {}, {}, kConnectTimeout});
        SchemaCreator::create(setup, SchemaCreator::Options{});
        setup.close();
    } catch (...) {
        // A half-built file would look valid next time, so it is deleted before the error is
        // passed on.
        QFile::remove(file);
        throw;
    }
}

void TfrmDM::openConnectionOnce() {
    ensureEmbeddedDatabase();
    // Checking the embedded file first means a missing one is created before the connection opens
    // it.
    connectionParams.OpenConnection(myCon, kConnectTimeout, embeddedDatabaseFile());
}

void TfrmDM::Connect() {
    // Each failure shows a message and offers the host's parameter dialog. Accepting it closes the
    // connection and tries again; declining it, or having no host, rethrows the error. RefreshAll
    // sits inside the try, so a failing first load also leads to the dialog.
    for (;;) {
        try {
            openConnectionOnce();
            RefreshAll();
            return;
        } catch (const DatabaseError& e) {
            // A refused file says why; a refused connection says which failure it was; other
            // failures (after the connect) get the general message.
            const QString general =
                QStringLiteral("The application cannot connect to the database.");
            // The foreign-file error is tested first, so its own message is shown alone.
            if (dynamic_cast<const ForeignDatabaseError*>(&e) != nullptr)
                ui::PromptService::error(e.message());
            else if (dynamic_cast<const ConnectError*>(&e) != nullptr)
                ui::PromptService::error(general + QStringLiteral("\n\n") + e.message());
            else
                ui::PromptService::error(general);
            if (host_ != nullptr && host_->EditConnectionParams(connectionParams)) {
                // Closed so the next attempt opens with the edited parameters rather than reusing
                // a half-open link.
                myCon->close();
                continue;
            }
            throw;
        }
    }
}

void TfrmDM::myConAfterConnect() {
    // The procedure texts differ by provider, so they are registered again on every connect.
    for (const auto& [name, text] :
         SchemaScripts::procedureTexts(myCon->provider()).asKeyValueRange())
        myCon->registerProcedure(name, text);
    ConfigureWrites(SchedulerDataSet, QStringLiteral("VW_SchedulerTable"),
                    QStringLiteral("SchedulerTable"), QStringLiteral("GUID"), {});
    ConfigureWrites(ResourcesDataSet, QStringLiteral("VW_ResourcesTable"),
                    QStringLiteral("ResourcesTable"), QStringLiteral("ID"), QStringLiteral("ID"));
    ConfigureWrites(LocationMRUDataSet, QStringLiteral("VW_LocationMRU"),
                    QStringLiteral("LocationMRU"), QStringLiteral("ID"), QStringLiteral("ID"));
    ConfigureWrites(dsCustomFields, QStringLiteral("VW_CustomFields"),
                    QStringLiteral("CustomFields"), QStringLiteral("ID"), QStringLiteral("ID"));
    ConfigureWrites(adsLabelColors, QStringLiteral("VW_LabelColor"), QStringLiteral("LabelColor"),
                    QStringLiteral("LabelColorId"), QStringLiteral("LabelColorId"));
    // Shorthand for objects that are plain tables, where the view and the table name are the same.
    const auto table = [this](db::DataSet* ds, const QString& name, const QString& key,
                              const QString& identity) {
        ConfigureWrites(ds, name, name, key, identity);
    };
    table(ADOUsers, QStringLiteral("PlannerUsers"), QStringLiteral("UserID"),
          QStringLiteral("UserID"));
    table(ADOUserAccess, QStringLiteral("PlannerUserAccess"), QStringLiteral("ID"),
          QStringLiteral("ID"));
    table(ADOGroups, QStringLiteral("PlannerGroups"), QStringLiteral("GroupID"),
          QStringLiteral("GroupID"));
    table(ADOGroupAccess, QStringLiteral("PlannerGroupAccess"), QStringLiteral("ID"),
          QStringLiteral("ID"));
    table(ADOGroupMembers, QStringLiteral("PlannerGroupMembers"), QStringLiteral("ID"),
          QStringLiteral("ID"));
    // Permissions are keyed by their name and have no identity column.
    table(ADOPermissions, QStringLiteral("PlannerPermissions"), QStringLiteral("Permission"), {});

    SchemaMigration::Options options;
    if (host_ != nullptr)
        options.showUpdateWindow = [this] { return host_->ShowDatabaseUpdate(); };
    SchemaMigration::run(*myCon, options);
    setStatus(QStringLiteral("Connected"), 0);
    // The timer starts only after migration, so no refresh reaches a schema that is still being
    // updated.
    restartTimer();
}

void TfrmDM::myConBeforeDisconnect() {
    timerRefresh->stop();
    setStatus(QStringLiteral("Disconnected"), 1);
}

void TfrmDM::myConWillExecute(const db::CommandInfo& command) {
    // The timer stops for the length of each command; myConExecuteComplete restarts it.
    timerRefresh->stop();
    setStatus(QStringLiteral("Querying"), 2);
    queryLogger_->willExecute(command);
}

void TfrmDM::myConExecuteComplete(const db::CommandInfo& command) {
    // A command that found the link broken leaves the connection lost until the next command
    // reopens it.
    if (myCon->isLost())
        setStatus(QStringLiteral("Disconnected"), 1);
    else
        setStatus(QStringLiteral("Connected"), 0);
    queryLogger_->executeComplete(command);
    restartTimer();
}

void TfrmDM::setStatus(const QString& text, int imageIndex) {
    // The image index used here is 0 for Connected, 1 for Disconnected and 2 for Querying.
    if (host_ != nullptr)
        host_->SetStatusPanel(QStringLiteral("ConnectionStatus"), text, imageIndex);
}

void TfrmDM::SetDbVersion(int version) {
    SchemaMigration::setDbVersion(*myCon, version);
}

// --- reloading ---

// Events are not processed here: input or a queued request run from inside a reload would
// reach datasets that are closed or half written.
void TfrmDM::Lock() {
    // Each Lock must be matched by one Unlock; both callers pair them with a scope guard.
    dataLock.lock();
    timerRefresh->stop();
    if (guiRunning())
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void TfrmDM::Unlock() {
    if (guiRunning())
        QGuiApplication::restoreOverrideCursor();
    dataLock.unlock();
    // Restarts the timer that Lock stopped, or keeps it stopped if auto refresh is off.
    restartTimer();
}

bool TfrmDM::busy() const {
    const db::DataSetState state = SchedulerDataSet->state();
    // True while a reload or an event save is running, or while the events dataset has a row in
    // edit or insert.
    return reloading_ > 0 || savingEvent_ > 0 || state == db::DataSetState::Edit ||
           state == db::DataSetState::Insert;
}

bool TfrmDM::putOffWhileBusy() {
    if (!busy())
        return false;
    // The request is recorded, not dropped: queueWaitingRefresh runs it once nothing is busy.
    refreshWaiting_ = true;
    return true;
}

void TfrmDM::queueWaitingRefresh() {
    if (!refreshWaiting_ || busy())
        return;
    // Cleared before queueing, so repeated calls queue at most one RefreshAll until the flag is
    // set again.
    refreshWaiting_ = false;
    QMetaObject::invokeMethod(
        this, [this] { ui::reportErrors([this] { RefreshAll(); }); }, Qt::QueuedConnection);
}

void TfrmDM::ReopenDataSet(db::DataSet* dataSet) {
    // Without a connection nothing is reopened, and the dataset keeps its current state.
    if (!myCon->isConnected())
        return;
    QMutexLocker locker(&dataLock);
    // Bound controls are switched off across the close and open, so they do not show the dataset
    // while it is empty.
    RaiiDisableControls controls(dataSet);
    dataSet->close();
    dataSet->open();
}

void TfrmDM::RefreshSecurityTables() {
    if (!myCon->isConnected())
        return;
    {
        Lock();
        const auto unlock = qScopeGuard([this] { Unlock(); });
        // These tables are reopened under the lock; the host applies permissions only after the
        // lock has been released.
        for (db::DataSet* ds :
             {ADOUsers, ADOUserAccess, ADOPermissions, ADOGroups, ADOGroupAccess, ADOGroupMembers})
            ReopenDataSet(ds);
    }
    if (host_ != nullptr)
        host_->ApplyUserPermissions();
}

void TfrmDM::RefreshData() {
    runReload([this] { reloadData(); });
}

void TfrmDM::runReload(const std::function<void()>& reload) {
    // A request made while busy is only recorded and returns at once.
    if (putOffWhileBusy())
        return;
    ++reloading_;
    // The guard runs even if the reload throws, so the counter always drops back and any recorded
    // request gets queued.
    const auto done = qScopeGuard([this] {
        --reloading_;
        queueWaitingRefresh();
    });
    reload();
}

void TfrmDM::reloadData() {
    if (!myCon->isConnected())
        return;
    Lock();
    StorageBracket bracket{host_};
    RaiiBeginUpdate<StorageBracket> storage(host_ != nullptr ? &bracket : nullptr);
    RaiiBeginUpdate<SchedulerDataManager> manager(dataManager_.get());
    // Declared last, so it is destroyed first: Unlock runs before the manager and storage brackets
    // close and the storage reload begins.
    const auto unlock = qScopeGuard([this] { Unlock(); });
    ReopenDataSet(LocationMRUDataSet);
    // Resources open before events, so their IDs are collected before the events dataset applies
    // its parameters.
    RefreshResources();
    ReopenDataSet(adsLabelColors);
    RaiiDisableControls events(SchedulerDataSet);
    // Events are closed before the custom fields are reopened and rebuilt, so they reopen with the
    // current field definitions.
    SchedulerDataSet->close();
    ReopenDataSet(dsCustomFields);
    customFieldsManager_->Rebuild();
    SchedulerDataSet->open();
}

void TfrmDM::RefreshResources() {
    ReopenDataSet(ResourcesDataSet);
}

void TfrmDM::RefreshAll() {
    runReload([this] {
        RefreshSecurityTables();
        // Called directly rather than through RefreshData: inside runReload the counter is already
        // raised, so RefreshData would only put the reload off.
        reloadData();
    });
}

void TfrmDM::SchedulerDataSetBeforeOpen(db::DataSet&) {
    // Runs on every open of the events dataset, so each reload uses the manager's current range
    // and resource IDs.
    dataManager_->ApplyParameters();
    customFieldsManager_->BeforeEventsOpen();
}

void TfrmDM::ResourcesDataSetAfterOpen(db::DataSet&) {
    dataManager_->CollectResourceIDs(ResourcesDataSet);
    if (host_ != nullptr)
        host_->RebuildResourceList();
}

void TfrmDM::adsLabelColorsAfterOpen(db::DataSet&) {
    if (host_ != nullptr)
        host_->SyncLabelColors();
}

// --- refresh timer ---

void TfrmDM::restartTimer() {
    if (AutoRefresh)
        timerRefresh->start();
    else
        timerRefresh->stop();
}

void TfrmDM::SetAutoRefresh(bool value) {
    // Setting the same value again leaves the timer alone.
    if (value == AutoRefresh)
        return;
    AutoRefresh = value;
    restartTimer();
}

void TfrmDM::timerRefreshTimer() {
    // With no host, or when the host's window is not active, a tick does nothing; it does not set
    // a waiting refresh either.
    if (host_ == nullptr || !host_->IsActiveForm())
        return;
    if (host_->SchedulerBusy())
        return;
    RefreshAll();
}

// --- saving events ---

void TfrmDM::SchedulerDataSetBeforePost(db::DataSet& dataSet) {
    // The column holds 200 characters; SQLite would keep more and the servers refuse in their
    // own words, so every backend refuses here alike. A subject stored longer before stays as
    // long as it is not changed.
    const db::Field& caption = dataSet.fieldByName(QStringLiteral("Caption"));
    const QString text = caption.asString();
    // For example, a changed subject of 250 characters is refused, while an old one of 250
    // characters that was left unchanged still saves.
    if (text.size() > kCaptionLength && caption.value() != caption.oldValue())
        throw DatabaseError(
            QStringLiteral("The subject can hold at most %1 characters; this one has %2.")
                .arg(kCaptionLength)
                .arg(text.size()));
    // Dates before the day count's origin cannot be stored.
    const QDateTime origin(db::kDayNumberOrigin, QTime(0, 0));
    for (const QString& name : {QStringLiteral("Start"), QStringLiteral("Finish")}) {
        db::Field& field = dataSet.fieldByName(name);
        // Start or Finish earlier than the origin is moved to midnight on the origin day; a null
        // value stays null.
        if (!field.isNull() && field.asDateTime() < origin)
            field.setValue(origin);
    }
    db::Field& resource = dataSet.fieldByName(QStringLiteral("ResourceID"));
    // A resource ID of 0 is stored as null.
    if (VariantToInt(resource.value()) == 0 && !resource.isNull())
        resource.clear();
    // Custom-type events have their OutlookId cleared before saving.
    if (VariantToInt(dataSet.fieldByName(QStringLiteral("EventType")).value()) ==
        int(scheduler::TcxEventType::etCustom))
        dataSet.fieldByName(QStringLiteral("OutlookId")).clear();
    customFieldsManager_->BeforeEventPost(dataSet);
}

void TfrmDM::SchedulerDataSetAfterPost(db::DataSet& dataSet) {
    // The dataset is back in browse state here, but the custom values are still written for its
    // current row: a reload now would move it.
    ++savingEvent_;
    const auto saved = qScopeGuard([this] { --savingEvent_; });
    customFieldsManager_->AfterEventPost(dataSet);
    // Inside a post batch the host is not asked to refresh; EndPostBatch reopens events once the
    // last batch ends.
    if (postBatchCount == 0 && host_ != nullptr)
        host_->PostRefreshAll();
}

void TfrmDM::SchedulerDataSetPostError(db::DataSet& dataSet, const DatabaseError&,
                                       db::PostErrorAction& action) {
    if (&dataSet != SchedulerDataSet)
        return;
    const auto& errors = myCon->errors();
    // Only a single concurrency-violation error is handled; any other error keeps the dataset's
    // default action.
    if (errors.size() != 1 || errors.first().number != DatabaseError::kConcurrencyViolation)
        return;
    // Read the row first: a row deleted meanwhile has nothing to show, and the caller is told
    // that it was deleted rather than that it cannot be refreshed.
    try {
        RefreshCurrentRecord(&dataSet);
    } catch (const DatabaseError& e) {
        if (e.number() != db::kRowDeleted)
            throw;
        throw DatabaseError(
            QStringLiteral("This event has been deleted by another user and cannot be saved."),
            db::kRowDeleted, e.nativeCode());
    }
    ui::PromptService::error(
        QStringLiteral("This event has been changed by another user and cannot be saved."));
    // Abort stops the post after the user has seen the message.
    action = db::PostErrorAction::Abort;
}

void TfrmDM::BeginPostBatch() {
    ++postBatchCount;
}

void TfrmDM::EndPostBatch() {
    // Clamped so that an extra EndPostBatch cannot go below zero. For example, Begin twice then
    // End once leaves 1 with no reopen, and the second End reaches 0 and reopens.
    postBatchCount = qMax(0, postBatchCount - 1);
    if (postBatchCount == 0)
        ReopenDataSet(SchedulerDataSet);
}

void TfrmDM::SetCustomFieldsHooks(CustomFieldsHooks* hooks) {
    // A null argument selects the built-in no-op hooks, so customFieldsManager_ is never null.
    customFieldsManager_ = hooks != nullptr ? hooks : &noCustomFields_;
}

void TfrmDM::SetCustomFieldsManager(std::unique_ptr<CustomFieldsHooks> manager) {
    // The pointer switches before the old owned manager is released by the move, so it never
    // points at a deleted object.
    SetCustomFieldsHooks(manager.get());
    ownedCustomFields_ = std::move(manager);
}

// --- custom values ---

db::DataSet* TfrmDM::CreateCustomValuesDataSet() {
    // Parented to the connection, which therefore owns and deletes it.
    auto* ds = new db::DataSet(myCon, myCon);
    ds->setStoredProcedure(QStringLiteral("SP_GetCustomValues"));
    // Declared as dates: only the day reaches the procedure.
    ds->addParameter(QStringLiteral("@StartDate"), QMetaType::fromType<QDate>());
    ds->addParameter(QStringLiteral("@EndDate"), QMetaType::fromType<QDate>());
    ds->addParameter(QStringLiteral("@ResourceIDs"), QMetaType::fromType<QString>());
    ds->addParameter(QStringLiteral("@CustomFieldsID"), QMetaType::fromType<int>());
    // The write target is set when the dataset is opened (OpenCustomValues): it depends on the
    // backend connected then.
    return ds;
}

void TfrmDM::OpenCustomValues(db::DataSet* dataSet) {
    // The values cover the days of the range the events manager loaded last; "*" requests every
    // resource.
    const auto& range = dataManager_->LoadedRange();
    dataSet->setParameterValue(QStringLiteral("@StartDate"), range.StartDate.date());
    dataSet->setParameterValue(QStringLiteral("@EndDate"), range.EndDate.date());
    dataSet->setParameterValue(QStringLiteral("@ResourceIDs"), QStringLiteral("*"));
    // Write targets depend on the connected backend's dialect, so they are set only while a
    // connection exists.
    if (myCon->isConnected())
        ConfigureWrites(dataSet, QStringLiteral("VW_CustomValues"), QStringLiteral("CustomValues"),
                        QStringLiteral("ID"), QStringLiteral("ID"));
    ReopenDataSet(dataSet);
}

// --- synchronisation window ---

int TfrmDM::GetSyncPastWeeks() const {
    // Defaults: 4 weeks back and -1 weeks ahead when the keys are missing.
    return settingsFile_->readInteger(kSettings, QStringLiteral("SyncPastWeeks"), 4);
}

int TfrmDM::GetSyncFutureWeeks() const {
    return settingsFile_->readInteger(kSettings, QStringLiteral("SyncFutureWeeks"), -1);
}

void TfrmDM::SetSyncPastWeeks(int weeks) {
    settingsFile_->writeInteger(kSettings, QStringLiteral("SyncPastWeeks"), weeks);
}

void TfrmDM::SetSyncFutureWeeks(int weeks) {
    settingsFile_->writeInteger(kSettings, QStringLiteral("SyncFutureWeeks"), weeks);
}

int TfrmDM::GetSyncStart() const {
    const int past = GetSyncPastWeeks();
    // Negative weeks give 0.
    if (past < 0)
        return 0;
    // For example, with 4 weeks the start is today minus 28 days, counted as days from the origin.
    // The 7LL product avoids int overflow for a large week count.
    return static_cast<int>(db::kDayNumberOrigin.daysTo(today_().addDays(-7LL * past)));
}

int TfrmDM::GetSyncEnd() const {
    const int future = GetSyncFutureWeeks();
    // The default of -1 makes this return 0 unless a week count has been set.
    if (future < 0)
        return 0;
    // One day is added past the weeks. For example, with 2 weeks the end is the day number of
    // today plus 15.
    return static_cast<int>(db::kDayNumberOrigin.daysTo(today_().addDays(1 + 7LL * future)));
}
