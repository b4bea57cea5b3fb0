#include "resourcesschedulerform.h"

#include "commandpictures.h"
#include "filelocations.h"
#include "listviewfiller.h"

#include "version.h"

#include "data/databaseupdate.h"
#include "data/frmdatabaseparameters.h"
#include "data/frmdm.h"
#include "data/passwordstore.h"
#include "data/schedulerdatamanager.h"
#include "platform/calendar/calendarsettings.h"
#include "platform/scheduler/eventeditorform.h"
#include "platform/scheduler/reminderservice.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerlayoutfile.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/security/logindlg.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/inifile.h"
#include "platform/ui/promptservice.h"
#include "security/plannersecuritymanager.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

std::function<bool(QString&, QString&)> TResourcesSchedulerForm::loginAsk;
std::function<bool(ConnectionParams&)> TResourcesSchedulerForm::parametersDialog;

namespace {

TResourcesSchedulerForm* mainWindow = nullptr;

const QString kView = QStringLiteral("view");
const QString kSettings = QStringLiteral("Settings");
const QString kLayoutSection = QStringLiteral("MainWindow");

// Items separated by commas; blanks outside double quotes separate too.
QStringList commaText(const QString& text) {
    QStringList items;
    QString current;
    bool quoted = false;
    bool any = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == u',' || c == u' ')) {
            if (any || c == u',')
                items << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        items << current;
    return items;
}

}  // namespace

TResourcesSchedulerForm* TResourcesSchedulerForm::instance() {
    return mainWindow;
}

TResourcesSchedulerForm::TResourcesSchedulerForm(const QString& settingsDirectory, QWidget* owner)
    : TResourcesSchedulerForm(FileLocations::inFolder(settingsDirectory), owner) {}

TResourcesSchedulerForm::TResourcesSchedulerForm(const FileLocations& locations, QWidget* owner)
    : QMainWindow(owner), Scheduler(nullptr), Storage(nullptr), LoginDlg(nullptr) {
    mainWindow = this;
    // The window and its designed components.
    setObjectName(QStringLiteral("ResourcesSchedulerForm"));
    resize(892, 706);
    Storage = new scheduler::SchedulerStorage(this);
    for (const char* name : {"OwnerID", "UpdateDate", "CreationDate"})
        Storage->addCustomField(QString::fromLatin1(name));
    // The calendar item an event is synchronised with belongs to that event alone.
    for (const char* name : {"OutlookID", "OutlookDate", "IsSynced"})
        Storage->addCustomField(QString::fromLatin1(name),
                                scheduler::CustomFieldKind::ExternalIdentity);
    Scheduler = new scheduler::SchedulerControl(this);
    Scheduler->setObjectName(QStringLiteral("Scheduler"));
    Scheduler->setStorage(Storage);
    setCentralWidget(Scheduler);
    LoginDlg = new security::LoginDlg(this);
    CreateResourcePanel();
    CreateCommands();
    // The two settings files.
    layoutFileName = locations.layoutFile();
    settingsFile_ = std::make_unique<ui::IniFile>(locations.settingsFile());
    // The title names the version.
    setWindowTitle(QApplication::applicationName().isEmpty()
                       ? QStringLiteral("Agendix, Version ") + QStringLiteral(AGENDIX_VERSION)
                       : QApplication::applicationName() + QStringLiteral(", Version ") +
                             QStringLiteral(AGENDIX_VERSION));
    // The status bar with its fixed and configured panels.
    statusPanels_ = std::make_unique<StatusPanels>(
        *settingsFile_, statusBar(),
        QList<QIcon>{style()->standardIcon(QStyle::SP_DialogApplyButton),
                     style()->standardIcon(QStyle::SP_DialogCancelButton),
                     style()->standardIcon(QStyle::SP_BrowserReload)});
    statusPanels_->CreateStatusPanels();
    // The data module, with the security manager over its tables.
    frmDM_ = std::make_unique<TfrmDM>(settingsFile_.get(), this, PasswordStore::keyring());
    frmDM_->setEmbeddedDatabaseFile(locations.embeddedDatabaseFile());
    // The default calendar lies with the program's other data (beside a portable copy).
    calendar::setDefaultSyncCalendarFolder(locations.dataDirectory);
    if (!locations.siteSettingsFile.isEmpty())
        frmDM_->applySiteDefaults(ui::IniFile(locations.siteSettingsFile));
    CreateCustomFields();
    securityManager_ = std::make_unique<TPlannerSecurityManager>(security::SecurityDataSets{
        frmDM_->ADOUsers, frmDM_->ADOUserAccess, frmDM_->ADOGroups, frmDM_->ADOGroupAccess,
        frmDM_->ADOGroupMembers, frmDM_->ADOPermissions});
    securityManager_->OnSuccessfulLogin.connect(this, [this] { SecurityManagerSuccessfulLogin(); });
    securityManager_->OnFailedLogin.connect(this, [this] { SecurityManagerFailedLogin(); });
    securityManager_->OnBeforeLogin.connect(this, [this] { StopReminders(); });
    securityManager_->OnCurrentUserRemoved.connect(
        this, [this](const QString& user) { SecurityManagerCurrentUserRemoved(user); });
    securityManager_->OnDisabledLogin.connect(
        this, [this](const QString& user) { SecurityManagerDisabledLogin(user); });
    LoginDlg->SetSecurityManager(securityManager_.get());
    CreateFormPolicy();
    Storage->setResourcesDataSet(frmDM_->ResourcesDataSet);
    Storage->setEventsDataSet(frmDM_->SchedulerDataSet);
    connect(Storage, &scheduler::SchedulerStorage::eventInserting, this,
            [this](scheduler::SchedulerEvent* event) {
                // Stamped before the row is written, so the owner is saved with it.
                event->setCustomValue(QStringLiteral("OwnerID"), securityManager_->CurrentUserId());
            });
    connect(Storage, &scheduler::SchedulerStorage::resourcesChanged, this,
            [this] { UpdateEmptySchedulerText(); });
    // Connect (with the schema check); a refused connection ends the start quietly.
    try {
        frmDM_->Connect();
    } catch (const DatabaseError&) {
        aborted_ = true;
        QCoreApplication::exit(0);
        return;
    }
    // No event loads while the user logs in.
    Storage->setEventsDataSet(nullptr);
    // The saved window layout.
    RestoreLayout();
    // The resource pictures at the size the user chose; the list filled at once.
    ResourcesListView->setIconSize(ListViewFiller::validIconSize(
        QSize(settingsFile_->readInteger(kView, QStringLiteral("resIconWidth"), 64),
              settingsFile_->readInteger(kView, QStringLiteral("resIconHeight"), 64))));
    resourceListFiller =
        std::make_unique<ListViewFiller>(ResourcesListView, frmDM_->ResourcesDataSet);
    // The search results appear with a search; the search works on the loaded events.
    dpSearchResults->hide();
    ConnectSearchFrame();
    // The first start names the default account, while it still has its initial password.
    if (settingsFile_->readBool(kSettings, QStringLiteral("FirstRun"), true) &&
        securityManager_->AccountHasPassword(QStringLiteral("wexor"), QStringLiteral("wexor")))
        ui::PromptService::information(
            QStringLiteral("The default username and password are both 'wexor'."));
    // Log in, offering the user who logged in last here; a cancelled or failed login ends the
    // start.
    LoginDlg->Logic().SetRememberedUserName(
        settingsFile_->readString(kSettings, QStringLiteral("LastUserName"), QString()));
    if (!RunLogin()) {
        aborted_ = true;
        QCoreApplication::exit(0);
        return;
    }
    settingsFile_->writeBool(kSettings, QStringLiteral("FirstRun"), false);
    // Events may load again, for the user now known.
    Storage->setEventsDataSet(frmDM_->SchedulerDataSet);
    // The resources chosen last time.
    ReadResourceSelection();
    // Automatic refresh as the user left it.
    const bool autoRefresh = settingsFile_->readBool(kView, QStringLiteral("autorefresh"),
                                                     frmDM_->timerRefresh->isActive());
    const int interval = settingsFile_->readInteger(kView, QStringLiteral("interval"),
                                                    frmDM_->timerRefresh->interval());
    bbAutoRefresh->setChecked(autoRefresh);
    frmDM_->timerRefresh->setInterval(interval);
    frmDM_->SetAutoRefresh(autoRefresh);
    for (QAction* a : refreshIntervals) {
        if (a->data().toInt() == interval) {
            a->setChecked(true);
            break;
        }
    }
    // The loaded range follows the shown days from now on.
    connect(Scheduler, &scheduler::SchedulerControl::selectedDaysChanged, this,
            [this](QDate first, QDate last) {
                ui::reportErrors([&] { SchedulerDateNavigatorSelectionChanged(first, last); });
            });
    const QList<QDate> days = Scheduler->selectedDays();
    if (!days.isEmpty())
        SchedulerDateNavigatorSelectionChanged(days.first(), days.last());
    // The first load of events: the data manager's bracket held since its construction ends.
    frmDM_->dataManager()->EndUpdate();
}

TResourcesSchedulerForm::~TResourcesSchedulerForm() {
    Storage->reminders()->stop();
    // The panels hear nothing more of a window being taken apart.
    Storage->disconnect(this);
    if (dpTaskPad != nullptr)
        dpTaskPad->disconnect(this);
    if (ResourcesListView != nullptr)
        ResourcesListView->selectionModel()->disconnect(this);
    resourceListFiller.reset();
    // The data module goes first; it writes its keys through the settings file, and while the
    // window is still whole, because the keyring may wait on an event loop.
    if (frmDM_)
        frmDM_->saveSettings();
    scheduler::cxEventEditorClass = nullptr;
    customFieldsManager_ = nullptr;
    frmDM_.reset();
    securityManager_.reset();
    statusPanels_.reset();
    settingsFile_.reset();
    // After an aborted start the stored layout was never read: keep it.
    if (!aborted_)
        WriteLayout();
    if (mainWindow == this)
        mainWindow = nullptr;
}

void TResourcesSchedulerForm::connectCommand(QAction* action, std::function<void()> command) {
    connect(action, &QAction::triggered, this,
            [command = std::move(command)] { ui::reportErrors(command); });
}

void TResourcesSchedulerForm::CreateCommands() {
    // The commands are made first, in menus of their own; the menu bar and the toolbars are then
    // laid out from their tables (menucommands.cpp).
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("bsiFile"));
    QAction* newEvent = CreateNewEventCommand();
    file->addAction(newEvent);
    CreatePrintCommands(file);
    QAction* exit = file->addAction(commandIcon(CommandPicture::Exit), QStringLiteral("&Exit"));
    exit->setObjectName(QStringLiteral("bbExit"));
    exit->setStatusTip(QStringLiteral("Exit"));
    exit->setToolTip(QStringLiteral("Exit"));
    connectCommand(exit, [this] { bbExitClick(); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("bbResources"));
    QMenu* navigation = menuBar()->addMenu(QStringLiteral("&Navigation"));
    navigation->setObjectName(QStringLiteral("bsiNavigation"));
    CreateViewCommands(view, navigation);
    CreateReminderCommands(view);

    CreateRefreshCommands(view);
    CreateDockPanels(view);

    QMenu* user = menuBar()->addMenu(QStringLiteral("&User"));
    user->setObjectName(QStringLiteral("bsiUser"));
    QMenu* configuration = menuBar()->addMenu(QStringLiteral("&Configuration"));
    configuration->setObjectName(QStringLiteral("bsiManagement"));
    CreateCustomFieldCommands(configuration);
    CreateResourceCommands(configuration);
    QAction* parameters = configuration->addAction(commandIcon(CommandPicture::DatabaseParameters),
                                                   QStringLiteral("&Database parameters..."));
    parameters->setObjectName(QStringLiteral("bbDatabaseParameters"));
    parameters->setStatusTip(QStringLiteral("Database parameters"));
    parameters->setToolTip(QStringLiteral("Database parameters"));
    connectCommand(parameters, [this] { bbDatabaseParametersClick(); });
    CreateUserCommands();
    CreateSyncCommands();
    CreateHelpCommands();

    BuildMenus();
    BuildToolBars();
}

// --- login ---

bool TResourcesSchedulerForm::RunLogin() {
    if (loginAsk)
        return LoginDlg->Logic().Execute(loginAsk);
    // During construction the window is not shown yet: the dialog stands alone.
    return LoginDlg->Execute(isVisible() ? this : nullptr);
}

void TResourcesSchedulerForm::SecurityManagerFailedLogin() {
    ++failedLoginCount;
    QString text = QStringLiteral("Username and password do not agree.");
    if (failedLoginCount < LoginDlg->Logic().Attempts())
        text += QStringLiteral("\n\nPlease try again.");
    ui::PromptService::error(text);
}

void TResourcesSchedulerForm::SecurityManagerDisabledLogin(const QString&) {
    ui::PromptService::error(QStringLiteral(
        "Your account has been disabled.\n\nPlease contact your system administrator."));
}

void TResourcesSchedulerForm::SecurityManagerSuccessfulLogin() {
    failedLoginCount = 0;
    // Only the name is kept, for the next start's login window.
    settingsFile_->writeString(kSettings, QStringLiteral("LastUserName"),
                               securityManager_->CurrentUserName());
    ApplyResourcePermissions();
    StartReminders();
    SetStatusPanel(QStringLiteral("User"),
                   QStringLiteral("User: ") + securityManager_->CurrentUserName(), -1);
}

void TResourcesSchedulerForm::SecurityManagerCurrentUserRemoved(const QString& userName) {
    // Raised inside a refresh: the message waits until the refresh has finished, and the
    // empty view follows it.
    QMetaObject::invokeMethod(
        this,
        [this, userName] {
            ui::reportErrors([&] {
                ui::PromptService::warning(
                    QStringLiteral("The account \"%1\" no longer exists. You have been logged "
                                   "out.\n\nPlease log in again.")
                        .arg(userName));
                LoggedOutShowNothing();
            });
        },
        Qt::QueuedConnection);
}

void TResourcesSchedulerForm::bbLoginClick() {
    RunLogin();
    // The previous user is logged out by now; without a new one nothing is shown.
    if (securityManager_->Active() && !securityManager_->LoggedIn())
        LoggedOutShowNothing();
}

void TResourcesSchedulerForm::LoggedOutShowNothing() {
    StopReminders();
    SetStatusPanel(QStringLiteral("User"), QStringLiteral("User: "), -1);
    ApplyResourcePermissions();
}

void TResourcesSchedulerForm::bbChangePasswordClick() {
    securityManager_->ChangePassword(this);
}

// --- view state ---

void TResourcesSchedulerForm::ReadResourceSelection() {
    const QString all = SchedulerDataManager::FormatIDList(frmDM_->dataManager()->AllResourceIDs());
    const QString stored = settingsFile_->readString(kView, QStringLiteral("resourceIDs"), all);
    selectedResourceIDs.clear();
    for (const QString& item : commaText(stored)) {
        bool ok = false;
        const int id = item.toInt(&ok);
        if (ok)
            selectedResourceIDs.insert(id);
    }
    ApplyResourceSelection();
}

void TResourcesSchedulerForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

void TResourcesSchedulerForm::FormClose() {
    if (aborted_)
        return;
    QStringList ids;
    for (int i = 0; i < Storage->resourceCount(); ++i) {
        if (Storage->resource(i).visible)
            ids << Storage->resource(i).id.toString();
    }
    settingsFile_->writeString(kView, QStringLiteral("resourceIDs"), ids.join(u','));
    settingsFile_->writeBool(kView, QStringLiteral("autorefresh"), bbAutoRefresh->isChecked());
    settingsFile_->writeInteger(kView, QStringLiteral("interval"),
                                frmDM_->timerRefresh->interval());
    frmDM_->dataManager()->RemoveRange(Scheduler);
    // Emptying the list changes no selection.
    ResourcesListView->selectionModel()->disconnect(this);
    if (resourceListFiller)
        resourceListFiller->Clear();
}

void TResourcesSchedulerForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    // Panels left floating come back in front of the window, which is mapped after them.
    QTimer::singleShot(0, this, [this] {
        for (QDockWidget* dock : findChildren<QDockWidget*>()) {
            if (dock->isFloating() && dock->isVisible())
                dock->raise();
        }
    });
    // What "Restore" brings back: the work area of the window's monitor, 64 pixels in.
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry().adjusted(64, 64, -64, -64);
        if (area.isValid() && isMaximized()) {
            setGeometry(area);
            showMaximized();
        }
    }
}

void TResourcesSchedulerForm::RestoreLayout() {
    ui::IniFile layout(layoutFileName);
    scheduler::restoreSchedulerLayout(*Scheduler, layout);
    const QString state = layout.readString(kLayoutSection, QStringLiteral("State"), {});
    if (!state.isEmpty()) {
        // The panels' sizes are fitted into the window's size at this moment: at its first,
        // small size they would be squeezed and stay so once it is maximized.
        if (const QScreen* screen = this->screen(); screen && !isVisible())
            resize(screen->availableGeometry().size());
        restoreState(QByteArray::fromBase64(state.toLatin1()));
    }
    layoutRestored_ = true;
    // The check marks tell what the restored view shows.
    SyncViewChecks();
}

void TResourcesSchedulerForm::WriteLayout() {
    try {
        ui::IniFile layout(layoutFileName);
        layout.writeString(kLayoutSection, QStringLiteral("State"),
                           QString::fromLatin1(saveState().toBase64()));
        scheduler::saveSchedulerLayout(*Scheduler, layout);
    } catch (const std::exception&) {
        // A layout that cannot be written keeps the one stored before.
    }
}

// --- commands ---

void TResourcesSchedulerForm::bbExitClick() {
    // Ends at once, without the closing steps.
    QCoreApplication::exit(0);
}

void TResourcesSchedulerForm::bbDatabaseParametersClick() {
    ConnectionParams copy = frmDM_->connectionParams;
    const bool ok = parametersDialog ? parametersDialog(copy) : [&] {
        TfrmDatabaseParameters dialog(this, copy, frmDM_->embeddedDatabaseFile());
        return dialog.exec() == QDialog::Accepted;
    }();
    if (!ok || copy == frmDM_->connectionParams)
        return;
    frmDM_->connectionParams = copy;
    ui::PromptService::information(
        QStringLiteral("To activate the new parameters, you must restart the program."));
}

// --- DataModuleHost ---

void TResourcesSchedulerForm::SetStatusPanel(const QString& identifier, const QString& text,
                                             int imageIndex) {
    if (statusPanels_)
        statusPanels_->SetStatusPanel(identifier, text, imageIndex);
}

void TResourcesSchedulerForm::ApplyUserPermissions() {
    if (securityManager_ && securityManager_->LoggedIn())
        securityManager_->RelocateCurrentUser();
}

void TResourcesSchedulerForm::RebuildResourceList() {
    // Until the list exists (the first load at connecting) there is nothing to rebuild.
    if (resourceListFiller)
        ApplyResourcePermissions();
}

void TResourcesSchedulerForm::BeginStorageUpdate() {
    Storage->BeginUpdate();
}

void TResourcesSchedulerForm::EndStorageUpdate() {
    Storage->EndUpdate();
}

void TResourcesSchedulerForm::PostRefreshAll() {
    // The request named WM_REFRESHALL: runs after the save that asked for it has finished.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ui::reportErrors([this] {
                if (frmDM_)
                    frmDM_->RefreshAll();
            });
        },
        Qt::QueuedConnection);
}

bool TResourcesSchedulerForm::IsActiveForm() const {
    return isActiveWindow();
}

bool TResourcesSchedulerForm::SchedulerBusy() const {
    // The window's focus may be on any part of the control (its view area, the in-place
    // editor): the control as a whole is what the user is working in.
    const QWidget* focus = focusWidget();
    if (focus == nullptr || (focus != Scheduler && !Scheduler->isAncestorOf(focus)))
        return false;
    return Scheduler->hasSelectedEvents() || Scheduler->isEditingInPlace();
}

bool TResourcesSchedulerForm::CanViewResource(int resourceID) const {
    if (!securityManager_ || !securityManager_->Active())
        return true;
    // Nobody logged in sees nothing; otherwise the set read with the resources decides, by ID,
    // so that a resource renamed elsewhere keeps its events.
    return securityManager_->LoggedIn() && viewableResourceIDs_.contains(resourceID);
}

bool TResourcesSchedulerForm::EditConnectionParams(ConnectionParams& params) {
    if (parametersDialog)
        return parametersDialog(params);
    TfrmDatabaseParameters dialog(this, params, frmDM_->embeddedDatabaseFile());
    return dialog.exec() == QDialog::Accepted;
}

QWidget* TResourcesSchedulerForm::DialogParent() const {
    return const_cast<TResourcesSchedulerForm*>(this);
}

std::unique_ptr<QObject> TResourcesSchedulerForm::ShowDatabaseUpdate() {
    auto window = std::make_unique<TDatabaseUpdate>(this);
    window->show();
    // Drawn before the scripts hold the thread; no input is taken meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return window;
}
