#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace calendar {

class CalDavClient;

// A calendar collection found on the server.
struct CalDavCalendarInfo {
    QUrl url;
    QString displayName;
    // Whether it takes events (a collection that lists its component types without VEVENT
    // holds only tasks or notes).
    bool supportsEvents = true;
};

struct CalDavDiscoveryResult {
    // Empty when the address given was a calendar that names no principal.
    QUrl principal;
    QUrl calendarHome;
    QList<CalDavCalendarInfo> calendars;
};

// Finds the calendars of an account from what a user types: the bare server address (the
// well-known CalDAV address is asked first, then the address itself, for the current user's
// principal and its calendar home) or the full address of a calendar collection, which is
// taken as it is. An address without a scheme means HTTPS. Throws CalendarUnavailableError
// (from the client: no answer, wrong password, certificate refused...) or CalendarError (no
// CalDAV server, a redirect to another server, which is not followed since the password goes
// with every request) with a message for the user.
class CalDavDiscovery {
public:
    explicit CalDavDiscovery(CalDavClient& client) : client_(client) {}

    CalDavDiscoveryResult discover(const QString& address);

    // The address as a URL: "https://" added when no scheme is given, a path ending in '/'.
    static QUrl normalizedAddress(const QString& address);

private:
    // The current user's principal named at the URL (empty when none); a calendar found there
    // is described in *calendar.
    QUrl principalAt(const QUrl& url, std::optional<CalDavCalendarInfo>* calendar);

    CalDavClient& client_;
};

}  // namespace calendar
