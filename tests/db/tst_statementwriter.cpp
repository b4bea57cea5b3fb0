// The statements a dataset's writes produce, per backend, checked without a server.
#include "platform/db/dialect.h"
#include "platform/db/errors.h"
#include "platform/db/statementwriter.h"

#include <QDateTime>
#include <QTest>

using db::Provider;
using db::WriteColumn;

// Registers the vector types with Qt's meta-type system so QTest::addColumn and QFETCH can carry
// them as data columns.
Q_DECLARE_METATYPE(std::vector<WriteColumn>)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Passed as the live-row condition: the expected texts show it copied verbatim in parentheses
// after the key conditions, with no requoting for the dialect (the SQL Server rows keep its double
// quotes), and left out of every insert.
const QString kLive = QStringLiteral("coalesce(\"Deleted\", 0) = 0");
// The 3 ms part checks millisecond handling: the SQLite row binds the old stamp as
// "…10:00:00.003", and the PostgreSQL row brackets it with .002 and .004.
const QDateTime kStamp(QDate(2025, 3, 3), QTime(10, 0, 0, 3));

// Every other field keeps WriteColumn's default; rows set autoIncrement and longData afterwards
// where they need them.
WriteColumn column(const QString& name, QMetaType type, const QVariant& oldValue,
                   const QVariant& newValue, bool changed) {
    WriteColumn c;
    c.name = name;
    c.type = type;
    c.oldValue = oldValue;
    c.newValue = newValue;
    c.changed = changed;
    return c;
}

// QVariant(QMetaType) gives a null variant that still carries its type, so described() prints a
// NULL int as "int NULL" rather than an invalid variant.
QVariant null(QMetaType type) {
    return QVariant(type);
}

const QMetaType kInt = QMetaType::fromType<int>();
const QMetaType kText = QMetaType::fromType<QString>();
const QMetaType kStampType = QMetaType::fromType<QDateTime>();

// ID (identity, key), Name changed, Note changed from NULL, Qty unchanged, Body (long text)
// changed.
std::vector<WriteColumn> editedRow() {
    // The identity is left out of every insert's column list and serves only as key index 0.
    WriteColumn id = column(QStringLiteral("ID"), kInt, 7, 7, false);
    id.autoIncrement = true;
    WriteColumn body = column(QStringLiteral("Body"), kText, QStringLiteral("long"),
                              QStringLiteral("longer"), true);
    // Long text is what makes the SQL Server update compare the old value through CAST([Body] AS
    // nvarchar(max)).
    body.longData = true;
    // Column indexes are 0 ID, 1 Name, 2 Note, 3 Qty, 4 Body; the :nN and :oN names in updates
    // follow these indexes, e.g. :n4 for Body even when Qty is skipped.
    return {id,
            column(QStringLiteral("Name"), kText, QStringLiteral("alpha"), QStringLiteral("Alpha"),
                   true),
            column(QStringLiteral("Note"), kText, null(kText), QStringLiteral("n"), true),
            column(QStringLiteral("Qty"), kInt, 1, 1, false), body};
}

// As edited, with Qty cleared and the stamp moved; the ID not yet known.
std::vector<WriteColumn> clearedRow() {
    std::vector<WriteColumn> row = editedRow();
    // A NULL old and new ID stands for a key the database has not yet assigned.
    row[0].oldValue = row[0].newValue = null(kInt);
    row[3].newValue = null(kInt);
    row[3].changed = true;
    // Stamp becomes index 5; its new value is 11:00:00.003.
    row.push_back(column(QStringLiteral("Stamp"), kStampType, kStamp, kStamp.addSecs(3600), true));
    return row;
}

// Type, nullness and value of each binding: a typed NULL and a zero must not pass as equal.
QStringList described(const QVariantMap& bindings) {
    // QVariantMap iterates in key order, so both sides list their bindings sorted by name; because
    // the type name is part of each line, a value of another type with the same text also shows as
    // a difference.
    QStringList lines;
    for (auto it = bindings.begin(); it != bindings.end(); ++it) {
        const QVariant& v = it.value();
        lines << QStringLiteral("%1 %2 %3")
                     .arg(it.key(), QString::fromLatin1(v.metaType().name()),
                          v.isNull() ? QStringLiteral("NULL") : v.toString());
    }
    return lines;
}

}  // namespace

class TestStatementWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statements_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<std::vector<WriteColumn>>("columns");
        QTest::addColumn<std::vector<int>>("keys");
        QTest::addColumn<QString>("liveRow");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("bindings");
        // The index of the column whose generated value the statement yields, or -1 when nothing
        // is read back.
        QTest::addColumn<int>("identityColumn");

        const QString items = QStringLiteral("Items");
        // Qty is bound although unchanged: an insert writes every non-identity column that has a
        // value, whether or not it changed.
        const QVariantMap insertBindings{{QStringLiteral(":v1"), QStringLiteral("Alpha")},
                                         {QStringLiteral(":v2"), QStringLiteral("n")},
                                         {QStringLiteral(":v3"), 1},
                                         {QStringLiteral(":v4"), QStringLiteral("longer")}};
        // SQLite's text carries no RETURNING, yet identityColumn 0 still names ID as the value to
        // read back; the live condition never reaches an insert.
        QTest::newRow("sqlite insert, identity read back")
            << Provider::SQLite << items << QStringLiteral("insert") << editedRow()
            << std::vector<int>{} << kLive
            << QStringLiteral(
                   "INSERT INTO \"Items\" (\"Name\", \"Note\", \"Qty\", \"Body\") "
                   "VALUES (:v1, :v2, :v3, :v4)")
            << insertBindings << 0;
        QTest::newRow("pg insert, identity returned")
            << Provider::PostgreSQL << items << QStringLiteral("insert") << editedRow()
            << std::vector<int>{} << QString()
            << QStringLiteral(
                   "INSERT INTO \"Items\" (\"Name\", \"Note\", \"Qty\", \"Body\") "
                   "VALUES (:v1, :v2, :v3, :v4) RETURNING \"ID\"")
            << insertBindings << 0;
        // "dbo.Items" is split and bracketed as [dbo].[Items]; NOCOUNT is switched on around the
        // insert and the identity comes from a following SELECT of SCOPE_IDENTITY().
        QTest::newRow("mssql insert, identity selected")
            << Provider::SQLServer << QStringLiteral("dbo.Items") << QStringLiteral("insert")
            << editedRow() << std::vector<int>{} << QString()
            << QStringLiteral(
                   "SET NOCOUNT ON; INSERT INTO [dbo].[Items] ([Name], [Note], [Qty], "
                   "[Body]) VALUES (:v1, :v2, :v3, :v4); SELECT "
                   "CAST(SCOPE_IDENTITY() AS int); SET NOCOUNT OFF")
            << insertBindings << 0;
        {
            // Nulls are left to the table's default; without an identity nothing is read back.
            std::vector<WriteColumn> row = clearedRow();
            // With no identity and every value NULL, no column is listed and nothing is bound,
            // giving DEFAULT VALUES and identityColumn -1.
            row[0].autoIncrement = false;
            row[1].newValue = null(kText);
            row[2].newValue = null(kText);
            row[4].newValue = null(kText);
            row[5].newValue = null(kStampType);
            QTest::newRow("sqlite insert of defaults only")
                << Provider::SQLite << items << QStringLiteral("insert") << row
                << std::vector<int>{} << QString()
                << QStringLiteral("INSERT INTO \"Items\" DEFAULT VALUES") << QVariantMap() << -1;
        }

        // SET lists only changed columns, so Qty is absent; WHERE takes the key, then each changed
        // column's old value, and Note's old NULL becomes IS NULL with no binding.
        QTest::newRow("sqlite update of the changed columns")
            << Provider::SQLite << items << QStringLiteral("update") << editedRow()
            << std::vector<int>{0} << QString()
            << QStringLiteral(
                   "UPDATE \"Items\" SET \"Name\" = :n1, \"Note\" = :n2, \"Body\" = :n4 "
                   "WHERE \"ID\" = :k0 AND \"Name\" = :o1 AND \"Note\" IS NULL AND "
                   "\"Body\" = :o4")
            << QVariantMap{{QStringLiteral(":n1"), QStringLiteral("Alpha")},
                           {QStringLiteral(":n2"), QStringLiteral("n")},
                           {QStringLiteral(":n4"), QStringLiteral("longer")},
                           {QStringLiteral(":k0"), 7},
                           {QStringLiteral(":o1"), QStringLiteral("alpha")},
                           {QStringLiteral(":o4"), QStringLiteral("long")}}
            << -1;
        // Only the long column is cast; the live condition sits between the key and the old-value
        // checks.
        QTest::newRow("mssql update compares long text cast")
            << Provider::SQLServer << items << QStringLiteral("update") << editedRow()
            << std::vector<int>{0} << kLive
            << QStringLiteral(
                   "UPDATE [Items] SET [Name] = :n1, [Note] = :n2, [Body] = :n4 WHERE "
                   "[ID] = :k0 AND (coalesce(\"Deleted\", 0) = 0) AND [Name] = :o1 AND "
                   "[Note] IS NULL AND CAST([Body] AS nvarchar(max)) = :o4")
            << QVariantMap{{QStringLiteral(":n1"), QStringLiteral("Alpha")},
                           {QStringLiteral(":n2"), QStringLiteral("n")},
                           {QStringLiteral(":n4"), QStringLiteral("longer")},
                           {QStringLiteral(":k0"), 7},
                           {QStringLiteral(":o1"), QStringLiteral("alpha")},
                           {QStringLiteral(":o4"), QStringLiteral("long")}}
            << -1;
        {
            // :n3 is a typed NULL int, so clearing a column binds NULL rather than dropping it;
            // the keys bind old values, hence :k0 "alpha" though Name becomes "Alpha".
            const QVariantMap common{{QStringLiteral(":n1"), QStringLiteral("Alpha")},
                                     {QStringLiteral(":n2"), QStringLiteral("n")},
                                     {QStringLiteral(":n3"), null(kInt)},
                                     {QStringLiteral(":n4"), QStringLiteral("longer")},
                                     {QStringLiteral(":n5"), kStamp.addSecs(3600)},
                                     {QStringLiteral(":k0"), QStringLiteral("alpha")},
                                     {QStringLiteral(":k1"), 1},
                                     {QStringLiteral(":o1"), QStringLiteral("alpha")},
                                     {QStringLiteral(":o3"), 1},
                                     {QStringLiteral(":o4"), QStringLiteral("long")}};
            QVariantMap sqlite = common;
            // SQLite binds the old stamp as text to the millisecond and compares both sides
            // through julianday(), while the new stamp at :n5 stays a QDateTime.
            sqlite.insert(QStringLiteral(":o5"), QStringLiteral("2025-03-03 10:00:00.003"));
            // Key names count positions in the key list, not column indexes: keys {1, 3} yield :k0
            // for Name and :k1 for Qty.
            QTest::newRow("sqlite update to NULL, composite key, stamp by moment")
                << Provider::SQLite << items << QStringLiteral("update") << clearedRow()
                << std::vector<int>{1, 3} << kLive
                << QStringLiteral(
                       "UPDATE \"Items\" SET \"Name\" = :n1, \"Note\" = :n2, \"Qty\" = "
                       ":n3, \"Body\" = :n4, \"Stamp\" = :n5 WHERE \"Name\" = :k0 AND "
                       "\"Qty\" = :k1 AND (coalesce(\"Deleted\", 0) = 0) AND \"Name\" = "
                       ":o1 AND \"Note\" IS NULL AND \"Qty\" = :o3 AND \"Body\" = :o4 "
                       "AND julianday(\"Stamp\") = julianday(:o5)")
                << sqlite << -1;
            QVariantMap pg = common;
            // PostgreSQL matches the old stamp within one millisecond on either side, with strict
            // bounds: .002 < Stamp < .004 for 10:00:00.003.
            pg.insert(QStringLiteral(":o5_lo"), QStringLiteral("2025-03-03 10:00:00.002"));
            pg.insert(QStringLiteral(":o5_hi"), QStringLiteral("2025-03-03 10:00:00.004"));
            QTest::newRow("pg update to NULL, composite key, stamp within precision")
                << Provider::PostgreSQL << items << QStringLiteral("update") << clearedRow()
                << std::vector<int>{1, 3} << QString()
                << QStringLiteral(
                       "UPDATE \"Items\" SET \"Name\" = :n1, \"Note\" = :n2, \"Qty\" = "
                       ":n3, \"Body\" = :n4, \"Stamp\" = :n5 WHERE \"Name\" = :k0 AND "
                       "\"Qty\" = :k1 AND \"Name\" = :o1 AND \"Note\" IS NULL AND "
                       "\"Qty\" = :o3 AND \"Body\" = :o4 AND (\"Stamp\" > :o5_lo AND "
                       "\"Stamp\" < :o5_hi)")
                << pg << -1;
        }
        {
            // The identity is never written, even when its value differs.
            std::vector<WriteColumn> row = editedRow();
            for (WriteColumn& c : row)
                c.changed = false;
            row[0].newValue = 8;
            row[0].changed = true;
            // Empty text with no bindings is what the writer returns when there is nothing to
            // write, even with a live condition set.
            QTest::newRow("update without a change")
                << Provider::PostgreSQL << items << QStringLiteral("update") << row
                << std::vector<int>{0} << kLive << QString() << QVariantMap() << -1;
        }

        // A delete checks only the key and the live condition, never the other columns' old
        // values.
        QTest::newRow("sqlite delete by the key read")
            << Provider::SQLite << items << QStringLiteral("delete") << editedRow()
            << std::vector<int>{0} << kLive
            << QStringLiteral(
                   "DELETE FROM \"Items\" WHERE \"ID\" = :k0 AND (coalesce(\"Deleted\", 0) = 0)")
            << QVariantMap{{QStringLiteral(":k0"), 7}} << -1;
        // Keys {2, 1}: Note comes first and its old value is NULL, so it becomes IS NULL and :k0
        // is never bound; Name, second, binds :k1.
        QTest::newRow("pg delete by a key read as NULL")
            << Provider::PostgreSQL << QStringLiteral("public.Items") << QStringLiteral("delete")
            << editedRow() << std::vector<int>{2, 1} << QString()
            << QStringLiteral(
                   "DELETE FROM \"public\".\"Items\" WHERE \"Note\" IS NULL AND \"Name\" = :k1")
            << QVariantMap{{QStringLiteral(":k1"), QStringLiteral("alpha")}} << -1;
        QTest::newRow("mssql delete") << Provider::SQLServer << items << QStringLiteral("delete")
                                      << editedRow() << std::vector<int>{0} << QString()
                                      << QStringLiteral("DELETE FROM [Items] WHERE [ID] = :k0")
                                      << QVariantMap{{QStringLiteral(":k0"), 7}} << -1;

        // The re-read selects every column by key, adding the live condition.
        QTest::newRow("pg re-read of the row")
            << Provider::PostgreSQL << items << QStringLiteral("select") << editedRow()
            << std::vector<int>{0} << kLive
            << QStringLiteral(
                   "SELECT * FROM \"Items\" WHERE \"ID\" = :k0 AND (coalesce(\"Deleted\", 0) = 0)")
            << QVariantMap{{QStringLiteral(":k0"), 7}} << -1;
    }

    void statements() {
        QFETCH(Provider, provider);
        QFETCH(QString, table);
        QFETCH(QString, operation);
        QFETCH(std::vector<WriteColumn>, columns);
        QFETCH(std::vector<int>, keys);
        QFETCH(QString, liveRow);
        QFETCH(QString, text);
        QFETCH(QVariantMap, bindings);
        QFETCH(int, identityColumn);

        // The dialect is dereferenced for the writer and stays alive until the end of the method.
        const auto dialect = db::Dialect::create(provider);
        const db::StatementWriter writer(*dialect, table, liveRow);
        db::Statement statement;
        // Any operation other than insert, update or delete falls through to selectRow.
        if (operation == u"insert")
            statement = writer.insertRow(columns);
        else if (operation == u"update")
            statement = writer.updateRow(columns, keys);
        else if (operation == u"delete")
            statement = writer.deleteRow(columns, keys);
        else
            statement = writer.selectRow(columns, keys);
        QCOMPARE(statement.text, text);
        // The bindings go through described() so their types are compared as well as their values.
        QCOMPARE(described(statement.bindings), described(bindings));
        QCOMPARE(statement.identityColumn, identityColumn);
    }

    // A conditioned statement without a key would reach every row of the table.
    void refusesStatementsWithoutKey() {
        // Insert is not tried, since it needs no key.
        const auto dialect = db::Dialect::create(Provider::SQLite);
        const db::StatementWriter writer(*dialect, QStringLiteral("Items"), kLive);
        QVERIFY_THROWS_EXCEPTION(AgendixError, writer.updateRow(editedRow(), {}));
        QVERIFY_THROWS_EXCEPTION(AgendixError, writer.deleteRow(editedRow(), {}));
        QVERIFY_THROWS_EXCEPTION(AgendixError, writer.selectRow(editedRow(), {}));
    }
};

// Runs under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestStatementWriter)
#include "tst_statementwriter.moc"
