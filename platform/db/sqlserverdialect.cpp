#include "sqlserverdialect.h"

#include "postgresqldialect.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlField>
#include <QUuid>

namespace db {

QString SqlServerDialect::braced(const QString& value) {
    QString escaped = value;
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

QString SqlServerDialect::connectionString(const ConnectionSettings& settings) {
    auto [host, port] = splitServer(settings.server);
    if (port == 0 && !host.contains(u'\\'))
        port = 1433;
    QString s = QStringLiteral("DRIVER={FreeTDS};SERVER=") + braced(host);
    if (port > 0)
        s += QStringLiteral(";PORT=%1").arg(port);
    s += QStringLiteral(";DATABASE=") + braced(settings.database);
    s += QStringLiteral(";UID=") + braced(settings.user);
    s += QStringLiteral(";PWD=") + braced(settings.password);
    s += QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
    return s;
}

void SqlServerDialect::configure(QSqlDatabase& database, const ConnectionSettings& settings) const {
    database.setDatabaseName(connectionString(settings));
    // Without a login time-out a peer that never answers blocks for minutes.
    const int timeout = qMax(1, settings.timeoutSeconds);
    database.setConnectOptions(
        QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(timeout));
}

QStringList SqlServerDialect::sessionSetup() const {
    // Conditioned writes need true row counts; a login or server default of NOCOUNT ON makes
    // every count unknown.
    return {QStringLiteral("SET ANSI_NULLS ON"), QStringLiteral("SET QUOTED_IDENTIFIER ON"),
            QStringLiteral("SET NOCOUNT OFF")};
}

QString SqlServerDialect::quoteIdentifier(const QString& name) const {
    QString escaped = name;
    escaped.replace(u']', QStringLiteral("]]"));
    return u'[' + escaped + u']';
}

QString SqlServerDialect::procedureCall(const QString& procedure, const QList<Parameter>& params,
                                        const QHash<QString, QString>& registered) const {
    const QString text = registeredText(procedure, registered);
    if (!text.isEmpty())
        return text;
    const QString name = procedure.section(u';', 0, 0);
    QStringList args;
    for (const Parameter& p : params) {
        if (p.direction == Parameter::Direction::Input)
            args << QStringLiteral("@%1 = %2").arg(p.bareName(), p.placeholder());
    }
    return QStringLiteral("EXEC %1 %2").arg(quoteName(name), args.join(u", ")).trimmed();
}

QString SqlServerDialect::tableExistsQuery() const {
    return QStringLiteral("SELECT count(*) FROM sys.tables WHERE name = :name");
}

QString SqlServerDialect::columnExistsQuery() const {
    return QStringLiteral(
        "SELECT count(*) FROM sys.columns WHERE object_id = OBJECT_ID(:table) AND name = :column");
}

QString SqlServerDialect::insertReturningIdentity(const QString& table, const QStringList& columns,
                                                  const QStringList& placeholders,
                                                  const QString& /*identityColumn*/) const {
    // OUTPUT INSERTED is refused on tables with triggers; SCOPE_IDENTITY sees through the view.
    // NOCOUNT ON keeps the insert's count from standing before the identity's result set; a SET
    // in a batch outlives it, so the batch switches it off again for later conditioned writes.
    return QStringLiteral("SET NOCOUNT ON; ") + insertStatement(table, columns, placeholders) +
           QStringLiteral("; SELECT CAST(SCOPE_IDENTITY() AS int); SET NOCOUNT OFF");
}

QString SqlServerDialect::equalsReadValue(const QString& quotedColumn, const QVariant& value,
                                          const QString& placeholder, QVariantMap& bindings) const {
    if (!value.isNull() && value.typeId() == QMetaType::QDateTime) {
        // datetime keeps 1/300 s and the driver returns it cut to milliseconds: accept anything
        // within one tick of the value read.
        const QDateTime v = value.toDateTime();
        bindings.insert(placeholder + QStringLiteral("_lo"), v.addMSecs(-4));
        bindings.insert(placeholder + QStringLiteral("_hi"), v.addMSecs(4));
        return QStringLiteral("(%1 > %2_lo AND %1 < %2_hi)").arg(quotedColumn, placeholder);
    }
    return Dialect::equalsReadValue(quotedColumn, value, placeholder, bindings);
}

QString SqlServerDialect::equalsReadLongValue(const QString& quotedColumn, const QVariant& value,
                                              const QString& placeholder,
                                              QVariantMap& bindings) const {
    // ntext, text and image refuse "=" (error 402); their max types compare.
    if (value.isNull())
        return quotedColumn + QStringLiteral(" IS NULL");
    bindings.insert(placeholder, toDatabase(value));
    const QString type = value.typeId() == QMetaType::QByteArray ? QStringLiteral("varbinary(max)")
                                                                 : QStringLiteral("nvarchar(max)");
    return QStringLiteral("CAST(%1 AS %2) = %3").arg(quotedColumn, type, placeholder);
}

bool SqlServerDialect::isLongColumn(const QSqlField& field) const {
    // The ODBC types the driver reports for ntext, text and image (and the max types).
    constexpr int kLongVarChar = -1;
    constexpr int kLongVarBinary = -4;
    constexpr int kWLongVarChar = -10;
    const int type = field.typeID();
    return type == kLongVarChar || type == kLongVarBinary || type == kWLongVarChar;
}

QVariant SqlServerDialect::toDatabase(const QVariant& value) const {
    if (!value.isNull() && value.typeId() == QMetaType::QUuid)
        return value.toUuid().toString(QUuid::WithBraces);
    return value;
}

bool SqlServerDialect::isConnectionLost(const QSqlError& error) const {
    if (Dialect::isConnectionLost(error))
        return true;
    // ODBC files a broken link as a statement error: SQLSTATE class 08 (08S01 communication
    // link failure, 08001, 08003, 08007) or the driver's own words say it.
    const QString text =
        error.nativeErrorCode() + u'\n' + error.databaseText() + u'\n' + error.driverText();
    static const QRegularExpression linkState(QStringLiteral("\\b08(S01|001|003|007)\\b"));
    if (linkState.match(text).hasMatch())
        return true;
    for (const char* marker : {"Communication link failure", "TCP Provider", "Connection reset",
                               "Unable to connect", "connection is broken"}) {
        if (text.contains(QLatin1StringView(marker), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString SqlServerDialect::connectFailure(const QSqlError& error,
                                         const ConnectionSettings& settings) const {
    // FreeTDS's words through ODBC; the login error is SQL Server's number 18456.
    const QString text = error.nativeErrorCode() + u'\n' + error.databaseText();
    const auto has = [&text](const char* marker) {
        return text.contains(QLatin1StringView(marker), Qt::CaseInsensitive);
    };
    const QString server = settings.server.trimmed();
    if (has("Login failed") || has("18456"))
        return QStringLiteral("The server refused the user name or password.");
    if (has("timeout expired"))
        return QStringLiteral("The database server at %1 did not answer within %2 seconds.")
            .arg(server)
            .arg(qMax(1, settings.timeoutSeconds));
    if (has("unavailable or does not exist") || has("Unable to connect"))
        return QStringLiteral("No database server is listening at %1.").arg(server);
    if (has("Cannot open database"))
        return QStringLiteral("The database '%1' does not exist on the server.")
            .arg(settings.database);
    return Dialect::connectFailure(error, settings);
}

}  // namespace db
