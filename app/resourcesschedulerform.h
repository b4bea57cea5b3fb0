#pragma once

#include "statuspanels.h"

#include "data/datamodulehost.h"
#include "platform/security/securitymanager.h"

#include <QDate>
#include <QItemSelection>
#include <QMainWindow>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class CustomFieldsManager;
class ListViewFiller;
class QAction;
class QActionGroup;
class QDockWidget;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QStandardItemModel;
class QTableView;
class TEventSearchFrame;
class TaskPadModel;
class QTimer;
class QToolBar;
class TfrmDM;
class TPlannerFormPolicy;
class TPlannerSecurityDlg;
class TPlannerSecurityManager;

namespace scheduler {
class ComponentPrinter;
class RemindersWindow;
class SchedulerControl;
class SchedulerEvent;
class SchedulerReportLink;
class SchedulerStorage;
struct Reminder;
struct SchedulerEventOccurrence;
}  // namespace scheduler
namespace security {
class LoginDlg;
}
namespace ui {
class DateBox;
class IniFile;
}  // namespace ui
struct FileLocations;

// The main window: owns the settings file, creates the data module, has it connect, runs the
// login, restores the user's view and lets the first events load; saves the view when closed
// and the layout when destroyed.
class TResourcesSchedulerForm : public QMainWindow, public DataModuleHost {
    Q_OBJECT
public:
    // The settings files, the embedded database and the site defaults where `locations` says.
    explicit TResourcesSchedulerForm(const FileLocations& locations, QWidget* owner = nullptr);
    // Settings.ini, Layout.ini and the embedded database in one folder.
    explicit TResourcesSchedulerForm(const QString& settingsDirectory, QWidget* owner = nullptr);
    ~TResourcesSchedulerForm() override;

    // Construction stopped (no connection, or no login): the window must not be shown.
    bool Aborted() const { return aborted_; }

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

    // --- views and date navigation ---
    // Day (0), work week (1), week (2), month (3).
    void ViewModeClick(int number);
    // Date navigator (0), control box (1): shown as the command's check mark says.
    void ViewClick(int number);
    // Scheduler at left (0) or at right (1) of the date navigator.
    void ViewPositionClick(int number);
    // Grouped by resource (0) or by date (1).
    void GroupByClick(int number);
    void bbTodayClick();
    void bbPreviousDayClick();
    void bbNextDayClick();
    void bbPreviousWeekClick();
    void bbNextWeekClick();
    void bbPreviousMonthClick();
    void bbNextMonthClick();
    void barDateChange();
    // Registers the whole weeks holding the selected days with the data manager, so that they
    // are loaded before they are shown. A call that arrives while a range is being handed over
    // is put off until a second after the last such call.
    void SchedulerDateNavigatorSelectionChanged(QDate first, QDate last);
    bool RangeUpdateActive() const { return rangeUpdateActive; }
    QTimer* RangeUpdateTimer() const { return rangeUpdateTimer; }

    // --- resources ---
    // The list's selection handler: shows or hides the item's resource.
    void ResourcesListViewSelectItem(QListWidgetItem* item, bool selected);
    // Selects the given resources again when no resource is shown any more.
    void RestoreResourceSelection(const std::vector<int>& ids);
    void SetAllResourcesSelected();
    // Shows the resources of SelectedResourceIDs() and hides the others.
    void ApplyResourceSelection();
    // Loads only the resources the user may view, refills the list and marks the resources the
    // user may not edit read-only.
    void ApplyResourcePermissions();
    // Shows the event's resource and day and selects the event; none when it is not shown.
    std::optional<scheduler::SchedulerEventOccurrence> GoToEvent(const QUuid& eventId,
                                                                 int resourceId, QDate start);
    bool ResourceListLocked() const { return resourceListLocked; }

    // Holds the resource list locked while it is rebuilt.
    class RaiiLock {
    public:
        explicit RaiiLock(bool& flag) : flag_(flag) { flag_ = true; }
        ~RaiiLock() { flag_ = false; }
        RaiiLock(const RaiiLock&) = delete;
        RaiiLock& operator=(const RaiiLock&) = delete;

    private:
        bool& flag_;
    };

    // Resources editor and label captions.
    void bbEditResourcesClick();
    // Rebuilds the scheduler's labels from the label table (or fills an empty table).
    void ApplyLabelColors();
    void SchedulerEventPopupMenuPopup(QMenu* menu, QMenu* labelMenu);
    void EditLabelsClick();
    // Whether the logged-in user holds "Manage resources".
    bool MayManageResources() const;
    QAction* bbEditResources = nullptr;

    // Commands.
    void bbNewEventClick();
    void bbLoginClick();
    void bbChangePasswordClick();
    void bbDatabaseParametersClick();
    void bbRefreshClick();
    void bbAutoRefreshClick();
    void bbRefreshEveryClick(QAction* action);
    void bbExitClick();
    // "U&ser management...": the tables read again, the security window, then the user's
    // permissions, commands and resources brought up to date.
    void bbUsermanagementClick();
    void bbSyncSettingsClick();
    // Synchronises the resource's events with the personal calendar (the synchronise menus).
    void SyncResource(int resourceId);
    // Whether the first command-line argument switches the synchronisation log on: "debug"
    // without regard to case, also after one leading character such as a dash or a slash.
    static bool IsDebugArgument(const QString& argument);
    void bbManualClick();
    void bbForumClick();
    void bbAboutClick();
    // Hides a bar button while secured, for policy entries with the custom action.
    void FormPolicyCustomSecure(QObject* component, bool secure);
    // Opens an address with the desktop's handler; replaced in tests.
    static std::function<bool(const QUrl&)> openUrl;
    // Where "&Manual" looks for the manual, in order.
    static QStringList ManualCandidates();
    static const QString ForumAddress;
    static const QString MakerAddress;
    // The commands' menus and toolbars, by object name, in the order they are shown; "/" begins
    // a new group.
    struct BarLayout {
        const char* name;
        const char* caption;
        QList<const char*> entries;
    };
    static const QList<BarLayout>& MenuLayout();
    static const QList<BarLayout>& ToolBarLayout();
    // Printing of the shown view.
    void bbPageSetupClick();
    void bbPrintPreviewClick();
    void bbPrintClick();

    // --- dock panels ---
    // Shows the resources (0), task pad (1), search (2) or search results (3) panel.
    void dockPanelViewClick(int number);
    // The task pad's focused event: the scheduler goes to it and the editor opens it.
    void TaskPadDBTableViewDblClick();
    // The focused search result: its resource is shown, its day and the event selected.
    void gridSearchResultsTableViewDblClick();
    QDockWidget* dpTaskPad = nullptr;
    QDockWidget* dpSearch = nullptr;
    QDockWidget* dpSearchResults = nullptr;
    QAction* bbViewTaskPad = nullptr;
    QAction* bbViewSearch = nullptr;
    QAction* bbViewSearchResults = nullptr;
    QTableView* TaskPad = nullptr;
    TaskPadModel* taskPadModel = nullptr;
    QTableView* gridSearchResults = nullptr;
    QStandardItemModel* searchResultsModel = nullptr;
    TEventSearchFrame* eventSearchFrame = nullptr;

    // --- reminders ---
    // Suppresses the reminder unless the user holds "Reminders of " its resource's name.
    void StorageRemindersAlertReminder(const scheduler::Reminder& reminder, bool& handled);
    // Opens the reminder's event (the occurrence it is for) in the event editor.
    void StorageRemindersOpenEvent(scheduler::SchedulerEvent* event,
                                   const scheduler::Reminder& reminder);
    void btnRemindersClick();
    scheduler::RemindersWindow* remindersWindow() const { return remindersWindow_; }

    TfrmDM* frmDM() const { return frmDM_.get(); }
    // The data module's custom fields manager.
    CustomFieldsManager* customFieldsManager() const { return customFieldsManager_; }
    ui::IniFile* settingsFile() const { return settingsFile_.get(); }
    scheduler::SchedulerControl* Scheduler;
    scheduler::SchedulerStorage* Storage;
    TPlannerSecurityManager* SecurityManager() const { return securityManager_.get(); }
    security::LoginDlg* LoginDlg;
    StatusPanels* statusPanels() const { return statusPanels_.get(); }
    const std::set<int>& SelectedResourceIDs() const { return selectedResourceIDs; }
    int FailedLoginCount() const { return failedLoginCount; }

    QAction* bbAutoRefresh;
    QAction* bbUserManagement = nullptr;
    QAction* bbSync = nullptr;
    QAction* bbSyncSettings = nullptr;
    QMenu* bsiSync = nullptr;
    QMenu* pmResources = nullptr;
    TPlannerFormPolicy* FormPolicy = nullptr;
    TPlannerSecurityDlg* SecurityDlg = nullptr;
    QAction* bbEditCustomFields = nullptr;
    // "Edit custom fields...": the definitions dialog, for users who may manage them.
    void bbEditCustomFieldsClick();
    QAction* bbPageSetup = nullptr;
    QAction* bbPrintPreview = nullptr;
    QAction* bbPrint = nullptr;
    // The printer of the shown view, with the scheduler's report link as its current link.
    scheduler::ComponentPrinter* componentPrinter = nullptr;
    scheduler::SchedulerReportLink* componentPrinterSchedulerLink = nullptr;
    QList<QAction*> refreshIntervals;
    // View and navigation commands, by name.
    QAction* bbDay = nullptr;
    QAction* bbWorkWeek = nullptr;
    QAction* bbWeek = nullptr;
    QAction* bbMonth = nullptr;
    QAction* bbDateNavigator = nullptr;
    QAction* bbControlBox = nullptr;
    QAction* bbAtRight = nullptr;
    QAction* bbAtLeft = nullptr;
    QAction* bbResource = nullptr;
    QAction* bbDate = nullptr;
    QAction* bbToday = nullptr;
    QAction* bbPreviousDay = nullptr;
    QAction* bbNextDay = nullptr;
    QAction* bbPreviousWeek = nullptr;
    QAction* bbNextWeek = nullptr;
    QAction* bbPreviousMonth = nullptr;
    QAction* bbNextMonth = nullptr;
    QAction* bbViewResources = nullptr;
    QAction* btnReminders = nullptr;
    QAction* bbAllResources = nullptr;
    ui::DateBox* barDate = nullptr;
    QDockWidget* dpResources = nullptr;
    QListWidget* ResourcesListView = nullptr;
    int basePanelCount = StatusPanels::basePanelCount;
    QString layoutFileName;

    // The one main window, or null.
    static TResourcesSchedulerForm* instance();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateCommands();
    void CreateUserCommands();
    void CreateHelpCommands();
    void CreateSyncCommands();
    // Fills a synchronise menu: the resources the user may edit, then "Sync settings...".
    void FillSyncMenu(QMenu* menu);
    void CreateFormPolicy();
    // The menu bar and toolbars from their tables, over the commands made before.
    void BuildMenus();
    void BuildToolBars();
    // The custom fields manager handed to the data module, and the program's event editor.
    void CreateCustomFields();
    void CreateCustomFieldCommands(QMenu* configuration);
    // Runs `command` when `action` is triggered; its errors are shown, never passed to Qt.
    void connectCommand(QAction* action, std::function<void()> command);
    void FormClose();
    bool RunLogin();
    void SecurityManagerSuccessfulLogin();
    void SecurityManagerFailedLogin();
    void SecurityManagerDisabledLogin(const QString& userName);
    void SecurityManagerCurrentUserRemoved(const QString& userName);
    void CreateViewCommands(QMenu* view, QMenu* navigation);
    QAction* CreateNewEventCommand();
    void CreatePrintCommands(QMenu* file);
    void CreateResourceCommands(QMenu* configuration);
    void CreateResourcePanel();
    void CreateReminderCommands(QMenu* view);
    void CreateRefreshCommands(QMenu* view);
    void CreateDockPanels(QMenu* view);
    // The side panels' title bars, with the button that folds a panel to its title.
    void addPanelTitleBar(QDockWidget* panel);
    // The search frame works on the storage and the data manager; its results fill the grid.
    void ConnectSearchFrame();
    // Lists the storage's events again (none while the task pad is hidden).
    void RefillTaskPad();
    // The reminders of a logged-in user are checked; nobody's are kept after a logout.
    void StartReminders();
    void StopReminders();
    void ReadResourceSelection();
    void rangeUpdateTimerTick();
    void SyncViewChecks();
    void ResourceSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void ReportUnreadablePictures(const QStringList& names);
    // Whether a resource was renamed or added since the last look (not at the first).
    bool resourcesChangedElsewhere();
    void applyResourcePermissionsLocked();
    void LoggedOutShowNothing();
    // The scheduler says why it shows no resource, or nothing when it shows one.
    void UpdateEmptySchedulerText();
    void RestoreLayout();
    void WriteLayout();

    std::unique_ptr<ui::IniFile> settingsFile_;
    std::unique_ptr<StatusPanels> statusPanels_;
    std::unique_ptr<TfrmDM> frmDM_;
    CustomFieldsManager* customFieldsManager_ = nullptr;  // owned by frmDM_
    std::unique_ptr<TPlannerSecurityManager> securityManager_;
    std::set<int> selectedResourceIDs;
    // The resources the logged-in user may view, by ID, as of the last reading of the resources
    // and permissions; the events filter asks this set.
    std::set<int> viewableResourceIDs_;
    std::unique_ptr<ListViewFiller> resourceListFiller;
    std::map<int, QString> knownResourceNames_;
    bool resourceListLocked = false;
    bool rangeUpdateActive = false;
    QTimer* rangeUpdateTimer = nullptr;
    scheduler::RemindersWindow* remindersWindow_ = nullptr;
    QSet<QString> reportedPictures_;
    QAction* viewRefreshAnchor_ = nullptr;
    QToolBar* defaultBar_ = nullptr;
    int failedLoginCount = 0;
    bool aborted_ = false;
    bool placed_ = false;
    bool layoutRestored_ = false;
};
