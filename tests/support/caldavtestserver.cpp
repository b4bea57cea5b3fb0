/*
 * Reads the CalDAV test server's settings from the env file that an environment variable points
 * at, and turns each AGENDIX_TEST_CALDAV_ key into a field. An unset variable or an unreadable
 * file gives no server and fills the reason, which must not be null.
 */
#include "caldavtestserver.h"

#include "envfile.h"

namespace testsupport {

std::optional<CalDavTestServer> calDavTestServer(const char* envVariable, QString* reason) {
    const QString path = qEnvironmentVariable(envVariable);
    if (path.isEmpty()) {
        *reason = QStringLiteral("%1 is not set (run scripts/test)")
                      .arg(QString::fromLatin1(envVariable));
        return std::nullopt;
    }
    const auto read = readEnvFile(path);
    if (!read) {
        *reason = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    const QHash<QString, QString>& values = *read;
    const auto value = [&values](const char* key) {
        return values.value(QStringLiteral("AGENDIX_TEST_CALDAV_") + QLatin1String(key));
    };
    CalDavTestServer server;
    server.kind = value("KIND");
    server.base = QUrl(value("BASE"));
    server.calendar = QUrl(value("URL"));
    server.user = value("USER");
    server.password = value("PASSWORD");
    // Only an explicit "0" turns the check off; a missing AUTH key reads as empty, so the check
    // stays on.
    server.checksPassword = value("AUTH") != u"0";
    server.tlsBase = QUrl(value("TLS_BASE"));
    return server;
}

bool calDavServerRequired() {
    return qEnvironmentVariable("AGENDIX_TEST_REQUIRE_CALDAV") == u"1";
}

}  // namespace testsupport
