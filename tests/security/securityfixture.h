/*
 * Creates a throwaway database for the chosen provider with the schema in place. Helpers write
 * users, permissions, groups, grants and group memberships directly through the seed connection,
 * quoting names with the provider's dialect and binding every value. On first use, dataModule()
 * writes a settings file that points at the same database and builds a data module over it, with a
 * password store that never returns or keeps a password. dataSets() hands that module's six
 * datasets to a SecurityManager. Tests seed rows through the helpers and let the manager read them
 * through the data module.
 */
#pragma once

// A database at the current version with the initial account, seeded with more users, groups
// and grants, and the data module over it whose six security tables the tests work on.
#include "tests/support/testdatabase.h"

#include "data/frmdm.h"
#include "data/passwordstore.h"
#include "data/schemacreator.h"
#include "platform/db/dataset.h"
#include "platform/security/securitymanager.h"
#include "platform/ui/inifile.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace securitytest {

// No keyring: the data module keeps the connection password in the settings file.
class NoKeyring : public PasswordStore {
public:
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
};

class SecurityFixture {
public:
    // The initializer list relies on database being declared before seed: members are initialized
    // in declaration order, and seed comes from the database.
    explicit SecurityFixture(db::Provider provider)
        : database(std::make_unique<testsupport::TestDatabase>(provider)),
          seed(database->connect()) {
        // The schema is created with the minimum password-hash limits, the same limits the tests
        // set on their managers.
        SchemaCreator::Options options;
        options.hashLimits = security::PasswordHashLimits::minimum();
        SchemaCreator::create(*seed, options);
    }

    // Table names go through quoteName and columns through quoteIdentifier, so the same SQL text
    // fits each provider's quoting.
    QString quoted(const QString& table) const { return seed->dialect().quoteName(table); }
    QString column(const QString& name) const { return seed->dialect().quoteIdentifier(name); }

    // `password` is stored as given: a hash, or clear text as accounts from before hashing had.
    void addUser(const QString& login, const QString& password, bool enabled = true) {
        // AccessCount starts at 0, and Enabled is stored as 1 or 0.
        seed->execute(
            QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (:l, :p, :e, 0)")
                .arg(quoted(QStringLiteral("PlannerUsers")), column(QStringLiteral("LoginName")),
                     column(QStringLiteral("Password")), column(QStringLiteral("Enabled")),
                     column(QStringLiteral("AccessCount"))),
            {{QStringLiteral(":l"), login},
             {QStringLiteral(":p"), password},
             {QStringLiteral(":e"), enabled ? 1 : 0}});
    }
    void addHashedUser(const QString& login, const QString& password, bool enabled = true) {
        // Stores the hash of the password rather than the password itself, using the minimum
        // limits.
        addUser(login,
                security::PasswordHash::hash(password, security::PasswordHashLimits::minimum()),
                enabled);
    }
    // Action is always written as 2, and the form name defaults to ResourcesSchedulerForm.
    void addPermission(const QString& permission,
                       const QString& formName = QStringLiteral("ResourcesSchedulerForm")) {
        insert(QStringLiteral("PlannerPermissions"), {{QStringLiteral("Permission"), permission},
                                                      {QStringLiteral("Action"), 2},
                                                      {QStringLiteral("FormName"), formName}});
    }
    void grantUser(const QString& user, const QString& permission) {
        insert(QStringLiteral("PlannerUserAccess"),
               {{QStringLiteral("UserName"), user}, {QStringLiteral("Permission"), permission}});
    }
    void addGroup(const QString& group) {
        insert(QStringLiteral("PlannerGroups"), {{QStringLiteral("GroupName"), group}});
    }
    void grantGroup(const QString& group, const QString& permission) {
        insert(QStringLiteral("PlannerGroupAccess"),
               {{QStringLiteral("GroupName"), group}, {QStringLiteral("Permission"), permission}});
    }
    void addMember(const QString& group, const QString& user) {
        insert(QStringLiteral("PlannerGroupMembers"),
               {{QStringLiteral("GroupName"), group}, {QStringLiteral("UserName"), user}});
    }

    // Counts rows of a table whose column equals a value exactly.
    int countWhere(const QString& table, const QString& col, const QVariant& value) {
        // toInt yields 0 if the scalar comes back empty or not numeric.
        return seed
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :v")
                         .arg(quoted(table), column(col)),
                     {{QStringLiteral(":v"), value}})
            .toInt();
    }
    QVariant userValue(const QString& login, const QString& col) {
        return seed->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :l")
                                .arg(column(col), quoted(QStringLiteral("PlannerUsers")),
                                     column(QStringLiteral("LoginName"))),
                            {{QStringLiteral(":l"), login}});
    }

    // The data module over the database, connected: the security tables are open.
    TfrmDM& dataModule() {
        // Built once and reused, so later calls return the same connected module with its open
        // datasets.
        if (!dm) {
            QDir().mkpath(dir.path());
            // The settings file lives in the temporary directory, which removes it together with
            // the fixture.
            ini = std::make_unique<ui::IniFile>(dir.filePath(QStringLiteral("Settings.ini")));
            const db::ConnectionSettings& s = database->settings();
            const QString section = QStringLiteral("Settings");
            // The connection details are copied from the test database, so the data module opens
            // the same database the seed connection wrote to.
            ini->writeString(section, QStringLiteral("Provider"), db::providerName(s.provider));
            ini->writeString(section, QStringLiteral("DataSource"), s.server);
            ini->writeString(section, QStringLiteral("DataBase"), s.database);
            ini->writeString(section, QStringLiteral("UserID"), s.user);
            ini->writeString(section, QStringLiteral("PassWord"), s.password);
            // The module receives a raw pointer to ini. Because dm is declared after ini, it is
            // destroyed first and never outlives the file object.
            dm = std::make_unique<TfrmDM>(ini.get(), nullptr, std::make_unique<NoKeyring>());
            dm->Connect();
        }
        return *dm;
    }

    security::SecurityDataSets dataSets() {
        TfrmDM& m = dataModule();
        // Brace initialization is positional, so this order must match the order of
        // SecurityDataSets' fields.
        return {m.ADOUsers,       m.ADOUserAccess,   m.ADOGroups,
                m.ADOGroupAccess, m.ADOGroupMembers, m.ADOPermissions};
    }

    std::unique_ptr<testsupport::TestDatabase> database;
    std::unique_ptr<db::Connection> seed;

private:
    void insert(const QString& table, const QList<std::pair<QString, QVariant>>& values) {
        QStringList columns, params;
        QVariantMap bindings;
        // Each column gets a placeholder named after itself, for example GroupName binds as
        // :GroupName, so columns and parameters stay aligned.
        for (const auto& [name, value] : values) {
            columns << column(name);
            params << QStringLiteral(":") + name;
            bindings.insert(QStringLiteral(":") + name, value);
        }
        seed->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quoted(table), columns.join(QStringLiteral(", ")),
                               params.join(QStringLiteral(", "))),
                      bindings);
    }

    // Destroyed after dm and ini, which are declared later, so the settings file is removed only
    // once nothing uses it.
    QTemporaryDir dir;
    std::unique_ptr<ui::IniFile> ini;
    std::unique_ptr<TfrmDM> dm;
};

}  // namespace securitytest
