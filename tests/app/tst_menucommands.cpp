// The main window's menus, toolbars and the commands of no other part: every menu's entries and
// order, the commands' captions, hints and shortcuts, keys that work anywhere in the window, the
// security window reached from "U&ser management...", the database parameters' restart message,
// the manual, the forum and the About box.
#include "app/aboutbox.h"
#include "app/resourcesschedulerform.h"
#include "mainwindowfixture.h"
#include "platform/ui/datebox.h"
#include "security/frmplannerpermissions.h"
#include "tests/support/pressing.h"

#include "version.h"

#include "data/connectionparams.h"
#include "data/frmdm.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerreportlink.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using mainwindowtest::kWexor;
using mainwindowtest::ScriptedLogin;
using testsupport::pressShown;

namespace {

// What a menu shows: the names of its commands and sub-menus, "/" for a separator.
QStringList entriesOf(QMenu* menu) {
    // Walks the menu's actions in the order the menu shows them. A sub-menu is listed by its
    // menu's object name, except one whose menu is named pmResources, which is listed by its
    // action's object name like a plain command.
    QStringList entries;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            entries << u"/"_s;
        else if (a->menu() != nullptr && a->menu()->objectName() != u"pmResources"_s)
            entries << a->menu()->objectName();
        else
            entries << a->objectName();
    }
    // An empty menu gives an empty list, and the comparison in menus() then fails on the missing
    // entries.
    return entries;
}

// Runs `answer` on the next modal window once it is up.
void onNextModal(std::function<void(QWidget*)> answer) {
    // The timer is parented to the application, not to the caller, so it outlives the caller's
    // scope. It polls every 10 ms, because the command that opens the window blocks in that
    // window's own loop.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // The timer is the connection's context, so deleting the timer also drops the connection. The
    // answer is moved into the lambda and runs at most once.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer = std::move(answer)] {
        // activeModalWidget() is null until a modal window is shown, so each tick before that does
        // nothing and the timer keeps polling.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopping comes before the answer, so an answer that itself spins the event loop, for
            // instance by pressing a button that closes the window, cannot run the callback a
            // second time.
            timer->stop();
            // deleteLater defers the deletion until control is back in the event loop, since the
            // timer is still emitting its timeout at this point.
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start();
}

// Looks only at top-level items and their first column. It returns the first item whose text
// matches exactly, or null when none does; children are never searched.
QTreeWidgetItem* topNamed(QTreeWidget* tree, const QString& name) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == name)
            return tree->topLevelItem(i);
    return nullptr;
}

}  // namespace

// All test functions share one workstation database and one main window, created once, so the
// state one test leaves behind, such as toolbar positions or permissions, is seen by the tests
// after it.
class TestMenuCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Holds the database for the whole run; initTestCase fills it with the resource the sync menu
    // lists.
    std::unique_ptr<mainwindowtest::Workstation> station;
    // Routes every prompt into `prompts`. It is made again in init and dropped in cleanup, so each
    // test records only its own messages.
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;
    QStringList prompts;
    // URLs the window asked to open, captured by the openUrl hook instead of starting a browser;
    // cleared before every test.
    QList<QUrl> opened;
    // One window serves every test: starting one costs seconds.
    std::unique_ptr<TResourcesSchedulerForm> shared;

    // Every window opened here has the same 1200 by 800 size; callers check the result with
    // QVERIFY before using it.
    std::unique_ptr<TResourcesSchedulerForm> openForm(std::pair<QString, QString> account) {
        return mainwindowtest::openForm(dir->path(), std::move(account), QSize(1200, 800));
    }

private Q_SLOTS:
    // Runs once before any test: one resource, "Alpha", with "View" and "Edit" rights for the
    // initial account, so that it can be selected and shows in the sync menu.
    void initTestCase() {
        dir = std::make_unique<QTemporaryDir>();
        station = std::make_unique<mainwindowtest::Workstation>(dir->path());
        station->addResource(u"Alpha"_s, 0);
        station->grant(u"wexor"_s, u"View Alpha"_s);
        station->grant(u"wexor"_s, u"Edit Alpha"_s);
        // The hook is static and stays set for the whole run; it captures `this`, which lives as
        // long as the run. Returning true reports every URL as opened.
        TResourcesSchedulerForm::openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
    }
    // The prompt handler is installed before the window is opened, so messages from a lazily
    // opened window are recorded too. The window is created only when none exists yet, which
    // covers the first test.
    void init() {
        handler = mainwindowtest::recordPrompts(prompts);
        opened.clear();
        if (!shared)
            shared = openForm(kWexor);
        // A failure here fails the test that is about to run, so no test body runs without a
        // window.
        QVERIFY(shared);
    }
    // Only the prompt handler is dropped; the shared window stays open for the next test.
    void cleanup() { handler.reset(); }
    // The shared window is destroyed here, at the end of the run, and not in a later test.
    void cleanupTestCase() { shared.reset(); }

    // Each row gives a menu's object name, its title with the & that marks the access key, and its
    // entries in display order, with "/" standing for each separator.
    void menus_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("File") << u"bsiFile"_s << u"&File"_s
                              << QStringList{u"bbNewEvent"_s,  u"bsiSync"_s,        u"/"_s,
                                             u"bbPageSetup"_s, u"bbPrintPreview"_s, u"bbPrint"_s,
                                             u"/"_s,           u"bbExit"_s};
        QTest::newRow("View") << u"bbResources"_s << u"&View"_s
                              << QStringList{u"bbDay"_s,
                                             u"bbWorkWeek"_s,
                                             u"bbWeek"_s,
                                             u"bbMonth"_s,
                                             u"/"_s,
                                             u"bbRefresh"_s,
                                             u"bsiAutoRefresh"_s,
                                             u"/"_s,
                                             u"bbDateNavigator"_s,
                                             u"bbControlBox"_s,
                                             u"/"_s,
                                             u"btnReminders"_s,
                                             u"bbViewResources"_s,
                                             u"bbViewTaskPad"_s,
                                             u"bbViewSearch"_s,
                                             u"bbViewSearchResults"_s,
                                             u"/"_s,
                                             u"bsiGroupBy"_s,
                                             u"bsiViewPosition"_s};
        QTest::newRow("Navigation")
            << u"bsiNavigation"_s << u"&Navigation"_s
            << QStringList{
                   u"bbToday"_s,        u"bbNextDay"_s,   u"bbPreviousDay"_s,   u"bbNextWeek"_s,
                   u"bbPreviousWeek"_s, u"bbNextMonth"_s, u"bbPreviousMonth"_s, u"/"_s,
                   u"barDate"_s};
        QTest::newRow("User") << u"bsiUser"_s << u"&User"_s
                              << QStringList{u"bbLogin"_s, u"bbChangePassword"_s};
        QTest::newRow("Configuration")
            << u"bsiManagement"_s << u"&Configuration"_s
            << QStringList{u"bbEditCustomFields"_s, u"bbEditResources"_s, u"bbUserManagement"_s,
                           u"bbDatabaseParameters"_s, u"bbSyncSettings"_s};
        QTest::newRow("Help") << u"bsiHelp"_s << u"&Help"_s
                              << QStringList{u"bbManual"_s, u"bbForum"_s, u"bbAbout"_s};
        // The first entry switches automatic refresh on and off; a separator divides it from the
        // interval choices.
        QTest::newRow("Refresh every")
            << u"bsiAutoRefresh"_s << u"Refresh every"_s
            << QStringList{u"bbAutoRefresh"_s, u"/"_s, u"bbRefreshEvery1"_s, u"bbRefreshEvery2"_s,
                           u"bbRefreshEvery5"_s, u"bbRefreshEvery10"_s,
                           // One more than the four the table names: 15 minutes.
                           u"bbRefreshEvery15"_s};
        QTest::newRow("Group by") << u"bsiGroupBy"_s << u"&Group by"_s
                                  << QStringList{u"bbResource"_s, u"bbDate"_s};
        QTest::newRow("Scheduler position") << u"bsiViewPosition"_s << u"Scheduler &position"_s
                                            << QStringList{u"bbAtRight"_s, u"bbAtLeft"_s};
    }
    // findChild searches the whole widget tree of the window, so sub-menus are found as well as
    // top-level menus.
    void menus() {
        QFETCH(QString, menu);
        QFETCH(QString, caption);
        QFETCH(QStringList, entries);
        TResourcesSchedulerForm* form = shared.get();
        auto* m = form->findChild<QMenu*>(menu);
        QVERIFY2(m != nullptr, qPrintable(menu));
        QCOMPARE(m->title(), caption);
        QCOMPARE(entriesOf(m), entries);
        // Every entry is a command of the window, with a caption.
        for (const QString& entry : entries) {
            // Separators have no command of their own to check.
            if (entry == u"/"_s)
                continue;
            // entriesOf lists a sub-menu by the menu's object name, so each entry may be either a
            // command or a menu; at least one of the two must exist.
            auto* action = form->findChild<QAction*>(entry);
            auto* sub = form->findChild<QMenu*>(entry);
            QVERIFY2(action != nullptr || sub != nullptr, qPrintable(entry));
            // Whichever of the two was found must have a visible caption: the action's text or the
            // menu's title.
            QVERIFY(!(action ? action->text() : sub->title()).isEmpty());
        }
    }

    void menuBarAndToolbars() {
        TResourcesSchedulerForm* form = shared.get();
        QStringList bar;
        // Every menu bar entry is expected to carry a menu; the list holds their object names in
        // bar order.
        for (QAction* a : form->menuBar()->actions())
            bar << a->menu()->objectName();
        QCOMPARE(bar, (QStringList{u"bsiFile"_s, u"bbResources"_s, u"bsiNavigation"_s, u"bsiUser"_s,
                                   u"bsiManagement"_s, u"bsiHelp"_s}));
        // The expected toolbars, each with its items in order; "/" stands for a separator, and
        // barDate for the embedded date box.
        const QList<std::pair<QString, QStringList>> toolbars{
            {u"barDefault"_s, {u"bbNewEvent"_s, u"bbRefresh"_s, u"bbSync"_s, u"bbPrint"_s}},
            {u"barNavigation"_s,
             {u"bbPreviousMonth"_s, u"bbPreviousWeek"_s, u"bbPreviousDay"_s, u"bbToday"_s,
              u"bbNextDay"_s, u"bbNextWeek"_s, u"bbNextMonth"_s, u"barDate"_s}},
            {u"barView"_s,
             {u"bbDay"_s, u"bbWorkWeek"_s, u"bbWeek"_s, u"bbMonth"_s, u"/"_s, u"bsiGroupBy"_s}},
            {u"barManagement"_s,
             {u"bbEditCustomFields"_s, u"bbEditResources"_s, u"bbUserManagement"_s}},
        };
        for (const auto& [name, items] : toolbars) {
            auto* toolbar = form->findChild<QToolBar*>(name);
            QVERIFY2(toolbar != nullptr, qPrintable(name));
            QStringList shown;
            // Toolbar entries come in four kinds, each named differently. A separator becomes "/".
            // An embedded widget that is not a tool button, such as the date box, is named by its
            // widget. An unnamed action whose tool button has a default action with a menu is
            // named by that menu, as with "Group by". Anything else is named by its action.
            for (QAction* a : toolbar->actions()) {
                if (a->isSeparator()) {
                    shown << u"/"_s;
                } else if (QWidget* w = toolbar->widgetForAction(a);
                           w != nullptr && qobject_cast<QToolButton*>(w) == nullptr) {
                    shown << w->objectName();
                } else if (auto* button = qobject_cast<QToolButton*>(w);
                           button != nullptr && a->objectName().isEmpty() &&
                           button->defaultAction() != nullptr &&
                           button->defaultAction()->menu() != nullptr) {
                    shown << button->defaultAction()->menu()->objectName();
                } else {
                    shown << a->objectName();
                }
            }
            // Checks both the set of items and their order on each toolbar.
            QCOMPARE(shown, items);
        }
        // Two rows: "Default" and "Navigation" above "View" and "Management".
        QCOMPARE(form->toolBarBreak(form->findChild<QToolBar*>(u"barView"_s)), true);
        // Every command shows a picture from the theme.
        for (const char* name : {"bbNewEvent", "bbRefresh", "bbSync", "bbPrint", "bbToday", "bbDay",
                                 "bbEditResources", "bbUserManagement", "bbAbout"})
            QVERIFY2(!form->findChild<QAction*>(QString::fromLatin1(name))->icon().isNull(), name);
    }

    void commands_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QKeySequence>("shortcut");
        // The key defaults to an empty sequence, so a row without one asserts that the command has
        // no shortcut at all.
        const auto row = [](const char* name, const char* caption, const char* hint,
                            QKeySequence key = {}) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption)
                                << QString::fromUtf8(hint) << key;
        };
        row("bbNewEvent", "&New event", "New event", QKeySequence(u"Ctrl+N"_s));
        row("bbSync", "&Synchronize", "Synchronize");
        row("bbPageSetup", "Page setup", "Page setup");
        row("bbPrintPreview", "Print preview", "Print preview");
        row("bbPrint", "&Print", "Print", QKeySequence(u"Ctrl+P"_s));
        row("bbExit", "&Exit", "Exit");
        row("bbDay", "&Day", "Day", QKeySequence(u"Ctrl+Alt+1"_s));
        row("bbWorkWeek", "W&ork week", "Work week", QKeySequence(u"Ctrl+Alt+2"_s));
        row("bbWeek", "&Week", "Week", QKeySequence(u"Ctrl+Alt+3"_s));
        row("bbMonth", "&Month", "Month", QKeySequence(u"Ctrl+Alt+4"_s));
        row("bbRefresh", "&Refresh", "Refresh", QKeySequence(u"F5"_s));
        row("bbDateNavigator", "Date &navigator", "Date navigator");
        row("bbControlBox", "&Control box", "Control box");
        row("btnReminders", "Reminders W&indow", "Reminders Window");
        row("bbViewResources", "Re&sources", "Resources");
        row("bbResource", "&Resource", "Group by resource");
        row("bbDate", "&Date", "Group by date");
        row("bbAtRight", "At &left", "Scheduler at left");
        row("bbAtLeft", "At &right", "Scheduler at right");
        row("bbToday", "&Today", "Today", QKeySequence(u"Alt+Home"_s));
        row("bbPreviousMonth", "Previous month", "Previous month", QKeySequence(u"Alt+PgUp"_s));
        row("bbNextDay", "Next day", "Next day", QKeySequence(u"Alt+Right"_s));
        row("barDate", "&Date", "Date", QKeySequence(u"Ctrl+G"_s));
        row("bbLogin", "&Login...", "Login");
        row("bbChangePassword", "&Change password...", "Change password");
        row("bbEditCustomFields", "Edit &custom fields...", "Edit custom fields");
        row("bbEditResources", "Edit &resources...", "Edit resources");
        row("bbUserManagement", "U&ser management...", "User management");
        row("bbDatabaseParameters", "&Database parameters...", "Database parameters");
        row("bbSyncSettings", "Sync settings...", "Sync settings");
        row("bbManual", "&Manual", "Manual");
        row("bbForum", "&Forum", "Forum");
        row("bbAbout", "&About...", "About");
        row("bbAllResources", "Select all", "Select all resources");
    }
    // The hint is read from the status tip, the text the status bar shows while the pointer rests
    // on the command.
    void commands() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QKeySequence, shortcut);
        TResourcesSchedulerForm* form = shared.get();
        auto* action = form->findChild<QAction*>(name);
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->statusTip(), hint);
        QCOMPARE(action->shortcut(), shortcut);
    }

    // F5, Ctrl+N and Ctrl+P work wherever the focus is in the window.
    void shortcutsFromAnywhere_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("resource list") << u"ResourcesListView"_s;
        QTest::newRow("date box") << u"barDate"_s;
        QTest::newRow("scheduler") << u"Scheduler"_s;
    }
    // The date box is taken from the window's member, while the other focus targets are looked up
    // by object name.
    void shortcutsFromAnywhere() {
        QFETCH(QString, focus);
        TResourcesSchedulerForm* form = shared.get();
        form->activateWindow();
        QWidget* target = focus == u"barDate"_s ? static_cast<QWidget*>(form->barDate)
                                                : form->findChild<QWidget*>(focus);
        QVERIFY(target != nullptr);
        target->setFocus();
        // Focus arrives through the event loop, so the check retries. It accepts a child of the
        // target taking the focus, as with the scheduler's inner view.
        QTRY_VERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
        // Keys go to the widget that actually holds the focus, so each shortcut must resolve from
        // there up to the window.
        QWidget* receiver = QApplication::focusWidget();
        int printDialogs = 0;
        // Every print dialog is counted and rejected at once, so Ctrl+P shows no real dialog that
        // would block the test.
        form->componentPrinter->setDialogRunner([&printDialogs](QDialog&) {
            ++printDialogs;
            return int(QDialog::Rejected);
        });
        for (const auto& [name, key] :
             {std::pair{u"bbRefresh"_s, QKeySequence(Qt::Key_F5)},
              std::pair{u"bbPrint"_s, QKeySequence(Qt::CTRL | Qt::Key_P)},
              std::pair{u"bbNewEvent"_s, QKeySequence(Qt::CTRL | Qt::Key_N)}}) {
            // A fresh spy for each key, so each key's count is checked on its own.
            QSignalSpy triggered(form->findChild<QAction*>(name), &QAction::triggered);
            bool editorShown = false;
            // Ctrl+N opens a modal editor that blocks inside keySequence. The watcher is armed
            // beforehand, so it closes the editor with Escape from within that editor's loop.
            if (name == u"bbNewEvent"_s)
                onNextModal([&editorShown](QWidget* editor) {
                    editorShown = true;
                    QTest::keyClick(editor, Qt::Key_Escape);
                });
            QTest::keySequence(receiver, key);
            // Exactly one trigger: the key neither went unhandled nor fired twice.
            QCOMPARE(triggered.size(), 1);
            if (name == u"bbNewEvent"_s)
                QVERIFY(editorShown);
        }
        // Of the three keys, only Ctrl+P reaches a print dialog, and it does so once.
        QCOMPARE(printDialogs, 1);
    }

    // The restart message should appear only when the dialog is confirmed and a parameter really
    // changed: of the three rows, only "OK, server changed".
    void restartMessageOnlyOnChange_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("change");
        QTest::newRow("OK, nothing changed") << true << false;
        QTest::newRow("OK, server changed") << true << true;
        QTest::newRow("Cancel, server changed") << false << true;
    }
    void restartMessageOnlyOnChange() {
        QFETCH(bool, ok);
        QFETCH(bool, change);
        TResourcesSchedulerForm* form = shared.get();
        const ConnectionParams before = form->frmDM()->connectionParams;
        // The static hook stands in for the dialog. It edits the parameters it is given and
        // returns whether the user confirmed.
        TResourcesSchedulerForm::parametersDialog = [ok, change](ConnectionParams& params) {
            if (change)
                params.SetDataSource(u"elsewhere"_s);
            return ok;
        };
        form->findChild<QAction*>(u"bbDatabaseParameters"_s)->trigger();
        // Cleared right after the command, so no later command uses this row's answer.
        TResourcesSchedulerForm::parametersDialog = nullptr;
        // Copied before `before` is restored on the next line, so the check below sees what the
        // command left behind.
        const ConnectionParams after = form->frmDM()->connectionParams;
        // The window is used again: it must keep reaching its database when it closes.
        form->frmDM()->connectionParams = before;
        const bool shown = ok && change;
        QCOMPARE(prompts, shown
                              ? QStringList{u"To activate the new parameters, you must restart the "
                                            "program."_s}
                              : QStringList{});
        // A cancel discards the edited copy, so the data source stays as it was; an OK without a
        // change leaves it the same too.
        QCOMPARE(after.GetDataSource(), shown ? u"elsewhere"_s : before.GetDataSource());
        // The connection in use goes on working.
        form->findChild<QAction*>(u"bbRefresh"_s)->trigger();
        QCOMPARE(prompts.size(), shown ? 1 : 0);
    }

    // The watcher is armed before the command is triggered, because the About box runs modally and
    // the trigger returns only after it closes.
    void aboutBox() {
        TResourcesSchedulerForm* form = shared.get();
        QString version;
        QString title;
        onNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<TAboutBox*>(modal);
            QVERIFY(box != nullptr);
            title = box->windowTitle();
            version = box->Version->text();
            // The box must be at least 301 by 216 pixels.
            QVERIFY(box->width() >= 301 && box->height() >= 216);
            // Clicking the centre of the link goes through the openUrl hook, which records the
            // address in `opened`.
            QTest::mouseClick(box->url, Qt::LeftButton, {}, box->url->rect().center());
            pressShown(box->OKButton);
        });
        form->findChild<QAction*>(u"bbAbout"_s)->trigger();
        QCOMPARE(title, u"About"_s);
        // The label is expected to hold "Versie " followed by the version the program was built
        // with.
        QCOMPARE(version, u"Versie "_s + QStringLiteral(AGENDIX_VERSION));
        // Exactly one URL, the maker's address: the link was opened once and nothing else was.
        QCOMPARE(opened, QList<QUrl>{QUrl(TResourcesSchedulerForm::MakerAddress)});
    }

    void manualAndForum() {
        TResourcesSchedulerForm* form = shared.get();
        // The first candidate path is the one the missing-manual message names and the one a file
        // placed there is opened from.
        const QString manual = TResourcesSchedulerForm::ManualCandidates().first();
        // Removing the file first makes sure the manual is missing, whatever an earlier run left
        // there.
        QFile::remove(manual);
        form->findChild<QAction*>(u"bbManual"_s)->trigger();
        // With no manual, nothing is opened; a single prompt names the path that was looked for.
        QVERIFY(opened.isEmpty());
        QCOMPARE(prompts.size(), 1);
        QVERIFY(prompts.first().startsWith(u"The manual is not installed."_s));
        QVERIFY(prompts.first().contains(manual));
        // Beside the program.
        QDir().mkpath(QFileInfo(manual).path());
        {
            QFile file(manual);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<html></html>");
        }
        // With a file in place, the command opens it as a local file URL.
        form->findChild<QAction*>(u"bbManual"_s)->trigger();
        QFile::remove(manual);
        // rmdir only removes an empty directory, so a folder that already held other files is left
        // in place.
        QDir().rmdir(QFileInfo(manual).path());
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(manual)});
        form->findChild<QAction*>(u"bbForum"_s)->trigger();
        // The forum's address is appended after the manual's.
        QCOMPARE(opened.last(), QUrl(TResourcesSchedulerForm::ForumAddress));
    }

    // The program run from the build finds beside it the manual as the sources hold it now,
    // also after a change to the manual alone.
    void manualBesideBuiltProgram() {
        // Both paths come from build-time macros: the manual's source folder and the folder of the
        // built program.
        const QDir sources(QStringLiteral(AGENDIX_MANUAL_SOURCE_DIR));
        const QDir program(QStringLiteral(AGENDIX_PROGRAM_DIR));
        const QStringList files = sources.entryList(QDir::Files);
        // An empty or wrong source folder fails here instead of passing with nothing compared.
        QVERIFY(files.contains(u"index.html"_s));
        for (const QString& name : files) {
            QFile source(sources.filePath(name));
            QFile copy(program.filePath(u"manual/"_s + name));
            QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.fileName()));
            QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(copy.fileName()));
            // Each source file must have a byte-for-byte identical copy under manual/ beside the
            // program. Extra files in the copy are not checked.
            QVERIFY2(copy.readAll() == source.readAll(), qPrintable(copy.fileName()));
        }
    }

    // The toolbars come back where the user left them.
    void toolbarLayoutRestored() {
        // Moving the toolbar and then destroying the window makes it write the layout, which the
        // newly opened window reads back.
        auto* management = shared->findChild<QToolBar*>(u"barManagement"_s);
        shared->addToolBar(Qt::LeftToolBarArea, management);
        shared.reset();
        shared = openForm(kWexor);
        QVERIFY(shared);
        management = shared->findChild<QToolBar*>(u"barManagement"_s);
        QCOMPARE(shared->toolBarArea(management), Qt::LeftToolBarArea);
        // Put back on top, so the shared window used by later tests starts from its usual layout.
        shared->addToolBar(Qt::TopToolBarArea, management);
    }

    void syncMenuListsEditableResources() {
        TResourcesSchedulerForm* form = shared.get();
        // The command needs the resource's "Edit" right, granted in initTestCase.
        QVERIFY(form->bbSyncSettings->isEnabled());
        QMenu* menu = form->bsiSync;
        // The menu is filled when it is about to show, so the signal is emitted by hand to build
        // its entries without opening it.
        Q_EMIT menu->aboutToShow();
        QStringList names;
        for (QAction* a : menu->actions())
            names << (a->isSeparator() ? u"/"_s : a->text());
        // Alpha, the one resource the account may edit, then a separator and the settings command.
        QCOMPARE(names, (QStringList{u"Alpha"_s, u"/"_s, u"Sync settings..."_s}));
    }

    // A user who loses "Manage resources" in the security window finds its command disabled
    // as soon as the window closes.
    void userManagementAppliesAtOnce() {
        // Both commands start out enabled, because the initial account manages resources and
        // users.
        TResourcesSchedulerForm* form = shared.get();
        QVERIFY(form->bbEditResources->isEnabled());
        QVERIFY(form->bbUserManagement->isEnabled());
        bool removed = false;
        // Inside the security window, the callback selects the "Manage resources" right under
        // wexor, presses "Remove", checks that the right is gone, and then presses "Close".
        onNextModal([&removed](QWidget* modal) {
            auto* window = qobject_cast<TfrmPlannerPermissions*>(modal);
            QVERIFY(window != nullptr);
            QTreeWidgetItem* wexor = topNamed(window->tvUsersUsers, u"wexor"_s);
            QVERIFY(wexor != nullptr);
            // If several children match, the last one ends up selected.
            for (int i = 0; i < wexor->childCount(); ++i)
                if (wexor->child(i)->text(0) == u"Manage resources"_s)
                    window->tvUsersUsers->setCurrentItem(wexor->child(i));
            // Buttons are found by their captions among the users page's children, and each one
            // shown is pressed.
            for (QPushButton* b : window->tsUsers->findChildren<QPushButton*>())
                if (b->text() == u"Remove"_s)
                    pressShown(b);
            removed = true;
            // Stays true only if no child of wexor is still named "Manage resources".
            for (int i = 0; i < wexor->childCount(); ++i)
                removed = removed && wexor->child(i)->text(0) != u"Manage resources"_s;
            for (QPushButton* b : window->tsUsers->findChildren<QPushButton*>())
                if (b->text() == u"Close"_s)
                    pressShown(b);
        });
        QAction* command = form->bbUserManagement;
        // The trigger blocks until the security window is closed by the callback.
        command->trigger();
        QVERIFY(removed);
        // The command is disabled as soon as the window closes, and so is its toolbar button,
        // while "Edit custom fields" stays enabled and no message is shown.
        QVERIFY(!form->bbEditResources->isEnabled());
        auto* bar = form->findChild<QToolBar*>(u"barManagement"_s);
        QVERIFY(!bar->widgetForAction(form->bbEditResources)->isEnabled());
        QVERIFY(form->bbEditCustomFields->isEnabled());
        QVERIFY(prompts.isEmpty());
    }
};

QTEST_MAIN(TestMenuCommands)
#include "tst_menucommands.moc"
