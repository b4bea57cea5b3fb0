#pragma once

#include "connectionparams.h"
#include "datamodulehost.h"

#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QDate>
#include <QObject>
#include <QRecursiveMutex>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class PasswordStore;
class QueryLogger;
class SchedulerDataManager;

namespace ui {
class IniFile;
}

// How often the refresh timer reloads everything once the user switches it on, in milliseconds.
inline constexpr int kDefaultRefreshInterval = 300000;

// The program's data module: the single database connection and every dataset the windows bind
// to, the connect with its schema check, the reloads under one lock, the refresh timer, the
// event save handlers and the per-command hooks of the status bar and the query log.
class TfrmDM : public QObject {
    Q_OBJECT
public:
    // The request that the main window answers with a full refresh after a save.
    static constexpr int WM_REFRESHALL = 3374;

    // Reads the connection keys through `settingsFile` (which must outlive the data module, and
    // is written again at destruction). `host` is the main window, or null without one.
    TfrmDM(ui::IniFile* settingsFile, DataModuleHost* host = nullptr,
           std::unique_ptr<PasswordStore> passwordStore = {}, QObject* parent = nullptr);
    // Writes the connection keys back (saveSettings) unless that was done before.
    ~TfrmDM() override;

    TfrmDM(const TfrmDM&) = delete;
    TfrmDM& operator=(const TfrmDM&) = delete;

    // The file of the embedded default database: Agendix.db beside the settings file unless
    // another was set (an installed program keeps it in the user's data folder).
    QString embeddedDatabaseFile() const;
    void setEmbeddedDatabaseFile(const QString& file) { embeddedDatabaseFile_ = file; }

    // An administrator's defaults for the connection (provider, server, database, user) from
    // `siteSettings`, taken when the user's settings name none of them. A password there is
    // ignored: that file is readable by every user. Taken values are not written into the
    // user's settings, so a later change of the site file reaches the user.
    void applySiteDefaults(const ui::IniFile& siteSettings);

    // Opens the connection (creating the embedded default database when it is meant and missing)
    // and loads everything. On a database error: the message (for a refused file its reason),
    // the parameters dialog on connectionParams, and again after OK; after Cancel the error
    // propagates.
    void Connect();

    // Writes the connection keys to the settings file and the password to the keyring. The main
    // window calls it before it destroys the data module, because the keyring may wait on an
    // event loop, which must not run while the window is half destroyed.
    void saveSettings() noexcept;

    // A refresh asked for while a reload runs or the events dataset is being edited or saved is
    // put off: it runs, queued, when that work has finished (Busy).
    void RefreshAll();
    void RefreshSecurityTables();
    void RefreshData();
    bool busy() const;
    // Whether a reload is running (its events load follows its resources load).
    bool reloading() const { return reloading_ > 0; }
    void RefreshResources();
    void ReopenDataSet(db::DataSet* dataSet);
    void Lock();
    void Unlock();

    void SetAutoRefresh(bool value);
    // The refresh timer's tick: a full reload unless the user is working in the scheduler.
    void timerRefreshTimer();
    bool GetAutoRefresh() const { return AutoRefresh; }

    void BeginPostBatch();
    void EndPostBatch();
    int PostBatchCount() const { return postBatchCount; }

    void SetDbVersion(int version);

    // A values dataset for one custom field (owned by the connection).
    db::DataSet* CreateCustomValuesDataSet();
    void OpenCustomValues(db::DataSet* dataSet);

    int GetSyncPastWeeks() const;
    int GetSyncFutureWeeks() const;
    void SetSyncPastWeeks(int weeks);
    void SetSyncFutureWeeks(int weeks);
    // Day numbers (days since 30 December 1899) of the synchronisation window; 0 = open.
    int GetSyncStart() const;
    int GetSyncEnd() const;

    void SetCustomFieldsHooks(CustomFieldsHooks* hooks);
    // Takes the custom fields manager, which then lives as long as the data module's datasets.
    void SetCustomFieldsManager(std::unique_ptr<CustomFieldsHooks> manager);
    // The clock of the synchronisation window (tests fix it).
    void setToday(std::function<QDate()> today) { today_ = std::move(today); }

    ConnectionParams connectionParams;

    db::Connection* myCon;
    db::DataSet* SchedulerDataSet;
    db::DataSet* ResourcesDataSet;
    db::DataSet* LocationMRUDataSet;
    db::DataSet* dsCustomFields;
    db::DataSet* adsLabelColors;
    db::DataSet* ADOUsers;
    db::DataSet* ADOUserAccess;
    db::DataSet* ADOGroups;
    db::DataSet* ADOGroupAccess;
    db::DataSet* ADOGroupMembers;
    db::DataSet* ADOPermissions;
    QTimer* timerRefresh;

    SchedulerDataManager* dataManager() const { return dataManager_.get(); }

private:
    void DataModuleCreate();
    void configureDataSets();
    void ConfigureWrites(db::DataSet* dataSet, const QString& view, const QString& table,
                         const QString& key, const QString& identity);
    void openConnectionOnce();
    void ensureEmbeddedDatabase();
    QString passwordAccount() const;
    // The keyring's password for the connection when the settings gave none.
    void readStoredPassword();

    void myConAfterConnect();
    void myConBeforeDisconnect();
    void myConWillExecute(const db::CommandInfo& command);
    void myConExecuteComplete(const db::CommandInfo& command);
    void SchedulerDataSetBeforeOpen(db::DataSet& dataSet);
    void SchedulerDataSetBeforePost(db::DataSet& dataSet);
    void SchedulerDataSetAfterPost(db::DataSet& dataSet);
    void SchedulerDataSetPostError(db::DataSet& dataSet, const DatabaseError& error,
                                   db::PostErrorAction& action);
    void ResourcesDataSetAfterOpen(db::DataSet& dataSet);
    void adsLabelColorsAfterOpen(db::DataSet& dataSet);
    void restartTimer();
    void reloadData();
    bool putOffWhileBusy();
    // Runs a reload unless one is under way or an event is being saved (it then runs after).
    void runReload(const std::function<void()>& reload);
    void queueWaitingRefresh();
    void setStatus(const QString& text, int imageIndex);

    ui::IniFile* settingsFile_;
    QString embeddedDatabaseFile_;
    // The connection as taken from the site defaults, without the password.
    std::optional<ConnectionParams> siteDefaults_;
    DataModuleHost* host_;
    std::unique_ptr<PasswordStore> passwordStore_;
    std::unique_ptr<SchedulerDataManager> dataManager_;
    CustomFieldsHooks noCustomFields_;
    CustomFieldsHooks* customFieldsManager_ = &noCustomFields_;
    std::unique_ptr<CustomFieldsHooks> ownedCustomFields_;
    std::unique_ptr<QueryLogger> queryLogger_;
    QRecursiveMutex dataLock;
    bool AutoRefresh = false;
    int postBatchCount = 0;
    int reloading_ = 0;
    int savingEvent_ = 0;
    bool refreshWaiting_ = false;
    bool settingsSaved_ = false;
    std::function<QDate()> today_;
};
