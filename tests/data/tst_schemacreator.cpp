// Creating a new database at the current version, on every backend.

#include "schematestutil.h"

#include "data/schemamigration.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace schematest;

// Each slot creates its own database, so schema creation is always tested on an empty database.
class TestSchemaCreator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createsAccountWithHashedPassword_data();
    void createsAccountWithHashedPassword();
    void sampleDataShowsInTheWeek();
    void refusesDatabaseWithSchema();
};

void TestSchemaCreator::createsAccountWithHashedPassword_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("default") << QString();
    QTest::newRow("given") << u"s3cret Pass"_s;
}

void TestSchemaCreator::createsAccountWithHashedPassword() {
    QFETCH(QString, password);
    testsupport::TestDatabase database(testsupport::selectedBackends().first());
    auto c = connectTo(database);
    SchemaCreator::Options options = fastOptions();
    if (!password.isEmpty())
        options.adminPassword = password;
    SchemaCreator::create(*c, options);

    QCOMPARE(SchemaMigration::storedVersion(*c), SchemaScripts::kCurrentVersion);
    const QVariantMap user = rowOf(*c, u"PlannerUsers"_s, u"LoginName"_s, u"wexor"_s);
    const QString stored = user.value(u"Password"_s).toString();
    // The stored text must be a hash that verifies against the right password and fails for a
    // wrong one.
    QVERIFY(security::PasswordHash::isHash(stored));
    QCOMPARE(security::PasswordHash::verify(stored, options.adminPassword),
             security::PasswordCheck::Match);
    QCOMPARE(security::PasswordHash::verify(stored, u"wrong"_s), security::PasswordCheck::Mismatch);
    QCOMPARE(user.value(u"Enabled"_s).toInt(), 1);
    QCOMPARE(user.value(u"AccessCount"_s).toInt(), 0);
    QCOMPARE(user.value(u"CreatedDate"_s).toDateTime().date(), QDate::currentDate());

    QCOMPARE(grants(*c), sorted({u"wexor:Manage custom fields"_s, u"wexor:Manage resources"_s,
                                 u"wexor:Manage users"_s}));
    // The Manage users permission also records its Items text.
    QCOMPARE(valueOf(*c, u"PlannerPermissions"_s, u"Items"_s, u"Permission"_s, u"Manage users"_s)
                 .toString(),
             u"bbUserManagement"_s);
    // Nothing else: no resources, events or labels without sample data.
    for (const QString& table : {u"ResourcesTable"_s, u"SchedulerTable"_s, u"LabelColor"_s})
        QCOMPARE(c->scalar(u"SELECT count(*) FROM %1"_s.arg(q(*c, table))).toInt(), 0);
}

void TestSchemaCreator::sampleDataShowsInTheWeek() {
    testsupport::TestDatabase database(testsupport::selectedBackends().first());
    auto c = connectTo(database);
    SchemaCreator::Options options = fastOptions();
    options.sampleData = true;
    // A sample week of any date is placed in the week containing that date.
    options.sampleWeekOf = QDate(2030, 1, 1);  // a Tuesday: its week starts on 31 December 2029
    SchemaCreator::create(*c, options);

    const QStringList resources =
        callProcedure(*c, u"SP_GetResources"_s, {{u"ResourceIDs"_s, u"*"_s}}, u"Name"_s);
    QCOMPARE(resources.size(), 3);
    QStringList expectedGrants{u"wexor:Manage custom fields"_s, u"wexor:Manage resources"_s,
                               u"wexor:Manage users"_s};
    for (const QString& r : resources)
        for (const QString& prefix : {u"View "_s, u"Edit "_s, u"Reminders of "_s})
            expectedGrants << u"wexor:"_s + prefix + r;
    QCOMPARE(grants(*c), sorted(expectedGrants));

    const QDateTime monday(QDate(2029, 12, 31), QTime(0, 0));
    // EndDate is the following Monday at midnight, so the call covers exactly the sample week.
    const QStringList week = callProcedure(
        *c, u"SP_GetSchedulerData"_s,
        {{u"StartDate"_s, monday}, {u"EndDate"_s, monday.addDays(7)}, {u"ResourceIDs"_s, u"*"_s}},
        u"Caption"_s);
    QCOMPARE(week.size(), 5);
    // The week before, up to one second before Monday, must be empty, so every sample event lies
    // inside the sample week.
    const QStringList before = callProcedure(*c, u"SP_GetSchedulerData"_s,
                                             {{u"StartDate"_s, monday.addDays(-7)},
                                              {u"EndDate"_s, monday.addSecs(-1)},
                                              {u"ResourceIDs"_s, u"*"_s}},
                                             u"Caption"_s);
    QVERIFY(before.isEmpty());
    QCOMPARE(c->scalar(u"SELECT count(*) FROM %1"_s.arg(q(*c, u"VW_LabelColor"_s))).toInt(), 3);
}

void TestSchemaCreator::refusesDatabaseWithSchema() {
    testsupport::TestDatabase database(testsupport::selectedBackends().first());
    auto c = connectTo(database);
    SchemaCreator::create(*c, fastOptions());
    const QStringList grantsBefore = grants(*c);
    SchemaCreator::Options again = fastOptions();
    again.sampleData = true;
    // A second create on a database that already has the schema must throw, even when sample data
    // is requested.
    QVERIFY_THROWS_EXCEPTION(SchemaExistsError, SchemaCreator::create(*c, again));
    // The failed call must have left the grants and the single user row unchanged.
    QCOMPARE(grants(*c), grantsBefore);
    QCOMPARE(c->scalar(u"SELECT count(*) FROM %1"_s.arg(q(*c, u"PlannerUsers"_s))).toInt(), 1);
}

AGENDIX_BACKEND_TEST_MAIN(TestSchemaCreator)
#include "tst_schemacreator.moc"
