#pragma once

#include "statuspanels.h"

#include "data/datamodulehost.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <set>

class QAction;
class QActionGroup;
class TfrmDM;
class TPlannerSecurityManager;

namespace scheduler {
class SchedulerControl;
class SchedulerStorage;
}  // namespace scheduler
namespace security {
class LoginDlg;
}
namespace ui {
class IniFile;
}

// The main window: owns the settings file, creates the data module, has it connect, runs the
// login, restores the user's view and lets the first events load; saves the view when closed
// and the layout when destroyed.
class TResourcesSchedulerForm : public QMainWindow, public DataModuleHost {
    Q_OBJECT
public:
    // `settingsDirectory` holds Settings.ini and Layout.ini (the executable's folder, or the
    // per-user configuration folder where that cannot be written).
    explicit TResourcesSchedulerForm(const QString& settingsDirectory, QWidget* owner = nullptr);
    ~TResourcesSchedulerForm() override;

    // Construction stopped (no connection, or no login): the window must not be shown.
    bool Aborted() const { return aborted_; }

    // Where the settings files go when the executable's folder cannot be written.
    static QString SettingsDirectory();

    // One asking of the login dialog, replaced in tests (fills the name and password, returns
    // false for Cancel). Empty: the real dialog.
    static std::function<bool(QString& userName, QString& password)> loginAsk;
    // The database parameters dialog on a record, replaced in tests; empty: the real dialog.
    static std::function<bool(ConnectionParams& params)> parametersDialog;

    // DataModuleHost
    void SetStatusPanel(const QString& identifier, const QString& text, int imageIndex) override;
    void ApplyUserPermissions() override;
    void RebuildResourceList() override;
    void SyncLabelColors() override;
    void BeginStorageUpdate() override;
    void EndStorageUpdate() override;
    void PostRefreshAll() override;
    bool IsActiveForm() const override;
    bool SchedulerBusy() const override;
    bool CanViewResource(int resourceID) const override;
    bool EditConnectionParams(ConnectionParams& params) override;
    QWidget* DialogParent() const override;
    std::unique_ptr<QObject> ShowDatabaseUpdate() override;

    // Commands.
    void bbLoginClick();
    void bbChangePasswordClick();
    void bbDatabaseParametersClick();
    void bbRefreshClick();
    void bbAutoRefreshClick();
    void bbRefreshEveryClick(QAction* action);
    void bbExitClick();

    TfrmDM* frmDM() const { return frmDM_.get(); }
    ui::IniFile* settingsFile() const { return settingsFile_.get(); }
    scheduler::SchedulerControl* Scheduler;
    scheduler::SchedulerStorage* Storage;
    TPlannerSecurityManager* SecurityManager() const { return securityManager_.get(); }
    security::LoginDlg* LoginDlg;
    StatusPanels* statusPanels() const { return statusPanels_.get(); }
    const std::set<int>& SelectedResourceIDs() const { return selectedResourceIDs; }
    int FailedLoginCount() const { return failedLoginCount; }

    QAction* bbAutoRefresh;
    QList<QAction*> refreshIntervals;
    int basePanelCount = StatusPanels::basePanelCount;
    QString layoutFileName;

    // The one main window, or null.
    static TResourcesSchedulerForm* instance();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateCommands();
    // Runs `command` when `action` is triggered; its errors are shown, never passed to Qt.
    void connectCommand(QAction* action, std::function<void()> command);
    void FormClose();
    bool RunLogin();
    void SecurityManagerSuccessfulLogin();
    void SecurityManagerFailedLogin();
    void SecurityManagerDisabledLogin(const QString& userName);
    void RestoreResourceSelection();
    void ApplyResourceSelection();
    void DateNavigatorSelectionChanged(QDate first, QDate last);
    void RestoreLayout();
    void WriteLayout();

    std::unique_ptr<ui::IniFile> settingsFile_;
    std::unique_ptr<StatusPanels> statusPanels_;
    std::unique_ptr<TfrmDM> frmDM_;
    std::unique_ptr<TPlannerSecurityManager> securityManager_;
    std::set<int> selectedResourceIDs;
    int failedLoginCount = 0;
    bool aborted_ = false;
    bool placed_ = false;
    bool layoutRestored_ = false;
};
