// Where the program keeps its files: beside a portable copy, in the user's folders once
// installed, and the administrator's connection defaults from the system configuration folders.
// The XDG variables point at a temporary folder that stands in for the user's home and /etc/xdg.
#include "app/agendixapplication.h"
#include "app/filelocations.h"
#include "app/resourcesschedulerform.h"
#include "data/frmdm.h"
#include "data/passwordstore.h"
#include "mainwindowfixture.h"
#include "platform/ui/inifile.h"
#include "sync/frmsyncsettings.h"
#include "tests/support/eventloopturn.h"
#include "tests/support/pressing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kSettings = QStringLiteral("Settings");

class NoKeyring : public PasswordStore {
public:
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
};

bool touch(const QString& file) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    return f.open(QIODevice::WriteOnly);
}

}  // namespace

class TestFileLocations : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;
    QStringList prompts;
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;

    QString path(const QString& relative) const { return root->filePath(relative); }
    QString userConfig() const { return path(QStringLiteral("home/config/Agendix")); }
    QString userData() const { return path(QStringLiteral("home/data/Agendix")); }
    // The bin folder of an installed tree, with the desktop entry the installation puts beside.
    QString installedProgram() const {
        const QString bin = path(QStringLiteral("usr/bin"));
        QDir().mkpath(bin);
        touch(path(QStringLiteral("usr/share/applications/org.agendix.Agendix.desktop")));
        return bin;
    }
    // Settings.ini of a system configuration folder (XDG_CONFIG_DIRS names site1 and site2).
    QString siteFile(const QString& site) const {
        return path(site + QStringLiteral("/Agendix/Settings.ini"));
    }
    void writeSite(const QString& site, const QList<std::pair<QString, QString>>& keys) const {
        ui::IniFile ini(siteFile(site));
        QDir().mkpath(QFileInfo(ini.fileName()).absolutePath());
        for (const auto& key : keys)
            ini.writeString(kSettings, key.first, key.second);
    }

private Q_SLOTS:
    void init() {
        root = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("home/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", path(QStringLiteral("home/data")).toLocal8Bit());
        qputenv(
            "XDG_CONFIG_DIRS",
            (path(QStringLiteral("site1")) + u':' + path(QStringLiteral("site2"))).toLocal8Bit());
        handler = mainwindowtest::recordPrompts(prompts);
    }
    void cleanup() {
        handler.reset();
        root.reset();
    }

    // A copy in a folder of its own keeps everything there; an installed one (even where root
    // could write into its bin folder) keeps the settings and the database in the user's folders
    // and creates them.
    void programFolder_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("portable copy") << false;
        QTest::newRow("installed") << true;
    }
    void programFolder() {
        QFETCH(bool, installed);
        const QString program = installed ? installedProgram() : path(QStringLiteral("portable"));
        QDir().mkpath(program);
        QCOMPARE(FileLocations::isInstalled(program), installed);
        const FileLocations locations = FileLocations::forProgram(program);
        const QString settings = installed ? userConfig() : program;
        const QString data = installed ? userData() : program;
        QCOMPARE(locations.settingsDirectory, settings);
        QCOMPARE(locations.dataDirectory, data);
        QCOMPARE(locations.settingsFile(), settings + QStringLiteral("/Settings.ini"));
        QCOMPARE(locations.layoutFile(), settings + QStringLiteral("/Layout.ini"));
        QCOMPARE(locations.embeddedDatabaseFile(), data + QStringLiteral("/Agendix.db"));
        QVERIFY(QFileInfo(settings).isDir());
        QVERIFY(QFileInfo(data).isDir());
        QCOMPARE(QFileInfo::exists(userConfig()), installed);
    }

    // The first system folder holding a Settings.ini wins; the user's own never counts as the
    // site's.
    void siteSettingsFile_data() {
        QTest::addColumn<QStringList>("holding");
        QTest::addColumn<QString>("found");
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("second folder") << QStringList{u"site2"_s} << u"site2"_s;
        QTest::newRow("both") << QStringList{u"site1"_s, u"site2"_s} << u"site1"_s;
        QTest::newRow("only the user's own") << QStringList{u"home/config"_s} << QString();
    }
    void siteSettingsFile() {
        QFETCH(QStringList, holding);
        QFETCH(QString, found);
        for (const QString& folder : holding)
            QVERIFY(touch(siteFile(folder)));
        QCOMPARE(FileLocations::findSiteSettingsFile(),
                 found.isEmpty() ? QString() : siteFile(found));
        QCOMPARE(FileLocations::forProgram(installedProgram()).siteSettingsFile,
                 FileLocations::findSiteSettingsFile());
    }

    // The site's connection is taken while the user has none of their own (keys written empty
    // by an earlier start count as none); its password never is; and it is not copied into the
    // user's file, so that the administrator's next change reaches the user.
    void siteDefaults_data() {
        QTest::addColumn<QString>("userKeys");
        QTest::addColumn<bool>("taken");
        QTest::newRow("no settings of the user") << QString() << true;
        QTest::newRow("empty keys of an earlier start")
            << QStringLiteral("[Settings]\nUserID=\nPassWord=\nDataBase=\nDataSource=\nProvider=\n")
            << true;
        QTest::newRow("the user's own server")
            << QStringLiteral("[Settings]\nDataSource=mine:5432\n") << false;
        QTest::newRow("the user's own user name")
            << QStringLiteral("[Settings]\nUserID=me\n") << false;
    }
    void siteDefaults() {
        QFETCH(QString, userKeys);
        QFETCH(bool, taken);
        writeSite(u"site1"_s, {{u"Provider"_s, u"PostgreSQL"_s},
                               {u"DataSource"_s, u"dbhost:5432"_s},
                               {u"DataBase"_s, u"agendix"_s},
                               {u"UserID"_s, u"planner"_s},
                               {u"PassWord"_s, u"shared secret"_s}});
        const QString userFile = path(QStringLiteral("Settings.ini"));
        if (!userKeys.isEmpty()) {
            QFile f(userFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(userKeys.toUtf8());
        }
        ui::IniFile ini(userFile);
        {
            TfrmDM dm(&ini, nullptr, std::make_unique<NoKeyring>());
            const ConnectionParams own = dm.connectionParams;
            dm.applySiteDefaults(ui::IniFile(siteFile(u"site1"_s)));
            const ConnectionParams& p = dm.connectionParams;
            if (!taken) {
                QVERIFY(p == own);
                return;
            }
            QCOMPARE(p.GetProvider(), u"PostgreSQL"_s);
            QCOMPARE(p.GetDataSource(), u"dbhost:5432"_s);
            QCOMPARE(p.GetDataBase(), u"agendix"_s);
            QCOMPARE(p.GetUserID(), u"planner"_s);
            QCOMPARE(p.GetPassWord(), QString());
            // The user gives the password (the dialog would ask for it); it is the user's.
            dm.connectionParams.SetPassWord(u"mine"_s);
        }
        for (const char* key : {"Provider", "DataSource", "DataBase", "UserID"})
            QCOMPARE(ini.readString(kSettings, QLatin1String(key), {}), QString());
        QCOMPARE(ini.readString(kSettings, u"PassWord"_s, {}), u"mine"_s);

        // A server the user chose instead of the site's is the user's own from then on.
        {
            TfrmDM dm(&ini, nullptr, std::make_unique<NoKeyring>());
            dm.applySiteDefaults(ui::IniFile(siteFile(u"site1"_s)));
            dm.connectionParams.SetDataSource(u"other:5432"_s);
        }
        QCOMPARE(ini.readString(kSettings, u"DataSource"_s, {}), u"other:5432"_s);
        QCOMPARE(ini.readString(kSettings, u"DataBase"_s, {}), u"agendix"_s);
        TfrmDM dm(&ini, nullptr, std::make_unique<NoKeyring>());
        dm.applySiteDefaults(ui::IniFile(siteFile(u"site1"_s)));
        QCOMPARE(dm.connectionParams.GetDataSource(), u"other:5432"_s);
    }

    // An installed program's first start: the embedded database goes to the user's data folder,
    // the two INI files to the user's configuration folder, nothing beside the program.
    void installedStart() {
        const QString program = installedProgram();
        {
            mainwindowtest::ScriptedLogin login({mainwindowtest::kWexor});
            TResourcesSchedulerForm form(FileLocations::forProgram(program));
            QVERIFY(!form.Aborted());
            QCOMPARE(form.frmDM()->embeddedDatabaseFile(), userData() + u"/Agendix.db"_s);
            form.close();
        }
        QVERIFY(QFileInfo(userData() + u"/Agendix.db"_s).size() > 0);
        QVERIFY(QFile::exists(userConfig() + u"/Settings.ini"_s));
        QVERIFY(QFile::exists(userConfig() + u"/Layout.ini"_s));
        QCOMPARE(QDir(program).entryList(QDir::Files), QStringList());
    }

    // The calendar "Sync settings" offers before one was chosen: a portable copy keeps it beside
    // the program like its other files, an installed one in the user's data folder.
    void defaultCalendar_data() { programFolder_data(); }
    void defaultCalendar() {
        QFETCH(bool, installed);
        const QString program = installed ? installedProgram() : path(QStringLiteral("portable"));
        QDir().mkpath(program);
        mainwindowtest::ScriptedLogin login({mainwindowtest::kWexor});
        TResourcesSchedulerForm form(FileLocations::forProgram(program));
        QVERIFY(!form.Aborted());
        QString shown;
        testsupport::whenReady(
            &form,
            [] { return qobject_cast<TfrmSyncSettings*>(QApplication::activeModalWidget()); },
            [&shown] {
                auto* dialog = qobject_cast<TfrmSyncSettings*>(QApplication::activeModalWidget());
                shown = dialog->edtCalendar->text();
                testsupport::pressShown(dialog->btnCancel);
            });
        form.bbSyncSettings->trigger();
        QCOMPARE(shown, (installed ? userData() : program) + u"/Agendix-calendar.ics"_s);
        form.close();
    }

    // A site file naming a shared database: the program connects to it, not to an embedded one.
    void installedStartWithSiteDefault() {
        const QString shared = path(QStringLiteral("shared/agendix.db"));
        QVERIFY(touch(shared));
        writeSite(u"site2"_s, {{u"Provider"_s, u"SQLite"_s}, {u"DataBase"_s, shared}});
        {
            mainwindowtest::ScriptedLogin login({mainwindowtest::kWexor});
            TResourcesSchedulerForm form(FileLocations::forProgram(installedProgram()));
            QVERIFY(!form.Aborted());
            QCOMPARE(form.frmDM()->connectionParams.GetDataBase(), shared);
            form.close();
        }
        QVERIFY(QFileInfo(shared).size() > 0);
        QVERIFY(!QFile::exists(userData() + u"/Agendix.db"_s));
        const ui::IniFile user(userConfig() + u"/Settings.ini"_s);
        QCOMPARE(user.readString(kSettings, u"DataBase"_s, {}), QString());
    }
};

int main(int argc, char** argv) {
    AgendixApplication app(argc, argv);
    TestFileLocations test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_filelocations.moc"
