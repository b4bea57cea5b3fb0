// A dataset's command, turned into its select statement and bindings without a server.
#include "platform/db/datasetcommand.h"
#include "platform/db/errors.h"

#include <QTest>

using db::DataSetCommand;
using db::Parameter;
using db::Provider;
using db::SourceKind;

// Registering Provider and SourceKind as metatypes lets QTest::addColumn and QFETCH carry them
// through the data-driven rows of selectText.
Q_DECLARE_METATYPE(db::Provider)
Q_DECLARE_METATYPE(db::SourceKind)

namespace {

// A procedure with an input, a return value (never passed) and a second input.
DataSetCommand procedureCommand(const QString& procedure) {
    DataSetCommand c;
    c.setStoredProcedure(procedure);
    c.addParameter(QStringLiteral("@From"), QMetaType(QMetaType::QDateTime));
    // The return value sits between the two inputs on purpose. Every expected call lists only
    // :From and :Resource, in the order they were added, so a ReturnValue parameter is skipped
    // wherever it stands.
    c.addParameter(QStringLiteral("@RETURN_VALUE"), QMetaType(QMetaType::Int), 0, true,
                   Parameter::Direction::ReturnValue);
    c.addParameter(QStringLiteral("@Resource"), QMetaType(QMetaType::Int));
    return c;
}

}  // namespace

class TestDataSetCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void selectText_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<SourceKind>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        // The expected texts show how this name is handled. The ";1" suffix is dropped, and "dbo"
        // and "SP_Plan" are each quoted on their own, giving "dbo"."SP_Plan" or [dbo].[SP_Plan].
        const QString proc = QStringLiteral("dbo.SP_Plan;1");
        // The name holds both a double quote and a closing bracket. Each dialect must double only
        // its own closing character: SQLite gives "Res""our]ces", while SQL Server gives
        // [Res"our]]ces].
        const QString table = QStringLiteral("Res\"our]ces");
        const QString query = QStringLiteral("SELECT 1 AS One");
        QTest::newRow("sqlite procedure")
            << Provider::SQLite << SourceKind::StoredProcedure << proc
            << QStringLiteral("SELECT * FROM \"dbo\".\"SP_Plan\"(:From, :Resource)");
        QTest::newRow("postgresql procedure")
            << Provider::PostgreSQL << SourceKind::StoredProcedure << proc
            << QStringLiteral("SELECT * FROM \"dbo\".\"SP_Plan\"(:From, :Resource)");
        QTest::newRow("sqlserver procedure")
            << Provider::SQLServer << SourceKind::StoredProcedure << proc
            << QStringLiteral("EXEC [dbo].[SP_Plan] @From = :From, @Resource = :Resource");
        QTest::newRow("registered procedure")
            << Provider::SQLite << SourceKind::StoredProcedure << QStringLiteral("sp_listed;1")
            << QStringLiteral("SELECT * FROM Listed WHERE Id = :Resource");
        QTest::newRow("sqlite table") << Provider::SQLite << SourceKind::Table << table
                                      << QStringLiteral("SELECT * FROM \"Res\"\"our]ces\"");
        QTest::newRow("sqlserver table") << Provider::SQLServer << SourceKind::Table << table
                                         << QStringLiteral("SELECT * FROM [Res\"our]]ces]");
        QTest::newRow("query as written")
            << Provider::SQLServer << SourceKind::Query << query << query;
    }
    void selectText() {
        QFETCH(Provider, provider);
        QFETCH(SourceKind, kind);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        DataSetCommand c = procedureCommand(source);
        if (kind == SourceKind::Table)
            c.setTableName(source);
        else if (kind == SourceKind::Query)
            c.setCommandText(source);
        QCOMPARE(c.sourceKind(), kind);
        const QHash<QString, QString> registered{
            {QStringLiteral("SP_Listed"),
             QStringLiteral("SELECT * FROM Listed WHERE Id = :Resource")}};
        QCOMPARE(c.selectText(*db::Dialect::create(provider), registered, QStringLiteral("qry")),
                 expected);
    }

    void noSourceNamesTheOwner() {
        // A default-constructed command has no procedure, table or query, so selectText has
        // nothing to build from and must throw.
        const DataSetCommand c;
        try {
            c.selectText(*db::Dialect::create(Provider::SQLite), {}, QStringLiteral("qryPlan"));
            QFAIL("a command without a source was turned into a statement");
        } catch (const AgendixError& e) {
            // The error has to name the owner passed to selectText ("qryPlan") so that the failing
            // dataset can be traced. The message is printed if the check fails.
            QVERIFY2(e.message().contains(QStringLiteral("qryPlan")), qPrintable(e.message()));
        }
    }

    void bindingsAreTypedInputs() {
        DataSetCommand c = procedureCommand(QStringLiteral("SP_Plan"));
        const QDateTime from(QDate(2024, 2, 29), QTime(8, 0));
        c.setParameterValue(QStringLiteral("from"), from);
        c.setParameterValue(QStringLiteral(":Resource"), 7);
        c.setParameterValue(QStringLiteral("Resource"), QVariant());
        // An unknown name throws instead of quietly adding a new parameter.
        QVERIFY_THROWS_EXCEPTION(AgendixError, c.setParameterValue(QStringLiteral("Missing"), 1));

        const QVariantMap b = c.bindings();
        // Keys are the parameter names with "@" replaced by ":". @RETURN_VALUE gets no binding, so
        // only two keys remain, listed in QVariantMap's sorted order.
        QCOMPARE(b.keys(), (QStringList{QStringLiteral(":From"), QStringLiteral(":Resource")}));
        QCOMPARE(b.value(QStringLiteral(":From")), QVariant(from));
        // A cleared value binds as a null of the parameter's type, not as an untyped null.
        QVERIFY(b.value(QStringLiteral(":Resource")).isNull());
        QCOMPARE(b.value(QStringLiteral(":Resource")).metaType(), QMetaType(QMetaType::Int));
    }

    void writeTargetsDefaultToTheTable() {
        DataSetCommand c;
        c.setCommandText(QStringLiteral("SELECT * FROM Resources"));
        // With only command text there is no table name to fall back on, so the update table is
        // empty.
        QVERIFY(c.updateTable().isEmpty());
        c.setTableName(QStringLiteral("Resources"));
        QCOMPARE(c.updateTable(), QStringLiteral("Resources"));
        QCOMPARE(c.deleteTable(), QStringLiteral("Resources"));
        c.setUpdateTable(QStringLiteral("ResourceEdits"));
        QCOMPARE(c.deleteTable(), QStringLiteral("ResourceEdits"));
        c.setDeleteTable(QStringLiteral("ResourceBin"));
        QCOMPARE(c.updateTable(), QStringLiteral("ResourceEdits"));
        QCOMPARE(c.deleteTable(), QStringLiteral("ResourceBin"));
        // An empty owner name falls back to the table name, while a non-empty one is returned
        // unchanged.
        QCOMPARE(c.commandName(QString()), QStringLiteral("Resources"));
        QCOMPARE(c.commandName(QStringLiteral("qryResources")), QStringLiteral("qryResources"));
    }
};

// Q_OBJECT on a class declared in this .cpp is why the generated .moc file is included below. The
// GUI-less main runs every private slot in order.
QTEST_GUILESS_MAIN(TestDataSetCommand)
#include "tst_datasetcommand.moc"
