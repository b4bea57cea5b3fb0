// A database that goes away while connected: the command that finds out fails with one clear
// error, an edit being saved stays in the dataset, and the next command after the database is
// back reopens the link by itself.
#include "tests/support/linkbreaker.h"
#include "tests/support/testdatabase.h"

#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QApplication>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

#include <optional>

using db::DataSet;
using db::Provider;

namespace {

const QString kLost = QStringLiteral("The connection to the database was lost: ");

// PostgreSQL gets a serial key and the other backends an AUTOINCREMENT integer key, so IDs grow in
// insert order and kSelectNames lists names in the order they were added.
QString itemsTable(Provider p) {
    return p == Provider::PostgreSQL ? QStringLiteral(
                                           "CREATE TABLE \"Items\" (\"ID\" serial PRIMARY KEY, "
                                           "\"Name\" varchar(100))")
                                     : QStringLiteral(
                                           "CREATE TABLE \"Items\" (\"ID\" INTEGER PRIMARY KEY "
                                           "AUTOINCREMENT, \"Name\" VARCHAR(100))");
}

const QString kSelectNames = QStringLiteral("SELECT \"Name\" FROM \"Items\" ORDER BY \"ID\"");

// Any DatabaseError from execute reaches the caller unchanged; that is how failure() sees a lost
// link.
QStringList names(db::Connection& c) {
    QStringList result;
    QSqlQuery q = c.execute(kSelectNames);
    while (q.next())
        result << q.value(0).toString();
    return result;
}

// Runs the command and returns the DatabaseError it raised; a null optional when none.
template <typename F>
std::optional<DatabaseError> failure(F command) {
    // Only DatabaseError is caught, so any other exception leaves the slot and fails the test.
    try {
        command();
    } catch (const DatabaseError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace

// Each slot builds its own database, connection and breaker, and cleanup drops all three after
// every data row.
class TestConnectionLoss : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> database;
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<testsupport::LinkBreaker> breaker;

    // A database with one item, and a breaker for it; skips when the link cannot be cut here.
    bool setUp(Provider p) {
        // A fresh database on every call, so no row sees another row's table or items.
        database = std::make_unique<testsupport::TestDatabase>(p);
        breaker = std::make_unique<testsupport::LinkBreaker>(database->settings());
        QString reason;
        // available() puts into reason why the link cannot be cut on this machine.
        if (!breaker->available(&reason)) {
            // The test script runs a server that the test can stop; there it must not skip.
            if (qEnvironmentVariable("AGENDIX_TEST_REQUIRE_PG") == u"1")
                QTest::qFail(qPrintable(reason), __FILE__, __LINE__);
            else
                QTest::qSkip(qPrintable(reason), __FILE__, __LINE__);
            // qSkip and qFail only record the result, so the slot has to stop by itself when this
            // returns false.
            return false;
        }
        // The table and its single 'before' row are made while the link is whole, so every test
        // starts from names() being {"before"}.
        connection = database->connect();
        connection->execute(itemsTable(p));
        connection->execute(QStringLiteral("INSERT INTO \"Items\" (\"Name\") VALUES (:n)"),
                            {{QStringLiteral(":n"), QStringLiteral("before")}});
        return true;
    }

    // Checks one failed command: it must be a connection loss whose message starts with kLost, and
    // the connection's error list must hold exactly that one entry, numbered kConnectionLost,
    // after every failing command, retries included.
    void checkLostError(const std::optional<DatabaseError>& error) {
        QVERIFY2(error.has_value(), "the command did not fail");
        QVERIFY2(error->isConnectionLost(), qPrintable(error->message()));
        QVERIFY2(error->message().startsWith(kLost), qPrintable(error->message()));
        // The backend's own text follows.
        QVERIFY(error->message().size() > kLost.size() + 3);
        QCOMPARE(connection->errors().size(), 1);
        QCOMPARE(connection->errors().first().number, DatabaseError::kConnectionLost);
    }

private Q_SLOTS:
    // Connection goes first, then breaker, then database.
    void cleanup() {
        connection.reset();
        breaker.reset();
        database.reset();
    }

    void lostLinkFailsUntilTheDatabaseIsBack_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void lostLinkFailsUntilTheDatabaseIsBack() {
        QFETCH(Provider, provider);
        if (!setUp(provider))
            return;
        // Counted only from here on, so the first open in setUp does not show up in reopened.
        int reopened = 0;
        connection->afterConnect.connect([&reopened] { ++reopened; });
        QString error;
        QVERIFY2(breaker->cut(&error), qPrintable(error));

        checkLostError(failure([&] { names(*connection); }));
        // A failed check returns only from checkLostError, so the slot has to check for failure
        // itself and stop.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(connection->isLost());
        // The loss is flagged while the connection still counts as connected.
        QVERIFY(connection->isConnected());

        // Each later command tries once to reopen, and fails alike while the database is away.
        checkLostError(failure([&] { names(*connection); }));
        if (QTest::currentTestFailed())
            return;
        checkLostError(failure([&] {
            connection->executeChanging(QStringLiteral("UPDATE \"Items\" SET \"Name\" = 'x'"));
        }));
        if (QTest::currentTestFailed())
            return;
        // No reopen worked while the database was away, so afterConnect never fired.
        QCOMPARE(reopened, 0);
        // With SQLite a failed reopen must not leave a new empty file where the database was.
        if (provider == Provider::SQLite)
            QVERIFY2(!QFileInfo::exists(database->settings().database),
                     "a reopen created a new database in place of the missing one");

        QVERIFY2(breaker->restore(&error), qPrintable(error));
        // The first command after restore reopens the link, clears the lost flag and fires
        // afterConnect exactly once.
        QCOMPARE(names(*connection), QStringList{QStringLiteral("before")});
        QVERIFY(!connection->isLost());
        QCOMPARE(reopened, 1);
        connection->execute(QStringLiteral("INSERT INTO \"Items\" (\"Name\") VALUES (:n)"),
                            {{QStringLiteral(":n"), QStringLiteral("after")}});
        // A separate connection proves that the 'after' insert reached the database.
        auto other = database->connect();
        QCOMPARE(names(*other), (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
    }

    void failedSaveKeepsTheEdit_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<bool>("inserting");
        for (Provider p : testsupport::selectedBackends()) {
            const QByteArray name = db::providerName(p).toUtf8();
            // Two rows for each selected backend: changing the current row, and appending a new
            // one.
            QTest::newRow((name + " edit").constData()) << p << false;
            QTest::newRow((name + " insert").constData()) << p << true;
        }
    }
    void failedSaveKeepsTheEdit() {
        QFETCH(Provider, provider);
        QFETCH(bool, inserting);
        if (!setUp(provider))
            return;
        DataSet items(connection.get());
        items.setObjectName(QStringLiteral("items"));
        items.setTableName(QStringLiteral("Items"));
        items.setKeyFields({QStringLiteral("ID")});
        items.setIdentityField(QStringLiteral("ID"));
        // open loads the 'before' row, so edit() changes it while append() starts a new row next
        // to it.
        items.open();
        const QString typed = QStringLiteral("typed by the user");
        if (inserting)
            items.append();
        else
            items.edit();
        // The value is set before the cut, so only post() meets the lost link.
        items.fieldByName(QStringLiteral("Name")).setValue(typed);
        QString error;
        QVERIFY2(breaker->cut(&error), qPrintable(error));

        checkLostError(failure([&] { items.post(); }));
        if (QTest::currentTestFailed())
            return;
        // The failed post keeps the dataset in Insert or Edit state, with the typed value still
        // there.
        QCOMPARE(items.state(), inserting ? db::DataSetState::Insert : db::DataSetState::Edit);
        QCOMPARE(items.fieldByName(QStringLiteral("Name")).value().toString(), typed);

        QVERIFY2(breaker->restore(&error), qPrintable(error));
        // The same post run again after restore reopens the link itself, saves the row and goes
        // back to Browse.
        QVERIFY(items.post());
        QCOMPARE(items.state(), db::DataSetState::Browse);
        auto other = database->connect();
        // An insert gives {"before", typed}; an edit overwrites 'before' and gives {typed}.
        const QStringList expected =
            inserting ? QStringList{QStringLiteral("before"), typed} : QStringList{typed};
        QCOMPARE(names(*other), expected);
    }

    // A statement the backend refuses on a sound link is no loss: no reopen follows.
    void statementErrorIsNoLoss_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void statementErrorIsNoLoss() {
        QFETCH(Provider, provider);
        // setUp is not used, so no breaker is made and this test never skips.
        database = std::make_unique<testsupport::TestDatabase>(provider);
        connection = database->connect();
        int reopened = 0;
        connection->afterConnect.connect([&reopened] { ++reopened; });
        connection->execute(
            QStringLiteral("CREATE TABLE probe_t (id INTEGER PRIMARY KEY, v INTEGER NOT NULL)"));
        // Row (1, 1) is the only row, so the count below must stay 1.
        connection->execute(QStringLiteral("INSERT INTO probe_t (id, v) VALUES (1, 1)"));
        // A missing table fails before the statement runs; a broken constraint while it runs.
        for (const QString& statement :
             {QStringLiteral("SELECT * FROM \"Missing\""),
              QStringLiteral("INSERT INTO probe_t (id, v) VALUES (1, 2)"),
              QStringLiteral("INSERT INTO probe_t (id) VALUES (2)")}) {
            // The three statements in turn: an unknown table, a repeated id 1, and a missing value
            // for the NOT NULL column v.
            const auto error = failure([&] { connection->execute(statement); });
            QVERIFY2(error.has_value(), qPrintable(statement));
            QVERIFY2(!error->isConnectionLost(), qPrintable(error->message()));
            QVERIFY(!connection->isLost());
            // After each refusal the link still works and nothing was partly written.
            QCOMPARE(connection->scalar(QStringLiteral("SELECT count(*) FROM probe_t")).toInt(), 1);
        }
        // None of the errors made the connection reopen.
        QCOMPARE(reopened, 0);
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestConnectionLoss)
#include "tst_connectionloss.moc"
