// The program's start and end: first run, login messages, the view keys of Settings.ini, the
// database parameters command. The embedded database in a temporary folder stands in for a
// workstation's settings folder.
#include "app/agendixapplication.h"
#include "app/resourcesschedulerform.h"
#include "data/frmdm.h"
#include "data/schedulerdatamanager.h"
#include "mainwindowfixture.h"
#include "platform/db/connection.h"
#include "platform/scheduler/datenavigator.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/security/logindlg.h"
#include "platform/security/passwordhash.h"
#include "platform/ui/inifile.h"
#include "platform/ui/promptservice.h"
#include "security/plannersecuritymanager.h"
#include "tests/support/eventloopturn.h"
#include "version.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

using mainwindowtest::kWexor;
using mainwindowtest::ScriptedLogin;

const QString kWelcome = QStringLiteral("The default username and password are both 'wexor'.");
const QString kDisagree = QStringLiteral("Username and password do not agree.");
const QString kTryAgain =
    QStringLiteral("Username and password do not agree.\n\nPlease try again.");

const std::pair<QString, QString> kWrong{QStringLiteral("wexor"), QStringLiteral("WEXOR")};

// Logs in through the login window once it is up, as a person does: a user name typed over the
// offered one (none: the offered one kept), the password, then "Login"; a window shown again
// after a refused login is cancelled. `offered` receives the name the window offered first.
void logInThroughWindow(QObject* context, const QString& user, const QString& password,
                        QString* offered, bool first = true) {
    testsupport::whenReady(
        context,
        [] {
            // Up and laid out: it has taken the focus from the window behind it.
            QWidget* window = QApplication::activeModalWidget();
            return qobject_cast<security::LoginWindow*>(window) != nullptr &&
                   window->isActiveWindow();
        },
        [context, user, password, offered, first] {
            auto* window = qobject_cast<security::LoginWindow*>(QApplication::activeModalWidget());
            if (!first) {
                QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
                return;
            }
            *offered = window->UserNameEdit()->text();
            if (!user.isEmpty()) {
                window->UserNameEdit()->selectAll();
                QTest::keyClicks(window->UserNameEdit(), user);
            }
            QTest::keyClicks(window->PasswordEdit(), password);
            logInThroughWindow(context, user, password, offered, false);
            QTest::mouseClick(window->LoginButton(), Qt::LeftButton);
        });
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QStringList prompts;
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;

    QString settingsPath() const { return dir->filePath(QStringLiteral("Settings.ini")); }

    // A first start that logs in, so that the embedded database exists; then resources 1 to 7
    // that the initial account may view and edit.
    void prepareDatabase() {
        mainwindowtest::Workstation station(dir->path());
        for (int i = 1; i <= 7; ++i) {
            const QString name = QStringLiteral("Room %1").arg(i);
            station.addResource(name, i);
            station.grant(QStringLiteral("wexor"), QStringLiteral("View ") + name);
            station.grant(QStringLiteral("wexor"), QStringLiteral("Edit ") + name);
        }
        prompts.clear();
    }

private Q_SLOTS:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        handler = mainwindowtest::recordPrompts(prompts);
    }
    void cleanup() {
        handler.reset();
        dir.reset();
    }

    // The login window offers the user who logged in last on this workstation, not the
    // operating-system account; only the name is kept. First of all: a start that ended quits
    // the application's loops, after which no window can run modally in this process.
    void loginOffersTheLastUser() {
        {
            mainwindowtest::Workstation station(dir->path());
            station.addUser(QStringLiteral("anna"), QStringLiteral("anna's secret"));
        }
        prompts.clear();
        const QByteArray account = qgetenv("USER");
        qputenv("USER", "desk-7");
        const auto restore = qScopeGuard([&account] { qputenv("USER", account); });
        QString offered;
        {
            QObject context;
            logInThroughWindow(&context, QStringLiteral("anna"), QStringLiteral("anna's secret"),
                               &offered);
            TResourcesSchedulerForm form(dir->path());
            QVERIFY2(!form.Aborted(), qPrintable(prompts.join(u'|')));
            QCOMPARE(form.SecurityManager()->CurrentUserName(), QStringLiteral("anna"));
        }
        {
            QObject context;
            logInThroughWindow(&context, QString(), QStringLiteral("anna's secret"), &offered);
            TResourcesSchedulerForm form(dir->path());
            QVERIFY(!form.Aborted());
            QCOMPARE(offered, QStringLiteral("anna"));
            QCOMPARE(form.SecurityManager()->CurrentUserName(), QStringLiteral("anna"));
        }
        QFile settings(settingsPath());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(!settings.readAll().contains("secret"));
    }

    void firstStart() {
        ui::IniFile ini(settingsPath());
        {
            ScriptedLogin login({kWexor});
            TResourcesSchedulerForm form(dir->path());
            QVERIFY(!form.Aborted());
            QCOMPARE(login.asked, 1);
            QCOMPARE(prompts, QStringList{kWelcome});
            QVERIFY(form.windowTitle().startsWith(QStringLiteral("Agendix, Version ")));
            QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("FirstRun"), {}),
                     QStringLiteral("0"));
            // Automatic refresh off, "5 minutes" checked, the timer at 5 minutes.
            QVERIFY(!form.bbAutoRefresh->isChecked());
            QVERIFY(!form.frmDM()->timerRefresh->isActive());
            QCOMPARE(form.frmDM()->timerRefresh->interval(), 300000);
            QStringList checked;
            for (QAction* a : form.refreshIntervals)
                if (a->isChecked())
                    checked << a->text();
            QCOMPARE(checked, QStringList{QStringLiteral("5 minutes")});
            QCOMPARE(form.SecurityManager()->CurrentUserName(), QStringLiteral("wexor"));
            form.close();
        }
        // Closing wrote the view keys; the next start shows no first-run message.
        QVERIFY(ini.valueExists(QStringLiteral("view"), QStringLiteral("resourceIDs")));
        QCOMPARE(ini.readInteger(QStringLiteral("view"), QStringLiteral("autorefresh"), -1), 0);
        QCOMPARE(ini.readInteger(QStringLiteral("view"), QStringLiteral("interval"), -1), 300000);
        prompts.clear();
        ScriptedLogin login({kWexor});
        TResourcesSchedulerForm again(dir->path());
        QVERIFY(prompts.isEmpty());
    }

    // The window systems Qt runs on (X11, Wayland) append the application's display name, when
    // the program gives one, to every window title that does not end with it. The main window's
    // title begins with the program's name, so it is shown as it is: "Agendix" once.
    void titleNamesTheProgramOnce() {
        ScriptedLogin login({kWexor});
        TResourcesSchedulerForm form(dir->path());
        QVERIFY(!form.Aborted());
        QCOMPARE(form.windowTitle(), QStringLiteral("Agendix, Version " AGENDIX_VERSION));
        // A name given by the program stays as it is; without one, Qt's name for the program
        // follows the application name and nothing is appended.
        const QString name = QCoreApplication::applicationName();
        const auto restore = qScopeGuard([&] { QCoreApplication::setApplicationName(name); });
        QCoreApplication::setApplicationName(QStringLiteral("Another program"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Another program"));
    }

    // In a narrow window the date navigator beside the schedule leaves the schedule its time
    // ruler and a readable column in sight; two months side by side where there is room.
    void narrowWindowKeepsTheSchedule_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("twoMonths");
        QTest::newRow("1000 pixels") << 1000 << false;
        QTest::newRow("1600 pixels") << 1600 << true;
    }
    void narrowWindowKeepsTheSchedule() {
        QFETCH(int, width);
        QFETCH(bool, twoMonths);
        prepareDatabase();
        auto form =
            mainwindowtest::openForm(dir->path(), kWexor, QSize(width, 700), QDate::currentDate());
        QVERIFY(form);
        QCOMPARE(form->width(), width);
        scheduler::SchedulerControl* control = form->Scheduler;
        scheduler::DateNavigator* navigator = control->dateNavigator();
        QVERIFY(control->isDateNavigatorVisible());
        QVERIFY(navigator->isVisible());
        const QRect window = form->rect();
        const QRect navigatorRect(navigator->mapTo(form.get(), QPoint(0, 0)), navigator->size());
        QVERIFY(window.contains(navigatorRect));
        QVERIFY(navigator->width() >= navigator->sizeHint().width());

        QWidget* area = control->viewArea();
        const QRect areaRect(area->mapTo(form.get(), QPoint(0, 0)), area->size());
        QVERIFY(window.contains(areaRect));
        QVERIFY(!areaRect.intersects(navigatorRect));
        const scheduler::SchedulerViewLayout& layout = control->viewLayout();
        const scheduler::SchedulerMetrics& metrics = layout.input().metrics;
        QVERIFY2(area->width() >= metrics.rulerWidth + metrics.minColumnWidth,
                 qPrintable(QStringLiteral("%1 pixels").arg(area->width())));
        QVERIFY(!layout.columns().empty());
        const scheduler::SchedulerColumn& first = layout.columns().front();
        QVERIFY(first.width >= metrics.minColumnWidth);
        QVERIFY(first.left >= metrics.rulerWidth);
        QVERIFY(first.left + first.width <= area->width());
        if (twoMonths)
            QCOMPARE(navigator->columnCount(), 2);
    }

    void cancelledLogin() {
        ui::IniFile ini(settingsPath());
        {
            ScriptedLogin login({{QString(), QString()}});
            TResourcesSchedulerForm form(dir->path());
            QVERIFY(form.Aborted());
            QCOMPARE(prompts, QStringList{kWelcome});
        }
        QVERIFY(!ini.valueExists(QStringLiteral("Settings"), QStringLiteral("FirstRun")));
        QVERIFY(!ini.valueExists(QStringLiteral("view"), QStringLiteral("resourceIDs")));
        // The next start shows the message again.
        prompts.clear();
        ScriptedLogin login({kWexor});
        TResourcesSchedulerForm form(dir->path());
        QCOMPARE(prompts, QStringList{kWelcome});
    }

    // The hint about the initial account shows at a workstation's first start only while that
    // account still has its initial password.
    void firstRunHint_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("hint");
        QTest::newRow("initial password") << QStringLiteral("wexor") << true;
        QTest::newRow("password changed") << QStringLiteral("changed at the office") << false;
    }
    void firstRunHint() {
        QFETCH(QString, password);
        QFETCH(bool, hint);
        // The database, used from another workstation before.
        QTemporaryDir shared;
        {
            mainwindowtest::Workstation station(shared.path());
            station.other().execute(
                QStringLiteral("UPDATE \"PlannerUsers\" SET \"Password\" = :p WHERE "
                               "\"LoginName\" = 'wexor'"),
                {{QStringLiteral(":p"), security::PasswordHash::hash(
                                            password, security::PasswordHashLimits::minimum())}});
        }
        // A new workstation's first start on it.
        ui::IniFile ini(settingsPath());
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("Provider"),
                        QStringLiteral("SQLite"));
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("DataBase"),
                        shared.filePath(QStringLiteral("Agendix.db")));
        prompts.clear();
        ScriptedLogin login({{QStringLiteral("wexor"), password}});
        TResourcesSchedulerForm form(dir->path());
        QVERIFY(!form.Aborted());
        QCOMPARE(prompts, hint ? QStringList{kWelcome} : QStringList{});
    }

    void failedLoginMessages() {
        {
            // Three failures end the program: two with "Please try again.", the third without.
            ScriptedLogin login({kWrong, kWrong, kWrong, kWexor});
            TResourcesSchedulerForm form(dir->path());
            QVERIFY(form.Aborted());
            QCOMPARE(prompts, (QStringList{kWelcome, kTryAgain, kTryAgain, kDisagree}));
        }
        prompts.clear();
        ScriptedLogin login({kWrong, kWexor, kWrong, kWrong, kWrong, kWrong});
        TResourcesSchedulerForm form(dir->path());
        QVERIFY(!form.Aborted());
        QCOMPARE(form.FailedLoginCount(), 0);  // the success reset it
        prompts.clear();
        form.bbLoginClick();  // three more failures: counts 1 to 3
        QCOMPARE(prompts, (QStringList{kTryAgain, kTryAgain, kDisagree}));
        prompts.clear();
        form.bbLoginClick();  // count 4: the first sentence alone
        QCOMPARE(prompts.first(), kDisagree);
    }

    void disabledAccount() {
        prepareDatabase();
        {
            db::Connection c;
            c.open(
                {db::Provider::SQLite, {}, dir->filePath(QStringLiteral("Agendix.db")), {}, {}, 5});
            c.execute(QStringLiteral("UPDATE \"PlannerUsers\" SET \"Enabled\" = 0"));
        }
        ScriptedLogin login({kWexor, {QString(), QString()}});
        TResourcesSchedulerForm form(dir->path());
        QVERIFY(form.Aborted());
        QCOMPARE(
            prompts.first(),
            QStringLiteral(
                "Your account has been disabled.\n\nPlease contact your system administrator."));
    }

    void viewKeysRoundTrip_data() {
        QTest::addColumn<QString>("resourceIDs");
        QTest::addColumn<int>("autorefresh");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("checkedInterval");
        QTest::newRow("two minutes") << QStringLiteral("3,x,7") << 0 << 120000 << QList<int>{3, 7}
                                     << QStringLiteral("2 minutes");
        QTest::newRow("no command for 90 s") << QStringLiteral("1 2") << 1 << 90000
                                             << QList<int>{1, 2} << QStringLiteral("5 minutes");
        QTest::newRow("empty selection")
            << QString() << 1 << 600000 << QList<int>{} << QStringLiteral("10 minutes");
    }
    void viewKeysRoundTrip() {
        QFETCH(QString, resourceIDs);
        QFETCH(int, autorefresh);
        QFETCH(int, interval);
        QFETCH(QList<int>, selected);
        QFETCH(QString, checkedInterval);
        prepareDatabase();
        ui::IniFile ini(settingsPath());
        ini.writeString(QStringLiteral("view"), QStringLiteral("resourceIDs"), resourceIDs);
        ini.writeInteger(QStringLiteral("view"), QStringLiteral("autorefresh"), autorefresh);
        ini.writeInteger(QStringLiteral("view"), QStringLiteral("interval"), interval);
        {
            ScriptedLogin login({kWexor});
            TResourcesSchedulerForm form(dir->path());
            QCOMPARE(
                QList<int>(form.SelectedResourceIDs().begin(), form.SelectedResourceIDs().end()),
                selected);
            QCOMPARE(form.bbAutoRefresh->isChecked(), autorefresh != 0);
            QCOMPARE(form.frmDM()->timerRefresh->interval(), interval);
            QCOMPARE(form.frmDM()->timerRefresh->isActive(), autorefresh != 0);
            QString checked;
            for (QAction* a : form.refreshIntervals)
                if (a->isChecked())
                    checked = a->text();
            QCOMPARE(checked, checkedInterval);
            form.close();
        }
        QStringList expected;
        for (int id : selected)
            expected << QString::number(id);
        QCOMPARE(ini.readString(QStringLiteral("view"), QStringLiteral("resourceIDs"),
                                QStringLiteral("?")),
                 expected.join(u','));
        QCOMPARE(ini.readInteger(QStringLiteral("view"), QStringLiteral("interval"), -1), interval);
        QCOMPARE(ini.readInteger(QStringLiteral("view"), QStringLiteral("autorefresh"), -1),
                 autorefresh);
    }

    void exitSkipsClosingSteps() {
        prepareDatabase();
        ui::IniFile ini(settingsPath());
        ini.writeInteger(QStringLiteral("view"), QStringLiteral("interval"), 120000);
        {
            ScriptedLogin login({kWexor});
            TResourcesSchedulerForm form(dir->path());
            form.refreshIntervals.first()->trigger();  // 1 minute
            QCOMPARE(form.frmDM()->timerRefresh->interval(), 60000);
            form.bbExitClick();  // the window is destroyed without being closed
        }
        QCOMPARE(ini.readInteger(QStringLiteral("view"), QStringLiteral("interval"), -1), 120000);
        QVERIFY(!ini.valueExists(QStringLiteral("view"), QStringLiteral("autorefresh")));
        // The layout is written at destruction in any case.
        QVERIFY(QFile::exists(dir->filePath(QStringLiteral("Layout.ini"))));
    }

    void statusPanels() {
        ui::IniFile ini(settingsPath());
        ini.writeInteger(QStringLiteral("STATUSBAR"), QStringLiteral("Aantal_pnl"), 3);
        ini.writeString(QStringLiteral("STATUSBAR"), QStringLiteral("00_pnl_identifier"),
                        QStringLiteral(" User "));
        ini.writeInteger(QStringLiteral("STATUSBAR"), QStringLiteral("00_pnl_width"), 150);
        ini.writeString(QStringLiteral("STATUSBAR"), QStringLiteral("02_pnl_identifier"),
                        QStringLiteral("ConnectionStatus"));
        ScriptedLogin login({kWexor});
        TResourcesSchedulerForm form(dir->path());
        StatusPanels* panels = form.statusPanels();
        QCOMPARE(panels->panelCount(), 5);
        QCOMPARE(panels->panel(0)->text(), QStringLiteral("User: wexor"));
        QCOMPARE(panels->panelImage(0), -1);
        QVERIFY(panels->panel(1)->text().isEmpty());
        QCOMPARE(panels->panel(2)->text(), QStringLiteral("Connected"));
        QCOMPARE(panels->panelImage(2), 0);
        // Case-sensitive identifiers: "user" writes nowhere.
        form.SetStatusPanel(QStringLiteral("user"), QStringLiteral("x"), 1);
        QCOMPARE(panels->panel(0)->text(), QStringLiteral("User: wexor"));
        // The width is read again at every update.
        ini.writeInteger(QStringLiteral("STATUSBAR"), QStringLiteral("00_pnl_width"), 90);
        form.SetStatusPanel(QStringLiteral("User"), QStringLiteral("  someone  "), -1);
        QCOMPARE(panels->panel(0)->text(), QStringLiteral("someone"));
        QCOMPARE(panels->panel(0)->parentWidget()->width(), 90);
    }

    // A command's database error is shown through the prompt service where the command starts,
    // not passed on into Qt's frames.
    void commandErrorsAreShown() {
        ScriptedLogin login({kWexor});
        TResourcesSchedulerForm form(dir->path());
        {
            db::Connection c;
            c.open(
                {db::Provider::SQLite, {}, dir->filePath(QStringLiteral("Agendix.db")), {}, {}, 5});
            c.executeBatch(QStringLiteral("DROP VIEW \"VW_SchedulerTable\""));
        }
        prompts.clear();
        auto* refresh = form.findChild<QAction*>(QStringLiteral("bbRefresh"));
        QVERIFY(refresh != nullptr);
        refresh->trigger();
        QCOMPARE(prompts.size(), 1);
        QVERIFY(prompts.first().contains(QStringLiteral("VW_SchedulerTable")));
    }

    // Destroying the window runs no queued request: the data module is gone by then. Every
    // connection key is written.
    void destructionRunsNoQueuedRequest() {
        ui::IniFile ini(settingsPath());
        {
            ScriptedLogin login({kWexor});
            TResourcesSchedulerForm form(dir->path());
            form.PostRefreshAll();
        }
        for (const char* key : {"UserID", "PassWord", "DataBase", "DataSource", "Provider"})
            QVERIFY2(ini.valueExists(QStringLiteral("Settings"), QString::fromLatin1(key)), key);
    }

    void databaseParametersCommand() {
        ScriptedLogin login({kWexor});
        TResourcesSchedulerForm form(dir->path());
        prompts.clear();
        const ConnectionParams before = form.frmDM()->connectionParams;
        TResourcesSchedulerForm::parametersDialog = [](ConnectionParams&) { return true; };
        form.bbDatabaseParametersClick();
        QVERIFY(prompts.isEmpty());
        TResourcesSchedulerForm::parametersDialog = [](ConnectionParams& p) {
            p.SetProvider(QStringLiteral("PostgreSQL"));
            p.SetDataSource(QStringLiteral("elsewhere"));
            return true;
        };
        form.bbDatabaseParametersClick();
        TResourcesSchedulerForm::parametersDialog = nullptr;
        QCOMPARE(prompts, QStringList{QStringLiteral(
                              "To activate the new parameters, you must restart the program.")});
        QCOMPARE(form.frmDM()->connectionParams.GetDataSource(), QStringLiteral("elsewhere"));
        // The connection in use goes on.
        QVERIFY(form.frmDM()->myCon->isConnected());
        form.frmDM()->RefreshAll();
    }
};

int main(int argc, char** argv) {
    AgendixApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
