// What each backend's dialect generates, checked without a server.
#include "platform/db/dialect.h"
#include "platform/db/postgresqldialect.h"
#include "platform/db/rowwriter.h"
#include "platform/db/sqlitedialect.h"
#include "platform/db/sqlserverdialect.h"

#include <QSqlError>
#include <QSqlField>
#include <QTest>

using db::Provider;

class TestDialect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each password is shaped to break an unbraced key=value list. The rows expect every value to
    // be wrapped in braces.
    void connectionStringQuotesEveryValue_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expectedPwd");
        QTest::newRow("plain") << QStringLiteral("secret") << QStringLiteral("PWD={secret};");
        // Unbraced, this value would end at the semicolon, and "DATABASE=other" would be read as a
        // key of its own. Inside braces it stays part of PWD.
        QTest::newRow("semicolon")
            << QStringLiteral("a;DATABASE=other") << QStringLiteral("PWD={a;DATABASE=other};");
        // A closing brace inside the value is doubled. "x};UID=sa" therefore becomes {x}};UID=sa}
        // and still ends only at the final single brace.
        QTest::newRow("closing brace")
            << QStringLiteral("x};UID=sa") << QStringLiteral("PWD={x}};UID=sa};");
        // An empty password still gets its key and empty braces.
        QTest::newRow("empty") << QString() << QStringLiteral("PWD={};");
    }
    void connectionStringQuotesEveryValue() {
        QFETCH(QString, password);
        QFETCH(QString, expectedPwd);
        db::ConnectionSettings s;
        s.provider = Provider::SQLServer;
        s.server = QStringLiteral("db.example.org,1444");
        s.database = QStringLiteral("Plan;ning");
        s.user = QStringLiteral("planner");
        s.password = password;
        const QString cs = db::SqlServerDialect::connectionString(s);
        QVERIFY2(cs.contains(expectedPwd), qPrintable(cs));
        QVERIFY(
            cs.startsWith(QStringLiteral("DRIVER={FreeTDS};SERVER={db.example.org};PORT=1444;")));
        QVERIFY(cs.contains(QStringLiteral("DATABASE={Plan;ning};UID={planner};")));
        QVERIFY(cs.endsWith(QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8")));
    }

    void splitServer_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host") << QStringLiteral("db") << QStringLiteral("db") << 0;
        QTest::newRow("colon") << QStringLiteral("db:5433") << QStringLiteral("db") << 5433;
        // Spaces around the host and the port are trimmed, and a comma separates them just as a
        // colon does.
        QTest::newRow("comma") << QStringLiteral(" db , 1433 ") << QStringLiteral("db") << 1433;
        // A backslash instance name is kept whole. A port of 0 means none was given.
        QTest::newRow("instance") << QStringLiteral("db\\SQLEXPRESS")
                                  << QStringLiteral("db\\SQLEXPRESS") << 0;
        // When the text after the separator is not a number, nothing is split: the whole string
        // stays the host and the port is 0.
        QTest::newRow("bad port") << QStringLiteral("db:x") << QStringLiteral("db:x") << 0;
    }
    void splitServer() {
        QFETCH(QString, server);
        QFETCH(QString, host);
        QFETCH(int, port);
        const auto [h, p] = db::splitServer(server);
        QCOMPARE(h, host);
        QCOMPARE(p, port);
    }

    void quoting_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("sqlite") << Provider::SQLite << QStringLiteral("Or\"der")
                                << QStringLiteral("\"Or\"\"der\"");
        // A dotted name is quoted part by part, so the dot stays outside the quotes.
        QTest::newRow("pg") << Provider::PostgreSQL << QStringLiteral("dbo.Order")
                            << QStringLiteral("\"dbo\".\"Order\"");
        // Inside brackets, a closing bracket is doubled, as "]]" in the second part shows.
        QTest::newRow("mssql") << Provider::SQLServer << QStringLiteral("dbo.Or]der")
                               << QStringLiteral("[dbo].[Or]]der]");
    }
    void quoting() {
        QFETCH(Provider, provider);
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QCOMPARE(db::Dialect::create(provider)->quoteName(name), quoted);
    }

    void dateTimeComparison_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("bindings");
        // SQLite wraps both sides in julianday, so stored text and the bound value compare as
        // times rather than as strings. This needs only one binding.
        QTest::newRow("sqlite") << Provider::SQLite
                                << QStringLiteral("julianday(\"Start\") = julianday(:o1)") << 1;
        // PostgreSQL and SQL Server instead test an open range around the read value. They bind
        // two values, named by appending _lo and _hi to the placeholder.
        QTest::newRow("pg") << Provider::PostgreSQL
                            << QStringLiteral("(\"Start\" > :o1_lo AND \"Start\" < :o1_hi)") << 2;
        QTest::newRow("mssql") << Provider::SQLServer
                               << QStringLiteral("([Start] > :o1_lo AND [Start] < :o1_hi)") << 2;
    }
    void dateTimeComparison() {
        QFETCH(Provider, provider);
        QFETCH(QString, condition);
        QFETCH(int, bindings);
        auto d = db::Dialect::create(provider);
        QVariantMap b;
        // The 3 ms part of the read value is what the SQL Server bounds below must bracket.
        const QDateTime read(QDate(2025, 1, 1), QTime(10, 0, 0, 3));
        QCOMPARE(d->equalsReadValue(d->quoteIdentifier(QStringLiteral("Start")), read,
                                    QStringLiteral(":o1"), b),
                 condition);
        QCOMPARE(b.size(), bindings);
        if (provider == Provider::SQLServer) {
            // datetime stores 10:00:00.00333; the driver returned .003. The stored value, and
            // nothing a tick away in either direction, lies inside the bounds.
            const QDateTime lo = b.value(QStringLiteral(":o1_lo")).toDateTime();
            const QDateTime hi = b.value(QStringLiteral(":o1_hi")).toDateTime();
            QVERIFY(lo < read && read.addMSecs(1) < hi);
            QVERIFY(!(read.addMSecs(-4) > lo));
            QVERIFY(!(read.addMSecs(4) < hi));
        }
        b.clear();
        // A typed null must become IS NULL, because "= NULL" is never true in SQL.
        QCOMPARE(d->equalsReadValue(QStringLiteral("c"), QVariant(QMetaType::fromType<QDateTime>()),
                                    QStringLiteral(":o1"), b),
                 QStringLiteral("c IS NULL"));
        QVERIFY(b.isEmpty());
    }

    void longDataComparison_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<int>("odbcType");
        QTest::addColumn<QVariant>("read");
        QTest::addColumn<bool>("longData");
        QTest::addColumn<QString>("condition");
        const QVariant text = QStringLiteral("FREQ=WEEKLY");
        const QVariant bytes = QByteArray("\x89PNG", 4);
        // The ODBC types of ntext, text, image and nvarchar(40).
        QTest::newRow("mssql ntext") << Provider::SQLServer << -10 << text << true
                                     << QStringLiteral("CAST([C] AS nvarchar(max)) = :o1");
        QTest::newRow("mssql text") << Provider::SQLServer << -1 << text << true
                                    << QStringLiteral("CAST([C] AS nvarchar(max)) = :o1");
        QTest::newRow("mssql image") << Provider::SQLServer << -4 << bytes << true
                                     << QStringLiteral("CAST([C] AS varbinary(max)) = :o1");
        QTest::newRow("mssql null ntext")
            << Provider::SQLServer << -10 << QVariant(QMetaType::fromType<QString>()) << true
            << QStringLiteral("[C] IS NULL");
        // Short text keeps the plain comparison, which can use an index.
        QTest::newRow("mssql nvarchar")
            << Provider::SQLServer << -9 << text << false << QStringLiteral("[C] = :o1");
        QTest::newRow("pg text") << Provider::PostgreSQL << -10 << text << false
                                 << QStringLiteral("\"C\" = :o1");
        QTest::newRow("sqlite blob")
            << Provider::SQLite << -4 << bytes << false << QStringLiteral("\"C\" = :o1");
    }
    void longDataComparison() {
        QFETCH(Provider, provider);
        QFETCH(int, odbcType);
        QFETCH(QVariant, read);
        QFETCH(bool, longData);
        QFETCH(QString, condition);
        auto d = db::Dialect::create(provider);
        // The field takes its metatype from the read value and its ODBC type from the row.
        // isLongColumn decides from these plus the dialect, since the same type is long only for
        // SQL Server.
        QSqlField field(QStringLiteral("C"), read.metaType());
        field.setSqlType(odbcType);
        QCOMPARE(d->isLongColumn(field), longData);
        QVariantMap b;
        const QString quoted = d->quoteIdentifier(QStringLiteral("C"));
        const QString text = longData
                                 ? d->equalsReadLongValue(quoted, read, QStringLiteral(":o1"), b)
                                 : d->equalsReadValue(quoted, read, QStringLiteral(":o1"), b);
        QCOMPARE(text, condition);
        // A null read value yields IS NULL and no binding. Otherwise there is exactly one binding,
        // holding the read value unchanged.
        QCOMPARE(b.size(), read.isNull() ? 0 : 1);
        if (!read.isNull())
            QCOMPARE(b.value(QStringLiteral(":o1")), read);
    }

    void procedureCall_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<QString>("text");
        QTest::newRow("pg") << Provider::PostgreSQL
                            << QStringLiteral("SELECT * FROM \"SP_Get\"(:StartDate, :ResourceIDs)");
        QTest::newRow("mssql")
            << Provider::SQLServer
            << QStringLiteral("EXEC [SP_Get] @StartDate = :StartDate, @ResourceIDs = :ResourceIDs");
    }
    void procedureCall() {
        QFETCH(Provider, provider);
        QFETCH(QString, text);
        // @RETURN_VALUE is first in the list but appears in neither expected call. The ";1" suffix
        // of "SP_Get;1" is dropped from the quoted name.
        db::Parameter ret{
            QStringLiteral("@RETURN_VALUE"),      QMetaType::fromType<int>(), {}, false, 0,
            db::Parameter::Direction::ReturnValue};
        db::Parameter start{
            QStringLiteral("@StartDate"),   QMetaType::fromType<QDateTime>(), {}, true, 0,
            db::Parameter::Direction::Input};
        db::Parameter ids{
            QStringLiteral("@ResourceIDs"), QMetaType::fromType<QString>(), {}, true, 0,
            db::Parameter::Direction::Input};
        // An empty third argument is passed; with it, both dialects give a plain call with one
        // placeholder per input.
        QCOMPARE(db::Dialect::create(provider)->procedureCall(QStringLiteral("SP_Get;1"),
                                                              {ret, start, ids}, {}),
                 text);
    }

    void rowCountOfSingleRowWrite_data() {
        QTest::addColumn<qint64>("changed");
        QTest::addColumn<bool>("conflict");
        // Zero rows changed by a write aimed at one keyed row is read as a concurrency violation.
        // An unknown count (-1) is not, and neither are counts above one.
        QTest::newRow("none: changed or deleted meanwhile") << qint64(0) << true;
        QTest::newRow("unknown count (NOCOUNT on)") << qint64(-1) << false;
        QTest::newRow("two rows") << qint64(2) << false;
        QTest::newRow("many rows") << qint64(40) << false;
    }
    void rowCountOfSingleRowWrite() {
        QFETCH(qint64, changed);
        QFETCH(bool, conflict);
        const QString statement = QStringLiteral("UPDATE [T] SET [A] = :n1 WHERE [ID] = :k0");
        // rowCountError is called here for every count, including -1, 2 and 40. The test checks
        // only how each resulting error is classified and worded.
        const DatabaseError e = db::rowCountError(changed, QStringLiteral("updating"), statement);
        QCOMPARE(e.isConcurrencyViolation(), conflict);
        // Only the conflict has its own message; every other count names the statement.
        QCOMPARE(e.message().contains(statement), !conflict);
        QVERIFY(!e.message().isEmpty());
    }

    // Which failures mean the link is gone: a statement that breaks a rule is no lost
    // connection, whatever type Qt's driver files it under.
    void connectionLost_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lost");
        const int connection = QSqlError::ConnectionError;
        const int statement = QSqlError::StatementError;
        // The SQLite rows show that isConnectionLost judges by code and text, not by QSqlError's
        // type. A connection-typed error with code 19 is not lost, while a statement-typed one
        // with code 522 is.
        QTest::newRow("SQLite: constraint filed as connection error")
            << Provider::SQLite << connection << QStringLiteral("19")
            << QStringLiteral("UNIQUE constraint failed") << false;
        QTest::newRow("SQLite: busy") << Provider::SQLite << connection << QStringLiteral("5")
                                      << QStringLiteral("database is locked") << false;
        QTest::newRow("SQLite: file cannot be opened")
            << Provider::SQLite << connection << QStringLiteral("14")
            << QStringLiteral("unable to open database file") << true;
        QTest::newRow("SQLite: disk I/O error")
            << Provider::SQLite << statement << QStringLiteral("522") << QStringLiteral("disk I/O")
            << true;
        // An empty code with a connection-typed error, as when no driver was loaded, counts as
        // lost.
        QTest::newRow("SQLite: not opened at all") << Provider::SQLite << connection << QString()
                                                   << QStringLiteral("Driver not loaded") << true;
        QTest::newRow("PostgreSQL: unique violation")
            << Provider::PostgreSQL << statement << QStringLiteral("23505")
            << QStringLiteral("duplicate key") << false;
        // For PostgreSQL, a statement-typed error can still mean a lost link, depending on its
        // code.
        QTest::newRow("PostgreSQL: admin shutdown")
            << Provider::PostgreSQL << statement << QStringLiteral("57P01")
            << QStringLiteral("terminating connection") << true;
        QTest::newRow("SQL Server: communication link failure")
            << Provider::SQLServer << statement << QStringLiteral("08S01")
            << QStringLiteral("[FreeTDS][SQL Server]Communication link failure") << true;
        QTest::newRow("SQL Server: duplicate key")
            << Provider::SQLServer << statement << QStringLiteral("23000")
            << QStringLiteral("Violation of PRIMARY KEY constraint") << false;
    }
    void connectionLost() {
        QFETCH(Provider, provider);
        QFETCH(int, type);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(bool, lost);
        const auto dialect = db::Dialect::create(provider);
        // The driver text is empty and the database text carries the message, so classification
        // rests on the type, the native code and that text.
        const QSqlError error(QString(), text, QSqlError::ErrorType(type), code);
        QCOMPARE(dialect->isConnectionLost(error), lost);
    }

    void sqlServerReportsTrueCounts() {
        // A server or login default of NOCOUNT ON would make every count unknown, and the
        // identity insert must not leave it on for the writes that follow on the connection.
        db::SqlServerDialect d;
        // Every session must switch NOCOUNT off explicitly, so that a NOCOUNT ON server or login
        // default cannot turn every row count into -1.
        QVERIFY(d.sessionSetup().contains(QStringLiteral("SET NOCOUNT OFF")));
        const QString insert =
            d.insertReturningIdentity(QStringLiteral("T"), {QStringLiteral("A")},
                                      {QStringLiteral(":v0")}, QStringLiteral("ID"));
        // The identity insert turns NOCOUNT on only around itself and must end by switching it off
        // again.
        QVERIFY2(insert.startsWith(QStringLiteral("SET NOCOUNT ON;")), qPrintable(insert));
        QVERIFY2(insert.endsWith(QStringLiteral("SET NOCOUNT OFF")), qPrintable(insert));
    }

    void sqliteDateTimeText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("date") << QStringLiteral("2024-02-29")
                              << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        QTest::newRow("minutes") << QStringLiteral("2024-02-29 23:59")
                                 << QDateTime(QDate(2024, 2, 29), QTime(23, 59));
        QTest::newRow("T") << QStringLiteral("2024-02-29T23:59:58")
                           << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58));
        QTest::newRow("ms") << QStringLiteral("2024-02-29 23:59:58.123")
                            << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
        // Digits past milliseconds are cut, not rounded: .123456 gives 123 ms.
        QTest::newRow("us cut") << QStringLiteral("2024-02-29 23:59:58.123456")
                                << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
        // A single fraction digit counts tenths, so .5 gives 500 ms rather than 5 ms.
        QTest::newRow("one digit") << QStringLiteral("2024-02-29 23:59:58.5")
                                   << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 500));
        // 2023 is not a leap year, so the text is rejected and an invalid QDateTime is returned.
        QTest::newRow("no such day") << QStringLiteral("2023-02-29") << QDateTime();
        QTest::newRow("garbage") << QStringLiteral("2024-02-29 ab:cd") << QDateTime();
        // Month and day must have two digits each, so "2-9" is rejected.
        QTest::newRow("short") << QStringLiteral("2024-2-9") << QDateTime();
    }
    void sqliteDateTimeText() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QCOMPARE(db::SqliteDialect::parseDateTime(text), expected);
        // Each parsed value must survive formatDateTime and parse back unchanged, so the two
        // functions agree on the text format.
        if (expected.isValid())
            QCOMPARE(db::SqliteDialect::parseDateTime(db::SqliteDialect::formatDateTime(expected)),
                     expected);
    }
};

// The GUI-less main runs each private slot, feeding every data row to its test.
QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
