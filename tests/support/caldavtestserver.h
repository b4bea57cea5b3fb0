#pragma once

// The CalDAV servers scripts/caldavserver started for the run, read from their env files.
#include <QString>
#include <QUrl>

#include <optional>

namespace testsupport {

struct CalDavTestServer {
    QString kind;   // "radicale" or "xandikos"
    QUrl base;      // the bare server address
    QUrl calendar;  // a calendar collection made at start
    QString user;
    QString password;
    bool checksPassword = true;
    QUrl tlsBase;  // the same server over TLS with a self-signed certificate (Radicale only)
};

// The server of the env file named by the variable (AGENDIX_TEST_CALDAV_ENV for Radicale,
// AGENDIX_TEST_CALDAV_XANDIKOS_ENV for Xandikos); none, with the reason, when it is not set.
std::optional<CalDavTestServer> calDavTestServer(const char* envVariable, QString* reason);
// Whether a missing server is a failure rather than a skip (AGENDIX_TEST_REQUIRE_CALDAV=1).
bool calDavServerRequired();

}  // namespace testsupport

// Declares `name`, the server of the env variable, in a test function; without one the test is
// skipped, or fails where the run must have the server.
#define AGENDIX_CALDAV_TEST_SERVER(name, envVariable)              \
    QString name##Reason;                                          \
    const std::optional<testsupport::CalDavTestServer> name =      \
        testsupport::calDavTestServer(envVariable, &name##Reason); \
    if (!name) {                                                   \
        if (testsupport::calDavServerRequired())                   \
            QFAIL(qPrintable(name##Reason));                       \
        QSKIP(qPrintable(name##Reason));                           \
    }
