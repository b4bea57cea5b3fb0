#pragma once

// A database with resources whose permissions are granted to the account "wexor", the security
// manager logged in as that account, and the resources dataset over every resource; read back
// what was stored and which permissions a resource name has. Every message is recorded and
// answered with `reply`.
#include "tests/security/securityfixture.h"

#include "data/schedulerdatamanager.h"
#include "platform/ui/promptservice.h"
#include "security/plannersecuritymanager.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QUuid>

#include <memory>
#include <utility>

namespace resourcestest {

class ResourcesFixture : public securitytest::SecurityFixture {
public:
    explicit ResourcesFixture(db::Provider provider)
        : securitytest::SecurityFixture(provider), prompts_([this](const ui::Prompt& p) {
              shown << p.text;
              return reply;
          }) {}

    // The backend the test runs on.
    static db::Provider backend() { return testsupport::selectedBackends().constFirst(); }

    // A resource with its three permissions granted to the account; returns its ID.
    int addResource(const QString& name, int order) {
        seed->execute(
            QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:n, :o, 255)")
                .arg(quoted(QStringLiteral("ResourcesTable")), column(QStringLiteral("Name")),
                     column(QStringLiteral("Order")), column(QStringLiteral("Color"))),
            {{QStringLiteral(":n"), name}, {QStringLiteral(":o"), order}});
        for (const QString& prefix : prefixes()) {
            addPermission(prefix + name);
            grantUser(QStringLiteral("wexor"), prefix + name);
        }
        return resourceValue(name, QStringLiteral("ID")).toInt();
    }
    QVariant resourceValue(const QString& name, const QString& col) {
        return seed->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n")
                                .arg(column(col), quoted(QStringLiteral("VW_ResourcesTable")),
                                     column(QStringLiteral("Name"))),
                            {{QStringLiteral(":n"), name}});
    }
    // The live resources' names in their order.
    QStringList storedNames() {
        QSqlQuery q(seed->database());
        q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                   .arg(column(QStringLiteral("Name")), quoted(QStringLiteral("VW_ResourcesTable")),
                        column(QStringLiteral("Order"))));
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    // How many catalogue rows and grants of the account a resource name's permissions have.
    std::pair<int, int> permissionsOf(const QString& name) {
        int rows = 0;
        int grants = 0;
        for (const QString& prefix : prefixes()) {
            rows += countWhere(QStringLiteral("PlannerPermissions"), QStringLiteral("Permission"),
                               prefix + name);
            grants += countWhere(QStringLiteral("PlannerUserAccess"), QStringLiteral("Permission"),
                                 prefix + name);
        }
        return {rows, grants};
    }

    // An event of the resource booked as another workstation books it.
    void addEvent(const QString& resource, const QString& caption) {
        const QDateTime start(QDate(2025, 3, 3), QTime(9, 0));
        seed->execute(
            QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9) VALUES (:g, :c, 0, "
                           ":s, :f, :r, 2, 2)")
                .arg(quoted(QStringLiteral("SchedulerTable")), column(QStringLiteral("GUID")),
                     column(QStringLiteral("Caption")), column(QStringLiteral("EventType")),
                     column(QStringLiteral("Start")), column(QStringLiteral("Finish")),
                     column(QStringLiteral("ResourceID")), column(QStringLiteral("Options")),
                     column(QStringLiteral("State"))),
            {{QStringLiteral(":g"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
             {QStringLiteral(":c"), caption},
             {QStringLiteral(":s"), start},
             {QStringLiteral(":f"), start.addSecs(3600)},
             {QStringLiteral(":r"), resourceValue(resource, QStringLiteral("ID"))}});
    }
    // The live events as "resource: caption", sorted; an event whose resource is not live
    // (reachable from no view and no search) shows as "?: caption".
    QStringList storedEvents() {
        QSqlQuery q(seed->database());
        q.exec(QStringLiteral("SELECT r.%1, e.%2 FROM %3 e LEFT JOIN %4 r ON r.%5 = e.%6")
                   .arg(column(QStringLiteral("Name")), column(QStringLiteral("Caption")),
                        quoted(QStringLiteral("VW_SchedulerTable")),
                        quoted(QStringLiteral("VW_ResourcesTable")), column(QStringLiteral("ID")),
                        column(QStringLiteral("ResourceID"))));
        QStringList events;
        while (q.next()) {
            events << (q.value(0).isNull() ? QStringLiteral("?") : q.value(0).toString()) +
                          QStringLiteral(": ") + q.value(1).toString();
        }
        events.sort();
        return events;
    }

    // The security manager logged in as the account and the dataset holding every resource.
    db::DataSet& start() {
        TfrmDM& dm = dataModule();
        manager = std::make_unique<TPlannerSecurityManager>(dataSets());
        if (!manager->Login(QStringLiteral("wexor"), QStringLiteral("wexor")))
            qFatal("The account cannot log in.");
        dm.dataManager()->ClearResourceFilter();
        return *dm.ResourcesDataSet;
    }
    db::DataSet& resources() { return *dataModule().ResourcesDataSet; }

    std::unique_ptr<TPlannerSecurityManager> manager;
    QStringList shown;
    ui::PromptButton reply = ui::PromptButton::Ok;

private:
    static QStringList prefixes() {
        return {QStringLiteral("View "), QStringLiteral("Edit "), QStringLiteral("Reminders of ")};
    }

    ui::PromptService::ScopedHandler prompts_;
};

}  // namespace resourcestest
