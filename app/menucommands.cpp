// The main window's menu bar and toolbars, laid out from tables over the commands by their
// object names, and the commands of no other part: the user commands with the security window
// and the form policy, help and the About box.
#include "aboutbox.h"
#include "commandpictures.h"
#include "resourcesschedulerform.h"

#include "version.h"

#include "data/frmdm.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/ui/datebox.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/promptservice.h"
#include "security/plannerformpolicy.h"
#include "security/plannersecuritydlg.h"
#include "security/plannersecuritymanager.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

// The manual and forum commands open their addresses only through this variable, so assigning
// another function changes how they are opened without touching their handlers. Its result,
// whether the opening succeeded, decides whether an error is shown.
std::function<bool(const QUrl&)> TResourcesSchedulerForm::openUrl = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
};

const QString TResourcesSchedulerForm::ForumAddress = QStringLiteral("https://agendix.org/forum");
const QString TResourcesSchedulerForm::MakerAddress = QStringLiteral("https://agendix.org");

namespace {

// The entry that stands for a separator in the layout tables. It is compared before any lookup, so
// no menu or command can be placed by the object name "/".
const QString kSeparator = QStringLiteral("/");

// The category of the commands of each menu, as the toolbar customisation would group them.
const QList<std::pair<const char*, const char*>> kCategories{
    {"bsiFile", "File"}, {"bbResources", "View"},         {"bsiNavigation", "Navigation"},
    {"bsiUser", "User"}, {"bsiManagement", "Management"}, {"bsiHelp", "Help"}};

}  // namespace

// The first entry is the menu bar, and its items name the top-level menus in bar order. Each later
// entry is a menu with its caption and items. An item names a sub-menu, a command's object name or
// a separator. BuildMenus creates every listed menu before it fills any, so a sub-menu may be
// listed before or after the menu that holds it.
const QList<TResourcesSchedulerForm::BarLayout>& TResourcesSchedulerForm::MenuLayout() {
    // The menu bar first, then the sub-menus.
    static const QList<BarLayout> layout{
        {"mainMenu",
         "Main menu",
         {"bsiFile", "bbResources", "bsiNavigation", "bsiUser", "bsiManagement", "bsiHelp"}},
        {"bsiFile",
         "&File",
         {"bbNewEvent", "bsiSync", "/", "bbPageSetup", "bbPrintPreview", "bbPrint", "/", "bbExit"}},
        {"bbResources",
         "&View",
         {"bbDay", "bbWorkWeek", "bbWeek", "bbMonth", "/", "bbRefresh", "bsiAutoRefresh", "/",
          "bbDateNavigator", "bbControlBox", "/", "btnReminders", "bbViewResources",
          "bbViewTaskPad", "bbViewSearch", "bbViewSearchResults", "/", "bsiGroupBy",
          "bsiViewPosition"}},
        {"bsiNavigation",
         "&Navigation",
         {"bbToday", "bbNextDay", "bbPreviousDay", "bbNextWeek", "bbPreviousWeek", "bbNextMonth",
          "bbPreviousMonth", "/", "barDate"}},
        {"bsiUser", "&User", {"bbLogin", "bbChangePassword"}},
        {"bsiManagement",
         "&Configuration",
         {"bbEditCustomFields", "bbEditResources", "bbUserManagement", "bbDatabaseParameters",
          "bbSyncSettings"}},
        {"bsiHelp", "&Help", {"bbManual", "bbForum", "bbAbout"}},
        {"bsiAutoRefresh",
         "Refresh every",
         {"bbAutoRefresh", "/", "bbRefreshEvery1", "bbRefreshEvery2", "bbRefreshEvery5",
          "bbRefreshEvery10", "bbRefreshEvery15"}},
        {"bsiGroupBy", "&Group by", {"bbResource", "bbDate"}},
        {"bsiViewPosition", "Scheduler &position", {"bbAtRight", "bbAtLeft"}},
    };
    // The table is built on the first call only, as a function-local static, and the same list is
    // returned afterwards.
    return layout;
}

// Each entry is one toolbar. "barDate" stands for the date widget, and a menu name such as
// "bsiGroupBy" becomes a drop-down button.
const QList<TResourcesSchedulerForm::BarLayout>& TResourcesSchedulerForm::ToolBarLayout() {
    // Two rows: "Default" and "Navigation", then "View" and "Management".
    static const QList<BarLayout> layout{
        {"barDefault", "Default", {"bbNewEvent", "bbRefresh", "bbSync", "bbPrint"}},
        {"barNavigation",
         "Navigation",
         {"bbPreviousMonth", "bbPreviousWeek", "bbPreviousDay", "bbToday", "bbNextDay",
          "bbNextWeek", "bbNextMonth", "barDate"}},
        {"barView", "View", {"bbDay", "bbWorkWeek", "bbWeek", "bbMonth", "/", "bsiGroupBy"}},
        {"barManagement",
         "Management",
         {"bbEditCustomFields", "bbEditResources", "bbUserManagement"}},
    };
    return layout;
}

// The window's menus and commands can be rebuilt from MenuLayout by calling this again: menus and
// toolbars are found by object name and emptied, not duplicated.
void TResourcesSchedulerForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    // Every command belongs to the window, whichever menu made it, so that emptying the menus
    // below loses none.
    for (QAction* action : findChildren<QAction*>()) {
        // QMenu::clear deletes the actions the menu owns, so named commands created inside a menu,
        // such as the user and help commands, are handed to the window first and survive the
        // emptying below.
        if (!action->objectName().isEmpty() && action->parent() != this &&
            qobject_cast<QMenu*>(action->parent()) != nullptr)
            action->setParent(this);
    }
    // Finds a menu anywhere under the window by object name, or creates it under the bar. Menus
    // made elsewhere, such as bsiHelp and bsiUser, are reused as they are.
    const auto menuNamed = [this, bar](const QString& name, const QString& caption) {
        auto* menu = findChild<QMenu*>(name);
        if (menu == nullptr) {
            menu = new QMenu(caption, bar);
            menu->setObjectName(name);
        }
        return menu;
    };
    const QList<BarLayout>& layout = MenuLayout();
    // First pass: every menu in the table exists and is empty before any is filled. The second
    // pass can then find each sub-menu by name whatever its position in the table, and a rebuild
    // adds no entries twice. mid(1) skips the menu bar entry.
    for (const BarLayout& entry : layout.mid(1))
        menuNamed(QString::fromLatin1(entry.name), QString::fromLatin1(entry.caption))->clear();
    bar->clear();
    for (const BarLayout& entry : layout.mid(1)) {
        QMenu* menu =
            menuNamed(QString::fromLatin1(entry.name), QString::fromLatin1(entry.caption));
        // The table's caption replaces the one a menu was created with elsewhere.
        menu->setTitle(QString::fromLatin1(entry.caption));
        for (const char* item : entry.entries) {
            const QString name = QString::fromLatin1(item);
            // The lookups run in a fixed order: separator, then menu, then command. A name that
            // matches both a menu and a command is therefore placed as the menu.
            if (name == kSeparator) {
                menu->addSeparator();
            } else if (auto* sub = findChild<QMenu*>(name)) {
                menu->addMenu(sub);
            } else if (auto* action = findChild<QAction*>(name)) {
                menu->addAction(action);
            }
            // A command not built (yet) is left out.
        }
    }
    // Each top-level name is also in the later entries, so the first pass has already created it
    // and findChild returns a menu.
    for (const char* item : layout.first().entries)
        bar->addMenu(findChild<QMenu*>(QString::fromLatin1(item)));
    // The categories, for anyone listing the commands.
    for (const auto& [menuName, category] : kCategories) {
        if (auto* menu = findChild<QMenu*>(QString::fromLatin1(menuName))) {
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && !action->property("category").isValid())
                    action->setProperty("category", QString::fromLatin1(category));
        }
    }
    // A sub-menu inside a listed menu got that menu's category above. For example, bsiGroupBy
    // first gets "View", then "Menus" here. Top-level menus sit only in the bar, so they receive
    // no category from these loops.
    for (QMenu* menu : findChildren<QMenu*>())
        if (menu->menuAction()->property("category").isValid())
            menu->menuAction()->setProperty("category", QStringLiteral("Menus"));
}

// Toolbars are reused by object name and emptied, so a second call rebuilds them. Commands, menus
// and barDate must already exist, because a name that finds nothing is skipped.
void TResourcesSchedulerForm::BuildToolBars() {
    const QList<BarLayout>& layout = ToolBarLayout();
    for (qsizetype i = 0; i < layout.size(); ++i) {
        const BarLayout& entry = layout[i];
        const QString name = QString::fromLatin1(entry.name);
        auto* bar = findChild<QToolBar*>(name);
        if (bar == nullptr) {
            bar = new QToolBar(QString::fromLatin1(entry.caption), this);
            bar->setObjectName(name);
        }
        bar->clear();
        // barDefault shows captions under 32-pixel pictures, barNavigation shows 32-pixel pictures
        // only, and the other toolbars show captions beside pictures at the default size.
        const bool large =
            name == QStringLiteral("barDefault") || name == QStringLiteral("barNavigation");
        // Large buttons show their caption under the picture; the others beside it.
        bar->setToolButtonStyle(name == QStringLiteral("barDefault") ? Qt::ToolButtonTextUnderIcon
                                : large                              ? Qt::ToolButtonIconOnly
                                        : Qt::ToolButtonTextBesideIcon);
        if (large)
            bar->setIconSize(QSize(32, 32));
        for (const char* item : entry.entries) {
            const QString itemName = QString::fromLatin1(item);
            if (itemName == kSeparator) {
                bar->addSeparator();
            } else if (itemName == QStringLiteral("barDate")) {
                bar->addWidget(barDate);
            } else if (auto* sub = findChild<QMenu*>(itemName)) {
                // A menu listed on a toolbar becomes a button that carries the menu's action.
                // InstantPopup makes any click open the menu, for example on the button named
                // "bsiGroupByButton".
                auto* button = new QToolButton(bar);
                button->setObjectName(itemName + QStringLiteral("Button"));
                button->setDefaultAction(sub->menuAction());
                button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                button->setPopupMode(QToolButton::InstantPopup);
                bar->addWidget(button);
            } else if (auto* action = findChild<QAction*>(itemName)) {
                bar->addAction(action);
                // A command that has its own menu gets a split button: clicking the face triggers
                // the command, and the arrow opens the menu.
                if (action->menu() != nullptr) {
                    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
                        button->setPopupMode(QToolButton::MenuButtonPopup);
                }
            }
        }
        // Adding a toolbar that is already in the window moves it, so the order of this loop sets
        // the order on screen.
        addToolBar(Qt::TopToolBarArea, bar);
        // The break after the second toolbar gives the two rows: Default and Navigation above,
        // View and Management below.
        if (i == 1)
            addToolBarBreak(Qt::TopToolBarArea);
    }
}

// --- user commands and the form policy ---

void TResourcesSchedulerForm::CreateUserCommands() {
    // The bsiUser menu must already exist, because addAction is called on the result without a
    // check.
    auto* user = findChild<QMenu*>(QStringLiteral("bsiUser"));
    const auto make = [user](const char* name, const QString& caption, const QString& hint,
                             CommandPicture picture) {
        QAction* a = user->addAction(commandIcon(picture), caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(hint);
        a->setToolTip(hint);
        return a;
    };
    connectCommand(make("bbLogin", QStringLiteral("&Login..."), QStringLiteral("Login"),
                        CommandPicture::Login),
                   [this] { bbLoginClick(); });
    connectCommand(make("bbChangePassword", QStringLiteral("&Change password..."),
                        QStringLiteral("Change password"), CommandPicture::ChangePassword),
                   [this] { bbChangePasswordClick(); });
    // This command is created in the User menu like the others, but MenuLayout places it under
    // Configuration, and BuildMenus moves it there. The pointer is kept for later use.
    bbUserManagement = make("bbUserManagement", QStringLiteral("U&ser management..."),
                            QStringLiteral("User management"), CommandPicture::UserManagement);
    connectCommand(bbUserManagement, [this] { bbUsermanagementClick(); });
    // The dialog gets its security manager only in CreateFormPolicy, so this must run before that
    // method.
    SecurityDlg = new TPlannerSecurityDlg(this);
    SecurityDlg->setObjectName(QStringLiteral("SecurityDlg"));
}

void TResourcesSchedulerForm::CreateFormPolicy() {
    // SecurityDlg is dereferenced without a check, so CreateUserCommands must have run first.
    SecurityDlg->SecurityManager = securityManager_.get();
    FormPolicy = new TPlannerFormPolicy(this, securityManager_.get());
    // Each entry ties a permission to the object names of the commands it guards. The policy
    // reports them through OnCustomSecure.
    FormPolicy->AddEntry(QStringLiteral("Manage custom fields"),
                         {QStringLiteral("bbEditCustomFields")});
    FormPolicy->AddEntry(QStringLiteral("Manage resources"), {QStringLiteral("bbEditResources")});
    FormPolicy->AddEntry(TPlannerSecurityManager::ManageUsers,
                         {QStringLiteral("bbUserManagement")});
    connect(FormPolicy, &TPlannerFormPolicy::OnCustomSecure, this,
            [this](QObject* component, bool secure) {
                // reportErrors keeps an exception in the handler from leaving the signal and
                // reports it instead.
                ui::reportErrors([&] { FormPolicyCustomSecure(component, secure); });
            });
    // The window is loaded in form mode: the entries above are the ones in force.
    FormPolicy->Loaded(TPlannerFormPolicy::CatalogueMode::Form);
}

// Only commands are handled: a secured command is hidden and an allowed one shown again. Any other
// kind of component is left as it is.
void TResourcesSchedulerForm::FormPolicyCustomSecure(QObject* component, bool secure) {
    if (auto* action = qobject_cast<QAction*>(component))
        action->setVisible(!secure);
}

void TResourcesSchedulerForm::bbUsermanagementClick() {
    // The command may have been reached before its state was brought up to date.
    if (!securityManager_->HasPermission(TPlannerSecurityManager::ManageUsers))
        return;
    // The tables are refreshed before the dialog opens, so it edits the current users and rights.
    frmDM_->RefreshAll();
    SecurityDlg->Execute(this);
    // Whatever happened in the window: the user's own rights as the tables hold them now.
    if (securityManager_->Active())
        securityManager_->RelocateCurrentUser();
    // This runs however the dialog closed, including when nothing changed.
    ApplyResourcePermissions();
}

// --- help ---

void TResourcesSchedulerForm::CreateHelpCommands() {
    // The object name lets BuildMenus find and reuse this menu. The menu is created on every call,
    // so this should run only once.
    auto* help = new QMenu(QStringLiteral("&Help"), menuBar());
    help->setObjectName(QStringLiteral("bsiHelp"));
    // Unlike the helper in CreateUserCommands, this one connects the handler itself and returns
    // nothing.
    const auto make = [this, help](const char* name, const QString& caption, const QString& hint,
                                   CommandPicture picture, std::function<void()> handler) {
        QAction* a = help->addAction(commandIcon(picture), caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(hint);
        a->setToolTip(hint);
        connectCommand(a, std::move(handler));
    };
    make("bbManual", QStringLiteral("&Manual"), QStringLiteral("Manual"), CommandPicture::Manual,
         [this] { bbManualClick(); });
    make("bbForum", QStringLiteral("&Forum"), QStringLiteral("Forum"), CommandPicture::Forum,
         [this] { bbForumClick(); });
    make("bbAbout", QStringLiteral("&About..."), QStringLiteral("About"), CommandPicture::About,
         [this] { bbAboutClick(); });
}

// The manual is looked for beside the program, then in the share directory one level up. For a
// program in /usr/bin, cleanPath turns /usr/bin/../share/… into /usr/share/….
QStringList TResourcesSchedulerForm::ManualCandidates() {
    const QDir program(QCoreApplication::applicationDirPath());
    return {
        program.filePath(QStringLiteral("manual/index.html")),
        QDir::cleanPath(program.filePath(QStringLiteral("../share/agendix/manual/index.html")))};
}

// Only the first candidate that exists is tried. If it cannot be opened, an error is shown and the
// later candidates are not tried.
void TResourcesSchedulerForm::bbManualClick() {
    const QStringList candidates = ManualCandidates();
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            if (!openUrl(QUrl::fromLocalFile(candidate)))
                ui::PromptService::error(
                    QStringLiteral("The manual could not be opened:\n%1").arg(candidate));
            return;
        }
    }
    // No candidate exists, so every path that was looked at is listed, one per line.
    ui::PromptService::error(
        QStringLiteral("The manual is not installed. It was looked for in:\n%1")
            .arg(candidates.join(u'\n')));
}

void TResourcesSchedulerForm::bbForumClick() {
    if (!openUrl(QUrl(ForumAddress)))
        ui::PromptService::error(
            QStringLiteral("The forum could not be opened:\n%1").arg(ForumAddress));
}

void TResourcesSchedulerForm::bbAboutClick() {
    // The version string is fixed when the program is built.
    TAboutBox box(this, QStringLiteral(AGENDIX_VERSION), MakerAddress);
    box.exec();
}
